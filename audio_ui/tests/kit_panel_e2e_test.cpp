// A panel of the kit's hardware-style controls end to end: read from
// resource text with a style sheet naming two-frame sprite images, laid
// out in the headless viewport, painted, then played with posted pointer,
// wheel, touch and key events as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/dot_matrix.h"
#include "audio_ui/encoder.h"
#include "audio_ui/file_drag_handle.h"
#include "audio_ui/fm_algorithm.h"
#include "audio_ui/hardware_key.h"
#include "audio_ui/playable_keyboard.h"
#include "audio_ui/sprite_button.h"
#include "audio_ui/tests/texture_layer.h"
#include "base/file_drag.h"
#include "render/bitmap_fragments.h"
#include "ui/core/box_layout.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

using Log = std::vector<std::string>;

// The keyboard stands above a nested row holding the eight other controls. The two sprite buttons
// state no size, so theirs has to come from their images; the rest have a width and height in lp.
constexpr const char* kPanel =
    "QVBoxLayout\n"
    "\taxis y\n"
    "\tQVPlayableKeyboard\n\t\tid keys\n\t\tlp\n\t\t\twidth 420\n\t\t\theight 100\n"
    "\tQVBoxLayout\n"
    "\t\tid row\n"
    "\t\taxis x\n"
    "\t\tQVSpriteButton\n\t\t\tid toggle\n\t\t\tcss-class toggle-sprite\n\t\t\ttoggle 1\n"
    "\t\tQVSpriteButton\n\t\t\tid push\n\t\t\tcss-class push-sprite\n"
    "\t\tQVLed\n\t\t\tid led\n\t\t\tglow-gain 2\n\t\t\tlp\n\t\t\t\twidth 20\n"
    "\t\t\t\theight 20\n"
    "\t\tQVEncoder\n\t\t\tid enc\n\t\t\tlp\n\t\t\t\twidth 40\n\t\t\t\theight 40\n"
    "\t\tQVHardwareKey\n\t\t\tid hw\n\t\t\tlp\n\t\t\t\twidth 40\n\t\t\t\theight 30\n"
    "\t\tQVFmAlgorithm\n\t\t\tid fm\n\t\t\tvalue 4\n\t\t\tlp\n\t\t\t\twidth 100\n"
    "\t\t\t\theight 50\n"
    "\t\tQVDotMatrix\n\t\t\tid dots\n\t\t\tinteger-scale 1\n\t\t\tlp\n\t\t\t\twidth 70\n"
    "\t\t\t\theight 40\n"
    "\t\tQVFileDragHandle\n\t\t\tid handle\n\t\t\tlp\n\t\t\t\twidth 40\n\t\t\t\theight 30\n";

// Writes "+48" for a note that starts and "-48" for one that ends into a log it does not own, so
// the log must outlive it.
class NoteLog : public KeyboardNoteListener {
public:
    explicit NoteLog(Log* log) : log_(log) {}
    void onNote(int32_t note, bool on) override { log_->push_back((on ? "+" : "-") + std::to_string(note)); }

private:
    Log* log_;
};

