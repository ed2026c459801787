// Styled boxes painted by the CSS box painter, replayed by the GL renderer
// headless and read back.
#include <gtest/gtest.h>

#include <vector>

#include "render/bitmap_fragments.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/css/css_box_paint.h"
#include "ui/css/css_parser.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "widget_gl_fixture.h"

namespace qv::css {
namespace {

using test::GLTest;
using test::near;

ComputedStyle borderedBox() {
    ComputedStyle s;
    s.backgroundColor = 0xFF996633u; // #336699
    s.backgroundClip = kKwBorderBox;
    s.borderTopWidth = s.borderRightWidth = s.borderBottomWidth = s.borderLeftWidth = 2;
    s.borderTopStyle = s.borderRightStyle = s.borderBottomStyle = s.borderLeftStyle = kKwSolid;
    s.borderTopColor = s.borderRightColor = s.borderBottomColor = s.borderLeftColor = 0xFF0000FFu;
    s.borderTopLeftRadius = s.borderTopRightRadius = s.borderBottomRightRadius = s.borderBottomLeftRadius =
        10;
    return s;
}

TEST_F(GLTest, ARoundedBorderedBoxShowsItsColoursAndKeepsTheCorner) {
    setSize(120, 70);
    viewport.clearColor = 0xFF000000u;
    const ComputedStyle s = borderedBox();
    paintStyledBox(list(), {0, 0, 100, 50}, &s, 1);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(50, 25), {0x33, 0x66, 0x99, 255}));
    EXPECT_TRUE(near(at(0, 25), {255, 0, 0, 255}, 40)) << "left border";
    EXPECT_TRUE(near(at(1, 25), {255, 0, 0, 255}, 40)) << "left border";
    EXPECT_TRUE(near(at(0, 0), {0, 0, 0, 255}, 8)) << "the rounded corner keeps the clear colour";
}

TEST_F(GLTest, ABlurredShadowDarkensBelowTheBoxOnly) {
    setSize(80, 60);
    viewport.clearColor = 0xFFFFFFFFu;
    ComputedStyle s;
    s.backgroundColor = 0xFFFFFFFFu;
    ShadowValue shadow;
    shadow.offsetY = 4, shadow.blur = 4, shadow.color = 0xFF000000u;
    s.boxShadows = &shadow, s.boxShadowCount = 1;
    paintStyledBox(list(), {10, 10, 50, 20}, &s, 1);
    ASSERT_TRUE(capture());
    EXPECT_LT(at(35, 31).r, 200) << "just below the box";
    EXPECT_LT(at(35, 32).r, at(35, 36).r + 1) << "fading downwards";
    EXPECT_TRUE(near(at(35, 5), {255, 255, 255, 255}, 3)) << "above the box";
    EXPECT_TRUE(near(at(35, 20), {255, 255, 255, 255}, 3)) << "the box itself";
}

TEST_F(GLTest, ARepeatedImageTilesFromTheBoxOrigin) {
    setSize(64, 48);
    viewport.clearColor = 0xFF000000u;
    std::vector<uint32_t> pattern(16);
    for (uint32_t i = 0; i < 16; ++i) pattern[i] = 0xFF000000u | (i * 16) | ((255 - i * 16) << 8);
    ImageFragmentTable images;
    ASSERT_NE(images.addFromPixels(9, packImageSize(4, 4), 16, pattern.data(), kPlaceAtlas), nullptr);
    ComputedStyle s;
    s.backgroundImage = 9;
    s.backgroundRepeat = kKwRepeat;
    s.backgroundClip = kKwBorderBox;
    paintStyledBox(list(), {8, 8, 16, 12}, &s, &images, 1);
    ASSERT_TRUE(capture());
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {3, 2}, {5, 1}, {10, 7}, {15, 11}}) {
        const uint32_t p = pattern[size_t((y % 4) * 4 + x % 4)];
        EXPECT_TRUE(near(at(8 + x, 8 + y), {int(p & 0xFF), int((p >> 8) & 0xFF), 0, 255}, 3))
            << "tile pixel " << x << ", " << y;
    }
    EXPECT_TRUE(near(at(7, 7), {0, 0, 0, 255})) << "outside the box";
    images.releaseAll();
}

} // namespace
} // namespace qv::css

