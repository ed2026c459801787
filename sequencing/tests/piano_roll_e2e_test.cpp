// End to end: a piano roll read from resource text into the viewport, laid
// out while empty, filled by the owner code, painted, and driven by posted
// keys, a right click on its keyboard, its menu, the rename field and the
// wheel, with recorders on its callbacks.
#include <gtest/gtest.h>

#include "seq_fixture.h"
#include "sequencing/piano_roll.h"
#include "sequencing/piano_roll_tool_panel.h"
#include "ui/text/edit_field.h"

namespace qv::test {
namespace {

constexpr int64_t kStep = seq::kPrSixteenth;

class PianoRollEndToEnd : public SequencingTest {
protected:
    void SetUp() override {
        SequencingTest::SetUp();
        if (IsSkipped()) return;
        setFrame(main, 100, 50, 1000, 600);
        panel->setRect({0, 0, 1000, 600});
        roll = jx::typedObjectCast<QVPianoRoll>(load("QVPianoRoll\n\tid roll\n\tgravity all\n"));
        ASSERT_NE(roll, nullptr);
        layout();
        roll->onChanged = [this] { ++changes; };
        roll->onStatusText = [this](const char* t) { statuses.push_back(t); };
        // The owner code fills the document.
        seq::PianoRollDocument& d = *roll->document;
        for (int32_t i = 0; i < 4; ++i) {
            seq::PianoRollNote n;
            n.pitch = uint8_t(72 - 2 * i);
            n.start = i * kStep;
            n.length = kStep;
            d.addNote(n, false);
        }
        d.lanes.resize(2);
        d.lanes[0].setName("Mod");
        d.lanes[1].setName("Expr");
        d.ghostChannels.resize(1);
        d.ghostChannels[0].setText("Bass");
        roll->channels.resize(3);
        storeName(0, "Lead");
        storeName(1, "Pad");
        storeName(2, "Drums");
        d.modified = false;
    }
    void storeName(size_t i, const char* name) {
        seq::storeName(roll->channels[i].name, sizeof roll->channels[i].name, name);
    }
    void paintRoll() {
        rec.list.clear();
        PaintProps props;
        props.textColor = 0xFFFFFFFFu;
        props.secondColor = 0xFF000000u;
        roll->onPaint(rec.list, props);
    }
    std::vector<int32_t> pitches() const {
        std::vector<int32_t> out;
        for (const auto& n : roll->document->notes) out.push_back(n.pitch);
        return out;
    }
    QVPianoRoll* roll = nullptr;
    int changes = 0;
    std::vector<std::string> statuses;
};

TEST_F(PianoRollEndToEnd, FromResourceTextToEdits) {
    EXPECT_EQ(roll->getRect(), (jx::Rect{0, 0, 1000, 600})) << "the roll fills the viewport";
    EXPECT_EQ(roll->rowAtY(roll->noteAreaRect.y), 72) << "laid out while empty";

    // 1. The first note as a 24 x 13 rectangle at (64, 70).
    roll->roundedNotes = 0;
    paintRoll();
    bool found = false;
    for (const RectCommand& r : rec.rects())
        if (r.x == 64 && r.y == 70 && r.w == 24 && r.h == 13) found = true;
    EXPECT_TRUE(found);

    // 2. Keys through the widget core.
    click(500, 10); // the hint strip: focus without any tool
    QVWidget::setFocusedWidget(roll, 2);
    tap(key::kA + ('E' - 'A'));
    EXPECT_EQ(roll->tool, 7);
    tap(key::kA + ('P' - 'A'));
    EXPECT_EQ(roll->tool, 0);
    tap(key::kA, kModCtrl);
    EXPECT_EQ(roll->document->selectedCount, 4);
    const int beforeTranspose = changes;
    tap(key::kUp, kModShift);
    EXPECT_EQ(pitches(), (std::vector<int32_t>{73, 71, 69, 67}));
    EXPECT_STREQ(roll->document->undoStack.back().name, "Transpose");
    EXPECT_EQ(changes, beforeTranspose + 1);
    tap(key::kA + ('Z' - 'A'), kModCtrl);
    EXPECT_EQ(pitches(), (std::vector<int32_t>{72, 70, 68, 66}));

    // 3. A right click on the keyboard at pitch 60, its menu, the field.
    const int32_t y60 = int32_t(roll->yOfRow(60)) + 7;
    later();
    press(10, y60, 3);
    release(10, y60, 3);
    QVMenuWindow* menu = topMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->id, QVID("pianorollmenu"));
    EXPECT_EQ(roll->contextKey, 60);
    clickAt(rowCentre(menu, 0));
    ASSERT_NE(roll->renameField, nullptr);
    QVEditField* field = roll->renameField;
    for (char c : std::string("Kick")) {
        core.postChar(main, c, 0, 0);
        core.drainInputQueue();
    }
    EXPECT_EQ(std::string(field->getText().sv()), "Kick");
    tap(key::kEnter);
    ASSERT_EQ(roll->keyLabels.size(), 132u);
    EXPECT_EQ(roll->keyLabels[60], "Kick");
    EXPECT_EQ(roll->renameField, nullptr);
    ctx().platformFrame.emit();
    EXPECT_TRUE(roll->retiredWidgets.empty()) << "deleted on the next frame";
    paintRoll();
    size_t fourGlyphRunsOnTheKey = 0;
    for (const PaintedRun& r : rec.paintedRuns())
        if (r.glyphs == 4 && r.x < 64 && r.y > y60 - 14 && r.y < y60 + 14) ++fourGlyphRunsOnTheKey;
    EXPECT_EQ(fourGlyphRunsOnTheKey, 1u) << "the keyboard draws the label";

