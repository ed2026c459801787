/*
 * Builds small widget trees and checks what insertion, removal, reordering and deletion do to them
 * and to the context around them. The child list and the parallel list of style nodes must stay in
 * step, hooks and signals must come in a fixed order, and focus, hover and capture must not stay
 * in a removed subtree. Later tests follow the style marks and context references that edits leave
 * behind. Named widgets and a log turn order into strings that can be compared. A removed widget
 * belongs to the test again, which reinserts it, deletes it or holds it as a local.
 */
#include <gtest/gtest.h>

#include <random>

#include "test_widgets.h"
#include "ui/core/base_window.h"
#include "ui/style/style_context.h"

using namespace qv;
using namespace qv::test;

using WidgetTreeTest = WidgetTest;

namespace {

// The cast is unchecked, so each child of the parent must be a LoggingWidget.
std::string order(QVWidget* parent) {
    std::string s;
    for (QVWidget* c = parent->firstChild(); c; c = c->nextSibling())
        s += static_cast<LoggingWidget*>(c)->name;
    return s;
}

// Walks both lists at once. They must pair up node for node, count from 0 without gaps and end
// together, and both stored counts must agree with the walk.
void expectNodesInStep(QVWidget* parent) {
    int i = 0;
    const CssNode* n = parent->styleNode.firstChild;
    for (QVWidget* c = parent->firstChild(); c; c = c->nextSibling(), ++i) {
        // A mismatch returns from this helper before n is followed, since n may be null. The
        // caller keeps running, which is why the random test asks HasFatalFailure itself.
        ASSERT_EQ(n, &c->styleNode);
        EXPECT_EQ(n->indexInParent, i);
        EXPECT_EQ(n->parentNode, &parent->styleNode);
        n = n->nextNode;
    }
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(parent->styleNode.childCount, i);
    EXPECT_EQ(parent->childCount(), i);
}

struct Follower {
    // An address that is neither null nor a widget and is never followed, so a reported null can
    // be told from a signal that did not come.
    QVWidget* value = reinterpret_cast<QVWidget*>(1);
};

} // namespace

TEST_F(WidgetTreeTest, InsertionRelationsAndFollower) {
    QVWidget root;
    Follower f;
    // The third argument is the child that will stand right after the new one, or null when it
    // goes last.
    jx::Slot<QVWidget*, QVWidget*, QVWidget*, int32_t> slot(
        [&](QVWidget*, QVWidget*, QVWidget* follower, int32_t) { f.value = follower; });
    ctx().childInserting.connect(slot);
    auto* a = new LoggingWidget("a");
    auto* b = new LoggingWidget("b");
    auto* c = new LoggingWidget("c");
    auto* d = new LoggingWidget("d");
    auto* e = new LoggingWidget("e");
    // The second argument picks the side: 0 is before the reference and 1 after it. With no
    // reference, 0 means the end and 1 the start. The row grows as a, ba, bca, bdca, bdcae.
    root.insertChild(a, 0, nullptr, 0); // at the end
    EXPECT_EQ(f.value, nullptr);
    root.insertChild(b, 1, nullptr, 0); // at the start
    EXPECT_EQ(f.value, a);
    root.insertChild(c, 0, a, 0); // before a
    EXPECT_EQ(f.value, a);
    root.insertChild(d, 1, b, 0); // after b
    EXPECT_EQ(f.value, c);
    root.insertChild(e, 0, nullptr, 0);
    EXPECT_EQ(order(&root), "bdcae");
    expectNodesInStep(&root);
    EXPECT_EQ(root.getChildIndex(c), 2);
    // A widget that is no child has index -1, and positions outside 0 to 4 give null.
    EXPECT_EQ(root.getChildIndex(&root), -1);
    EXPECT_EQ(root.getChildAt(4), e);
    EXPECT_EQ(root.getChildAt(1), d);
    EXPECT_EQ(root.getChildAt(5), nullptr);
    EXPECT_EQ(root.getChildAt(-1), nullptr);
    EXPECT_TRUE(a->flags2 & QVWidget::kWasAdded);
    EXPECT_TRUE(root.flags & QVWidget::kDirty);
}

