/*
 * Checks an intrusive linked list, where the links are base classes of the elements and the list
 * doesn't allocate or, except in deleteAll, free them. The main concern is iterators that stay
 * valid while the list changes: an iterator stands on the link it will return next, and removing
 * that link moves it on in its own direction. The list can reach its attached iterators for this,
 * so attaching and detaching matter as much as linking. Other tests cover placement, refused adds,
 * elements in two lists, and destruction of elements or of the list.
 */
#include "base/link_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using jx::LinkListIterator;

// The tag number makes the two link bases different types, so one node can sit in two lists at
// once with independent neighbours.
struct Node : jx::LinkOf<Node, 0>, jx::LinkOf<Node, 1> {
    explicit Node(int v) : value(v) {}
    int value;
};

using List = jx::LinkListOf<Node, 0>;
using OtherList = jx::LinkListOf<Node, 1>;

// Builds a list whose values equal their positions, 0 to n-1, so nodes[i] is also the element at
// position i.
struct Fixture {
    explicit Fixture(int n) {
        for (int i = 0; i < n; ++i) {
            nodes.push_back(std::make_unique<Node>(i));
            list.addLast(nodes.back().get());
        }
    }
    std::vector<int> values(int direction = LinkListIterator::kForward) {
        std::vector<int> out;
        List::Iterator it(list, direction);
        while (Node* n = it.next()) out.push_back(n->value);
        return out;
    }
    // Declared before nodes and so destroyed after them: each node takes itself out of the list
    // when it dies, which needs the list to be alive still.
    List list;
    std::vector<std::unique_ptr<Node>> nodes;
};

// Removing the link just returned, or the one that comes next, at any point
// of a walk in either direction: every remaining link is visited once.
TEST(LinkList, IteratorSurvivesRemovalDuringTheWalk) {
    constexpr int kCount = 6;
    for (int direction : {LinkListIterator::kForward, LinkListIterator::kBackward}) {
        for (int at = 0; at < kCount; ++at) {
            for (bool removeNext : {false, true}) {
                SCOPED_TRACE(testing::Message() << "direction " << direction << " step " << at
                                                << (removeNext ? " next" : " current"));
                Fixture f(kCount);
                std::vector<int> visited;
                int removed = -1;
                List::Iterator it(f.list, direction);
                int step = 0;
                while (Node* n = it.next()) {
                    visited.push_back(n->value);
                    // True at one step of the walk only, so each run removes at most one node.
                    if (step++ == at) {
                        // The neighbour the walk will reach next: one higher going forward, one
                        // lower going backward. The iterator already stands on it when next() has
                        // returned n.
                        const int target = direction ? n->value + 1 : n->value - 1;
                        if (!removeNext) {
                            removed = n->value;
                            f.list.remove(n);
                        } else if (target >= 0 && target < kCount) {
                            removed = target;
                            f.list.remove(f.nodes[target].get());
                        }
                    }
                }
                std::vector<int> expected;
                for (int i = 0; i < kCount; ++i) {
                    const int v = direction ? i : kCount - 1 - i;
                    // A removed current node stays in the expected list because it was visited
                    // before it was removed. Going forward with at = 2, removing the next node
                    // drops 3 and leaves 0, 1, 2, 4, 5.
                    if (removeNext && v == removed) continue;
                    expected.push_back(v);
                }
                EXPECT_EQ(visited, expected);
                EXPECT_EQ(f.list.count(), removed >= 0 ? kCount - 1 : kCount);
            }
        }
    }
}

TEST(LinkList, SeveralIteratorsOnOneLinkAllMoveOn) {
    Fixture f(4);
    List::Iterator a(f.list), b(f.list), back(f.list, LinkListIterator::kBackward);
    a.next(); // a stands on 1
    b.next(); // b stands on 1
    back.next();
    back.next(); // back stands on 1
    // One removal has to update all three iterators: the two forward ones move to 2, and the
    // backward one moves to 0.
    f.list.remove(f.nodes[1].get());
    EXPECT_EQ(a.next()->value, 2);
    EXPECT_EQ(b.next()->value, 2);
    EXPECT_EQ(back.next()->value, 0);
    // Emptying the list leaves every walk at its end.
    while (f.list.first()) f.list.remove(f.list.first());
    // a stood on 3 after returning 2, so the removals had to push it past the end instead of
    // leaving it on an unlinked node.
    EXPECT_EQ(a.next(), nullptr);
    EXPECT_EQ(back.next(), nullptr);
    EXPECT_EQ(f.list.last(), nullptr);
}