// Fixture that builds the panel as a program would: styles and images, the widget tree, handlers,
// then style, layout and one paint. Handlers append to the fixture's vectors, and the tests post
// input through the core and compare those logs.
class KitPanelTest : public StandardWidgetsTest {
protected:
    void SetUp() override {
        css::installStyleEngine();
        // Registration has to precede load(), which creates the controls by class name.
        registerAudioKitWidgets(processWidgetFactories());
        root()->flags2 |= QVWidget::kOwnStyleContext;
        holder.ensureOwnContext(*root());
        ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                            ".toggle-sprite { background-image: url(toggle.png) } "
                                            ".push-sprite { background-image: url(push.png) }",
                                            1));
        // The images are registered before styles resolve, because the sheet refers to them by
        // name.
        addSprite("toggle.png");
        addSprite("push.png");
        box = jx::typedObjectCast<QVBoxLayout>(load(kPanel));
        ASSERT_NE(box, nullptr);
        box->setRect({0, 0, 800, 600});
        // Handlers and dots are set before the paint below, so that paint already uploads the real
        // dot grid.
        wire();
        // Style comes before layout, since the sprite buttons take their size from the resolved
        // image, and layout before paint, which needs the rectangles.
        root()->resolveStyle();
        root()->layoutWindowTree();
        PaintProps props;
        root()->paintRoot(rec.list, props);
    }
    void TearDown() override {
        // The starter is installed for the whole process and was given this fixture as its user
        // pointer, so it is cleared before the fixture goes away.
        installFileDragStarter(nullptr, nullptr);
        // box is still null if SetUp stopped at an assertion before loading the panel.
        if (box) {
            panel->removeChild(box, 0);
            delete box;
        }
        holder.detach(*root());
    }
    // 20 x 40: the off frame above, the on frame below.
    void addSprite(const char* name) {
        // All 800 pixels start red, then everything from pixel 400 (row 20) on becomes green.
        std::vector<uint32_t> pixels(20 * 40, 0xFF0000FFu);
        std::fill(pixels.begin() + 20 * 20, pixels.end(), 0xFF00FF00u);
        ASSERT_NE(holder.context->imageTable()->addFromPixels(QVID(name).value, packImageSize(20, 40), 20 * 4,
                                                              pixels.data(), 0),
                  nullptr);
    }
    void wire() {
        find<QVPlayableKeyboard>("keys")->setNoteListener(new NoteLog(&notes));
        auto* enc = find<QVEncoder>("enc");
        // The encoder is driven by posted absolute positions here, so the mouse is not locked
        // during a drag.
        enc->setMouseLock(false);
        enc->setStepHandler(
            [](void* c, QVEncoder*, int32_t k) { static_cast<KitPanelTest*>(c)->steps.push_back(k); }, this);
        find<QVHardwareKey>("hw")->setKeyHandler(
            [](void* c, QVHardwareKey*, bool press, uint32_t) {
                static_cast<KitPanelTest*>(c)->keyCalls.push_back(press ? "down" : "up");
            },
            this);
        std::vector<uint8_t> dots(32 * 16, 0);
        // Dots are stored column by column with 16 rows each. This draws a shallow diagonal:
        // column 5 has its dot in row 2, at index 5 x 16 + 2 = 82.
        for (int i = 0; i < 32; ++i) dots[size_t(i) * 16 + size_t(i / 2)] = 1;
        find<QVDotMatrix>("dots")->setDots(32, 16, std::move(dots));
        // The provider fills in the path and returns true to say there is a file to drag.
        find<QVFileDragHandle>("handle")->setProvider(
            [](void*, jx::ImmutableString& path) {
                path = jx::ImmutableString("/tmp/render.wav");
                return true;
            },
            nullptr);
        // Stands in for the system's drag and drop: it records the paths and the source, then
        // reports success.
        installFileDragStarter(
            [](void* user, const std::vector<jx::ImmutableString>& paths, void* source) {
                auto* self = static_cast<KitPanelTest*>(user);
                for (const jx::ImmutableString& p : paths) self->dragged.emplace_back(p.sv());
                self->dragSource = source;
                return true;
            },
            this);
    }
    template <class T> T* find(const char* id) { return jx::typedObjectCast<T>(box->getWidget(QVID(id))); }
    // A point of a widget, in root coordinates, from its top left.
    WidgetPoint at(QVWidget* w, int32_t dx, int32_t dy) const {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + dx, r.y + dy};
    }
    // Phase 0 puts a finger down, 1 moves it and 2 lifts it. The id keeps fingers apart, and the
    // queue is drained at once so the effect can be checked right after the call.
    void touch(int phase, WidgetPoint p, int32_t id) {
        if (phase == 0) core.postTouchDown(main, p.x, p.y, id, 0);
        if (phase == 1) core.postTouchMove(main, p.x, p.y, id, 0);
        if (phase == 2) core.postTouchUp(main, p.x, p.y, id, 0);
        core.drainInputQueue();
    }
    // Sends both halves of the key stroke, so no Tab is left held for the next one.
    void tab() {
        key(key::kTab, true);
        key(key::kTab, false);
    }

    css::StyleContextHolder holder;
    RecordingList rec;
    // Uses rec.context, so it has to be declared after rec: it is then built after it and
    // destroyed before it.
    TextureLayer layer{rec.context};
    QVBoxLayout* box = nullptr;
    Log notes, keyCalls;
    std::vector<int> steps;
    std::vector<std::string> dragged;
    void* dragSource = nullptr;
};

