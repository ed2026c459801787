// The sprites the panel controls cut from their sheet: a sheet of our own
// under the "ost-controls" class, painted into a recording draw list.
#include <gtest/gtest.h>

#include <vector>

#include "app/process_env.h"
#include "instrument_ui/panel_controls.h"
#include "render/bitmap_fragments.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"

namespace qv {
namespace {

// A fill leaves source at zero, and an image draw leaves colour at zero.
struct Draw {
    uint32_t op;
    float dest[4], source[4];
    uint32_t colour;
};

// Keeps fills and the two image operations in recorded order and drops other records, so the size
// checks below count just these.
std::vector<Draw> drawsOf(const test::RecordingList& rec) {
    std::vector<Draw> out;
    rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
        Draw d{op, {}, {}, 0};
        if (op == kOpFillRect) {
            for (int i = 0; i < 4; ++i) d.dest[i] = readField<float>(p, 4 * i);
            d.colour = readField<uint32_t>(p, 16);
            out.push_back(d);
            return;
        }
        // Payload offset of the first rectangle; zero doubles as "not an image draw". With 4, dest
        // takes bytes 4 to 19 and source 20 to 35; with 6, both lie two bytes later.
        const uint32_t first = op == kOpRegionImageRegion ? 4 : op == kOpTextureImageRegion ? 6 : 0;
        if (!first) return;
        for (int i = 0; i < 4; ++i) d.dest[i] = readField<float>(p, first + 4 * i);
        for (int i = 0; i < 4; ++i) d.source[i] = readField<float>(p, first + 16 + 4 * i);
        out.push_back(d);
    });
    return out;
}

// The sheet row a draw's source rectangle is, -1 for none.
int32_t rowOf(const Draw& d) {
    // Only the vertical position and height are compared, so the column is not checked here.
    for (int32_t r = 0; r < kOstSpriteCount; ++r)
        if (d.source[1] == float(ostSprite(r).sy) && d.source[3] == float(ostSprite(r).sh)) return r;
    return -1;
}

class PanelSprites : public ::testing::Test {
protected:
    void SetUp() override {
        css::installStyleEngine();
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.rect = {0, 0, 2000, 1000};
        holder.ensureOwnContext(root);
        ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                            ".ost-controls { background-image: url(controls.png) }", 1));
        // The name must match the url in the sheet text. One flat colour is enough, since the
        // tests compare rectangles and not pixels.
        std::vector<uint32_t> pixels(size_t(320) * 6926, 0xFF336699u);
        ASSERT_NE(holder.context->imageTable()->addFromPixels(
                      QVID("controls.png").value, packImageSize(320, 6926), 320 * 4, pixels.data(), 0),
                  nullptr);
    }
    void TearDown() override {
        // The fixture owns these widgets, and they go while root still has its style context.
        for (QVWidget* w : made) delete w;
        holder.detach(root);
        holder.clear();
        // The released context goes now, while the shared sheet list lives.
        ProcessEnv::instance().destroyReleasedStyleContexts();
    }
    // Hands w to the fixture, which deletes it in TearDown. Style is resolved after the insertion
    // and the class, because the sheet rule needs both to reach the widget.
    template <class T> T* add(T* w, jx::Rect r) {
        root.insertChild(w, 0, nullptr, 0);
        w->addClass(QVID("ost-controls"));
        w->flags |= QVWidget::kNoBackground;
        made.push_back(w);
        root.resolveStyle();
        w->setRect(r);
        return w;
    }
    std::vector<Draw> paint(QVWidget* w) {
        // Without the clear, a second paint in one test would also return the draws of the first.
        rec.list.clear();
        PaintProps props;
        w->onPaint(rec.list, props);
        return drawsOf(rec);
    }

    ScopedWidgetContext scoped;
    test::RecordingList rec;
    QVWidget root;
    css::StyleContextHolder holder;
    std::vector<QVWidget*> made;
};

