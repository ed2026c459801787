// The GUI driver's input commands over a widget context with a recording
// back end: every posted input record checked field by field, the widgets'
// events after the queue drains, the crosshair's draw-list commands,
// scrolling and the platform window state.
#include <gtest/gtest.h>

#include <cstring>

#include "driver_fixture.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/core/box_layout.h"
#include "ui/core/tests/input_fixture.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/windows/window.h"

namespace qv::test {
namespace {

// A focusable widget that also accepts text, as an edit box does. The plain target can hold the
// focus but does not claim text, so the tests can tell which of the two a key command picks.
class EditProbe : public RecordingWidget {
public:
    EditProbe() { flags |= kFocusable; }
    bool acceptsTextInput() const override { return true; }
};

// Puts two widgets under the root and starts the driver on their context. Tests send one command
// line at a time through `ask` and then look at the records it posted. The records stay in the
// queue until a test drains it, so posting and handling can be checked apart.
class InputInjectionTest : public DriverFixtureT<InputFixture> {
protected:
    InputInjectionTest() {
        // The host has to know the context before the driver is created, since activation reads it
        // from there.
        host.context = &ctx();
        // Covers x from 100 to 300 and y from 100 to 150, so the clicks at (200, 125) below land
        // in its middle.
        target = place<RecordingWidget>(root(), {100, 100, 200, 50});
        target->flags |= QVWidget::kFocusable;
        edit = place<EditProbe>(root(), {100, 200, 200, 50});
        driver = GUIDriver::createIfRequested();
    }
    std::string ask(const std::string& line) {
        // Emptied first, so that afterwards the queue holds only what this one line posted.
        core.inputQueue.clear();
        send(line + "\n");
        frame();
        return response();
    }
    // The queued records' kinds, in order.
    std::vector<uint32_t> kinds() const {
        std::vector<uint32_t> out;
        for (const InputRecord& r : core.inputQueue) out.push_back(r.kind);
        return out;
    }

