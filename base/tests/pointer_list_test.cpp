#include "base/pointer_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using jx::PointerList;

void* item(intptr_t i) {
    return reinterpret_cast<void*>(i * 16 + 8);
}

TEST(PointerList, CapacityGrowsFromFourByDoubling) {
    struct Case {
        int inserts;
        int capacity;
    };
    for (const Case c :
         {Case{0, 0}, Case{1, 4}, Case{4, 4}, Case{5, 8}, Case{9, 16}, Case{17, 32}, Case{100, 128}}) {
        PointerList list;
        for (int i = 0; i < c.inserts; ++i) ASSERT_TRUE(list.add(item(i)));
        EXPECT_EQ(list.capacity(), c.capacity) << c.inserts << " inserts";
        EXPECT_EQ(list.count(), c.inserts);
        for (int i = 0; i < c.inserts; ++i) ASSERT_EQ(list.get(i), item(i)) << "kept across reallocations";
    }
}

TEST(PointerList, NextCapacityStopsAtTheLargestSignedCount) {
    struct Case {
        int32_t from;
        int32_t to;
    };
    for (const Case c : {Case{0, 4}, Case{4, 8}, Case{1 << 29, 1 << 30}, Case{(1 << 30) - 1, 0x7FFFFFFE},
                         Case{1 << 30, 0x7FFFFFFF}, Case{0x7FFFFFFE, 0x7FFFFFFF}, Case{0x7FFFFFFF, 0}})
        EXPECT_EQ(PointerList::nextCapacity(c.from), c.to) << c.from;
}

TEST(PointerList, TryGetRejectsEveryIndexOutsideTheItems) {
    PointerList empty;
    EXPECT_EQ(empty.tryGet(0), nullptr);
    EXPECT_EQ(empty.removeAt(0), nullptr);

    PointerList list;
    for (int i = 0; i < 3; ++i) list.add(item(i));
    struct Case {
        int32_t index;
        void* expected;
    };
    for (const Case c : {Case{-1, nullptr}, Case{INT32_MIN, nullptr}, Case{3, nullptr}, Case{4, nullptr},
                         Case{0, item(0)}, Case{2, item(2)}})
        EXPECT_EQ(list.tryGet(c.index), c.expected) << c.index;
}

TEST(PointerList, InsertAndRemoveShiftTheItems) {
    PointerList list;
    ASSERT_TRUE(list.insertAt(item(2), 0));
    ASSERT_TRUE(list.insertAt(item(0), 0));
    ASSERT_TRUE(list.insertAt(item(1), 1));
    ASSERT_TRUE(list.insertAt(item(3), 3));
    for (int i = 4; i < 9; ++i) ASSERT_TRUE(list.insertAt(item(i), list.count())); // crosses a growth
    ASSERT_EQ(list.count(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(list.get(i), item(i));

    EXPECT_FALSE(list.insertAt(item(99), -1));
    EXPECT_FALSE(list.insertAt(item(99), 10));
    EXPECT_EQ(list.count(), 9);

    EXPECT_EQ(list.removeAt(0), item(0));
    EXPECT_EQ(list.removeAt(3), item(4));
    EXPECT_EQ(list.removeAt(6), item(8));
    EXPECT_EQ(list.removeAt(6), nullptr);
    const std::vector<void*> rest(list.begin(), list.end());
    EXPECT_EQ(rest, (std::vector<void*>{item(1), item(2), item(3), item(5), item(6), item(7)}));
    EXPECT_EQ(list.indexOf(item(5)), 3);
    EXPECT_EQ(list.indexOf(item(0)), -1);
}

TEST(PointerList, ReserveKeepsItemsAndNeverShrinks) {
    PointerList list;
    for (int i = 0; i < 3; ++i) list.add(item(i));
    EXPECT_TRUE(list.reserve(1000));
    EXPECT_EQ(list.capacity(), 1000);
    EXPECT_TRUE(list.reserve(10));
    EXPECT_EQ(list.capacity(), 1000);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.get(i), item(i));
    for (int i = 3; i < 1000; ++i) list.add(item(i));
    EXPECT_EQ(list.capacity(), 1000);
    list.add(item(1000));
    EXPECT_EQ(list.capacity(), 2000);
}

TEST(PointerList, FreeAndNullAndMoveLeaveNoBlockBehind) {
    PointerList list;
    list.add(item(1));
    PointerList moved(std::move(list));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 0);
    EXPECT_EQ(moved.get(0), item(1));
    moved.freeAndNull();
    EXPECT_EQ(moved.capacity(), 0);
    EXPECT_TRUE(moved.add(item(2)));
    EXPECT_EQ(moved.capacity(), 4);
}

TEST(PointerListOf, OwningListsDeleteTheirItems) {
    static int alive = 0;
    struct Counted {
        Counted() { ++alive; }
        ~Counted() { --alive; }
    };
    jx::PointerListOf<Counted> list;
    for (int i = 0; i < 6; ++i) list.add(new Counted);
    EXPECT_EQ(alive, 6);
    list.deleteAll();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(list.count(), 0);

    {
        jx::ListAutoDeleteOf<Counted> owning;
        for (int i = 0; i < 5; ++i) owning.add(new Counted);
        EXPECT_TRUE(owning.deleteAt(2));
        EXPECT_FALSE(owning.deleteAt(4));
        EXPECT_EQ(alive, 4);
        jx::ListAutoDeleteOf<Counted> other;
        other.add(new Counted);
        other = std::move(owning); // the item other held goes
        EXPECT_EQ(alive, 4);
        EXPECT_EQ(other.count(), 4);
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
