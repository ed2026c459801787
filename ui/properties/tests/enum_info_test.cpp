#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/properties/enum_tables.h"
#include "ui/properties/enum_text.h"

using namespace qv;

namespace {

std::string text(const VirtualEnumInfoI& info, int64_t v, const char* sep = " ") {
    return std::string(info.toText(v, sep).sv());
}

struct EnumExpectation {
    const char* typeName;
    int32_t count;
    int32_t listed;
    bool flags;
    int32_t kind;
};

// Every enumeration: rows, listed rows, flag set or not, storage code.
constexpr EnumExpectation kExpected[] = {
    {"Gravity", 9, 4, true, 6},
    {"Visibility", 3, 3, false, 6},
    {"WidgetState", 20, 1, true, 6},
    {"TextAlign", 4, 3, false, 6},
    {"LayoutAxis", 2, 2, false, 6},
    {"CrossAxisSize", 3, 3, false, 6},
    {"CrossAxisAlign", 4, 4, false, 6},
    {"MainAxisAlign", 4, 4, false, 6},
    {"LayoutDistribution", 5, 5, false, 6},
    {"LayoutOverflow", 5, 5, false, 6},
    {"LayoutGapDrag", 3, 3, false, 6},
    {"FlexDirection", 4, 4, false, 6},
    {"FlexWrap", 3, 3, false, 6},
    {"FlexJustify", 6, 6, false, 6},
    {"FlexAlignItems", 4, 4, false, 6},
    {"FlexAlignContent", 6, 6, false, 6},
    {"FlexAlignSelf", 5, 5, false, 6},
    {"GridAutoFlow", 4, 4, false, 6},
    {"GridAlignItems", 4, 4, false, 6},
    {"GridAlignContent", 7, 7, false, 6},
    {"GridAlignSelf", 5, 5, false, 6},
    {"WheelScrolling", 4, 4, false, 6},
    {"ScrollbarTrackClickMode", 2, 2, false, 4},
    {"ScrollbarMode", 3, 3, false, 2},
    {"AlignContent", 3, 3, false, 2},
    {"AdaptContent", 4, 2, true, 6},
    {"AdaptToContent", 5, 3, true, 6},
    {"TextDirection", 3, 3, false, 2},
    {"TextVertFit", 3, 3, false, 2},
    {"TextEllipsisMode", 2, 2, false, 4},
    {"TextFormatType", 5, 5, false, 2},
    {"WhiteSpaceVisibility", 5, 5, false, 2},
    {"EditType", 7, 7, false, 2},
    {"CaretStyle", 4, 4, false, 2},
    {"ItemSelectMode", 5, 5, false, 2},
    {"ListClickMode", 3, 3, false, 2},
    {"TreeClickMode", 3, 3, false, 2},
    {"ColumnSizing", 5, 5, false, 2},
    {"ExpandRevealMode", 2, 2, false, 4},
    {"ExpanderIndent", 3, 3, false, 4},
    {"RowAnimEffect", 4, 4, false, 4},
    {"ItemCheckKind", 3, 3, false, 6},
    {"FileBrowserColumnVisibility", 8, 5, true, 6},
    {"Align", 4, 4, false, 6},
    {"TabOverflowMode", 3, 3, false, 4},
    {"ContainerToggle", 7, 7, false, 2},
    {"SpinButtonLayout", 4, 4, false, 2},
    {"ComboSearchMode", 3, 3, false, 2},
    {"EditPlacement", 3, 3, false, 2},
    {"TooltipSide", 3, 3, false, 4},
    {"TimeDisplayFormat", 9, 9, false, 2},
    {"ImageFit", 4, 4, false, 2},
    {"BlendMode", 7, 7, false, 6},
    {"ShapeType", 4, 4, false, 2},
    {"ShapePaintOrder", 6, 6, false, 2},
    {"ShapeFillType", 6, 6, false, 2},
    {"ShapeStrokeType", 3, 3, false, 2},
    {"jx::Easing", 44, 43, false, 6},
};

} // namespace