TEST_F(WidgetTreeTest, IndexInParentStaysDenseUnderRandomEdits) {
    QVWidget root;
    std::vector<QVWidget*> detached;
    for (int i = 0; i < 12; ++i) detached.push_back(new QVWidget);
    // The fixed seed makes the generator repeat its number sequence from run to run.
    std::mt19937 rng(5);
    for (int step = 0; step < 300; ++step) {
        // An empty root forces an insertion and an empty pool forces an edit. As the 12 widgets
        // are in one place or the other, the other branch has at least one child and its modulo
        // never divides by zero.
        if (!detached.empty() && (rng() % 2 || root.childCount() == 0)) {
            QVWidget* w = detached.back();
            detached.pop_back();
            QVWidget* ref = root.childCount() ? root.getChildAt(int32_t(rng() % root.childCount())) : nullptr;
            // About one insertion in three passes no reference, which covers the start and end
            // positions too.
            root.insertChild(w, int32_t(rng() % 2), rng() % 3 ? ref : nullptr, 0);
        } else {
            QVWidget* w = root.getChildAt(int32_t(rng() % root.childCount()));
            if (rng() % 3 == 0) {
                w->setZOrder(int32_t(rng() % 2));
            } else {
                root.removeChild(w, 0);
                detached.push_back(w);
            }
        }
        expectNodesInStep(&root);
        // Stops at the first broken step, since further edits would run on lists already out of
        // step.
        if (HasFatalFailure()) break;
    }
    // Only the widgets outside the tree are deleted here; the rest are still root's children.
    for (QVWidget* w : detached) delete w;
}

TEST_F(WidgetTreeTest, ReplaceKeepsPlaceAndZOrderNoOpsCallNoHook) {
    HookLog log;
    LoggingWidget root("r", &log);
    auto* a = new LoggingWidget("a");
    auto* b = new LoggingWidget("b");
    auto* c = new LoggingWidget("c");
    root.insertChild(a, 0, nullptr, 0);
    root.insertChild(b, 0, nullptr, 0);
    root.insertChild(c, 0, nullptr, 0);
    auto* x = new LoggingWidget("x");
    // The new child comes first and the one it replaces second. The replaced widget is detached
    // but not deleted, so the test frees it.
    root.replaceChild(x, b, 0);
    EXPECT_EQ(order(&root), "axc");
    EXPECT_EQ(b->parent, nullptr);
    delete b;
    expectNodesInStep(&root);

    // The insertions above have logged hooks of their own, which would hide whether the no-ops
    // stay silent.
    log.entries.clear();
    c->setZOrder(0); // already topmost
    a->setZOrder(1); // already bottommost
    EXPECT_TRUE(log.entries.empty());
    // Topmost is the last place in the list, so a goes from the front to the end. The change runs
    // as a removal and an insertion, and root hears both.
    a->setZOrder(0);
    EXPECT_EQ(order(&root), "xca");
    EXPECT_TRUE(log.has("r childRemoved"));
    EXPECT_TRUE(log.has("r childAdded"));
}

TEST_F(WidgetTreeTest, DeleteAllChildrenGoesLastToFirstAndRestoresBits) {
    HookLog log;
    QVWidget root;
    // Set beforehand to show that deletion gives the bit back, while the boundary bit, not set
    // before, must not be left on.
    root.flags2 |= QVWidget::kArrayBased;
    for (const char* n : {"a", "b", "c"}) root.insertChild(new LoggingWidget(n, &log), 0, nullptr, 0);
    // Cleared after the insertions so that the mark checked below comes from the deletion.
    root.flags &= ~QVWidget::kDirty;
    root.deleteAllChildren();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"delete c", "delete b", "delete a"}));
    EXPECT_EQ(root.childCount(), 0);
    EXPECT_TRUE(root.flags2 & QVWidget::kArrayBased);
    EXPECT_FALSE(root.flags2 & QVWidget::kPropagationBoundary);
    EXPECT_TRUE(root.flags & QVWidget::kDirty);
    EXPECT_EQ(root.styleNode.firstChild, nullptr);
}

