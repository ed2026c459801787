/*
 * Checks how widgets turn content sizes, layout params, styles, padding and gravity into
 * constraints and rectangles, and how a change marks the tree for layout and repaint. A stub
 * widget reports a content size set by the test and records the space it was offered, so both ends
 * of a measuring call can be read. The tests build small trees by hand, make a change, then
 * compare sizes, rectangles or flag bits. Setup calls can mark widgets too, so the invalidation
 * tests clear those marks before the call they examine.
 */
#include <gtest/gtest.h>

#include "base/variant.h"
#include "style_fakes.h"
#include "test_widgets.h"

using namespace qv;
using namespace qv::test;

using WidgetLayoutTest = WidgetTest;

namespace {

// The test fills content before measuring. The measured count rises only when the content is
// really asked, so an unchanged count shows that a cached size was used.
struct Sized : QVWidget {
    PreferredSize content;
    AvailableSize lastAvailable;
    int measured = 0;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override {
        out = content;
        lastAvailable = available;
        ++measured;
    }
};

// Sets widths only. Pass -5555, the value of kUnsetLength, for a width that should not constrain.
LayoutParams lp(int32_t minW, int32_t prefW, int32_t maxW) {
    LayoutParams p;
    p.minWidth = minW;
    p.prefWidth = prefW;
    p.maxWidth = maxW;
    return p;
}

} // namespace

TEST_F(WidgetLayoutTest, LayoutParamsShapeTheConstraints) {
    // The content prefers 40 in each row. In the second, the param 50 replaces it and the max cuts
    // it to 30; in the last, min 60 and max 30 conflict, the min wins and the max is raised to 60.
    struct Case {
        LayoutParams params;
        int32_t contentPref;
        int32_t minW, prefW, maxW;
    } cases[] = {
        {lp(100, -5555, -5555), 40, 100, 100, 10000},
        {lp(-5555, 50, 30), 40, 0, 30, 30},
        {lp(-5555, 50, -5555), 40, 0, 50, 10000},
        {lp(60, -5555, 30), 40, 60, 60, 60},
    };
    for (const Case& c : cases) {
        Sized w;
        w.content = {0, c.contentPref, 10000, 0, 10, 10000, 0};
        w.setLayoutParams(c.params);
        PreferredSize out;
        w.calculateLayoutConstraints(out, AvailableSize{});
        EXPECT_EQ(out.minWidth, c.minW);
        EXPECT_EQ(out.prefWidth, c.prefW);
        EXPECT_EQ(out.maxWidth, c.maxW);
        EXPECT_GE(out.maxWidth, out.minWidth);
    }
}