    RecordingWidget* target = nullptr;
    EditProbe* edit = nullptr;
    GUIDriver* driver = nullptr;
};

TEST_F(InputInjectionTest, PointerCommandsPostTheirRecords) {
    ASSERT_NE(driver, nullptr);
    struct Case {
        const char* line;
        std::vector<uint32_t> kinds;
        int32_t x, y, button, modifiers;
    };
    const uint32_t B = Core::kPointerButton;
    // The modifier bits are ctrl 1, shift 2 and alt 4, so `ctrl+shift` gives 3. The buttons are
    // left 1, middle 2 and right 3, with left as the default. Missing coordinates read as 0 and do
    // not repeat the last position, and an unknown word such as `bogus` is ignored.
    const std::vector<Case> cases = {
        {"MOUSE_MOVE 10 20 ctrl+shift", {Core::kPointerMove}, 10, 20, 0, 3},
        {"MOUSE_DOWN 11 21 right ctrl+shift", {B}, 11, 21, 3, 3},
        {"MOUSE_UP 12 22 middle alt", {B}, 12, 22, 2, 4},
        {"mouse_click 13 23", {B, B}, 13, 23, 1, 0},
        {"MOUSE_CLICK", {B, B}, 0, 0, 1, 0},
        {"MOUSE_DOUBLE_CLICK 14 24 bogus", {B, B, B, B}, 14, 24, 1, 0},
        {"MOUSE_WHEEL 15 25", {Core::kWheel}, 15, 25, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask(c.line), "OK\n") << c.line;
        ASSERT_EQ(kinds(), c.kinds) << c.line;
        for (size_t i = 0; i < core.inputQueue.size(); ++i) {
            const InputRecord& r = core.inputQueue[i];
            EXPECT_EQ(r.viewport, main) << c.line;
            EXPECT_EQ(r.x, c.x) << c.line;
            EXPECT_EQ(r.y, c.y) << c.line;
            EXPECT_EQ(r.button, c.button) << c.line;
            EXPECT_EQ(r.modifiers, c.modifiers) << c.line;
            // Commands that post several button records alternate press and release: even indexes
            // press and odd ones release. Single records are checked after the loop, where the
            // command itself decides.
            if (r.kind == B && c.kinds.size() > 1) {
                EXPECT_EQ(r.pressed, i % 2 == 0 ? 1 : 0) << c.line;
            }
        }
    }
    ask("MOUSE_DOWN 1 1");
    EXPECT_EQ(core.inputQueue.at(0).pressed, 1);
    ask("MOUSE_UP 1 1");
    EXPECT_EQ(core.inputQueue.at(0).pressed, 0);
    ask("MOUSE_WHEEL 5 6 1.5 -2 shift");
    EXPECT_FLOAT_EQ(core.inputQueue.at(0).dx, 1.5f);
    EXPECT_FLOAT_EQ(core.inputQueue.at(0).dy, -2.0f);
    EXPECT_EQ(core.inputQueue.at(0).modifiers, 2);
    ask("MOUSE_WHEEL 5 6");
    EXPECT_EQ(core.inputQueue.at(0).dx, 0.0f);
    EXPECT_EQ(core.inputQueue.at(0).dy, 0.0f);
    // The words are read by position: the modifiers are the fifth word, and
    // a delta that is no number reads as 0.
    const struct {
        const char* line;
        float dx, dy;
        int32_t modifiers;
    } wheels[] = {
        {"MOUSE_WHEEL 5 6 0 -1 ctrl", 0, -1, 1},
        {"MOUSE_WHEEL 5 6 -1 ctrl", -1, 0, 0},
        {"MOUSE_WHEEL 5 6 ctrl+shift", 0, 0, 0},
        {"MOUSE_WHEEL 5 6 0 0 ctrl+shift", 0, 0, 3},
        {"MOUSE_WHEEL 5 6 0.5 2", 0.5f, 2, 0},
        {"MOUSE_WHEEL 5 6 inf nan", 0, 0, 0},
        {"MOUSE_WHEEL 5 6 1e99 -1e99", 3.40282347e38f, -3.40282347e38f, 0},
    };
    // In `-1 ctrl` the word `ctrl` stands where the vertical delta belongs, so it reads as 0 and
    // sets no modifier. `inf` and `nan` read as 0 too, while a number too large for a float is
    // held at the largest finite one, with its sign.
    for (const auto& w : wheels) {
        core.inputQueue.clear();
        EXPECT_EQ(ask(w.line), "OK\n") << w.line;
        ASSERT_EQ(core.inputQueue.size(), 1u) << w.line;
        EXPECT_FLOAT_EQ(core.inputQueue[0].dx, w.dx) << w.line;
        EXPECT_FLOAT_EQ(core.inputQueue[0].dy, w.dy) << w.line;
        EXPECT_EQ(core.inputQueue[0].modifiers, w.modifiers) << w.line;
    }
}

TEST_F(InputInjectionTest, AClickIsQueuedFirstAndHandledByTheNextDrain) {
    EXPECT_EQ(ask("MOUSE_CLICK 200 125"), "OK\n");
    EXPECT_EQ(target->count(kEventClick), 0) << "the reply comes before the widget reacts";
    // The command only queues. Draining stands for the program's next round of input, and only
    // then does the widget see a click.
    core.drainInputQueue();
    EXPECT_EQ(target->count(kEventClick), 1);
    target->events.clear();
    ctx().clock += 10.0; // past the double-click time of the first click
    ask("MOUSE_DOUBLE_CLICK 200 125");
    core.drainInputQueue();
    std::vector<int32_t> counts;
    for (const WidgetEvent& e : target->events)
        if (e.type == kEventMouseDown) counts.push_back(e.count);
    // The two presses have to arrive as 1 and 2, since the second count is what marks a double
    // click.
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2}));
}

