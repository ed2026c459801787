// Search highlights as the user sees them: a log row's text area painted
// through the GL renderer and read back. Every match is a translucent
// band behind its bytes, the current one a stronger colour; text outside
// the matches keeps the background.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/gl/tests/gl_fixture.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/text_area.h"
#include "ui/text/text_draw.h"

namespace qv {
namespace {

class LogHighlightOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    void TearDown() override {
        delete area;
        area = nullptr;
        GLTest::TearDown();
    }
    // The x of a byte offset in the area's first line.
    float xOf(int32_t offset) {
        TextDrawParams p;
        area->initDrawParams(p);
        const std::string text(area->shownText().sv());
        return float(area->padding[0]) + measureText(p, jx::StringView(text.data(), size_t(offset)));
    }
    // The band's colour over the black background (0xAABBGGRR).
    static test::Rgba over(uint32_t c) {
        const float a = float(c >> 24) / 255.0f;
        return {int(std::lround(float(c & 0xFF) * a)), int(std::lround(float((c >> 8) & 0xFF) * a)),
                int(std::lround(float((c >> 16) & 0xFF) * a)), 255};
    }
    test::LabelFonts fonts;
    QVTextArea* area = nullptr;
};

TEST_F(LogHighlightOnGL, MatchesShowAsBandsAndTheCurrentOneStandsOut) {
    setSize(240, 32);
    viewport.clearColor = 0xFF000000u;
    area = new QVTextArea();
    area->setRect({0, 0, 240, 32});
    area->setTextFormat(kTextFormatAnsi);
    area->setText(jx::ImmutableString("\x1b[33mneedle hay needle\x1b[0m"));
    area->updateFont();
    area->ensureLines();
    ASSERT_EQ(std::string(area->shownText().sv()), "needle hay needle");
    area->addHighlightRange(0, 6, false);
    area->addHighlightRange(11, 17, true);
    PaintProps props;
    props.textColor = 0xFFFFFFFFu;
    props.textRenderMode = 1;
    area->onPaint(list(), props);
    ASSERT_TRUE(capture());
    // The top pixel row of the line lies above the glyphs.
    const int y = area->padding[1] + 1;
    const int first = int(std::lround((xOf(0) + xOf(6)) / 2));
    const int current = int(std::lround((xOf(11) + xOf(17)) / 2));
    const int between = int(std::lround((xOf(7) + xOf(10)) / 2));
    EXPECT_TRUE(test::near(at(first, y), over(QVTextArea::kHighlightColour), 3));
    EXPECT_TRUE(test::near(at(current, y), over(QVTextArea::kCurrentHighlightColour), 3));
    EXPECT_TRUE(test::near(at(between, y), {0, 0, 0, 255}, 3)) << "no band between the matches";
    EXPECT_TRUE(test::near(at(236, y), {0, 0, 0, 255}, 3));
    area->clearHighlightRanges();
    area->onPaint(list(), props);
}

} // namespace
} // namespace qv
