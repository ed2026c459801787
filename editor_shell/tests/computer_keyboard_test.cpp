// The typing keyboard against the real runtime with a recording processor:
// typed keys are posted key events that reach a focused host widget, and
// the notes are read back from the block the runtime hands its processor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/instrument/tests/test_processor.h"
#include "audio/plugin_runtime.h"
#include "editor_shell/computer_keyboard.h"
#include "editor_shell/tests/runtime_notes.h"
#include "ui/widgets/button.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

using qva::ComputerKeyboard;

// Passes its key events to the typing keyboard, as the editor root does.
class KeyHost : public QVWidget {
public:
    bool onEvent(WidgetEvent& e) override { return keyboard && keyboard->handleKey(e); }
    ComputerKeyboard* keyboard = nullptr;
};

// Accepts text input, as a focused edit field does.
class TextField : public QVWidget {
public:
    bool acceptsTextInput() const override { return true; }
};

constexpr int32_t kA = 69, kW = 91, kS = 87, kL = 80, kZ = 94, kX = 92, kC = 71, kV = 90;

class KeyboardTest : public StandardWidgetsTest {
protected:
    KeyboardTest() {
        testing_runtime::resetRecorder();
        EXPECT_TRUE(runtime.initialize(testing_runtime::instrumentWithTestProcessor()));
        prepareSmallBlocks(runtime);
        host = place<KeyHost>(panel, {0, 0, 100, 100});
        host->flags |= QVWidget::kFocusable;
        host->keyboard = &kb;
        QVWidget::setFocusedWidget(host, 0);
        toggle = place<QVButton>(panel, {200, 0, 40, 20});
        toggle->setToggleMode(true);
        toggle->setValue(1);
        kb.setRuntime(&runtime);
        kb.setTarget(toggle);
    }
    ~KeyboardTest() override { ComputerKeyboard::setCharacterQuery(nullptr); }
    // The note events of the next block.
    std::vector<Note> notes() { return nextBlockNotes(runtime); }
    void tap(int32_t k, int32_t mods = 0) {
        key(k, true, mods);
        key(k, false, mods);
    }
    static Note on(uint8_t n, float v = 100 / 127.0f) { return {qva::kEventNoteOn, n, v}; }
    static Note off(uint8_t n) { return {qva::kEventNoteOff, n, 0.0f}; }

    qva::PluginRuntime runtime;
    ComputerKeyboard kb;
    KeyHost* host = nullptr;
    QVButton* toggle = nullptr;
};

TEST_F(KeyboardTest, LettersPlayNotesFromMiddleCAndReleaseThem) {
    key(kA, true);
    key(kW, true);
    EXPECT_EQ(notes(), (std::vector<Note>{on(60), on(61)}));
    EXPECT_EQ(kb.heldCount(), 2);
    key(kA, true);
    EXPECT_EQ(notes(), std::vector<Note>{}) << "a repeated KeyDown of a held slot does nothing";
    key(kA, false);
    key(kW, false);
    EXPECT_EQ(notes(), (std::vector<Note>{off(60), off(61)}));
    EXPECT_EQ(kb.heldCount(), 0);
}

TEST_F(KeyboardTest, OctaveLimitsGiveTheEdgeNotes) {
    for (int i = 0; i < 6; ++i) tap(kX);
    EXPECT_EQ(kb.octave(), 4);
    WidgetEvent seventh(kEventKeyDown);
    seventh.key = kX;
    EXPECT_TRUE(kb.handleKey(seventh)) << "handled at the limit too";
    EXPECT_EQ(kb.octave(), 4);
    key(kL, true);
    EXPECT_EQ(notes(), std::vector<Note>{on(122)});
    key(kL, false);
    for (int i = 0; i < 12; ++i) tap(kZ);
    EXPECT_EQ(kb.octave(), -5);
    key(kA, true);
    EXPECT_EQ(notes(), (std::vector<Note>{off(122), on(0)}));
}

