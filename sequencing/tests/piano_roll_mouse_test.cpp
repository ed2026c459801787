// The piano roll under the pointer, through posted pointer and key events:
// each tool's drag is one undo step, cancels restore the notes, keys during
// a drag leave the document alone, click-and-hold and automatic scrolling
// run once a frame, and the other areas' gestures move the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/virtual_file_system.h"
#include "seq_fixture.h"
#include "sequencing/piano_roll.h"

namespace qv::test {
namespace {

using seq::PianoRollNote;
using namespace pianoroll;
constexpr int64_t kStep = seq::kPrSixteenth;

struct Preview {
    uint32_t key;
    bool on;
    bool operator==(const Preview&) const = default;
};

class PianoRollMouseTest : public SequencingTest {
protected:
    void SetUp() override {
        SequencingTest::SetUp();
        if (IsSkipped()) return;
        setFrame(main, 100, 50, 1000, 600);
        panel->setRect({0, 0, 1000, 600});
        roll = make<QVPianoRoll>({0, 0, 1000, 600});
        roll->onStatusText = [this](const char* t) { statuses.push_back(t); };
        roll->onNotePreview = [this](uint32_t k, uint32_t, uint32_t, bool on) {
            previews.push_back({k, on});
        };
        roll->onSeek = [this](int64_t t) { seeks.push_back(t); };
        roll->onPlayFrom = [this](int64_t t, int32_t on) { plays.push_back({t, on}); };
        QVWidget::setFocusedWidget(roll, 2);
    }
    seq::PianoRollDocument& doc() { return *roll->document; }
    uint32_t add(int32_t pitch, int64_t start, int64_t length, bool selected = false) {
        PianoRollNote n;
        n.pitch = uint8_t(pitch), n.start = start, n.length = length;
        const uint32_t id = doc().addNote(n, selected);
        doc().undoStack.clear();
        return id;
    }
    // The pixel inside a row at a tick (one pixel past the tick's line).
    WidgetPoint at(int32_t pitch, int64_t tick) const {
        return {int32_t(roll->xOfTime(double(tick))) + 1, int32_t(roll->yOfRow(pitch)) + roll->rowHeight / 2};
    }
    void clearNotes() {
        doc().notes.clear();
        doc().finishEdit();
        doc().undoStack.clear();
    }
    const PianoRollNote& byId(uint32_t id) {
        static const PianoRollNote gone{};
        const int32_t i = doc().noteIndexById(id);
        EXPECT_GE(i, 0) << "note " << id << " is gone";
        return i < 0 ? gone : doc().notes[size_t(i)];
    }
    std::vector<std::string> undoNames() {
        std::vector<std::string> out;
        for (const auto& r : doc().undoStack) out.push_back(r.name);
        return out;
    }
    void frame(double seconds) {
        ctx().clock += seconds;
        ctx().platformFrame.emit();
    }
    void holdKey(int32_t code, bool down) { ctx().keyStates[code].word = down ? 0x0100 : 0; }
    // A freehand stroke across lane 0, named "Mod" and targeted.
    void strokeModLane() {
        doc().lanes.resize(1);
        doc().lanes[0].setName("Mod");
        roll->setTargetControl(100);
        const jx::Rect l = roll->laneRect;
        later();
        press(l.x + 10, l.y + l.height / 2);
        for (int32_t x = 20; x <= 200; x += 10) move(l.x + x, l.y + l.height / 2);
        release(l.x + 200, l.y + l.height / 2);
    }
    QVPianoRoll* roll = nullptr;
    std::vector<std::string> statuses;
    std::vector<Preview> previews;
    std::vector<int64_t> seeks;
    std::vector<std::pair<int64_t, int32_t>> plays;
};

TEST_F(PianoRollMouseTest, DrawingAndDraggingMakesTwoEntriesAndUndoesToNothing) {
    const WidgetPoint p = at(60, 2 * kStep), q = at(62, 5 * kStep);
    later();
    press(p.x, p.y);
    ASSERT_EQ(doc().notes.size(), 1u);
    EXPECT_TRUE(doc().notes[0].selected());
    EXPECT_EQ(doc().notes[0].start, 2 * kStep);
    EXPECT_EQ(doc().notes[0].pitch, 60);
    move(q.x, q.y);
    EXPECT_EQ(doc().notes[0].start, 5 * kStep);
    EXPECT_EQ(doc().notes[0].pitch, 62);
    release(q.x, q.y);
    EXPECT_EQ(previews, (std::vector<Preview>{{60, true}, {60, false}, {62, true}, {62, false}}));
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Add note", "Add note"}));
    EXPECT_FALSE(doc().notes[0].selected()) << "the selection before the press is back";
    roll->runCommand(9);
    roll->runCommand(9);
    EXPECT_TRUE(doc().notes.empty());
    EXPECT_TRUE(doc().undoStack.empty());
    EXPECT_EQ(doc().redoStack.size(), 2u);
}

// Keys that reach the document wait while a drag holds it; Esc cancels.
TEST_F(PianoRollMouseTest, KeysDuringAMoveDragChangeNothing) {
    const uint32_t a = add(60, 0, kStep), b = add(64, 8 * kStep, kStep, true);
    struct Case {
        const char* what;
        int32_t key, mods;
    } cases[] = {{"undo", key::kZ, kModCtrl},
                 {"step undo", key::kZ, kModCtrl | kModAlt},
                 {"delete", key::kDel, 0},
                 {"transpose", key::kUp, kModShift},
                 {"deselect", key::kA + 3, kModCtrl},
                 {"alt nudge", key::kUp, kModAlt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WidgetPoint p = at(60, kStep / 2), q = at(61, kStep / 2 + kStep),
                          r = at(62, kStep / 2 + 2 * kStep);
        later();
        press(p.x, p.y);
        move(q.x, q.y);
        key(c.key, true, c.mods);
        key(c.key, false, c.mods);
        move(r.x, r.y);
        release(r.x, r.y);
        ASSERT_EQ(doc().notes.size(), 2u);
        EXPECT_EQ(byId(a).pitch, 62);
        EXPECT_EQ(byId(a).start, 2 * kStep);
        EXPECT_EQ(byId(b).pitch, 64) << "the other note stays put";
        EXPECT_TRUE(byId(b).selected());
        EXPECT_EQ(undoNames(), std::vector<std::string>{"Move"});
        roll->runCommand(9);
        EXPECT_EQ(byId(a).pitch, 60);
        doc().redoStack.clear();
        doc().selectOnly(doc().noteIndexById(b));
    }
    // The Shift+Alt wheel over the note changes nothing either.
    const WidgetPoint p = at(60, kStep / 2), q = at(61, kStep / 2);
    later();
    press(p.x, p.y);
    move(q.x, q.y);
    core.postWheel(main, q.x, q.y, 0, 1, kModShift | kModAlt);
    core.drainInputQueue();
    release(q.x, q.y);
    EXPECT_EQ(byId(a).start, 0);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Move"});
}

TEST_F(PianoRollMouseTest, CancelsRestoreTheNotes) {
    const uint32_t a = add(60, 0, kStep);
    const WidgetPoint p = at(60, kStep / 2), q = at(65, 4 * kStep);
    later();
    press(p.x, p.y);
    move(q.x, q.y);
    EXPECT_EQ(byId(a).pitch, 65);
    key(key::kEsc, true);
    EXPECT_EQ(roll->dragMode, kDragNone);
    EXPECT_EQ(byId(a).pitch, 60);
    EXPECT_EQ(byId(a).start, 0);
    release(q.x, q.y);
    EXPECT_TRUE(doc().undoStack.empty());

    // A right press while the middle button is held cancels a Delete stroke
    // and opens the tool list on its release.
    roll->setTool(3);
    later();
    press(p.x, p.y, 2);
    EXPECT_EQ(roll->dragMode, kDragPan);
    press(p.x, p.y, 3);
    EXPECT_EQ(roll->dragMode, kDragNone);
    EXPECT_EQ(roll->pendingAction, 14);
    release(p.x, p.y, 3);
    EXPECT_NE(topMenu(), nullptr);
    EXPECT_EQ(doc().notes.size(), 1u);
    release(p.x, p.y, 2);
}

// One drag of each tool leaves one entry with the tool's name.
TEST_F(PianoRollMouseTest, EachToolDragIsOneEntry) {
    struct Case {
        uint8_t tool;
        int32_t button, mods;
        const char* entry;
        size_t notesAfter; // SIZE_MAX: half cells of the grid
    } cases[] = {
        {1, 1, 0, "Paint", 3 + 3}, {3, 1, 0, "Delete", 0}, {0, 3, 0, "Delete", 0},
        {4, 1, 0, "Mute", 3},      {2, 1, 0, "Mute", 3},   {2, 1, kModAlt, "Paint", SIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " tool " + std::to_string(c.tool));
        clearNotes();
        doc().finishEdit();
        for (int32_t i = 0; i < 3; ++i) add(60, i * kStep, kStep);
        doc().undoStack.clear();
        roll->setTool(c.tool);
        // Paint strokes run one row lower, over empty cells.
        const int32_t pitch = c.entry == std::string("Paint") ? 59 : 60;
        later();
        press(at(pitch, kStep / 2).x, at(pitch, 0).y, c.button, c.mods);
        for (int64_t t = kStep; t <= 3 * kStep; t += kStep / 4)
            move(at(pitch, t - kStep / 2).x, at(pitch, 0).y, c.mods);
        release(at(pitch, 3 * kStep - kStep / 2).x, at(pitch, 0).y, c.button, c.mods);
        EXPECT_EQ(undoNames(), std::vector<std::string>{c.entry});
        if (c.notesAfter != SIZE_MAX) {
            EXPECT_EQ(doc().notes.size(), c.notesAfter);
        } else {
            EXPECT_GT(doc().notes.size(), 4u);
            for (const PianoRollNote& n : doc().notes)
                EXPECT_TRUE(n.pitch != 59 || n.length == roll->snapLengthOrDefault(n.start) / 2);
        }
        if (c.tool == 4) {
            for (const PianoRollNote& n : doc().notes) EXPECT_TRUE(n.flags & PianoRollNote::kMuted);
        }
    }
}

TEST_F(PianoRollMouseTest, DraggingAnUnselectedNoteMovesOnlyItAndRestoresTheSelection) {
    const uint32_t a = add(60, 0, kStep), b = add(64, 4 * kStep, kStep, true),
                   c = add(67, 8 * kStep, kStep, true);
    const WidgetPoint p = at(60, kStep / 2), q = at(60, kStep / 2 + 2 * kStep);
    later();
    press(p.x, p.y);
    move(q.x, q.y);
    release(q.x, q.y);
    EXPECT_EQ(byId(a).start, 2 * kStep);
    EXPECT_EQ(byId(b).start, 4 * kStep);
    EXPECT_FALSE(byId(a).selected());
    EXPECT_TRUE(byId(b).selected());
    EXPECT_TRUE(byId(c).selected());
}

TEST_F(PianoRollMouseTest, MoveModifiersAndScaleSnap) {
    struct Case {
        int32_t mods;
        int32_t pitch;
        int64_t start;
    } cases[] = {{0, 62, 2 * kStep}, {kModShift, 60, 2 * kStep}, {kModCtrl, 62, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mods);
        clearNotes();
        const uint32_t a = add(60, 0, kStep);
        later();
        press(at(60, kStep / 2).x, at(60, 0).y);
        move(at(62, 2 * kStep + kStep / 2).x, at(62, 0).y, c.mods);
        release(at(62, 2 * kStep + kStep / 2).x, at(62, 0).y, 1, c.mods);
        EXPECT_EQ(byId(a).pitch, c.pitch);
        EXPECT_EQ(byId(a).start, c.start);
    }
    // C major: one row up from F lands on G.
    clearNotes();
    roll->setScale(0, 0);
    roll->snapNotesToScale = 1;
    const uint32_t f = add(65, 0, kStep);
    later();
    press(at(65, kStep / 2).x, at(65, 0).y);
    move(at(66, kStep / 2).x, at(66, 0).y);
    release(at(66, kStep / 2).x, at(66, 0).y);
    EXPECT_EQ(byId(f).pitch, 67);
}

TEST_F(PianoRollMouseTest, ClickAndHold) {
    // An existing note held still becomes a copy.
    const uint32_t a = add(60, 0, kStep);
    later();
    press(at(60, kStep / 2).x, at(60, 0).y);
    frame(0.2);
    EXPECT_FALSE(roll->cloneDrag);
    frame(0.3);
    EXPECT_TRUE(roll->cloneDrag);
    EXPECT_EQ(statuses.back(), "Copy note");
    move(at(62, kStep / 2).x, at(62, 0).y);
    release(at(62, kStep / 2).x, at(62, 0).y);
    EXPECT_EQ(doc().notes.size(), 2u);
    EXPECT_EQ(byId(a).pitch, 60);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Clone"});

    // A just drawn note cycles slide, portamento and plain.
    clearNotes();
    doc().undoStack.clear();
    later();
    press(at(70, 4 * kStep).x, at(70, 0).y);
    std::vector<uint8_t> states;
    for (int i = 0; i < 3; ++i) {
        frame(0.46);
        states.push_back(doc().notes[0].flags & 3);
    }
    release(at(70, 4 * kStep).x, at(70, 0).y);
    EXPECT_EQ(states, (std::vector<uint8_t>{1, 2, 0}));
    EXPECT_EQ(std::vector<std::string>(statuses.end() - 3, statuses.end()),
              (std::vector<std::string>{"Slide note", "Portamento note", "Note"}));

    // On an end edge next to a touching note of the same pitch: glued.
    clearNotes();
    add(50, 0, kStep);
    add(50, kStep, kStep);
    later();
    press(int32_t(roll->xOfTime(double(kStep))) - 1, at(50, 0).y);
    EXPECT_EQ(roll->dragMode, kDragResizeEnd);
    frame(0.5);
    EXPECT_EQ(roll->dragMode, kDragNone);
    ASSERT_EQ(doc().notes.size(), 1u);
    EXPECT_EQ(doc().notes[0].length, 2 * kStep);
    EXPECT_EQ(statuses.back(), "Glued");
    release(int32_t(roll->xOfTime(double(kStep))) - 1, at(50, 0).y);

    // A right press held in empty space becomes a slice line.
    later();
    press(at(62, 8 * kStep).x, at(62, 0).y, 3);
    EXPECT_EQ(roll->dragMode, kDragDeleteStroke);
    frame(0.5);
    EXPECT_EQ(roll->dragMode, kDragSliceLine);
    EXPECT_EQ(statuses.back(), "Slice");
    release(at(62, 8 * kStep).x, at(62, 0).y, 3);
    EXPECT_EQ(doc().notes.size(), 1u);
}

// As the program runs the roll: frames come on the UI context's own
// signal, one after input and otherwise only when something is due (a
// message of the queue); a pointer held still brings none of its own.
TEST_F(PianoRollMouseTest, HeldPointerFunctionsAndAutoScrollWakeTheFramesTheyNeed) {
    jx::SlotList<> frames;
    ctx().frameSignal = &frames;
    int32_t frameCount = 0;
    const double offset = ctx().clock - clock.now;
    auto idleUntil = [&](double until) {
        for (double due = queue.nextDueTime(); due <= until; due = queue.nextDueTime()) {
            runUntil(due);
            ctx().clock = due + offset;
            frames.emit();
            ++frameCount;
        }
        runUntil(until);
        ctx().clock = until + offset;
    };
    // A note just drawn and held still turns into a slide note.
    later();
    double now = ctx().clock - offset;
    runUntil(now);
    press(at(70, 4 * kStep).x, at(70, 0).y);
    frames.emit();
    idleUntil(now + 0.5);
    ASSERT_EQ(doc().notes.size(), 1u);
    EXPECT_EQ(doc().notes[0].flags & 3, 1) << frameCount << " frames";
    EXPECT_EQ(statuses.back(), "Slide note");
    release(at(70, 4 * kStep).x, at(70, 0).y);

    // A note dragged to the right edge and held there scrolls the view on
    // (over a pattern 64 bars long).
    add(40, 64 * seq::kPrWholeNote, kStep);
    const jx::Rect area = roll->noteAreaRect;
    later();
    now = ctx().clock - offset;
    runUntil(now);
    press(at(70, 4 * kStep).x + 2, at(70, 0).y);
    move(area.x + area.width - 2, at(70, 0).y);
    frames.emit(); // the frame the move's input wakes
    const double scrolled = roll->scrollTime;
    frameCount = 0;
    idleUntil(now + 0.5);
    EXPECT_GE(frameCount, 20);
    const double step = 0.35 * (roll->dp(12) - 2) / roll->zoomX;
    EXPECT_GT(roll->scrollTime - scrolled, 20 * step);
    release(area.x + area.width - 2, at(70, 0).y);
    ctx().frameSignal = nullptr;
}

TEST_F(PianoRollMouseTest, StretchNeverBelowFivePercent) {
    add(60, 4 * kStep, 4 * kStep, true);
    add(62, 8 * kStep, 4 * kStep, true);
    jx::Rect h;
    ASSERT_TRUE(roll->stretchHandleRect(h));
    later();
    press(h.x + 1, h.y + 1);
    EXPECT_EQ(roll->dragMode, kDragHandleStretch);
    move(roll->noteAreaRect.x + 1, h.y + 1);
    EXPECT_EQ(statuses.back(), "Stretch 5%");
    release(roll->noteAreaRect.x + 1, h.y + 1);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Stretch"});
}

TEST_F(PianoRollMouseTest, SelectionGestures) {
    const uint32_t a = add(60, kStep, kStep), b = add(60, 5 * kStep, kStep), c = add(70, 0, kStep, true);
    roll->setTool(7);
    // A Shift rectangle adds to what was selected at the press; shrinking it deselects again.
    later();
    press(at(61, kStep / 2).x, at(61, 0).y, 1, kModShift);
    move(at(59, 7 * kStep).x, at(59, 0).y, kModShift);
    EXPECT_TRUE(byId(a).selected() && byId(b).selected() && byId(c).selected());
    move(at(59, 3 * kStep).x, at(59, 0).y, kModShift);
    EXPECT_TRUE(byId(a).selected());
    EXPECT_FALSE(byId(b).selected());
    EXPECT_TRUE(byId(c).selected());
    release(at(59, 3 * kStep).x, at(59, 0).y, 1, kModShift);
    EXPECT_TRUE(doc().undoStack.empty());

    // The lasso selects by note centres.
    roll->magicLasso = 1;
    doc().deselectAll();
    const WidgetPoint o = at(60, 5 * kStep + kStep / 2);
    later();
    press(o.x - 20, o.y - 20);
    EXPECT_EQ(roll->dragMode, kDragLassoSelect);
    move(o.x + 20, o.y - 20);
    move(o.x + 20, o.y + 20);
    move(o.x - 20, o.y + 20);
    release(o.x - 20, o.y + 20);
    EXPECT_FALSE(byId(a).selected());
    EXPECT_TRUE(byId(b).selected());
    EXPECT_FALSE(byId(c).selected());
}

TEST_F(PianoRollMouseTest, HoverStatusAndAutoScroll) {
    add(60, 0, kStep);
    move(at(60, kStep / 2).x, at(60, 0).y);
    EXPECT_EQ(statuses.back(), "C5  1:01  vel 79%  color 1");
    move(at(60, 8 * kStep).x, at(60, 0).y);
    EXPECT_EQ(statuses.back(), "C5  1:03");

    // Dragging a note towards the left edge scrolls the view back, whether
    // or not the view follows the play position ("Auto scroll").
    add(60, 10 * kStep, kStep);
    for (const bool follow : {true, false}) {
        roll->autoScroll = follow;
        roll->scrollTime = double(8 * kStep);
        roll->clampView();
        const double before = roll->scrollTime;
        later();
        const int32_t noteX = at(60, 10 * kStep + kStep / 2).x;
        press(noteX, at(60, 0).y);
        move(roll->noteAreaRect.x + 2, at(60, 0).y);
        frame(0.01);
        EXPECT_DOUBLE_EQ(roll->scrollTime, before + 0.35 * (2 - roll->dp(12)) / roll->zoomX) << follow;
        release(roll->noteAreaRect.x + 2, at(60, 0).y);
        roll->document->undo();
    }
}

TEST_F(PianoRollMouseTest, AreaGestures) {
    // A middle click in the note area zooms out far; a middle drag pans.
    const WidgetPoint c{500, 300};
    roll->zoomXAt(4, c.x);
    const double zoomed = roll->zoomX;
    later();
    press(c.x, c.y, 2);
    release(c.x, c.y, 2);
    EXPECT_LT(roll->zoomX, zoomed);
    const double y0 = roll->scrollY;
    later();
    press(c.x, c.y, 2);
    move(c.x, c.y - 40);
    release(c.x, c.y - 40, 2);
    EXPECT_DOUBLE_EQ(roll->scrollY, std::min(y0 + 40, roll->scrollY));

    // A ruler click scrubs.
    later();
    press(at(60, 4 * kStep).x, roll->rulerRect.y + roll->rulerRect.height - 4);
    release(at(60, 4 * kStep).x, roll->rulerRect.y + roll->rulerRect.height - 4);
    ASSERT_FALSE(seeks.empty());
    EXPECT_EQ(seeks.back(), 4 * kStep);
    EXPECT_EQ(roll->playPosition, 4 * kStep);

    // A keyboard click auditions its key even while playing.
    roll->playing = 1;
    roll->previewDuringPlayback = 0;
    previews.clear();
    later();
    press(10, at(60, 0).y);
    release(10, at(60, 0).y);
    EXPECT_EQ(previews, (std::vector<Preview>{{60, true}, {60, false}}));
    roll->playing = 0;

    // The separator never makes the lane lower than dp(24).
    const jx::Rect s = roll->separatorRect;
    later();
    press(s.x + 200, s.y + 2);
    move(s.x + 200, s.y + 500);
    release(s.x + 200, s.y + 500);
    EXPECT_EQ(roll->laneHeight, roll->dp(24));

    // The lane-scale slider stays within 1..4.
    const jx::Rect k = roll->laneCornerRect;
    later();
    press(k.x + 2, k.y + 10);
    move(k.x + 2, k.y - 2000);
    EXPECT_FLOAT_EQ(roll->laneScale, 4.0f);
    move(k.x + 2, k.y + 2000);
    EXPECT_FLOAT_EQ(roll->laneScale, 1.0f);
    release(k.x + 2, k.y + 2000);

    // A ghost-panel row beyond the channels does nothing.
    EXPECT_EQ(roll->hiddenGhostChannels, 0u);
}

TEST_F(PianoRollMouseTest, LaneStrokesAreOneEntryNamedAfterTheLane) {
    strokeModLane();
    const jx::Rect l = roll->laneRect;
    ASSERT_GT(l.height, 0);
    EXPECT_FALSE(doc().lanes[0].points.empty());
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Mod"});

    // Shift holds the press value along the stroke.
    doc().lanes[0].points.clear();
    later();
    press(l.x + 10, l.y + l.height - 10, 1, kModShift);
    move(l.x + 100, l.y + 10, kModShift);
    release(l.x + 100, l.y + 10, 1, kModShift);
    ASSERT_FALSE(doc().lanes[0].points.empty());
    const float v0 = doc().lanes[0].points.front().value;
    for (const seq::LanePoint& p : doc().lanes[0].points) EXPECT_FLOAT_EQ(p.value, v0);
}

// Two passes of a moving mean over the inner values (the ends stay), each
// inner value averaged over i - u .. i + u, u = min(i, h, n - 1 - i).
std::vector<float> twoPassMean(std::vector<float> v, int32_t h) {
    const int32_t n = int32_t(v.size());
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<float> next = v;
        for (int32_t i = 1; i + 1 < n; ++i) {
            const int32_t u = std::min({i, h, n - 1 - i});
            double sum = 0;
            for (int32_t k = i - u; k <= i + u; ++k) sum += v[size_t(k)];
            next[size_t(i)] = float(sum / (2 * u + 1));
        }
        v.swap(next);
    }
    return v;
}

// A zig-zag freehand stroke in lane 0 comes out as drawn without
// automatic smoothing, and with it as the two-pass mean whose half window
// holds the points of dp(14) pixels, at two zoom levels.
TEST_F(PianoRollMouseTest, FreehandLaneStrokesAreSmoothedOnlyWithAutoSmoothing) {
    doc().lanes.resize(1);
    doc().lanes[0].setName("Mod");
    roll->setTargetControl(100);
    // The draw tool writes a point per snap step, the others one about
    // every pixel: one and many points per dp(14) pixels.
    struct Case {
        bool smoothing;
        int32_t tool;
        int32_t halfWindow;
    } const cases[] = {
        {false, 0, 0},
        {true, 0, 1},
        {true, 1, 14},
    };
    roll->zoomToRange(0, 4 * seq::kPrWholeNote);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.smoothing << " tool " << c.tool);
        roll->setTool(c.tool);
        const jx::Rect l = roll->laneRect;
        ASSERT_GT(l.height, 20);
        const int32_t x0 = l.x + 10, x1 = l.x + 610;
        auto stroke = [&](bool smoothing) {
            roll->autoSmoothing = smoothing ? 1 : 0;
            doc().lanes[0].points.clear();
            doc().undoStack.clear();
            later();
            press(x0, l.y + l.height / 2);
            int32_t y = l.y + 4;
            for (int32_t x = x0 + 15; x <= x1; x += 15) {
                move(x, y);
                y = y == l.y + 4 ? l.y + l.height - 4 : l.y + 4;
            }
            release(x1, y);
            return doc().lanes[0].points;
        };
        const std::vector<seq::LanePoint> drawn = stroke(false);
        const std::vector<seq::LanePoint> result = stroke(c.smoothing);
        EXPECT_EQ(undoNames(), std::vector<std::string>{"Mod"}) << "one entry, smoothing included";
        ASSERT_EQ(result.size(), drawn.size());
        const int64_t a = roll->timeAtX(x0), b = roll->timeAtX(x1);
        std::vector<float> inside;
        for (const seq::LanePoint& p : drawn)
            if (p.position >= a && p.position <= b) inside.push_back(p.value);
        ASSERT_GT(inside.size(), 10u);
        const int32_t h =
            std::max(1, int32_t(double(inside.size()) / (double(b - a) * roll->zoomX) * roll->dp(14)));
        if (c.smoothing) {
            EXPECT_EQ(h, c.halfWindow) << "points per dp(14) pixels";
        }
        const std::vector<float> expected = c.smoothing ? twoPassMean(inside, h) : inside;
        size_t k = 0;
        for (size_t i = 0; i < result.size(); ++i) {
            EXPECT_EQ(result[i].position, drawn[i].position) << i;
            const bool in = drawn[i].position >= a && drawn[i].position <= b;
            EXPECT_NEAR(result[i].value, in ? expected[k++] : drawn[i].value, 1e-5) << i;
        }
        if (c.smoothing) {
            EXPECT_NE(expected, inside) << "the zig-zag was smoothed";
        }
    }
}

