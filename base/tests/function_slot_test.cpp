/*
 * Tests the owning callable wrapper, member binding, and slot lists whose callbacks change the
 * list during an emission. Tracked counts its living copies, which shows when a callable is
 * cloned, moved or deleted. For the slots, callbacks append to a log, and the order of the calls
 * is compared as one string. Slots and lists have separate lifetimes: either may go first, even
 * from inside a callback, and the other has to be left disconnected.
 */
#include "base/function.h"
#include "base/slot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Tracked {
    static inline int alive = 0;
    int calls = 0;
    Tracked() { ++alive; }
    // Declaring this leaves no implicit move, so moving a Tracked would count as another copy.
    Tracked(const Tracked& o) : calls(o.calls) { ++alive; }
    ~Tracked() { --alive; }
    // The sum shows how often this very copy has been called: the first call with 10 gives 11, the
    // second 12.
    int operator()(int x) { return x + ++calls; }
};

TEST(Function, CopiesCloneTheCallableAndEachOwnsItsCopy) {
    {
        jx::Function<int(int)> empty;
        EXPECT_FALSE(empty);
        jx::Function<int(int)> copyOfEmpty(empty);
        EXPECT_FALSE(copyOfEmpty);
    }
    {
        jx::Function<int(int)> f{Tracked()};
        EXPECT_EQ(Tracked::alive, 1);
        EXPECT_EQ(f(10), 11);
        jx::Function<int(int)> g(f);
        EXPECT_EQ(Tracked::alive, 2);
        EXPECT_NE(g.callable(), f.callable());
        EXPECT_EQ(g(10), 12) << "the clone carries the state it was copied with";
        EXPECT_EQ(f(10), 12) << "and then runs on its own";

        auto* held = g.callable();
        jx::Function<int(int)> moved(std::move(g));
        // A move passes on the same callable without a clone, so the live count stays at 2 and g
        // is left empty.
        EXPECT_EQ(moved.callable(), held);
        EXPECT_FALSE(g);
        EXPECT_EQ(Tracked::alive, 2);

        f = moved; // copy-assign: the old callable of f goes
        // One old callable deleted and one clone made, so the count is again 2.
        EXPECT_EQ(Tracked::alive, 2);
        f = nullptr;
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

// Its virtual destructor makes it take the start of Both, which pushes Right to a later address.
struct Left {
    virtual ~Left() = default;
    int left = 1;
};
struct Right {
    int base = 100;
    int add(int x) { return base + x; }
    int peek() const { return base; }
};
struct Both : Left, Right {
    int own = 7;
    int mine(int x) { return own * x; }
};

TEST(Function, BindCallsMembersOnTheRightSubobject) {
    Both both;
    both.base = 40;
    // &Right::add needs the Right part of Both, which is not at its start.
    auto viaBase = jx::bind(&both, &Right::add);
    EXPECT_EQ(viaBase(2), 42);
    auto own = jx::bind(&both, &Both::mine);
    EXPECT_EQ(own(3), 21);
    const Both& constBoth = both;
    auto peek = jx::bind(&constBoth, &Right::peek);
    EXPECT_EQ(peek(), 40);
    auto copy = viaBase;
    both.base = 50;
    EXPECT_EQ(copy(1), 51) << "the binding holds the object, not a copy of it";
}

using Log = std::vector<std::string>;

struct Receiver {
    Log* log;
    void onValue(int v) { log->push_back("member " + std::to_string(v)); }
};

// A list of named slots whose callbacks may act on the list while it emits.
struct Harness {
    // A plain pointer, so that a test can delete the list in the middle of an emission.
    jx::SlotList<int>* list = new jx::SlotList<int>;
    std::vector<std::unique_ptr<jx::Slot<int>>> slots;
    Log log;

    explicit Harness(int n) {
        for (int i = 0; i < n; ++i) {
            slots.push_back(std::make_unique<jx::Slot<int>>());
            list->connect(*slots.back());
        }
        for (int i = 0; i < n; ++i)
            slots[i]->setCallback([this, i](int) { log.push_back(std::to_string(i)); });
    }
    // Runs before slots is destroyed, so the slots outlive their list here; delete accepts the
    // null left by a test that has already deleted it.
    ~Harness() { delete list; }
    std::string calls() {
        std::string s;
        for (auto& e : log) s += e + " ";
        log.clear();
        return s;
    }
};

TEST(Slot, CallbacksMayChangeTheListWhileItEmits) {
    struct Case {
        const char* name;
        int actor; // slot whose callback acts
        std::function<void(Harness&)> act;
        const char* first;  // calls of the emission that acts
        const char* second; // calls of the next emission
    };
    const Case cases[] = {
        {"destroy own slot", 1, [](Harness& h) { h.slots[1].reset(); }, "0 1 2 3 ", "0 2 3 "},
        {"disconnect own slot", 1, [](Harness& h) { h.slots[1]->disconnect(); }, "0 1 2 3 ", "0 2 3 "},
        {"destroy next slot", 1, [](Harness& h) { h.slots[2].reset(); }, "0 1 3 ", "0 1 3 "},
        {"disconnect earlier slot", 2, [](Harness& h) { h.slots[0]->disconnect(); }, "0 1 2 3 ", "1 2 3 "},
        {"disconnect last slot", 3, [](Harness& h) { h.slots[3]->disconnect(); }, "0 1 2 3 ", "0 1 2 "},
        {"disconnect all others", 0,
         [](Harness& h) {
             for (int i = 1; i < 4; ++i) h.slots[i]->disconnect();
         },
         "0 ", "0 "},
        {"connect a new slot", 0,
         [](Harness& h) {
             // Adds just one slot, even though the callback runs again in the second emission. The
             // new slot is still reached in the first one, as others follow slot 0.
             if (h.slots.size() == 4) {
                 h.slots.push_back(std::make_unique<jx::Slot<int>>([&h](int) { h.log.push_back("new"); }));
                 h.list->connect(*h.slots.back());
             }
         },
         "0 1 2 3 new ", "0 1 2 3 new "},
        {"last slot connects a new slot", 3,
         [](Harness& h) {
             // Here the connecting slot is the last, and the new one is not called until the next
             // emission.
             if (h.slots.size() == 4) {
                 h.slots.push_back(std::make_unique<jx::Slot<int>>([&h](int) { h.log.push_back("new"); }));
                 h.list->connect(*h.slots.back());
             }
         },
         "0 1 2 3 ", "0 1 2 3 new "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(4);
        h.slots[c.actor]->setCallback([&h, &c](int) {
            // Logged before act, which may destroy the slot that owns this running callback.
            h.log.push_back(std::to_string(c.actor));
            c.act(h);
        });
        h.list->emit(0);
        EXPECT_EQ(h.calls(), c.first);
        h.list->emit(0);
        // In the second emission the actor acts again on what is left.
        EXPECT_EQ(h.calls(), c.second);
    }
}

TEST(Slot, NestedEmissionsAllSkipADisconnectedSlot) {
    Harness h(3);
    bool nested = false;
    h.slots[0]->setCallback([&](int depth) {
        h.log.push_back("0@" + std::to_string(depth));
        // Stops the recursion after one inner emission.
        if (!nested) {
            nested = true;
            h.list->emit(1);
        }
    });
    h.slots[1]->setCallback([&](int depth) {
        h.log.push_back("1@" + std::to_string(depth));
        h.slots[2].reset(); // both emissions were about to reach it
    });
    h.list->emit(0);
    // The inner emission removes slot 2 for itself and for the outer one.
    EXPECT_EQ(h.calls(), "0@0 0@1 1@1 1@0 ");
}

TEST(Slot, SourceDestroyedByACallbackEndsTheEmission) {
    Harness h(3);
    h.slots[1]->setCallback([&](int) {
        h.log.push_back("1");
        delete h.list;
        // Keeps the Harness destructor from deleting the list twice.
        h.list = nullptr;
    });
    h.list->emit(0);
    EXPECT_EQ(h.calls(), "0 1 ");
    for (auto& s : h.slots) EXPECT_FALSE(s->isConnected());
}

TEST(Slot, DisconnectingKeepsEndsRightAndIsIdempotent) {
    Harness h(3);
    h.slots[2]->disconnect();
    EXPECT_EQ(h.list->last(), h.slots[1].get());
    h.slots[2]->disconnect();
    EXPECT_EQ(h.list->count(), 2);
    h.slots[0]->disconnect();
    EXPECT_EQ(h.list->first(), h.slots[1].get());
    // Connecting appends at the end, so the order becomes 1, 2, 0.
    h.list->connect(*h.slots[2]);
    h.list->connect(*h.slots[0]);
    h.list->emit(0);
    EXPECT_EQ(h.calls(), "1 2 0 ");

    // Connecting to another list moves the slot.
    jx::SlotList<int> other;
    other.connect(*h.slots[1]);
    EXPECT_EQ(h.list->count(), 2);
    EXPECT_EQ(h.slots[1]->list(), &other);
    other.emit(0);
    EXPECT_EQ(h.calls(), "1 ");
}

TEST(Slot, MemberCallbacksAndCallbackReplacement) {
    Log log;
    Receiver r{&log};
    jx::SlotList<int> list;
    jx::Slot<int> slot;
    slot.setCallback(&r, &Receiver::onValue);
    list.connect(slot);
    list.emit(5);
    slot.setCallback(jx::bind(&r, &Receiver::onValue));
    list.emit(6);
    slot.clearCallback();
    list.emit(7); // an empty slot is skipped
    EXPECT_EQ(log, (Log{"member 5", "member 6"}));
    {
        Tracked t;
        // The lambda holds its own copy of t, so two are alive: t and the one in the slot. mutable
        // is needed because calling Tracked changes it.
        jx::Slot<int> owning([t](int) mutable { t(0); });
        EXPECT_EQ(Tracked::alive, 2);
    }
    EXPECT_EQ(Tracked::alive, 0) << "a slot deletes its callable";
}

} // namespace
