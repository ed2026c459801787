// The toggle container: its modes, its drawers (animated by themselves or
// by their parent box) and what it paints.
#include <gtest/gtest.h>

#include <cmath>

#include "base/animation_manager.h"
#include "base/easing.h"
#include "render/draw_list.h"
#include "ui/core/box_layout.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/toggle_container.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// With linear easing the progress equals the share of the duration that has passed, so half a
// second of one second is exactly 0.5 and sizes can be worked out by hand.
constexpr int32_t kLinear = int32_t(jx::Easing::Linear);

// Content that prefers 100 x 40.
class Content : public QVWidget {
public:
    // Ignores the space on offer. Minimum and preferred size are equal, so this content does not
    // ask to be squeezed, while the unlimited maximum lets a container stretch it.
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize) override {
        out.minWidth = out.prefWidth = 100;
        out.minHeight = out.prefHeight = 40;
        out.maxWidth = out.maxHeight = kUnlimitedSize;
    }
};

// Makes an open container with one Content child. The mode is set before the container joins the
// parent, and the rectangle comes last, once the child is in place to be laid out. Inside a box
// layout a later pass may replace that rectangle.
QVToggleContainer* makeContainer(QVWidget* parent, int32_t mode, jx::Rect r) {
    auto* c = new QVToggleContainer;
    c->setToggle(mode);
    c->insertChild(new Content, 0, nullptr, 0);
    parent->insertChild(c, 0, nullptr, 0);
    c->setRect(r);
    return c;
}

using ToggleInstantTest = StandardWidgetsTest;
using ToggleAnimatedTest = AnimatedWidgetsTest;

TEST_F(ToggleInstantTest, ClosingInEachPlainModeAndInADrawer) {
    struct Case {
        int32_t mode;
        bool disabled;
        float opacity;
        int32_t visibility;
    } cases[] = {
        {QVToggleContainer::kNothing, false, 1.0f, QVWidget::kVisible},
        {QVToggleContainer::kEnabled, true, 1.0f, QVWidget::kVisible},
        {QVToggleContainer::kOpacity, false, 0.0f, QVWidget::kVisible},
        {QVToggleContainer::kDrawerTop, false, 1.0f, QVWidget::kGone},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        QVToggleContainer* c = makeContainer(panel, k.mode, {0, 0, 100, 40});
        // With instant animations the closed state is complete when the call returns, so it can be
        // checked without running frames.
        c->setValue(0);
        // Closing blocks input in all four modes, even in kNothing, where neither opacity,
        // visibility nor the disabled state changes.
        EXPECT_TRUE(c->flags & QVWidget::kIgnoreInput);
        EXPECT_EQ((c->widgetState & QVWidget::kStateDisabled) != 0, k.disabled);
        EXPECT_EQ(c->opacity, k.opacity);
        EXPECT_EQ(c->getVisibility(), k.visibility);
        EXPECT_EQ(changesOf(c).size(), 1u);
        // Opening must undo whatever the mode did. The checks are therefore the same for each
        // case, without the table's columns.
        c->setValue(1);
        EXPECT_FALSE(c->flags & QVWidget::kIgnoreInput);
        EXPECT_EQ(c->opacity, 1.0f);
        EXPECT_EQ(c->getVisibility(), QVWidget::kVisible);
        EXPECT_FALSE(c->widgetState & QVWidget::kStateDisabled);
        EXPECT_DOUBLE_EQ(c->getToggleProgress(), 1.0);
    }
}