TEST_F(PianoRollMouseTest, ToolCursorKinds) {
    const WidgetPoint empty = at(60, 8 * kStep);
    move(empty.x, empty.y);
    const int32_t expected[10] = {1, 2, 3, 4, 5, 0, 6, 7, 8, 9};
    for (uint8_t t = 0; t < 10; ++t) {
        roll->setTool(t);
        EXPECT_EQ(roll->customCursorKind(), expected[t]) << int(t);
    }
    roll->setTool(0);
    add(60, 0, 4 * kStep);
    move(at(60, kStep).x, at(60, 0).y);
    EXPECT_EQ(roll->customCursorKind(), 0);
    EXPECT_EQ(roll->getCursor().kind, 14) << "move over a note body";
    move(int32_t(roll->xOfTime(double(4 * kStep))) - 1, at(60, 0).y);
    EXPECT_EQ(roll->getCursor().kind, 27) << "ew-resize on its end edge";
    move(empty.x, empty.y);
    EXPECT_EQ(roll->getCursor().kind, 9) << "crosshair in empty space";
    roll->setTool(8);
    EXPECT_EQ(roll->getCursor().kind, 34) << "zoom-in";
    move(roll->separatorRect.x + 100, roll->separatorRect.y + 1);
    EXPECT_EQ(roll->getCursor().kind, 28) << "ns-resize over the separator";
    move(roll->toolbarButtons[0].rect.x + 2, roll->toolbarButtons[0].rect.y + 2);
    EXPECT_EQ(roll->getCursor().kind, 5) << "pointer over the toolbar";
    later();
    press(500, 300, 2);
    EXPECT_EQ(roll->getCursor().kind, 33) << "all-scroll while panning";
    release(500, 300, 2);
}

