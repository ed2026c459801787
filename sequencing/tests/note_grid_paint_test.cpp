// What the note grid's paint records: note fills by velocity, outlines,
// marks, names by row height and DPI, time lines, shading, layers, the
// selection range, the caret, the playhead and the rubber band.
#include <gtest/gtest.h>

#include "seq_fixture.h"
#include "sequencing/note_grid.h"

namespace qv::test {
namespace {

using seq::NoteGridModel;
// Ticks per sixteenth. It is 64-bit because sixteen of them, 3221225472, no longer fit in 32
// signed bits.
constexpr int64_t kSixteenth = 201326592;

// One recorded rectangle outline, its fields in the order in which strokes() reads them from the
// record.
struct StrokeCommand {
    float x, y, w, h;
    uint32_t colour;
    float width;
};

// The tests change the model or the grid's fields, call paint() and look in the record for fills
// of a given colour. No pixels are drawn, so positions and sizes can be compared as exact floats.
class NoteGridPaintTest : public SequencingTest {
protected:
    void SetUp() override {
        SequencingTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the code
        // below would go on to build a widget.
        if (IsSkipped()) return;
        notes = make<QVNoteGrid>({0, 0, 800, 288});
        notes->setModel(&model);
        notes->visibleSpan = NoteGridModel::kWholeNote;
        notes->setRect({0, 0, 800, 288}); // refits: 50 pixels per sixteenth, 12-pixel rows
        // The grid was made at this size already, before visibleSpan was set. Going to 287 and
        // back makes the size really change, so the view is fitted to the span.
        notes->setRect({0, 0, 800, 287});
        notes->setRect({0, 0, 800, 288});
    }
    // Collects the outlines of the last paint in paint order. Each payload is six 4-byte fields:
    // the rectangle, the colour at offset 16 and the line width at 20.
    std::vector<StrokeCommand> strokes() const {
        std::vector<StrokeCommand> out;
        rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op == kOpStrokeRect)
                out.push_back({readField<float>(p, 0), readField<float>(p, 4), readField<float>(p, 8),
                               readField<float>(p, 12), readField<uint32_t>(p, 16), readField<float>(p, 20)});
        });
        return out;
    }
    // The top edge of a pitch's row, not its middle: pitch 66 gives 61 * 12 - 660 = 72.
    float yOf(int32_t pitch) const { return float((127 - pitch) * 12 - notes->view.scrollY); }
    NoteGridModel model;
    QVNoteGrid* notes = nullptr;
};

TEST_F(NoteGridPaintTest, VelocityShadingMutedAndOutlines) {
    // Checked first because the row positions build on it. The view shows 24 rows, and the top of
    // pitch 60, at 67 * 12 = 804, falls on its middle at 144.
    ASSERT_DOUBLE_EQ(notes->view.scrollY, 660);
    model.addNote(60, 0, kSixteenth, 127, false);
    model.addNote(62, 0, kSixteenth, 100, false);
    model.addNote(64, 0, kSixteenth, 1, false);
    // Velocity 1 again, but muted: it must take the muted colour and leave a single fill in the
    // grey of velocity 1. Being selected too, it accounts for the one wide outline.
    model.addNote(66, 0, kSixteenth, 1, true);
    model.notes.back().flags |= NoteGridModel::kMutedFlag;
    paint(notes);
    EXPECT_EQ(fillsOf(0xFF9A9A9Au).size(), 1u);
    EXPECT_EQ(fillsOf(0xFF939393u).size(), 1u);
    EXPECT_EQ(fillsOf(0xFF7D7D7Du).size(), 1u);
    ASSERT_EQ(fillsOf(notes->mutedNoteColor).size(), 1u) << "a muted note";
    EXPECT_FLOAT_EQ(fillsOf(notes->mutedNoteColor)[0].y, yOf(66));
    int selected = 0, plain = 0;
    for (const StrokeCommand& s : strokes()) {
        if (s.colour == notes->selectionColor && s.width == 2) ++selected;
        if (s.colour == notes->noteEdgeColor && s.width == 1) ++plain;
    }
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(plain, 3);
}

TEST_F(NoteGridPaintTest, ShortNotesAndTimeLines) {
    // 1000 ticks are far less than a pixel, as one pixel is about four million ticks here.
    model.addNote(60, 0, 1000, 100, false);
    paint(notes);
    ASSERT_EQ(fillsOf(0xFF939393u).size(), 1u);
    EXPECT_FLOAT_EQ(fillsOf(0xFF939393u)[0].w, 2) << "under 2 pixels: 2 wide";
    EXPECT_FLOAT_EQ(fillsOf(0xFF939393u)[0].h, 11);
    EXPECT_EQ(fillsOf(notes->gridLineColor).size(), 12u) << "16 steps less 4 beats";
    // Sixteen steps are in view and four of them fall on beats, but only three lines use the beat
    // colour.
    EXPECT_EQ(fillsOf(notes->beatLineColor).size(), 3u);
    // Just under one pixel per grid step. Beat lines would still be almost 4 pixels apart, yet
    // they go too, so the limit depends on the grid step and not on the distance between beats.
    notes->view.pixelsPerTick = 0.99 / double(notes->view.gridStep);
    paint(notes);
    EXPECT_TRUE(fillsOf(notes->gridLineColor).empty()) << "below one pixel per grid step";
    EXPECT_TRUE(fillsOf(notes->beatLineColor).empty());
}