TEST_F(InputInjectionTest, TouchpadPans) {
    EXPECT_EQ(ask("TOUCHPAD_PAN 100 100 10 7 3"), "OK\n");
    ASSERT_EQ(kinds(), (std::vector<uint32_t>{Core::kPanBegin, Core::kPanUpdate, Core::kPanEnd}));
    EXPECT_EQ(core.inputQueue[0].x, 100);
    EXPECT_EQ(core.inputQueue[0].y, 100);
    // Three updates of (3, 2), merged in the queue as the platform's are.
    EXPECT_EQ(core.inputQueue[1].panX, 9);
    // The distance is divided by the number of steps in whole pixels and the remainder is dropped:
    // 10 / 3 is 3 and 7 / 3 is 2, so three steps move by (9, 6) and not by (10, 7).
    EXPECT_EQ(core.inputQueue[1].panY, 6);
    // A step count of 0 acts as one step with the full distance. The last word, also 0, leaves out
    // the end of the pan, so the gesture stays open for the separate commands that follow.
    ask("TOUCHPAD_PAN 1 2 10 7 0 0");
    ASSERT_EQ(kinds(), (std::vector<uint32_t>{Core::kPanBegin, Core::kPanUpdate}));
    EXPECT_EQ(core.inputQueue[1].panX, 10);
    // Moving posts an update alone, with no begin and no end. It is up to the sender to have
    // started a pan and to release it later.
    EXPECT_EQ(ask("TOUCHPAD_PAN_MOVE 4 -5"), "OK\n");
    ASSERT_EQ(kinds(), (std::vector<uint32_t>{Core::kPanUpdate}));
    EXPECT_EQ(core.inputQueue[0].panY, -5);
    EXPECT_EQ(ask("TOUCHPAD_PAN_RELEASE"), "OK\n");
    EXPECT_EQ(kinds(), (std::vector<uint32_t>{Core::kPanEnd}));
    ask("TOUCHPAD_PAN_START 7 8");
    EXPECT_EQ(kinds(), (std::vector<uint32_t>{Core::kPanBegin}));
    EXPECT_EQ(core.inputQueue[0].x, 7);
}

TEST_F(InputInjectionTest, KeysFocusTheKeyboardTargetAndPost) {
    // The scene from which the driver picks its keyboard target: `edit` had the focus last, and a
    // window is active.
    root()->lastFocusedWidget.set(edit);
    auto* window = place<QVWindow>(root(), {0, 0, 10, 10});
    root()->setActiveWindow(window);
    EXPECT_EQ(ask("KEY_PRESS s ctrl"), "OK\n");
    // The focus changes while the command runs, before the queue is drained, so the posted key
    // finds its widget when it is handled.
    EXPECT_EQ(ctx().focused, edit);
    ASSERT_EQ(kinds(), (std::vector<uint32_t>{Core::kKey, Core::kKey}));
    // The press comes first and the release second, both with ctrl held and neither marked as a
    // repeat.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(core.inputQueue[i].key, 87);
        EXPECT_EQ(core.inputQueue[i].modifiers, 1);
        EXPECT_EQ(core.inputQueue[i].pressed, i == 0 ? 1 : 0);
        EXPECT_EQ(core.inputQueue[i].repeat, 0);
    }
    ask("KEY_DOWN A");
    ASSERT_EQ(core.inputQueue.size(), 1u);
    EXPECT_EQ(core.inputQueue[0].key, 69);
    EXPECT_EQ(core.inputQueue[0].pressed, 1);
    // `A` and `a` name the same key, 69; the case of the letter picks no other one.
    ask("KEY_UP a");
    ASSERT_EQ(core.inputQueue.size(), 1u);
    EXPECT_EQ(core.inputQueue[0].key, 69);
    EXPECT_EQ(core.inputQueue[0].pressed, 0);
}