    // 4. Ctrl+wheel zooms around the pointer (once the menu has gone).
    const double zoom = roll->zoomX;
    const int64_t under = roll->timeAtX(400);
    while (QVMenuWindow* m = topMenu()) {
        InstantAnimationScope instant;
        m->close();
        if (topMenu() == m) break;
    }
    core.postWheel(main, 400, 300, 0, -1, kModCtrl);
    core.drainInputQueue();
    EXPECT_DOUBLE_EQ(roll->zoomX, zoom * 1.25);
    EXPECT_NEAR(double(roll->timeAtX(400)), double(under), 2 / roll->zoomX);

    // Recorders: one change per edit, none for the view or the menu.
    EXPECT_EQ(changes, 3) << "transpose, undo and the label; selecting is no change";
    EXPECT_EQ(statuses, std::vector<std::string>{"C5"}) << "only the keyboard's hover read-out of its key";
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The tool panel as a user drives it: keys and presses posted through the
// core to a roll read from resource text, off-grid notes from the owner.
TEST_F(PianoRollEndToEnd, ToolPanelThroughPostedInput) {
    seq::PianoRollDocument& d = *roll->document;
    d.deleteAll();
    d.undoStack.clear();
    const int64_t offsets[] = {kStep / 3, 5 * kStep - kStep / 4, 9 * kStep + kStep / 5};
    for (int64_t start : offsets) {
        seq::PianoRollNote n;
        n.pitch = 60, n.start = start, n.length = 2 * kStep + 1001;
        d.addNote(n, false);
    }
    d.modified = false;
    d.undoStack.clear();
    const std::vector<seq::PianoRollNote> original = d.notes;
    QVWidget::setFocusedWidget(roll, 2);

    // 1. Alt+Q opens the Quantizer at its place and snaps the notes at once.
    tap(key::kA + ('Q' - 'A'), kModAlt);
    auto* q = jx::typedObjectCast<QVPianoRollPanel>(roll->toolPanel);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->getRect(), (jx::Rect{696, 86, 266, 306}));
    const int64_t grid = roll->snapLengthOrDefault(0);
    for (const auto& n : d.notes) EXPECT_EQ(n.start % grid, 0) << n.start;
    const int64_t snapped = d.notes[0].start;
    EXPECT_NE(snapped, original[0].start);

    // 2. Dragging "Start time" to about half moves the notes part way back.
    const jx::Rect row = q->rowRect(0);
    const int32_t y = q->rect.y + row.y + row.height / 2;
    later();
    press(q->rect.x + row.x + row.width - 4, y);
    const int32_t half =
        (q->rect.x + row.x + int32_t(row.width * 0.46) + q->rect.x + row.x + row.width - 52) / 2;
    move(half, y);
    release(half, y);
    EXPECT_NEAR(q->values[0], 50, 2);
    const double expected =
        double(original[0].start) + double(snapped - original[0].start) * q->values[0] / 100;
    EXPECT_NEAR(double(d.notes[0].start), expected, 2.0) << "part way, as the value says";

    // 3. Enter closes it with one entry; the panel is neither painted nor kept.
    changes = 0;
    tap(key::kEnter);
    EXPECT_EQ(roll->toolPanel, nullptr);
    ASSERT_EQ(d.undoStack.size(), 1u);
    EXPECT_STREQ(d.undoStack.back().name, "Quantizer");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(q->isVisibleInTree());
    ctx().platformFrame.emit();
    EXPECT_TRUE(roll->retiredWidgets.empty());
    EXPECT_EQ(roll->firstChild(), nullptr) << "deleted after the frame";

    // 4. Ctrl+Z restores the notes exactly.
    QVWidget::setFocusedWidget(roll, 2);
    tap(key::kA + ('Z' - 'A'), kModCtrl);
    EXPECT_EQ(d.notes, original);

    // 5. The Articulator: clicks on "Options" choose Staccato; Esc restores.
    tap(key::kA + ('L' - 'A'), kModAlt);
    auto* a = jx::typedObjectCast<QVPianoRollPanel>(roll->toolPanel);
    ASSERT_NE(a, nullptr);
    const jx::Rect options = a->rowRect(0);
    for (int32_t i = 0; i < 2; ++i) {
        later();
        press(a->rect.x + options.x + options.width - 4, a->rect.y + options.y + 10);
        release(a->rect.x + options.x + options.width - 4, a->rect.y + options.y + 10);
    }
    EXPECT_EQ(a->formatValue(0), "Staccato");
    EXPECT_LT(d.notes[0].length, original[0].length) << "shortened live";
    const size_t entries = d.undoStack.size();
    tap(key::kEsc);
    EXPECT_EQ(d.notes, original);
    EXPECT_EQ(d.undoStack.size(), entries);
}

} // namespace
} // namespace qv::test
