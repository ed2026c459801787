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

#include "audio/instrument_parameters.h"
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

struct Bubble {
    bool open = false;
    std::string text, owner;
    jx::Rect rect{};
    bool readoutClass = false;
};

struct BankRow {
    std::string text;
    jx::Rect rect{}; // the row's text
};

// A cap as its sprite is drawn: the row and the content rectangle.
struct CapSprite {
    int32_t row = 0;
    jx::Rect content{};
};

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
    double favouriteValue = -1;
};

void readPanel(ostrel::OstrelUI& e, Sight& s) {
    if (!e.plate || !e.panel) return;
    s.plate = e.plate->getRectInRoot();
    for (qv::QVWidget* c = e.panel->firstChild(); c; c = c->nextSibling()) {
        if (jx::typedObjectCast<qv::QVSVGWidget>(c)) continue;
        s.controls.push_back(c->getRectInRoot());
        if (auto* cap = jx::typedObjectCast<qv::OstCap>(c); cap && cap->style != qv::OstCap::kLamp) {
            const jx::Rect r = cap->getContentRect();
            const qv::WidgetPoint at = cap->convertToRoot({r.x, r.y});
            s.caps.push_back({cap->style * 2 + (cap->isOn() ? 1 : 0), {at.x, at.y, r.width, r.height}});
        }
        auto* slider = jx::typedObjectCast<qv::OstSlider>(c);
        if (!slider || !slider->row) continue;
        for (const char* id : {"volume", "tune-1"}) {
            if (c->id != QVID(id)) continue;
            Fader f;
            f.rect = c->getRectInRoot();
            char text[48] = {};
            if (slider->row->valueText) slider->row->valueText(float(slider->getValueDouble()), text, 48);
            f.valueText = text;
            s.faders[id] = f;
        }
    }
}

void readBubble(Sight& s) {
    qv::TooltipManager* m = qv::TooltipManager::of(qv::WidgetContext::current());
    qv::QVTooltip* t = m ? m->currentTooltip() : nullptr;
    if (!t || !t->parent) return;
    s.bubble.open = true;
    s.bubble.text = textOf(t->getText());
    s.bubble.rect = t->getRectInRoot();
    s.bubble.readoutClass = t->hasClass(QVID("knob-readout"));
    if (qv::QVWidget* owner = t->getTarget()) s.bubble.owner = owner->getClassName();
}

// Popup windows of the root other than tooltips: the open menus.
int32_t openMenus(qv::QVWidget* root) {
    int32_t n = 0;
    for (qv::QVWidget* c = root ? root->firstChild() : nullptr; c; c = c->nextSibling())
        if (jx::typedObjectCast<qv::QVPopupWindow>(c) && !jx::typedObjectCast<qv::QVTooltip>(c) &&
            c->getVisibility() == 0)
            ++n;
    return n;
}

void readDialog(qv::PresetSaveDialog* d, Sight& s) {
    if (!d || !d->isShown()) return;
    s.dialogShown = true;
    s.dialogName = textOf(d->nameField.getText());
    s.nameField = d->nameField.getRectInRoot();
    s.tagField = d->tagField.getRectInRoot();
    s.nameCaption = d->nameCaption.getRectInRoot();
}

template <class T> T* descendantOfType(qv::QVWidget* w) {
    for (qv::QVWidget* c = w ? w->firstChild() : nullptr; c; c = c->nextSibling()) {
        if (auto* t = jx::typedObjectCast<T>(c)) return t;
        if (T* t = descendantOfType<T>(c)) return t;
    }
    return nullptr;
}