TEST_F(InputInjectionTest, UnknownKeysAndDyingTargets) {
    QVWidget::setFocusedWidget(target, 0);
    // The name is looked up before anything else happens, so a wrong one neither posts a record
    // nor moves the focus.
    EXPECT_EQ(ask("KEY_PRESS nosuchkey"), "ERROR unknown key: nosuchkey\n");
    EXPECT_TRUE(core.inputQueue.empty());
    EXPECT_EQ(ctx().focused, target);
    // Focusing `edit` and then nothing leaves the context without a focused widget, so any focus
    // found after the command was set by the driver.
    QVWidget::setFocusedWidget(edit, 0);
    QVWidget::setFocusedWidget(nullptr, 0);
    root()->lastFocusedWidget.set(edit);
    auto* window = place<QVWindow>(root(), {0, 0, 10, 10});
    root()->setActiveWindow(window);
    // A widget on its way out must not get the focus back. The key is still posted, press and
    // release, even though no widget takes the focus.
    edit->flags |= QVWidget::kDying;
    EXPECT_EQ(ask("KEY_PRESS x"), "OK\n");
    EXPECT_EQ(ctx().focused, nullptr) << "a dying keyboard target is not focused";
    EXPECT_EQ(core.inputQueue.size(), 2u);
    // The mark is removed again so that the widget goes through the fixture's teardown like any
    // other.
    edit->flags &= ~QVWidget::kDying;
}

TEST_F(InputInjectionTest, CharactersAndTyping) {
    QVWidget::setFocusedWidget(edit, 0);
    // A single character stands for itself, so `5` is the digit and not code point 5. Longer
    // numbers are decimal code points, such as 65 for `A`, and a longer UTF-8 sequence is decoded
    // to its one character.
    const std::vector<std::pair<std::string, int32_t>> chars = {{"KEY_CHAR 65", 'A'},
                                                                {"KEY_CHAR 5", '5'},
                                                                {"KEY_CHAR \xc3\xa9", 0xE9},
                                                                {"KEY_CHAR 1114111", 0x10FFFF},
                                                                // One byte is its own value.
                                                                {"KEY_CHAR \xe9", 0xE9},
                                                                {"KEY_CHAR \x80", 0x80},
                                                                {"KEY_CHAR \xff", 0xFF}};
    for (const auto& [line, codePoint] : chars) {
        EXPECT_EQ(ask(line), "OK\n") << line;
        ASSERT_EQ(kinds(), (std::vector<uint32_t>{Core::kChar})) << line;
        EXPECT_EQ(core.inputQueue[0].character, codePoint) << line;
    }
    // 1114112 is one past the last code point, 0x10FFFF. 55296 is 0xD800, the first surrogate, and
    // the bytes ed a0 80 are the same value written as UTF-8. `00` is the number zero, which is no
    // character to type. In the reply each byte that is not valid UTF-8 shows as one escaped
    // replacement character.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"KEY_CHAR 1114112", "ERROR invalid character: 1114112\n"},
        {"KEY_CHAR 55296", "ERROR invalid character: 55296\n"},
        {"KEY_CHAR \xe9\xe9", "ERROR invalid character: \\ufffd\\ufffd\n"},
        {"KEY_CHAR \xed\xa0\x80", "ERROR invalid character: \\ufffd\\ufffd\\ufffd\n"},
        {"KEY_CHAR 00", "ERROR invalid character: 00\n"},
        {"KEY_CHAR", "ERROR KEY_CHAR requires a character\n"},
    };
    // The focus is put on the widget that takes no text, so a refused command that moved it anyway
    // would be noticed.
    QVWidget::setFocusedWidget(target, 0);
    for (const auto& [line, reply] : refused) {
        EXPECT_EQ(ask(line), reply) << line;
        EXPECT_TRUE(core.inputQueue.empty()) << line;
        EXPECT_EQ(ctx().focused, target) << line;
    }
    QVWidget::setFocusedWidget(edit, 0);
    // TYPE takes the rest of the line as text, so the space inside it is typed like a letter.
    EXPECT_EQ(ask("TYPE a b"), "OK\n");
    std::vector<int32_t> typed;
    for (const InputRecord& r : core.inputQueue) typed.push_back(r.character);
    EXPECT_EQ(typed, (std::vector<int32_t>{'a', ' ', 'b'}));
    core.drainInputQueue();
    EXPECT_EQ(edit->count(kEventKeyChar), 3);
    // The spaces before the text are skipped, so a line of nothing else types nothing and still
    // answers OK.
    EXPECT_EQ(ask("TYPE   "), "OK\n");
    EXPECT_TRUE(core.inputQueue.empty());
    // A stray byte is dropped here, whereas KEY_CHAR takes a lone byte as its own value. The space
    // after the text is kept and typed.
    ask("TYPE x\xff\xc3\xa9 ");
    typed.clear();
    for (const InputRecord& r : core.inputQueue) typed.push_back(r.character);
    EXPECT_EQ(typed, (std::vector<int32_t>{'x', 0xE9, ' '}));
}