TEST_F(WidgetTreeTest, TreeOrderAndCommonAncestor) {
    QVWidget root;
    auto* a = new QVWidget;
    auto* b = new QVWidget;
    auto* a1 = new QVWidget;
    auto* b1 = new QVWidget;
    root.insertChild(a, 0, nullptr, 0);
    root.insertChild(b, 0, nullptr, 0);
    a->insertChild(a1, 0, nullptr, 0);
    b->insertChild(b1, 0, nullptr, 0);
    // True means the first widget comes later in tree order: a child after its parent, b's subtree
    // after a's. A widget is not after itself, so the order is strict and can serve for sorting.
    EXPECT_TRUE(QVWidget::compareTreeOrder(a1, a));
    EXPECT_FALSE(QVWidget::compareTreeOrder(a, a1));
    EXPECT_TRUE(QVWidget::compareTreeOrder(b1, a1));
    EXPECT_FALSE(QVWidget::compareTreeOrder(a1, b1));
    EXPECT_FALSE(QVWidget::compareTreeOrder(a, a));
    // Separate trees follow their viewports' order.
    QVWidget popupRoot;
    struct Order : WidgetServices {
        const QVWidget* top = nullptr;
        const QVWidget* bottom = nullptr;
        // The larger number is the viewport further in front; -1 stands for a root that has none.
        int32_t viewportOrder(const QVWidget* r) override { return r == top ? 2 : r == bottom ? 1 : -1; }
    } order;
    EXPECT_FALSE(QVWidget::compareTreeOrder(&popupRoot, a1)); // no viewports known
    order.top = &popupRoot;
    order.bottom = &root;
    // Points at a local, so it is cleared again before the test ends.
    ctx().services = &order;
    EXPECT_TRUE(QVWidget::compareTreeOrder(&popupRoot, a1));
    EXPECT_FALSE(QVWidget::compareTreeOrder(a1, &popupRoot));
    ctx().services = nullptr;
    QVWidget* x = a1;
    QVWidget* y = b1;
    // Both arguments are references and are moved up to the children of the common ancestor, so a1
    // and b1 become a and b. That tells the caller which branches part there.
    EXPECT_EQ(QVWidget::findCommonAncestor(x, y), &root);
    EXPECT_EQ(x, a);
    EXPECT_EQ(y, b);
    x = a1;
    y = a;
    // When one widget is the ancestor of the other it is the answer itself, and x stops at a1, the
    // child just below it.
    EXPECT_EQ(QVWidget::findCommonAncestor(x, y), a);
    EXPECT_EQ(x, a1);
    a1->id = QVID("needle");
    EXPECT_EQ(root.getWidget(QVID("needle")), a1);
    EXPECT_EQ(root.getWidget(QVID("nothing")), nullptr);
}

