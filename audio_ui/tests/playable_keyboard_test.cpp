// The playable keyboard through the widget core's mouse and touch paths:
// key geometry, glides, shared notes between fingers, the slot limit,
// releases on capture loss and destruction, and the painted keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_ui/playable_keyboard.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Notes as "+48" / "-48"; sets `*deleted` when the keyboard deletes it.
class NoteLog : public KeyboardNoteListener {
public:
    // Both pointers are borrowed and must outlive the listener. deleted may be null when the
    // deletion is of no interest.
    NoteLog(std::vector<std::string>* log, bool* deleted) : log_(log), deleted_(deleted) {}
    ~NoteLog() override {
        if (deleted_) *deleted_ = true;
    }
    void onNote(int32_t note, bool on) override { log_->push_back((on ? "+" : "-") + std::to_string(note)); }

private:
    std::vector<std::string>* log_;
    bool* deleted_;
};

using Notes = std::vector<std::string>;

// 21 white keys of 20 pixels over a 420 x 100 keyboard at (0, 100).
class KeyboardTest : public StandardWidgetsTest {
protected:
    KeyboardTest() {
        keys = place<QVPlayableKeyboard>(panel, {0, 100, 420, 100});
        // The keyboard owns the listener and deletes it, so the fixture keeps no pointer to it.
        keys->setNoteListener(new NoteLog(&notes, &listenerDeleted));
    }
    ~KeyboardTest() override { destroy(); }
    // Detaches the keyboard from the panel before deleting it. Clearing keys lets a test call this
    // early, because the fixture's destructor then finds nothing to do. The note log is still
    // alive at that point and can take the final releases.
    void destroy() {
        if (!keys) return;
        panel->removeChild(keys, 0);
        delete keys;
        keys = nullptr;
    }
    // Positions are local to the keyboard, and adding 100 turns y into the window's coordinate.
    // The queue is drained at once, so a test can check the notes right after the call.
    void touchDown(int32_t x, int32_t y, int32_t id) {
        core.postTouchDown(main, x, y + 100, id, 0);
        core.drainInputQueue();
    }
    void touchUp(int32_t x, int32_t y, int32_t id) {
        core.postTouchUp(main, x, y + 100, id, 0);
        core.drainInputQueue();
    }
    void touchMove(int32_t x, int32_t y, int32_t id) {
        core.postTouchMove(main, x, y + 100, id, 0);
        core.drainInputQueue();
    }
    QVPlayableKeyboard* keys = nullptr;
    Notes notes;
    bool listenerDeleted = false;
};

TEST_F(KeyboardTest, CreationDefaults) {
    QVPlayableKeyboard k;
    EXPECT_EQ(k.whiteColor, 0xfff0e9e9u);
    EXPECT_EQ(k.blackColor, 0xff1d1515u);
    EXPECT_EQ(k.pressedWhiteColor, 0xffd09dffu);
    EXPECT_EQ(k.pressedBlackColor, 0xff9d4dd8u);
    EXPECT_EQ(k.highlightedWhiteColor, 0xffb4c435u);
    EXPECT_EQ(k.highlightedBlackColor, 0xffc8d84au);
    EXPECT_EQ(k.separatorColor, 0xffc4b8b8u);
    EXPECT_EQ(k.lowestNote, 48);
    EXPECT_EQ(k.whiteKeyCount, 21);
    // A pointer of -2 marks a free slot. -1 cannot serve for that, since it is used as a pointer
    // id of its own.
    for (int32_t i = 0; i < QVPlayableKeyboard::kSlotCount; ++i) EXPECT_EQ(k.slot(i).pointer, -2);
    for (int32_t n = 0; n < 128; ++n) EXPECT_FALSE(k.isHighlighted(n));
    EXPECT_FALSE(k.flags & QVWidget::kFocusable);
    EXPECT_STREQ(k.getClassName(), "QVPlayableKeyboard");
}

TEST_F(KeyboardTest, NoteAtPositions) {
    // At 20 pixels per white key, a black key runs from 0.72 to 1.28 key widths past its left
    // neighbour's start. For 49 that is 14.4 to 25.6, so x = 15 and 25 hit it while 14 and 26 do
    // not. It reaches down to y = 62. Between 59 and 60 there is no black key, so 135 and 145 give
    // the white ones.
    struct Case {
        int32_t x, y, note;
    } cases[] = {
        {0, 99, 48},   {419, 99, 83}, {420, 50, -1}, {-1, 50, -1},  {15, 10, 49},  {15, 62, 49},
        {15, 63, 48},  {25, 10, 49},  {26, 10, 50},  {14, 10, 48},  {75, 10, 54},  {70, 10, 53},
        {155, 10, 61}, {395, 10, 82}, {130, 10, 59}, {135, 10, 59}, {145, 10, 60},
    };
    for (const Case& c : cases) EXPECT_EQ(keys->noteAt({c.x, c.y}), c.note) << c.x << "," << c.y;
    // 21 keys in one pixel are too narrow to hit, so no note is found even inside the rectangle.
    keys->setRect({0, 100, 1, 100});
    EXPECT_EQ(keys->noteAt({0, 10}), -1);
}

