// The strip's save dialog and the preset manager in the host's window, at
// the size the view starts at and at the smallest the host may give it, on
// a screen at Xft.dpi 96 and 144: opened with the pointer (XTest on the
// host's Xvfb), they lie inside the editor's window with their buttons in
// reach, the bank tree scrolls in the room the dialog leaves it, a click on
// SAVE writes the preset, and at 144 both are laid out at 1.5 times their
// size at 96. A row dragged in the manager while the view goes drops
// nothing and leaves no ghost. The graphics driver's note of a full disk is
// said once in the editor's window. What the UI thread holds is read on
// that thread; a failed picture is kept under artefacts/.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "base/run_loop.h"
#include "editor_shell/ost_root.h"
#include "editor_shell/preset_manager.h"
#include "editor_shell/preset_save_dialog.h"
#include "instrument_ui/notices.h"
#include "instrument_ui/ostrel_ui.h"
#include "instrument_ui/plugin_app.h"
#include "presets/preset_bank.h"
#include "presets/preset_library.h"
#include "presets/strip_caps.h"
#include "render/gl/driver_shader_cache.h"
#include "ui/core/drag_drop.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/widgets/windows/message_dialog.h"
// Xlib last: its macros clash with the framework's names.
// clang-format off
#include "editor/editor_fixture.h"
#include <X11/Xutil.h>
// clang-format on

namespace {

using namespace mini_host;
namespace fs = std::filesystem;

// HOME and the XDG folders at a temporary folder for the object's life, a
// preset folder in it with more banks than the dialog's tree shows at once.
class PresetHome {
public:
    explicit PresetHome(int banks) {
        char name[] = "/tmp/kmo-vst3-dialogs-XXXXXX";
        ok = mkdtemp(name) != nullptr;
        temp_ = name;
        for (const char* key : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* v = std::getenv(key);
            saved_.push_back({key, v ? std::optional<std::string>(v) : std::nullopt});
        }
        setenv("HOME", temp_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (temp_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (temp_ + "/data").c_str(), 1);
        folder = temp_ + "/config/KM-Ostrel/presets";
        std::error_code e;
        fs::create_directories(folder, e);
        for (int b = 0; b < banks && !e; ++b)
            fs::create_directories(folder + "/Bank " + std::to_string(b), e);
        ok = ok && !e;
    }
    ~PresetHome() {
        for (const auto& [key, value] : saved_) {
            if (value)
                setenv(key.c_str(), value->c_str(), 1);
            else
                unsetenv(key.c_str());
        }
        std::error_code e;
        fs::remove_all(temp_, e);
    }
    PresetHome(const PresetHome&) = delete;
    PresetHome& operator=(const PresetHome&) = delete;

    bool ok = false;
    std::string folder;

private:
    std::string temp_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A widget's rectangle in the child window's pixels and whether it is shown.
struct Part {
    jx::Rect r{};
    bool shown = false;
};

Part partOf(const qv::QVWidget& w) {
    return {w.getRectInRoot(), w.getVisibility() == 0};
}

// The editor as its UI thread holds it.
struct Look {
    bool found = false;
    jx::Rect root{};
    Part saveWord, libraryCap;
    bool dialogShown = false, treeShown = false;
    float dialogScale = 0;
    Part box, nameField, saveButton, cancelButton, status, choose, tree, bar;
    int64_t treeScroll = 0, treeScrollMax = 0;
    int32_t bandOffset = 0, bandScrollMax = 0; // the rows between the name and SAVE
    bool managerOpen = false;
    float managerOpacity = 0; // below 1 while it rises
    Part manager, search, close, preview, managerStatus;
};

Look lookNow() {
    Look look;
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    for (uint16_t i = 0; i < env.uiContextCount() && !look.found; ++i) {
        qv::UIContext* c = env.uiContextAt(i);
        auto* app = c ? dynamic_cast<qva::PluginApp*>(c->application()) : nullptr;
        auto* ui = app ? dynamic_cast<ostrel::OstrelUI*>(app->editor) : nullptr;
        qv::OstRoot* root = ui ? ui->root : nullptr;
        if (!root || !root->presetBank.saveWord || !root->presetBank.libraryCap) continue;
        look.found = true;
        look.root = root->getRectInRoot();
        look.saveWord = partOf(*root->presetBank.saveWord);
        look.libraryCap = partOf(*root->presetBank.libraryCap);
        if (qv::PresetSaveDialog* d = root->saveDialog; d && d->isShown()) {
            look.dialogShown = true;
            look.treeShown = d->treeShown;
            look.dialogScale = d->getScale();
            look.box = partOf(d->box);
            look.nameField = partOf(d->nameField);
            look.saveButton = partOf(d->saveButton);
            look.cancelButton = partOf(d->cancelButton);
            look.status = partOf(d->statusLabel);
            look.choose = partOf(d->chooseButton);
            look.tree = partOf(d->bankTree);
            look.bar = partOf(d->bandBar);
            const qv::ScrollInfo s = d->bankTree.getScrollInfo();
            look.treeScroll = s.y - s.yMin;
            look.treeScrollMax = s.yMax - s.yMin;
            look.bandOffset = d->bandOffset();
            look.bandScrollMax = d->bandScrollMax();
        }
        if (qv::PresetManager* m = root->presetManager; m && m->getVisibility() == 0 && !m->isClosing()) {
            look.managerOpen = true;
            look.manager = partOf(*m);
            look.managerOpacity = m->opacity;
            look.search = partOf(m->searchField);
            look.managerStatus = partOf(m->statusLabel);
            if (m->closeButton) look.close = partOf(*m->closeButton);
            if (m->previewButton) look.preview = partOf(*m->previewButton);
        }
    }
    return look;
}

// What the UI thread holds now; false without an editor.
bool readLook(RunLoop& loop, Look& out) {
    return askUIThread(loop, &lookNow, out) && out.found;
}

// Reads the editor until `done` holds of what it shows.
bool waitForLook(RunLoop& loop, Look& out, const std::function<bool(const Look&)>& done) {
    return loop.runUntil([&] { return readLook(loop, out) && done(out); });
}

std::string show(const jx::Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

bool within(const jx::Rect& inner, const jx::Rect& outer) {
    return inner.width > 0 && inner.height > 0 && inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;
}

// The host's window as the screen shows it: the part of it on the screen
// (a window at the top left, wider than the screen at 144).
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(w) + size_t(x)]; }
    // Pixels of a box brighter than the dialog's dark grounds (by default
    // as bright as lettering; a scroll bar's thumb is dimmer).
    int inked(const jx::Rect& r, int brightness = 100) const {
        int n = 0;
        for (int y = std::max(0, r.y); y < std::min(h, r.y + r.height); ++y)
            for (int x = std::max(0, r.x); x < std::min(w, r.x + r.width); ++x) {
                const uint32_t c = at(x, y);
                n += int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF) > 3 * brightness;
            }
        return n;
    }
    void save(const std::string& name) const {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        std::ofstream out(std::string(KMO_TEST_ARTEFACT_DIR) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        for (uint32_t p : rgb) out << char(p >> 16) << char(p >> 8) << char(p);
    }
};

bool takePicture(Display* d, Window window, Picture& out) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a)) return false;
    const int w = std::min(a.width, DisplayWidth(d, DefaultScreen(d)));
    const int h = std::min(a.height, DisplayHeight(d, DefaultScreen(d)));
    XImage* image = XGetImage(d, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return false;
    out.w = w;
    out.h = h;
    out.rgb.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.rgb[size_t(y) * size_t(w) + size_t(x)] = uint32_t(XGetPixel(image, x, y));
    XDestroyImage(image);
    return true;
}