void readManager(qv::PresetManager* m, int32_t loaded, Sight& s) {
    if (!m || m->getVisibility() != 0 || m->isClosing()) return;
    s.managerOpen = true;
    for (int32_t i = 0; i < m->bankSource.childCount(m->bankTree.rootItem()); ++i) {
        qv::QVWidget* row = m->bankTree.rowWidgetOf(m->bankSource.childAt(i, m->bankTree.rootItem()));
        auto* item = descendantOfType<qv::BankItemWidget>(row);
        if (!item) continue;
        s.bankRows.push_back({textOf(item->text.getText()), item->text.getRectInRoot()});
    }
    s.listView = m->presetList.getRectInRoot();
    for (size_t r = 0; r < m->rows.size(); ++r) {
        if (m->rows[r].preset != loaded) continue;
        const qv::ItemIndex item = m->presetSource.childAt(int32_t(r), m->presetList.rootItem());
        if (qv::QVWidget* row = m->presetList.rowWidgetOf(item)) s.loadedRow = row->getRectInRoot();
        std::vector<qv::ItemIndex> selected;
        m->presetList.getSelectedItems(selected);
        s.loadedRowSelected = selected.size() == 1 && selected[0] == item;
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

Sight readSight(qva::PluginApp& app) {
    Sight s;
    auto* e = dynamic_cast<ostrel::OstrelUI*>(app.editor);
    if (!e || !e->root || !e->root->presetBank.saveWord) return s;
    s.shown = true;
    readPanel(*e, s);
    readBubble(s);
    s.openMenus = openMenus(e->root->getRoot());
    qva::PresetBank& bank = e->root->presetBank;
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
    int32_t top = -1, bottom = -1, left = -1, right = -1;
    int32_t height() const { return top < 0 ? 0 : bottom - top + 1; }
    int32_t width() const { return left < 0 ? 0 : right - left + 1; }
};

InkBox inkIn(const Screenshot& shot, const jx::Rect& r, const std::function<bool(uint32_t)>& ink) {
    InkBox b;
    for (int32_t y = r.y; y < r.y + r.height; ++y)
        for (int32_t x = r.x; x < r.x + r.width; ++x) {
            if (!ink(shot.rgb(x, y))) continue;
            if (b.top < 0 || y < b.top) b.top = y;
            b.bottom = std::max(b.bottom, y);
            if (b.left < 0 || x < b.left) b.left = x;
            b.right = std::max(b.right, x);
        }
    return b;
}

jx::Rect inset(const jx::Rect& r, int32_t by) {
    return {r.x + by, r.y + by, std::max(0, r.width - 2 * by), std::max(0, r.height - 2 * by)};
}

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

class PlayerView : public ostrel_e2e::EditorE2ETest {
protected:
    void SetUp() override {
        ostrel_e2e::EditorE2ETest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        programArgs = {"--gui-driver"};
        // The program's menus, as its main installs them.
        qv::setEditorMenuOpener([](const qv::MenuOpenRequest& r) {
            return qv::openMenuFor(r.target, r.menuId, r.items, r.atPoint, r.point);
        });
        host.publish = [this](qva::PluginApp& app) {
            Sight s = readSight(app);
            std::lock_guard<std::mutex> lock(mutex);
            published = std::move(s);
        };
    }

    void TearDown() override {
        qv::setEditorMenuOpener(nullptr);
        ostrel_e2e::EditorE2ETest::TearDown();
    }

    Sight sight() {
        std::lock_guard<std::mutex> lock(mutex);
        return published;
    }
    bool waitFor(const std::function<bool(const Sight&)>& done, double seconds = 5) {
        return waitUntil([&] { return done(sight()); }, seconds);
    }

    // Attaches the client to the program's driver, which hides its own
    // crosshair and frame-rate figures.
    bool attachDriver() {
        qv::GUIClient& c = driverClient();
        if (!c.openFolder()) return false;
        if (!waitUntil([&] { return c.attach(int32_t(getpid())); }, 10)) return false;
        return drive("CURSOR hide").rfind("OK", 0) == 0 && drive("FPS hide").rfind("OK", 0) == 0;
    }
    // One driver command; its reply, or "(no reply)".
    std::string drive(const std::string& command) {
        std::string reply;
        if (!driverClient().send(command, reply, 10000)) return "(no reply)";
        return reply;
    }
    void driveAt(const char* command, int32_t x, int32_t y, const char* rest = "") {
        drive(std::string(command) + " " + std::to_string(x) + " " + std::to_string(y) + rest);
        waitFrames(3);
    }
    void clickCentre(const jx::Rect& r) { driveAt("MOUSE_CLICK", r.x + r.width / 2, r.y + r.height / 2); }
    Screenshot shot(Display* d) {
        waitFrames(3);
        Screenshot s;
        takeScreenshot(d, Window(host.window.load()), s);
        return s;
    }
    void check(bool ok, const std::string& what, const Screenshot& s, const char* picture) {
        if (!ok) failures.push_back(what + " (" + keepScreenshot(s, KMO_TEST_ARTEFACT_DIR, picture) + ")");
    }
    // Runs the steps once the editor shows and the driver answers.
    void play(const std::function<void(Display*)>& steps) {
        bool reached = false, attached = false;
        const int32_t result = runProgram([&](Display* d) {
            reached = waitFor([](const Sight& s) { return s.shown && s.plate.width > 0; }, 10);
            if (!reached) return;
            attached = attachDriver();
            if (!attached) return;
            waitFrames(10);
            steps(d);
        });
        EXPECT_EQ(result, 0);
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
            driveAt("MOUSE_MOVE", x + (c.horizontal ? 1 : 0), y + (c.horizontal ? 0 : 1));
            driveAt("MOUSE_MOVE", x + (c.horizontal ? 40 : 0), y + (c.horizontal ? 0 : 40));
            waitFor([](const Sight& s) { return s.bubble.open; }, 2);
            const Sight held = sight();
            const Screenshot during = shot(d);
            const Bubble& b = held.bubble;
            const std::string value = held.faders.at(c.fader).valueText;
            const std::string name = std::string(c.fader) + ": ";
            check(b.open && b.readoutClass && b.owner == "OstSlider",
                  name + "no readout bubble of the fader while it is dragged", during, "player_readout");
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
            int ground = 0, total = 0;
            for (int32_t yy = inner.y; yy < inner.y + inner.height; ++yy)
                for (int32_t xx = inner.x; xx < inner.x + inner.width; ++xx, ++total)
                    ground += channelDistance(during.rgb(xx, yy), 0x0b0c0e) <= 12;
            check(total > 0 && ground * 2 >= total, name + "the bubble's ground is not #0b0c0e", during,
                  "player_readout");
            const uint32_t edge = during.rgb(b.rect.x + b.rect.width / 2, b.rect.y);
            check(channelDistance(edge, 0x5b6674) <= 40, name + "the bubble has no #5b6674 edge", during,
                  "player_readout");
            const InkBox text =
                inkIn(during, inner, [](uint32_t p) { return channelDistance(p, 0xe6ebee) <= 60; });
            const double advance = 11 * 0.602;
            check(std::fabs(text.width() - advance * double(value.size())) <= 1.5 * advance &&
                      text.height() >= 6 && text.height() <= 12,
                  name + "the bubble's lettering is " + std::to_string(text.width()) + " x " +
                      std::to_string(text.height()) + " px for \"" + value + "\"",
                  during, "player_readout");
            driveAt("MOUSE_UP", x, y);
            const bool closed = waitFor([](const Sight& s) { return !s.bubble.open; }, 2);
            waitFrames(20);
            const Screenshot after = shot(d);
            check(closed, name + "the bubble stays after the release", after, "player_readout_after");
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
        const bool helped = waitFor([](const Sight& s) { return s.bubble.open; }, 4);
        check(helped, "resting on a fader shows no help", shot(d), "player_menu");
        driveAt("MOUSE_CLICK", x, y, " right");
        if (!waitFor([](const Sight& s) { return s.openMenus > 0; }, 3)) {
            failures.push_back("a right click on a fader opens no menu");
            return;
        }
        // The pointer leaves the menu for another control and rests there,
        // longer than the help's delay.
        const jx::Rect v = sight().faders.at("volume").rect;
        driveAt("MOUSE_MOVE", v.x + v.width / 2, v.y + v.height / 2);
        driveAt("MOUSE_MOVE", v.x + v.width / 2, v.y + v.height / 2 + 2);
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
    play([&](Display* d) {
        clickCentre(sight().save);
        if (!waitFor([](const Sight& s) { return s.dialogShown; })) {
            failures.push_back("SAVE opens no dialog");
            return;
        }
        waitFrames(10);
        const Screenshot empty = shot(d);
        drive("TYPE My Trombone");
        const bool typed = waitFor([](const Sight& s) { return s.dialogName == "My Trombone"; });
        const Sight s = sight();
        const Screenshot typedShot = shot(d);
        check(typed, "the name field reads \"" + s.dialogName + "\"", typedShot, "player_dialog");
        // Ink: the field's text (#d8d4c8) and placeholder over its #0b0b0a ground.
        auto lettering = [](uint32_t p) { return brightness(p) > 3 * 60; };
        const InkBox name = inkIn(typedShot, inset(s.nameField, 3), lettering);
        const InkBox tag = inkIn(empty, inset(s.tagField, 3), lettering);
        const InkBox caption = inkIn(typedShot, s.nameCaption, lettering);
        std::printf("[ size     ] \"My Trombone\" %d px tall, \"+ tag\" %d px, \"NAME\" %d px\n",
                    name.height(), tag.height(), caption.height());
        check(name.height() >= 11, "\"My Trombone\" is " + std::to_string(name.height()) + " px tall",
              typedShot, "player_dialog");
        check(tag.height() >= 10, "\"+ tag\" is " + std::to_string(tag.height()) + " px tall", empty,
              "player_dialog");
        check(name.height() >= caption.height(), "the name is smaller than its caption", typedShot,
              "player_dialog");
    });
}

} // namespace
