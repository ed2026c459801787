/*
 * Lays out horizontal and vertical boxes of stub widgets and checks the child rectangles, scroll
 * state and classes that result. The fixture's helper builds one box, adds stubs with given size
 * limits and runs a first layout; a test then changes a setting, calls relayoutAtSize() where
 * child rectangles must follow, and reads the widths back. Spacing, style values and resource
 * attributes are tested on local boxes. The attribute hooks are static, so the test that sets them
 * resets them at its end.
 */
#include <gtest/gtest.h>

#include "base/logger.h"
#include "base/node_tree.h"
#include "test_widgets.h"
#include "ui/core/box_layout.h"
#include "ui/style/style_context.h"
#include "ui/style/style_variant_set.h"

using namespace qv;
using namespace qv::test;

namespace {

// Asks for the same size whatever space is offered, so the results depend on the box alone. The
// three limits apply to the width; the height asks for crossPref and has no upper limit.
struct Fixed : QVWidget {
    PreferredSize content;
    Fixed(int32_t mn, int32_t pref, int32_t mx, int32_t crossPref = 20) {
        content = {mn, pref, mx, 0, crossPref, kUnlimitedSize, 0};
    }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize) override { out = content; }
};

// Height follows the width it is offered: 1000 / width rows of 10 pixels.
struct Wrapping : QVWidget {
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override {
        // Rows are rounded up: a width of 300 gives (1000 + 299) / 300 = 4 rows, or 40 pixels. The
        // lower bound of 1 prevents a division by zero.
        const int32_t w = available.width >= kUnconstrained ? 1000 : std::max<int32_t>(available.width, 1);
        out = {10, 1000, kUnlimitedSize, 10, ((1000 + w - 1) / w) * 10, kUnlimitedSize, 2};
    }
};

struct FakeVariants : StyleVariantSet {
    css::ComputedStyle style;
    const css::ComputedStyle* computedStyleFor(uint32_t) const override { return &style; }
};

class BoxLayoutTest : public WidgetTest {
protected:
    // A box of the given main size holding children of these constraints.
    QVBoxLayout& box(int32_t width, std::initializer_list<std::array<int32_t, 3>> kids, int32_t distribution,
                     uint32_t gravity = 15) {
        b = std::make_unique<QVBoxLayout>(QVBoxLayout::kAxisX);
        b->setSpacing(0);
        b->setDistribution(distribution);
        for (auto& k : kids) {
            auto* c = new Fixed(k[0], k[1], k[2]);
            c->setGravity(gravity);
            // A null third argument appends, so the children keep the order of the list and
            // widths() can be compared with it position by position.
            b->insertChild(c, 0, nullptr, 0);
        }
        b->setRect({0, 0, width, 50});
        b->relayoutAtSize();
        return *b;
    }
    std::vector<int32_t> widths() const {
        std::vector<int32_t> out;
        for (QVWidget* c = b->firstChild(); c; c = c->nextSibling()) out.push_back(c->rect.width);
        return out;
    }
    std::unique_ptr<QVBoxLayout> b;
};

} // namespace

