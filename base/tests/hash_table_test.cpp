/*
 * Checks two hash tables keyed by 64-bit integers. HashTable chains nodes in buckets and lets
 * several nodes share a key, while OpenHashTable keeps keys and values in slots, refuses
 * duplicates and probes from a home slot. The tests drive each table through adding, lookup,
 * growth and removal, and compare the results with fixed numbers or with a standard container.
 * Both tables move their entries when they grow, so most tests look the keys up again after a size
 * change. Each test builds its own tables, so they can run in any order.
 */
#include "base/hash_table.h"
#include "base/open_hash_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using jx::HashTable;
using jx::OpenHashTable;

// Makes a pointer-shaped token that is distinct for each small i and never null, so it can't be
// confused with the nullptr of a failed lookup: value(0) is address 8 and value(1) is 16. Nothing
// is allocated there, so the tokens may be compared but not dereferenced or deleted.
void* value(uint64_t i) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(i * 8 + 8));
}

TEST(HashTable, BucketsGrowSixteenThenSixtyFourAndKeysStayFindable) {
    HashTable table;
    EXPECT_EQ(table.bucketCount(), 0u);
    EXPECT_EQ(table.get(1), nullptr) << "no buckets yet";
    std::map<int, uint32_t> bucketsAfter;
    for (uint64_t k = 1; k <= 300; ++k) {
        ASSERT_TRUE(table.add(k * 977, value(k)));
        // Records the size after each add, so the steps can be checked at exact node counts.
        bucketsAfter[static_cast<int>(k)] = table.bucketCount();
    }
    // Growth happens on the add that finds as many nodes as buckets: the 16th add still leaves 16
    // buckets, and the 17th moves to 64. The same step, times four, follows at 65 and 257.
    const std::pair<int, uint32_t> expected[] = {{1, 16},   {16, 16},   {17, 64},   {64, 64},
                                                 {65, 256}, {256, 256}, {257, 1024}};
    for (auto [adds, buckets] : expected) EXPECT_EQ(bucketsAfter[adds], buckets) << adds << " adds";
    for (uint64_t k = 1; k <= 300; ++k) ASSERT_EQ(table.get(k * 977), value(k)) << k;
    EXPECT_EQ(table.count(), 300u);
}

TEST(HashTable, BucketCountRule) {
    // From the second row on, the result is four times the largest power of two not above the node
    // count: 31 gives 16 x 4 = 64, and 127 gives 64 x 4 = 256. Zero nodes start at 16. The last
    // row would need 2^33, which doesn't fit 32 bits, so the result stops at 0x80000000.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 16},
                                                   {16, 64},
                                                   {31, 64},
                                                   {64, 256},
                                                   {127, 256},
                                                   {0x3FFFFFFF, 0x80000000u},
                                                   {0xFFFFFFFEu, 0x80000000u}};
    for (auto [nodes, buckets] : cases) EXPECT_EQ(HashTable::bucketCountFor(nodes), buckets) << nodes;
}

TEST(HashTable, DuplicateKeysAreStackedNewestFirstAcrossGrowth) {
    // With the two nodes of key 42 these make 2, 17 and 102 nodes, which means no growth, one
    // growth and two growths.
    for (int others : {0, 15, 100}) {
        SCOPED_TRACE(others);
        HashTable table;
        ASSERT_TRUE(table.add(42, value(1)));
        ASSERT_TRUE(table.add(42, value(2)));
        // Growth moves every node; the newer node must stay ahead.
        for (int i = 0; i < others; ++i) table.add(1000 + i * 16, value(100 + i));
        EXPECT_EQ(table.get(42), value(2));
        // Each remove takes one node, the newest of the key, so the values come back in reverse
        // order of adding.
        EXPECT_EQ(table.remove(42), value(2));
        EXPECT_EQ(table.get(42), value(1)) << "the older value is findable again";
        EXPECT_EQ(table.remove(42), value(1));
        EXPECT_EQ(table.remove(42), nullptr);
        EXPECT_FALSE(table.contains(42));
        EXPECT_EQ(table.count(), static_cast<uint32_t>(others));
    }
}