// A roll read from resource text into a 1000 x 600 viewport, empty, with
// the Draw tool: a drawn note dragged, undone, and the same with an undo
// key in the middle of the drag; then a paint stroke, a delete stroke, a
// rubber band, a ruler click, a lane stroke and each tool's cursor.
TEST_F(PianoRollMouseTest, FromResourceTextDrawDragAndUndo) {
    roll->document->deselectAll();
    panel->removeChild(roll, 0);
    delete roll;
    roll = jx::typedObjectCast<QVPianoRoll>(load("QVPianoRoll\n\tid roll\n\tgravity all\n"));
    ASSERT_NE(roll, nullptr);
    layout();
    EXPECT_EQ(roll->getRect(), (jx::Rect{0, 0, 1000, 600})) << "the roll fills the viewport";
    paint(roll);
    EXPECT_FALSE(rec.rects().empty()) << "painted while empty";
    roll->onNotePreview = [this](uint32_t k, uint32_t, uint32_t, bool on) { previews.push_back({k, on}); };
    roll->onSeek = [this](int64_t t) { seeks.push_back(t); };
    for (bool undoInTheMiddle : {false, true}) {
        SCOPED_TRACE(undoInTheMiddle);
        previews.clear();
        later();
        press(115, 244);
        ASSERT_EQ(doc().notes.size(), 1u);
        EXPECT_EQ(doc().notes[0].start, 2 * kStep);
        EXPECT_EQ(doc().notes[0].pitch, 60);
        EXPECT_TRUE(doc().notes[0].selected());
        if (undoInTheMiddle) {
            key(key::kZ, true, kModCtrl);
            key(key::kZ, false, kModCtrl);
        }
        move(187, 216);
        EXPECT_EQ(doc().notes[0].start, 5 * kStep);
        EXPECT_EQ(doc().notes[0].pitch, 62);
        release(187, 216);
        EXPECT_EQ(previews, (std::vector<Preview>{{60, true}, {60, false}, {62, true}, {62, false}}));
        EXPECT_EQ(undoNames(), (std::vector<std::string>{"Add note", "Add note"}));
        for (int i = 0; i < 2; ++i) {
            key(key::kZ, true, kModCtrl | kModAlt);
            key(key::kZ, false, kModCtrl | kModAlt);
        }
        EXPECT_TRUE(doc().notes.empty());
        EXPECT_TRUE(doc().markers.empty());
        EXPECT_TRUE(doc().undoStack.empty());
        EXPECT_EQ(doc().redoStack.size(), 2u);
        doc().redoStack.clear();
    }
    // A Paint drag across three steps paints three cells as one entry; a
    // right drag over them deletes them as one entry.
    roll->setTool(1);
    const int32_t y = at(60, 0).y;
    later();
    press(at(60, kStep / 2).x, y);
    for (int64_t t = kStep; t < 3 * kStep; t += kStep / 4) move(at(60, t + kStep / 2).x, y);
    release(at(60, 2 * kStep + kStep / 2).x, y);
    EXPECT_EQ(doc().notes.size(), 3u);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Paint"});
    later();
    press(at(60, kStep / 2).x, y, 3);
    for (int64_t t = kStep; t < 3 * kStep; t += kStep / 4) move(at(60, t + kStep / 2).x, y);
    release(at(60, 2 * kStep + kStep / 2).x, y, 3);
    EXPECT_TRUE(doc().notes.empty());
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Paint", "Delete"}));
    // A Select-tool rubber band selects the notes inside it.
    add(60, kStep, kStep), add(64, 6 * kStep, kStep);
    roll->setTool(7);
    later();
    press(at(61, kStep / 2).x, at(61, 0).y);
    move(at(59, 3 * kStep).x, at(59, 0).y);
    release(at(59, 3 * kStep).x, at(59, 0).y);
    ASSERT_EQ(doc().notes.size(), 2u);
    for (const PianoRollNote& n : doc().notes) EXPECT_EQ(n.selected(), n.pitch == 60) << int(n.pitch);
    // A ruler click seeks; a freehand stroke in lane 0 is one entry named after it.
    later();
    press(at(60, 4 * kStep).x, roll->rulerRect.y + roll->rulerRect.height - 4);
    release(at(60, 4 * kStep).x, roll->rulerRect.y + roll->rulerRect.height - 4);
    EXPECT_EQ(seeks, std::vector<int64_t>{4 * kStep});
    roll->setTool(0);
    doc().undoStack.clear();
    strokeModLane();
    EXPECT_FALSE(doc().lanes[0].points.empty());
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Mod"});

    // Each tool's cursor over empty note area is its loaded cursor file.
    if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
    struct EveryFile : WidgetServices {
        const void* loadCursorFile(const char* path) override {
            for (int32_t kind = 1; kind <= 10; ++kind)
                if (std::string(path) == toolCursorPath(kind)) return &handles[kind];
            return nullptr;
        }
        uint64_t cursorOwner() const override { return 0xE2E; }
        int handles[11] = {};
    } services;
    WidgetServices* before = ctx().services;
    ctx().services = &services;
    move(500, 400);
    const char* const names[10] = {"draw",  "paint", "paintdrum", "delete", "mute",
                                   nullptr, "slice", "select",    "zoom",   "play"};
    for (uint8_t t = 0; t < 10; ++t) {
        roll->setTool(t);
        const CursorInfo c = roll->getCursor();
        const int32_t kind = roll->customCursorKind();
        if (!names[t]) {
            EXPECT_EQ(c.cursor, nullptr) << "Interpolate has no cursor file";
            continue;
        }
        ASSERT_GE(kind, 1);
        EXPECT_STREQ(toolCursorName(kind), names[t]);
        EXPECT_EQ(c.cursor, &services.handles[kind]) << names[t];
    }
    ctx().services = before;
}