TEST_F(KeyboardTest, TwentyWhiteKeysDropTheLastBlackKey) {
    keys->whiteKeyCount = 20;
    keys->setRect({0, 100, 400, 100});
    // x = 395 would be on 82 in the 21-key layout, but here the white key below it answers.
    EXPECT_EQ(keys->noteAt({395, 10}), 81) << "the A# above 81 has no right neighbour";
    EXPECT_EQ(keys->noteAt({375, 10}), 80);
    RecordingList rec;
    PaintProps props;
    keys->onPaint(rec.list, props);
    int blacks = 0;
    for (const RectCommand& r : rec.rects())
        if (r.colour == keys->blackColor) {
            ++blacks;
            // The last black key is 80, painted from x = 374. One for 82 would start at 394.
            EXPECT_LT(r.x, 380.0f);
        }
    EXPECT_EQ(blacks, 14) << "five black keys in each of two octaves, four in the third";
    // The mouse helpers take window coordinates, so y = 110 is y = 10 on the keys, at black-key
    // height.
    press(395, 110);
    release(395, 110);
    EXPECT_EQ(notes, (Notes{"+81", "-81"}));
}

TEST_F(KeyboardTest, TwoFingersShareOneNote) {
    touchDown(30, 80, 3);
    // x = 30 and x = 32 are both on the second white key, and y = 80 is below the black keys. The
    // second finger joins a sounding note, so no second on is sent.
    touchDown(32, 80, 4);
    EXPECT_EQ(notes, (Notes{"+50"}));
    touchUp(30, 80, 3);
    EXPECT_EQ(notes, (Notes{"+50"})) << "the other finger still holds it";
    EXPECT_TRUE(keys->isNoteHeld(50));
    touchUp(32, 80, 4);
    EXPECT_EQ(notes, (Notes{"+50", "-50"}));
}

TEST_F(KeyboardTest, FingersGlideAndCancelIndependently) {
    touchDown(10, 80, 3);
    touchDown(50, 80, 4);
    // The finger slides from the third white key to the fourth. The old note goes off before the
    // new one comes on, and 48 under the other finger is untouched.
    touchMove(70, 80, 4);
    EXPECT_EQ(notes, (Notes{"+48", "+52", "-52", "+53"}));
    // A cancelled touch releases its note just as lifting the finger does.
    core.postTouchCancel(main, 3);
    core.drainInputQueue();
    EXPECT_EQ(notes.back(), "-48");
    touchUp(70, 80, 4);
    EXPECT_EQ(notes.back(), "-53");
    EXPECT_FALSE(keys->isNoteHeld(53));
}

TEST_F(KeyboardTest, MouseGlidesThroughTheBlackKey) {
    press(5, 130);
    // y = 130 is 30 on the keys, within the black keys' height, so x = 18 meets 49 on the way from
    // 48 to 50.
    move(18, 130);
    move(30, 130);
    release(30, 130);
    EXPECT_EQ(notes, (Notes{"+48", "-48", "+49", "-49", "+50", "-50"}));
}

TEST_F(KeyboardTest, MouseLeavingTheKeysReleasesAndMovesWithoutButtonDoNothing) {
    move(5, 180);
    EXPECT_TRUE(notes.empty()) << "hovering plays nothing";
    press(5, 180);
    // x = -5 is off the keys, so the note is released while the button is still down.
    move(-5, 180);
    EXPECT_EQ(notes, (Notes{"+48", "-48"}));
    move(5, 180);
    EXPECT_EQ(notes, (Notes{"+48", "-48"})) << "a released pointer does not come back";
    release(5, 180);
    press(5, 180, 3);
    release(5, 180, 3);
    EXPECT_EQ(notes.size(), 2u) << "other buttons play nothing";
}

TEST_F(KeyboardTest, LosingTheCaptureReleasesTheMouseNote) {
    press(5, 130);
    move(30, 130);
    ASSERT_EQ(QVWidget::getCapturedWidget(), keys);
    // Takes the capture away with the button still down. The note must end here, and the release
    // that follows finds nothing left to send.
    QVWidget::setCapturedWidget(nullptr, 1, false);
    EXPECT_EQ(notes, (Notes{"+48", "-48", "+50", "-50"}));
    release(30, 130);
    EXPECT_EQ(notes.size(), 4u);
}