TEST(LinkList, AtWalksFromTheNearerEnd) {
    // Odd and even sizes down to a single node put the turning point between the two ends in
    // different places.
    for (int n : {1, 2, 5, 8}) {
        Fixture f(n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(f.list.at(i)->value, i) << n << " " << i;
        EXPECT_EQ(f.list.at(-1), nullptr);
        EXPECT_EQ(f.list.at(n), nullptr);
        for (int i = 0; i < n; ++i) EXPECT_EQ(f.list.indexOf(f.nodes[i].get()), i);
    }
    Fixture f(2);
    Node stranger(9);
    EXPECT_EQ(f.list.indexOf(&stranger), -1);
}

TEST(LinkList, AddsPlaceLinksAndRefuseLinkedRecords) {
    Fixture f(0);
    Node a(1), b(2), c(3), d(4), e(5);
    EXPECT_TRUE(f.list.addLast(&c));
    EXPECT_TRUE(f.list.addFirst(&a));
    // The new record comes first and the anchor already in the list second.
    EXPECT_TRUE(f.list.addAfter(&b, &a));
    EXPECT_TRUE(f.list.addBefore(&d, &a));
    EXPECT_TRUE(f.list.addAfter(&e, &c));
    // The order grows as 3, then 1 3, 1 2 3, 4 1 2 3 and 4 1 2 3 5. Adding before the head and
    // after the tail must also move the ends of the list, which the backward walk checks.
    EXPECT_EQ(f.values(), (std::vector<int>{4, 1, 2, 3, 5}));
    EXPECT_EQ(f.values(LinkListIterator::kBackward), (std::vector<int>{5, 3, 2, 1, 4}));

    List other;
    Node x(7);
    // An element has one link per tag, so adding it to a second list of the same tag would
    // overwrite the neighbours it has in the first.
    EXPECT_FALSE(other.addLast(&a)) << "already linked elsewhere";
    EXPECT_FALSE(f.list.addFirst(&a)) << "already linked here";
    EXPECT_FALSE(f.list.addAfter(&x, &x)) << "anchor not in this list";
    // remove checks that the link belongs to this very list, not merely that it is linked
    // somewhere.
    EXPECT_FALSE(other.remove(&a));
    EXPECT_EQ(f.list.count(), 5);
    EXPECT_EQ(f.values(), (std::vector<int>{4, 1, 2, 3, 5}));

    EXPECT_TRUE(f.list.remove(&e));
    EXPECT_EQ(f.list.last(), &c);
    EXPECT_TRUE(f.list.remove(&d));
    EXPECT_EQ(f.list.first(), &a);
    EXPECT_FALSE(f.list.remove(&d)) << "second removal does nothing";
    EXPECT_EQ(f.list.count(), 3);
    f.list.clear();
}

TEST(LinkList, ElementSitsInTwoListsThroughTwoLinks) {
    Fixture f(3);
    OtherList other;
    other.addLast(f.nodes[2].get());
    other.addLast(f.nodes[0].get());
    // Removal touches only the link with tag 0, so the node keeps its place in the other list.
    EXPECT_TRUE(f.list.remove(f.nodes[0].get()));
    EXPECT_TRUE(other.contains(f.nodes[0].get()));
    EXPECT_EQ(other.first()->value, 2);
    EXPECT_EQ(other.last()->value, 0);
    other.clear();
}

TEST(LinkList, ElementDestroyedWhileLinkedLeavesTheList) {
    Fixture f(3);
    List::Iterator it(f.list);
    it.next();
    // The node's destructor takes it out of the list and moves the iterator on to 2, so the walk
    // doesn't touch freed memory.
    f.nodes[1].reset(); // the iterator stands on it
    EXPECT_EQ(f.list.count(), 2);
    EXPECT_EQ(it.next()->value, 2);
    EXPECT_EQ(f.values(), (std::vector<int>{0, 2}));
}

TEST(LinkList, ClearEndsWalksAndRemoveAllDetachesIterators) {
    Fixture f(3);
    {
        List::Iterator it(f.list);
        f.list.clear();
        // clear moves the iterator to the end but leaves it registered with the list, unlike
        // destroying the list, which cuts the connection.
        EXPECT_TRUE(it.isAttached());
        EXPECT_EQ(it.next(), nullptr);
        for (auto& n : f.nodes) {
            EXPECT_FALSE((static_cast<jx::LinkOf<Node, 0>*>(n.get())->isLinked()));
            EXPECT_TRUE(f.list.addLast(n.get())) << "unlinked records can be added again";
        }
        EXPECT_EQ(f.list.count(), 3);
    }
    // On the heap so that it can be destroyed while the iterator and the node still exist.
    auto list = std::make_unique<List>();
    Node a(1);
    list->addLast(&a);
    LinkListIterator it(*list);
    list.reset(); // removeAll: the iterator is detached, its later detach does nothing
    EXPECT_FALSE(it.isAttached());
    EXPECT_EQ(it.getAndStep(), nullptr);
    EXPECT_FALSE((a.jx::LinkOf<Node, 0>::isLinked()));
    // The list is gone, so this must not reach for it.
    it.detach();
}

TEST(LinkList, DeleteAllDeletesThroughTheVirtualDestructor) {
    // Filled by the destructor of Derived, which runs only if deletion through the Base pointer is
    // virtual.
    static std::vector<int> destroyed;
    struct Base : jx::LinkOf<Base> {
        virtual ~Base() = default;
    };
    struct Derived : Base {
        explicit Derived(int v) : value(v) {}
        ~Derived() override { destroyed.push_back(value); }
        int value;
    };
    jx::LinkListOf<Base> list;
    // Nothing else owns these objects, so deleteAll has to free them.
    for (int i = 0; i < 3; ++i) list.addLast(new Derived(i));
    jx::LinkListOf<Base>::Iterator walking(list);
    // Deletes from first to last with an iterator still standing on the first element, which must
    // end up at the end and not on a deleted one.
    list.deleteAll();
    EXPECT_EQ(destroyed, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(walking.next(), nullptr);
}

TEST(LinkList, IteratorsDetachInAnyOrder) {
    Fixture f(2);
    auto a = std::make_unique<LinkListIterator>(f.list);
    auto b = std::make_unique<LinkListIterator>(f.list);
    auto c = std::make_unique<LinkListIterator>(f.list);
    b.reset(); // middle of the chain
    c.reset(); // head of the chain
    // The list now informs its iterators, and only a is left. If unhooking b or c had left a stale
    // entry in the chain, this would reach a destroyed iterator.
    f.list.remove(f.list.first());
    EXPECT_EQ(List::LinkType::elementOf(a->getAndStep())->value, 1);
    // Attaching again restarts an iterator that was already in use. The qualified call picks the
    // base class version of first(), which gives the link that attach needs and not the element.
    a->attach(&f.list, f.list.LinkList::first(), LinkListIterator::kForward);
    EXPECT_EQ(List::LinkType::elementOf(a->getAndStep())->value, 1);
}

} // namespace