TEST_F(KitPanelTest, ReadLaidOutAndPainted) {
    auto* keys = find<QVPlayableKeyboard>("keys");
    auto* toggle = find<QVSpriteButton>("toggle");
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(keys->getRect().width, 420);
    EXPECT_EQ(keys->getRect().height, 100);
    EXPECT_TRUE(toggle->isToggle());
    EXPECT_FALSE(find<QVSpriteButton>("push")->isToggle());
    // The sprite is 20 x 40 and holds two frames, so one frame is 20 x 20.
    EXPECT_EQ(toggle->getRect().width, 20) << "one frame of the sprite";
    EXPECT_EQ(toggle->getRect().height, 20);
    EXPECT_TRUE(toggle->flags & QVWidget::kNoBackground);
    EXPECT_FLOAT_EQ(find<QVLed>("led")->getGlowGain(), 2.0f);
    EXPECT_EQ(find<QVFmAlgorithm>("fm")->getValue(), 4);
    auto* dots = find<QVDotMatrix>("dots");
    EXPECT_TRUE(dots->isIntegerScale());
    // The paint pass built the dot texture once, at the grid's size.
    ASSERT_EQ(layer.count('c'), 1u);
    EXPECT_EQ(layer.calls[0].width, 32);
    EXPECT_EQ(layer.calls[0].height, 16);
    EXPECT_EQ(rec.glyphs().size(), 4u) << "the FM diagram's digits";
    PaintProps props;
    // Only the recorded commands are cleared. The texture calls keep counting, so a total still at
    // 1 shows that unchanged dots reuse their texture.
    rec.list.clear();
    root()->paintRoot(rec.list, props);
    EXPECT_EQ(layer.calls.size(), 1u) << "a repaint uploads nothing";
}

TEST_F(KitPanelTest, KeyboardGlideAndTwoFingerChord) {
    auto* keys = find<QVPlayableKeyboard>("keys");
    // 20-pixel white keys; the black keys cover the top 62 pixels.
    const WidgetPoint c = at(keys, 10, 30), cSharp = at(keys, 20, 30), d = at(keys, 30, 30);
    // At x = 20 the pointer is on the border between C and D, and y = 30 is within the black keys'
    // 62 pixels, so it plays C sharp (49). While gliding, each note ends before the next begins.
    press(c.x, c.y);
    move(cSharp.x, cSharp.y);
    move(d.x, d.y);
    release(d.x, d.y);
    EXPECT_EQ(notes, (Log{"+48", "-48", "+49", "-49", "+50", "-50"}));
    notes.clear();
    // At y = 80 only white keys are hit: x = 10 is C (48), while x = 50 and x = 55 are both on the
    // third key, E (52).
    touch(0, at(keys, 10, 80), 3);
    touch(0, at(keys, 50, 80), 4);
    touch(0, at(keys, 55, 85), 5);
    EXPECT_EQ(notes, (Log{"+48", "+52"})) << "a second finger on E shares its note";
    touch(2, at(keys, 10, 80), 3);
    // Lifting finger 4 does not end E, because finger 5 still holds it. The note stops with the
    // last finger on the key.
    touch(2, at(keys, 50, 80), 4);
    EXPECT_EQ(notes, (Log{"+48", "+52", "-48"}));
    touch(2, at(keys, 55, 85), 5);
    EXPECT_EQ(notes, (Log{"+48", "+52", "-48", "-52"}));
}