TEST(HashTable, RemoveValueTakesOnlyItsOwnNodeOfASharedKey) {
    HashTable table;
    ASSERT_TRUE(table.add(42, value(1)));
    ASSERT_TRUE(table.add(42, value(2)));
    ASSERT_TRUE(table.add(42 + 16, value(3))); // same bucket, other key
    EXPECT_FALSE(table.removeValue(42, value(3))) << "the value sits under another key";
    EXPECT_TRUE(table.removeValue(42, value(1))) << "the older node, behind the newer one";
    EXPECT_EQ(table.get(42), value(2));
    EXPECT_EQ(table.count(), 2u);
    EXPECT_FALSE(table.removeValue(42, value(1)));
    EXPECT_TRUE(table.removeValue(42, value(2)));
    EXPECT_FALSE(table.contains(42));
    EXPECT_EQ(table.get(42 + 16), value(3));
    // A table that has had no add has no buckets, so lookups and removals must answer before they
    // index any. Even a predicate that accepts everything then finds nothing.
    HashTable empty;
    EXPECT_FALSE(empty.removeValue(1, value(1)));
    EXPECT_EQ(empty.findMatching(
                  1, [](const void*, const void*) { return true; }, nullptr),
              nullptr);
}

TEST(HashTable, FindMatchingWalksEveryNodeOfTheKeyNewestFirst) {
    HashTable table;
    for (uint64_t i = 1; i <= 3; ++i) table.add(7, value(i));
    table.add(7 + 16, value(9));
    // The predicate gets the stored value first and the caller's argument second. The chain for
    // key 7 reads 3, 2, 1, so a limit of value(2) rejects the newest node and stops at the second.
    auto atMost = [](const void* v, const void* limit) { return v <= limit; };
    EXPECT_EQ(table.findMatching(7, atMost, value(2)), value(2));
    EXPECT_EQ(table.findMatching(7, atMost, value(3)), value(3));
    EXPECT_EQ(table.findMatching(7, atMost, value(0)), nullptr);
    // Key 23 shares the bucket with key 7, and its only value is above the limit. The smaller
    // values of key 7 must not answer for it.
    EXPECT_EQ(table.findMatching(7 + 16, atMost, value(1)), nullptr);
}

TEST(HashTable, FullSixtyFourBitKeysAreCompared) {
    HashTable table;
    // Same low 32 bits: one bucket, different keys.
    const uint64_t a = 0x0000000100000005ull, b = 0x0000000200000005ull;
    table.add(a, value(1));
    table.add(b, value(2));
    EXPECT_EQ(table.get(a), value(1));
    EXPECT_EQ(table.get(b), value(2));
    // 5 equals the low half of both keys, so a comparison cut to 32 bits would wrongly find one of
    // them.
    EXPECT_EQ(table.get(5), nullptr);
    EXPECT_EQ(table.remove(a), value(1));
    EXPECT_EQ(table.get(b), value(2));
}

// Records the values instead of freeing them, because the tokens from value() aren't heap objects.
struct CountingTable : HashTable {
    std::vector<void*> deleted;
    void deleteValue(void* v) override { deleted.push_back(v); }
};

TEST(HashTable, RemoveAllHandsEachValueToDeleteValueOnce) {
    CountingTable table;
    for (uint64_t k = 0; k < 40; ++k) table.add(k, value(k));
    table.add(7, value(99)); // duplicate key: a node of its own
    table.removeAll(true);
    EXPECT_EQ(table.deleted.size(), 41u);
    // The 41 values are all different, so a set of 41 shows that none was handed over twice in
    // place of another.
    EXPECT_EQ(std::set<void*>(table.deleted.begin(), table.deleted.end()).size(), 41u);
    EXPECT_EQ(table.get(7), nullptr);
    EXPECT_EQ(table.count(), 0u);
    // The bucket array goes as well as the nodes, so the next add starts again at 16 buckets.
    EXPECT_EQ(table.bucketCount(), 0u);
    table.add(1, value(1));
    EXPECT_EQ(table.bucketCount(), 16u);
    table.removeAll(false);
    EXPECT_EQ(table.deleted.size(), 41u) << "without the flag values are left alone";
}