TEST_F(KeyboardTest, VelocityStepsClampAtBothEnds) {
    kb.setVelocity(120);
    tap(kV);
    EXPECT_EQ(kb.velocity(), 127);
    key(kS, true);
    EXPECT_EQ(notes(), std::vector<Note>{on(62, 1.0f)});
    kb.setVelocity(10);
    tap(kC);
    EXPECT_EQ(kb.velocity(), 0);
}

TEST_F(KeyboardTest, SwitchingOffReleasesEveryHeldNote) {
    key(kA, true);
    key(kS, true);
    key(kL, true);
    notes();
    toggle->setValue(0);
    EXPECT_FALSE(kb.enabled());
    EXPECT_EQ(notes(), (std::vector<Note>{off(60), off(62), off(74)}));
    key(kA, true);
    EXPECT_EQ(notes(), std::vector<Note>{}) << "off plays nothing";
}

TEST_F(KeyboardTest, TextFieldsAndCtrlKeepTheirKeys) {
    auto* field = place<TextField>(host, {0, 0, 10, 10});
    WidgetEvent e(kEventKeyDown);
    e.key = kA;
    e.target = field;
    EXPECT_FALSE(kb.handleKey(e));
    e.target = host;
    e.modifiers = kModCtrl;
    EXPECT_FALSE(kb.handleKey(e));
    EXPECT_EQ(notes(), std::vector<Note>{});
    EXPECT_EQ(kb.heldCount(), 0);
}

TEST_F(KeyboardTest, AFullRingStillHoldsTheSlotAndItsReleaseQueuesTheOff) {
    qva::EventRecord filler;
    filler.type = qva::kEventControlChange;
    for (int i = 0; i < 128; ++i) runtime.pushInputEvent(filler);
    key(kA, true);
    EXPECT_EQ(kb.heldCount(), 1);
    EXPECT_EQ(kb.heldNote(0), 60);
    notes();
    key(kA, false);
    EXPECT_EQ(kb.heldCount(), 0);
    EXPECT_EQ(notes(), std::vector<Note>{off(60)});
}

TEST_F(KeyboardTest, TheStuckKeyScanReleasesKeysUpMeanwhile) {
    key(kA, true);
    notes();
    // The release never reached the widget: the window had lost focus.
    ctx().keyStates[kA].word = 0;
    ctx().platformFrame.emit();
    EXPECT_EQ(notes(), std::vector<Note>{off(60)});
    EXPECT_EQ(kb.heldCount(), 0);
}

// In the program the UI context emits a frame signal of its own, and the
// platform's is never emitted.
TEST_F(KeyboardTest, TheStuckKeyScanRunsOnTheFramesTheProgramEmits) {
    jx::SlotList<> frames;
    ctx().frameSignal = &frames;
    ComputerKeyboard own;
    own.setRuntime(&runtime);
    own.setTarget(toggle);
    host->keyboard = &own;
    key(kA, true);
    notes();
    ctx().keyStates[kA].word = 0;
    frames.emit();
    EXPECT_EQ(notes(), std::vector<Note>{off(60)});
    EXPECT_EQ(own.heldCount(), 0);
    host->keyboard = &kb;
    ctx().frameSignal = nullptr;
}

TEST_F(KeyboardTest, TheTargetTooltipNamesTheLayoutsKeys) {
    EXPECT_EQ(std::string(QVWidget::getTooltip(toggle).data()),
              "A..L notes, W..O sharps   Z/X octave +0   C/V velocity 100");
    // A French layout: A and Q, W and Z swap places.
    ComputerKeyboard::setCharacterQuery([](int32_t k) -> uint32_t {
        if (k == kA) return 'q';
        if (k == kW) return 'z';
        if (k == kZ) return 'w';
        return k >= 69 && k <= 94 ? uint32_t('a' + (k - 69)) : 0;
    });
    tap(kX);
    EXPECT_EQ(std::string(QVWidget::getTooltip(toggle).data()),
              "Q..L notes, Z..O sharps   W/X octave +1   C/V velocity 100");
}