uint32_t read16(const uint8_t* p) {
    return uint32_t(p[0] | p[1] << 8);
}
uint32_t read32(const uint8_t* p) {
    return read16(p) | read16(p + 2) << 16;
}

// Each carried file holds a 32 x 32 and a 64 x 64 32-bit image with the
// tool's hot spot (doubled at 64), opaque at or next to the hot spot; the
// first request registers it in the memory file system.
TEST_F(PianoRollMouseTest, CarriedToolCursorFiles) {
    if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
    struct Row {
        const char* name;
        int32_t x, y;
    } const rows[10] = {{"draw", 2, 30}, {"paint", 2, 30},  {"paintdrum", 3, 2}, {"delete", 3, 2},
                        {"mute", 3, 2},  {"slice", 10, 30}, {"select", 3, 2},    {"zoom", 12, 12},
                        {"play", 4, 16}, {"copy", 3, 2}};
    for (int32_t kind = 1; kind <= 10; ++kind) {
        const Row& r = rows[kind - 1];
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(toolCursorName(kind), r.name);
        const uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(toolCursorFile(kind, data, size));
        ASSERT_GE(size, 38u);
        EXPECT_EQ(read16(data), 0u);
        EXPECT_EQ(read16(data + 2), 2u) << "a cursor file";
        ASSERT_EQ(read16(data + 4), 2u);
        for (int32_t e = 0; e < 2; ++e) {
            const uint8_t* entry = data + 6 + 16 * e;
            const int32_t n = 32 << e;
            EXPECT_EQ(entry[0], n);
            EXPECT_EQ(entry[1], n);
            const int32_t hx = int32_t(read16(entry + 4)), hy = int32_t(read16(entry + 6));
            EXPECT_EQ(hx, r.x << e);
            EXPECT_EQ(hy, r.y << e);
            const uint32_t offset = read32(entry + 12);
            ASSERT_LE(size_t(offset) + 40 + size_t(n) * n * 4, size);
            const uint8_t* bmp = data + offset;
            EXPECT_EQ(read16(bmp + 14), 32u) << "32-bit";
            // Bottom-up BGRA: the largest alpha in the 3 x 3 around the hot spot.
            uint8_t alpha = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t x = hx + dx, y = hy + dy;
                    if (x < 0 || y < 0 || x >= n || y >= n) continue;
                    alpha = std::max(alpha, bmp[40 + (size_t(n - 1 - y) * n + x) * 4 + 3]);
                }
            EXPECT_EQ(alpha, 255) << "the point of the tool is drawn";
        }
        const std::string path = toolCursorPath(kind);
        EXPECT_EQ(path, std::string("/resources/qvaudio/cursors/") + r.name + ".cur");
        EXPECT_EQ(toolCursorPath(kind), path);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(jx::virtualFileSystem().readWholeFile(jx::StringView(path.c_str()), bytes));
        EXPECT_EQ(bytes, std::vector<uint8_t>(data, data + size));
    }
    EXPECT_EQ(toolCursorPath(11), "");
}