// The sizes the host gives its window.
enum class Size { kStarting, kSmallest };
struct Case {
    const char* name;
    int dpi;
    Size size;
};
const Case kCases[] = {{"starting size at 96", 96, Size::kStarting},
                       {"smallest size at 96", 96, Size::kSmallest},
                       {"starting size at 144", 144, Size::kStarting},
                       {"smallest size at 144", 144, Size::kSmallest}};

class EditorDialogsTest : public EditorTest {
protected:
    void TearDown() override {
        closeEditor();
        host.setDpi(96);
        EditorTest::TearDown();
    }

    // The editor of a new instance in a host window of the case's size
    // (at the top left of the screen), drawn; the view's size is the
    // host's.
    void openEditor(const Case& c, int banks) {
        home = std::make_unique<PresetHome>(banks);
        ASSERT_TRUE(home->ok);
        host.setDpi(c.dpi);
        instance = std::make_unique<Instance>();
        ASSERT_TRUE(instance->start());
        instance->controller()->setComponentHandler(&handler);
        view = makeView(*instance, nullptr);
        ASSERT_NE(view, nullptr);
        ViewRect r{};
        if (c.size == Size::kStarting) {
            ASSERT_EQ(view->getSize(&r), kResultOk);
        } else {
            r = ViewRect{0, 0, 1, 1};
            ASSERT_EQ(view->checkSizeConstraint(&r), kResultOk);
        }
        width = r.getWidth();
        height = r.getHeight();
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        window = host.makeWindow(width, height);
        frame = std::make_unique<Frame>(host.display, window, &loop);
        // The host keeps its window's size.
        frame->refuse = true;
        view->setFrame(frame.get());
        ASSERT_EQ(attach(view, window), kResultOk);
        ASSERT_EQ(view->onSize(&r), kResultOk);
        ASSERT_TRUE(waitForLook(loop, look,
                                [&](const Look& l) {
                                    return l.root.width == width && l.root.height == height &&
                                           l.saveWord.r.width > 0;
                                }))
            << "the editor never took the host's " << width << "x" << height;
        // Drawn: the strip's SAVE word is lettered.
        const bool drawn = loop.runUntil(
            [&] { return takePicture(host.display, window, shown) && shown.inked(look.saveWord.r) > 10; });
        if (!drawn) shown.save("strip-" + std::to_string(c.dpi) + "-" + std::to_string(width));
        ASSERT_TRUE(drawn) << "the strip's SAVE " << show(look.saveWord.r) << " is not drawn";
    }
    void closeEditor() {
        if (view) {
            view->removed();
            view->release();
            view = nullptr;
        }
        if (instance) instance->controller()->setComponentHandler(nullptr);
        instance.reset();
        frame.reset();
        home.reset();
    }