TEST_F(WidgetTreeTest, WalksHonourFilters) {
    // Adds nothing but a type of its own, which the exclusion test recognises by dynamic_cast.
    struct Window : LoggingWidget {
        using LoggingWidget::LoggingWidget;
    };
    struct ExclusionTest {
        // Initialised before the constructor body replaces the static function, so the destructor
        // can restore the old one even when an assertion leaves the test early.
        bool (*saved)(const QVWidget*) = QVWidget::excludedFromWalks;
        ExclusionTest() {
            QVWidget::excludedFromWalks = [](const QVWidget* w) {
                return dynamic_cast<const Window*>(w) != nullptr;
            };
        }
        ~ExclusionTest() { QVWidget::excludedFromWalks = saved; }
    } exclusion;
    // root
    //   a        (leaf: no-key-focus-children)
    //     a1
    //   b        (invisible)
    //     b1
    //   w        (excluded window)
    //     w1
    //   c
    //     c1
    LoggingWidget root("root");
    auto* a = new LoggingWidget("a");
    auto* a1 = new LoggingWidget("a1");
    auto* b = new LoggingWidget("b");
    auto* b1 = new LoggingWidget("b1");
    auto* w = new Window("w");
    auto* w1 = new LoggingWidget("w1");
    auto* c = new LoggingWidget("c");
    auto* c1 = new LoggingWidget("c1");
    root.insertChild(a, 0, nullptr, 0);
    a->insertChild(a1, 0, nullptr, 0);
    root.insertChild(b, 0, nullptr, 0);
    b->insertChild(b1, 0, nullptr, 0);
    root.insertChild(w, 0, nullptr, 0);
    w->insertChild(w1, 0, nullptr, 0);
    root.insertChild(c, 0, nullptr, 0);
    c->insertChild(c1, 0, nullptr, 0);
    a->flags2 |= QVWidget::kNavigationLeaf;
    b->setVisibility(QVWidget::kInvisible);

    auto forward = [&](uint32_t filter) {
        std::string s;
        // The forward walk starts from root without listing it; the backward walk starts from c1
        // and ends by listing root.
        for (QVWidget* x = QVWidget::nextInTree(&root, &root, filter); x;
             x = QVWidget::nextInTree(x, &root, filter))
            s += static_cast<LoggingWidget*>(x)->name + " ";
        return s;
    };
    auto backward = [&](uint32_t filter) {
        std::string s;
        for (QVWidget* x = QVWidget::previousInTree(c1, filter); x; x = QVWidget::previousInTree(x, filter))
            s += static_cast<LoggingWidget*>(x)->name + " ";
        return s;
    };
    // Filter 1 drops w with its subtree, 2 drops b with its subtree, and 8 keeps a but not its
    // child. 11 is all three together, leaving a, c and c1.
    struct Case {
        uint32_t filter;
        const char* next;
        const char* previous;
    } cases[] = {
        {0, "a a1 b b1 w w1 c c1 ", "c w1 w b1 b a1 a root "},
        {1, "a a1 b b1 c c1 ", "c b1 b a1 a root "},
        {2, "a a1 w w1 c c1 ", "c w1 w a1 a root "},
        {8, "a b b1 w w1 c c1 ", "c w1 w b1 b a root "},
        {11, "a c c1 ", "c a root "},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(forward(k.filter), k.next) << k.filter;
        EXPECT_EQ(backward(k.filter), k.previous) << k.filter;
    }
}

TEST_F(WidgetTreeTest, RemovingSubtreeWithFocusMovesFocusAndClearsHoverAndCapture) {
    struct Navigator : WidgetServices {
        QVWidget* from = nullptr;
        int32_t reason = 0;
        QVWidget* target = nullptr;
        // Acts as a focus search that always succeeds: it notes how it was asked and puts the
        // focus on the chosen target, even one that is being removed.
        bool moveFocusSequential(QVWidget* f, bool, int32_t r) override {
            from = f;
            reason = r;
            WidgetContext::current()->focused = target;
            return true;
        }
    } nav;
    QVWidget top;
    auto* panel = new QVWidget;
    auto* sub = new QVWidget;
    auto* deep = new QVWidget;
    auto* other = new QVWidget;
    top.insertChild(panel, 0, nullptr, 0);
    panel->insertChild(sub, 0, nullptr, 0);
    panel->insertChild(other, 0, nullptr, 0);
    sub->insertChild(deep, 0, nullptr, 0);
    ctx().focused = deep;
    ctx().hovered = deep;
    ctx().captured = deep;
    // The focus was written straight into the context, so the chain is brought up to date by hand.
    QVWidget::updateFocusedChain(true);
    nav.target = other;

    // A move keeps every role.
    panel->removeChild(sub, 1);
    EXPECT_EQ(ctx().focused, deep);
    EXPECT_EQ(ctx().hovered, deep);
    EXPECT_EQ(ctx().captured, deep);
    EXPECT_EQ(nav.from, nullptr);
    panel->insertChild(sub, 0, nullptr, 1);

    // Without a navigator the focus cannot stay inside the detached subtree.
    panel->removeChild(sub, 0);
    EXPECT_EQ(ctx().focused, nullptr);
    EXPECT_EQ(ctx().hovered, nullptr);
    EXPECT_EQ(ctx().captured, nullptr);
    panel->insertChild(sub, 0, nullptr, 0);

    ctx().services = &nav;
    ctx().focused = deep;
    panel->removeChild(sub, 0);
    // The search starts from top, the root of the tree, not from the panel that lost the child.
    EXPECT_EQ(nav.from, &top);
    EXPECT_EQ(nav.reason, 44);
    EXPECT_EQ(ctx().focused, other);
    // A navigator that lands inside the removed subtree does not keep it there.
    panel->insertChild(sub, 0, nullptr, 0);
    ctx().focused = deep;
    // The focus the navigator sets is checked against the removed subtree afterwards and dropped,
    // or the context would point into a detached tree.
    nav.target = deep;
    panel->removeChild(sub, 0);
    EXPECT_EQ(ctx().focused, nullptr);
    ctx().services = nullptr;
    // sub is outside the tree now, so no parent will delete it.
    delete sub;
}

