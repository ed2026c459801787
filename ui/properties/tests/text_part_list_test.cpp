#include <gtest/gtest.h>

#include "ui/properties/text_part_list.h"

using namespace qv;

TEST(TextPartList, EmptyPartsAddNothingAndJoinAllocatesNothing) {
    TextPartList list;
    list.appendCString(nullptr);
    list.appendCString("");
    list.appendView("abc", 0);
    list.appendString(jx::ImmutableString());
    EXPECT_EQ(list.partCount(), 0u);
    EXPECT_EQ(list.totalLength(), 0u);
    const jx::ImmutableString joined = list.join();
    EXPECT_TRUE(joined.empty());
    EXPECT_EQ(joined.block(), nullptr);
}

TEST(TextPartList, JoinsEveryKindOnceAtTheFinalLength) {
    TextPartList list;
    const jx::ImmutableString shared("shared");
    list.streamCString("a-").streamString(shared);
    list.appendView("-view-xx", 6);
    char scratch[] = "copied";
    list.appendCString(scratch);
    scratch[0] = 'X'; // the list holds its own copy
    EXPECT_EQ(list.part(3).kind, TextPart::kOwned);
    EXPECT_EQ(list.partCount(), 4u);
    EXPECT_EQ(shared.refCount(), 2);
    const jx::ImmutableString joined = list.join();
    EXPECT_EQ(joined, "a-shared-view-copied");
    EXPECT_EQ(joined.blockCapacity(), joined.length());
    EXPECT_EQ(joined.c_str()[joined.length()], '\0');
}

TEST(TextPartList, NinthPartMovesThePartsToTheHeapIntact) {
    const jx::ImmutableString shared("S");
    {
        TextPartList list;
        for (int i = 0; i < 4; ++i) {
            list.appendCString("owned text longer than any inline buffer of a small string");
            list.appendString(shared);
        }
        EXPECT_TRUE(list.partsInline());
        EXPECT_EQ(shared.refCount(), 5);
        list.appendCString("!");
        EXPECT_FALSE(list.partsInline());
        EXPECT_EQ(list.partCount(), 9u);
        EXPECT_EQ(shared.refCount(), 5) << "moved shared parts keep one reference each";
        const std::string one = "owned text longer than any inline buffer of a small stringS";
        EXPECT_EQ(std::string(list.join().sv()), one + one + one + one + "!");
    }
    EXPECT_EQ(shared.refCount(), 1);
}