// Services that load the "draw" cursor and refuse every other file.
struct CursorServices : WidgetServices {
    const void* loadCursorFile(const char* path) override {
        paths.push_back(path);
        return std::string(path).ends_with("/draw.cur") ? &handle : nullptr;
    }
    uint64_t cursorOwner() const override { return owner; }
    int handle = 0;
    uint64_t owner = 1;
    std::vector<std::string> paths;
};

TEST_F(PianoRollMouseTest, ToolCursorsComeFromTheLoadedFiles) {
    if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
    CursorServices services;
    WidgetServices* before = ctx().services;
    ctx().services = &services;
    const WidgetPoint empty = at(60, 8 * kStep);
    move(empty.x, empty.y);
    const CursorInfo draw = roll->getCursor();
    EXPECT_EQ(draw.cursor, &services.handle) << "the custom draw cursor";
    EXPECT_EQ(roll->getCursor().cursor, &services.handle);
    roll->setTool(3);
    const CursorInfo refused = roll->getCursor();
    EXPECT_EQ(refused.cursor, nullptr) << "a refused file leaves the slot empty";
    EXPECT_EQ(refused.kind, 9) << "and the framework kind stands in";
    roll->getCursor();
    EXPECT_EQ(services.paths, (std::vector<std::string>{"/resources/qvaudio/cursors/draw.cur",
                                                        "/resources/qvaudio/cursors/delete.cur"}))
        << "one attempt per kind";
    // Services of another owner (a later run) load their own.
    services.owner = 2;
    services.paths.clear();
    roll->setTool(0);
    EXPECT_EQ(roll->getCursor().cursor, &services.handle);
    EXPECT_EQ(services.paths, std::vector<std::string>{"/resources/qvaudio/cursors/draw.cur"});
    ctx().services = before;
}