TEST_F(WidgetTreeTest, ListenerMayUnlinkItselfDuringNotification) {
    struct Counting : WidgetListener {
        int added = 0;
        bool leave = false;
        void onWidgetAdded(QVWidget*, QVWidget*, int32_t) override {
            ++added;
            // Leaves the list while the list is being walked, so the notifier must have its next
            // listener secured before this call.
            if (leave) unlink();
        }
    };
    QVWidget root;
    Counting first, second, third;
    second.leave = true;
    root.addListener(&first);
    root.addListener(&second);
    root.addListener(&third);
    root.insertChild(new QVWidget, 0, nullptr, 0);
    EXPECT_EQ(first.added, 1);
    EXPECT_EQ(second.added, 1);
    // The third listener still hears of the insertion during which the second one left.
    EXPECT_EQ(third.added, 1);
    EXPECT_FALSE(second.isLinked());
    root.insertChild(new QVWidget, 0, nullptr, 0);
    EXPECT_EQ(first.added, 2);
    EXPECT_EQ(second.added, 1);
    EXPECT_EQ(third.added, 2);
}

TEST_F(WidgetTreeTest, HookOrderOfInsertionAndRemoval) {
    struct Child : LoggingWidget {
        using LoggingWidget::LoggingWidget;
        // These overrides only write to the log, so the sequence below shows exactly when each
        // hook is reached.
        void onFirstAdded() override { note("first"); }
        void onAddedToParent(InvokeInfo) override { note("added"); }
        void onRemovedFromParent(InvokeInfo) override { note("removing"); }
        void onDetached(QVWidget*, InvokeInfo) override { note("detached"); }
    };
    HookLog log;
    LoggingWidget root("p", &log);
    Child child("c", &log);
    jx::Slot<QVWidget*, QVWidget*, int32_t> added(
        [&](QVWidget*, QVWidget*, int32_t) { log.add("signal added"); });
    jx::Slot<QVWidget*, QVWidget*, int32_t> removed(
        [&](QVWidget*, QVWidget*, int32_t) { log.add("signal removed"); });
    ctx().childAdded.connect(added);
    ctx().childRemoved.connect(removed);
    root.insertChild(&child, 0, nullptr, 0);
    root.removeChild(&child, 0);
    // The same pair again as a move, with 1 as the last argument.
    root.insertChild(&child, 0, nullptr, 1);
    root.removeChild(&child, 1);
    // Each insertion tells the signal, then the parent, then the child, then asks for layout. Each
    // removal tells the child before unlinking and again last, with layout requested before the
    // parent's hook. "c first" appears only in the first round, so the four calls give 5 + 5 + 4 +
    // 5 = 19 entries.
    std::vector<std::string> want = {"signal added",   "p childAdded",   "c first",        "c added",
                                     "p layout3",      "c removing",     "signal removed", "p layout3",
                                     "p childRemoved", "c detached",     "signal added",   "p childAdded",
                                     "c added",        "p layout3",      "c removing",     "signal removed",
                                     "p layout3",      "p childRemoved", "c detached"};
    EXPECT_EQ(log.entries, want);
}

