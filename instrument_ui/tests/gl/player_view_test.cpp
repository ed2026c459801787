// What a player sees in the editor's window, read back from screenshots.
// The program runs with "--gui-driver" and the test drives it as a client
// of the GUI driver; what the window shows is read with XGetImage, what the
// UI thread knows is published from its frame hook. A failed check keeps
// its screenshot under the build tree.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/plugin_descriptor.h"
#include "audio_ui/knob_tooltip.h"
#include "devtools/gui_driver/client/gui_client.h"
#include "editor_shell/ost_root.h"
#include "editor_shell/preset_item_sources.h"
#include "editor_shell/preset_manager.h"
#include "editor_shell/preset_save_dialog.h"
#include "editor_shell/scale_container.h"
#include "editor_shell/status_strip.h"
#include "instrument_ui/editor_menu.h"
#include "instrument_ui/ostrel_ui.h"
#include "instrument_ui/panel_controls.h"
#include "instrument_ui/svg_panel.h"
#include "instrument_ui/tests/gl/editor_e2e.h"
#include "presets/preset_bank.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/image/stb_codecs.h"
#include "ui/image/svg/svg_image.h"
#include "ui/image/svg/svg_rasterizer.h"
#include "ui/image/svg_widget.h"
#include "ui/menus/menus_library.h"
#include "ui/text/text_area.h"
#include "ui/widgets/button.h"
#include "ui/widgets/context_managers.h"
#include "ui/widgets/windows/popup_window.h"
#include "ui/widgets/windows/tooltip.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_screenshot.h"

#include <X11/Xlib.h>

