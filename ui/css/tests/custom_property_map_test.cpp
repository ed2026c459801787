/*
 * Follows custom properties from a sheet's definitions into a merged map and on to their final
 * values. Definitions are added with an optional media condition, merged sheet by sheet under one
 * media state, and only then resolved. Within a sheet the later definition wins, but between
 * sheets the one merged first does. A reference that leads nowhere ends as an empty value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text_id.h"
#include "ui/css/style_sheet.h"
#include "ui/style/custom_property_map.h"

using namespace qv::css;

TEST(CustomPropertyMap, LaterDefinitionsOfOneConditionWin) {
    CustomPropertyMap map;
    map.add(5, StyleValue::integer(1));
    map.add(3, StyleValue::integer(2));
    map.add(5, StyleValue::integer(3));
    map.add(5, StyleValue::integer(4), 7);
    // Adding only appends. Sorting orders by id, then condition, and drops the earlier of two
    // equal pairs: four entries become 3, 5 and 5 under condition 7.
    EXPECT_FALSE(map.sorted());
    map.ensureSorted();
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.entries()[0].id, 3u);
    EXPECT_EQ(map.entries()[1].value, StyleValue::integer(3));
    EXPECT_EQ(map.entries()[2].condition, 7);
    // Appended to a sorted prefix: replaces the equal id and condition.
    map.add(3, StyleValue::integer(9));
    map.add(1, StyleValue::varRef(77, 0));
    EXPECT_TRUE(map.hasReferences());
    ASSERT_NE(map.find(3), nullptr);
    EXPECT_EQ(map.find(3)->value, StyleValue::integer(9));
    // No ensureSorted() was called since the last two adds, so the lookup has to take them in: ids
    // 1, 3, 5 and 5.
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map.entries()[0].id, 1u);
    EXPECT_EQ(map.find(4), nullptr);
}

namespace {

uint32_t id(const std::string& name) {
    return QVID(name.c_str()).value;
}

} // namespace

// A code packs up to two terms, one per byte, and both must hold: 0x0502 passes for this state,
// while 0x0302 fails on its 3. Bit 0x40 negates a term, so 0x41 holds because 1 does not. Code 0
// sets no condition.
TEST(MediaConditions, CodesTermsAndLists) {
    MediaState dark;
    dark.colorScheme = 2;
    dark.reducedMotion = 1;
    EXPECT_TRUE(mediaConditionHolds(0, nullptr, dark));
    EXPECT_TRUE(mediaConditionHolds(2, nullptr, dark));
    EXPECT_FALSE(mediaConditionHolds(1, nullptr, dark));
    EXPECT_TRUE(mediaConditionHolds(0x0502, nullptr, dark));
    EXPECT_FALSE(mediaConditionHolds(0x0302, nullptr, dark));
    EXPECT_FALSE(mediaConditionHolds(0x45, nullptr, dark));
    EXPECT_TRUE(mediaConditionHolds(0x41, nullptr, dark));
    EXPECT_TRUE(mediaConditionHolds(0x42 << 8 | 5, nullptr, MediaState{1, 0, 1}));
    StyleSheet sheet;
    const uint16_t codes[2] = {1, 4};
    const uint16_t offset = sheet.addMediaConditionList(codes);
    // The top bit turns the rest of the code into an offset into a sheet's lists, so without the
    // sheet the condition cannot hold.
    EXPECT_FALSE(mediaConditionHolds(0x8000 | offset, &sheet, dark));
    EXPECT_TRUE(mediaConditionHolds(0x8000 | offset, &sheet, MediaState{0, 2, 0}));
    EXPECT_FALSE(mediaConditionHolds(0x8000 | offset, nullptr, MediaState{0, 2, 0})) << "no defining sheet";
}

TEST(CustomPropertyMap, MergeOrderAndConditions) {
    StyleSheet red, blue;
    red.customProperties.add(id("--a"), StyleValue::color(0xFF0000FFu));
    blue.customProperties.add(id("--a"), StyleValue::color(0xFFFF0000u));
    CustomPropertyMap context;
    // The sheet merged first wins.
    context.mergeSheet(blue.customProperties, &blue, {});
    context.mergeSheet(red.customProperties, &red, {});
    EXPECT_EQ(context.find(id("--a"))->value, StyleValue::color(0xFFFF0000u));
    // Sheets are numbered from 1 in the order they are merged, and blue came first.
    EXPECT_EQ(context.find(id("--a"))->sourceSheet, 1);

    StyleSheet one;
    one.customProperties.add(id("--a"), StyleValue::integer(1));
    one.customProperties.add(id("--a"), StyleValue::integer(2), 2);
    CustomPropertyMap darkMap, lightMap;
    darkMap.mergeSheet(one.customProperties, &one, MediaState{2, 0, 0});
    lightMap.mergeSheet(one.customProperties, &one, MediaState{1, 0, 0});
    EXPECT_EQ(darkMap.find(id("--a"))->value, StyleValue::integer(2));
    EXPECT_EQ(lightMap.find(id("--a"))->value, StyleValue::integer(1));
    // Conditions are settled during the merge and one entry per id is kept, so another media state
    // needs a new merge.
    EXPECT_EQ(darkMap.size(), 1u);
}

TEST(CustomPropertyMap, ResolvingReferences) {
    StyleSheet sheet;
    // The reference carries just this handle; the 3px value itself is stored in the sheet.
    const uint16_t fallback = sheet.addNestedValue(StyleValue::integer(3, kUnitPx));
    sheet.customProperties.add(id("--a"), StyleValue::varRef(id("--b"), 0));
    sheet.customProperties.add(id("--b"), StyleValue::varRef(id("--a"), 0));
    sheet.customProperties.add(id("--c"), StyleValue::varRef(id("--undefined"), fallback));
    sheet.customProperties.add(id("--d"), StyleValue::varRef(id("--c"), 0));
    CustomPropertyMap map;
    map.mergeSheet(sheet.customProperties, &sheet, {});
    EXPECT_TRUE(map.hasReferences());
    map.resolveReferences();
    EXPECT_FALSE(map.hasReferences());
    // --a and --b point at each other, so both end empty. --d gets its value through the fallback
    // of --c.
    EXPECT_EQ(map.find(id("--a"))->value, StyleValue());
    EXPECT_EQ(map.find(id("--b"))->value, StyleValue());
    EXPECT_EQ(map.find(id("--c"))->value, StyleValue::integer(3, kUnitPx));
    EXPECT_EQ(map.find(id("--d"))->value, StyleValue::integer(3, kUnitPx));
}

TEST(CustomPropertyMap, ChainsEndAfterSixteenLookups) {
    // Names whose ids ascend along the chain, so no member is resolved early.
    std::vector<std::pair<uint32_t, std::string>> names;
    for (int i = 0; names.size() < 40; ++i)
        names.emplace_back(id("--m" + std::to_string(i)), "--m" + std::to_string(i));
    // Were the ids to descend, each member could find the next one already resolved, and the
    // length of the chain would not be tested.
    std::sort(names.begin(), names.end());
    for (int length : {16, 17}) {
        StyleSheet sheet;
        // Links names[0] to names[length], where the colour sits. With 16 the colour is the
        // sixteenth lookup and is found; with 17 it is one too far.
        for (int k = 0; k < length; ++k)
            sheet.customProperties.add(names[size_t(k)].first,
                                       StyleValue::varRef(names[size_t(k + 1)].first, 0));
        sheet.customProperties.add(names[size_t(length)].first, StyleValue::color(0xFF00FF00u));
        CustomPropertyMap map;
        map.mergeSheet(sheet.customProperties, &sheet, {});
        map.resolveReferences();
        const StyleValue first = map.find(names[0].first)->value;
        if (length == 16)
            EXPECT_EQ(first, StyleValue::color(0xFF00FF00u));
        else
            EXPECT_EQ(first, StyleValue()) << "17 references away";
    }
}