// Three equal children in 601 pixels have edges at 200.33, 400.67 and 601; rounded to 200, 401 and
// 601 these give 200, 201 and 200, and no pixel is lost. In the overflow case the minima take 150
// of 300 pixels. The other 150 is shared by preferred minus minimum, 50 to 200, which adds 30 and
// 120 and gives 80 and 220.
TEST_F(BoxLayoutTest, DistributionSharesSpaceByTheShareRule) {
    using B = QVBoxLayout;
    // Equal distribution gives both children the larger preferred size, 80, and leaves 240 pixels
    // unused; equal-available splits the full 300. Under gravity distribution, children with
    // gravity 5 keep their preferred sizes, while those with 15 stretch and halve the 400 pixels.
    struct Case {
        const char* what;
        int32_t width;
        std::vector<std::array<int32_t, 3>> kids;
        int32_t distribution;
        uint32_t gravity;
        std::vector<int32_t> expected;
    } cases[] = {
        {"available 600",
         600,
         {{0, 100, 1000}, {0, 100, 1000}, {0, 100, 1000}},
         B::kDistributeAvailable,
         15,
         {200, 200, 200}},
        {"available 601",
         601,
         {{0, 100, 1000}, {0, 100, 1000}, {0, 100, 1000}},
         B::kDistributeAvailable,
         15,
         {200, 201, 200}},
        {"overflow", 300, {{50, 100, 1000}, {100, 300, 1000}}, B::kDistributeAvailable, 15, {80, 220}},
        {"equal", 400, {{0, 40, 1000}, {0, 80, 1000}}, B::kDistributeEqual, 15, {80, 80}},
        {"gravity, non-stretching", 400, {{0, 40, 1000}, {0, 80, 1000}}, B::kDistributeGravity, 5, {40, 80}},
        {"gravity, stretching", 400, {{0, 100, 1000}, {0, 100, 1000}}, B::kDistributeGravity, 15, {200, 200}},
        {"preferred", 400, {{0, 100, 1000}, {0, 50, 1000}}, B::kDistributePreferred, 15, {100, 50}},
        {"equal-available",
         300,
         {{0, 40, 1000}, {0, 80, 1000}},
         B::kDistributeEqualAvailable,
         15,
         {150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b = std::make_unique<QVBoxLayout>(QVBoxLayout::kAxisX);
        b->setSpacing(0);
        b->setDistribution(c.distribution);
        for (auto& k : c.kids) {
            auto* w = new Fixed(k[0], k[1], k[2]);
            w->setGravity(c.gravity);
            b->insertChild(w, 0, nullptr, 0);
        }
        b->setRect({0, 0, c.width, 50});
        b->relayoutAtSize();
        EXPECT_EQ(widths(), c.expected);
    }
}

TEST_F(BoxLayoutTest, SqueezeTakesFromTheMinimaAndPositionsFollow) {
    box(150, {{100, 100, 1000}, {100, 100, 1000}}, QVBoxLayout::kDistributeAvailable);
    // The minima add up to 200 in a box of 150, so squeezing has to go below them, and each child
    // gives up 25. For the same reason the box then reports a minimum of 0, while its preferred
    // width stays 200.
    b->setOverflow(QVBoxLayout::kOverflowSqueeze);
    b->relayoutAtSize();
    EXPECT_EQ(widths(), (std::vector<int32_t>{75, 75}));
    EXPECT_EQ(b->lastChild()->rect.x, 75);
    PreferredSize ps;
    b->calculateContentPreferredSize(ps, {});
    EXPECT_EQ(ps.minWidth, 0);
    EXPECT_EQ(ps.prefWidth, 200);
}

TEST_F(BoxLayoutTest, WeightsOfAdaptiveGapDraggingSplitTheSameSpace) {
    box(200, {{0, 100, 100}, {0, 100, 100}}, QVBoxLayout::kDistributeAvailable);
    b->setDragResize(QVBoxLayout::kGapDragAdaptive);
    EXPECT_TRUE(b->hasClass("gap-drag"));
    EXPECT_EQ(b->getChildWeight(b->firstChild()), 1.0);
    // The weight is kept in the child's parentData, where getChildWeight() finds it. Weights 1 and
    // 3 split 200 pixels into 50 and 150, beyond the child's maximum of 100.
    b->lastChild()->parentData.setDouble(3.0);
    b->relayoutAtSize();
    EXPECT_EQ(widths(), (std::vector<int32_t>{50, 150}));
    EXPECT_EQ(b->lastChild()->rect.x, 50);
    // Fixed mode resets every child's size to none and keeps the class.
    b->setDragResize(QVBoxLayout::kGapDragFixed);
    EXPECT_TRUE(b->hasClass("gap-drag"));
    EXPECT_EQ(b->getChildWeight(b->lastChild()), 0.0);
    b->setDragResize(QVBoxLayout::kGapDragOff);
    EXPECT_FALSE(b->hasClass("gap-drag"));
}

TEST_F(BoxLayoutTest, ReplacingAChildKeepsItsLayoutValue) {
    box(200, {{0, 100, 100}, {0, 100, 100}}, QVBoxLayout::kDistributeAvailable);
    b->setDragResize(QVBoxLayout::kGapDragFixed);
    b->firstChild()->parentData.setDouble(42.0);
    // replaceChild() leaves the old widget to the caller, so the pointer is saved here and deleted
    // afterwards. The value 42 passes to the replacement, which also takes index 0.
    QVWidget* old = b->firstChild();
    auto* fresh = new Fixed(0, 10, 100);
    b->replaceChild(fresh, old, 0);
    delete old;
    EXPECT_EQ(b->firstChild(), fresh);
    EXPECT_EQ(b->getChildWeight(fresh), 42.0);
    EXPECT_EQ(b->getChildIndex(fresh), 0);
}

TEST_F(BoxLayoutTest, AxisClassesAndSpacingFollowTheSettings) {
    QVBoxLayout x(QVBoxLayout::kAxisX);
    EXPECT_TRUE(x.hasClass("axis-x"));
    x.setAxis(QVBoxLayout::kAxisY);
    EXPECT_FALSE(x.hasClass("axis-x"));
    EXPECT_TRUE(x.hasClass("axis-y"));
    EXPECT_EQ(x.getSpacing(), kUnsetLength);
    // Without a set spacing the default of 5 is multiplied by the scale and rounded, so 5 × 1.5 =
    // 7.5 becomes 8. A spacing set in code is not scaled: 12 stays 12.
    EXPECT_EQ(x.getEffectiveSpacing(), 5);
    x.scale = 1.5f;
    EXPECT_EQ(x.getEffectiveSpacing(), 8);
    x.setSpacing(12);
    EXPECT_EQ(x.getEffectiveSpacing(), 12);
    x.setSpacing(kUnsetLength);
    EXPECT_EQ(x.getSpacing(), kUnsetLength);
    EXPECT_EQ(x.getEffectiveSpacing(), 8);
    // Flow direction: 3 for y, 4 for y reversed.
    x.setReverseOrder(true);
    EXPECT_EQ((x.flags2 & QVWidget::kFlowDirectionMask) >> QVWidget::kFlowDirectionShift, 4u);
}

TEST_F(BoxLayoutTest, StyleGapAndTextAlignComeFromTheComputedStyle) {
    StyleContext context;
    FakeVariants variants;
    QVBoxLayout x(QVBoxLayout::kAxisX);
    x.styleNode.styleContext = &context;
    x.styleNode.styleVariants = &variants;
    variants.style.columnGapSet = true;
    variants.style.columnGap = 4;
    x.scale = 2.0f;
    // An x box with no spacing of its own takes the style's column gap and scales it: 4 × 2 = 8.
    EXPECT_EQ(x.getEffectiveSpacing(), 8);
    EXPECT_EQ(x.getStyleRowGap(), kUnsetLength);
    variants.style.textAlign = css::kKwCenter;
    // The result tells whether the alignment changed: true when center is first applied, false
    // when the same style comes again. A textAlign of 0 leaves the earlier alignment in place.
    EXPECT_TRUE(x.onComputedStyleChanged(&variants.style));
    EXPECT_EQ(x.getMainAxisAlign(), QVBoxLayout::kMainCenter);
    EXPECT_FALSE(x.onComputedStyleChanged(&variants.style));
    variants.style.textAlign = 0;
    EXPECT_FALSE(x.onComputedStyleChanged(&variants.style));
    EXPECT_EQ(x.getMainAxisAlign(), QVBoxLayout::kMainCenter);
    x.styleNode.styleContext = nullptr;
    x.styleNode.styleVariants = nullptr;
}

TEST_F(BoxLayoutTest, OverflowModesSetLimitOffsetAndTranslation) {
    // 500 pixels of content in a 300-pixel box.
    box(300, {{250, 250, 250}, {250, 250, 250}}, QVBoxLayout::kDistributePreferred);
    EXPECT_EQ(b->getScrollLimit(), 200);
    EXPECT_EQ(b->getScrollOffset(), 0);
    b->setScrollOffset(120, true);
    EXPECT_EQ(b->getChildTranslation(), (WidgetPoint{-120, 0}));
    b->setOverflow(QVBoxLayout::kOverflowClipEnd);
    b->relayoutAtSize();
    // Clip-end shows the last 300 of 500 pixels, so the shift is fixed at 200 and the scroll range
    // shrinks to that single value.
    EXPECT_EQ(b->getChildTranslation(), (WidgetPoint{-200, 0}));
    ScrollInfo s = b->getScrollInfo();
    EXPECT_EQ(s.xMin, 200);
    EXPECT_EQ(s.xMax, 200);
    b->setOverflow(QVBoxLayout::kOverflowClip);
    b->relayoutAtSize();
    EXPECT_EQ(b->getChildTranslation(), (WidgetPoint{0, 0}));
    // Scroll-end keeps showing the end when the content grows.
    b->setOverflow(QVBoxLayout::kOverflowScrollEnd);
    b->relayoutAtSize();
    // The offset is first put at the limit of 200. The new child adds 100 pixels, and limit and
    // offset both move to 300.
    b->setScrollOffset(200, true);
    b->insertChild(new Fixed(100, 100, 100), 0, nullptr, 0);
    b->relayoutAtSize();
    EXPECT_EQ(b->getScrollLimit(), 300);
    EXPECT_EQ(b->getScrollOffset(), 300);
}

TEST_F(BoxLayoutTest, WheelScrollsAnEighthAndShiftSwapsTheAxes) {
    box(300, {{250, 250, 250}, {250, 250, 250}}, QVBoxLayout::kDistributePreferred);
    WidgetEvent wheel(kEventWheel);
    wheel.wheelY = 1;
    EXPECT_FALSE(b->onEvent(wheel)); // a y amount on an x box has no range
    wheel.modifiers = kModShift;
    EXPECT_TRUE(b->onEvent(wheel));
    EXPECT_EQ(b->getScrollOffset(), 38); // 300 / 8 = 37.5
    // With a further modifier bit the event stays unhandled, although 200 - 38 = 162 pixels of
    // range remain.
    wheel.modifiers = kModShift | 1;
    EXPECT_FALSE(b->onEvent(wheel));
}

TEST_F(BoxLayoutTest, PreferredSizeSumsAlongAndTakesTheLargestAcross) {
    QVBoxLayout y(QVBoxLayout::kAxisY);
    y.setSpacing(5);
    y.insertChild(new Fixed(10, 30, 40, 20), 0, nullptr, 0);
    y.insertChild(new Fixed(10, 50, 60, 20), 0, nullptr, 0);
    // The order is left, top, right, bottom, so the width grows by 1 + 3 = 4 and the height by 2 +
    // 4 = 6.
    y.setPadding(1, 2, 3, 4);
    PreferredSize ps;
    y.calculateLayoutConstraints(ps, {});
    // Children report their sizes as width: the y box sums heights (the cross size 20) here.
    EXPECT_EQ(ps.prefHeight, 20 + 5 + 20 + 6);
    EXPECT_EQ(ps.prefWidth, 50 + 4);
    // The children's maxima of 40 and 60 no longer count. Padding is still added, so the reported
    // maximum can be larger than kUnlimitedSize itself.
    y.setIgnoreMaxCross(true);
    y.calculateLayoutConstraints(ps, {});
    EXPECT_EQ(ps.maxWidth, kUnlimitedSize + 4);
}

TEST_F(BoxLayoutTest, DependentCrossSizeIsAskedWithTheFinalMainSize) {
    QVBoxLayout x(QVBoxLayout::kAxisX);
    x.setSpacing(0);
    x.setDistribution(QVBoxLayout::kDistributeAvailable);
    auto* wrap = new Wrapping;
    wrap->setGravity(5);
    x.insertChild(wrap, 0, nullptr, 0);
    x.setRect({0, 0, 250, 100});
    // The height must be asked for after the width is settled. Asked with an unconstrained width,
    // the stub would answer one row of 10 pixels.
    x.setCrossAxisSize(QVBoxLayout::kCrossPreferred);
    x.relayoutAtSize();
    EXPECT_EQ(wrap->rect.width, 250);
    EXPECT_EQ(wrap->rect.height, 40); // four rows at 250 pixels
}

TEST_F(BoxLayoutTest, CrossAlignmentAndParentCentre) {
    box(400, {{0, 100, 100}}, QVBoxLayout::kDistributePreferred, 5);
    b->setCrossAxisSize(QVBoxLayout::kCrossPreferred);
    // The child takes 20 of the box's 50 pixels of height, so end alignment puts it at 30 and
    // centring at 15.
    b->setCrossAxisAlign(QVBoxLayout::kAlignEnd);
    b->relayoutAtSize();
    EXPECT_EQ(b->firstChild()->rect.y, 30);
    b->setCrossAxisAlign(QVBoxLayout::kAlignCenter);
    b->relayoutAtSize();
    EXPECT_EQ(b->firstChild()->rect.y, 15);
    b->setMainAxisAlign(QVBoxLayout::kMainEnd);
    b->relayoutAtSize();
    EXPECT_EQ(b->firstChild()->rect.x, 300);
    // A box at the left of a wide parent: the centring offset is limited to the box.
    QVWidget parent;
    parent.setRect({0, 0, 2000, 50});
    EXPECT_EQ(mainAxisOffset(b.get(), 0, QVBoxLayout::kMainParentCenter, 100, 400), 150); // no parent: centre
    parent.insertChild(b.get(), 0, nullptr, 0);
    // Centring 100 pixels in the parent's 2000 would give 950, which lies outside the box, hence
    // 400.
    EXPECT_EQ(mainAxisOffset(b.get(), 0, QVBoxLayout::kMainParentCenter, 100, 400), 400);
    // The fixture destroys the box only after this local parent is gone, so the link between them
    // has to be cut here.
    parent.removeChild(b.get(), 0);
}

TEST_F(BoxLayoutTest, EdgeShadowBands) {
    jx::Rect bands[4];
    ScrollInfo mid;
    mid.xMax = 200, mid.x = 100;
    QVBoxLayout::computeEdgeShadowRects({0, 0, 300, 50}, mid, 8, bands);
    EXPECT_EQ(bands[0].width, 8);
    EXPECT_EQ(bands[1].width, 8);
    EXPECT_EQ(bands[1].x, 292);
    mid.x = 0;
    QVBoxLayout::computeEdgeShadowRects({0, 0, 300, 50}, mid, 8, bands);
    EXPECT_EQ(bands[0].width, 0);
    EXPECT_EQ(bands[1].width, 8);
    ScrollInfo tight;
    // Two bands of 8 do not fit into a height of 10, so each gets half of it and they do not
    // overlap.
    tight.yMax = 200, tight.y = 100;
    QVBoxLayout::computeEdgeShadowRects({0, 0, 50, 10}, tight, 8, bands);
    EXPECT_EQ(bands[2].height, 5);
    EXPECT_EQ(bands[3].height, 5);
}

TEST_F(BoxLayoutTest, ResourceAttributesApplyThroughTheSetters) {
    QVBoxLayout x(QVBoxLayout::kAxisX);
    x.scale = 2.0f;
    jx::Logger logger(jx::ImmutableString("test"), jx::LogLevel(4));
    // ASSERT_TRUE leaves its function with a plain return, so the lambda must return void, and a
    // failed parse ends only this call.
    auto read = [&](const char* text) {
        std::unique_ptr<QVNode> node(QVNode::create("box"));
        ASSERT_TRUE(node->readData(text));
        x.inflateAttributes(*node, logger);
    };
    // A bare number is multiplied by the scale, 12 × 2 = 24, while the px form below is taken as
    // it is.
    read("spacing 12\ndistribution equal\noverflow clip-end\nreverse-order true\n");
    EXPECT_EQ(x.getSpacing(), 24);
    EXPECT_EQ(x.getDistribution(), QVBoxLayout::kDistributeEqual);
    EXPECT_EQ(x.getOverflow(), QVBoxLayout::kOverflowClipEnd);
    EXPECT_TRUE(x.getReverseOrder());
    read("spacing 12px\ndistribution Equal\n");
    EXPECT_EQ(x.getSpacing(), 12);
    EXPECT_EQ(x.getDistribution(), QVBoxLayout::kDistributeEqual); // no row: unchanged
    EXPECT_TRUE(x.getReverseOrder());                              // absent: unchanged
    read("spacing auto\n");
    EXPECT_EQ(x.getSpacing(), kUnsetLength);
    EXPECT_EQ(x.getEffectiveSpacing(), 10);
}

TEST_F(BoxLayoutTest, InflateReadsTheBoxAttributesBeforeTheBaseOnes) {
    // The hook lambdas capture nothing, and a static vector can be used without a capture. It
    // outlives the test, hence the clear() before use.
    static std::vector<std::string> order;
    order.clear();
    QVBoxLayout::boxAttributesHook = [](QVBoxLayout& box, const ResourceNode&) {
        order.push_back("box");
        box.setSpacing(7);
    };
    auto* saved = QVWidget::inflateBaseAttributesHook;
    QVWidget::inflateBaseAttributesHook = [](QVWidget&, const ResourceNode&) { order.push_back("base"); };
    QVBoxLayout x(QVBoxLayout::kAxisX);
    x.onInflate(reinterpret_cast<const ResourceNode*>(&x)); // any non-null information
    EXPECT_EQ(order, (std::vector<std::string>{"box", "base"}));
    EXPECT_EQ(x.getSpacing(), 7);
    QVBoxLayout::boxAttributesHook = nullptr;
    QVWidget::inflateBaseAttributesHook = saved;
}