TEST(EnumTables, EveryEnumerationHasItsShapeAndRoundTripsItsListedNames) {
    const auto all = allEnumInfos();
    ASSERT_EQ(all.size(), 58u);
    ASSERT_EQ(std::size(kExpected), 58u);
    for (size_t i = 0; i < all.size(); ++i) {
        const EnumExpectation& want = kExpected[i];
        const VirtualEnumInfoI& info = *all[i].info;
        SCOPED_TRACE(all[i].typeName);
        EXPECT_STREQ(all[i].typeName, want.typeName);
        EXPECT_EQ(info.count(), want.count);
        EXPECT_EQ(info.listedCount(), want.listed);
        EXPECT_EQ(info.isFlags(), want.flags);
        EXPECT_EQ(info.valueKind(), want.kind);
        EXPECT_STREQ(info.extraText(), "");
        int32_t listed = 0;
        for (int32_t row = 0; row < info.count(); ++row) {
            if (!info.isListed(row)) continue;
            ++listed;
            const jx::ImmutableString name = info.nameAt(row);
            EXPECT_EQ(name.block(), nullptr) << "names refer to the static table text";
            if (name.empty()) {
                // An empty name can never be found; the value still writes as empty.
                EXPECT_EQ(info.indexOfName(name.view()), -1);
                continue;
            }
            EXPECT_EQ(info.indexOfName(name.view()), row) << name.c_str();
            EXPECT_EQ(info.parseText(name.view(), -1), info.valueAt(row)) << name.c_str();
            EXPECT_EQ(text(info, info.valueAt(row)), std::string(name.sv()));
            EXPECT_EQ(info.valueOfName(name.view(), 0), info.valueAt(row));
        }
        EXPECT_EQ(listed, want.listed);
    }
}

TEST(EnumTables, DistinctEnumerationsWithEqualRowsHaveDistinctIdentities) {
    EXPECT_NE(enumInfo<ListClickMode>().getEnumTypeId(), enumInfo<TreeClickMode>().getEnumTypeId());
    EXPECT_EQ(enumInfo<ListClickMode>().getEnumTypeId(), VirtualEnumInfoT<ListClickMode>().getEnumTypeId());
    // copyInto builds an equal description in caller storage.
    alignas(VirtualEnumInfoI) unsigned char memory[sizeof(VirtualEnumInfoI)];
    VirtualEnumInfoI* copy = enumInfo<Gravity>().copyInto(memory);
    EXPECT_EQ(copy->getEnumTypeId(), enumInfo<Gravity>().getEnumTypeId());
    EXPECT_EQ(copy->parseText("left top", 0), 5);
    copy->destroyInPlace();
}

TEST(EnumTables, GravityWritesFlagSetsThroughThePasses) {
    const VirtualEnumInfoI& g = enumInfo<Gravity>();
    EXPECT_EQ(text(g, 3), "left right");
    EXPECT_EQ(text(g, 5), "left top");
    EXPECT_EQ(text(g, 7), "left right top");
    EXPECT_EQ(text(g, 12), "top bottom");
    EXPECT_EQ(text(g, 15), "all");
    EXPECT_EQ(text(g, 31), "all") << "bits no row covers are dropped";
    EXPECT_EQ(text(g, 0), "");
    EXPECT_EQ(text(g, 5, "|"), "left|top");
    // nameOfValue does not split.
    EXPECT_EQ(std::string(g.nameOfValue(5).sv()), "default");
    EXPECT_EQ(std::string(g.nameOfValue(3).sv()), "left-right");
    EXPECT_EQ(std::string(g.nameOfValue(0).sv()), "none");
    EXPECT_EQ(std::string(g.nameOfValue(7).sv()), "");
}

