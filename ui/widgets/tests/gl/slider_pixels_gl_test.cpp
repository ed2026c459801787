// The slider's filled track as the user sees it: painted by the paint
// pass, replayed by the GL renderer headless and read back. The track is
// as thick as the range part's style says, centred across the slider.
#include <gtest/gtest.h>

#include "ui/css/style_loading.h"
#include "ui/css/tests/gl/widget_gl_fixture.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/widgets_library.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

constexpr const char* kSheet = "QVSliderRange { background-color: #ff0000; pref-height: 6px } "
                               "QVSlider.axis-y QVSliderRange { pref-width: 4px }";

class SliderOnGL : public test::WidgetsOnGL {
protected:
    void SetUp() override {
        WidgetsOnGL::SetUp();
        if (IsSkipped() || HasFailure()) return;
        installStandardWidgetTypes();
        ASSERT_TRUE(
            css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), kSheet, 1));
    }
    QVSlider* show(const jx::Rect& r, int32_t axis) {
        auto* s = new QVSlider;
        root.insertChild(s, 0, nullptr, 0);
        s->setAxis(axis);
        s->setRect(r);
        s->setValue(0.5, false);
        root.resolveStyle();
        root.layoutWindowTree();
        paintAndCapture();
        return s;
    }
    // The red pixels on a line (x = line when vertical, else y = line) from
    // one coordinate to another, and where they start.
    struct Run {
        int32_t count = 0, first = -1;
    };
    Run redAcross(int32_t line, int32_t from, int32_t to, bool vertical) const {
        Run run;
        for (int32_t i = from; i < to; ++i) {
            const Rgba p = vertical ? at(line, i) : at(i, line);
            if (!near(p, {255, 0, 0, 255})) continue;
            if (run.first < 0) run.first = i;
            ++run.count;
        }
        return run;
    }
};

TEST_F(SliderOnGL, TheFilledTrackIsAsThickAsItsStyleSays) {
    struct Case {
        int32_t axis;
        jx::Rect rect;
        int32_t thickness;
    };
    const Case cases[] = {
        {0, {20, 40, 216, 20}, 6},  // pref-height across a horizontal slider
        {1, {300, 40, 20, 216}, 4}, // pref-width across a vertical one
    };
    for (const Case& c : cases) {
        QVSlider* s = show(c.rect, c.axis);
        const bool horizontal = c.axis == 0;
        // A line across the filled part, near the minimum end.
        const int32_t along = horizontal ? c.rect.x + 10 : c.rect.y + c.rect.height - 10;
        const int32_t from = horizontal ? c.rect.y : c.rect.x;
        const int32_t cross = horizontal ? c.rect.height : c.rect.width;
        const Run run = redAcross(along, from - 2, from + cross + 2, horizontal);
        EXPECT_EQ(run.count, c.thickness) << "axis " << c.axis;
        EXPECT_EQ(run.first, from + (cross - c.thickness) / 2) << "centred, axis " << c.axis;
        root.removeChild(s, 0);
        delete s;
    }
}

} // namespace
} // namespace qv