// Letters beyond ASCII are the layout's own; only a key the layout gives
// no character falls back to the US letter.
TEST_F(KeyboardTest, ALayoutsOwnLettersShowBeyondAscii) {
    // A Russian layout: Ф on A, Д on L, Ц on W, Щ on O, Я on Z, Ч on X, С
    // on C and М on V; nothing for the L key of another.
    struct Case {
        const char* what;
        uint32_t a, l, w, o, z, x, c, v;
        const char* text;
    };
    const Case cases[] = {
        {"Russian", 0x444, 0x434, 0x446, 0x449, 0x44F, 0x447, 0x441, 0x43C,
         "\u0444..\u0434 notes, \u0446..\u0449 sharps   \u044F/\u0447 octave +0   "
         "\u0441/\u043C velocity 100"},
        {"Greek with no character for L", 0x3B1, 0, 0x3C2, 0x3BF, 0x3B6, 0x3C7, 0x3C8, 0x3C9,
         "\u03B1..L notes, \u03C2..\u03BF sharps   \u03B6/\u03C7 octave +0   "
         "\u03C8/\u03C9 velocity 100"},
    };
    for (const Case& c : cases) {
        ComputerKeyboard::setCharacterQuery([c](int32_t k) -> uint32_t {
            switch (k) {
            case kA:
                return c.a;
            case kL:
                return c.l;
            case kW:
                return c.w;
            case 83:
                return c.o;
            case kZ:
                return c.z;
            case kX:
                return c.x;
            case kC:
                return c.c;
            case kV:
                return c.v;
            default:
                return 0;
            }
        });
        kb.updateStatus();
        EXPECT_EQ(std::string(QVWidget::getTooltip(toggle).data()), c.text) << c.what;
    }
}

// The context's signal that the platform focus moved to, from or between
// the program's windows ends every held note.
TEST_F(KeyboardTest, AnActiveViewportChangeReleasesEveryNote) {
    key(kA, true);
    key(kS, true);
    notes();
    ctx().viewportVisibility.emit(nullptr, false);
    EXPECT_EQ(kb.heldCount(), 2) << "visibility alone is no focus change";
    ctx().activeViewportChanged.emit(nullptr, nullptr);
    EXPECT_EQ(kb.heldCount(), 0);
    EXPECT_EQ(notes(), (std::vector<Note>{off(60), off(62)}));
}

// A key's note is that of its physical key when the platform reports one
// (on a French layout the key printed Q sits where a US layout has A),
// else that of the key code.
TEST_F(KeyboardTest, ThePhysicalKeyChoosesTheNote) {
    constexpr int32_t kQ = 85;
    struct Case {
        const char* what;
        int32_t key, physical;
        std::vector<Note> played;
    };
    const Case cases[] = {
        {"Q printed where A is", kQ, kA, {on(60)}},
        {"A printed where Q is", kA, kQ, {}},
        {"no physical key", kA, 0, {on(60)}},
        {"W printed where Z is", kW, kZ, {}},
    };
    for (const Case& c : cases) {
        core.postKey(main, c.key, false, 0, true, 0, 0, c.physical);
        core.drainInputQueue();
        EXPECT_EQ(notes(), c.played) << c.what;
        core.postKey(main, c.key, false, 0, false, 0, 0, c.physical);
        core.drainInputQueue();
        std::vector<Note> released;
        for (const Note& n : c.played) released.push_back(off(n.note));
        EXPECT_EQ(notes(), released) << c.what;
        EXPECT_EQ(kb.heldCount(), 0) << c.what;
        kb.setOctave(0);
    }
}

TEST_F(KeyboardTest, KeyUpPassesEvenWhenSwitchedOffMeanwhile) {
    key(kA, true);
    notes();
    kb.setTarget(nullptr);
    WidgetEvent up(kEventKeyUp);
    up.key = kA;
    EXPECT_TRUE(kb.handleKey(up));
    EXPECT_EQ(notes(), std::vector<Note>{off(60)});
}

} // namespace
} // namespace qv::test