TEST_F(InputInjectionTest, TouchCommands) {
    // Gives the injected pointer a known place, which the last check of this test reads back.
    ask("MOUSE_MOVE 3 4");
    EXPECT_EQ(ask("TOUCH_DOWN 10 20 2 shift"), "OK\n");
    ASSERT_EQ(kinds(), (std::vector<uint32_t>{Core::kTouchDown}));
    EXPECT_EQ(core.inputQueue[0].x, 10);
    EXPECT_EQ(core.inputQueue[0].y, 20);
    EXPECT_EQ(core.inputQueue[0].touchId, 2);
    EXPECT_EQ(core.inputQueue[0].modifiers, 2);
    ask("TOUCH_MOVE 11 21 2");
    EXPECT_EQ(kinds(), (std::vector<uint32_t>{Core::kTouchMove}));
    ask("TOUCH_UP 12 22 2");
    EXPECT_EQ(kinds(), (std::vector<uint32_t>{Core::kTouchUp}));
    // With an id only that touch is cancelled. Without one the driver posts a different record,
    // the pointer leaving the viewport.
    ask("TOUCH_CANCEL 2");
    ASSERT_EQ(kinds(), (std::vector<uint32_t>{Core::kTouchCancel}));
    EXPECT_EQ(core.inputQueue[0].touchId, 2);
    ask("TOUCH_CANCEL");
    EXPECT_EQ(kinds(), (std::vector<uint32_t>{Core::kViewportLeave}));
    EXPECT_EQ(ask("CURSOR show"), "OK {\"show\":true,\"x\":3,\"y\":4}\n") << "touch leaves the pointer";
}

// The crosshair's commands as the draw list recorded them.
struct Recorded {
    uint32_t opcode;
    // A double holds each 32-bit float and each 32-bit unsigned value exactly, so coordinates and
    // colour bits can share one list and be compared without rounding.
    std::vector<double> fields;
};