TEST(EnumTables, GravityParsesWordsAtSpacesOnly) {
    const VirtualEnumInfoI& g = enumInfo<Gravity>();
    const int64_t F = 99;
    struct Case {
        const char* text;
        int64_t want;
    };
    const Case cases[] = {
        {"left-right top", 7},
        {"  left   top ", 5},
        {"top left", 5},
        {"Left", F},
        {"wobble", F},
        {"top wobble", 4},
        {"left wobble", 1},
        {"default", 5},
        {"none", 0},
        {"all left", 15},
        {"", F},
        {"left|top", F},
        {"left,top", F},
        {"lef", F},
        {"left ", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(g.parseText(c.text, F), c.want) << '"' << c.text << '"';
    EXPECT_EQ(g.valueOfName("left top", F), F);
    EXPECT_EQ(g.valueOfName("default", F), 5);
    EXPECT_EQ(g.indexOfName(""), -1);
}

TEST(EnumTables, FlagSetsWriteInTableOrderAndSkipPassLessAllRows) {
    EXPECT_EQ(text(enumInfo<WidgetState>(), 0xe0), "pressed child-pressed parent-pressed");
    EXPECT_EQ(text(enumInfo<WidgetState>(), 262145), "disabled key-edit");
    EXPECT_EQ(text(enumInfo<WidgetState>(), 1), "disabled");
    EXPECT_EQ(text(enumInfo<AdaptContent>(), 3), "shrink grow");
    EXPECT_EQ(text(enumInfo<AdaptToContent>(), 7), "min pref max");
    EXPECT_EQ(text(enumInfo<FileBrowserColumnVisibility>(), 31), "name ext size modified created");
    EXPECT_EQ(enumInfo<AdaptContent>().parseText("all", 0), 3);
    EXPECT_EQ(enumInfo<FileBrowserColumnVisibility>().parseText("all", 0), 31);
    // The empty-named duplicate of "name" is never found by value.
    EXPECT_EQ(enumInfo<FileBrowserColumnVisibility>().indexOfValue(1), 1);
}

TEST(EnumTables, SingleValuedEnumerationsMatchWholeNamesExactly) {
    const VirtualEnumInfoI& easing = enumInfo<jx::Easing>();
    EXPECT_EQ(easing.count(), 44);
    EXPECT_EQ(easing.listedCount(), 43);
    EXPECT_FALSE(easing.isListed(0));
    EXPECT_EQ(easing.parseText("Default", 7), 0) << "unlisted rows still parse";
    EXPECT_EQ(easing.parseText("easeinquad", 7), 7);
    EXPECT_EQ(easingFromName("EaseOutInBounce", jx::Easing::Linear), jx::Easing::EaseOutInBounce);
    EXPECT_EQ(text(enumInfo<TextAlign>(), 0), "undefined");
    EXPECT_EQ(enumInfo<TextAlign>().parseText("undefined", 2), 0);
    EXPECT_EQ(enumInfo<TimeDisplayFormat>().parseText("ms", 0), 8);
    EXPECT_EQ(enumInfo<TimeDisplayFormat>().parseText("MS", 0), 4);
    EXPECT_EQ(enumInfo<TimeDisplayFormat>().parseText("hms", 0), 0);
    EXPECT_EQ(text(enumInfo<Visibility>(), 3), "") << "a value no row carries";
    EXPECT_EQ(enumInfo<Visibility>().parseText("", 2), 2);
}

TEST(EnumTables, StorageWidthDecidesComparisonAndWidening) {
    const VirtualEnumInfoI& tabs = enumInfo<TabOverflowMode>();
    EXPECT_EQ(tabs.indexOfValue(0x101), 1) << "only the low byte of an 8-bit value counts";
    EXPECT_EQ(tabs.valueOfName("nothing", 0x1234), 0x34);
    EXPECT_EQ(tabs.parseText("", -1), 0xff) << "unsigned storage zero-extends";
    EXPECT_EQ(enumInfo<ScrollbarMode>().parseText("", -1), -1) << "signed storage sign-extends";
    EXPECT_EQ(enumInfo<Gravity>().parseText("", -1), 0xffffffffLL);
    EXPECT_EQ(enumInfo<Gravity>().indexOfValue(0x100000001LL), 1);
}

TEST(EnumTables, BlendModeZeroHasAnEmptyNameThatNothingParsesTo) {
    const VirtualEnumInfoI& blend = enumInfo<BlendMode>();
    EXPECT_TRUE(blend.isListed(0));
    EXPECT_EQ(text(blend, 0), "");
    EXPECT_EQ(blend.valueOfName("", 4), 4);
    EXPECT_EQ(blend.parseText("", 4), 4);
    jx::Variant v;
    v.setInt(9);
    enumValueToVariant(BlendMode::Unset, v);
    EXPECT_EQ(v.type(), jx::kVariantString) << "an empty string, not an empty Variant";
    EXPECT_TRUE(v.stringRef().empty());
}

TEST(EnumText, WritersReuseOrReleaseTheOutput) {
    // An output that alone owns its block keeps it with length 0 for value 0.
    jx::ImmutableString out("a text long enough");
    const jx::StringBlock* block = out.block();
    gravityToText(0, out, " ");
    EXPECT_EQ(out.length(), 0u);
    EXPECT_EQ(out.block(), block);
    // A shared output takes the shared empty text instead.
    jx::ImmutableString shared("shared text");
    jx::ImmutableString other = shared;
    gravityToText(0, shared, " ");
    EXPECT_EQ(shared.block(), nullptr);
    EXPECT_EQ(other, "shared text");

    jx::ImmutableString s;
    enumValueToText(LayoutDistribution::EqualAvailable, s);
    EXPECT_EQ(s, "equal-available");
    EXPECT_EQ(s.block(), nullptr);
    widgetStateToText(0x41, s, " ");
    EXPECT_EQ(s, "disabled parent-pressed");
    adaptToContentToText(7, s, ",");
    EXPECT_EQ(s, "min,pref,max");
    boolToText(true, s);
    EXPECT_EQ(s, "true");

    jx::Variant v;
    enumValueToVariant(AdaptToContent::All, v);
    EXPECT_EQ(v.stringRef(), "min pref max");
    qvidToVariant(QVID(4294967295u), v);
    EXPECT_EQ(v.type(), jx::kVariantUInt);
    EXPECT_EQ(v.getString(), "4294967295");
    stringToVariant(jx::ImmutableString("shared"), v);
    EXPECT_EQ(v.stringRef(), "shared");
}