TEST(HashTable, AutoDeleteTableOwnsItsValues) {
    // Static because member functions of a local struct can't use automatic variables of the
    // enclosing function.
    static int alive = 0;
    struct Owned {
        Owned() { ++alive; }
        ~Owned() { --alive; }
    };
    {
        jx::HashTableAutoDeleteOf<Owned> table;
        for (uint64_t k = 0; k < 20; ++k) table.add(k, new Owned);
        // remove passes ownership back to the caller and deletes nothing, so the count stays at 20
        // until the delete below. clear then accounts for the other 19.
        Owned* taken = table.remove(3);
        EXPECT_EQ(alive, 20);
        delete taken;
        table.clear();
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(table.get(4), nullptr);
        for (uint64_t k = 0; k < 5; ++k) table.add(k, new Owned);
    }
    EXPECT_EQ(alive, 0) << "the destructor deletes what is left";
}

TEST(HashTable, IteratorVisitsEveryNodeOnce) {
    HashTable empty;
    jx::HashTableIterator none(empty);
    EXPECT_EQ(none.next(), nullptr);

    jx::HashTableOf<int> table;
    // Sized before any address is taken, because the table stores pointers into this vector and a
    // reallocation would leave them dangling.
    std::vector<int> values(70);
    for (int i = 0; i < 70; ++i) {
        values[i] = i;
        table.add(static_cast<uint64_t>(i) * 3, &values[i]);
    }
    // Key 3 already holds &values[1]. The new node points at values[0], so 0 is seen twice and the
    // total is 71.
    table.add(3, &values[0]); // a second node in one chain
    // A multiset keeps repeats, so a node visited twice shows up in the size.
    std::multiset<int> seen;
    jx::HashTableOf<int>::Iterator it(table);
    while (int* v = it.next()) {
        seen.insert(*v);
        EXPECT_EQ(table.contains(it.key()), true);
    }
    EXPECT_EQ(seen.size(), 71u);
    EXPECT_EQ(seen.count(0), 2u);
    EXPECT_EQ(it.next(), nullptr);
}

TEST(OpenHashTable, InsertRefusesDuplicatesTheFreeMarkerAndZeroCapacity) {
    OpenHashTable table(16);
    EXPECT_TRUE(table.insert(5, 50));
    EXPECT_FALSE(table.insert(5, 51));
    EXPECT_EQ(*table.find(5), 50u) << "the first value stays";
    // The marker tells a free slot from a used one, so an entry stored under it could not be told
    // from an empty slot.
    EXPECT_FALSE(table.insert(OpenHashTable::kFreeKey, 1));
    EXPECT_EQ(table.find(OpenHashTable::kFreeKey), nullptr);
    EXPECT_EQ(table.find(6), nullptr);
    EXPECT_TRUE(table.insert(0, 7)) << "0 is an ordinary key";
    EXPECT_EQ(*table.find(0), 7u);
    EXPECT_EQ(table.count(), 2u);

    // With capacity 0 there is no slot to probe, and insert refuses instead of growing the table.
    OpenHashTable none(0);
    EXPECT_FALSE(none.insert(1, 1));
    EXPECT_EQ(none.find(1), nullptr);
    EXPECT_EQ(none.findSlot(1), OpenHashTable::kNoSlot);

    // findValue returns the value itself, not a pointer, so 0xFFFF stands for absent. A stored
    // 0xFFFF would look the same to the caller.
    jx::OpenHashTableT<uint16_t> handles;
    EXPECT_EQ(handles.capacity(), 256u);
    EXPECT_EQ(handles.findValue(9), 0xFFFF) << "absent keys answer the empty value";
    EXPECT_EQ(handles.valueAt(0), 0xFFFF);
    EXPECT_TRUE(handles.insert(9, 3));
    EXPECT_EQ(handles.findValue(9), 3);
}