namespace {

using kmo_test::x11::keepScreenshot;
using kmo_test::x11::Screenshot;
using kmo_test::x11::takeScreenshot;

std::string textOf(const jx::ImmutableString& s) {
    return std::string(s.sv());
}

// The largest difference between two colours in a single channel, 0..255, so one threshold bounds
// red, green and blue alike. 0x0b0c0e against 0x101010 differs by 5, 4 and 2, which gives 5; bits
// above the lowest 24 are ignored.
int channelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// ---- what the UI thread publishes ----

struct Fader {
    jx::Rect rect{};
    std::string valueText; // the row's text of the value the fader shows
};

// The tooltip shown at the moment of reading. The defaults stand when none is open, so a test has
// to look at `open` before it makes anything of the text or the rectangle.
struct Bubble {
    bool open = false;
    std::string text, owner;
    jx::Rect rect{};
    bool readoutClass = false;
    float opacity = 0; // below 1 while it fades in
};

struct BankRow {
    std::string text;
    jx::Rect rect{}; // the row's text
};

// A cap as its sprite is drawn: the row and the content rectangle.
struct CapSprite {
    // Two rows a style, off before on: style * 2, plus 1 when the cap is on. Style 1 switched on
    // is row 3. capsPsnr hands the row to qv::ostSprite.
    int32_t row = 0;
    jx::Rect content{};
};

// One frame's state of the editor as plain values. It holds no widget pointers, so a test can keep
// a copy and compare it with a later one while the UI goes on changing. Rectangles are in root
// coordinates and are used directly as screenshot pixels and as driver positions; one that was not
// read stays empty.
struct Sight {
    bool shown = false;
    jx::Rect plate{};
    std::vector<CapSprite> caps;    // the round and square caps (no lamps)
    std::vector<jx::Rect> controls; // every control over the plate
    std::map<std::string, Fader> faders;
    Bubble bubble;
    int32_t openMenus = 0;
    jx::Rect save{}, del{}, library{}, strip{};
    bool dialogShown = false;
    std::string dialogName;
    jx::Rect nameField{}, tagField{}, nameCaption{};
    bool managerOpen = false;
    std::vector<BankRow> bankRows;
    jx::Rect listView{}, loadedRow{};
    bool loadedRowSelected = false;
    std::string loadedName;
    jx::Rect favourite{}, favButton{};
    std::string favouriteText;
    // -1 means that no favourite field was read, which keeps that case apart from 0 (no favourite)
    // and 1 (favourite).
    double favouriteValue = -1;
};

// Walks the panel's direct children in order, and that order is kept in `caps`, because capsPsnr
// lays the sprites over each other in the same sequence. Without a plate or a panel the Sight
// stays as it was.
void readPanel(ostrel::OstrelUI& e, Sight& s) {
    if (!e.plate || !e.panel) return;
    s.plate = e.plate->getRectInRoot();
    for (qv::QVWidget* c = e.panel->firstChild(); c; c = c->nextSibling()) {
        // SVG children are not entered as controls, so platePsnr goes on comparing the pixels they
        // cover.
        if (jx::typedObjectCast<qv::QVSVGWidget>(c)) continue;
        s.controls.push_back(c->getRectInRoot());
        if (auto* cap = jx::typedObjectCast<qv::OstCap>(c); cap && cap->style != qv::OstCap::kLamp) {
            // The content rectangle is in the cap's own coordinates. Its corner is converted to
            // the root's, while width and height are taken over as they are, so this relies on one
            // unit being one pixel in both.
            const jx::Rect r = cap->getContentRect();
            const qv::WidgetPoint at = cap->convertToRoot({r.x, r.y});
            s.caps.push_back({cap->style * 2 + (cap->isOn() ? 1 : 0), {at.x, at.y, r.width, r.height}});
        }
        auto* slider = jx::typedObjectCast<qv::OstSlider>(c);
        if (!slider || !slider->row) continue;
        // Just these two faders are published, under these names; the tests look them up in
        // `faders` by the same strings.
        for (const char* id : {"volume", "tune-1"}) {
            if (c->id != QVID(id)) continue;
            Fader f;
            f.rect = c->getRectInRoot();
            char text[48] = {};
            // The text comes from the row's own formatter, applied to the slider's current value,
            // which gives the readout test something independent of the bubble to compare with.
            // Without a formatter the zeroed buffer leaves the text empty, and that test refuses
            // an empty value.
            if (slider->row->valueText) slider->row->valueText(float(slider->getValueDouble()), text, 48);
            f.valueText = text;
            s.faders[id] = f;
        }
    }
}

// Finds the tooltip through the current widget context, so it has to run where that context is
// set, as it is in the publish hook.
void readBubble(Sight& s) {
    qv::TooltipManager* m = qv::TooltipManager::of(qv::WidgetContext::current());
    qv::QVTooltip* t = m ? m->currentTooltip() : nullptr;
    // A tooltip object without a parent is not in the widget tree and counts as closed, even
    // though the manager still hands it out.
    if (!t || !t->parent) return;
    s.bubble.open = true;
    s.bubble.text = textOf(t->getText());
    s.bubble.rect = t->getRectInRoot();
    s.bubble.readoutClass = t->hasClass(QVID("knob-readout"));
    s.bubble.opacity = t->opacity;
    if (qv::QVWidget* owner = t->getTarget()) s.bubble.owner = owner->getClassName();
}

// Popup windows of the root other than tooltips: the open menus.
int32_t openMenus(qv::QVWidget* root) {
    // Looks at the root's direct children and not deeper. A tooltip is tested for separately
    // because it would otherwise pass as a popup window too; a popup counts while its visibility
    // is 0. A null root gives 0.
    int32_t n = 0;
    for (qv::QVWidget* c = root ? root->firstChild() : nullptr; c; c = c->nextSibling())
        if (jx::typedObjectCast<qv::QVPopupWindow>(c) && !jx::typedObjectCast<qv::QVTooltip>(c) &&
            c->getVisibility() == 0)
            ++n;
    return n;
}

// A dialog that does not exist yet and one that is hidden read the same: dialogShown stays false
// and the rectangles stay empty.
void readDialog(qv::PresetSaveDialog* d, Sight& s) {
    if (!d || !d->isShown()) return;
    s.dialogShown = true;
    s.dialogName = textOf(d->nameField.getText());
    s.nameField = d->nameField.getRectInRoot();
    s.tagField = d->tagField.getRectInRoot();
    s.nameCaption = d->nameCaption.getRectInRoot();
}

// Searches depth first and returns the first match: a child is tested before its own descendants,
// and those before its next sibling. `w` itself is not tested. A null `w` gives null, which lets
// readManager pass on a row that has no widget.
template <class T> T* descendantOfType(qv::QVWidget* w) {
    for (qv::QVWidget* c = w ? w->firstChild() : nullptr; c; c = c->nextSibling()) {
        if (auto* t = jx::typedObjectCast<T>(c)) return t;
        if (T* t = descendantOfType<T>(c)) return t;
    }
    return nullptr;
}

// `loaded` is the index of the loaded preset in the library, the same numbering as rows[].preset.
// A manager that is closing counts as closed already, so a test waiting for managerOpen does not
// catch one on its way out.
void readManager(qv::PresetManager* m, int32_t loaded, Sight& s) {
    if (!m || m->getVisibility() != 0 || m->isClosing()) return;
    s.managerOpen = true;
    for (int32_t i = 0; i < m->bankSource.childCount(m->bankTree.rootItem()); ++i) {
        qv::QVWidget* row = m->bankTree.rowWidgetOf(m->bankSource.childAt(i, m->bankTree.rootItem()));
        // A bank without a row widget, or whose row holds no BankItemWidget, is left out, so
        // bankRows can be shorter than the list of banks.
        auto* item = descendantOfType<qv::BankItemWidget>(row);
        if (!item) continue;
        s.bankRows.push_back({textOf(item->text.getText()), item->text.getRectInRoot()});
    }
    s.listView = m->presetList.getRectInRoot();
    for (size_t r = 0; r < m->rows.size(); ++r) {
        // Finds the first row that stands for the loaded preset; its position r is also its place
        // in presetSource. With no such row loadedRow stays empty, and the manager test reports
        // that by its zero height.
        if (m->rows[r].preset != loaded) continue;
        const qv::ItemIndex item = m->presetSource.childAt(int32_t(r), m->presetList.rootItem());
        // The list may have no widget for the item. The rectangle then stays empty while the
        // selection is still read, so the two can be told apart in a failed test.
        if (qv::QVWidget* row = m->presetList.rowWidgetOf(item)) s.loadedRow = row->getRectInRoot();
        std::vector<qv::ItemIndex> selected;
        m->presetList.getSelectedItems(selected);
        // Counts as selected when it is the sole selection; a second selected row makes this
        // false.
        s.loadedRowSelected = selected.size() == 1 && selected[0] == item;
        // `loaded` serves as an index here after a row has matched it, not before, so a value that
        // stands for no listed preset does not reach the array.
        if (m->library) s.loadedName = m->library->data.presets[size_t(loaded)].name;
        break;
    }
    if (!m->fieldWidgets.empty()) {
        qv::QVWidget* fav = m->fieldWidgets.front();
        s.favourite = fav->getRectInRoot();
        s.favouriteText = textOf(fav->getText());
        s.favouriteValue = fav->getValue();
    }
    if (m->presetButtons[4]) s.favButton = m->presetButtons[4]->getRectInRoot();
}

// Gathers the whole snapshot from the widgets and so belongs in the publish hook. With another
// kind of editor, or one whose preset bank is not built, it returns early with `shown` false, and
// play() goes on waiting.
Sight readSight(qva::PluginApp& app) {
    Sight s;
    auto* e = dynamic_cast<ostrel::OstrelUI*>(app.editor);
    if (!e || !e->root || !e->root->presetBank.saveWord) return s;
    s.shown = true;
    readPanel(*e, s);
    readBubble(s);
    s.openMenus = openMenus(e->root->getRoot());
    qva::PresetBank& bank = e->root->presetBank;
    // deleteWord and libraryCap are read on the strength of saveWord being set, so the three have
    // to be created together.
    s.save = bank.saveWord->getRectInRoot();
    s.del = bank.deleteWord->getRectInRoot();
    s.library = bank.libraryCap->getRectInRoot();
    if (e->strip) s.strip = e->strip->getRectInRoot();
    readDialog(e->root->saveDialog, s);
    readManager(e->root->presetManager, qva::loadedLibraryPreset(bank, e->root->library), s);
    return s;
}

// ---- pictures ----

// The rows (y) and columns (x) of a rectangle where a pixel passes `ink`.
struct InkBox {
    // The bounds are inclusive and -1 means no ink at all. Rows 3 to 12 give a height of 10, a
    // single row gives 1, and an empty box gives 0 rather than the 1 that the plain formula would
    // yield.
    int32_t top = -1, bottom = -1, left = -1, right = -1;
    int32_t height() const { return top < 0 ? 0 : bottom - top + 1; }
    int32_t width() const { return left < 0 ? 0 : right - left + 1; }
};

// One passing pixel is enough to stretch the box, so the rectangle must leave out frames and edges
// that would pass as ink; callers shrink it with inset() for that.
InkBox inkIn(const Screenshot& shot, const jx::Rect& r, const std::function<bool(uint32_t)>& ink) {
    InkBox b;
    for (int32_t y = r.y; y < r.y + r.height; ++y)
        for (int32_t x = r.x; x < r.x + r.width; ++x) {
            if (!ink(shot.rgb(x, y))) continue;
            // Rows are visited from the top down, so `top` is settled by the first hit. `left` can
            // still move outwards on a later row and needs the comparison.
            if (b.top < 0 || y < b.top) b.top = y;
            b.bottom = std::max(b.bottom, y);
            if (b.left < 0 || x < b.left) b.left = x;
            b.right = std::max(b.right, x);
        }
    return b;
}

// Takes `by` off each side: 60 x 20 inset by 3 is 54 x 14. A rectangle too small for that ends
// with a size of 0, which the pixel loops pass over, instead of a negative one.
jx::Rect inset(const jx::Rect& r, int32_t by) {
    return {r.x + by, r.y + by, std::max(0, r.width - 2 * by), std::max(0, r.height - 2 * by)};
}

// The sum of the three channels, 0..765. Thresholds are written as 3 * 60 or 3 * 90, which reads
// as an average channel above 60 or 90.
int brightness(uint32_t c) {
    return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
}

// ---- the fixture ----

// One client for the test program: its request numbers keep rising from
// one run of the program in this process to the next.
qv::GUIClient& driverClient() {
    static qv::GUIClient client;
    return client;
}

// The fixture runs the program and hands its state to the test. The publish hook writes
// `published` and the steps read copies of it, both under `mutex`. Steps do not assert: they
// collect messages in `failures`, which play() reports after the program has ended.
class PlayerView : public ostrel_e2e::EditorE2ETest {
protected:
    void SetUp() override {
        ostrel_e2e::EditorE2ETest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be looked for here before the set-up goes on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Has to be set before play() starts the program; without the option there is no driver
        // for attachDriver() to reach.
        programArgs = {"--gui-driver"};
        // The program's menus, as its main installs them.
        qv::setEditorMenuOpener([](const qv::MenuOpenRequest& r) {
            return qv::openMenuFor(r.target, r.menuId, r.items, r.atPoint, r.point);
        });
        host.publish = [this](qva::PluginApp& app) {
            // The widgets are read before the lock is taken. It then covers just the move, so a
            // test that polls sight() holds up the UI for a moment at most.
            Sight s = readSight(app);
            std::lock_guard<std::mutex> lock(mutex);
            published = std::move(s);
        };
    }