    // A click of the first button at a point of the host's window: the
    // pointer moves there in small steps first.
    void click(int x, int y) {
        Display* d = host.display;
        for (int k = 3; k >= 0; --k) XTestFakeMotionEvent(d, DefaultScreen(d), x - 2 * k, y - k, 0);
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
        XSync(d, False);
    }
    void clickCentre(const jx::Rect& r) { click(r.x + r.width / 2, r.y + r.height / 2); }
    // A turn of the wheel over the box, down (button 5) or up (4).
    void wheel(const jx::Rect& r, bool down) {
        Display* d = host.display;
        XTestFakeMotionEvent(d, DefaultScreen(d), r.x + r.width / 2 - 1, r.y + r.height / 2, 0);
        XTestFakeMotionEvent(d, DefaultScreen(d), r.x + r.width / 2, r.y + r.height / 2, 0);
        XTestFakeButtonEvent(d, down ? 5 : 4, True, 0);
        XTestFakeButtonEvent(d, down ? 5 : 4, False, 0);
        XSync(d, False);
    }

    // Opens the save dialog with the strip's SAVE.
    bool openSaveDialog() {
        clickCentre(look.saveWord.r);
        return waitForLook(loop, look,
                           [](const Look& l) { return l.dialogShown && l.saveButton.r.width > 0; });
    }
    // The dialog's box, its SAVE, CANCEL and status line lie inside the
    // editor's window.
    void expectDialogInside(const char* when) {
        SCOPED_TRACE(when);
        const jx::Rect whole{0, 0, width, height};
        EXPECT_TRUE(within(look.box.r, whole)) << "the box " << show(look.box.r) << " in " << show(whole);
        const std::pair<const char*, const Part*> parts[] = {
            {"SAVE", &look.saveButton}, {"CANCEL", &look.cancelButton}, {"the status line", &look.status}};
        for (const auto& [name, part] : parts) {
            EXPECT_TRUE(part->shown) << name << " is hidden";
            EXPECT_TRUE(within(part->r, look.box.r))
                << name << " " << show(part->r) << " in the box " << show(look.box.r);
            EXPECT_TRUE(within(part->r, whole))
                << name << " " << show(part->r) << " in the window " << show(whole);
        }
    }
    // SAVE and CANCEL are lettered in the window's picture.
    void expectButtonsDrawn(const char* picture) {
        Picture now;
        const bool drawn = loop.runUntil([&] {
            return takePicture(host.display, window, now) && now.inked(look.saveButton.r) > 10 &&
                   now.inked(look.cancelButton.r) > 10;
        });
        if (!drawn) now.save(picture);
        EXPECT_TRUE(drawn) << "SAVE " << show(look.saveButton.r) << " or CANCEL " << show(look.cancelButton.r)
                           << " is not drawn in the window's picture";
    }
    // Where the rows between the name and SAVE need more room than the
    // window leaves, the wheel over them brings CHOOSE... into sight.
    bool bringChooseIntoSight() {
        for (int turn = 0; !look.choose.shown && turn < 40; ++turn) {
            const int32_t offset = look.bandOffset;
            if (offset >= look.bandScrollMax) return false;
            // Over the captions' column, which leaves the wheel to the dialog.
            wheel({look.box.r.x + 8, look.nameField.r.y + look.nameField.r.height + 8, 16, 8}, true);
            if (!waitForLook(loop, look, [&](const Look& l) { return l.bandOffset > offset; })) return false;
        }
        return look.choose.shown;
    }
    // Opens the preset manager with the strip's library button.
    bool openManager() {
        clickCentre(look.libraryCap.r);
        return waitForLook(loop, look, [](const Look& l) {
            return l.managerOpen && l.managerOpacity >= 1.0f && l.search.r.width > 0;
        });
    }

    std::unique_ptr<PresetHome> home;
    std::unique_ptr<Instance> instance;
    RecordingHandler3 handler;
    IPlugView* view = nullptr;
    Window window = 0;
    std::unique_ptr<Frame> frame;
    int width = 0, height = 0;
    Look look;
    Picture shown;
};