// Filter bit 1 as the program has it: a window that is a focus scope is
// left out of the walks with its subtree; other windows are walked.
TEST_F(WidgetTreeTest, WalkFilterOneLeavesOutNestedFocusScopes) {
    QVWindowPanel root;
    auto* a = new QVWidget;
    auto* scope = new QVBaseWindow;
    auto* inScope = new QVWidget;
    auto* plain = new QVBaseWindow;
    auto* inPlain = new QVWidget;
    root.insertChild(a, 0, nullptr, 0);
    root.insertChild(scope, 0, nullptr, 0);
    scope->insertChild(inScope, 0, nullptr, 0);
    root.insertChild(plain, 0, nullptr, 0);
    plain->insertChild(inPlain, 0, nullptr, 0);
    scope->focusScope = true;
    root.focusScope = true; // the walk's own root is never left out
    std::vector<QVWidget*> order;
    // Starts with root itself, so the expected order lists it although it is a focus scope. scope
    // and inScope are missing, plain and inPlain are there.
    for (QVWidget* w = &root; w; w = QVWidget::nextInTree(w, &root, QVWidget::kSkipExcludedWindows))
        order.push_back(w);
    EXPECT_EQ(order, (std::vector<QVWidget*>{&root, a, plain, inPlain}));
    EXPECT_EQ(QVWidget::previousInTree(plain, QVWidget::kSkipExcludedWindows), a);
    // Unfiltered walks still enter it.
    EXPECT_EQ(QVWidget::nextInTree(a, &root, 0), scope);
}

// Insertion marks: a child whose font was resolved tells its ancestors even
// when its inheritance changes with the insertion; the style marks climb up
// to and including the first propagation boundary.
TEST_F(WidgetTreeTest, InsertionMarksReachTheAncestorsUpToTheBoundary) {
    StyleContext sheet;
    // A reference of the test's own, so that widgets taking and dropping theirs cannot bring this
    // local object's count to zero.
    sheet.addRef();
    QVWidget top;
    top.flags2 |= QVWidget::kOwnStyleContext;
    top.styleNode.styleContext = &sheet;
    auto* boundary = new QVWidget;
    top.insertChild(boundary, 0, nullptr, 0);
    auto* parent = new QVWidget;
    boundary->insertChild(parent, 0, nullptr, 0);
    parent->fontDescription.familyId = 3; // its own font: children inherit
    const uint32_t marks = QVWidget::kFontDirtyDescendant | QVWidget::kStyleDirtyDescendant;
    // The insertions above have already marked these widgets; the checks need them unmarked at the
    // start.
    for (QVWidget* w : {&top, boundary, parent}) w->flags &= ~marks;
    boundary->flags2 |= QVWidget::kPropagationBoundary;

    auto* child = new QVWidget;
    // Poses as a child that resolved its font before. Insertion clears this bit, so the ancestors
    // can only be told if the bit is looked at before it is cleared.
    child->flags |= QVWidget::kFontResolved;
    ASSERT_FALSE(child->flags2 & QVWidget::kInheritsAncestorFont);
    parent->insertChild(child, 0, nullptr, 0);
    EXPECT_TRUE(child->flags2 & QVWidget::kInheritsAncestorFont);
    EXPECT_FALSE(child->flags & QVWidget::kFontResolved);
    EXPECT_TRUE(parent->flags & QVWidget::kFontDirtyDescendant);
    EXPECT_TRUE(boundary->flags & QVWidget::kFontDirtyDescendant);
    EXPECT_TRUE(parent->flags & QVWidget::kStyleDirtyDescendant);
    EXPECT_TRUE(boundary->flags & QVWidget::kStyleDirtyDescendant) << "the boundary is marked too";
    // The climb ends at boundary, one step below top.
    EXPECT_FALSE(top.flags & QVWidget::kStyleDirtyDescendant) << "nothing above it";

    // A parent that is itself a boundary takes no style marks.
    for (QVWidget* w : {&top, boundary, parent}) w->flags &= ~marks;
    parent->flags2 |= QVWidget::kPropagationBoundary;
    parent->insertChild(new QVWidget, 0, nullptr, 0);
    EXPECT_FALSE(parent->flags & QVWidget::kStyleDirtyDescendant);
    parent->flags2 &= ~QVWidget::kPropagationBoundary;
    boundary->flags2 &= ~QVWidget::kPropagationBoundary;
    // boundary is taken out and deleted while the sheet is still alive, since a detached widget
    // holds a reference to it.
    top.removeChild(boundary, 0);
    delete boundary;
    top.styleNode.styleContext = nullptr;
}