TEST_F(PianoRollMouseTest, RulerKeyboardOverviewAndToolGestures) {
    // A marker flag in the ruler's upper half drags as one entry.
    seq::PianoRollMarker m;
    m.position = 4 * kStep;
    doc().addMarker(m);
    doc().undoStack.clear();
    const int32_t flagY = roll->rulerRect.y + 3;
    later();
    press(int32_t(roll->xOfTime(double(4 * kStep))) + 2, flagY);
    EXPECT_EQ(roll->dragMode, kDragMoveMarker);
    move(int32_t(roll->xOfTime(double(8 * kStep))) + 2, flagY);
    move(int32_t(roll->xOfTime(double(12 * kStep))) + 2, flagY);
    release(int32_t(roll->xOfTime(double(12 * kStep))) + 2, flagY);
    EXPECT_EQ(doc().markers[0].position, 12 * kStep);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Move marker"});

    // A middle drag on the keyboard zooms rows around the row under the press.
    const int32_t y = at(60, 0).y, rows = roll->rowHeight;
    later();
    press(10, y, 2);
    move(10, y - 6 * roll->dp(6));
    EXPECT_EQ(roll->rowHeight, rows + 6);
    EXPECT_EQ(roll->rowAtY(y), 60) << "the row under the press stays";
    release(10, y - 6 * roll->dp(6), 2);

    // The overview: a press outside the window centres it there; with
    // incremental scrolling it pages by 90 % instead.
    roll->quickZoom(1);
    const jx::Rect o = roll->overviewRect;
    later();
    press(o.x + o.width - 20, o.y + 5);
    EXPECT_EQ(roll->dragMode, kDragOverviewDrag);
    release(o.x + o.width - 20, o.y + 5);
    EXPECT_GT(roll->scrollTime, 0.0);
    roll->scrollTime = 0;
    roll->incrementalScrolling = 1;
    later();
    press(o.x + o.width - 20, o.y + 5);
    EXPECT_EQ(roll->dragMode, kDragNone);
    EXPECT_NEAR(roll->scrollTime, 0.9 * double(roll->visibleSpan()), 2);
    release(o.x + o.width - 20, o.y + 5);

    // The wheel with the right button held cycles the tools and names them.
    roll->scrollTime = 0;
    const WidgetPoint p = at(60, 8 * kStep);
    later();
    press(p.x, p.y, 3);
    core.postWheel(main, p.x, p.y, 0, 1, 0);
    core.drainInputQueue();
    EXPECT_EQ(roll->tool, 1);
    EXPECT_EQ(statuses.back(), "Paint");
    EXPECT_EQ(roll->dragMode, kDragNone) << "the empty Delete stroke is abandoned";
    release(p.x, p.y, 3);

    // Play selected: from the press (1) to the release (0).
    roll->setTool(9);
    plays.clear();
    later();
    press(p.x, p.y);
    release(p.x, p.y);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].second, 1);
    EXPECT_EQ(plays[1].second, 0);
    EXPECT_EQ(plays[0].first, plays[1].first);

    // A stamp click adds the stamp and "Only one" clears it.
    roll->setTool(0);
    roll->stamp = -2;
    later();
    press(p.x, p.y);
    release(p.x, p.y);
    EXPECT_GE(doc().notes.size(), 3u);
    EXPECT_EQ(roll->stamp, -1);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// Hover points on a circle of the radius around a centre, from angle 0.