TEST_F(ToggleInstantTest, LeavingAClosedDrawerForOpacityShowsItTransparent) {
    QVToggleContainer* c = makeContainer(panel, QVToggleContainer::kDrawerTop, {0, 0, 100, 40});
    c->setValue(0);
    ASSERT_EQ(c->getVisibility(), QVWidget::kGone);
    // The value stays 0 across the change of mode, so the container is still closed. The drawer's
    // way of hiding has to be taken back and the new mode's way applied, or the container would
    // stay gone after the next opening.
    c->setToggle(QVToggleContainer::kOpacity);
    EXPECT_EQ(c->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(c->opacity, 0.0f);
}

TEST_F(ToggleInstantTest, InvertClosesAnOpenContainerAndToggleOpensIt) {
    QVToggleContainer* c = makeContainer(panel, QVToggleContainer::kOpacity, {0, 0, 100, 40});
    // The value is still 1, but inverted that means closed. toggle() then flips the value to 0,
    // which inverted means open.
    c->setInvert(true);
    EXPECT_FALSE(c->isShown());
    EXPECT_EQ(c->opacity, 0.0f);
    c->toggle();
    EXPECT_EQ(c->getValue(), 0);
    EXPECT_TRUE(c->isShown());
    EXPECT_EQ(c->opacity, 1.0f);
}

TEST_F(ToggleInstantTest, DefaultsStandInForZeroDurationAndDefaultEasing) {
    QVToggleContainer c;
    EXPECT_EQ(c.getToggle(), QVToggleContainer::kDrawerTop);
    EXPECT_EQ(c.getValueType(QVID()), 3u);
    // A stored duration of 0 and a stored easing of 0 mean "not set". The effective getters put
    // the defaults in their place, and values set explicitly come through unchanged.
    EXPECT_DOUBLE_EQ(c.effectiveDuration(), 0.35);
    EXPECT_EQ(c.effectiveEasing(), int32_t(jx::Easing::EaseOutQuint));
    c.setAnimationDuration(0.5f);
    c.setAnimationEasing(kLinear);
    EXPECT_DOUBLE_EQ(c.effectiveDuration(), 0.5);
    EXPECT_EQ(c.effectiveEasing(), kLinear);
}

TEST_F(ToggleAnimatedTest, DrawerAcrossAHorizontalBoxAnimatesItself) {
    auto* row = place<QVBoxLayout>(panel, {0, 0, 300, 40});
    QVToggleContainer* c = makeContainer(row, QVToggleContainer::kDrawerTop, {0, 0, 100, 40});
    // The row lays its children out along x, while a top drawer changes its height. The box has no
    // part in that direction, so the drawer runs its own animation.
    EXPECT_FALSE(c->isLayoutAnimated());
    // Easing and duration are set before the value, because the change of value starts the
    // animation.
    c->setAnimationEasing(kLinear);
    c->setAnimationDuration(1.0f);
    c->setValue(0);
    frames(0.5, 1);
    EXPECT_NEAR(c->getToggleProgress(), 0.5, 1e-6);
    PreferredSize size;
    c->calculatePreferredSize(size, AvailableSize{});
    // Half of the content's 40. The width is not the drawer's direction and stays at 100.
    EXPECT_EQ(size.prefHeight, 20);
    EXPECT_EQ(size.prefWidth, 100);
    // The near-side drawer slides its content up by what is closed.
    EXPECT_EQ(c->getChildTranslation().y, -20);
    DrawList list;
    PaintProps props;
    c->onPaintChildren(list, props);
    // Painting a partly open drawer must restore as many states as it saves, or what is painted
    // next would inherit the drawer's settings.
    EXPECT_EQ(list.saveDepth, 0);
    // Together with the first frame this makes 1.1 seconds, past the duration of 1, so the
    // animation is certain to end.
    frames(0.6, 1);
    EXPECT_DOUBLE_EQ(c->getToggleProgress(), 0.0);
    // Invisible, not gone, unlike a drawer that its box animates along the box's own axis: that
    // one ends as kGone in the column test.
    EXPECT_EQ(c->getVisibility(), QVWidget::kInvisible);
    c->calculatePreferredSize(size, AvailableSize{});
    EXPECT_EQ(size.prefHeight, 0);
}

// A drawer that animates itself in a row of a column: each step's layout
// request reaches the column, so the row follows the drawer's height.
TEST_F(ToggleAnimatedTest, ARowInAColumnFollowsItsSelfAnimatedDrawer) {
    auto* column = place<QVBoxLayout>(panel, {0, 0, 300, 200});
    column->setAxis(QVBoxLayout::kAxisY);
    auto* row = new QVBoxLayout(QVBoxLayout::kAxisX);
    column->insertChild(row, 0, nullptr, 0);
    QVToggleContainer* c = makeContainer(row, QVToggleContainer::kDrawerTop, {0, 0, 100, 40});
    c->setAnimationEasing(kLinear);
    c->setAnimationDuration(1.0f);
    // A first layout gives the row its open height of 40, so that a later 20 can only come from
    // the drawer.
    root()->layoutWindowTree();
    ASSERT_EQ(row->getRect().height, 40);
    c->setValue(0);
    frames(0.5, 1);
    // A frame advances the progress and asks for layout; the rectangles change when the layout
    // pass runs.
    root()->layoutWindowTree();
    EXPECT_EQ(row->getRect().height, 20) << "half closed";
    frames(0.6, 1);
    root()->layoutWindowTree();
    EXPECT_EQ(row->getRect().height, 0) << "closed";
}

TEST_F(ToggleAnimatedTest, FarSideDrawerKeepsItsContentAndCutsIt) {
    QVToggleContainer* c = makeContainer(panel, QVToggleContainer::kDrawerBottom, {0, 0, 100, 40});
    c->setAnimationEasing(kLinear);
    c->setAnimationDuration(1.0f);
    c->setValue(0);
    frames(0.25, 1);
    // A quarter of the time has passed, so 75 percent is open: 30 of 40. The panel is no box
    // layout, so the test sets the size a parent would give.
    c->setRect({0, 0, 100, 30});
    EXPECT_EQ(c->getChildTranslation().y, 0); // 30 high, 30 open
    // The content keeps its full 40 and does not move; the 10 pixels beyond the container's edge
    // are cut off.
    EXPECT_EQ(c->firstChild()->getRect().height, 40);
}

TEST_F(ToggleAnimatedTest, AnOvershootingEasingStretchesTheContent) {
    QVToggleContainer* c = makeContainer(panel, QVToggleContainer::kDrawerTop, {0, 0, 100, 40});
    // Closes at once although the fixture animates, so the opening below starts from a finished
    // closed state. The begin and end calls must stay paired, or the opening would be instant too.
    beginInstantAnimations(true);
    c->setValue(0);
    endInstantAnimations();
    // This easing runs beyond 1 before it settles, which is the case under test.
    c->setAnimationEasing(int32_t(jx::Easing::EaseOutBack));
    c->setAnimationDuration(1.0f);
    c->setValue(1);
    bool overshot = false;
    for (int i = 0; i < 20; ++i) {
        frames(0.05, 1);
        const double p = c->getToggleProgress();
        // Frames before and after the overshoot say nothing about stretching. The flag makes sure
        // that at least one frame got past this line, since the checks below would otherwise never
        // run.
        if (p <= 1.0) continue;
        overshot = true;
        // The size a parent would give at this progress: at 1.1 the drawer is 44 high. The content
        // must fill those 44 without being shifted, so no gap opens at its edge.
        const int32_t height = int32_t(std::lround(40 * p));
        c->setRect({0, 0, 100, height});
        EXPECT_EQ(c->firstChild()->getRect().height, height);
        EXPECT_EQ(c->getChildTranslation().y, 0);
    }
    EXPECT_TRUE(overshot);
    EXPECT_EQ(c->getVisibility(), QVWidget::kVisible);
}

TEST_F(ToggleAnimatedTest, DrawerAlongAVerticalBoxIsSizedByTheBox) {
    auto* column = place<QVBoxLayout>(panel, {0, 0, 100, 80});
    column->setAxis(QVBoxLayout::kAxisY);
    QVToggleContainer* c = makeContainer(column, QVToggleContainer::kDrawerTop, {0, 0, 100, 40});
    // The second content fills the other half: 40 + 40 is the column's 80, so both fit at full
    // size before the drawer starts to close.
    column->insertChild(new Content, 1, nullptr, 0);
    column->relayoutAtSize();
    // The column lays out along y, the same direction in which a top drawer closes, so here the
    // box does the animating.
    ASSERT_TRUE(c->isLayoutAnimated());
    c->setAnimationEasing(kLinear);
    c->setAnimationDuration(1.0f);
    c->setValue(0);
    frames(0.5, 1);
    column->relayoutAtSize();
    // The tolerance is much wider than for the drawer that animates itself, where it is 1e-6.
    EXPECT_NEAR(c->getToggleProgress(), 0.5, 0.05);
    EXPECT_LT(c->getRect().height, 40);
    // The content keeps the full open size while the box shrinks the container. The shift is the
    // difference: 20 visible of 40 gives -20, so the lower end of the content shows.
    EXPECT_EQ(c->firstChild()->getRect().height, c->getFullSize());
    EXPECT_EQ(c->getChildTranslation().y, c->getRect().height - c->getFullSize());
    frames(0.6, 1);
    column->relayoutAtSize();
    EXPECT_EQ(c->getVisibility(), QVWidget::kGone);
    EXPECT_DOUBLE_EQ(c->getToggleProgress(), 0.0);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

using ToggleTextTest = AnimatedWidgetsTest;

TEST_F(ToggleTextTest, ReadStateNeverAnimatesAndEasingNamesMatchExactly) {
    // The fixture has animations on, so a value set in the usual way would start one. Reading the
    // closed state from text has to apply it at once, which the opacity of 0 and the missing
    // animation show.
    auto* c = jx::typedObjectCast<QVToggleContainer>(load("QVToggleContainer\n"
                                                          "\ttoggle opacity\n"
                                                          "\tvalue 0\n"
                                                          "\tanimation-easing EaseOutBack\n"
                                                          "\tanimation-duration 0.5\n"
                                                          "\talways-clip true\n"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getToggle(), QVToggleContainer::kOpacity);
    EXPECT_EQ(c->getValue(), 0);
    EXPECT_EQ(c->opacity, 0.0f);
    EXPECT_EQ(WidgetAnimations::findAnimation(c), nullptr);
    EXPECT_EQ(c->getAnimationEasing(), int32_t(jx::Easing::EaseOutBack));
    EXPECT_FLOAT_EQ(c->getAnimationDuration(), 0.5f);
    EXPECT_TRUE(c->getAlwaysClip());

    // The lower-case easing name matches nothing and leaves the easing at 0, the "not set" value.
    // Without a "toggle" line the default drawer mode applies, so value 0 makes the container gone
    // and not transparent.
    auto* d = jx::typedObjectCast<QVToggleContainer>(load("QVToggleContainer\n"
                                                          "\tvalue 0\n"
                                                          "\tanimation-easing easeoutback\n"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getToggle(), QVToggleContainer::kDrawerTop);
    EXPECT_EQ(d->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(d->getAnimationEasing(), 0);
}

TEST_F(ToggleTextTest, ClassTableRowsAndTheOmittedZeroDuration) {
    const WidgetFactoryEntry* e = processWidgetFactories().findFactory("QVToggleContainer");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 3);
    EXPECT_EQ(e->properties, toggleContainerPropertyTable());
    QVToggleContainer c;
    PropertyTable* table = c.getProperties();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, toggleContainerPropertyTable());
    EXPECT_EQ(table->category(), PropertyTable::kCategoryOnOff);
    PropertyView view = makePropertyView(&c);
    struct Row {
        const char* key;
        const char* display;
    } rows[] = {{"toggle", "Toggle"},
                {"invert", "Invert"},
                {"animation-easing", "Easing"},
                {"animation-duration", "Animation Duration"},
                {"always-clip", "Always Clip"}};
    for (const Row& r : rows) {
        const int32_t i = view.ownProperties->findByName(jx::StringView(r.key));
        // A name that is not found gives a negative index. This has to be fatal, because the next
        // line converts the index to unsigned.
        ASSERT_GE(i, 0) << r.key;
        const PropertyBase& p = *view.ownProperties->at(uint32_t(i));
        EXPECT_EQ(std::string(p.displayName().data(), p.displayName().size()), r.display);
        EXPECT_FALSE(p.description().empty());
        // Only the duration declares a default: the others always have a value.
        EXPECT_EQ(p.isDefaultValue(view.context.withProperty(&p, 0)),
                  std::string(r.key) == "animation-duration")
            << r.key;
    }
    const int32_t i = view.ownProperties->findByName(jx::StringView("animation-duration"));
    const PropertyBase& duration = *view.ownProperties->at(uint32_t(i));
    // A value other than 0 is no longer the default, so the row stops counting as one to leave
    // out.
    c.setAnimationDuration(0.25f);
    EXPECT_FALSE(duration.isDefaultValue(view.context.withProperty(&duration, 0)));
    const int32_t t = view.ownProperties->findByName(jx::StringView("toggle"));
    const PropertyBase& toggle = *view.ownProperties->at(uint32_t(t));
    jx::ImmutableString text;
    // Set after the view was made: the property reads the container when asked and turns the mode
    // into its text name.
    c.setToggle(QVToggleContainer::kDrawerRight);
    toggle.getValueText(view.context.withProperty(&toggle, 0), text, false);
    EXPECT_EQ(std::string(text.data(), text.size()), "drawer-right");
}

} // namespace
} // namespace qv::test