TEST_F(WidgetTreeTest, DetachedWidgetHoldsItsStyleContext) {
    StyleContext sheetA, sheetB;
    sheetA.addRef();
    sheetB.addRef();
    QVWidget rootA, rootB;
    rootA.flags2 |= QVWidget::kOwnStyleContext;
    rootB.flags2 |= QVWidget::kOwnStyleContext;
    rootA.styleNode.styleContext = &sheetA;
    rootB.styleNode.styleContext = &sheetB;
    auto* w = new QVWidget;
    auto* inner = new QVWidget;
    w->insertChild(inner, 0, nullptr, 0);
    rootA.insertChild(w, 0, nullptr, 0);
    EXPECT_EQ(w->styleNode.styleContext, &sheetA);
    EXPECT_EQ(inner->styleNode.styleContext, &sheetA);
    EXPECT_TRUE(inner->flags & QVWidget::kStyleDirty);
    // Widgets in the tree point at the context without counting a reference, so the only one is
    // the test's own.
    EXPECT_EQ(sheetA.refCount(), 1);
    rootA.removeChild(w, 0);
    EXPECT_EQ(sheetA.refCount(), 2); // the detached widget keeps its context alive
    rootB.insertChild(w, 0, nullptr, 0);
    // Joining another tree gives up the reference taken on removal and switches the whole subtree
    // to the new root's context.
    EXPECT_EQ(sheetA.refCount(), 1);
    EXPECT_EQ(inner->styleNode.styleContext, &sheetB);
    rootB.removeChild(w, 0);
    // One reference is added for the detached subtree, not one for each widget in it.
    EXPECT_EQ(sheetB.refCount(), 2);
    delete w;
    EXPECT_EQ(sheetB.refCount(), 1);
}

namespace {

// Which sibling rules the context's sheets hold.
enum SiblingRules : uint8_t { kNthChild = 1, kNthLastChild = 2, kNextSibling = 4, kLaterSibling = 8 };

struct SiblingCase {
    const char* what;
    uint8_t rules;
    bool positional; // the cells are named by ":nth-child"-like rules
    bool insert;     // insert "n" before `at`, else remove the child at `at`
    int at;          // index among a, b, c, d (4: at the end)
    const char* restyled;
};

// A parent on a style context and its cells a, b, c, d.
struct SiblingRow {
    StyleContext context;
    QVWidget parent;
    QVWidget* cells[4] = {};
    explicit SiblingRow(const SiblingCase& k) {
        // A class is represented by one bit of 64, chosen by the low six bits of its id: an id of
        // 70 would give bit 6. Different classes can share a bit, so a match means only that the
        // class may be present.
        const uint64_t cell = uint64_t(1) << (QVID("cell").value & 63);
        if (k.positional) context.structuralSubjectClasses = cell;
        context.subjectHasNthChild = (k.rules & kNthChild) != 0;
        context.subjectHasNthLastChild = (k.rules & kNthLastChild) != 0;
        // Either kind of sibling rule sets this flag; the next one tells whether the effect
        // reaches beyond the adjacent sibling.
        context.subjectAfterSibling = (k.rules & (kNextSibling | kLaterSibling)) != 0;
        context.subjectAfterLaterSibling = (k.rules & kLaterSibling) != 0;
        if (context.subjectAfterSibling) context.siblingSubjectClasses = cell;
        parent.flags2 |= QVWidget::kOwnStyleContext;
        parent.styleNode.styleContext = &context;
        for (QVWidget*& c : cells) {
            c = new QVWidget;
            // The class is added before the insertion, so the cell enters the row already carrying
            // it.
            c->addClass(QVID("cell"));
            parent.insertChild(c, 0, nullptr, 0);
        }
    }
    ~SiblingRow() {
        // The cells are deleted while the parent still has its context. The context is declared
        // before the parent and so outlives it.
        parent.deleteAllChildren();
        parent.styleNode.styleContext = nullptr;
    }
    void settle() {
        for (QVWidget* c = parent.firstChild(); c; c = c->nextSibling()) {
            c->flags &= ~(QVWidget::kStyleDirty | QVWidget::kDirty);
            // Any value but 0 would do: restyled() takes 0 as the sign that the edit reset the
            // cell.
            c->styleNode.resolvedGeneration = 7;
        }
        parent.flags &= ~(QVWidget::kStyleDirtyDescendant | QVWidget::kDirtyDescendant);
    }
    // The cells (of a, b, c, d) that are marked for a new match.
    std::string restyled() const {
        std::string s;
        for (int i = 0; i < 4; ++i) {
            const QVWidget* c = cells[i];
            // Both signs are required, the dirty bit and the reset generation. Cells that were
            // removed are null and skipped, and a newly inserted widget is not in the array, so it
            // never shows up in the string.
            if (c && (c->flags & QVWidget::kStyleDirty) && c->styleNode.resolvedGeneration == 0)
                s += char('a' + i);
        }
        return s;
    }
};

} // namespace