// Gives the driver a real draw list to paint into and reads back the commands it recorded. The
// list belongs to the draw context, so the context is created and made current first and destroyed
// last.
class CrosshairTest : public InputInjectionTest {
protected:
    CrosshairTest() {
        draw = DrawContext::create(nullptr, nullptr);
        DrawContext::setCurrent(draw);
        list.listHandle = draw->allocateList(0);
        host.list = &list;
    }
    ~CrosshairTest() override {
        // The base fixture, and the driver with it, is torn down after this body, so the host must
        // stop handing out the list before the context goes.
        host.list = nullptr;
        DrawContext::setCurrent(nullptr);
        draw->destroy();
    }
    // Clears the list, sends the paint signal for layer 0 as a painted viewport would, and decodes
    // what was added. The result holds the commands of this one paint only, and is empty if the
    // driver drew nothing.
    std::vector<Recorded> paint(Viewport* viewport) {
        draw->clearList(list.listHandle);
        host.painted.emit(0, viewport);
        std::vector<Recorded> out;
        CommandReader reader(*draw->listRecord(list.listHandle));
        uint32_t opcode = 0, size = 0;
        const uint8_t* payload = nullptr;
        while (reader.next(opcode, payload, size)) {
            Recorded r{opcode, {}};
            // The fields each command writes (the payload is padded).
            const uint32_t written = opcode == kOpFillRect      ? 20
                                     : opcode == kOpCircle      ? 12
                                     : opcode == kOpStrokeColor ? 12
                                     : opcode == kOpFillColor   ? 8
                                                                : 0;
            // Stops at the bytes the command really writes, because the padding behind them has no
            // defined meaning. An opcode not listed above gets no fields and is compared by its
            // opcode alone.
            for (uint32_t at = 0; at + 4 <= size && at < written; at += 4) {
                float f = 0;
                uint32_t u = 0;
                // The payload is raw bytes, so the same four are copied out both as a float and as
                // an integer, and the right reading is chosen below.
                std::memcpy(&f, payload + at, 4);
                std::memcpy(&u, payload + at, 4);
                // Colours and flags are compared as their bits.
                r.fields.push_back(opcode == kOpFillColor || (opcode == kOpStrokeColor && at > 0) ||
                                           (opcode == kOpFillRect && at == 16)
                                       ? double(u)
                                       : double(f));
            }
            out.push_back(r);
        }
        return out;
    }
    // Two wide bars, two thinner ones over them, an outlined circle of radius 9 and a filled dot
    // of radius 3.5. For (40, 50) the first bar starts at (25, 49) and is 30 wide and 3 high. Only
    // the dot's colour depends on the button. The order counts, since later commands paint over
    // earlier ones.
    static std::vector<Recorded> expected(double px, double py, uint32_t dot) {
        return {{kOpFillRect, {px - 15, py - 1, 30, 3, double(0xB4000000u)}},
                {kOpFillRect, {px - 1, py - 15, 3, 30, double(0xB4000000u)}},
                {kOpFillRect, {px - 14, py - 1, 28, 2, double(0xDC000000u)}},
                {kOpFillRect, {px - 1, py - 14, 2, 28, double(0xDC000000u)}},
                {kOpBeginPath, {}},
                {kOpCircle, {px, py, 9}},
                {kOpStrokeColor, {1.5, 16, double(0xDC000000u)}},
                {kOpBeginPath, {}},
                {kOpCircle, {px, py, 3.5}},
                {kOpFillColor, {4, double(dot)}}};
    }
    DrawContext* draw = nullptr;
    DrawList list;
};

// Exact comparison works without a tolerance because the tests use small whole coordinates and
// halves, which a float represents exactly.
bool operator==(const Recorded& a, const Recorded& b) {
    return a.opcode == b.opcode && a.fields == b.fields;
}
// googletest finds this function through the type of its argument, so it has to be in the same
// namespace as the type. It makes a failed comparison readable.
void PrintTo(const Recorded& r, std::ostream* os) {
    *os << "op " << r.opcode << " (";
    for (double f : r.fields) *os << f << " ";
    *os << ")";
}

