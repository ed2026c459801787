/*
 * Checks a tree whose nodes are 16-bit handles from an allocator that also holds their links, and
 * the iteration over a hash table of such handles. allocate gives a handle with fresh links;
 * syncNodeData then brings nodeData up to the allocator's capacity, which the tests do before they
 * use data(h). Appending needs the links alone. 0xFFFF stands for none, whether as handle, parent
 * or child.
 */
#include "base/data_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/open_hash_table.h"

namespace {

// The default of -1 tells a default-constructed entry from zeroed memory and from the values the
// tests store.
struct Payload {
    int value = -1;
};
using Tree = jx::DataTreeOf<Payload>;
using Alloc = jx::StableDynHandleDataAllocator<jx::TreeNodeLinks<uint16_t>>;

TEST(StableDynHandleDataAllocator, CapacitiesRunToTheHandleLimit) {
    auto a = std::make_unique<Alloc>();
    EXPECT_EQ(a->capacity(), 16u) << "a tree of a few nodes keeps a few records";
    for (uint32_t i = 0; i < 16; ++i) ASSERT_EQ(a->allocate(), i);
    EXPECT_EQ(a->capacity(), 16u);
    EXPECT_EQ(a->allocate(), 16);
    EXPECT_EQ(a->capacity(), 32u);
    const std::vector<uint32_t> expected = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65535};
    // Each round fills the current capacity, then allocates once more, which must grow it to cap.
    // Capacities double up to 32768, but the last step stops at 65535: 0xFFFF is kept for none, so
    // the highest handle is 65534.
    for (uint32_t cap : expected) {
        while (a->usedCount() < a->capacity()) ASSERT_NE(a->allocate(), 0xFFFF);
        const uint32_t before = a->usedCount();
        ASSERT_EQ(a->allocate(), before) << "fresh handles in order";
        ASSERT_EQ(a->capacity(), cap) << "the 32,769th allocation gives 65535, never 65536";
    }
    while (a->usedCount() < 65535) ASSERT_NE(a->allocate(), 0xFFFF);
    EXPECT_EQ(a->allocate(), 0xFFFF);
    EXPECT_EQ(a->usedCount(), 65535);
    EXPECT_EQ(a->capacity(), 65535u);
}

TEST(StableDynHandleDataAllocator, FreedHandlesComeBackLastFirstAndResetRestoresOrder) {
    Alloc a;
    for (int i = 0; i < 10; ++i) a.allocate();
    a.links(3).childCount = 9;
    a.free(3);
    a.free(7);
    EXPECT_EQ(a.links(3).childCount, 0) << "a freed node's links are zero";
    EXPECT_EQ(a.links(3).parent, 0) << "zero, not 'none'";
    // Freed handles come back like a stack: 3 and then 7 went in, so 7 comes out first.
    EXPECT_EQ(a.allocate(), 7);
    const uint16_t h = a.allocate();
    EXPECT_EQ(h, 3);
    EXPECT_EQ(a.links(h).parent, 0xFFFF) << "fresh links";
    EXPECT_EQ(a.links(h).childCount, 0);

    // All ten handles are in use again here, so reset has something to clear and numbering
    // restarts at 0.
    a.reset();
    EXPECT_EQ(a.usedCount(), 0);
    for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(a.allocate(), i);

    // Without a handle in use, reset keeps the free order.
    Alloc b;
    b.allocate();
    b.allocate();
    b.free(0);
    b.free(1);
    b.reset();
    EXPECT_EQ(b.allocate(), 1);
    EXPECT_EQ(b.allocate(), 0);
}

TEST(DataTreeOf, AppendUnlinkAndPositions) {
    Tree t;
    t.syncNodeData();
    t.root = t.allocator.allocate();
    uint16_t c[3];
    for (auto& h : c) {
        h = t.allocator.allocate();
        t.appendChild(t.root, h);
    }
    for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(t.indexInParent(c[i]), i);
    const uint16_t grandchild = t.allocator.allocate();
    t.appendChild(c[1], grandchild);

    // Removing a middle child only marks the parent's positions as stale: c[2] keeps its old 2
    // until indexInParent renumbers the siblings and clears the flag. Read a position through that
    // method, not from the links.
    t.unlink(c[1]);
    EXPECT_TRUE(t.links(t.root).childIndicesStale);
    EXPECT_EQ(t.links(c[2]).indexInParent, 2) << "stale until read";
    EXPECT_EQ(t.indexInParent(c[2]), 1);
    EXPECT_FALSE(t.links(t.root).childIndicesStale);
    EXPECT_EQ(t.links(c[1]).firstChild, grandchild) << "an unlinked node keeps its children";
    EXPECT_EQ(t.links(c[1]).parent, 0xFFFF);

    // Two children left: unlinking the first leaves the other at 0, flag clear.
    t.unlink(c[0]);
    EXPECT_FALSE(t.links(t.root).childIndicesStale);
    EXPECT_EQ(t.links(c[2]).indexInParent, 0);
    EXPECT_EQ(t.childCount(t.root), 1);

    t.unlink(c[2]);
    EXPECT_EQ(t.links(t.root).firstChild, 0xFFFF);
    EXPECT_EQ(t.links(t.root).lastChild, 0xFFFF);
    EXPECT_EQ(t.childCount(t.root), 0);
    t.detach(c[2]); // not linked: nothing
    t.detach(0xFFFF);
}

