/*
 * These tests pin down the base widget: its identity, defaults, deletion, safe pointers,
 * containment flags and font inheritance. Much of this state is shared through ctx(), which holds
 * the hovered, captured and focused widgets, the creation scope and the list of deferred deletes.
 * Deletion is the main thread: listeners and signals may veto it, a layout pass postpones it, and
 * safe pointers and context fields must be cleared when it happens. Containment flags are
 * refreshed by separate chain updates, which run only when requested or forced.
 */
#include <gtest/gtest.h>

#include <memory>

#include "test_widgets.h"

using namespace qv;
using namespace qv::test;

using WidgetBaseTest = WidgetTest;

TEST_F(WidgetBaseTest, TypeIdentity) {
    QVWidget w;
    EXPECT_STREQ(w.getClassName(), "QVWidget");
    // Depth counts from zero at TypedObject, so depth 1 goes with a chain of two names, base
    // first.
    EXPECT_EQ(w.getTypeDepth(), 1);
    auto names = w.typeNameChain();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0], "TypedObject");
    EXPECT_STREQ(names[1], "QVWidget");
    EXPECT_TRUE(w.isOfTypeId(jx::TypedObject::staticTypeId()));
    EXPECT_TRUE(w.isOfTypeId(QVWidget::staticTypeId()));
    EXPECT_FALSE(w.isOfTypeId(nullptr));
    QVID id;
    EXPECT_EQ(w.getCssTypeId(id).value, 0xfb821882u);
    jx::ImmutableString name;
    EXPECT_EQ(w.getCssTypeName(name).sv(), "QVWidget");
    // A subclass without its own identity answers as its base.
    LoggingWidget sub;
    EXPECT_STREQ(sub.getClassName(), "QVWidget");
    EXPECT_TRUE(sub.isOfType<QVWidget>());
}

TEST_F(WidgetBaseTest, ConstructorDefaults) {
    const uint32_t before = ctx().liveWidgets;
    {
        QVWidget w;
        EXPECT_EQ(ctx().liveWidgets, before + 1);
        EXPECT_EQ(w.flags, QVWidget::kStyleDirty);
        // The line above checks the meaning and this one the raw bit value, so renumbering the
        // flag constants fails here.
        EXPECT_EQ(w.flags, 0x2000000u);
        EXPECT_EQ(w.flags2, 0x05000000u);
        EXPECT_EQ(w.cachedSize, (PreferredSize{0, 0, 10000, 0, 0, 10000, 0}));
        EXPECT_EQ(w.cachedAvailable, (AvailableSize{30000, 30000}));
        EXPECT_EQ(w.layoutParamsHandle, kNoHandle);
        EXPECT_EQ(w.renderTransformHandle, kNoHandle);
        EXPECT_EQ(w.extensionHandle, kNoHandle);
        EXPECT_EQ(w.tooltipPlacement, -1);
        EXPECT_EQ(w.opacity, 1.0f);
        EXPECT_EQ(w.styleNode.owner, &w);
        EXPECT_TRUE(w.resolvedFont.isUnset());
    }
    EXPECT_EQ(ctx().liveWidgets, before);

    // A scope with a font and a scale hands both to new widgets.
    ctx().scopeFont.setSizeQuarters(48);
    ctx().scopeScale = 1.5f;
    QVWidget scoped;
    EXPECT_EQ(scoped.flags, QVWidget::kStyleDirty | QVWidget::kFontResolved);
    EXPECT_EQ(scoped.resolvedFont, ctx().scopeFont);
    EXPECT_EQ(scoped.scale, 1.5f);
    // makeCreationScope copies a widget's font and scale back.
    ctx().scopeFont = jx::FontDescription();
    ctx().scopeScale = 1.0f;
    // The scope was reset just before, so the values checked next can only come from this widget.
    scoped.makeCreationScope();
    EXPECT_EQ(ctx().scopeScale, 1.5f);
    EXPECT_EQ(ctx().scopeFont, scoped.resolvedFont);
}