TEST_F(CrosshairTest, FollowsTheInjectedPointer) {
    EXPECT_TRUE(paint(main).empty()) << "nothing before the first injected position";
    // Showing the crosshair reports (0, 0) while no pointer command has run yet; it is not itself
    // an injected position.
    EXPECT_EQ(ask("CURSOR show"), "OK {\"show\":true,\"x\":0,\"y\":0}\n");
    EXPECT_EQ(ask("CURSOR"), "ERROR CURSOR requires show|hide|toggle\n");
    ask("MOUSE_MOVE 40 50");
    EXPECT_EQ(paint(main), expected(40, 50, 0xE63CDCFFu));
    ask("MOUSE_DOWN 60 70");
    EXPECT_EQ(paint(main), expected(60, 70, 0xE65050FFu)) << "red while the button is held";
    // Moving keeps the colour of the held button, and only the release changes it back.
    ask("MOUSE_MOVE 61 71");
    EXPECT_EQ(paint(main), expected(61, 71, 0xE65050FFu));
    ask("MOUSE_UP 62 72");
    EXPECT_EQ(paint(main), expected(62, 72, 0xE63CDCFFu));
    Viewport* other = vm.allocateViewport();
    EXPECT_TRUE(paint(other).empty()) << "only the target viewport";
    // Hiding keeps the last position, so the toggle afterwards brings the crosshair back at (62,
    // 72).
    EXPECT_EQ(ask("CURSOR hide"), "OK {\"show\":false,\"x\":62,\"y\":72}\n");
    EXPECT_TRUE(paint(main).empty());
    EXPECT_EQ(ask("CURSOR toggle"), "OK {\"show\":true,\"x\":62,\"y\":72}\n");
    // A touchpad pan carries the pointer's position and so moves the crosshair, unlike a touch.
    ask("TOUCHPAD_PAN_START 5 6");
    EXPECT_EQ(paint(main), expected(5, 6, 0xE63CDCFFu));
}

TEST_F(InputInjectionTest, ScrollToMovesABoxWithinItsLimits) {
    auto* box = place<QVBoxLayout>(root(), {400, 0, 200, 60});
    box->setId(QVID("scroller"));
    box->setAxis(QVBoxLayout::kAxisY);
    box->setOverflow(QVBoxLayout::kOverflowScroll);
    // Content of 400 pixels in a box of 60.
    struct Tall : QVWidget {
        void calculateContentPreferredSize(PreferredSize& out, AvailableSize) override {
            out = {200, 200, 200, 400, 400, 400, 0};
        }
    };
    place<Tall>(box, {0, 0, 200, 400});
    // The layout has to run before the limits are read, since they follow from the sizes of box
    // and content.
    box->relayoutAtSize();
    const ScrollInfo info = box->getScrollInfo();
    // The first command scrolls to 100. With a smaller limit it would be cut short, and the checks
    // below would fail for the wrong reason.
    ASSERT_GT(info.yMax, 100);
    // The limits in the replies are taken from the box itself, so the test does not depend on the
    // exact size of its scrolling area.
    const std::string max =
        ",\"max_x\":" + std::to_string(info.xMax) + ",\"max_y\":" + std::to_string(info.yMax) + "}\n";
    EXPECT_EQ(ask("SCROLL_TO id=scroller y=100"), "OK {\"x\":0,\"y\":100" + max);
    // The content is as wide as the box, so x=5 comes back as 0.
    EXPECT_EQ(ask("SCROLL_TO id=scroller x=5"), "OK {\"x\":0,\"y\":100" + max) << "y is kept";
    EXPECT_EQ(ask("SCROLL_TO id=scroller y=100000"), "OK {\"x\":0,\"y\":" + std::to_string(info.yMax) + max);
    EXPECT_EQ(ask("SCROLL_TO y=1"), "ERROR SCROLL_TO requires id=, id_hash=, or by=/nth=\n");
    EXPECT_EQ(ask("SCROLL_TO id=nosuch"), "ERROR widget not found\n");
}

