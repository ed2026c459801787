/*
 * Checks that a custom property map keeps the last value added for each pair of id and condition,
 * in id order, both on the first sort and after additions to a sorted map.
 */
#include <gtest/gtest.h>

#include "css/custom_property_map.h"

using namespace qv::css;

TEST(CustomPropertyMap, LaterDefinitionsOfOneConditionWin) {
    CustomPropertyMap map;
    map.add(5, StyleValue::integer(1));
    map.add(3, StyleValue::integer(2));
    map.add(5, StyleValue::integer(3));
    map.add(5, StyleValue::integer(4), 7);
    EXPECT_FALSE(map.sorted());
    map.ensureSorted();
    // Four additions leave three entries: for id 5 without a condition 3 replaces 1, while
    // condition 7 keeps its own entry.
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
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map.entries()[0].id, 1u);
    EXPECT_EQ(map.find(4), nullptr);
}