namespace qv::css {
namespace {

// A real sheet on an engine context, the widget core's style and paint
// passes into the viewport's list, and the GL renderer's frame.
TEST_F(GLTest, AWidgetStyledByASheetIsPaintedByThePaintPass) {
    installStyleEngine();
    setSize(120, 70);
    viewport.clearColor = 0xFF000000u;
    ScopedWidgetContext scoped;
    QVWidget root;
    StyleContextHolder holder;
    auto* box = new QVWidget;
    root.flags2 |= QVWidget::kOwnStyleContext;
    root.insertChild(box, 0, nullptr, 0);
    box->setCssClass(jx::ImmutableString("box"));
    holder.ensureOwnContext(root);
    ASSERT_TRUE(loadStyleSheetText(static_cast<EngineStyleContext*>(holder.context),
                                   ".box { background-color: #336699; border: 2px solid #ff0000; "
                                   "border-radius: 10px; background-clip: border-box }",
                                   1));
    root.setRect({0, 0, 120, 70});
    box->setRect({0, 0, 100, 50});
    root.resolveStyle();
    PaintProps props;
    root.paintRoot(list(), props);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(50, 25), {0x33, 0x66, 0x99, 255}));
    EXPECT_TRUE(near(at(0, 25), {255, 0, 0, 255}, 40));
    EXPECT_TRUE(near(at(1, 25), {255, 0, 0, 255}, 40));
    EXPECT_TRUE(near(at(0, 0), {0, 0, 0, 255}, 8));
    delete box;
    holder.detach(root);
}

class FocusRingOnGL : public test::WidgetsOnGL {
protected:
    void SetUp() override { setUpRoot(120, 80); }
};

// A widget focused from the keyboard shows the theme's focus ring: a solid
// line of its colour and width, at its distance outside the box, with the
// gap between them left as it was.
TEST_F(FocusRingOnGL, AKeyboardFocusedWidgetShowsTheThemesOutline) {
    auto* field = new QVWidget;
    field->flags |= QVWidget::kFocusable;
    root.insertChild(field, 0, nullptr, 0);
    field->setRect({30, 20, 40, 20});
    root.resolveStyle();
    ASSERT_TRUE(QVWidget::setFocusedWidget(field, QVWidget::kFocusReasonTab));
    QVWidget::setFocusVisible(true);
    paintAndCapture();
    // The default theme: #f83931, 2 pixels wide, 1 pixel outside.
    const test::Rgba ring{0xf8, 0x39, 0x31, 255}, black{0, 0, 0, 255};
    const test::PixelProbe probes[] = {
        {28, 30, ring, "left side of the ring"}, {27, 30, ring, "left side, outer pixel"},
        {29, 30, black, "gap left of the box"},  {30, 30, black, "the box's own edge"},
        {26, 30, black, "beyond the ring"},      {50, 18, ring, "top side of the ring"},
        {50, 19, black, "gap above the box"},    {71, 30, ring, "right side of the ring"},
        {70, 30, black, "gap right of the box"}, {50, 41, ring, "bottom side of the ring"},
        {50, 40, black, "gap below the box"},    {50, 30, black, "inside the box"},
    };
    for (const auto& p : probes) EXPECT_TRUE(near(at(p.x, p.y), p.colour, 24)) << p.what;
    QVWidget::setFocusVisible(false);
    QVWidget::setFocusedWidget(nullptr, 0);
}

} // namespace
} // namespace qv::css

namespace qv::css {
namespace {

class SiblingHoverOnGL : public test::WidgetsOnGL {
protected:
    void SetUp() override { setUpRoot(120, 60); }
};

// A widget with a hover rule of its own and a rule that reads its earlier
// sibling's hover shows its own hover look when the pointer is over it
// alone, and its plain look again when the pointer leaves.
TEST_F(SiblingHoverOnGL, HoveringTheSubjectAlonePaintsItsHoverStyle) {
    auto* a = new QVWidget;
    auto* b = new QVWidget;
    root.insertChild(a, 0, nullptr, 0);
    root.insertChild(b, 0, nullptr, 0); // after a
    a->setCssClass(jx::ImmutableString("a"));
    b->setCssClass(jx::ImmutableString("b"));
    ASSERT_TRUE(loadStyleSheetText(static_cast<EngineStyleContext*>(holder.context),
                                   ".a { background-color: #808080 } .b { background-color: #ff0000 } "
                                   ".b:hover { background-color: #0000ff } "
                                   ".a:hover + .b { border-top: 3px solid #00ff00 }",
                                   1));
    a->setRect({0, 0, 50, 40});
    b->setRect({60, 0, 50, 40});
    const test::Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255},
        grey{128, 128, 128, 255};
    const struct {
        QVWidget* hovered;
        test::PixelProbe probes[2];
    } steps[] = {
        {nullptr, {{85, 20, red, "not hovered"}, {85, 1, red, "no sibling hover"}}},
        {b, {{85, 20, blue, "hovered alone"}, {25, 20, grey, "the sibling stays as it was"}}},
        {a, {{85, 1, green, "the sibling's hover reaches b"}, {25, 20, grey, "a has no hover look"}}},
        {nullptr, {{85, 20, red, "left again"}, {85, 1, red, "left again"}}},
    };
    for (const auto& step : steps) {
        QVWidget::setHoveredWidget(step.hovered, false);
        root.resolveStyle();
        paintAndCapture();
        for (const auto& p : step.probes) EXPECT_TRUE(near(at(p.x, p.y), p.colour, 8)) << p.what;
    }
}

} // namespace
} // namespace qv::css