    void TearDown() override {
        // The opener is set through a free function and would outlive the fixture, so it is taken
        // back for the next test in the process. GoogleTest calls TearDown after a skipped SetUp
        // as well, so there may be none to take back.
        qv::setEditorMenuOpener(nullptr);
        ostrel_e2e::EditorE2ETest::TearDown();
    }

    // Returns a copy. Two calls can fall on different frames, so values that have to agree with
    // each other must come from one Sight.
    Sight sight() {
        std::lock_guard<std::mutex> lock(mutex);
        return published;
    }
    // Polls with a fresh copy each time and calls `done` with the mutex already released. True
    // means that some frame met the condition; a sight() taken afterwards may be a later frame.
    bool waitFor(const std::function<bool(const Sight&)>& done, double seconds = 30) {
        return waitUntil([&] { return done(sight()); }, seconds);
    }

    // Attaches the client to the program's driver, which hides its own
    // crosshair and frame-rate figures.
    bool attachDriver() {
        qv::GUIClient& c = driverClient();
        if (!c.openFolder()) return false;
        // The program runs inside this process, so the driver is found by our own process id. The
        // attempt is repeated because the editor can be showing before the driver accepts a
        // client.
        if (!waitUntil([&] { return c.attach(int32_t(getpid())); })) return false;
        // Crosshair and figures would land in the screenshots and count as wrong pixels, so a
        // driver that does not confirm hiding them counts as not attached. rfind(..., 0) == 0
        // tests that the reply begins with "OK".
        return drive("CURSOR hide").rfind("OK", 0) == 0 && drive("FPS hide").rfind("OK", 0) == 0;
    }
    // One driver command; its reply, or "(no reply)".
    std::string drive(const std::string& command) {
        std::string reply;
        // A failed send becomes a text that does not begin with "OK", so a caller that tests the
        // prefix needs no second case.
        if (!driverClient().send(command, reply, 10000)) return "(no reply)";
        return reply;
    }
    // Builds a line such as "MOUSE_CLICK 120 40 right"; `rest` brings its own leading space. The
    // three frames give the widgets time to react and the hook time to publish before the caller
    // looks.
    void driveAt(const char* command, int32_t x, int32_t y, const char* rest = "") {
        drive(std::string(command) + " " + std::to_string(x) + " " + std::to_string(y) + rest);
        waitFrames(3);
    }
    // Needs a rectangle that was filled in from a shown widget; an empty one would send the click
    // to the window's corner.
    void clickCentre(const jx::Rect& r) { driveAt("MOUSE_CLICK", r.x + r.width / 2, r.y + r.height / 2); }
    // The wait lets a change that was just made reach the window, so the picture is not of the
    // frame before it.
    Screenshot shot(Display* d) {
        waitFrames(3);
        Screenshot s;
        takeScreenshot(d, Window(host.window.load()), s);
        return s;
    }
    // Records the failure and lets the steps go on, so one run can report several. The picture is
    // written just for a failed check, and its path goes into the message.
    void check(bool ok, const std::string& what, const Screenshot& s, const char* picture) {
        if (!ok) failures.push_back(what + " (" + keepScreenshot(s, KMO_TEST_ARTEFACT_DIR, picture) + ")");
    }
    // Gives the window `width` at the default aspect and waits until the
    // strip has it; false (and a failure) when it never does.
    bool resizeWindow(Display* d, int32_t width) {
        // Multiplies before dividing: in whole numbers kWindowH / kWindowW on its own would lose
        // the fraction and with it the aspect.
        const int32_t height = width * ostrel_e2e::kWindowH / ostrel_e2e::kWindowW;
        XMoveResizeWindow(d, Window(host.window.load()), 0, 0, unsigned(width), unsigned(height));
        XFlush(d);
        // The resize is a request to the X server. The published strip width shows that the
        // editor's layout has taken it up, which the request itself does not.
        if (!waitFor([&](const Sight& s) { return s.strip.width == width; })) {
            failures.push_back(std::to_string(width) + " px wide: the strip never took the window's width");
            return false;
        }
        // The strip's width says nothing about the rest of the window, so some more frames pass
        // before anything is measured.
        waitFrames(10);
        return true;
    }
    // Runs the steps once the editor shows and the driver answers.
    void play(const std::function<void(Display*)>& steps) {
        // The two flags live outside the lambda so that they can be asserted after runProgram has
        // returned: a fatal assertion inside would leave the lambda and nothing more. In the same
        // way the skip and the assertions below leave play() but not the test, so a test has to
        // make play() its last statement.
        bool reached = false, attached = false;
        const int32_t result = runProgram([&](Display* d) {
            reached = waitFor([](const Sight& s) { return s.shown && s.plate.width > 0; });
            if (!reached) return;
            attached = attachDriver();
            if (!attached) return;
            waitFrames(10);
            steps(d);
        });
        EXPECT_EQ(result, 0);
        // Comes before the assertions because without a GL context the editor does not show, and
        // that should read as a skip and not as a failure.
        if (skipWithoutGL()) GTEST_SKIP() << "no EGL OpenGL context on Xvfb";
        ASSERT_TRUE(reached) << "the window never showed the editor";
        ASSERT_TRUE(attached) << "the GUI driver of the program did not answer";
        for (const std::string& f : failures) ADD_FAILURE() << f;
    }