TEST_F(InputInjectionTest, WindowMaximizeSetsTheStateItIsAskedFor) {
    auto* window = place<QVWindow>(root(), {50, 40, 300, 200});
    window->setId(QVID("win"));
    auto* plain = place<QVWidget>(root(), {0, 0, 10, 10});
    plain->setId(QVID("plain"));
    // Compares the start of the reply and only looks for a rectangle in the rest, so the test does
    // not depend on the size a maximized window gets.
    auto starts = [&](const std::string& command, const std::string& prefix) {
        const std::string reply = ask(command);
        EXPECT_EQ(reply.substr(0, prefix.size()), prefix) << command << " answered " << reply;
        EXPECT_NE(reply.find("\"rect\":{\"x\":"), std::string::npos) << reply;
    };
    // Without a state the command maximizes. `was` is the state before the command, so the second
    // call, which changes nothing, reports true for both.
    starts("WINDOW_MAXIMIZE id=win", "OK {\"maximized\":true,\"was\":false,");
    EXPECT_TRUE(window->isMaximized());
    starts("WINDOW_MAXIMIZE id=win state=TRUE", "OK {\"maximized\":true,\"was\":true,");
    // A toggle turns round the state it finds, while `normal` is another word for false and leaves
    // a normal window as it is.
    starts("WINDOW_MAXIMIZE id=win state=toggle", "OK {\"maximized\":false,\"was\":true,");
    EXPECT_FALSE(window->isMaximized());
    starts("WINDOW_MAXIMIZE id=win state=normal", "OK {\"maximized\":false,\"was\":false,");
    starts("WINDOW_MAXIMIZE id=win state=toggle", "OK {\"maximized\":true,\"was\":false,");
    EXPECT_EQ(ask("WINDOW_MAXIMIZE id=win state=sideways"), "ERROR state must be true|false|toggle\n");
    EXPECT_TRUE(window->isMaximized()) << "an unknown state changes nothing";
    EXPECT_EQ(ask("WINDOW_MAXIMIZE id=plain"), "ERROR widget is not a QVWindow\n");
    EXPECT_EQ(ask("WINDOW_MAXIMIZE id=nosuch"), "ERROR widget not found\n");
    EXPECT_EQ(ask("WINDOW_MAXIMIZE state=true"),
              "ERROR WINDOW_MAXIMIZE requires id=, id_hash=, or by=/nth=\n");
}

TEST_F(InputInjectionTest, PlatformWindowStates) {
    // The main viewport has no platform window until the back end made one.
    EXPECT_EQ(ask("OS_WINDOW"), "ERROR no platform window\n");
    backend.createViewport(main, nullptr);
    // The lines form a chain and cannot be reordered: the `was` of each is the mode the one before
    // left. Without a state the normal window becomes maximized. `query` and `get` only read, and
    // an unknown state changes nothing, as the last line confirms.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"OS_WINDOW", "OK {\"mode\":\"maximized\",\"was\":\"normal\"}\n"},
        {"OS_WINDOW state=query", "OK {\"mode\":\"maximized\",\"was\":\"maximized\"}\n"},
        {"OS_WINDOW state=toggle", "OK {\"mode\":\"normal\",\"was\":\"maximized\"}\n"},
        {"OS_WINDOW state=TOGGLE", "OK {\"mode\":\"maximized\",\"was\":\"normal\"}\n"},
        {"OS_WINDOW state=fullscreen", "OK {\"mode\":\"fullscreen\",\"was\":\"maximized\"}\n"},
        {"OS_WINDOW state=minimize", "OK {\"mode\":\"minimized\",\"was\":\"fullscreen\"}\n"},
        {"OS_WINDOW state=restore", "OK {\"mode\":\"normal\",\"was\":\"minimized\"}\n"},
        {"OS_WINDOW state=bogus", "ERROR unknown state: bogus\n"},
        {"OS_WINDOW state=get", "OK {\"mode\":\"normal\",\"was\":\"normal\"}\n"},
    };
    for (const auto& [line, reply] : cases) EXPECT_EQ(ask(line), reply) << line;
    // The replies alone would not show that the platform was told. The chain enters two of the
    // modes twice and the other two once, and the exact counts show that lines which only read the
    // state add no call.
    EXPECT_EQ(backend.count("state 2 vp" + std::to_string(main->id)), 2);
    EXPECT_EQ(backend.count("state 3 vp" + std::to_string(main->id)), 1);
}

} // namespace
} // namespace qv::test