TEST_F(PanelSprites, FaderRowsAndTheDrawnCell) {
    struct Case {
        bool horizontal;
        uint32_t colour;
        bool black, volume;
        int32_t row;
    };
    // Black and volume override the colour: horizontal red is row 6 but 11 when black, vertical
    // red is row 8 but 10 as volume.
    for (Case c :
         {Case{true, OstSlider::kRed, true, false, 11}, Case{true, OstSlider::kYellow, false, false, 7},
          Case{true, OstSlider::kRed, false, false, 6}, Case{false, OstSlider::kBlue, false, false, 9},
          Case{false, OstSlider::kRed, false, true, 10}, Case{false, OstSlider::kRed, false, false, 8}}) {
        OstSlider s;
        s.horizontal = c.horizontal, s.colour = c.colour, s.black = c.black, s.volume = c.volume;
        EXPECT_EQ(s.spriteRow(), c.row);
    }
    // Horizontal, 800 x 40, travel 0.75 (value 1) .. 0.25: thumb 400 long at 0.5.
    auto* s = add(new OstSlider(), {0, 0, 800, 40});
    s->horizontal = true;
    // At value 0.5 the centre lies halfway between 0.75 and 0.25, so at 0.5 * 800 = 400 whichever
    // end is value 1.
    s->travelStart = 0.75, s->travelEnd = 0.25;
    s->setValueDouble(0.5);
    const std::vector<Draw> d = paint(s);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(rowOf(d[0]), 6);
    const OstSprite& r = ostSprite(6);
    // The body inside the cell has to measure 400 x 40, so the whole cell is scaled by the same
    // factor per axis and drawn centred on the thumb.
    const float w = 400 / r.bodyW * r.cellW, h = 40 / r.bodyH * r.cellH;
    EXPECT_FLOAT_EQ(d[0].dest[2], w);
    EXPECT_FLOAT_EQ(d[0].dest[3], h);
    EXPECT_FLOAT_EQ(d[0].dest[0] + w / 2, 400);
    EXPECT_FLOAT_EQ(d[0].dest[1] + h / 2, 20);
}

TEST_F(PanelSprites, CapRowsByStyleAndTheLampOnlyWhenOn) {
    auto* cap = add(new OstCap(), {0, 0, 60, 60});
    cap->kind = OstCap::kToggle;
    cap->setValueDouble(1);
    std::vector<Draw> d = paint(cap);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ((std::vector<float>(d[0].source, d[0].source + 4)), (std::vector<float>{0, 278, 278, 278}));
    for (int32_t style : {0, 1, 2}) {
        cap->style = style;
        cap->setValueDouble(0);
        // The row is style * 2, plus one when on: style 2 gives 4 and 5. Only the first draw is
        // looked at, so a lamp does not matter here.
        EXPECT_EQ(rowOf(paint(cap)[0]), style * 2);
        cap->setValueDouble(1);
        EXPECT_EQ(rowOf(paint(cap)[0]), style * 2 + 1);
    }
    // The style is still 2 from the loop, and this style draws a lamp after the switch.
    cap->setValueDouble(1);
    d = paint(cap);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(rowOf(d[1]), 13);
    cap->setValueDouble(0);
    cap->pressed = true;
    d = paint(cap);
    EXPECT_EQ(rowOf(d[0]), 5) << "pressed lights the switch";
    EXPECT_EQ(rowOf(d[1]), 12) << "but not the lamp";
}

TEST_F(PanelSprites, KeyRowsInFrontOfTheFill) {
    // Notes 41..52: F F# G G# A A# B C C# D D# E, the last key E.
    auto* keys = add(new OstKeys(nullptr, nullptr, nullptr, 41, 12), {0, 0, 70, 100});
    // The pressed key counts from the first note, so 2 is note 43, G; the external note is a note
    // number, so 42 is F#. Each moves its key one row on, to 21 and 23.
    keys->pressedKey = 2;
    keys->shownExternalNote = 42;
    const std::vector<Draw> d = paint(keys);
    ASSERT_EQ(d.size(), 13u);
    EXPECT_EQ(d[0].op, uint32_t(kOpFillRect));
    EXPECT_EQ(d[0].colour, 0xff121010u);
    // Whites must be drawn before blacks, which overlap them.
    std::vector<int32_t> rows;
    for (size_t i = 1; i < d.size(); ++i) rows.push_back(rowOf(d[i]));
    // White F G A B C D E, then the blacks F# G# A# C# D#.
    EXPECT_EQ(rows, (std::vector<int32_t>{18, 21, 20, 16, 18, 20, 14, 23, 22, 22, 22, 22}));
}

TEST_F(PanelSprites, NothingWithoutAnImage) {
    // This cap has no parent, class or sheet, and is not in the fixture's list because it lives on
    // the stack.
    OstCap cap;
    cap.setRect({0, 0, 40, 40});
    rec.list.clear();
    PaintProps props;
    cap.onPaint(rec.list, props);
    EXPECT_TRUE(drawsOf(rec).empty());
}

} // namespace
} // namespace qv