TEST(OpenHashTable, RehashesWhenThreeQuartersAreUsed) {
    OpenHashTable table(8);
    for (uint64_t k = 1; k <= 6; ++k) ASSERT_TRUE(table.insert(k * 1000003, static_cast<uint32_t>(k)));
    EXPECT_EQ(table.capacity(), 8u);
    ASSERT_TRUE(table.insert(7 * 1000003, 7)); // 6 used reach 8 x 3 / 4
    EXPECT_EQ(table.capacity(), 16u);
    for (uint64_t k = 1; k <= 7; ++k) EXPECT_EQ(*table.find(k * 1000003), k);
    // Capacity doubles each time the used slots reach three quarters. 512 slots hold 384 entries,
    // so the 385th insert moves to 1024, whose limit of 768 is above 500.
    for (uint64_t k = 8; k <= 500; ++k) ASSERT_TRUE(table.insert(k * 1000003, static_cast<uint32_t>(k)));
    EXPECT_EQ(table.capacity(), 1024u);
    for (uint64_t k = 1; k <= 500; ++k) ASSERT_EQ(*table.find(k * 1000003), k);
}

TEST(OpenHashTable, ProbingWrapsAtTheEnd) {
    // These keys all have their home slot at 31 of 32 slots.
    const uint64_t keys[] = {29, 109, 162, 165, 174, 183};
    OpenHashTable table(32);
    for (uint64_t k : keys) {
        // Guards the premise of the test: if the hash changed, the keys would no longer collide at
        // the last slot and the wrap would go untested.
        ASSERT_EQ(OpenHashTable::hash(k) % 32, 31u);
        ASSERT_TRUE(table.insert(k, static_cast<uint32_t>(k)));
    }
    for (uint64_t k : keys) EXPECT_EQ(*table.find(k), k);
    // A rebuild sees only slots inside the table.
    ASSERT_TRUE(table.rehash(64));
    for (uint64_t k : keys) EXPECT_EQ(*table.find(k), k) << k;
    EXPECT_EQ(table.count(), 6u);
}

TEST(OpenHashTable, RehashKeepsEntriesAndRefusesTooSmallOrTooLarge) {
    OpenHashTable table(64);
    // These keys differ only in bits 40 and up, so the hash has to carry high bits into the slot
    // number. 40 entries stay below the limit of 48 for 64 slots, so no growth happens here.
    for (uint64_t k = 0; k < 40; ++k) table.insert(k << 40, static_cast<uint32_t>(k));
    EXPECT_FALSE(table.rehash(39));
    EXPECT_FALSE(table.rehash(OpenHashTable::kMaxCapacity + 1));
    EXPECT_EQ(table.capacity(), 64u);
    // An explicit rehash may go past the three-quarter limit and may use a capacity that isn't a
    // power of two. It only has to hold the 40 entries, which is why 39 was refused.
    EXPECT_TRUE(table.rehash(40)); // exactly full
    for (uint64_t k = 0; k < 40; ++k) ASSERT_EQ(*table.find(k << 40), k);
    // No free slot is left to stop the probe, so the search must end after one trip round the
    // table.
    EXPECT_EQ(table.find(41ull << 40), nullptr) << "a miss in a full table ends";
    *table.find(3ull << 40) = 333;
    EXPECT_EQ(*table.find(3ull << 40), 333u);
    table.clear();
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.find(3ull << 40), nullptr);
    // Fixed results pin the hash function, since the tests that rely on home slots depend on its
    // exact values.
    EXPECT_EQ(OpenHashTable::hash(1), 0xb456bcfc34c2cb2cull);
    EXPECT_EQ(OpenHashTable::hash(0xdeadbeef), 0xd24bd59f862a1dacull);
}