// The strip's SAVE opens the dialog inside the editor's window; CHOOSE...
// shows the bank tree, which takes the room left between the bank's row
// and the SAVE row and scrolls its banks there under the wheel, the
// dialog's buttons staying where they were; a click on SAVE writes the
// preset into the folder and closes the dialog.
TEST_F(EditorDialogsTest, TheSaveDialogFitsTheEditorAndItsSaveButtonSaves) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openEditor(c, 14));
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ASSERT_TRUE(openSaveDialog()) << "the strip's SAVE opened no dialog";
        expectDialogInside("opened");
        expectButtonsDrawn(
            (std::string("dialog-") + std::to_string(c.dpi) + "-" + std::to_string(width)).c_str());
        ASSERT_FALSE(look.treeShown);
        ASSERT_TRUE(bringChooseIntoSight()) << "CHOOSE... stays out of sight, the rows scrolled "
                                            << look.bandOffset << " of " << look.bandScrollMax;
        EXPECT_TRUE(within(look.choose.r, look.box.r)) << "CHOOSE... " << show(look.choose.r);
        clickCentre(look.choose.r);
        ASSERT_TRUE(waitForLook(loop, look, [](const Look& l) {
            return l.treeShown && l.tree.shown && l.tree.r.height > 0;
        })) << "CHOOSE... showed no bank tree";
        expectDialogInside("with the tree");
        const double s = double(c.dpi) / 96.0;
        // Between CHOOSE...'s row and the SAVE row, three rows tall at least.
        EXPECT_TRUE(within(look.tree.r, look.box.r)) << show(look.tree.r);
        EXPECT_GE(look.tree.r.y, look.choose.r.y + look.choose.r.height);
        EXPECT_LE(look.tree.r.y + look.tree.r.height, look.saveButton.r.y);
        EXPECT_GE(look.tree.r.height, std::lround(72 * s)) << show(look.tree.r);
        // Sixteen banks are more than the room shows: the tree scrolls them.
        ASSERT_TRUE(waitForLook(loop, look, [](const Look& l) { return l.treeScrollMax > 0; }))
            << "the tree " << show(look.tree.r) << " shows every bank";
        // The tree opens scrolled to the chosen bank: the wheel turns
        // towards the banks out of sight.
        const Look before = look;
        const bool down = look.treeScroll < look.treeScrollMax;
        wheel(look.tree.r, down);
        EXPECT_TRUE(waitForLook(loop, look,
                                [&](const Look& l) {
                                    return down ? l.treeScroll > before.treeScroll
                                                : l.treeScroll < before.treeScroll;
                                }))
            << "the wheel does not scroll the tree from " << before.treeScroll << " of "
            << before.treeScrollMax;
        EXPECT_EQ(show(look.tree.r), show(before.tree.r)) << "the tree moved";
        EXPECT_EQ(show(look.saveButton.r), show(before.saveButton.r)) << "SAVE moved";
        expectDialogInside("the tree scrolled");
        expectButtonsDrawn(
            (std::string("dialog-tree-") + std::to_string(c.dpi) + "-" + std::to_string(width)).c_str());
        // SAVE is in reach: a click on it writes the preset.
        const std::string file = home->folder + "/User 1.ostrelpreset";
        ASSERT_FALSE(fs::exists(file));
        clickCentre(look.saveButton.r);
        EXPECT_TRUE(loop.runUntil([&] { return fs::exists(file); })) << "a click on SAVE wrote no " << file;
        EXPECT_TRUE(waitForLook(loop, look, [](const Look& l) { return !l.dialogShown; }))
            << "the dialog stays";
        closeEditor();
    }
}