TEST_F(KeyboardTest, EleventhPointerIsIgnored) {
    // Pointers 0 to 9 fill the ten slots with notes 60 to 69. Pointer 10 finds no free one, so 70
    // is not played.
    for (int32_t p = 0; p < 11; ++p) keys->setPointerNote(p, 60 + p);
    EXPECT_EQ(notes.size(), 10u);
    EXPECT_FALSE(keys->isNoteHeld(70));
    keys->setPointerNote(0, 200);
    EXPECT_EQ(notes.back(), "-60") << "no key: the pointer is released";
    keys->setPointerNote(10, 70);
    EXPECT_EQ(notes.back(), "+70") << "the freed slot takes the next pointer";
}

TEST_F(KeyboardTest, ReleaseAllSendsOneOffPerUsedSlot) {
    keys->setPointerNote(1, 60);
    keys->setPointerNote(2, 60);
    keys->setPointerNote(3, 64);
    notes.clear();
    keys->releaseAll(true);
    // Note 60 goes off twice because two slots hold it. Lifting fingers one by one would send a
    // single off, with the last of them.
    EXPECT_EQ(notes, (Notes{"-60", "-60", "-64"}));
    // The slots are free after the first call, so there is nothing more to send.
    keys->releaseAll(true);
    EXPECT_EQ(notes.size(), 3u);
}

TEST_F(KeyboardTest, DestructionReleasesHeldNotesThenDeletesTheListener) {
    keys->setPointerNote(-1, 60);
    keys->setPointerNote(5, 62);
    notes.clear();
    // The offs can only be logged while the listener exists, so the keyboard has to release its
    // notes before it deletes it.
    destroy();
    EXPECT_EQ(notes, (Notes{"-60", "-62"}));
    EXPECT_TRUE(listenerDeleted);
}

TEST_F(KeyboardTest, PaintsKeysInTheirStates) {
    keys->setRect({0, 100, 210, 100});
    keys->whiteKeyCount = 14;
    // One held and one highlighted key of either colour: 50 and 61 are held, 52 and 49
    // highlighted.
    keys->setPointerNote(-1, 50);
    keys->setPointerNote(2, 61);
    keys->highlight[52] = 1;
    keys->highlight[49] = 1;
    RecordingList rec;
    PaintProps props;
    keys->onPaint(rec.list, props);
    const std::vector<RectCommand> r = rec.rects();
    // In paint order: 14 white keys, the 13 separators between them, then 10 black keys on top.
    // The indices below rely on this order.
    ASSERT_EQ(r.size(), 14u + 13u + 10u);
    const double k = 15.0;
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(r[i].x, float(int(i * k)));
        // int(16.5) = 16, one pixel more than the key's 15, so neighbouring keys overlap rather
        // than leave a gap.
        EXPECT_EQ(r[i].w, float(int(k + 1.5)));
        EXPECT_EQ(r[i].h, 100.0f);
    }
    EXPECT_EQ(r[0].colour, keys->whiteColor);
    EXPECT_EQ(r[1].colour, keys->pressedWhiteColor);
    EXPECT_EQ(r[2].colour, keys->highlightedWhiteColor);
    EXPECT_EQ(r[14].x, 15.0f);
    EXPECT_EQ(r[14].w, 1.0f);
    EXPECT_EQ(r[14].colour, keys->separatorColor);
    // 14 + 13 = 27 is the first black key, 49: x = int(10.8) = 10 and w = int(8.4) = 8.
    const RectCommand& cs = r[27];
    EXPECT_EQ(cs.x, float(int(0.72 * k)));
    EXPECT_EQ(cs.w, float(int(0.56 * k)));
    EXPECT_EQ(cs.h, 62.0f);
    EXPECT_EQ(cs.colour, keys->highlightedBlackColor);
    EXPECT_EQ(r[28].colour, keys->blackColor);
    // The sixth black key, 61, starts the second octave seven white keys further on: int(7.72 x
    // 15) = 115.
    EXPECT_EQ(r[32].x, float(int((7 + 0.72) * k)));
    EXPECT_EQ(r[32].colour, keys->pressedBlackColor);
    // 14 keys in 3 pixels are too narrow to paint. The list is cleared first so that the earlier
    // rectangles do not count.
    keys->setRect({0, 100, 3, 100});
    rec.list.clear();
    keys->onPaint(rec.list, props);
    EXPECT_TRUE(rec.rects().empty());
}

} // namespace
} // namespace qv::test
