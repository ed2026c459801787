// The panel-like document drawn as vector paths by the SVG widget on the
// GL renderer, read back and compared with librsvg's picture of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "render/gl/tests/gl_fixture.h"
#include "ui/image/svg_widget.h"
#include "ui/image/tests/image_test_support.h"
#include "ui/image/tests/svg_reference_support.h"
#include "ui/style/paint_props.h"

namespace qv {
namespace {

// Draws one SVG document twice, once by the widget's onPaint into the fixture's command list and
// once by librsvg, then compares the two pixel buffers. The text is read from disk once and feeds
// both sides: a mounted file for the widget, the string itself for the reference.
class SvgWidgetReference : public test::GLTest {};

TEST_F(SvgWidgetReference, PanelOnTheGLRendererMatchesLibrsvg) {
    if (test::kThreadSanitizer) GTEST_SKIP() << "librsvg is not built for the thread sanitizer";
    std::ifstream in(KMO_SVG_FIXTURES "/panel.svg", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    // A file that could not be opened also reads as an empty string, so it stops here.
    ASSERT_FALSE(text.empty());
    test::MountedFiles files;
    files.add("/panel.svg", std::vector<uint8_t>(text.begin(), text.end()));
    QVSVGWidget widget;
    widget.setFilePath(jx::ImmutableString("/panel.svg"));
    ASSERT_NE(widget.document, nullptr);
    widget.QVWidget::setScale(0.5f, true);
    // The 0.5 repeats the scale given to the widget; change both together, or the drawing and the
    // reference differ in size.
    const int w = int(std::lround(widget.document->width * 0.5));
    const int h = int(std::lround(widget.document->height * 0.5));
    setSize(w, h);
    viewport.clearColor = 0;
    widget.rect = {0, 0, w, h};
    PaintProps props;
    widget.onPaint(list(), props);
    ASSERT_TRUE(capture());
    std::vector<uint8_t> ref;
    ASSERT_TRUE(test::renderReference(text, w, h, ref));
    const test::Difference d = test::compare(pixels, ref);
    std::printf("panel on GL  mean %.3f  far %.4f%%  alpha %.4f\n", d.meanAbs, d.farFraction * 100,
                d.alphaRatio);
    EXPECT_LE(d.meanAbs, 3.0);
    EXPECT_NEAR(d.alphaRatio, 1.0, 0.02);
}

} // namespace
} // namespace qv