// In the smallest editor (900 x 289 at 96) the save dialog's rows below
// the name do not all fit: a scroll bar shows beside them, drawn in the
// window's picture, also once the wheel brought the last rows into sight.
// Where every row fits, there is none.
TEST_F(EditorDialogsTest, TheSaveDialogShowsAScrollBarWhileRowsAreOutOfSight) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openEditor(c, 3));
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ASSERT_TRUE(openSaveDialog()) << "the strip's SAVE opened no dialog";
        if (c.size == Size::kSmallest) {
            EXPECT_GT(look.bandScrollMax, 0) << "every row fits the smallest editor";
        }
        if (look.bandScrollMax == 0) {
            EXPECT_FALSE(look.bar.shown) << "a scroll bar with every row in sight";
            closeEditor();
            continue;
        }
        ASSERT_TRUE(look.bar.shown) << "rows out of sight and no scroll bar";
        EXPECT_TRUE(within(look.bar.r, look.box.r)) << "the bar " << show(look.bar.r);
        EXPECT_GE(look.bar.r.x, look.nameField.r.x + look.nameField.r.width) << "the bar over the fields";
        // The thumb: the first row of the bar that is mostly lit.
        auto thumbTop = [&](Picture& p) {
            for (int y = look.bar.r.y; y < look.bar.r.y + look.bar.r.height; ++y)
                if (p.inked({look.bar.r.x, y, look.bar.r.width, 1}, 60) * 2 >= look.bar.r.width) return y;
            return -1;
        };
        // Read once two pictures in a row agree (the box rises as it opens).
        auto steadyTop = [&](Picture& p, int& at) {
            int last = -2;
            return loop.runUntil([&] {
                const int seen = takePicture(host.display, window, p) ? thumbTop(p) : -1;
                const bool same = seen >= 0 && seen == last;
                last = seen;
                at = seen;
                return same;
            });
        };
        Picture before;
        int top = -1;
        steadyTop(before, top);
        if (top < 0) before.save("save-dialog-no-bar-" + std::to_string(c.dpi));
        ASSERT_GE(top, 0) << "no scroll bar drawn at " << show(look.bar.r);
        ASSERT_TRUE(bringChooseIntoSight());
        Picture after;
        int moved = -1;
        steadyTop(after, moved);
        EXPECT_GE(moved, 0) << "the scroll bar went with the rows scrolled";
        if (std::getenv("KMO_KEEP_PICTURES"))
            after.save("save-dialog-bar-" + std::to_string(c.dpi) + "-" + std::to_string(width));
        closeEditor();
    }
}

// At Xft.dpi 144 the save dialog and the preset manager are laid out at
// 1.5 times their size at 96 (their buttons and fields, whatever room the
// window leaves them), and the manager, opened with the strip's library
// button, lies inside the editor's window with its search field, close
// button, status line and PREVIEW.
TEST_F(EditorDialogsTest, TheSaveDialogAndTheManagerFollowTheScreensDpi) {
    for (Size size : {Size::kStarting, Size::kSmallest}) {
        Look at[2];
        for (int k = 0; k < 2; ++k) {
            const Case& c = kCases[(k ? 2 : 0) + (size == Size::kSmallest ? 1 : 0)];
            SCOPED_TRACE(c.name);
            ASSERT_NO_FATAL_FAILURE(openEditor(c, 0));
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            ASSERT_TRUE(openSaveDialog()) << "the strip's SAVE opened no dialog";
            expectDialogInside("opened");
            at[k] = look;
            clickCentre(look.cancelButton.r);
            ASSERT_TRUE(waitForLook(loop, look, [](const Look& l) { return !l.dialogShown; })) << "CANCEL";
            ASSERT_TRUE(openManager()) << "the library button opened no manager";
            const jx::Rect whole{0, 0, width, height};
            EXPECT_TRUE(within(look.manager.r, whole)) << "the manager " << show(look.manager.r);
            const std::pair<const char*, const Part*> parts[] = {{"the search field", &look.search},
                                                                 {"x", &look.close},
                                                                 {"the status line", &look.managerStatus},
                                                                 {"PREVIEW", &look.preview}};
            for (const auto& [name, part] : parts) {
                EXPECT_TRUE(part->shown) << name << " is hidden";
                EXPECT_TRUE(within(part->r, look.manager.r)) << name << " " << show(part->r);
            }
            at[k].manager = look.manager;
            at[k].search = look.search;
            at[k].preview = look.preview;
            closeEditor();
        }
        SCOPED_TRACE(size == Size::kSmallest ? "smallest size" : "starting size");
        EXPECT_FLOAT_EQ(at[0].dialogScale, 1.0f);
        EXPECT_FLOAT_EQ(at[1].dialogScale, 1.5f);
        // Each side 1.5 times as long, within the rounding of each end.
        const auto expectScaled = [](const char* name, const jx::Rect& at96, const jx::Rect& at144) {
            EXPECT_NEAR(at144.width, 1.5 * at96.width, 1.5)
                << name << " " << show(at96) << " and " << show(at144);
            EXPECT_NEAR(at144.height, 1.5 * at96.height, 1.5)
                << name << " " << show(at96) << " and " << show(at144);
        };
        expectScaled("the dialog's SAVE", at[0].saveButton.r, at[1].saveButton.r);
        expectScaled("the dialog's CANCEL", at[0].cancelButton.r, at[1].cancelButton.r);
        EXPECT_NEAR(at[1].box.r.width, 1.5 * at[0].box.r.width, 1.5) << "the dialog's box";
        expectScaled("the manager's search field", at[0].search.r, at[1].search.r);
        expectScaled("the manager's PREVIEW", at[0].preview.r, at[1].preview.r);
    }
}

// The manager's first row and a bank's row as the UI thread holds them,
// the status line, and whether a drag of the editor is under way (its
// handler in the tree, a ghost that follows the pointer).
struct DragLook {
    bool managerOpen = false;
    jx::Rect row{}, bank{};
    std::string status;
    bool dragging = false;
};