TEST_F(NoteGridPaintTest, NamesByRowHeightAndDpi) {
    model.addNote(60, 0, kSixteenth, 100, false);     // 50 pixels wide
    model.addNote(62, 0, kSixteenth / 3, 100, false); // 16 pixels wide
    paint(notes);
    EXPECT_EQ(rec.glyphs().size(), 1u) << "a name on the wide note only";
    notes->setScale(2.0f, true);
    paint(notes);
    EXPECT_TRUE(rec.glyphs().empty()) << "DPI 192: 12-pixel rows are below 22";
    notes->setScale(1.0f, true);
}

TEST_F(NoteGridPaintTest, MarksShadingLayersAndScaleTint) {
    model.addNote(60, 0, kSixteenth, 100, false);
    model.notes.back().percent = 50;
    model.notes.back().group = 2;
    // The region begins at 50 pixels and lasts eight sixteenths, or 400 pixels, so it ends at 450.
    // The shading covers what lies on either side, left part first.
    notes->regionStart = kSixteenth;
    notes->view.sequenceLength = 8 * kSixteenth;
    // Bit 0 is pitch class C. Pitch 48 starts at 79 * 12 - 660 = 288, exactly the widget's height,
    // and is still recorded.
    notes->scaleMask = 1; // C rows
    notes->layers.push_back({0xFF112233u, {{kSixteenth * 4, kSixteenth, 64}}});
    notes->caretTime = 2 * kSixteenth;
    paint(notes);
    ASSERT_EQ(fillsOf(notes->labelColor).size(), 1u);
    EXPECT_FLOAT_EQ(fillsOf(notes->labelColor)[0].w, 4);
    EXPECT_FLOAT_EQ(fillsOf(notes->labelColor)[0].h, 4);
    EXPECT_EQ(fillsOf(0xFFDAC757u).size(), 1u) << "the group bar";
    const auto shade = fillsOf(0x60909090u);
    ASSERT_EQ(shade.size(), 2u);
    EXPECT_FLOAT_EQ(shade[0].w, 50) << "before the region";
    EXPECT_FLOAT_EQ(shade[1].x, 450) << "from the region's end";
    EXPECT_EQ(fillsOf(0x24000000u | (notes->scaleTintColor & 0xFFFFFFu)).size(), 3u)
        << "pitches 72, 60 and 48 (the row at the bottom edge too)";
    // The layer's own alpha is replaced by 0x55; its colour bits stay.
    EXPECT_EQ(fillsOf(0x55112233u).size(), 1u);
    EXPECT_EQ(fillsOf(0xB0F0F0F0u).size(), 1u);
    EXPECT_FLOAT_EQ(fillsOf(0xB0F0F0F0u)[0].x, 100);
}

TEST_F(NoteGridPaintTest, SelectionRangeAndHandles) {
    model.addNote(60, kSixteenth, 2 * kSixteenth, 100, true);
    paint(notes);
    // The bar has the selection colour at a lower alpha, so looking for the full colour below
    // finds the handles and not the bar.
    const uint32_t bar = 0x70000000u | (notes->selectionColor & 0xFFFFFFu);
    ASSERT_EQ(fillsOf(bar).size(), 1u);
    EXPECT_FLOAT_EQ(fillsOf(bar)[0].x, 50);
    EXPECT_FLOAT_EQ(fillsOf(bar)[0].w, 100);
    int handles = 0;
    for (const RectCommand& r : fillsOf(notes->selectionColor)) handles += r.w == 3 && r.h == 7;
    EXPECT_EQ(handles, 2);
    // The range runs from x 50 to 150. Result 0 is the start handle, 1 the end handle and -1
    // neither; y 3 lies within the handles' 7 pixels and y 9 does not.
    EXPECT_EQ(notes->stretchHandleAt(150, 3), 1);
    EXPECT_EQ(notes->stretchHandleAt(52, 3), 0);
    EXPECT_EQ(notes->stretchHandleAt(100, 3), -1);
    EXPECT_EQ(notes->stretchHandleAt(150, 9), -1) << "below the handles";
}

TEST_F(NoteGridPaintTest, PlayheadWrapsAndRubberBandEitherWay) {
    // One and a half sequence lengths must wrap to half of one: eight sixteenths, x 400.
    notes->playhead = notes->view.sequenceLength + notes->view.sequenceLength / 2;
    paint(notes);
    ASSERT_EQ(fillsOf(notes->playheadColor).size(), 1u);
    EXPECT_FLOAT_EQ(fillsOf(notes->playheadColor)[0].x, 400);
    EXPECT_FLOAT_EQ(fillsOf(notes->playheadColor)[0].w, 1.5f);

    // With draw mode off, a press on empty space starts a rubber band instead of painting notes.
    notes->drawMode = false;
    // Paints while the button is still held, since the band exists only during the drag. An empty
    // result returns a default rectangle, so a missing band fails the check without indexing an
    // empty list.
    auto band = [&](int x1, int p1, int x2, int p2) {
        later();
        press(x1, int(yOf(p1)) + 6);
        move(x2, int(yOf(p2)) + 6);
        paint(notes);
        release(x2, int(yOf(p2)) + 6);
        const auto fills = fillsOf(0x30FFFFFFu);
        EXPECT_EQ(fills.size(), 1u);
        return fills.empty() ? RectCommand{} : fills[0];
    };
    const RectCommand a = band(100, 66, 300, 58);
    const RectCommand b = band(300, 58, 100, 66);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.w, b.w);
    EXPECT_FLOAT_EQ(a.h, b.h);
    EXPECT_FLOAT_EQ(a.y, yOf(66));
    // The band covers whole rows: 66 down to 58 is nine rows, 108 pixels, though the pointer
    // started and ended in the middle of a row.
    EXPECT_FLOAT_EQ(a.h, 9 * 12);
}

} // namespace
} // namespace qv::test
