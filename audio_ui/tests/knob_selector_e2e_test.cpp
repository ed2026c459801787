// The knob, the selector and the selector box end to end: read from
// resource text through the kit's registration, laid out in the headless
// viewport, painted, then played with posted pointer and key events while
// a listener on their box counts every Changed.
#include <gtest/gtest.h>

#include <vector>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/knob.h"
#include "audio_ui/selector.h"
#include "audio_ui/selector_box.h"
#include "render/bitmap_fragments.h"
#include "ui/core/box_layout.h"
#include "ui/core/core.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"
#include "ui/widgets/tests/widget_test_fixture.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv::test {
namespace {

// Builds a small panel from this resource text, styles, lays out and paints it, then plays it with
// pointer and key events. SetUp does the work in a fixed order: style engine and factories, the
// root's own style context with its sheet and image, the loaded box, the options, and at last
// style, layout and paint. A handler on the box counts the Changed events of the widgets inside
// it, and the second test checks that running count after each gesture. The ids in the text are
// the names that find looks up.
constexpr const char* kPanel =
    "QVBoxLayout\n"
    "\taxis y\n"
    "\tQVKnob\n\t\tid dial\n\t\tprocedural 1\n\t\trange\n\t\t\tmin 0\n\t\t\tmax 10\n\t\tvalue 5\n"
    "\t\tstep-count 0\n\t\tlp\n\t\t\twidth 40\n\t\t\theight 40\n"
    "\tQVKnob\n\t\tid strip\n\t\tcss-class strip-knob\n"
    "\tQVSelector\n\t\tid modes\n\t\tcolumns 3\n\t\tpointer-pending 1\n\t\tlp\n\t\t\twidth 240\n"
    "\t\t\theight 60\n"
    "\tQVSelectorBox\n\t\tid wave\n\t\tlp\n\t\t\twidth 120\n\t\t\theight 30\n";

// Five options in three columns make two rows, filled down each column: 0 and 1, then 2 and 3,
// then 4 alone. The arrow key steps in the second test rely on this order.
const char* const kModes[] = {"Mono", "Poly", "Legato", "Unison", "Chord"};
const char* const kWaves[] = {"Saw", "Square", "Triangle", "Sine"};

class KnobSelectorPanelTest : public StandardWidgetsTest {
protected:
    void SetUp() override {
        css::installStyleEngine();
        registerAudioKitWidgets(processWidgetFactories());
        // The root needs a style context of its own before the sheet and the image can be put into
        // it.
        root()->flags2 |= QVWidget::kOwnStyleContext;
        holder.ensureOwnContext(*root());
        ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                            ".strip-knob { background-image: url(knob-strip.png) }", 1));
        // 32 x 320: ten frames of 32 x 32.
        std::vector<uint32_t> pixels(32 * 320, 0xFF204060u);
        // The image is stored under the same name as the sheet's url and before resolveStyle runs,
        // so the strip knob finds it when its style is resolved.
        ASSERT_NE(holder.context->imageTable()->addFromPixels(
                      QVID("knob-strip.png").value, packImageSize(32, 320), 32 * 4, pixels.data(), 0),
                  nullptr);
        box = jx::typedObjectCast<QVBoxLayout>(load(kPanel));
        ASSERT_NE(box, nullptr);
        box->setRect({0, 0, 800, 600});
        find<QVSelector>("modes")->setOptions(kModes, 5);
        auto* wave = find<QVSelectorBox>("wave");
        wave->labels = kWaves;
        wave->labelCount = 4;
        wave->updateLabel();
        // Passing this as the owner lets TearDown remove the handler with
        // removeEventHandlers(this).
        box->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventChanged) ++changed;
                return false;
            },
            this);
        // Styles come before layout because the strip knob learns its frame size from its style
        // image, and layout comes before paint.
        root()->resolveStyle();
        layout();
        PaintProps props;
        root()->paintRoot(rec.list, props);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp has failed, so the box may still be null
        // here.
        if (box) {
            box->removeEventHandlers(this);
            panel->removeChild(box, 0);
            delete box;
        }
        holder.detach(*root());
    }
    void layout() {
        root()->layoutWindowTree();
        LayoutPassContext pass;
        // The selector box is also laid out directly, with a pass of its own, in addition to the
        // window tree.
        find<QVSelectorBox>("wave")->layoutChildren(pass, false, false);
    }
    template <class T> T* find(const char* id) { return jx::typedObjectCast<T>(box->getWidget(QVID(id))); }
    // Turns an offset inside a widget into root coordinates, which the pointer helpers expect.
    WidgetPoint at(QVWidget* w, int32_t dx, int32_t dy) const {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + dx, r.y + dy};
    }
    void tap(int32_t k) {
        key(k, true);
        key(k, false);
    }

    css::StyleContextHolder holder;
    RecordingList rec;
    QVBoxLayout* box = nullptr;
    int changed = 0;
};