bool holdsDrag(const qv::QVWidget* w) {
    if (jx::typedObjectCast<qv::QVDragHandlerWidget>(const_cast<qv::QVWidget*>(w))) return true;
    for (const qv::QVWidget* k = w->firstChild(); k; k = k->nextSibling())
        if (holdsDrag(k)) return true;
    return false;
}

DragLook dragLookNow(const std::string& bankId) {
    DragLook look;
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    for (uint16_t i = 0; i < env.uiContextCount(); ++i) {
        qv::UIContext* c = env.uiContextAt(i);
        auto* app = c ? dynamic_cast<qva::PluginApp*>(c->application()) : nullptr;
        auto* ui = app ? dynamic_cast<ostrel::OstrelUI*>(app->editor) : nullptr;
        qv::OstRoot* root = ui ? ui->root : nullptr;
        if (!root) continue;
        look.dragging = look.dragging || holdsDrag(root->getRoot());
        qv::PresetManager* m = root->presetManager;
        if (!m || m->getVisibility() != 0 || m->isClosing() || !m->library) continue;
        look.managerOpen = true;
        look.status = m->statusText();
        if (qv::QVWidget* r = m->presetList.rowWidgetOf(m->presetSource.childAt(0, m->presetList.rootItem())))
            look.row = r->getRectInRoot();
        const int32_t b = m->library->data.bankIndexById(bankId);
        if (qv::QVWidget* r = b >= 0 ? m->bankTree.rowWidgetOf(m->bankSource.indexOfScope(b)) : nullptr)
            look.bank = r->getRectInRoot();
    }
    return look;
}