    std::vector<std::string> failures;
    std::mutex mutex;
    Sight published;
};

// ---- the fader's readout ----

TEST_F(PlayerView, AFaderDraggedThroughTheDriverShowsItsValueInABubbleUntilReleased) {
    struct Case {
        const char* fader;
        bool above; // the bubble's side
        bool horizontal;
    };
    play([&](Display* d) {
        // One case of each direction: the volume fader is dragged vertically with its bubble
        // above, tune-1 horizontally with its bubble below.
        for (const Case& c : {Case{"volume", true, false}, Case{"tune-1", false, true}}) {
            const Sight before = sight();
            if (!before.faders.count(c.fader)) {
                failures.push_back(std::string("no fader ") + c.fader);
                continue;
            }
            const jx::Rect f = before.faders.at(c.fader).rect;
            const Screenshot first = shot(d);
            const int32_t x = f.x + f.width / 2, y = f.y + f.height / 2;
            driveAt("MOUSE_DOWN", x, y);
            // A one-pixel move starts the drag and the next goes to 40 pixels. Both are counted
            // from the press point, not from each other, so the fader is pulled 40 pixels in all.
            driveAt("MOUSE_MOVE", x + (c.horizontal ? 1 : 0), y + (c.horizontal ? 0 : 1));
            driveAt("MOUSE_MOVE", x + (c.horizontal ? 40 : 0), y + (c.horizontal ? 0 : 40));
            // The bubble fades in over a tenth of a second: its look is
            // checked once it stands.
            waitFor([](const Sight& s) { return s.bubble.open && s.bubble.opacity >= 1.0f; });
            // State and picture are taken while the button is down and the pointer rests, so the
            // value in `held` is the one drawn in `during`.
            const Sight held = sight();
            const Screenshot during = shot(d);
            const Bubble& b = held.bubble;
            const std::string value = held.faders.at(c.fader).valueText;
            const std::string name = std::string(c.fader) + ": ";
            check(b.open && b.readoutClass && b.owner == "OstSlider",
                  name + "no readout bubble of the fader while it is dragged", during, "player_readout");
            // The button is released on this way out too, otherwise the next fader would be
            // pressed with the mouse still down.
            if (!b.open) {
                driveAt("MOUSE_UP", x, y);
                continue;
            }
            check(b.text == value && !value.empty(),
                  name + "the bubble reads \"" + b.text + "\", the value is \"" + value + "\"", during,
                  "player_readout");
            check(c.above ? b.rect.y + b.rect.height <= f.y : b.rect.y >= f.y + f.height,
                  name +
                      (c.above ? "the bubble is not above the fader" : "the bubble is not below the fader"),
                  during, "player_readout");
            // The sheet's look: a #0b0c0e ground inside a #5b6674 edge, and
            // the value in #e6ebee, 11 px monospace (DejaVu Sans Mono's
            // advance is 0.602 of the size).
            const jx::Rect inner = inset(b.rect, 2);
            // At least half of the inner pixels must be ground, which leaves the other half to the
            // lettering. An inner area of 60 x 16 has 960 pixels and needs 480. An empty area
            // fails through total > 0.
            int ground = 0, total = 0;
            for (int32_t yy = inner.y; yy < inner.y + inner.height; ++yy)
                for (int32_t xx = inner.x; xx < inner.x + inner.width; ++xx, ++total)
                    ground += channelDistance(during.rgb(xx, yy), 0x0b0c0e) <= 12;
            check(total > 0 && ground * 2 >= total, name + "the bubble's ground is not #0b0c0e", during,
                  "player_readout");
            // Taken from the middle of the bubble's top row, away from the corners.
            const uint32_t edge = during.rgb(b.rect.x + b.rect.width / 2, b.rect.y);
            check(channelDistance(edge, 0x5b6674) <= 40, name + "the bubble has no #5b6674 edge", during,
                  "player_readout");
            // The glyphs' cores carry the text colour; the lettering's width
            // is that of every lit pixel, so that a thin stroke between two
            // pixel rows (the minus sign) counts as well.
            const InkBox text =
                inkIn(during, inner, [](uint32_t p) { return channelDistance(p, 0xe6ebee) <= 60; });
            // The limit of 180 lies well between the two colours: the ground sums to 11 + 12 + 14
            // = 37 and the text to 230 + 235 + 238 = 703, so half-covered edge pixels count as lit
            // and the ground does not.
            const InkBox lit = inkIn(during, inner, [](uint32_t p) { return brightness(p) > 3 * 60; });
            // 6.622 px a character. A five-character value should be about 33 px wide, give or
            // take 9.9, which is 1.5 advances. value.size() counts bytes, so this holds for values
            // written in ASCII.
            const double advance = 11 * 0.602;
            check(std::fabs(lit.width() - advance * double(value.size())) <= 1.5 * advance &&
                      text.width() > 0 && text.height() >= 6 && text.height() <= 12,
                  name + "the bubble's lettering is " + std::to_string(lit.width()) + " x " +
                      std::to_string(text.height()) + " px for \"" + value + "\"",
                  during, "player_readout");
            driveAt("MOUSE_UP", x, y);
            const bool closed = waitFor([](const Sight& s) { return !s.bubble.open; });
            // The state says closed as soon as the tooltip has left the tree; the frames after
            // that let the panel be drawn again where it stood.
            waitFrames(20);
            const Screenshot after = shot(d);
            check(closed, name + "the bubble stays after the release", after, "player_readout_after");
            // Compares the bubble's place with the picture from before the press. Fewer than one
            // pixel in twenty may differ: a bubble of 70 x 20 has 1400 pixels, so 69 changed ones
            // pass and 70 fail.
            int changed = 0;
            for (int32_t yy = b.rect.y; yy < b.rect.y + b.rect.height; ++yy)
                for (int32_t xx = b.rect.x; xx < b.rect.x + b.rect.width; ++xx)
                    changed += channelDistance(after.rgb(xx, yy), first.rgb(xx, yy)) > 24;
            check(changed * 20 < b.rect.width * b.rect.height,
                  name + "the bubble's place does not show the panel again after the release", after,
                  "player_readout_after");
        }
    });
}

// ---- help and menus ----

TEST_F(PlayerView, AControlsHelpStaysHiddenWhileItsMenuIsOpen) {
    play([&](Display* d) {
        const jx::Rect f = sight().faders.at("tune-1").rect;
        const int32_t x = f.x + f.width / 2, y = f.y + f.height / 2;
        driveAt("MOUSE_MOVE", x, y);
        // Shows first that this fader does have help that opens when the pointer rests. Without
        // that, no bubble over the menu would prove nothing.
        const bool helped = waitFor([](const Sight& s) { return s.bubble.open; });
        check(helped, "resting on a fader shows no help", shot(d), "player_menu");
        driveAt("MOUSE_CLICK", x, y, " right");
        if (!waitFor([](const Sight& s) { return s.openMenus > 0; })) {
            failures.push_back("a right click on a fader opens no menu");
            return;
        }
        // The pointer leaves the menu for another control and rests there,
        // longer than the help's delay.
        const jx::Rect v = sight().faders.at("volume").rect;
        driveAt("MOUSE_MOVE", v.x + v.width / 2, v.y + v.height / 2);
        driveAt("MOUSE_MOVE", v.x + v.width / 2, v.y + v.height / 2 + 2);
        // Watches for the whole three seconds because a bubble could come and go between two
        // single looks. Menu and bubble must be seen in the same Sight, so help that opens once
        // the menu has gone is not counted.
        bool shownOverMenu = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            const Sight s = sight();
            if (s.openMenus > 0 && s.bubble.open) shownOverMenu = true;
            waitFrames(2);
        }
        check(!shownOverMenu, "the fader's help is shown while its menu is open", shot(d), "player_menu");
        drive("KEY_PRESS Escape");
        waitFrames(5);
    });
}