TEST_F(WidgetLayoutTest, AvailableSizeIsLimitedAndCached) {
    Sized w;
    // The last value, 2, makes the size depend on the width alone, which is what lets a new height
    // reuse the cached size below.
    w.content = {0, 40, 10000, 0, 10, 10000, 2};
    w.setLayoutParams(lp(-5555, -5555, 200));
    PreferredSize out;
    w.calculateLayoutConstraints(out, AvailableSize{});
    EXPECT_EQ(w.lastAvailable.width, 200);
    EXPECT_EQ(w.lastAvailable.height, 30000);
    EXPECT_EQ(w.measured, 1);
    // Only the height changed and the size depends on the width alone: cached.
    w.calculateLayoutConstraints(out, AvailableSize{30000, 500});
    EXPECT_EQ(w.measured, 1);
    w.calculateLayoutConstraints(out, AvailableSize{150, 500});
    EXPECT_EQ(w.measured, 2);
    EXPECT_EQ(w.lastAvailable.width, 150);
    // Layout params are design units: at scale 1.5 the limit is 300 pixels.
    w.setScale(1.5f, false);
    w.calculateLayoutConstraints(out, AvailableSize{});
    // lastAvailable changes only in a measurement, so 300 also proves that the size cached at the
    // earlier scale was not reused.
    EXPECT_EQ(w.lastAvailable.width, 300);
    EXPECT_EQ(limitAvailable(30000, -5555, -5555), 30000);
    EXPECT_EQ(limitAvailable(50, 80, 200), 80);
    EXPECT_EQ(limitAvailable(500, 80, 200), 200);

    Sized out0;
    // An out-of-flow widget reports zero in every field, whatever its content asks for (5 here).
    out0.styleFlags |= QVWidget::kOutOfFlow;
    out0.content = {5, 5, 5, 5, 5, 5, 0};
    out0.calculateLayoutConstraints(out, AvailableSize{});
    EXPECT_EQ(out, (PreferredSize{0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(WidgetLayoutTest, ContentSizeStacksChildrenAndAddsPadding) {
    QVWidget parent;
    auto* a = new Sized;
    auto* b = new Sized;
    auto* gone = new Sized;
    // Children overlap, so each field is the largest among them, not a sum: the preferred width is
    // max(20, 25) = 25. The preferred height is max(2, 1) = 2, below the minimum max(1, 4) = 4,
    // and is raised to 4.
    a->content = {10, 20, 30, 1, 2, 3, 1};
    b->content = {5, 25, 26, 4, 1, 9, 2};
    gone->content = {500, 500, 500, 500, 500, 500, 0};
    parent.insertChild(a, 0, nullptr, 0);
    parent.insertChild(b, 0, nullptr, 0);
    parent.insertChild(gone, 0, nullptr, 0);
    gone->setVisibility(QVWidget::kGone);
    parent.setPadding(1, 2, 3, 4);
    PreferredSize out;
    parent.calculateLayoutConstraints(out, AvailableSize{100, 100});
    // Padding comes off before the children are measured: 100 - (1 + 3) = 96 and 100 - (2 + 4) =
    // 94.
    EXPECT_EQ(a->lastAvailable, (AvailableSize{96, 94}));
    EXPECT_EQ(out.minWidth, 10 + 4);
    EXPECT_EQ(out.prefWidth, 25 + 4);
    EXPECT_EQ(out.maxWidth, 30 + 4);
    EXPECT_EQ(out.minHeight, 4 + 6);
    EXPECT_EQ(out.prefHeight, 4 + 6); // clamped up to the minimum
    EXPECT_EQ(out.maxHeight, 9 + 6);
    EXPECT_EQ(out.sizeDependency, 3);
}

// A style's lengths: content-box ones gain the padding; border-box ones
// lose the margins (not the borders), so that with the margins and borders
// added around them the widget's own box is the length less its margins.
TEST_F(WidgetLayoutTest, StyleLengthsByBoxSizing) {
    struct Case {
        uint32_t boxSizing;
        float margin;
        // pref is the box with padding but without margins and borders, as calculatePreferredSize
        // returns it; outer adds both, as calculateLayoutConstraints does. Border-box with margin
        // 3: 100 - 6 = 94, then 94 + 6 + 4 = 104. With margin 60 the length stops at 0, the
        // padding leaves 8, and 8 + 120 + 4 = 132.
        int32_t pref, outer;
    } cases[] = {
        {css::kKwContentBox, 3, 100 + 8, 108 + 6 + 4},
        {css::kKwBorderBox, 3, 100 - 6, 100 + 4},
        {css::kKwBorderBox, 0, 100, 100 + 4},
        {css::kKwBorderBox, 60, 8, 8 + 120 + 4}, // the length is not below 0; the padding holds
    };
    for (const Case& c : cases) {
        StyleContext context;
        OneLook look;
        css::ComputedStyle& s = look.style;
        s.boxSizing = c.boxSizing;
        s.width = 100;
        s.height = 24;
        s.marginLeft = s.marginRight = c.margin;
        s.borderLeftWidth = s.borderRightWidth = 2;
        Sized w;
        w.content = {0, 0, 10000, 0, 0, 10000, 0};
        w.styleNode.styleContext = &context;
        w.styleNode.styleVariants = &look;
        w.styleFlags |= QVWidget::kHasMargins | QVWidget::kHasBorderInsets;
        w.flags &= ~QVWidget::kStyleDirty;
        w.setPadding(4, 0, 4, 0);
        PreferredSize out;
        w.calculatePreferredSize(out, AvailableSize{30000, 30000});
        EXPECT_EQ(out.prefWidth, c.pref) << c.boxSizing << " margin " << c.margin;
        EXPECT_EQ(out.minWidth, c.pref);
        w.calculateLayoutConstraints(out, AvailableSize{30000, 30000});
        EXPECT_EQ(out.prefWidth, c.outer) << c.boxSizing << " margin " << c.margin;
        unstyle(w);
    }
}

TEST_F(WidgetLayoutTest, GravityAnchorsRoundTrip) {
    QVWidget parent;
    parent.setRect({0, 0, 300, 200});
    auto* w = new QVWidget;
    parent.insertChild(w, 0, nullptr, 0);
    const jx::Rect start{10, 20, 100, 50};
    struct Case {
        uint32_t gravity;
        // Anchors are four distances kept in a Rect, each measured from the edge the widget clings
        // to. With right gravity in a parent 300 wide, x 10 becomes 300 - 10 = 290 and the right
        // edge 110 becomes 190. With left and right, only the right edge is measured from the
        // right. An axis without gravity acts as left or top.
        jx::Rect anchors;
    } cases[] = {
        {QVWidget::kGravityLeft | QVWidget::kGravityTop, {10, 20, 110, 70}},
        {QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop, {10, 20, 190, 70}},
        {QVWidget::kGravityRight | QVWidget::kGravityBottom, {290, 180, 190, 130}},
        {QVWidget::kGravityTop | QVWidget::kGravityBottom, {10, 20, 110, 130}},
        {0, {10, 20, 110, 70}},
    };
    for (const Case& c : cases) {
        w->setGravity(c.gravity);
        w->setRect(start);
        const jx::Rect a = QVWidget::getGravityAnchors(w);
        EXPECT_EQ(a, c.anchors) << c.gravity;
        w->setRect({0, 0, 1, 1});
        parent.applyGravity(w, a);
        EXPECT_EQ(w->rect, start) << c.gravity;
    }
}

TEST_F(WidgetLayoutTest, ResizeAndPaddingMoveChildrenByGravity) {
    QVWidget parent;
    parent.setRect({0, 0, 100, 100});
    auto* stretch = new QVWidget;
    auto* right = new QVWidget;
    auto* plain = new QVWidget;
    for (QVWidget* c : {stretch, right, plain}) {
        parent.insertChild(c, 0, nullptr, 0);
        c->setRect({10, 10, 20, 20});
    }
    stretch->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop);
    right->setGravity(QVWidget::kGravityRight | QVWidget::kGravityBottom);
    // The parent grows by 50 and 30. stretch holds both sides, so its width goes from 20 to 70;
    // right keeps its size and moves to 10 + 50 = 60 and 10 + 30 = 40; plain stays put.
    parent.setRect({0, 0, 150, 130});
    EXPECT_EQ(stretch->rect, (jx::Rect{10, 10, 70, 20}));
    EXPECT_EQ(right->rect, (jx::Rect{60, 40, 20, 20}));
    EXPECT_EQ(plain->rect, (jx::Rect{10, 10, 20, 20}));
    parent.setPadding(5, 0, 0, 0); // content rect moves right by 5 and narrows by 5
    // The left content edge moved by 5 and the right one did not, so stretch loses 5 of width and
    // its right edge stays at 80.
    EXPECT_EQ(stretch->rect, (jx::Rect{15, 10, 65, 20}));
    EXPECT_EQ(right->rect, (jx::Rect{60, 40, 20, 20}));
    EXPECT_EQ(plain->rect, (jx::Rect{15, 10, 20, 20}));
    EXPECT_TRUE(parent.flags2 & QVWidget::kCustomPadding);
}

TEST_F(WidgetLayoutTest, LengthsAndResizesStayInTheLayoutRange) {
    // Lengths from resource text ("lp width 20000000011") are clamped.
    const DpiScale design = DpiScale::fromScale(1.0f), doubled = DpiScale::fromScale(2.0f);
    EXPECT_EQ(design.parseLengthText("20000000011", kUnsetLength), kMaxLayoutLength);
    EXPECT_EQ(doubled.parseLengthText("9000000", kUnsetLength), kMaxLayoutLength);
    EXPECT_EQ(design.parseLengthText("-20000000011px", kUnsetLength), -kMaxLayoutLength);
    EXPECT_EQ(design.parseLengthText("-5555", 0), kUnsetLength);
    jx::Variant huge;
    huge.setDouble(1e300);
    // Converting 1e300 straight to an integer would be undefined behaviour, and the largest int
    // doubled overflows, so the limit has to be applied before the conversion.
    EXPECT_EQ(doubled.lengthFromValue(huge, 0), kMaxLayoutLength);
    huge.setInt(2147483647);
    EXPECT_EQ(doubled.lengthFromValue(huge, 0), kMaxLayoutLength);

    // Resizing a parent moves and grows its children without overflow.
    QVWidget parent;
    parent.setRect({0, 0, 10, 10});
    auto* stretch = new QVWidget;
    auto* right = new QVWidget;
    for (QVWidget* c : {stretch, right}) parent.insertChild(c, 0, nullptr, 0);
    stretch->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop |
                        QVWidget::kGravityBottom);
    right->setGravity(QVWidget::kGravityRight | QVWidget::kGravityBottom);
    stretch->setRect({2, 1, 2147483000, 2147483000});
    EXPECT_EQ(stretch->rect, (jx::Rect{2, 1, kMaxLayoutLength, kMaxLayoutLength}));
    // Without a clamp, x 2147483000 plus the parent's growth would overflow an int32_t, and the
    // step from 2000000000 to -2000000000 is itself a change of 4000000000.
    right->setRect({2147483000, -2147483000, 1, 1});
    parent.setRect({0, 0, 2000000000, 2000000000});
    parent.setRect({0, 0, -2000000000, 10});
    parent.setRect({0, 0, 2000000000, 2000000000});
    for (QVWidget* c : {stretch, right}) {
        for (int32_t v : {c->rect.x, c->rect.y, c->rect.width, c->rect.height}) {
            EXPECT_LE(v, kMaxLayoutLength);
            EXPECT_GE(v, -kMaxLayoutLength);
        }
    }
    EXPECT_EQ(stretch->rect.width, kMaxLayoutLength);
    EXPECT_EQ(right->rect.x, kMaxLayoutLength);
    parent.setPadding(30000, 0, 30000, 0);
    EXPECT_GE(stretch->rect.width, -kMaxLayoutLength);
}

TEST_F(WidgetLayoutTest, InvalidationClimbsToBoundaries) {
    QVWidget root;
    auto* mid = new QVWidget;
    auto* leaf = new QVWidget;
    root.insertChild(mid, 0, nullptr, 0);
    mid->insertChild(leaf, 0, nullptr, 0);
    // Puts all three widgets in the settled state: not dirty, size cached, no layout pending.
    // Marks left by earlier steps would hide what the next call does.
    auto clear = [&] {
        for (QVWidget* w : {&root, mid, leaf}) {
            w->flags =
                (w->flags & ~(QVWidget::kDirty | QVWidget::kDirtyDescendant)) | QVWidget::kSizeCacheValid;
            w->flags2 &= ~QVWidget::kPendingLayoutMask;
        }
    };
    clear();
    // Level 1 reaches the root as a pending level and a dirty mark but leaves its cached size;
    // level 3 below also drops the cached size.
    leaf->invalidateLayout(1, true);
    EXPECT_TRUE(root.flags & QVWidget::kSizeCacheValid);
    EXPECT_TRUE(root.flags & QVWidget::kDirtyDescendant);
    EXPECT_EQ(root.pendingLayoutLevel(), 1);
    clear();
    mid->flags2 |= QVWidget::kPropagationBoundary;
    leaf->invalidateLayout(3, true);
    // The boundary widget itself loses its cached size, but the climb ends there: the root keeps
    // its own and gets no dirty mark.
    EXPECT_FALSE(mid->flags & QVWidget::kSizeCacheValid);
    EXPECT_TRUE(root.flags & QVWidget::kSizeCacheValid);
    EXPECT_FALSE(root.flags & QVWidget::kDirtyDescendant);
    mid->flags2 &= ~QVWidget::kPropagationBoundary;
    clear();
    leaf->invalidateLayout(3, false);
    EXPECT_FALSE(root.flags & QVWidget::kSizeCacheValid);
    EXPECT_EQ(root.pendingLayoutLevel(), 3);

    // An invisible widget with a size ignores repaint requests; one without a size does not.
    clear();
    leaf->setVisibility(QVWidget::kInvisible);
    leaf->setRect({0, 0, 10, 10});
    clear();
    leaf->invalidate();
    EXPECT_FALSE(leaf->flags & QVWidget::kDirty);
    leaf->setRect({0, 0, 0, 0});
    clear();
    leaf->invalidate();
    EXPECT_TRUE(leaf->flags & QVWidget::kDirty);
    EXPECT_TRUE(mid->flags & QVWidget::kDirtyDescendant);
}

TEST_F(WidgetLayoutTest, VisibilityChangesInvalidateAtTheRightMoment) {
    struct Watch : QVWidget {
        std::vector<int> visibilityAtLayout;
        // Records the visibility at the moment of invalidation. Hiding invalidates before the new
        // value is stored and showing after it, so the hook sees kVisible both times.
        int32_t onLayoutInvalidated(int32_t level) override {
            visibilityAtLayout.push_back(getVisibility());
            return QVWidget::onLayoutInvalidated(level);
        }
    };
    QVWidget parent;
    auto* w = new Watch;
    parent.insertChild(w, 0, nullptr, 0);
    w->visibilityAtLayout.clear();
    w->setVisibility(QVWidget::kGone);
    EXPECT_EQ(w->visibilityAtLayout, (std::vector<int>{QVWidget::kVisible}));
    w->visibilityAtLayout.clear();
    w->setVisibility(QVWidget::kVisible);
    EXPECT_EQ(w->visibilityAtLayout, (std::vector<int>{QVWidget::kVisible}));

    // Opacity 0 still repaints once while the widget counts as visible.
    w->setRect({0, 0, 10, 10});
    parent.flags &= ~QVWidget::kDirtyDescendant;
    w->flags &= ~QVWidget::kDirty;
    w->setOpacity(0);
    EXPECT_TRUE(w->flags & QVWidget::kDirty);
    EXPECT_TRUE(parent.flags & QVWidget::kDirtyDescendant);
    EXPECT_FALSE(w->isVisibleInTree());
    w->setOpacity(7);
    EXPECT_EQ(w->opacity, 1.0f);
}

TEST_F(WidgetLayoutTest, LayoutPassVisitsDirtySubtreesOnly) {
    struct Counting : QVWidget {
        int passes = 0;
        void layoutChildren(LayoutPassContext&, bool, bool) override { ++passes; }
    };
    Counting root;
    root.setRect({0, 0, 100, 100});
    auto* near = new Counting;
    auto* far = new Counting;
    auto* clean = new Counting;
    root.insertChild(near, 0, nullptr, 0);
    root.insertChild(far, 0, nullptr, 0);
    root.insertChild(clean, 0, nullptr, 0);
    near->setRect({10, 10, 10, 10});
    far->setRect({5000, 5000, 10, 10}); // beyond the widened clip
    clean->setRect({20, 20, 10, 10});
    root.flags &= ~QVWidget::kDirty;
    clean->flags &= ~(QVWidget::kDirty | QVWidget::kDirtyDescendant);
    clean->flags2 &= ~QVWidget::kPendingLayoutMask;
    root.layoutWindowTree();
    EXPECT_EQ(root.passes, 1);
    EXPECT_EQ(near->passes, 1);
    // far was set up like near and differs only in position, so being marked is not enough to earn
    // a visit.
    EXPECT_EQ(far->passes, 0);
    EXPECT_EQ(clean->passes, 0);
    EXPECT_EQ(near->pendingLayoutLevel(), 0);
    EXPECT_FALSE(root.flags2 & QVWidget::kPropagationBoundary);
    EXPECT_FALSE(root.stateWord & QVWidget::kInLayoutPass);
}