// The pixels that differ between two pictures in a box, of `all` there.
int differingPixels(const Picture& a, const Picture& b, const jx::Rect& r, int& all) {
    int n = 0;
    all = 0;
    for (int y = std::max(0, r.y); y < std::min({a.h, b.h, r.y + r.height}); ++y)
        for (int x = std::max(0, r.x); x < std::min({a.w, b.w, r.x + r.width}); ++x, ++all)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

class RowDragTest : public EditorDialogsTest {
protected:
    static constexpr const char* kBank = "Bank 0";
    // Reads the manager until `done` holds of it.
    bool dragUntil(const std::function<bool(const DragLook&)>& done) {
        return loop.runUntil([&] {
            return askUIThread(
                       loop, [] { return dragLookNow(kBank); }, drag) &&
                   done(drag);
        });
    }
    // The pointer from one point to another in `steps` steps, the button
    // as it is.
    void glide(int fromX, int fromY, int toX, int toY, int steps) {
        Display* d = host.display;
        for (int k = 1; k <= steps; ++k) {
            XTestFakeMotionEvent(d, DefaultScreen(d), fromX + (toX - fromX) * k / steps,
                                 fromY + (toY - fromY) * k / steps, 0);
            XSync(d, False);
        }
    }
    // The host hides its window (keeping the view) or removes the view.
    void viewGoes(bool hide) {
        if (hide) {
            XUnmapWindow(host.display, window);
            XSync(host.display, False);
        } else {
            view->removed();
        }
    }
    // The host shows its window again, or attaches a new view to it; the
    // manager shown again (a new view opens the editor as it was, the
    // manager too where it keeps it open; else the library button).
    void viewComesBack(bool hide) {
        if (hide) {
            XMapWindow(host.display, window);
            XSync(host.display, False);
        } else {
            view->release();
            view = makeView(*instance, frame.get());
            ASSERT_EQ(attach(view, window), kResultOk);
        }
        ASSERT_TRUE(waitForLook(loop, look, [](const Look& l) { return l.libraryCap.r.width > 0; }))
            << "the editor does not show again";
        if (!look.managerOpen) {
            ASSERT_TRUE(openManager()) << "the library button opened no manager again";
        }
        ASSERT_TRUE(dragUntil([](const DragLook& l) { return l.managerOpen && l.bank.width > 0; }))
            << "the manager does not show again";
    }

    DragLook drag;
};

// A preset row dragged in the manager toward a bank while the view goes:
// the host hides its window (keeping the view) or removes the view and
// attaches a new one, and the button goes up while nothing of the editor
// is shown. The drag ends with the view and drops nothing: once the
// editor shows again, no ghost row follows the pointer moved with no
// button (in the widget tree and in the window's picture), and a plain
// click on the bank selects it and puts nothing in it. At 96 and 144.
TEST_F(RowDragTest, ARowDragThatOutlivesItsViewDropsNothing) {
    struct ViewCase {
        const char* name;
        bool hide; // else removed and a new view attached
    } cases[] = {{"the host hides its window", true}, {"the host removes the view", false}};
    for (const Case* at : {&kCases[0], &kCases[2]})
        for (const ViewCase& vc : cases) {
            SCOPED_TRACE(std::string(vc.name) + ", " + at->name);
            ASSERT_NO_FATAL_FAILURE(openEditor(*at, 2));
            ASSERT_TRUE(openManager()) << "the library button opened no manager";
            ASSERT_TRUE(dragUntil([](const DragLook& l) { return l.row.width > 0 && l.bank.width > 0; }))
                << "no row or no bank row in the manager";
            Display* d = host.display;
            Picture before, after;
            ASSERT_TRUE(loop.runUntil([&] {
                return takePicture(d, window, before) && before.inked(drag.row) > 0;
            })) << "the first row is not drawn";
            const jx::Rect row = drag.row;
            const int x0 = row.x + row.width / 3, y0 = row.y + row.height / 2;
            const int x1 = drag.bank.x + drag.bank.width / 2, y1 = drag.bank.y + drag.bank.height / 2;
            glide(x0 - 6, y0, x0, y0, 3);
            XTestFakeButtonEvent(d, 1, True, 0);
            XSync(d, False);
            glide(x0, y0, x1, y1, 20);
            ASSERT_TRUE(dragUntil([](const DragLook& l) { return l.dragging; })) << "the row did not drag";
            viewGoes(vc.hide);
            if (vc.hide) {
                EXPECT_TRUE(dragUntil([](const DragLook& l) { return !l.dragging; }))
                    << "the drag did not end when the host hid its window";
            }
            XTestFakeButtonEvent(d, 1, False, 0);
            XSync(d, False);
            ASSERT_NO_FATAL_FAILURE(viewComesBack(vc.hide));
            EXPECT_FALSE(drag.dragging) << "a drag outlived the view";
            // With no button, along the bank row in small steps.
            const int px = x1 + 36;
            glide(x1, y1, px, y1, 12);
            for (int turn = 0; turn < 10; ++turn)
                ASSERT_TRUE(dragUntil([](const DragLook&) { return true; }));
            EXPECT_FALSE(drag.dragging) << "a ghost row follows the pointer with no button";
            ASSERT_TRUE(loop.runUntil([&] {
                return takePicture(d, window, after) && after.inked(drag.bank) > 0;
            })) << "the bank row is not drawn";
            // Where a ghost row would be (the dragged row's image, held
            // where it was pressed), right of the bank tree, whose row under
            // the pointer shows the hover: the picture before the drag.
            const int left = px - (x0 - row.x), treeRight = drag.bank.x + drag.bank.width + 4;
            const jx::Rect ghost{treeRight, y1 - row.height / 2, left + row.width - treeRight, row.height};
            int all = 0;
            const int changed = differingPixels(before, after, ghost, all);
            if (changed * 10 > all) after.save("row-drag-ghost");
            EXPECT_LE(changed * 10, all)
                << changed << " of " << all << " pixels changed where a ghost row would be " << show(ghost);
            XTestFakeButtonEvent(d, 1, True, 0);
            XTestFakeButtonEvent(d, 1, False, 0);
            XSync(d, False);
            // The click selects the bank; its status, not a drop's.
            EXPECT_TRUE(dragUntil([](const DragLook& l) { return !l.dragging; }));
            EXPECT_EQ(drag.status.find(std::string("to ") + kBank), std::string::npos) << drag.status;
            const fs::path bankFolder = fs::path(home->folder) / kBank;
            std::error_code e;
            EXPECT_TRUE(fs::is_empty(bankFolder, e)) << "the click dropped a preset in " << bankFolder;
            closeEditor();
            host.setDpi(96);
        }
}

// The notice dialog over an editor as the UI thread holds it: how many are
// open in the process's editors, the first one's message and its parts.
struct NoticeLook {
    int open = 0;
    std::string message;
    Part box, text, ok;
};

NoticeLook noticeNow() {
    NoticeLook look;
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    for (uint16_t i = 0; i < env.uiContextCount(); ++i) {
        qv::UIContext* c = env.uiContextAt(i);
        if (!c) continue;
        c->viewports().forEach([&look](qv::Viewport& v) {
            auto* d =
                v.root
                    ? jx::typedObjectCast<qv::QVMessageDialog>(v.root->getWidget(QVID(qva::kNoticeDialogId)))
                    : nullptr;
            if (!d || d->isClosing()) return;
            if (look.open++ > 0) return;
            look.box = partOf(*d);
            if (qv::QVWidget* m = d->getWidget(QVID("editfield_message_text"))) {
                look.message = std::string(m->getText().sv());
                look.text = partOf(*m);
            }
            if (qv::QVWidget* ok = d->getWidget(QVID(qv::MessageDialog::kOkId))) look.ok = partOf(*ok);
        });
    }
    return look;
}

// The note of the graphics driver's shader cache switched off under a full
// disk, and the words the window says it in.
qv::gl::DriverShaderCacheCheck fullDiskCheck() {
    qv::gl::DriverShaderCacheCheck full;
    full.folder = "/full/mesa_shader_cache";
    full.switchedOff = full.full = true;
    full.reason = "No space left on device";
    return full;
}
const char* const kFullDiskSaid =
    "The disk is full: \"/full/mesa_shader_cache\" cannot take the graphics driver's shader cache (No "
    "space left on device); it is off, and nothing else can be saved there until space is freed.";

// The note as the driver reports it, on a thread of its own.
void reportFullDisk() {
    std::thread([] { qv::gl::reportDriverShaderCache(fullDiskCheck()); }).join();
}

class DriverNoteTest : public EditorDialogsTest {
protected:
    static bool& noteSaid() {
        static bool said = false;
        return said;
    }
    bool readNotice(NoticeLook& out) { return askUIThread(loop, &noticeNow, out); }
    // The editor shows the notice (the note came before it opened).
    void openEditorWithNotice(const Case& c) {
        noteSaid() = true;
        reportFullDisk();
        ASSERT_NO_FATAL_FAILURE(openEditor(c, 0));
        // Shown, and come to rest (it slides in as it shows).
        jx::Rect before{};
        ASSERT_TRUE(loop.runUntil([&] {
            if (!readNotice(notice) || notice.open == 0 || notice.ok.r.width <= 0) return false;
            const bool still = notice.box.r == before;
            before = notice.box.r;
            return still;
        })) << "the editor shows no notice";
        EXPECT_EQ(notice.open, 1);
        EXPECT_EQ(notice.message, kFullDiskSaid);
        EXPECT_TRUE(notice.box.shown && notice.text.shown && notice.ok.shown);
    }
    // A few reads of the UI thread while frames run: no notice opens.
    void expectNoNotice(const char* why) {
        for (int turn = 0; turn < 20; ++turn) {
            ASSERT_TRUE(readNotice(notice));
            EXPECT_EQ(notice.open, 0) << why;
        }
    }

    NoticeLook notice;
};

// The graphics driver's shader cache switched off under a full disk is said
// in the editor's window as the standalone program says it: once per
// process, from whichever thread the note comes, a note of before the first
// editor waiting for it. The driver's listener goes with the last editor: a
// note after it reaches no editor and waits for the next listener.
TEST_F(DriverNoteTest, TheDriversShaderCacheNoteIsSaidOnceInTheEditorsWindow) {
    ASSERT_NO_FATAL_FAILURE(openEditorWithNotice(kCases[0]));
    EXPECT_TRUE(within(notice.box.r, jx::Rect{0, 0, width, height})) << show(notice.box.r);
    // The same note again, while the editor runs: nothing more is said.
    reportFullDisk();
    clickCentre(notice.ok.r);
    ASSERT_TRUE(loop.runUntil([&] { return readNotice(notice) && notice.open == 0; })) << "OK left it open";
    expectNoNotice("said twice");
    closeEditor();

    // After the last editor: the note finds no listener and waits.
    reportFullDisk();
    std::vector<std::string> heard;
    qv::gl::setDriverShaderCacheListener([&heard](const std::string& n) { heard.push_back(n); });
    qv::gl::setDriverShaderCacheListener(nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{qv::gl::driverShaderCacheNote(fullDiskCheck())})
        << "a listener of a closed editor took the note";
    // Another editor of the process, at 144: it was said already.
    ASSERT_NO_FATAL_FAILURE(openEditor(kCases[2], 0));
    reportFullDisk();
    expectNoNotice("said again in another editor");
}

// The notice lies inside the editor's window, its text and OK drawn: the
// framework's message dialog, in a window whose dialogs share its viewport
// (the plug-in's), kept its centred place only until its first layout,
// which moved the host's window instead and left it at the top left,
// partly above the window, with no letters on OK.
TEST_F(DriverNoteTest, TheDriversNoteLiesInsideTheEditorsWindow) {
    // Said once a process: CTest runs each test in a process of its own.
    if (noteSaid()) GTEST_SKIP() << "the note was said in this process already";
    for (const Case& c : {kCases[2]}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openEditorWithNotice(c));
        const jx::Rect whole{0, 0, width, height};
        for (const auto& [name, part] : {std::pair<const char*, const Part*>{"the notice", &notice.box},
                                         {"its text", &notice.text},
                                         {"its OK", &notice.ok}})
            EXPECT_TRUE(within(part->r, whole)) << name << " " << show(part->r) << " in " << show(whole);
        Picture now;
        const bool drawn = loop.runUntil([&] {
            return takePicture(host.display, window, now) && now.inked(notice.text.r) > 50 &&
                   now.inked(notice.ok.r) > 10;
        });
        if (!drawn) now.save("driver-note-" + std::to_string(c.dpi));
        EXPECT_TRUE(drawn) << "the notice's text " << show(notice.text.r) << " or OK is not drawn";
    }
}

} // namespace