// Backward-shift removal must keep every remaining key findable, also in
// clusters that wrap around the end of the table.
TEST(OpenHashTable, RemovalKeepsEveryOtherKeyFindable) {
    // The fixed seed replays the same steps on each run, so a failure can be reproduced.
    std::mt19937_64 rng(99);
    for (uint64_t capacity : {16u, 64u}) {
        SCOPED_TRACE(capacity);
        jx::OpenHashTableT<uint16_t> table(capacity);
        // The reference for the table. emplace leaves an existing entry alone, just as insert
        // refuses a duplicate, so their success flags must agree.
        std::map<uint64_t, uint16_t> model;
        for (int step = 0; step < 4000; ++step) {
            // Few distinct keys, so the table stays near its growth limit.
            const uint64_t key = rng() % 40;
            if (rng() % 2) {
                const bool stored = table.insert(key, static_cast<uint16_t>(step));
                ASSERT_EQ(stored, model.emplace(key, static_cast<uint16_t>(step)).second);
            } else {
                ASSERT_EQ(table.removeKey(key), model.erase(key) == 1);
            }
            ASSERT_EQ(table.count(), model.size());
            // Checking the whole model after each step catches a key lost by the shift of another
            // key's removal at the step where it happens. Values stay below 4000, so none can be
            // mistaken for 0xFFFF.
            for (auto [k, v] : model) ASSERT_EQ(table.findValue(k), v) << "step " << step << " key " << k;
        }
        // Removal leaves no deleted markers behind: each slot is either counted as an entry or is
        // free with its value reset.
        uint64_t freeSlots = 0;
        for (uint64_t s = 0; s < table.capacity(); ++s)
            if (table.keyAt(s) == OpenHashTable::kFreeKey) {
                ++freeSlots;
                EXPECT_EQ(table.valueAt(s), 0xFFFF);
            }
        EXPECT_EQ(freeSlots + table.count(), table.capacity());
    }
}

TEST(OpenHashTable, RemoveAtTheWrapAndInAFullTable) {
    // Home slot 31 of 32 for all: a cluster 31, 0, 1, 2.
    OpenHashTable table(32);
    for (uint64_t k : {29, 109, 162, 165}) table.insert(k, static_cast<uint32_t>(k));
    EXPECT_EQ(table.findSlot(29), 31);
    // remove takes a slot number, not a key, so this drops key 29 from slot 31. removeKey is the
    // variant that takes a key.
    EXPECT_TRUE(table.remove(31));
    // The rest of the cluster moves back by one slot, across the wrap.
    EXPECT_EQ(table.findSlot(109), 31);
    EXPECT_EQ(table.findSlot(162), 0);
    EXPECT_EQ(table.findSlot(165), 1);
    EXPECT_EQ(table.keyAt(2), OpenHashTable::kFreeKey);
    EXPECT_EQ(table.find(29), nullptr);
    EXPECT_FALSE(table.remove(2)) << "a free slot";
    EXPECT_FALSE(table.remove(32)) << "outside the table";
    EXPECT_EQ(table.count(), 3u);

    OpenHashTable full(0);
    ASSERT_TRUE(full.rehash(4));
    // Exactly full through rehash: removal must still end.
    for (uint64_t k = 1; k <= 3; ++k) full.insert(k, 1);
    // Three entries in four slots don't trigger growth, because the third insert sees only two
    // used. Shrinking to three slots then leaves none free, so the backward shift has no empty
    // slot to stop at.
    full.rehash(3);
    EXPECT_EQ(full.count(), 3u);
    EXPECT_TRUE(full.removeKey(2));
    EXPECT_TRUE(full.contains(1));
    EXPECT_TRUE(full.contains(3));
    EXPECT_FALSE(full.contains(2));
}

} // namespace
