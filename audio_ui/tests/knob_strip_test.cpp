// A knob in strip mode on a real sheet: the style names a strip image, the
// knob takes one frame's size, stops the box painter from drawing the strip
// as its background and draws the frame of its value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_ui/knob.h"
#include "audio_ui/sprite_button.h"
#include "render/bitmap_fragments.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"

namespace qv {
namespace {

// The image-region draws of a list: source rectangle and destination.
struct RegionDraw {
    float dest[4], source[4];
};

std::vector<RegionDraw> regionDraws(const test::RecordingList& rec) {
    std::vector<RegionDraw> out;
    rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
        const uint32_t first = op == kOpRegionImageRegion ? 4 : op == kOpTextureImageRegion ? 6 : 0;
        if (!first) return;
        RegionDraw d{};
        for (int i = 0; i < 4; ++i) d.dest[i] = readField<float>(p, first + 4 * i);
        for (int i = 0; i < 4; ++i) d.source[i] = readField<float>(p, first + 16 + 4 * i);
        out.push_back(d);
    });
    return out;
}

class KnobStrip : public ::testing::Test {
protected:
    void SetUp() override {
        css::installStyleEngine();
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.rect = {0, 0, 400, 400};
        knob = new QVKnob();
        root.insertChild(knob, 0, nullptr, 0);
        knob->setCssClass(jx::ImmutableString("strip"));
        holder.ensureOwnContext(root);
        ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                            ".strip { background-image: url(strip.png) }", 1));
    }
    void TearDown() override {
        delete knob;
        holder.detach(root);
    }
    // A strip image of the given size under the sheet's url.
    void addStrip(int32_t w, int32_t h) {
        std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFF336699u);
        ImageFragmentTable* table = holder.context->imageTable();
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->addFromPixels(QVID("strip.png").value, packImageSize(w, h), w * 4, pixels.data(), 0),
                  nullptr);
    }
    std::vector<RegionDraw> paintAt(double value) {
        knob->setValueDouble(value);
        rec.list.clear();
        PaintProps props;
        knob->onPaint(rec.list, props);
        return regionDraws(rec);
    }

    ScopedWidgetContext scoped;
    test::RecordingList rec;
    QVWidget root;
    css::StyleContextHolder holder;
    QVKnob* knob = nullptr;
};

TEST_F(KnobStrip, OneColumnStripOfTenFrames) {
    addStrip(64, 640);
    root.resolveStyle();
    ASSERT_NE(knob->getStyleImage(), nullptr);
    EXPECT_TRUE(knob->flags & QVWidget::kNoBackground);
    const LayoutParams* lp = knob->getLayoutParams();
    ASSERT_NE(lp, nullptr);
    EXPECT_EQ(lp->prefWidth, 64);
    EXPECT_EQ(lp->minHeight, 64);
    EXPECT_EQ(lp->maxHeight, 64);
    knob->setRect({10, 10, 64, 64});
    struct Case {
        double value;
        float sourceY;
    };
    // Frames run 0..9: trunc(p x 9 + 0.5).
    for (Case c : {Case{0.0, 0}, Case{0.5, 320}, Case{1.0, 576}, Case{0.16, 64}, Case{0.17, 128}}) {
        const std::vector<RegionDraw> draws = paintAt(c.value);
        ASSERT_EQ(draws.size(), 1u) << c.value;
        EXPECT_EQ(draws[0].source[0], 0) << c.value;
        EXPECT_EQ(draws[0].source[1], c.sourceY) << c.value;
        EXPECT_EQ(draws[0].source[2], 64);
        EXPECT_EQ(draws[0].source[3], 64);
        EXPECT_EQ(draws[0].dest[2], 64);
    }
}

TEST_F(KnobStrip, TwoColumnsRunDownEachColumnFirst) {
    addStrip(128, 384);
    knob->setStripColumns(2);
    root.resolveStyle();
    knob->setRect({0, 0, 64, 64});
    // 2 x (384 / 64) = 12 frames in 6 rows; frame 7 is column 1, row 1.
    const std::vector<RegionDraw> draws = paintAt(7.0 / 11.0);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].source[0], 64);
    EXPECT_EQ(draws[0].source[1], 64);
    EXPECT_EQ(knob->getLayoutParams()->prefHeight, 64);
}

// The layout parameters are the frame's size at every scale; when the
// layout asks before any style change was reported, the knob sizes itself
// to one frame.
TEST_F(KnobStrip, FrameSizeAtEveryScaleAndFirstMeasure) {
    addStrip(64, 640);
    root.resolveStyle();
    ASSERT_EQ(knob->getLayoutParams()->prefWidth, 64);
    for (float scale : {2.0f, 1.5f, 1.0f}) {
        knob->setScale(scale, false);
        const LayoutParams* lp = knob->getLayoutParams();
        ASSERT_NE(lp, nullptr);
        EXPECT_EQ(lp->minWidth, 64) << scale;
        EXPECT_EQ(lp->prefWidth, 64) << scale;
        EXPECT_EQ(lp->maxWidth, 64) << scale;
        EXPECT_EQ(lp->minHeight, 64) << scale;
        EXPECT_EQ(lp->prefHeight, 64) << scale;
        EXPECT_EQ(lp->maxHeight, 64) << scale;
    }

    // A knob whose style arrived without a style-change report (created
    // into an already styled tree) learns its size on the first measure.
    knob->clearLayoutParams();
    PreferredSize size;
    knob->calculateLayoutConstraints(size, AvailableSize{});
    ASSERT_NE(knob->getLayoutParams(), nullptr);
    EXPECT_EQ(knob->getLayoutParams()->prefWidth, 64);
    knob->calculateLayoutConstraints(size, AvailableSize{});
    EXPECT_EQ(size.prefWidth, 64);
    EXPECT_EQ(size.prefHeight, 64);
}

TEST_F(KnobStrip, WithoutTheImageNothingIsDrawnAndTheBackgroundStays) {
    root.resolveStyle(); // the url names no image that could be had
    EXPECT_EQ(knob->getStyleImage(), nullptr);
    EXPECT_FALSE(knob->flags & QVWidget::kNoBackground);
    EXPECT_EQ(knob->getLayoutParams(), nullptr);
    knob->setRect({0, 0, 64, 64});
    EXPECT_TRUE(paintAt(0.5).empty());
}

TEST_F(KnobStrip, ASpriteButtonDrawsTheHalfOfItsState) {
    auto* button = new QVSpriteButton();
    root.insertChild(button, 0, nullptr, 0);
    button->setCssClass(jx::ImmutableString("strip"));
    addStrip(40, 80);
    root.resolveStyle();
    button->setRect({100, 0, 40, 40});
    EXPECT_TRUE(button->flags & QVWidget::kNoBackground);
    ASSERT_NE(button->getLayoutParams(), nullptr);
    EXPECT_EQ(button->getLayoutParams()->prefHeight, 40) << "one of two frames";
    for (int32_t value : {0, 1}) {
        button->setValue(value);
        rec.list.clear();
        PaintProps props;
        button->onPaint(rec.list, props);
        const std::vector<RegionDraw> draws = regionDraws(rec);
        ASSERT_EQ(draws.size(), 1u) << value;
        EXPECT_EQ(draws[0].source[1], value ? 40.0f : 0.0f) << "the off half, then the on half";
        EXPECT_EQ(draws[0].source[3], 40.0f);
    }
    delete button;
}

} // namespace
} // namespace qv