TEST_F(KitPanelTest, SpriteButtonsToggleAndPush) {
    auto* toggle = find<QVSpriteButton>("toggle");
    auto* push = find<QVSpriteButton>("push");
    const WidgetPoint t = at(toggle, 10, 10), p = at(push, 10, 10);
    // A toggle flips once per full click and keeps its value afterwards, with one click event each
    // time.
    click(t.x, t.y);
    EXPECT_EQ(toggle->getValue(), 1);
    click(t.x, t.y);
    EXPECT_EQ(toggle->getValue(), 0);
    EXPECT_EQ(panel->countFrom(kEventClick, toggle), 2);
    // Without toggle mode the value is 1 only while the button is held, and the click event has
    // been sent by the time it is released.
    press(p.x, p.y);
    EXPECT_EQ(push->getValue(), 1);
    release(p.x, p.y);
    EXPECT_EQ(push->getValue(), 0);
    EXPECT_EQ(panel->countFrom(kEventClick, push), 1);
    touch(0, p, 7);
    EXPECT_EQ(push->getValue(), 1);
    // Cancelling resets the value as a release does but sends no click, so the count stays at 1.
    core.postTouchCancel(main, 7);
    core.drainInputQueue();
    EXPECT_EQ(push->getValue(), 0) << "a cancelled touch lets go";
    EXPECT_EQ(panel->countFrom(kEventClick, push), 1);
}

TEST_F(KitPanelTest, EncoderByDragAndWheelAndKeySlidOff) {
    auto* enc = find<QVEncoder>("enc");
    const WidgetPoint e = at(enc, 20, 20);
    press(e.x, e.y);
    // Thirty moves of one pixel add up to five steps, six pixels each. The steps are summed
    // because a single call may report more than one.
    for (int dx = 1; dx <= 30; ++dx) move(e.x + dx, e.y);
    release(e.x + 30, e.y);
    int total = 0;
    for (int k : steps) total += k;
    EXPECT_EQ(total, 5);
    steps.clear();
    // Half a notch is not lost: the two halves add up to 1 and produce a single step.
    for (float dy : {0.5f, 0.5f}) {
        core.postWheel(main, e.x, e.y, 0, dy, 0);
        core.drainInputQueue();
    }
    EXPECT_EQ(steps.size(), 1u) << "two half notches make one detent";

    auto* hw = find<QVHardwareKey>("hw");
    const WidgetPoint k = at(hw, 20, 15);
    press(k.x, k.y);
    // The key is 30 high, so 100 pixels down is well outside and sends "up". Coming back and
    // letting go add no further call.
    move(k.x, k.y + 100);
    move(k.x, k.y);
    release(k.x, k.y);
    EXPECT_EQ(keyCalls, (Log{"down", "up"}));
}

TEST_F(KitPanelTest, FileDraggedOutOfTheHandle) {
    auto* handle = find<QVFileDragHandle>("handle");
    const WidgetPoint h = at(handle, 20, 15);
    press(h.x, h.y);
    move(h.x + 3, h.y);
    // The drag starts during these moves and only once: the later move and the release add no
    // second path to dragged.
    move(h.x + 12, h.y);
    move(h.x + 40, h.y + 20);
    release(h.x + 40, h.y + 20);
    EXPECT_EQ(dragged, (std::vector<std::string>{"/tmp/render.wav"}));
    EXPECT_EQ(dragSource, handle);
}

TEST_F(KitPanelTest, TabVisitsOnlyTheSpriteButtons) {
    auto* toggle = find<QVSpriteButton>("toggle");
    auto* push = find<QVSpriteButton>("push");
    // None of these accepts the keyboard focus, which is why Tab has just two stops in the whole
    // panel.
    for (const char* id : {"keys", "led", "enc", "hw", "fm", "dots", "handle"})
        EXPECT_FALSE(box->getWidget(QVID(id))->flags & QVWidget::kFocusable) << id;
    // Focus is set directly, so the first Tab starts from a known widget.
    QVWidget::setFocusedWidget(toggle, 0);
    ASSERT_EQ(QVWidget::getFocusedWidget(), toggle);
    tab();
    EXPECT_EQ(QVWidget::getFocusedWidget(), push);
    tab();
    EXPECT_EQ(QVWidget::getFocusedWidget(), toggle) << "round again past the rest";
}

} // namespace
} // namespace qv::test