// ---- the save dialog's text ----

TEST_F(PlayerView, TheSaveDialogDrawsItsFieldsTextAtTheFieldsSize) {
    // Opens the dialog with a click on SAVE, then measures lettering in two pictures: the tag's
    // placeholder before typing, and the name with its caption after it.
    play([&](Display* d) {
        clickCentre(sight().save);
        if (!waitFor([](const Sight& s) { return s.dialogShown; })) {
            failures.push_back("SAVE opens no dialog");
            return;
        }
        waitFrames(10);
        const Screenshot empty = shot(d);
        // No field is clicked first, so this needs the name field to have the keyboard as soon as
        // the dialog shows. The exact comparison below also fails when earlier text is left in the
        // field.
        drive("TYPE My Trombone");
        const bool typed = waitFor([](const Sight& s) { return s.dialogName == "My Trombone"; });
        const Sight s = sight();
        const Screenshot typedShot = shot(d);
        check(typed, "the name field reads \"" + s.dialogName + "\"", typedShot, "player_dialog");
        // Ink: the field's text (#d8d4c8) and placeholder over its #0b0b0a ground.
        auto lettering = [](uint32_t p) { return brightness(p) > 3 * 60; };
        // The inset keeps the field's frame out of the box, since a lit frame pixel would make the
        // lettering as tall as the field. The ground sums to 32 and the text to 628, on either
        // side of the limit of 180.
        const InkBox name = inkIn(typedShot, inset(s.nameField, 3), lettering);
        const InkBox tag = inkIn(empty, inset(s.tagField, 3), lettering);
        const InkBox caption = inkIn(typedShot, s.nameCaption, lettering);
        std::printf("[ size     ] \"My Trombone\" %d px tall, \"+ tag\" %d px, \"NAME\" %d px\n",
                    name.height(), tag.height(), caption.height());
        // Measured from the top of the capitals to the foot of the "y", so the limit holds for
        // this text and would not suit one without a descender.
        check(name.height() >= 11, "\"My Trombone\" is " + std::to_string(name.height()) + " px tall",
              typedShot, "player_dialog");
        check(tag.height() >= 10, "\"+ tag\" is " + std::to_string(tag.height()) + " px tall", empty,
              "player_dialog");
        check(name.height() >= caption.height(), "the name is smaller than its caption", typedShot,
              "player_dialog");
    });
}

// ---- the plate drawn smaller than its pixels ----