TEST(DataTreeOf, EntriesNeverMoveWhileTheTreeGrows) {
    auto t = std::make_unique<Tree>();
    t->syncNodeData();
    t->root = t->allocator.allocate();
    for (int i = 0; i < 9; ++i) t->allocator.allocate();
    t->syncNodeData();
    // These addresses are taken at capacity 16 and must still hold at 65535, so growth may add
    // storage but not move entries. Code can thus keep a reference across allocate and
    // syncNodeData.
    Payload* data = &t->data(5);
    auto* links = &t->links(5);
    data->value = 55;
    for (int i = 10; i < 60000; ++i) {
        const uint16_t h = t->allocator.allocate();
        t->syncNodeData();
        t->appendChild(t->root, h);
    }
    EXPECT_EQ(&t->data(5), data);
    EXPECT_EQ(&t->links(5), links);
    EXPECT_EQ(data->value, 55);
    EXPECT_EQ(t->nodeData.size(), 65535u);
    // Handles 0 to 9 came before the loop and were not appended, which leaves 59990 children.
    EXPECT_EQ(t->childCount(t->root), 60000 - 10);
}

TEST(DataTreeOf, DestroyingWithPagesEmptiesTheTreeForReuse) {
    Tree t;
    t.root = t.allocator.allocate();
    for (int i = 0; i < 700; ++i) {
        const uint16_t h = t.allocator.allocate();
        t.syncNodeData();
        t.appendChild(t.root, h);
        t.data(h).value = i + 1;
    }
    t.destroyWithPages();
    EXPECT_EQ(t.root, Tree::kNone);
    EXPECT_EQ(t.allocator.usedCount(), 0u);
    EXPECT_EQ(t.nodeData.size(), 0u);
    EXPECT_FALSE(t.allocator.isUsed(5));
    // Handles start again at 0 with fresh links and default data.
    EXPECT_EQ(t.allocator.allocate(), 0u);
    EXPECT_EQ(t.allocator.allocate(), 1u);
    t.syncNodeData();
    EXPECT_EQ(t.links(0).childCount, 0u);
    EXPECT_EQ(t.links(0).firstChild, Tree::kNone);
    // Handle 1 held the value 1 before; -1 shows that its entry was built anew.
    EXPECT_EQ(t.data(1).value, Payload{}.value);
}

TEST(OpenHashTableIteration, VisitsEveryEntryInSlotOrder) {
    jx::OpenHashTableT<uint16_t> table;
    // Pins the hash itself, since the slots, and with them the order of iteration, follow from it.
    EXPECT_EQ(jx::OpenHashTableT<uint16_t>::hash(1) % 256, 44u);
    EXPECT_EQ(jx::OpenHashTableT<uint16_t>::hash(2) % 256, 231u);
    auto empty = table.firstEntry();
    EXPECT_EQ(empty.handle, 0xFFFF);
    EXPECT_FALSE(table.nextEntry(empty));
    for (uint16_t k = 1; k <= 300; ++k) ASSERT_TRUE(table.insert(k * 7919ull, k));
    std::vector<bool> seen(301, false);
    uint64_t lastSlot = 0, visits = 0;
    // firstEntry already stands on an entry, so the loop visits before it advances. After the last
    // entry nextEntry returns false and leaves handle 0xFFFF and remaining 0.
    auto it = table.firstEntry();
    do {
        ASSERT_NE(it.handle, 0xFFFF);
        // The first slot may be 0, which is also lastSlot's starting value, so the strict
        // comparison waits for the second visit.
        if (visits) {
            ASSERT_GT(it.slot, lastSlot);
        }
        lastSlot = it.slot;
        seen[it.handle] = true;
        ++visits;
    } while (table.nextEntry(it));
    EXPECT_EQ(visits, 300u);
    EXPECT_EQ(it.handle, 0xFFFF);
    EXPECT_EQ(it.remaining, 0u);
    for (uint16_t k = 1; k <= 300; ++k) EXPECT_TRUE(seen[k]);
}

} // namespace

TEST(DataTreeOf, DestroyWithPagesFreesEverythingAndTheTreeGrowsAgain) {
    Tree t;
    t.root = t.allocator.allocate();
    // With the root this makes 601 handles, past 512 and so in the 1024 step. The children are
    // linked before nodeData has been sized at all.
    for (int i = 0; i < 600; ++i) t.appendChild(t.root, t.allocator.allocate());
    t.syncNodeData();
    ASSERT_EQ(t.allocator.capacity(), 1024u);
    t.destroyWithPages();
    EXPECT_EQ(t.root, Tree::kNone);
    EXPECT_EQ(t.allocator.usedCount(), 0);
    // With the pages gone the capacity is 0, not the 16 of a new allocator; the next allocate
    // starts again from those 16.
    EXPECT_EQ(t.allocator.capacity(), 0u);
    EXPECT_EQ(t.nodeData.size(), 0u);
    // Usable again from the first level on.
    t.root = t.allocator.allocate();
    EXPECT_EQ(t.root, 0);
    t.syncNodeData();
    EXPECT_EQ(t.nodeData.size(), 16u);
    const uint16_t child = t.allocator.allocate();
    t.appendChild(t.root, child);
    EXPECT_EQ(t.childCount(t.root), 1);
    EXPECT_EQ(t.links(child).parent, t.root);
}