TEST_F(WidgetBaseTest, ValueDoubleTruncatesTowardZero) {
    // Out-of-range doubles are expected to clamp to the int32_t limits, as a plain cast of 1e12
    // would be undefined. The lower limit is written as -2147483647 - 1 because 2147483648 does
    // not fit an int literal.
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{2.9, 2}, {-2.9, -2}, {0.5, 0}, {-0.5, 0}, {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
    LoggingWidget w;
    for (const Case& c : cases) {
        w.setValueDouble(c.in);
        EXPECT_EQ(w.value, c.out) << c.in;
        EXPECT_EQ(w.getValueDouble(), double(c.out));
    }
    QVWidget plain;
    EXPECT_FALSE(plain.wantsKeyboardInput());
    EXPECT_EQ(plain.getFocusTarget(0), &plain);
    EXPECT_EQ(plain.getContentRoot(), &plain);
    EXPECT_FALSE(plain.getZoomInfo().canZoom());
}

TEST_F(WidgetBaseTest, DeletingHoveredCapturedFocusedWidgetClearsContext) {
    auto* root = new QVWidget;
    auto* child = new QVWidget;
    root->insertChild(child, 0, nullptr, 0);
    ctx().hovered = child;
    ctx().captured = child;
    ctx().focused = child;
    child->updateFocusedChain(true);
    child->updateHoveredChain(true);
    child->updateCapturedChain(true);
    EXPECT_TRUE(root->flags2 & QVWidget::kContainsFocused);
    // Cleared so that the bits checked after the delete can only come from it. They matter because
    // the unforced updateFocusedChain(false) further down does its work only if a request is
    // pending.
    ctx().inputFlags = 0;
    delete child;
    EXPECT_EQ(ctx().hovered, nullptr);
    EXPECT_EQ(ctx().captured, nullptr);
    EXPECT_EQ(ctx().focused, nullptr);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(ctx().inputFlags & 0xE0, 0xE0);
    // The next upkeep takes the contains bits off the chain that is left.
    QVWidget::updateFocusedChain(false);
    EXPECT_FALSE(root->flags2 & QVWidget::kContainsFocused);
    delete root;
}

namespace {

// Refuses deletion by default and counts how often it was asked, which shows whether a repeated
// removeAndDelete gets as far as the listeners.
struct DyingVeto : WidgetListener {
    bool veto = true;
    int calls = 0;
    bool onWidgetDying(QVWidget*) override {
        ++calls;
        return veto;
    }
};

} // namespace

TEST_F(WidgetBaseTest, RemoveAndDeleteVetoAndReentry) {
    auto* root = new QVWidget;
    auto* child = new QVWidget;
    root->insertChild(child, 0, nullptr, 0);
    // The vetoed child keeps this listener until root is deleted at the end, so veto has to
    // outlive root.
    DyingVeto veto;
    child->addListener(&veto);
    child->removeAndDelete();
    EXPECT_EQ(veto.calls, 1);
    EXPECT_EQ(child->parent, root); // kept alive and inserted
    // The flag stays set after a veto. It marks a deletion already under way, which is why the
    // next call returns without asking the listener again.
    EXPECT_TRUE(child->flags & QVWidget::kDying);
    // A second call on a dying widget does nothing.
    child->removeAndDelete();
    EXPECT_EQ(veto.calls, 1);

    // A dying-signal handler calling removeAndDelete again does not recurse.
    auto* other = new QVWidget;
    root->insertChild(other, 0, nullptr, 0);
    WidgetSafePtrT<QVWidget> watch(other);
    int signalCalls = 0;
    // The handler re-enters removeAndDelete on the widget being deleted. Without a guard each call
    // would emit the signal again and never finish; one signal call and a dead widget show that
    // the outer call alone completes the deletion.
    jx::Slot<QVWidget*, uint8_t*> slot([&](QVWidget* w, uint8_t*) {
        ++signalCalls;
        w->removeAndDelete();
    });
    ctx().widgetDying.connect(slot);
    other->removeAndDelete();
    EXPECT_EQ(signalCalls, 1);
    EXPECT_FALSE(watch);
    slot.disconnect();
    delete root;
}

TEST_F(WidgetBaseTest, DeletionDuringLayoutPassIsDeferred) {
    // The widget asks for its own deletion while its layoutChildren is still on the stack.
    // Deleting at once would leave the running method and the parent's pass with a freed object,
    // so the request has to be queued.
    struct SelfDeleting : QVWidget {
        void layoutChildren(LayoutPassContext&, bool, bool) override { removeAndDelete(); }
    };
    auto* root = new QVWidget;
    root->setRect({0, 0, 100, 100});
    auto* child = new SelfDeleting;
    root->insertChild(child, 0, nullptr, 0);
    child->setRect({0, 0, 10, 10});
    WidgetSafePtrT<QVWidget> watch(child);
    root->layoutWindowTree();
    ASSERT_TRUE(watch); // still alive after the pass
    EXPECT_EQ(child->parent, root);
    EXPECT_EQ(ctx().deferredDeletes.size(), 1u);
    // The queue is emptied outside the layout pass, where no widget method is running. Only here
    // does the child leave its parent and die.
    ctx().processDeferredDeletes();
    EXPECT_FALSE(watch);
    EXPECT_EQ(root->childCount(), 0);
    delete root;
}

TEST_F(WidgetBaseTest, SafePointerFollowsDeletionAndReassignment) {
    auto* a = new QVWidget;
    auto* b = new QVWidget;
    WidgetSafePtrT<QVWidget> p(a);
    WidgetSafePtrT<QVWidget> q(a);
    // Each safe pointer registers as a listener of its own, so two pointers to one widget count
    // twice.
    EXPECT_EQ(a->listeners.count(), 2);
    delete a;
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_EQ(q.get(), nullptr);
    p.set(b);
    EXPECT_EQ(p.get(), b);
    // Moving keeps the watch, copies add one.
    WidgetSafePtrT<QVWidget> moved(std::move(p));
    EXPECT_EQ(moved.get(), b);
    EXPECT_EQ(p.get(), nullptr);
    std::vector<WidgetSafePtrT<QVWidget>> many;
    for (int i = 0; i < 40; ++i) many.emplace_back(b); // regrowth moves the elements
    // The 40 vector elements plus moved make 41. p gave up its watch when it was moved from, and
    // regrowth must neither drop nor duplicate registrations.
    EXPECT_EQ(b->listeners.count(), 41);
    delete b;
    for (auto& s : many) EXPECT_EQ(s.get(), nullptr);
    EXPECT_EQ(moved.get(), nullptr);
}

TEST_F(WidgetBaseTest, DestroyedWidgetRefusesListeners) {
    // Tries to take a new safe pointer from inside the delete notification. Had the registration
    // been accepted, late could be left pointing at freed memory, as its own notice might never
    // come; it must stay null.
    struct GrabOnDelete : WidgetListener {
        WidgetSafePtrT<QVWidget> late;
        void onWidgetDelete(QVWidget* w) override { late.set(w); }
    };
    auto* w = new QVWidget;
    GrabOnDelete grab;
    w->addListener(&grab);
    delete w;
    EXPECT_EQ(grab.late.get(), nullptr);
}

TEST(WidgetWithoutContext, DestructionSkipsContextSteps) {
    // Plain TEST is used instead of the fixture so that no context exists. The assertion stops the
    // test if one is still current, since the rest would then prove nothing.
    ASSERT_EQ(WidgetContext::current(), nullptr);
    auto* root = new QVWidget;
    auto* child = new QVWidget;
    root->insertChild(child, 0, nullptr, 0);
    WidgetSafePtrT<QVWidget> watch(child);
    delete root;
    EXPECT_EQ(watch.get(), nullptr);
}

TEST_F(WidgetBaseTest, ContainmentChainsFollowTheirWidget) {
    // Its event parent differs from its tree parent once owner is set. The chain then climbs
    // popup, a, root, although popup is a direct child of root.
    struct Popup : QVWidget {
        QVWidget* owner = nullptr;
        QVWidget* getEventParent() const override { return owner ? owner : parent; }
    };
    QVWidget root;
    auto* a = new QVWidget;
    auto* b = new QVWidget;
    auto* popup = new Popup;
    root.insertChild(a, 0, nullptr, 0);
    root.insertChild(b, 0, nullptr, 0);
    root.insertChild(popup, 0, nullptr, 0);
    popup->owner = a; // logically inside a
    // Resets the paint flags between steps, so a kDirty seen later comes from the chain update
    // under test and not from inserts or an earlier step.
    auto clearDirty = [&] {
        for (QVWidget* w : {&root, a, b, static_cast<QVWidget*>(popup)})
            w->flags &= ~(QVWidget::kDirty | QVWidget::kDirtyDescendant);
    };

    ctx().focused = popup;
    // This request bit lets the unforced update below run. The update consumes it, so one request
    // pays for one refresh.
    ctx().inputFlags |= WidgetContext::kFocusChainRequest;
    clearDirty();
    QVWidget::updateFocusedChain(false);
    EXPECT_FALSE(ctx().inputFlags & WidgetContext::kFocusChainRequest);
    EXPECT_TRUE(popup->flags2 & QVWidget::kContainsFocused);
    EXPECT_TRUE(a->flags2 & QVWidget::kContainsFocused); // through the logical parent
    EXPECT_TRUE(root.flags2 & QVWidget::kContainsFocused);
    EXPECT_TRUE(a->flags & QVWidget::kDirty);

    // Without a request or force nothing runs.
    ctx().focused = b;
    QVWidget::updateFocusedChain(false);
    // Focus has already moved to b, yet a keeps its old flag. Changing ctx().focused does not
    // refresh the chain by itself.
    EXPECT_TRUE(a->flags2 & QVWidget::kContainsFocused);
    clearDirty();
    QVWidget::updateFocusedChain(true);
    EXPECT_FALSE(a->flags2 & QVWidget::kContainsFocused);
    EXPECT_FALSE(popup->flags2 & QVWidget::kContainsFocused);
    EXPECT_TRUE(b->flags2 & QVWidget::kContainsFocused);
    EXPECT_TRUE(root.flags2 & QVWidget::kContainsFocused);
    EXPECT_TRUE(a->flags & QVWidget::kDirty); // repainted on leaving
    // The stored chain is now b and root. It is what the next update needs to find the widgets
    // that focus has left.
    EXPECT_EQ(ctx().previousFocusChain.size(), 2u);

    // The hovered widget itself is not repainted by the hover chain.
    clearDirty();
    ctx().hovered = b;
    QVWidget::updateHoveredChain(true);
    EXPECT_TRUE(b->flags2 & QVWidget::kContainsHovered);
    EXPECT_FALSE(b->flags & QVWidget::kDirty);
    EXPECT_FALSE(root.flags & QVWidget::kDirty);
}

TEST_F(WidgetBaseTest, FontInheritanceFollowsInsertionAndRemoval) {
    QVWidget root;
    root.fontDescription.setSizeQuarters(40);
    auto* mid = new QVWidget;
    auto* leaf = new QVWidget;
    mid->insertChild(leaf, 0, nullptr, 0);
    // Being inside a parent is not enough: mid has no font settings of its own, so there is
    // nothing to inherit yet.
    EXPECT_FALSE(leaf->flags2 & QVWidget::kInheritsAncestorFont);
    root.insertChild(mid, 0, nullptr, 0);
    EXPECT_TRUE(mid->flags2 & QVWidget::kInheritsAncestorFont);
    // leaf was attached to mid before mid joined root, so insertion has to update the whole
    // subtree and not just the inserted widget.
    EXPECT_TRUE(leaf->flags2 & QVWidget::kInheritsAncestorFont);
    root.removeChild(mid, 0);
    EXPECT_FALSE(mid->flags2 & QVWidget::kInheritsAncestorFont);
    EXPECT_FALSE(leaf->flags2 & QVWidget::kInheritsAncestorFont);
    // A widget that does not inherit stops the chain below it.
    mid->flags2 |= QVWidget::kNoInheritFont;
    root.insertChild(mid, 0, nullptr, 0);
    // mid still gets the flag, since it reports that an ancestor has a font. kNoInheritFont takes
    // effect one level down, where leaf is left without it.
    EXPECT_TRUE(mid->flags2 & QVWidget::kInheritsAncestorFont);
    EXPECT_FALSE(leaf->flags2 & QVWidget::kInheritsAncestorFont);
}