// An RGBA picture of our own.
struct Picture {
    // Pixels lie row by row from the top. A width of 0 says that the art could not be read, and
    // the test looks at it before comparing anything.
    int32_t w = 0, h = 0;
    std::vector<float> rgb;      // three floats a pixel, 0..255
    std::vector<uint8_t> legend; // the legends' coverage
    // Does no range check: x and y must lie inside w x h.
    float* at(int32_t x, int32_t y) { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The art at the size the window shows it: the plate reduced to the drawn
// rectangle by the exact average of the art's pixels under each window
// pixel, and the render drawing's legends rasterised straight at that
// scale, over it. Empty when the art cannot be read.
Picture artAtWindowSize(const jx::Rect& plateRect, int32_t w, int32_t h) {
    // Gives a picture of w x h window pixels, not of the plate alone, so the same x and y address
    // it and the screenshot. Floats keep the averages unrounded until the comparison.
    Picture out;
    const std::string png = readWhole(std::string(KMO_ART_DIR) + "/plate.png");
    int pw = 0, ph = 0;
    uint8_t* plate = qv::stb::loadRgba(reinterpret_cast<const uint8_t*>(png.data()), int(png.size()), pw, ph);
    if (!plate) return out;
    out.w = w, out.h = h;
    out.rgb.assign(size_t(w) * size_t(h) * 3, 0.0f);
    // Art pixels per window pixel. A plate of 2652 pixels drawn 1326 wide gives 2, so the window
    // pixel 10 to the right of the plate's left edge covers the art columns 20 and 21.
    const double sx = double(pw) / plateRect.width, sy = double(ph) / plateRect.height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double u0 = (x - plateRect.x) * sx, u1 = u0 + sx, v0 = (y - plateRect.y) * sy, v1 = v0 + sy;
            double sum[3] = {0, 0, 0}, area = 0;
            // floor and ceil take in the art pixels that are covered in part as well; their share
            // is weighed below.
            for (int32_t v = int32_t(std::floor(v0)); v < int32_t(std::ceil(v1)); ++v)
                for (int32_t u = int32_t(std::floor(u0)); u < int32_t(std::ceil(u1)); ++u) {
                    // Art pixels off the plate add neither colour nor area, so the plate's border
                    // is averaged from what is there and is not darkened. A window pixel wholly
                    // outside ends with area 0 and becomes black.
                    if (u < 0 || v < 0 || u >= pw || v >= ph) continue;
                    // The overlap of the art pixel with the window pixel's footprint, width times
                    // height. A footprint from 2.5 to 5.15 takes 0.5 of column 2, the whole of 3
                    // and 4, and 0.15 of 5.
                    const double a = (std::min(u1, u + 1.0) - std::max(u0, double(u))) *
                                     (std::min(v1, v + 1.0) - std::max(v0, double(v)));
                    const uint8_t* p = plate + (size_t(v) * size_t(pw) + size_t(u)) * 4;
                    for (int i = 0; i < 3; ++i) sum[i] += a * p[i];
                    area += a;
                }
            for (int i = 0; i < 3; ++i) out.at(x, y)[i] = area > 0 ? float(sum[i] / area) : 0.0f;
        }
    qv::stb::freeImage(plate);

    std::string drawing = readWhole(std::string(KMO_ART_DIR) + "/ostrel-render.svg");
    // The parser is given a writable character buffer that ends in a zero, hence the copy out of
    // the string.
    std::vector<char> text(drawing.begin(), drawing.end());
    text.push_back(0);
    std::unique_ptr<qv::SvgImage, void (*)(qv::SvgImage*)> svg(qv::parseSvg(text.data(), "px", 96.0f),
                                                               qv::deleteSvgImage);
    qv::SvgRasterizer* r = qv::createSvgRasterizer();
    // Returns a fresh Picture and not `out`, which has its size by now and would pass for readable
    // art. The image is freed by its unique_ptr, the rasteriser by hand.
    if (!svg || !r) {
        if (r) qv::deleteSvgRasterizer(r);
        return Picture{};
    }
    // Shapes whose class holds "no-render" are made invisible before rasterising, so they reach
    // neither the colours nor the legend mask.
    for (qv::SvgShape* s = svg->shapes; s; s = s->next)
        if (std::string(s->classes).find("no-render") != std::string::npos)
            s->flags &= uint8_t(~qv::kSvgShapeVisible);
    std::vector<uint8_t> ink(size_t(w) * size_t(h) * 4, 0);
    // One scale, taken from the width, serves both directions, so the plate's rectangle has to
    // keep the drawing's proportions. The offset puts the legends where the plate lies in the
    // window.
    qv::rasterizeSvg(r, svg.get(), float(plateRect.x), float(plateRect.y),
                     float(plateRect.width) / svg->width, ink.data(), w, h, w * 4);
    qv::deleteSvgRasterizer(r);
    out.legend.assign(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = &ink[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // The alpha is kept apart from the colours: platePsnr uses it to tell pixels on the
            // legends from those beside them.
            out.legend[size_t(y) * size_t(w) + size_t(x)] = p[3];
            // Ordinary blending with a colour that is not premultiplied. A legend value of 200 at
            // alpha 51, a fifth, over a plate value of 100 gives 40 + 80 = 120.
            const float a = p[3] / 255.0f;
            for (int i = 0; i < 3; ++i) out.at(x, y)[i] = p[i] * a + out.at(x, y)[i] * (1 - a);
        }
    return out;
}

// The squared differences of screenshot pixels from wanted colours, and
// their PSNR (dB).
struct SquaredError {
    // `n` counts channels, three to a pixel, so the mean is the error of one channel value.
    double sum = 0;
    int64_t n = 0;
    void add(uint32_t got, const float* want) {
        for (int i = 0; i < 3; ++i) {
            // i = 0, 1, 2 shifts by 16, 8 and 0 and so takes red, green and blue, the order in
            // which `want` holds them.
            const double d = double((got >> (16 - 8 * i)) & 0xFF) - want[i];
            sum += d * d;
        }
        n += 3;
    }
    // 0 without a pixel.
    double psnr() const {
        // 0 dB lies below the tests' limit, so a comparison that covered no pixel fails instead of
        // passing unnoticed.
        if (n == 0) return 0;
        const double mse = sum / double(n);
        // Equal pictures would give an infinite value, and 99 stands for that. The tests' limit of
        // 30 dB is a mean square of about 65, a typical error of 8 levels out of 255.
        return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
    }
};

// The PSNR (dB) of the screenshot against the art over the plate's pixels
// that no control covers (with a margin of 3 pixels), above the strip.
double platePsnr(const Screenshot& shot, Picture& art, const Sight& s, int legends = 0) {
    // `legends` picks the pixels: 0 takes them all, 1 those off the legends, 2 those on them. The
    // split shows in the printed figures whether the plate's scaling or the lettering is what
    // differs.
    SquaredError error;
    const int32_t bottom = std::min(s.strip.y, art.h);
    for (int32_t y = 0; y < bottom; ++y)
        for (int32_t x = 0; x < art.w; ++x) {
            bool covered = false;
            // The margin keeps out pixels just beside a control, which its drawing may still
            // touch.
            for (const jx::Rect& c : s.controls)
                covered = covered ||
                          (x >= c.x - 3 && x < c.x + c.width + 3 && y >= c.y - 3 && y < c.y + c.height + 3);
            if (covered) continue;
            bool ink = false;
            // A pixel counts as legend when it or one of its eight neighbours has any coverage, so
            // the soft rim of a letter is not scored as bare plate. Neighbours outside the picture
            // are skipped.
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < art.w && y + dy < art.h)
                        ink = ink || art.legend[size_t(y + dy) * size_t(art.w) + size_t(x + dx)] > 0;
            if ((legends == 1 && ink) || (legends == 2 && !ink)) continue;
            error.add(shot.rgb(x, y), art.at(x, y));
        }
    return error.psnr();
}

// The caps' sprites laid over the art in the panel's order, each cut from
// the sheet and reduced to the cell it is drawn in by the exact average of
// the sheet's pixels (premultiplied) under each window pixel; the PSNR (dB)
// of the screenshot against that over the caps' bodies. 0 when the sheet
// cannot be read.
double capsPsnr(const Screenshot& shot, const Picture& art, const Sight& s) {
    const std::string png = readWhole(std::string(KMO_ART_DIR) + "/controls.png");
    int sw = 0, sh = 0;
    uint8_t* sheet = qv::stb::loadRgba(reinterpret_cast<const uint8_t*>(png.data()), int(png.size()), sw, sh);
    if (!sheet) return 0;
    // Works on a copy, since `art` is still the picture of the plate without caps.
    std::vector<float> want = art.rgb;
    for (const CapSprite& cap : s.caps) {
        // The widget's content is the cap's body, while the sprite's cell reaches beyond it. The
        // cell is scaled with the body and centred on it: a content 30 wide with a body of 20 and
        // a cell of 28 gives a cell 42 wide, starting 21 left of the centre.
        const qv::OstSprite& r = qv::ostSprite(cap.row);
        const double w = cap.content.width / double(r.bodyW) * r.cellW;
        const double h = cap.content.height / double(r.bodyH) * r.cellH;
        const double x0 = cap.content.x + cap.content.width / 2.0 - w / 2;
        const double y0 = cap.content.y + cap.content.height / 2.0 - h / 2;
        // Sheet pixels per window pixel, apart for each direction.
        const double kx = r.sw / w, ky = r.sh / h;
        // Takes just the pixels that lie wholly in the cell. A cell from 10.4 to 52.4 is drawn
        // from pixel 11 to pixel 51.
        for (int32_t y = int32_t(std::ceil(y0)); y < int32_t(y0 + h); ++y)
            for (int32_t x = int32_t(std::ceil(x0)); x < int32_t(x0 + w); ++x) {
                if (x < 0 || y < 0 || x >= art.w || y >= art.h) continue;
                const double u0 = r.sx + (x - x0) * kx, v0 = r.sy + (y - y0) * ky;
                double acc[4] = {0, 0, 0, 0}, area = 0;
                for (int32_t v = int32_t(std::floor(v0)); v < int32_t(std::ceil(v0 + ky)); ++v)
                    for (int32_t u = int32_t(std::floor(u0)); u < int32_t(std::ceil(u0 + kx)); ++u) {
                        // Keeps the average inside this sprite's part of the sheet, so that a
                        // neighbouring sprite does not bleed into its edge.
                        if (u < r.sx || v < r.sy || u >= r.sx + r.sw || v >= r.sy + r.sh) continue;
                        const double a = (std::min(u0 + kx, u + 1.0) - std::max(u0, double(u))) *
                                         (std::min(v0 + ky, v + 1.0) - std::max(v0, double(v)));
                        const uint8_t* p = sheet + (size_t(v) * size_t(sw) + size_t(u)) * 4;
                        // Colours are weighted by their alpha before averaging, otherwise the
                        // colour stored in transparent pixels would tint the cap's rim.
                        for (int i = 0; i < 3; ++i) acc[i] += a * p[i] * p[3] / 255.0;
                        acc[3] += a * p[3];
                        area += a;
                    }
                if (area <= 0) continue;
                const double alpha = acc[3] / area / 255.0;
                float* to = &want[(size_t(y) * size_t(art.w) + size_t(x)) * 3];
                // acc already carries the alpha, so just the ground is scaled by what is left. A
                // later cap is laid over the result of an earlier one, which is why the order in
                // s.caps matters.
                for (int i = 0; i < 3; ++i) to[i] = float(acc[i] / area + to[i] * (1 - alpha));
            }
    }
    qv::stb::freeImage(sheet);
    // Scoring starts after the last cap has been laid down, so overlaps are complete. It covers
    // the content rectangles and not the wider cells.
    SquaredError error;
    for (const CapSprite& cap : s.caps)
        for (int32_t y = cap.content.y; y < cap.content.y + cap.content.height; ++y)
            for (int32_t x = cap.content.x; x < cap.content.x + cap.content.width; ++x) {
                if (x < 0 || y < 0 || x >= art.w || y >= art.h) continue;
                error.add(shot.rgb(x, y), &want[(size_t(y) * size_t(art.w) + size_t(x)) * 3]);
            }
    return error.psnr();
}

// The art as a screenshot, kept under the build tree; the file's path.
std::string keepPicture(Picture& art, const char* name) {
    Screenshot drawn;
    drawn.width = art.w, drawn.height = art.h;
    // The fill gives each pixel its opaque alpha; the loop below writes red, green and blue over
    // the first three bytes and leaves the fourth.
    drawn.rgba.resize(size_t(art.w) * size_t(art.h) * 4, 255);
    for (int32_t y = 0; y < art.h; ++y)
        for (int32_t x = 0; x < art.w; ++x)
            for (int i = 0; i < 3; ++i)
                drawn.rgba[(size_t(y) * size_t(art.w) + size_t(x)) * 4 + size_t(i)] =
                    uint8_t(std::lround(art.at(x, y)[i]));
    return keepScreenshot(drawn, KMO_TEST_ARTEFACT_DIR, name);
}

// The default window size, then a narrower window that shows the plate at
// well under half of its pixels.
TEST_F(PlayerView, ThePlateAndTheCapsAgreeWithTheArtDrawnAtTheWindowsSize) {
    play([&](Display* d) {
        for (const int32_t width : {ostrel_e2e::kWindowW, 1000}) {
            const std::string at = std::to_string(width) + " px wide: ";
            // The window opens at the default width, so just the other size needs a resize. When
            // that fails, resizeWindow has recorded it already.
            if (width != ostrel_e2e::kWindowW && !resizeWindow(d, width)) continue;
            const Sight s = sight();
            const Screenshot picture = shot(d);
            // The art takes its size from the screenshot, so both cover the same pixels and every
            // index within the art is valid for the picture too.
            Picture art = artAtWindowSize(s.plate, picture.width, picture.height);
            if (art.w == 0) {
                failures.push_back("the art in " + std::string(KMO_ART_DIR) + " cannot be read");
                return;
            }
            const double psnr = platePsnr(picture, art, s);
            // Keeps the expected picture beside the screenshot that the check below stores, so the
            // two can be laid side by side.
            if (psnr < 30)
                failures.push_back(at + "the art at that size: " + keepPicture(art, "player_plate_art"));
            std::printf(
                "[ psnr     ] the plate at %d x %d: %.2f dB (%.2f dB off the legends, %.2f dB on them)\n",
                picture.width, picture.height, psnr, platePsnr(picture, art, s, 1),
                platePsnr(picture, art, s, 2));
            check(psnr >= 30, at + "the plate agrees with the art to " + std::to_string(psnr) + " dB",
                  picture, "player_plate");
            const double caps = capsPsnr(picture, art, s);
            std::printf("[ psnr     ] the %zu caps: %.2f dB\n", s.caps.size(), caps);
            // An empty list of caps is refused by name, so the message separates it from caps that
            // are drawn wrongly by their count in the line printed above.
            check(!s.caps.empty() && caps >= 30,
                  at + "the caps agree with their sprites to " + std::to_string(caps) + " dB", picture,
                  "player_plate");
        }
    });
}

// ---- the strip's words ----

// The columns of a rectangle that hold lettering over the strip's opaque
// black (a disabled word is drawn faint, a few levels above it).
std::vector<bool> inkedColumns(const Screenshot& shot, const jx::Rect& r) {
    // Entry 0 is the column r.x. A column is left at its first inked pixel, and a negative width
    // gives an empty list.
    std::vector<bool> out(size_t(std::max(0, r.width)), false);
    for (int32_t x = r.x; x < r.x + r.width; ++x)
        for (int32_t y = r.y; y < r.y + r.height && !out[size_t(x - r.x)]; ++y)
            out[size_t(x - r.x)] = channelDistance(shot.rgb(x, y), 0) > 4;
    return out;
}

TEST_F(PlayerView, SaveAndDeleteFitTheirButtonsApartAtEveryWindowWidth) {
    play([&](Display* d) {
        for (const int32_t width : {1000, 1400, 1900}) {
            if (!resizeWindow(d, width)) continue;
            const std::string at = std::to_string(width) + " px wide: ";
            const Sight s = sight();
            const Screenshot picture = shot(d);
            // SAVE then DELETE, touching as the segments are laid out.
            const jx::Rect both{s.save.x, s.save.y, s.del.x + s.del.width - s.save.x, s.save.height};
            // The list runs over both buttons, counted from SAVE's left edge, so DELETE has to lie
            // to the right of SAVE. With SAVE at 100, 50 wide, and DELETE at 150, 60 wide, it has
            // 110 entries and window column 160 is entry 60.
            const std::vector<bool> ink = inkedColumns(picture, both);
            // Takes window columns, `to` excluded, and gives back a window column, or -1 when none
            // of them is inked.
            auto firstInk = [&](int32_t from, int32_t to) {
                for (int32_t x = from; x < to; ++x)
                    if (ink[size_t(x - both.x)]) return x;
                return -1;
            };
            auto lastInk = [&](int32_t from, int32_t to) {
                for (int32_t x = to - 1; x >= from; --x)
                    if (ink[size_t(x - both.x)]) return x;
                return -1;
            };
            const int32_t saveEnd = lastInk(s.save.x, s.save.x + s.save.width);
            const int32_t delStart = firstInk(s.del.x, s.del.x + s.del.width);
            const int32_t delEnd = lastInk(s.del.x, s.del.x + s.del.width);
            const int32_t saveStart = firstInk(s.save.x, s.save.x + s.save.width);
            char line[200];
            std::snprintf(line, sizeof line, "SAVE %d..%d inked %d..%d, DELETE %d..%d inked %d..%d", s.save.x,
                          s.save.x + s.save.width - 1, saveStart, saveEnd, s.del.x, s.del.x + s.del.width - 1,
                          delStart, delEnd);
            // Asks for at least one blank column on either side, since a word that touches the
            // button's edge may be cut off there. A word that is not drawn gives -1 and fails as
            // well.
            check(saveStart > s.save.x && saveEnd >= 0 && saveEnd < s.save.x + s.save.width - 1,
                  at + "SAVE does not fit its button: " + line, picture, "player_strip");
            check(delStart > s.del.x && delEnd >= 0 && delEnd < s.del.x + s.del.width - 1,
                  at + "DELETE does not fit its button: " + line, picture, "player_strip");
            // More than 3 apart leaves at least three blank columns: SAVE ending at 140 and DELETE
            // starting at 144 have 141 to 143 between them.
            check(saveEnd >= 0 && delStart - saveEnd > 3, at + "SAVE and DELETE read as one word: " + line,
                  picture, "player_strip");
        }
    });
}

// ---- the preset manager ----

TEST_F(PlayerView, TheManagerShowsWholeBankNamesTheLoadedRowAndTheFavouriteAsItIs) {
    // Chosen before the program starts, so the preset is loaded already when the manager first
    // opens. The steps neither scroll nor select: the manager has to bring the row into view by
    // itself.
    ASSERT_TRUE(host.runtime.selectProgram(5)); // "05 Trombone (Тромбон)"
    play([&](Display* d) {
        clickCentre(sight().library);
        if (!waitFor([](const Sight& s) { return s.managerOpen && !s.bankRows.empty(); })) {
            failures.push_back("the library button opens no manager");
            return;
        }
        ostrel_e2e::sleepMs(400); // the show animation
        waitFrames(10);
        const Sight s = sight();
        const Screenshot picture = shot(d);
        // The bank names whole: their lettering spans the whole text in the
        // 12 px monospace (7.2 px a character), not a cut "Fact...".
        for (const BankRow& row : s.bankRows) {
            const InkBox ink = inkIn(picture, row.rect, [](uint32_t p) { return brightness(p) > 3 * 90; });
            // A name of ten characters must span at least 72.2 - 8 = 64.2 px; the 8 px allow for
            // the blank at both ends of the lettering. The size is in bytes, so it equals the
            // number of characters for ASCII names.
            const double want = 7.22 * double(row.text.size()) - 8;
            check(ink.width() >= want,
                  "the bank \"" + row.text + "\" is drawn " + std::to_string(ink.width()) + " px wide, not " +
                      std::to_string(int(want)) + " or more",
                  picture, "player_manager");
        }
        // The loaded program's row: selected, and inside the list's view.
        const jx::Rect row = s.loadedRow, list = s.listView;
        // The preset is recognised by its number at the start of the name; the rest is not
        // compared.
        check(s.loadedName.rfind("05 ", 0) == 0 && s.loadedRowSelected,
              "the loaded row is not selected ('" + s.loadedName + "')", picture, "player_manager");
        check(row.height > 0 && row.y >= list.y && row.y + row.height <= list.y + list.height,
              "the loaded row (y " + std::to_string(row.y) + ") is outside the list's view (y " +
                  std::to_string(list.y) + ".." + std::to_string(list.y + list.height) + ")",
              picture, "player_manager");
        // A row without a widget has been reported just above, and its empty rectangle has no
        // ground to sample.
        if (row.height > 0) {
            // Sampled 20 px in from the right edge at half height; the spot has to be free of
            // lettering for the colour to be the ground's.
            const uint32_t ground = picture.rgb(row.x + row.width - 20, row.y + row.height / 2);
            check(channelDistance(ground, 0x3a3934) <= 12,
                  "the loaded row is not drawn selected: " + std::to_string(ground), picture,
                  "player_manager");
        }
        // The favourite toggle reads "ON" in both states; its checked look
        // (the selected rows' ground) says which it is in.
        const auto favouriteGround = [](const Screenshot& p, const Sight& at) {
            // The same spot, 8 px in from the left edge, is read before and after the click, so a
            // change of colour comes from the state and not from the place.
            return p.rgb(at.favourite.x + 8, at.favourite.y + at.favourite.height / 2);
        };
        // The value has to be exactly 0, so a manager without a favourite field, which reads -1,
        // fails here too.
        check(s.favouriteValue == 0 && s.favouriteText == "ON",
              "a preset that is no favourite shows \"" + s.favouriteText + "\"", picture, "player_manager");
        check(channelDistance(favouriteGround(picture, s), 0x3a3934) > 12,
              "the favourite of a preset that is none is drawn checked", picture, "player_manager");
        clickCentre(s.favButton); // "★ FAV" marks the selected preset
        // Waits for the field's value and not for its text, which is the same in both states.
        const bool marked = waitFor([](const Sight& v) { return v.favouriteValue == 1; });
        const Sight after = sight();
        const Screenshot on = shot(d);
        check(marked && after.favouriteText == "ON",
              "a favourite shows \"" + after.favouriteText + "\" (value " +
                  std::to_string(after.favouriteValue) + ")",
              on, "player_manager_fav");
        check(channelDistance(favouriteGround(on, after), 0x3a3934) <= 12,
              "a favourite is not drawn checked: " + std::to_string(favouriteGround(on, after)), on,
              "player_manager_fav");
    });
}

} // namespace