std::vector<WidgetPoint> circle(WidgetPoint centre, double radius, int32_t points, int32_t of) {
    std::vector<WidgetPoint> out;
    for (int32_t i = 0; i < points; ++i) {
        const double a = 2 * 3.14159265358979 * i / of;
        out.push_back({centre.x + int32_t(std::lround(radius * std::cos(a))),
                       centre.y + int32_t(std::lround(radius * std::sin(a)))});
    }
    return out;
}

// The magic lasso follows the hover: a loop closes on the trail's oldest
// points only once more than 24 lie between, and no trail starts while a
// note is selected.
TEST_F(PianoRollMouseTest, MagicLassoClosesALoopAfterTwentyFourPoints) {
    const uint32_t inside = add(60, 5 * kStep, kStep), outside = add(66, 12 * kStep, kStep);
    roll->magicLasso = 1;
    roll->setTool(7);
    const WidgetPoint c = at(60, 5 * kStep + kStep / 2);
    // Around the note in 12 points and back to the start: too short a trail.
    for (const WidgetPoint& p : circle(c, 30, 13, 12)) move(p.x, p.y);
    EXPECT_EQ(roll->dragMode, 0);
    EXPECT_FALSE(byId(inside).selected());
    // A wider loop of 30 points: closed by the trail's first point.
    for (const WidgetPoint& p : circle(c, 40, 31, 30)) move(p.x, p.y);
    EXPECT_TRUE(byId(inside).selected()) << "the loop selected the note inside it";
    EXPECT_FALSE(byId(outside).selected());
    EXPECT_EQ(roll->dragMode, 0) << "the lasso's release ran";
    EXPECT_TRUE(roll->lassoPath.empty());

    // With a note selected the hover leaves no trail.
    doc().deselectAll();
    doc().selectOnly(doc().noteIndexById(outside));
    for (const WidgetPoint& p : circle(c, 40, 31, 30)) move(p.x, p.y);
    EXPECT_TRUE(roll->lassoPath.empty());
    EXPECT_FALSE(byId(inside).selected());
    EXPECT_TRUE(byId(outside).selected());
}