TEST_F(WidgetTreeTest, InsertionAndRemovalRestyleTheSiblingsWhoseMatchMayChange) {
    // Inserting before b moves b, c and d from places 2, 3, 4 to 3, 4, 5, while a stays first:
    // "bcd". Counted from the end, inserting before d changes a, b and c but leaves d last: "abc".
    // Without counted rules only a change of first or last child matters, so an insertion in the
    // middle restyles nobody.
    const SiblingCase cases[] = {
        {"nth-child: an insertion renumbers what follows", kNthChild, true, true, 1, "bcd"},
        {"nth-child: a removal renumbers what follows", kNthChild, true, false, 1, "cd"},
        {"nth-last-child: an insertion renumbers what precedes", kNthLastChild, true, true, 3, "abc"},
        {"nth-last-child: a removal renumbers what precedes", kNthLastChild, true, false, 2, "ab"},
        {"first child: only the old first moves", 0, true, true, 0, "a"},
        {"last child: only the new last moves", 0, true, false, 3, "c"},
        {"a middle insertion without counted rules", 0, true, true, 2, ""},
        {"+: the next sibling alone", kNextSibling, false, true, 1, "b"},
        {"~: every later sibling", kLaterSibling | kNextSibling, false, true, 1, "bcd"},
        {"+ on removal: the next sibling alone", kNextSibling, false, false, 1, "c"},
        {"~ on removal: every later sibling", kLaterSibling | kNextSibling, false, false, 0, "bcd"},
    };
    for (const SiblingCase& k : cases) {
        SCOPED_TRACE(k.what);
        SiblingRow row(k);
        row.settle();
        // Taken after settling, so the resets caused by building the row do not count.
        const uint32_t resets = row.context.matchCacheResets;
        if (k.insert) {
            auto* n = new QVWidget;
            row.parent.insertChild(n, 0, k.at < 4 ? row.cells[k.at] : nullptr, 0);
        } else {
            row.parent.removeChild(row.cells[k.at], 0);
            delete row.cells[k.at];
            // The pointer is dropped along with the widget, because restyled() reads each cell
            // that is not null.
            row.cells[k.at] = nullptr;
        }
        EXPECT_EQ(row.restyled(), k.restyled);
        // Cached matches are discarded on each edit, also in the case where no cell needs a new
        // match.
        EXPECT_GT(row.context.matchCacheResets, resets);
        if (!std::string(k.restyled).empty()) {
            // The mark on the parent is what lets a later style pass find the dirty cells below
            // it.
            EXPECT_TRUE(row.parent.flags & QVWidget::kStyleDirtyDescendant);
        }
    }
}