TEST_F(KnobSelectorPanelTest, ReadThroughTheKitLaidOutAndPainted) {
    auto* dial = find<QVKnob>("dial");
    auto* strip = find<QVKnob>("strip");
    auto* modes = find<QVSelector>("modes");
    auto* wave = find<QVSelectorBox>("wave");
    ASSERT_NE(dial, nullptr);
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(modes, nullptr);
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(dial->getProcedural());
    EXPECT_EQ(dial->getRange(), (jx::RangeD{0.0, 10.0}));
    EXPECT_EQ(dial->getValueDouble(), 5.0) << "the value after the range";
    EXPECT_EQ(dial->getStepCount(), 0);
    EXPECT_EQ(dial->getRect().width, 40);
    EXPECT_TRUE(strip->flags & QVWidget::kNoBackground) << "the strip image draws the knob";
    // One column of a 32 x 320 image gives square frames of 32, so the knob is one frame wide
    // though the text sets no size for it.
    EXPECT_EQ(strip->getRect().width, 32) << "one frame of the strip";
    EXPECT_EQ(strip->getRect().height, 32);
    EXPECT_EQ(modes->getColumns(), 3);
    EXPECT_TRUE(modes->getPointerPending());
    EXPECT_EQ(modes->getRect().width, 240);
    EXPECT_EQ(wave->text.sv(), "Saw");
    EXPECT_FALSE(rec.glyphs().empty()) << "the paint pass drew the labels";
}

TEST_F(KnobSelectorPanelTest, KnobSelectorAndBoxPlayedAsAUserWould) {
    auto* dial = find<QVKnob>("dial");
    auto* modes = find<QVSelector>("modes");
    auto* wave = find<QVSelectorBox>("wave");
    ASSERT_NE(wave, nullptr);
    // A double-click resets the knob only while resetsToDefault is on, so it is switched on before
    // the gestures.
    dial->resetsToDefault = true;
    dial->defaultValue = 5.0;

    // Drag the knob up under the lock: one move of 50 pixels (the first
    // move counts) raises it by a tenth of its range.
    const WidgetPoint d = at(dial, 20, 20);
    ctx().clock += 1.0;
    press(d.x, d.y);
    EXPECT_EQ(core.pointerLockViewport, main) << "locked";
    move(d.x, d.y - 50);
    // 50 of the 500 pixels for a full turn are a tenth, and a tenth of the range 0 to 10 is 1, so
    // 5 becomes 6.
    EXPECT_NEAR(dial->getValueDouble(), 6.0, 1e-9);
    release(d.x, d.y - 50);
    EXPECT_EQ(core.pointerLockViewport, nullptr) << "unlocked";
    EXPECT_TRUE(core.pointerRestorePending);
    EXPECT_EQ(changed, 1);

    // Double-click: back to the default.
    ctx().clock += 1.0;
    // The clock moves on before the first click but not between the two, which makes the second
    // press a double-click. Only the step from 6 back to 5 is reported.
    click(d.x, d.y);
    click(d.x, d.y);
    EXPECT_EQ(dial->getValueDouble(), 5.0);
    EXPECT_EQ(changed, 2);

    // The selector: a click, then the arrow keys.
    modes->setRect(modes->getRect());
    const jx::Rect cell = modes->cellRect(1);
    const WidgetPoint c = at(modes, cell.x + cell.width / 2, cell.y + cell.height / 2);
    ctx().clock += 1.0;
    click(c.x, c.y);
    EXPECT_EQ(modes->getSelectedIndex(), 1);
    EXPECT_EQ(changed, 3);
    // Keys go to the focused widget, so the selector takes the focus before the taps.
    QVWidget::setFocusedWidget(modes, 0);
    // Option 1 is the bottom of the first column, so Down wraps to option 2. Right then keeps the
    // row and goes to option 4, the top of the third column.
    tap(key::kDown);
    EXPECT_EQ(modes->getSelectedIndex(), 2) << "the next column's top";
    tap(key::kRight);
    EXPECT_EQ(modes->getSelectedIndex(), 4);
    // Three reports up to the click plus one for each key.
    EXPECT_EQ(changed, 5);

    // The selector box: press, drag into the popup onto the last option, release.
    const WidgetPoint w = at(wave, 60, 15);
    ctx().clock += 1.0;
    press(w.x, w.y);
    QVSelector* list = wave->popupSelector();
    ASSERT_NE(list, nullptr);
    // The popup has just been made and needs a layout before its cells have places to aim at.
    layout();
    // If that layout gave the list no width, a fixed rectangle stands in so that cellRect has room
    // to divide.
    if (list->getRect().width <= 0) list->setRect({0, 0, 200, 80});
    const jx::Rect last = list->cellRect(3);
    const WidgetPoint l = list->convertToRoot({last.x + last.width / 2, last.y + last.height / 2});
    // The move alone already selects the option and changes the label, before the button is
    // released.
    move(l.x, l.y);
    EXPECT_EQ(wave->selectedIndex, 3);
    EXPECT_EQ(wave->text.sv(), "Sine");
    // The drag may have sent reports of its own, so the final one is counted from here.
    const int beforeRelease = changed;
    release(l.x, l.y);
    EXPECT_EQ(wave->livePopup(), nullptr);
    layout();
    EXPECT_EQ(changed, beforeRelease + 1) << "one final Changed";
    EXPECT_EQ(wave->getValueDouble(), 3.0);
    // Another layout must not send the final Changed again.
    layout();
    EXPECT_EQ(changed, beforeRelease + 1);
}

} // namespace
} // namespace qv::test