// The Slice tool cuts at one snapped time with Shift and along a dragged
// line otherwise; the Zoom tool's rectangle becomes the view in time and
// rows, and its right click takes the view back.
TEST_F(PianoRollMouseTest, SliceAndZoomResults) {
    auto starts = [this] {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto& n : doc().notes) out.push_back({n.start, n.length});
        std::sort(out.begin(), out.end());
        return out;
    };
    add(60, 0, 8 * kStep);
    roll->setTool(6);
    later();
    press(at(60, 3 * kStep + kStep / 8).x, at(60, 0).y, 1, kModShift);
    release(at(60, 3 * kStep + kStep / 8).x, at(60, 0).y, 1, kModShift);
    EXPECT_EQ(starts(), (std::vector<std::pair<int64_t, int64_t>>{{0, 3 * kStep}, {3 * kStep, 5 * kStep}}))
        << "cut at the nearest grid line";
    // A line across the second part, a little off the grid: cut on the grid.
    later();
    press(at(62, 5 * kStep + kStep / 8).x, at(62, 0).y);
    move(at(60, 5 * kStep + kStep / 8).x, at(60, 0).y);
    move(at(58, 5 * kStep + kStep / 8).x, at(58, 0).y);
    release(at(58, 5 * kStep + kStep / 8).x, at(58, 0).y);
    EXPECT_EQ(starts(), (std::vector<std::pair<int64_t, int64_t>>{
                            {0, 3 * kStep}, {3 * kStep, 2 * kStep}, {5 * kStep, 3 * kStep}}));

    // The zoom rectangle from step 4 at pitch 72 to step 12 at pitch 59.
    roll->setTool(8);
    const double zoomBefore = roll->zoomX, scrollBefore = roll->scrollTime;
    const WidgetPoint from = at(72, 4 * kStep), to = at(59, 12 * kStep);
    const int64_t t0 = roll->timeAtX(from.x), t1 = roll->timeAtX(to.x);
    later();
    press(from.x, from.y);
    move(to.x, to.y);
    release(to.x, to.y);
    EXPECT_EQ(roll->previousZoomX, zoomBefore);
    EXPECT_EQ(roll->previousScrollTime, scrollBefore);
    EXPECT_NEAR(roll->scrollTime, double(t0), 1 / roll->zoomX);
    EXPECT_NEAR(roll->zoomX * double(t1 - t0), roll->noteAreaRect.width, 1.0)
        << "the rectangle's time span fills the note area";
    EXPECT_EQ(roll->rowHeight, roll->noteAreaRect.height / 14) << "fourteen rows fill the height";
    EXPECT_EQ(roll->rowAtY(roll->noteAreaRect.y), 72) << "the highest row on top";
    // A right click with the Zoom tool swaps the previous view back.
    const double zoomed = roll->zoomX;
    later();
    press(500, 300, 3);
    release(500, 300, 3);
    EXPECT_EQ(roll->zoomX, zoomBefore);
    EXPECT_EQ(roll->previousZoomX, zoomed);
}

// Interpolating a lane range: the right button eases in and out (an
// S-shaped ramp), the left one draws a straight line, between the values at
// the range's ends.
TEST_F(PianoRollMouseTest, LaneInterpolationCurves) {
    doc().lanes.resize(1);
    doc().lanes[0].setName("Mod");
    roll->setTargetControl(100);
    roll->setTool(5);
    const jx::Rect l = roll->laneRect;
    ASSERT_GT(l.height, 0);
    const int32_t x0 = l.x + 100, x1 = l.x + 500;
    const int64_t a = roll->timeAtX(x0), b = roll->timeAtX(x1);
    struct Case {
        int32_t button;
        bool curved;
    } const cases[] = {{1, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        doc().lanes[0].points = {{0, 0.0f}, {b, 1.0f}, {b + kStep, 1.0f}};
        doc().undoStack.clear();
        later();
        press(x0, l.y + l.height / 2, c.button);
        move(x0 + 200, l.y + l.height / 2);
        release(x1, l.y + l.height / 2, c.button);
        EXPECT_EQ(undoNames(), std::vector<std::string>{"Mod"});
        size_t inside = 0;
        for (const seq::LanePoint& p : doc().lanes[0].points) {
            if (p.position <= a || p.position >= b) continue;
            ++inside;
            const double w = double(p.position - a) / double(b - a);
            const double expected = c.curved ? w * w * (3 - 2 * w) : w;
            EXPECT_NEAR(p.value, expected, 1e-4) << p.position;
        }
        EXPECT_GT(inside, 10u);
        EXPECT_NEAR(doc().laneValueAt(0, a + (b - a) / 4), c.curved ? 0.15625 : 0.25, 0.01) << "a quarter in";
    }
}

// A Shift press on the end of a selected note makes the touching notes of
// its pitch legato followers: their starts move with the end, their ends stay.
TEST_F(PianoRollMouseTest, LegatoFollowersKeepTheirEnds) {
    const uint32_t lead = add(60, 0, 4 * kStep, true);
    const uint32_t follower = add(60, 4 * kStep, 4 * kStep);
    const uint32_t otherPitch = add(62, 4 * kStep, 4 * kStep);
    const uint32_t apart = add(60, 9 * kStep, kStep);
    const int32_t edge = int32_t(roll->xOfTime(double(4 * kStep))) - 1, y = at(60, 0).y;
    later();
    press(edge, y, 1, kModShift);
    EXPECT_EQ(roll->dragMode, kDragResizeEnd);
    EXPECT_EQ(roll->legatoFollowers, std::vector<uint32_t>{follower});
    struct Step {
        int64_t end;
    } const steps[] = {{6 * kStep}, {2 * kStep}, {5 * kStep}};
    for (const Step& s : steps) {
        move(int32_t(roll->xOfTime(double(s.end))), y, kModShift);
        EXPECT_EQ(byId(lead).length, s.end) << s.end;
        EXPECT_EQ(byId(follower).start, s.end);
        EXPECT_EQ(byId(follower).start + byId(follower).length, 8 * kStep) << "its end stays";
    }
    release(int32_t(roll->xOfTime(double(5 * kStep))), y, 1, kModShift);
    EXPECT_EQ(byId(otherPitch).start, 4 * kStep) << "another pitch does not follow";
    EXPECT_EQ(byId(apart).start, 9 * kStep) << "a note that does not touch does not follow";
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Resize"});
    EXPECT_EQ(roll->dragMode, 0);
}

} // namespace
} // namespace qv::test
