/*
 * Checks the arithmetic of widget geometry: DPI scaling of lengths, conversion of points and
 * rectangles between widgets, root and screen, render transforms, and the way scale and scroll
 * deltas travel through a tree. The first tests use DpiScale alone; the others build small trees
 * in which the root is on the stack and owns children made with new. Positions add up from the
 * leaf towards the root, each parent contributing its child translation as well. Fakes derived
 * from WidgetServices stand in for the platform and are hung into the context only for part of a
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "test_widgets.h"

using namespace qv;
using namespace qv::test;

using WidgetGeometryTest = WidgetTest;

TEST(DpiScale, ScaleLengthKeepsSentinelsAndSaturates) {
    // Rounding is not symmetric here. 1 at 144/96 is 1.5 and gives 2, while -100 at 192/96 gives
    // -199: adding half of 96 to -19200 makes -19152, and dividing by 96 cuts -199.5 to -199. The
    // large negative inputs come back unscaled, and INT_MAX / 2 at 128 times stops at the largest
    // int32.
    struct Case {
        DpiScale dpi;
        int32_t in, out;
    } cases[] = {
        {{96, 144}, -5555, -5555},
        {{96, 144}, -6000, -6000},
        {{96, 144}, 0, 0},
        {{96, 144}, -1, -1},
        {{96, 144}, 10, 15},
        {{96, 144}, 1, 2},
        {{96, 96}, 7, 7},
        {{96, 192}, -100, -199},
        {{96, 12288}, INT_MAX / 2, 2147483647},
        {{1, 65535}, -1000000, -1000000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.dpi.scaleLength(c.in), c.out) << c.in << " at " << c.dpi.to;
    EXPECT_EQ((DpiScale{96, 144}).unscaleLength(15), 10);
    EXPECT_EQ((DpiScale{96, 144}).unscaleLength(-5555), -5555);
    // Going back from 48 to 96 doubles each edge: 30 becomes 60, and 32000 would be 64000, which
    // does not fit in int16 and stops at 32767. The sentinel -5555 is kept as it is.
    int16_t edges[4] = {30, -5555, 0, 32000};
    (DpiScale{96, 48}).unscaleEdges(edges);
    EXPECT_EQ(edges[0], 60);
    EXPECT_EQ(edges[1], -5555);
    EXPECT_EQ(edges[2], 0);
    EXPECT_EQ(edges[3], 32767);
    EXPECT_EQ(DpiScale::fromScale(1.5f).to, 144);
    EXPECT_EQ(DpiScale::fromScale(1.0f).to, 96);
}

TEST(DpiScale, LengthTextAndValues) {
    const DpiScale d{96, 144};
    // A "px" suffix means the number is already in final pixels, so 12 stays 12. A bare number is
    // scaled: 12 * 1.5 = 18. The second argument is the answer for text that is not a length.
    EXPECT_EQ(d.parseLengthText("12px", -1), 12);
    EXPECT_EQ(d.parseLengthText("12", -1), 18);
    EXPECT_EQ(d.parseLengthText("abc", -1), -1);
    EXPECT_EQ(d.parseLengthText("", 4), 4);
    EXPECT_EQ(d.parseLengthText("-5555", 4), -5555);
    EXPECT_FLOAT_EQ(d.floatFromText("2.5", 0), 3.75f);
    EXPECT_FLOAT_EQ(d.floatFromText("2.5px", 0), 2.5f);
    jx::Variant v;
    // A variant that has not been set gives the fallback unscaled: 9, not 14.
    EXPECT_EQ(d.lengthFromValue(v, 9), 9);
    v.setInt(10);
    EXPECT_EQ(d.lengthFromValue(v, 0), 15);
    v.setDouble(3.0);
    EXPECT_EQ(d.lengthFromValue(v, 0), 5); // 4.5 rounds away from zero
    // Doubles round by magnitude, so -4.5 gives -5. This differs from scaleLength, which pulls
    // negative results towards zero.
    v.setDouble(-3.0);
    EXPECT_EQ(d.lengthFromValue(v, 0), -5);
    v.setString(jx::ImmutableString("8px"));
    EXPECT_EQ(d.lengthFromValue(v, 0), 8);
    // A bool is not read as the number 1; it gives the fallback like an unset value.
    v.setBool(true);
    EXPECT_EQ(d.lengthFromValue(v, 6), 6);
}

TEST_F(WidgetGeometryTest, WidgetParsesLengthsAtItsScale) {
    // The widget has no scale set by the test, so the 18 below shows that it works with the
    // context's scale: 12 * 1.5.
    ctx().scopeScale = 1.5f;
    QVWidget w;
    EXPECT_EQ(w.parseLengthText("12", 0), 18);
    EXPECT_EQ(w.parseLengthText("12px", 0), 12);
}

TEST_F(WidgetGeometryTest, SetRectCallsHooksOnlyOnChange) {
    HookLog log;
    LoggingWidget w("w", &log);
    w.setRect({1, 2, 3, 4});
    EXPECT_TRUE(log.has("w resized"));
    EXPECT_TRUE(log.has("w moved"));
    EXPECT_EQ(w.pendingLayoutLevel(), 1);
    log.entries.clear();
    // Cleared by hand so that the next calls can show whether setRect sets it again. The same
    // rectangle must leave it clear.
    w.flags &= ~QVWidget::kDirty;
    w.setRect({1, 2, 3, 4});
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(w.flags & QVWidget::kDirty);
    // Only x differs, so the size hook stays silent, but the move alone is enough to mark the
    // widget dirty.
    w.setRect({5, 2, 3, 4});
    EXPECT_EQ(log.entries, (std::vector<std::string>{"w moved"}));
    EXPECT_TRUE(w.flags & QVWidget::kDirty);
}

namespace {

// Shifts its children by a fixed negative offset, as a scrolled container does. The two parts
// differ, so mixing up x and y would show.
struct Scroller : QVWidget {
    WidgetPoint offset{-7, -11};
    WidgetPoint getChildTranslation() const override { return offset; }
};

} // namespace

TEST_F(WidgetGeometryTest, RootRoundTripsAndAncestors) {
    QVWidget root;
    auto* s = new Scroller;
    auto* mid = new QVWidget;
    auto* leaf = new QVWidget;
    root.insertChild(s, 0, nullptr, 0);
    s->insertChild(mid, 0, nullptr, 0);
    mid->insertChild(leaf, 0, nullptr, 0);
    root.setRect({100, 100, 500, 500});
    s->setRect({10, 20, 300, 300});
    mid->setRect({5, 6, 100, 100});
    leaf->setRect({1, 2, 10, 10});
    const WidgetPoint p{3, 4};
    // In numbers: x is 3 + 1 + 5 - 7 + 10 = 12 and y is 4 + 2 + 6 - 11 + 20 = 21.
    const WidgetPoint inRoot = leaf->convertToRoot(p);
    // leaf + mid + scroller translation + scroller origin; the root's own origin is not applied.
    EXPECT_EQ(inRoot, (WidgetPoint{3 + 1 + 5 - 7 + 10, 4 + 2 + 6 - 11 + 20}));
    EXPECT_EQ(leaf->convertFromRoot(inRoot), p);
    // The ancestor's own translation counts, because it moves the ancestor's children, but its
    // origin does not, because the result is in its own coordinates.
    EXPECT_EQ(leaf->convertToAncestor(p, s), (WidgetPoint{3 + 1 + 5 - 7, 4 + 2 + 6 - 11}));
    EXPECT_EQ(leaf->convertFromAncestor(leaf->convertToAncestor(p, s), s), p);
    // Without an ancestor there is nothing to walk to, and the point comes back unchanged.
    EXPECT_EQ(leaf->convertToAncestor(p, nullptr), p);
    EXPECT_EQ(root.convertToRoot(p), p);
    // Odd sides put the centre between pixels. The size and the round trip must still be exact, so
    // the conversion may not lose the half.
    const jx::Rect odd{0, 0, 5, 3};
    const jx::Rect r = leaf->convertRectToRoot(odd);
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.height, 3);
    EXPECT_EQ(leaf->convertRectFromRoot(r), odd);
    EXPECT_TRUE(leaf->isVisibleWithin(&root));
    leaf->setRect({200, 2, 10, 10}); // outside mid
    EXPECT_FALSE(leaf->isVisibleWithin(&root));
    // A clipped rectangle is cut to each parent's area.
    // Without clipping only the centre moves; with it the part outside the scroller is cut away.
    EXPECT_EQ(mid->convertRectToAncestor({290, 0, 40, 10}, &root, false), (jx::Rect{298, 15, 40, 10}));
    // In the scroller the rectangle starts at x = 290 + 5 - 7 = 288 and y = 0 + 6 - 11 = -5. Cut
    // to 300 by 300 it keeps 12 of its 40 columns and 5 of its 10 rows, and the scroller's origin
    // (10, 20) then moves it to (298, 20). The widget's own size is not applied: x = 290 lies
    // beyond mid's width of 100.
    EXPECT_EQ(mid->convertRectToAncestor({290, 0, 40, 10}, &root, true), (jx::Rect{298, 20, 12, 5}));
    // Nothing is left after clipping, and the answer is the all-zero rectangle, with no position
    // kept.
    EXPECT_EQ(mid->convertRectToAncestor({500, 500, 4, 4}, &root, true), (jx::Rect{0, 0, 0, 0}));
}

TEST_F(WidgetGeometryTest, RenderTransformMapping) {
    QVWidget root;
    auto* w = new QVWidget;
    root.insertChild(w, 0, nullptr, 0);
    w->setRect({10, 10, 100, 50});
    EXPECT_EQ(w->getRenderTransform(), nullptr);
    EXPECT_FLOAT_EQ(w->getRenderTransformScale(), 1.0f);
    // The setter holds the scale between 1e-5 and 100000, so a widget's transform can always be
    // undone by division.
    w->setRenderTransformScale(0);
    ASSERT_NE(w->getRenderTransform(), nullptr);
    EXPECT_FLOAT_EQ(w->getRenderTransform()->scale, 1e-5f);
    w->setRenderTransformScale(1e9f);
    EXPECT_FLOAT_EQ(w->getRenderTransform()->scale, 100000.0f);
    w->setRenderTransformScale(2);
    // Scaled about the top left corner.
    EXPECT_EQ(w->renderTransformPoint({10, 5}), (WidgetPoint{20, 10}));
    EXPECT_EQ(w->inverseRenderTransformPoint({20, 10}), (WidgetPoint{10, 5}));
    // The transform is applied before the origin: (10, 5) doubles to (20, 10), and the origin (10,
    // 10) makes it (30, 20). Conversion from the root takes the two steps in reverse.
    EXPECT_EQ(w->convertToRoot({10, 5}), (WidgetPoint{30, 20}));
    EXPECT_EQ(w->convertFromRoot({30, 20}), (WidgetPoint{10, 5}));

    RenderTransform t;
    // Here the fields are set directly, without a widget. (60, 25) lies 10 to the right of the
    // centre, and the quarter turn puts it 10 below, at (50, 35).
    t.rotation = 90;
    const WidgetSize size{100, 50};
    // Rotating a quarter turn about the centre (50, 25).
    EXPECT_EQ(t.mapPoint(size, {60, 25}), (WidgetPoint{50, 35}));
    EXPECT_EQ(t.unmapPoint(size, {50, 35}), (WidgetPoint{60, 25}));
    t.rotation = 0;
    // A direct write is not limited as the setter's is, so unmapPoint has to cope with a zero
    // scale itself; it answers the centre of the size.
    t.scale = 0;
    EXPECT_EQ(t.unmapPoint(size, {3, 3}), (WidgetPoint{50, 25}));
    RenderTransform m;
    m.hasMatrix = 1; // all-zero matrix: singular, so unmapping keeps the point
    EXPECT_EQ(m.unmapPoint(size, {7, 9}), (WidgetPoint{7, 9}));
    // With a and d at 1 the matrix can be inverted again and just moves points by (5, -3).
    m.a = 1, m.d = 1, m.e = 5, m.f = -3;
    EXPECT_EQ(m.mapPoint(size, {1, 1}), (WidgetPoint{6, -2}));
    EXPECT_EQ(m.unmapPoint(size, {6, -2}), (WidgetPoint{1, 1}));
}

TEST_F(WidgetGeometryTest, TextRenderModeFollowsTheDpi) {
    ASSERT_EQ(ctx().config.textRenderMode, 0) << "no text render setting is in force";
    QVWidget w;
    EXPECT_EQ(w.getTextRenderMode(), 2); // 96 DPI
    w.setScale(1.5f, false);
    EXPECT_EQ(w.getTextRenderMode(), 1); // 144 DPI
    // Reports 120 for any widget, a value between the two DPIs tried above.
    struct LowDpi : WidgetServices {
        int32_t viewportDpi(const QVWidget*) override { return 120; }
    } low;
    // The widget keeps its scale of 1.5, which gave mode 1, so a change to mode 2 must come from
    // the service.
    ctx().services = &low;
    EXPECT_EQ(w.getTextRenderMode(), 2); // the viewport's DPI wins
    // The fake is a local, while the context outlives the test body; leaving the pointer set would
    // make it dangle.
    ctx().services = nullptr;
}

TEST_F(WidgetGeometryTest, SetScaleReachesSubtree) {
    QVWidget root;
    auto* a = new QVWidget;
    auto* b = new QVWidget;
    root.insertChild(a, 0, nullptr, 0);
    a->insertChild(b, 0, nullptr, 0);
    EXPECT_TRUE(root.setScale(2.0f, false));
    EXPECT_EQ(a->scale, 2.0f);
    EXPECT_EQ(b->scale, 2.0f);
    EXPECT_EQ(b->getDpi().to, 192);
    // The return value tells whether anything changed, so repeating the same scale answers false.
    EXPECT_FALSE(root.setScale(2.0f, false));
    EXPECT_FALSE(root.flags2 & QVWidget::kPropagationBoundary);
    // A new child takes its parent's scale.
    auto* c = new QVWidget;
    a->insertChild(c, 0, nullptr, 0);
    EXPECT_EQ(c->scale, 2.0f);
}

namespace {

// A box with a vertical range only. Scrolling is clamped to 0..maxY, so near the end it moves less
// than it was asked to, and the rest is left for its ancestors.
struct ScrollBox : QVWidget {
    int64_t maxY = 0, y = 0;
    ScrollInfo getScrollInfo() override {
        ScrollInfo s;
        s.yMax = maxY;
        s.y = y;
        return s;
    }
    void scrollTo(WidgetPoint offset, bool) override { y = std::clamp<int64_t>(offset.y, 0, maxY); }
};

// Accepts purely vertical deltas and refuses any that have a horizontal part.
struct Taker : QVWidget {
    bool acceptScrollDelta(QVWidget*, int32_t dx, int32_t) override { return dx == 0; }
};

} // namespace

TEST_F(WidgetGeometryTest, ScrollDeltaPassesOnWhatIsLeft) {
    ScrollBox outer;
    auto* inner = new ScrollBox;
    auto* text = new QVWidget;
    outer.insertChild(inner, 0, nullptr, 0);
    inner->insertChild(text, 0, nullptr, 0);
    outer.maxY = 100;
    inner->maxY = 30;
    inner->y = 20;
    // The inner box takes 10 and the outer the remaining 15.
    EXPECT_EQ(QVWidget::applyScrollDelta(text, 0, 25), (WidgetPoint{0, 0}));
    // The inner box was at 20 of 30 and so had room for just 10 of the 25.
    EXPECT_EQ(inner->y, 30);
    EXPECT_EQ(outer.y, 15);
    // Nothing can move up past 0 anywhere: the whole remainder comes back.
    inner->y = 0;
    outer.y = 0;
    EXPECT_EQ(QVWidget::applyScrollDelta(text, 0, -8), (WidgetPoint{0, -8}));
    EXPECT_EQ(QVWidget::applyScrollDelta(text, 0, 0), (WidgetPoint{0, 0}));
    // An ancestor that accepts the delta takes it whole.
    Taker taker;
    auto* child = new QVWidget;
    taker.insertChild(child, 0, nullptr, 0);
    EXPECT_EQ(QVWidget::applyScrollDelta(child, 0, 40), (WidgetPoint{0, 0}));
    // Taker refuses because dx is not 0, and neither widget has a scroll range, so the delta comes
    // back whole.
    EXPECT_EQ(QVWidget::applyScrollDelta(child, 3, 0), (WidgetPoint{3, 0}));
}

TEST_F(WidgetGeometryTest, BatchScopeRestoresEventBarrier) {
    QVWidget w;
    {
        // The nested scope finds the barrier already set and must leave it set when it ends; only
        // the outer scope clears it.
        WidgetBatchScope scope(&w);
        EXPECT_TRUE(w.flags & QVWidget::kWidgetEventBarrier);
        { WidgetBatchScope nested(&w); }
        EXPECT_TRUE(w.flags & QVWidget::kWidgetEventBarrier);
    }
    EXPECT_FALSE(w.flags & QVWidget::kWidgetEventBarrier);
    // A scope on no widget is allowed. It is ended explicitly here and again by its destructor, so
    // ending twice must do no harm.
    WidgetBatchScope none(nullptr);
    none.endWidgetBatchUpdate();
}

TEST_F(WidgetGeometryTest, ScreenConversionsThroughTheViewport) {
    QVWidget shownRoot, otherRoot;
    struct Screens : WidgetServices {
        const QVWidget* shown = nullptr;
        bool viewportMapping(const QVWidget* root, ViewportMapping& out) override {
            // Answering false means this root has no viewport, and its coordinates are then taken
            // as screen pixels.
            if (root != shown) return false;
            out = {1000, 500, 600, 1200}; // logical 600 wide in 1200 platform pixels
            return true;
        }
    } screens;
    screens.shown = &shownRoot;
    auto* child = new QVWidget;
    shownRoot.insertChild(child, 0, nullptr, 0);
    child->setRect({10, 20, 50, 50});
    // Without the service screen and root coordinates are the same.
    EXPECT_EQ(child->convertToScreen({1, 1}), (WidgetPoint{11, 21}));
    ctx().services = &screens;
    // (1, 1) is (11, 21) in the root. At 1200 / 600 = 2 pixels per unit that is (22, 42), and the
    // viewport's corner (1000, 500) makes it (1022, 542).
    EXPECT_EQ(child->convertToScreen({1, 1}), (WidgetPoint{1022, 542}));
    EXPECT_EQ(child->convertFromScreen({1022, 542}), (WidgetPoint{1, 1}));
    auto* other = new QVWidget;
    otherRoot.insertChild(other, 0, nullptr, 0);
    // The point travels by way of the screen: 1022 less this widget's x of 100 gives the 922
    // below, and y stays 542.
    other->setRect({100, 0, 10, 10});
    // Into a tree without a viewport: screen pixels are its root coordinates.
    EXPECT_EQ(QVWidget::convertBetween(child, {1, 1}, other), (WidgetPoint{922, 542}));
    EXPECT_EQ(QVWidget::convertBetween(child, {1, 1}, child), (WidgetPoint{1, 1}));
    ctx().services = nullptr;
    const ViewportMapping m{0, 0, 600, 1200};
    EXPECT_EQ(m.scalePoint({3, -3}), (WidgetPoint{2, -2})); // 1.5 rounds away from zero
    // Scaling halves and rounds, while unscaling doubles, so 3 becomes 2 and returns as 4: a round
    // trip that starts from platform pixels can be off by one.
    EXPECT_EQ(m.unscalePoint({2, -2}), (WidgetPoint{4, -4}));
}
