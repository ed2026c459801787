// The panel in the host's window: a picture of the host's window (with the
// plug-in's child in it) shows the bare plate's colours, and the plug-in's
// status strip no load readout. A failed run keeps its picture under
// artefacts/.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "base/run_loop.h"
#include "editor_shell/ost_root.h"
#include "editor_shell/status_strip.h"
#include "instrument_ui/editor.h"
#include "instrument_ui/ostrel_ui.h"
#include "instrument_ui/plugin_app.h"
#include "instrument_ui/tests/gl/panel_probes.h"
#include "presets/preset_field.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/menus/menu_window.h"
// Xlib last: its macros clash with the framework's names.
// clang-format off
#include "editor/editor_fixture.h"
#include <X11/Xutil.h>
#include <X11/keysym.h>
// clang-format on

namespace {

using namespace mini_host;

using ostrel_e2e::ProbePoint;

std::map<std::string, ProbePoint> probePoints() {
    return ostrel_e2e::readPanelProbes(KMO_ART_DIR);
}

std::map<std::string, uint32_t> probeColours() {
    std::map<std::string, uint32_t> out;
    for (const auto& [name, p] : probePoints()) out[name] = p.rgb;
    return out;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    // The share of pixels within 24 per channel of a colour.
    double share(uint32_t colour) const {
        size_t n = 0;
        for (uint32_t p : rgb) {
            int d = 0;
            for (int s = 0; s < 24; s += 8)
                d = std::max(d, std::abs(int((p >> s) & 0xFF) - int((colour >> s) & 0xFF)));
            if (d <= 24) ++n;
        }
        return rgb.empty() ? 0.0 : double(n) / double(rgb.size());
    }
    void save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        for (uint32_t p : rgb) out << char(p >> 16) << char(p >> 8) << char(p);
    }
};

bool takePicture(Display* d, Window w, Picture& out) {
    int width = 0, height = 0;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return false;
    width = a.width;
    height = a.height;
    XImage* image = XGetImage(d, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return false;
    out.w = width;
    out.h = height;
    out.rgb.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.rgb[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

TEST_F(EditorTest, ThePanelShowsInTheHostsWindow) {
    const std::map<std::string, uint32_t> probes = probeColours();
    ASSERT_TRUE(probes.count("plate-voices")) << "no probe points in " << KMO_ART_DIR;
    Instance i;
    ASSERT_TRUE(i.start());
    // Within the 1280-pixel screen, which a picture cannot leave.
    Window w = host.makeWindow(1200, 385);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    Picture picture;
    const uint32_t plate = probes.at("plate-voices");
    const bool shown = loop.runUntil(
        [&] { return takePicture(host.display, w, picture) && picture.share(plate) > 0.05; }, 10000);
    if (!shown) {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        picture.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/panel-in-host.ppm");
    }
    EXPECT_TRUE(shown) << "the plate's colour covers " << picture.share(plate) * 100 << "% of the picture";
    // The other bare-plate areas are there too.
    for (const char* name : {"plate-mixer", "plate-output"}) {
        if (probes.count(name)) {
            EXPECT_GT(picture.share(probes.at(name)), 0.005) << name;
        }
    }
    view->removed();
    view->release();
}

// On a desktop at scale 1.5 (Xft.dpi 144) the editor fills the host's
// window in the host's pixels, drawn at that scale: no quarter of it is
// black, and the plate shows in each.
TEST_F(EditorTest, ThePanelFillsTheHostsWindowAtTheDesktopsScale) {
    const std::map<std::string, uint32_t> probes = probeColours();
    ASSERT_TRUE(probes.count("plate-voices")) << "no probe points in " << KMO_ART_DIR;
    host.setDpi(144);
    struct Restore {
        HostDisplay& host;
        ~Restore() { host.setDpi(96); }
    } restore{host};
    Instance i;
    ASSERT_TRUE(i.start());
    // The host keeps its window's size (no frame takes the editor's
    // requests): a window within the screen, which a picture cannot leave.
    Window w = host.makeWindow(1200, 385);
    IPlugView* view = makeView(i, nullptr);
    ASSERT_EQ(attach(view, w), kResultOk);
    const uint32_t plate = probes.at("plate-voices");
    Picture picture;
    // The black share of a quarter (0 top left .. 3 bottom right).
    auto black = [&](int q) {
        const int x0 = q % 2 ? picture.w / 2 : 0, y0 = q / 2 ? picture.h / 2 : 0;
        size_t n = 0, all = 0;
        for (int y = y0; y < y0 + picture.h / 2; ++y)
            for (int x = x0; x < x0 + picture.w / 2; ++x, ++all)
                n += picture.rgb[size_t(y) * size_t(picture.w) + size_t(x)] == 0;
        return all ? double(n) / double(all) : 1.0;
    };
    const bool filled = loop.runUntil(
        [&] {
            if (!takePicture(host.display, w, picture) || picture.share(plate) < 0.05) return false;
            for (int q = 0; q < 4; ++q)
                if (black(q) > 0.5) return false;
            return true;
        },
        10000);
    if (!filled) {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        picture.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/panel-in-host-144.ppm");
    }
    EXPECT_TRUE(filled) << "black quarters " << black(0) << " " << black(1) << " " << black(2) << " "
                        << black(3);
    EXPECT_EQ(picture.w, 1200);
    EXPECT_EQ(picture.h, 385);
    view->removed();
    view->release();
}

// One host window with a view of an instance in it, opened and closed as
// hosts do when their plug-in window is shown and hidden.
struct OpenEditor {
    Window window = 0;
    std::unique_ptr<Frame> frame;
    IPlugView* view = nullptr;
};

// Views destroyed and made again, the panel checked in each new one: the
// last view of the process gone while the objects live on must not leave
// the next views black (their UI thread drawing nothing).
TEST_F(EditorTest, EveryNewViewAfterTheLastOneWentIsDrawn) {
    const std::map<std::string, uint32_t> probes = probeColours();
    ASSERT_TRUE(probes.count("plate-voices")) << "no probe points in " << KMO_ART_DIR;
    const uint32_t plate = probes.at("plate-voices");
    struct Case {
        const char* name;
        int instances;
        bool keepSecondOpen; // the second instance's view stays while the first cycles
    } cases[] = {{"one instance", 1, false},
                 {"two instances, every view closed", 2, false},
                 {"two instances, the second view open", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Instance>> objects;
        std::vector<OpenEditor> editors(size_t(c.instances));
        for (int k = 0; k < c.instances; ++k) {
            objects.push_back(std::make_unique<Instance>());
            ASSERT_TRUE(objects.back()->start());
            // One above the other: a picture of a covered window shows
            // what covers it.
            editors[size_t(k)].window = host.makeWindow(900, 289);
            XMoveWindow(host.display, editors[size_t(k)].window, 0, 320 * k);
            XSync(host.display, False);
            editors[size_t(k)].frame =
                std::make_unique<Frame>(host.display, editors[size_t(k)].window, &loop);
        }
        auto open = [&](int k) {
            OpenEditor& e = editors[size_t(k)];
            e.view = makeView(*objects[size_t(k)], e.frame.get());
            return attach(e.view, e.window) == kResultOk;
        };
        auto close = [&](int k) {
            OpenEditor& e = editors[size_t(k)];
            if (!e.view) return;
            e.view->removed();
            e.view->release();
            e.view = nullptr;
        };
        auto drawn = [&](int k, int cycle) {
            Picture picture;
            const bool shown = loop.runUntil([&] {
                return takePicture(host.display, editors[size_t(k)].window, picture) &&
                       picture.share(plate) > 0.05;
            });
            if (!shown) {
                mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
                picture.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/view-cycle-" + std::to_string(k) + "-" +
                             std::to_string(cycle) + ".ppm");
            }
            return shown;
        };
        // The first views, then three rounds of closing and opening.
        for (int cycle = 0; cycle <= 3; ++cycle) {
            for (int k = 0; k < c.instances; ++k) {
                if (c.keepSecondOpen && k == 1 && editors[1].view) continue;
                ASSERT_TRUE(open(k)) << "view " << k << " of round " << cycle;
                EXPECT_TRUE(drawn(k, cycle)) << "view " << k << " of round " << cycle << " is not drawn";
            }
            // Each stays drawn while the others open.
            for (int k = 0; k < c.instances; ++k)
                EXPECT_TRUE(drawn(k, cycle)) << "view " << k << " of round " << cycle << " went black";
            for (int k = 0; k < c.instances; ++k)
                if (!(c.keepSecondOpen && k == 1)) close(k);
            EXPECT_EQ(qva::openHostWindowCount(), c.keepSecondOpen ? 1 : 0);
            EXPECT_NE(qva::hostPlatform(), nullptr) << "the objects are still initialised";
        }
        for (int k = 0; k < c.instances; ++k) close(k);
        objects.clear();
    }
}

} // namespace

namespace {

using namespace mini_host;

// The nearest pixel of a colour around a point, within radius; false when
// none is there.
bool findNear(const Picture& p, int cx, int cy, uint32_t colour, int radius, int& x, int& y) {
    int best = radius * radius + 1;
    for (int yy = std::max(0, cy - radius); yy < std::min(p.h, cy + radius); ++yy)
        for (int xx = std::max(0, cx - radius); xx < std::min(p.w, cx + radius); ++xx) {
            const uint32_t q = p.rgb[size_t(yy) * size_t(p.w) + size_t(xx)];
            int d = 0;
            for (int s = 0; s < 24; s += 8)
                d = std::max(d, std::abs(int((q >> s) & 0xFF) - int((colour >> s) & 0xFF)));
            const int r = (xx - cx) * (xx - cx) + (yy - cy) * (yy - cy);
            if (d <= 16 && r < best) {
                best = r;
                x = xx;
                y = yy;
            }
        }
    return best <= radius * radius;
}

TEST_F(EditorTest, AFaderDraggedOnThePanelReachesTheHost) {
    const std::map<std::string, uint32_t> probes = probeColours();
    ASSERT_TRUE(probes.count("volume-thumb-face"));
    Instance i;
    ASSERT_TRUE(i.start());
    RecordingHandler handler;
    i.controller()->setComponentHandler(&handler);
    Window w = host.makeWindow(1200, 385);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    Picture picture;
    const uint32_t plate = probes.at("plate-voices");
    ASSERT_TRUE(loop.runUntil(
        [&] { return takePicture(host.display, w, picture) && picture.share(plate) > 0.05; }, 10000));
    // The volume thumb where the editor's design puts it, scaled to the window.
    const double scale = double(picture.w) / 2618.0;
    int x = 0, y = 0;
    const bool found = findNear(picture, int((2425 - 17) * scale), int((595 - 5) * scale),
                                probes.at("volume-thumb-face"), 25, x, y);
    if (!found) {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        picture.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/fader-not-found.ppm");
    }
    ASSERT_TRUE(found) << "no volume thumb near its place";
    const uint32_t volume = ostrel::kVolume;
    const float before = i.runtime().parameters().plain(int32_t(volume));
    Display* d = host.display;
    const ParamID id = i.runtime().parameters().row(volume).id;
    auto heard = [&](char kind) {
        return std::any_of(handler.calls.begin(), handler.calls.end(),
                           [&](const HandlerCall& c) { return c.kind == kind && c.id == id; });
    };
    // Each step is waited for: a slow UI thread must not see the press,
    // the moves and the release as one. The fader takes the first move
    // under its pointer lock as the lock's start, and the UI thread merges
    // the moves that come faster than its frames into one: each move is
    // given until the value follows it, or a while.
    auto volumeNow = [&] { return i.runtime().parameters().plain(int32_t(volume)); };
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XSync(d, False);
    EXPECT_TRUE(loop.runUntil([&] { return heard('b'); })) << "no beginEdit";
    for (int k = 1; k <= 10; ++k) {
        const float seen = volumeNow();
        XTestFakeMotionEvent(d, DefaultScreen(d), x, y + 4 * k, 0);
        XSync(d, False);
        loop.runUntil([&] { return volumeNow() != seen; }, 400);
    }
    EXPECT_TRUE(loop.runUntil([&] { return heard('p'); })) << "no performEdit";
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
    const bool ended = loop.runUntil([&] { return heard('e'); });
    EXPECT_NE(i.runtime().parameters().plain(int32_t(volume)), before);
    ASSERT_TRUE(ended) << "no endEdit reached the host";
    std::string kinds;
    for (const HandlerCall& c : handler.calls)
        if (c.id == id) kinds += c.kind;
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), 'b');
    EXPECT_EQ(kinds.back(), 'e');
    EXPECT_NE(kinds.find('p'), std::string::npos);
    view->removed();
    view->release();
    i.controller()->setComponentHandler(nullptr);
}

} // namespace

namespace {

using namespace mini_host;

// The host's window with the panel shown, and the volume thumb's place in it.
class PanelTest : public EditorTest {
protected:
    // Opens the editor of i in a window of the host and finds the thumb.
    void open(Instance& i, RecordingHandler3& handler) {
        probes = probeColours();
        ASSERT_TRUE(probes.count("volume-thumb-face"));
        i.controller()->setComponentHandler(&handler);
        window = host.makeWindow(1200, 385);
        frame = std::make_unique<Frame>(host.display, window, &loop);
        view = makeView(i, frame.get());
        ASSERT_EQ(attach(view, window), kResultOk);
        ASSERT_TRUE(loop.runUntil([&] {
            return takePicture(host.display, window, shown) && shown.share(probes.at("plate-voices")) > 0.05;
        }));
        const double scale = double(shown.w) / 2618.0;
        ASSERT_TRUE(findNear(shown, int((2425 - 17) * scale), int((595 - 5) * scale),
                             probes.at("volume-thumb-face"), 25, x, y));
    }
    void close(Instance& i) {
        if (view) {
            view->removed();
            view->release();
        }
        view = nullptr;
        i.controller()->setComponentHandler(nullptr);
    }
    void rightClick() {
        Display* d = host.display;
        XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
        XTestFakeButtonEvent(d, 3, True, 0);
        XTestFakeButtonEvent(d, 3, False, 0);
        XSync(d, False);
    }
    // The share of pixels of a box that differ from the shown picture.
    double changedShare(const Picture& now, int bx, int by, int bw, int bh) const {
        size_t changed = 0, all = 0;
        for (int yy = std::max(0, by); yy < std::min(now.h, by + bh); ++yy)
            for (int xx = std::max(0, bx); xx < std::min(now.w, bx + bw); ++xx, ++all) {
                const size_t k = size_t(yy) * size_t(now.w) + size_t(xx);
                if (k < shown.rgb.size() && now.rgb[k] != shown.rgb[k]) ++changed;
            }
        return all ? double(changed) / double(all) : 0.0;
    }

    std::map<std::string, uint32_t> probes;
    Window window = 0;
    std::unique_ptr<Frame> frame;
    IPlugView* view = nullptr;
    Picture shown;
    int x = 0, y = 0;
};

// What the framework UI thread shows, read on that thread at each of its
// updates (a call posted to it that posts itself again), after the editor's
// per-frame work and before the update draws: the frames drawn so far, and
// that count at the first update whose trees hold a menu window.
class FrameProbe {
public:
    FrameProbe() : state_(std::make_shared<State>()) { post(state_); }
    ~FrameProbe() { stop(); }
    uint64_t frame() const { return state_->frame.load(); }
    uint64_t menuFrame() const { return state_->menuFrame.load(); }
    // The UI thread's turns the probe has seen (an idle editor draws no frames).
    uint64_t turns() const { return state_->turns.load(); }
    // Waits (at most half a minute) until the probe has run for the last
    // time.
    void stop() {
        state_->stop = true;
        const auto deadline = std::chrono::steady_clock::now() + qv::platform::x11::xtest::kStateWait;
        while (!state_->stopped && std::chrono::steady_clock::now() < deadline) usleep(10000);
    }

private:
    struct State {
        std::atomic<uint64_t> frame{0}, menuFrame{0}, turns{0};
        std::atomic<bool> stop{false}, stopped{false};
    };
    static bool holdsMenu(const qv::QVWidget* w) {
        if (dynamic_cast<const qv::QVMenuWindow*>(w)) return true;
        for (const qv::QVWidget* k = w->firstChild(); k; k = k->nextSibling())
            if (holdsMenu(k)) return true;
        return false;
    }
    // The latest frame of the UI contexts, and whether a tree holds a menu.
    static uint64_t look(bool& menu) {
        qv::ProcessEnv& env = qv::ProcessEnv::instance();
        uint64_t frame = 0;
        menu = false;
        for (uint16_t i = 0; i < env.uiContextCount(); ++i)
            if (qv::UIContext* c = env.uiContextAt(i)) {
                frame = std::max(frame, c->frameNumber());
                c->viewports().forEach(
                    [&](qv::Viewport& v) { menu = menu || (v.root && holdsMenu(v.root)); });
            }
        return frame;
    }
    static void post(std::shared_ptr<State> s) {
        qv::async::postToUIThread([s] {
            if (s->stop) {
                s->stopped = true;
                return;
            }
            bool menu = false;
            ++s->turns;
            s->frame = look(menu);
            if (s->menuFrame == 0 && menu) s->menuFrame = s->frame.load();
            post(s);
        });
    }
    std::shared_ptr<State> state_;
};

// A parameter menu the editor asked for (the volume's, one item).
qva::ContextMenuRequest volumeMenuRequest() {
    qva::EditorMenuRequest r;
    r.parameter = ostrel::kVolume;
    r.x = 100;
    r.y = 100;
    qva::EditorMenuItemRecord& item = r.items[r.count++];
    std::strncpy(item.text, "Set to Default", sizeof item.text - 1);
    item.code = 0xFFFF0001;
    qva::ContextMenuRequest out;
    qva::packMenuRequest(r, out);
    return out;
}

// The tick hands a request the host makes no menu for back to the editor,
// whose own menu is in its tree in the first update after the tick, which
// draws it: at most the frame under way at the tick is drawn before.
TEST_F(PanelTest, TheEditorsOwnMenuOpensInTheFrameAfterTheTick) {
    struct Case {
        const char* name;
        bool plainHandler; // else createContextMenu answers null
    } cases[] = {{"createContextMenu gives null", false}, {"no IComponentHandler3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance i;
        ASSERT_TRUE(i.start());
        RecordingHandler3 handler;
        handler.noMenus = true;
        RecordingHandler plain;
        ASSERT_NO_FATAL_FAILURE(open(i, handler));
        if (c.plainHandler) i.controller()->setComponentHandler(&plain);
        FrameProbe probe;
        ASSERT_TRUE(loop.runUntil([&] { return probe.frame() > 0; })) << "the UI thread runs no frames";
        ASSERT_EQ(probe.menuFrame(), 0u);
        i.runtime().publishContextMenuRequest(volumeMenuRequest());
        const uint64_t atTick = probe.frame();
        x11(view)->tick();
        loop.runUntil([&] { return probe.frame() > atTick + 3 || probe.menuFrame() != 0; });
        EXPECT_NE(probe.menuFrame(), 0u) << "no menu of the editor's own";
        EXPECT_LE(probe.menuFrame(), atTick + 1)
            << "the menu opened " << probe.menuFrame() - atTick << " frames after the tick";
        EXPECT_TRUE(handler.menus.empty());
        probe.stop();
        close(i);
    }
}

// Every call the host's handler took, as words: "b", "p" or "e" with the
// parameter's id for an edit, "r" with the flags for restartComponent.
std::string callsOf(const RecordingHandler& handler) {
    std::string out;
    for (const HandlerCall& c : handler.calls)
        out += std::string(out.empty() ? "" : " ") + c.kind +
               std::to_string(c.kind == 'r' ? uint32_t(c.value) : c.id);
    return out;
}

// A program the host chose is the host's own change: the editor shows it,
// and nothing of it comes back to the host as an edit (a host marks its
// preset modified on the first one), whether the editor is open when the
// host chooses or opens afterwards, and whichever way the host chooses.
// All the host hears of it is one restartComponent (kParamValuesChanged),
// to read the values again. Every factory program is chosen in turn.
TEST_F(PanelTest, AProgramTheHostChoseComesBackAsNoEdit) {
    struct Case {
        const char* name;
        bool viewOpen;  // the host chooses while the editor is open
        bool inProcess; // through the block's parameter changes as well
        bool blockOnly; // through the block alone (an automated program)
    } cases[] = {{"setParamNormalized, editor open", true, false, false},
                 {"setParamNormalized and the block, editor open", true, true, false},
                 {"the block alone, editor open", true, true, true},
                 {"setParamNormalized, editor opened afterwards", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance i;
        ASSERT_TRUE(i.start());
        RecordingHandler3 handler;
        if (c.viewOpen) {
            ASSERT_NO_FATAL_FAILURE(open(i, handler));
        }
        if (!c.viewOpen) i.controller()->setComponentHandler(&handler);
        for (int program = 1; program < 16; ++program) {
            SCOPED_TRACE(program);
            handler.calls.clear();
            const double v = program / 15.0;
            if (!c.blockOnly) {
                ASSERT_EQ(i.controller()->setParamNormalized(qva::kProgramParamId, v), kResultOk);
            }
            if (c.inProcess) {
                ParamChanges changes;
                changes.add(qva::kProgramParamId, 0, v);
                StereoOut<float> out(256);
                ASSERT_EQ(i.run(out, 256, &changes), kResultOk);
            }
            EXPECT_EQ(i.runtime().currentProgram(), program);
            if (!c.viewOpen && !view) {
                ASSERT_NO_FATAL_FAILURE(open(i, handler));
            }
            // The editor takes the program in (its values, the preset
            // well) over some turns of its thread; the view ticks meanwhile.
            FrameProbe probe;
            ASSERT_TRUE(loop.runUntil([&] { return probe.turns() > 30; })) << "the UI thread does not run";
            loop.run(100);
            probe.stop();
            EXPECT_EQ(callsOf(handler), "r" + std::to_string(kParamValuesChanged))
                << "what the host heard after its own program change";
        }
        close(i);
    }
}

size_t itemOf(const RecordingMenu& menu, const std::string& text) {
    for (size_t k = 0; k < menu.items.size(); ++k)
        if (menu.text(k) == text) return k;
    return menu.items.size();
}

TEST_F(PanelTest, ARightClickOnAControlOpensTheHostsMenu) {
    Instance i;
    ASSERT_TRUE(i.start());
    RecordingHandler3 handler;
    ASSERT_NO_FATAL_FAILURE(open(i, handler));
    const uint32_t volume = ostrel::kVolume;
    rightClick();
    ASSERT_TRUE(loop.runUntil([&] { return !handler.menus.empty(); })) << "no host menu";
    RecordingMenu& menu = *handler.menus[0];
    EXPECT_EQ(handler.menuIds[0], i.runtime().parameters().row(volume).id);
    EXPECT_LT(itemOf(menu, "Set to Default"), menu.items.size());
    const size_t learn = itemOf(menu, "Learn MIDI CC");
    ASSERT_LT(learn, menu.items.size());
    EXPECT_EQ(menu.items[learn].item.flags, 0) << "learn is not armed yet";
    EXPECT_EQ(menu.popups.size(), 1u);
    // Learning armed from the host's menu: the next menu shows it checked.
    ASSERT_EQ(menu.choose(learn), kResultOk);
    ASSERT_TRUE(loop.runUntil([&] { return i.runtime().midiLearnTarget() == int32_t(volume); }))
        << "the editor did not arm learning";
    rightClick();
    ASSERT_TRUE(loop.runUntil([&] { return handler.menus.size() == 2; })) << "no second host menu";
    const RecordingMenu& again = *handler.menus[1];
    const size_t learnAgain = itemOf(again, "Learn MIDI CC");
    ASSERT_LT(learnAgain, again.items.size());
    EXPECT_EQ(again.items[learnAgain].item.flags, 4) << "checked while learn is armed for the knob";
    close(i);
}

TEST_F(PanelTest, WithoutAHostMenuTheEditorsOwnMenuShows) {
    Instance i;
    ASSERT_TRUE(i.start());
    RecordingHandler3 handler;
    handler.noMenus = true;
    ASSERT_NO_FATAL_FAILURE(open(i, handler));
    rightClick();
    // The editor's menu opens at the pointer, on whichever side of the
    // click it fits inside the editor's window: the box around the click
    // changes. The menu is as
    // wide as its items, about 100 x 55 here, a twentieth of the box.
    Picture now;
    const bool drawn = loop.runUntil([&] {
        return takePicture(host.display, window, now) && changedShare(now, x - 240, y - 160, 480, 320) > 0.02;
    });
    if (!drawn) {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        now.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/own-menu-not-shown.ppm");
    }
    EXPECT_TRUE(drawn) << "no menu of the editor's own near the click";
    EXPECT_EQ(handler.menus.size(), 0u);
    close(i);
}

// The windows on the screen now that were not there before.
std::vector<Window> newWindows(HostDisplay& host, const std::vector<Window>& before) {
    std::vector<Window> out;
    for (Window w : host.children(DefaultRootWindow(host.display)))
        if (std::find(before.begin(), before.end(), w) == before.end()) out.push_back(w);
    return out;
}

// Where the editor's own menu is, read on the framework UI thread at each
// of its updates: found once a tree holds a menu window, with the number of
// viewports its UI context has then and the menu's rectangle in its root.
class MenuProbe {
public:
    MenuProbe() : state_(std::make_shared<State>()) { post(state_); }
    ~MenuProbe() {
        state_->stop = true;
        const auto deadline = std::chrono::steady_clock::now() + qv::platform::x11::xtest::kStateWait;
        while (!state_->stopped && std::chrono::steady_clock::now() < deadline) usleep(10000);
    }
    bool found() const { return state_->found.load(); }
    int viewports() const { return state_->viewports.load(); }
    jx::Rect rect() const { return {state_->x.load(), state_->y.load(), state_->w.load(), state_->h.load()}; }

private:
    struct State {
        std::atomic<bool> found{false}, stop{false}, stopped{false};
        std::atomic<int> viewports{0}, x{0}, y{0}, w{0}, h{0};
    };
    static const qv::QVWidget* menuIn(const qv::QVWidget* w) {
        if (dynamic_cast<const qv::QVMenuWindow*>(w)) return w;
        for (const qv::QVWidget* k = w->firstChild(); k; k = k->nextSibling())
            if (const qv::QVWidget* m = menuIn(k)) return m;
        return nullptr;
    }
    static void look(State& s) {
        qv::ProcessEnv& env = qv::ProcessEnv::instance();
        for (uint16_t i = 0; i < env.uiContextCount(); ++i)
            if (qv::UIContext* c = env.uiContextAt(i)) {
                const qv::QVWidget* menu = nullptr;
                int count = 0;
                c->viewports().forEach([&](qv::Viewport& v) {
                    ++count;
                    if (!menu && v.root) menu = menuIn(v.root);
                });
                // Shown and laid out: a size of its own.
                if (!menu || menu->getRect().width <= 0) continue;
                const jx::Rect r = menu->getRectInRoot();
                s.x = r.x, s.y = r.y, s.w = r.width, s.h = r.height;
                s.viewports = count;
                s.found = true;
            }
    }
    static void post(std::shared_ptr<State> s) {
        qv::async::postToUIThread([s] {
            if (s->stop) {
                s->stopped = true;
                return;
            }
            if (!s->found) look(*s);
            post(s);
        });
    }
    std::shared_ptr<State> state_;
};

// The plug-in gives its menus no windows of their own: below the thumb,
// where the editor's window is too small for it, the menu opens in the
// editor's own viewport, is seen inside the editor's window, no window
// appears on the screen, and the editor closes with its menu open leaving
// no window behind.
TEST_F(PanelTest, TheEditorsOwnMenuIsDrawnInsideTheEditorsWindow) {
    Instance i;
    ASSERT_TRUE(i.start());
    RecordingHandler3 handler;
    handler.noMenus = true;
    ASSERT_NO_FATAL_FAILURE(open(i, handler));
    const std::vector<Window> before = host.children(DefaultRootWindow(host.display));
    MenuProbe probe;
    rightClick();
    ASSERT_TRUE(loop.runUntil([&] { return probe.found(); })) << "no menu of the editor's own";
    EXPECT_EQ(probe.viewports(), 1) << "the menu has a viewport of its own";
    const jx::Rect r = probe.rect();
    Picture now;
    const bool drawn = loop.runUntil([&] {
        return takePicture(host.display, window, now) && changedShare(now, r.x, r.y, r.width, r.height) > 0.3;
    });
    if (!drawn) {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        now.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/own-menu-not-in-editor.ppm");
    }
    EXPECT_TRUE(drawn) << "the menu is not seen in the editor's window";
    EXPECT_LE(r.y + r.height, now.h) << "inside the editor's window";
    EXPECT_TRUE(newWindows(host, before).empty()) << "the menu opened in a window of its own";
    // The editor closes with its menu open; the instance stays.
    view->removed();
    view->release();
    view = nullptr;
    EXPECT_EQ(qva::openHostWindowCount(), 0) << "a window of the editor outlived it";
    EXPECT_TRUE(newWindows(host, before).empty());
    close(i);
}

// Where drawing unit (ux, uy) shows in a view of w x h pixels.
void panelPoint(int w, int h, int ux, int uy, int& x, int& y);

// At Xft.dpi 144 the editor's own menus (a parameter's, the strip's preset
// menu) are laid out and drawn at 1.5 times their size at 96, as the panel
// is (fitted to the window either way). The host keeps its window, which
// the screen holds; the preset menu is as high as the window lets it be.
TEST_F(PanelTest, TheEditorsOwnMenusFollowTheScreensDpi) {
    struct Case {
        const char* name;
        bool parameterMenu; // else the strip's preset word ("Init", bottom left)
        bool heightToo;
    } cases[] = {{"parameter menu", true, true}, {"preset menu", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int widths[2] = {0, 0}, heights[2] = {0, 0};
        const int dpis[2] = {96, 144};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(dpis[k]);
            host.setDpi(dpis[k]);
            Instance i;
            ASSERT_TRUE(i.start());
            RecordingHandler3 handler;
            handler.noMenus = true;
            i.controller()->setComponentHandler(&handler);
            window = host.makeWindow(1280, 411);
            frame = std::make_unique<Frame>(host.display, window, &loop);
            frame->refuse = true;
            view = makeView(i, frame.get());
            ASSERT_EQ(attach(view, window), kResultOk);
            ASSERT_TRUE(loop.runUntil([&] {
                return takePicture(host.display, window, shown) &&
                       shown.share(probeColours().at("plate-voices")) > 0.05;
            }));
            {
                // Gone before the editor, while the UI thread still runs it.
                MenuProbe probe;
                if (c.parameterMenu) {
                    panelPoint(1280, 411, 2425, 595, x, y);
                    rightClick();
                } else {
                    Display* d = host.display;
                    XTestFakeMotionEvent(d, DefaultScreen(d), 60, 396, 0);
                    XTestFakeButtonEvent(d, 1, True, 0);
                    XTestFakeButtonEvent(d, 1, False, 0);
                    XSync(d, False);
                }
                ASSERT_TRUE(loop.runUntil([&] { return probe.found(); })) << "no menu of the editor's own";
                widths[k] = probe.rect().width;
                heights[k] = probe.rect().height;
            }
            close(i);
        }
        host.setDpi(96);
        ASSERT_GT(widths[0], 0);
        ASSERT_GT(heights[0], 0);
        EXPECT_NEAR(double(widths[1]) / widths[0], 1.5, 0.15) << widths[0] << " and " << widths[1] << " wide";
        if (c.heightToo) {
            EXPECT_NEAR(double(heights[1]) / heights[0], 1.5, 0.15)
                << heights[0] << " and " << heights[1] << " high";
        }
    }
}

} // namespace

namespace {

using namespace mini_host;

// Where drawing unit (ux, uy) shows in a view of w x h pixels: the panel
// keeps its aspect, centred where the view's aspect differs.
void panelPoint(int w, int h, int ux, int uy, int& x, int& y) {
    const double dw = 2618.0, dh = 840.5176;
    const double scale = std::min(w / dw, h / dh);
    x = int((w - dw * scale) / 2 + (ux - 17) * scale);
    y = int((h - dh * scale) / 2 + (uy - 5) * scale);
}

// The probes that a picture of the panel drawn at w x h (at the picture's
// top left) does not show where they belong, by name.
std::string misplacedProbes(const Picture& p, int w, int h, const std::map<std::string, ProbePoint>& probes) {
    std::string out;
    for (const char* name : {"voice-1-on-lit", "voice-2-on-dark", "white-key", "black-key", "plate-output"}) {
        const ProbePoint& probe = probes.at(name);
        int cx = 0, cy = 0, fx = 0, fy = 0;
        panelPoint(w, h, probe.x, probe.y, cx, cy);
        if (!findNear(p, cx, cy, probe.rgb, 4, fx, fy)) out += std::string(out.empty() ? "" : ", ") + name;
    }
    return out;
}

// What a host does while it settles its plug-in window.
enum class Step { kOnSize, kHostSizesChild, kHostServes };
struct SizeStep {
    Step kind;
    int w = 0, h = 0;
};
struct SizeSequence {
    const char* name;
    bool embedding; // the host's window takes its children's configure requests
    std::vector<SizeStep> steps;
};

class ResizeSequenceTest : public EditorTest, public ::testing::WithParamInterface<SizeSequence> {};

// The host's steps come in quick succession; then the host serves the
// requests it holds and the editor draws. The view, the child window on the
// server and the drawn panel all end at the host's last onSize.
TEST_P(ResizeSequenceTest, ViewWindowAndPanelEndAtTheHostsLastSize) {
    const SizeSequence& sequence = GetParam();
    const std::map<std::string, ProbePoint> probes = probePoints();
    ASSERT_TRUE(probes.count("white-key")) << "no probe points in " << KMO_ART_DIR;
    Instance i;
    ASSERT_TRUE(i.start());
    const Window w = sequence.embedding ? host.makeEmbeddingWindow(1200, 385) : host.makeWindow(1200, 385);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    const std::vector<Window> kids = host.children(w);
    ASSERT_EQ(kids.size(), 1u);
    const Window child = kids[0];
    host.serveConfigureRequests();
    int lastW = 0, lastH = 0;
    for (const SizeStep& step : sequence.steps) {
        if (step.kind == Step::kOnSize) {
            ViewRect r{0, 0, step.w, step.h};
            view->onSize(&r);
            lastW = step.w;
            lastH = step.h;
        } else if (step.kind == Step::kHostSizesChild) {
            XResizeWindow(host.display, child, unsigned(step.w), unsigned(step.h));
            XSync(host.display, False);
        } else {
            host.serveConfigureRequests();
        }
    }
    Picture picture;
    int cw = 0, ch = 0;
    std::string misplaced = "no picture";
    const bool settled = loop.runUntil([&] {
        host.serveConfigureRequests();
        if (!host.size(child, cw, ch) || cw != lastW || ch != lastH) return false;
        if (!takePicture(host.display, w, picture)) return false;
        misplaced = misplacedProbes(picture, lastW, lastH, probes);
        return misplaced.empty();
    });
    if (!settled) {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        picture.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/resize-" + sequence.name + ".ppm");
    }
    EXPECT_EQ(cw, lastW);
    EXPECT_EQ(ch, lastH);
    EXPECT_TRUE(settled) << "the panel drawn at " << lastW << " x " << lastH << " misses " << misplaced;
    ViewRect got;
    view->getSize(&got);
    EXPECT_EQ(got.getWidth(), lastW);
    EXPECT_EQ(got.getHeight(), lastH);
    view->removed();
    view->release();
}

const SizeStep onSize900{Step::kOnSize, 900, 289}, onSize1200{Step::kOnSize, 1200, 385};
const SizeStep host900{Step::kHostSizesChild, 900, 289}, host1200{Step::kHostSizesChild, 1200, 385};
const SizeStep serves{Step::kHostServes};

INSTANTIATE_TEST_SUITE_P(
    Hosts, ResizeSequenceTest,
    ::testing::Values(
        // An embedding host that shrinks, grows and shrinks again while it
        // lays its window out.
        SizeSequence{"ShrinkGrowShrink", true, {onSize900, host1200, onSize1200, host900, onSize900}},
        // The host sizes the child itself, then gives the view the size
        // last asked for: the window must still be sized.
        SizeSequence{"HostSizedChild", false, {onSize900, host1200, onSize900}},
        SizeSequence{"HostSizedEmbeddedChild", true, {onSize900, serves, host1200, onSize900}}),
    [](const ::testing::TestParamInfo<SizeSequence>& info) { return std::string(info.param.name); });

} // namespace

namespace {

using namespace mini_host;

// The plug-in's status strip as the UI thread holds it, in the child
// window's pixels.
struct StripLook {
    bool found = false;
    int32_t meters = 0;
    size_t rightSegments = 0;
    jx::Rect strip{}, word{};
    std::vector<jx::Rect> parts; // every widget of the strip
};

int32_t cpuMetersUnder(qv::QVWidget* w) {
    int32_t n = dynamic_cast<qv::CpuMeter*>(w) ? 1 : 0;
    for (qv::QVWidget* k = w->firstChild(); k; k = k->nextSibling()) n += cpuMetersUnder(k);
    return n;
}

StripLook lookAtStrip() {
    StripLook look;
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    for (uint16_t i = 0; i < env.uiContextCount() && !look.found; ++i) {
        qv::UIContext* c = env.uiContextAt(i);
        auto* app = c ? dynamic_cast<qva::PluginApp*>(c->application()) : nullptr;
        auto* ui = app ? dynamic_cast<ostrel::OstrelUI*>(app->editor) : nullptr;
        if (!ui || !ui->root || !ui->strip || !ui->choiceButton) continue;
        look.found = true;
        look.meters = cpuMetersUnder(ui->root);
        look.rightSegments = ui->strip->right.size();
        look.strip = ui->strip->getRectInRoot();
        look.word = ui->choiceButton->getRectInRoot();
        for (qv::QVWidget* k = ui->strip->firstChild(); k; k = k->nextSibling())
            look.parts.push_back(k->getRectInRoot());
    }
    return look;
}

// Asks the UI thread and waits for its answer while the host's loop runs.
bool readStrip(RunLoop& loop, StripLook& out) {
    struct Answer {
        std::mutex mutex;
        StripLook look;
        std::atomic<bool> done{false};
    };
    auto answer = std::make_shared<Answer>();
    qv::async::postToUIThread([answer] {
        StripLook l = lookAtStrip();
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->look = l;
        answer->done = true;
    });
    if (!loop.runUntil([&] { return answer->done.load(); })) return false;
    std::lock_guard<std::mutex> lock(answer->mutex);
    out = answer->look;
    return out.found;
}

// Pixels brighter than the strip's black ground inside a box.
int32_t inkedPixels(const Picture& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = std::max(0, y0); y < std::min(p.h, y1); ++y)
        for (int32_t x = std::max(0, x0); x < std::min(p.w, x1); ++x) {
            const uint32_t c = p.rgb[size_t(y) * size_t(p.w) + size_t(x)];
            if (int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF) > 150) ++n;
        }
    return n;
}

// The host shows the load of its plug-ins, so the plug-in's strip has no
// readout of its own: nothing is drawn where the standalone program's sits
// (before the oversampling word), while the word itself is drawn.
TEST_F(PanelTest, ThePluginsStripShowsNoLoadReadout) {
    Instance i;
    ASSERT_TRUE(i.start());
    RecordingHandler3 handler;
    ASSERT_NO_FATAL_FAILURE(open(i, handler));
    StripLook look;
    ASSERT_TRUE(readStrip(loop, look)) << "no editor with a strip on the UI thread";
    EXPECT_EQ(look.meters, 0) << "a load meter in the plug-in's tree";
    EXPECT_EQ(look.rightSegments, 2u) << "the keyboard switch and the oversampling word";
    const double u = look.strip.height / 64.0;
    ASSERT_GT(u, 0);
    // Where the standalone program's readout sits: 110 strip units before
    // the word's 22-unit gap.
    const int32_t x1 = look.word.x - int32_t(std::lround(22 * u)), x0 = x1 - int32_t(std::lround(110 * u));
    const jx::Rect place{x0, look.strip.y, x1 - x0, look.strip.height};
    for (const jx::Rect& r : look.parts)
        EXPECT_FALSE(r.intersects(place))
            << "a strip widget at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    // The picture once the word's text is drawn (a loaded machine draws
    // it frames late).
    Picture picture;
    const int32_t top = look.strip.y + 2, bottom = look.strip.y + look.strip.height - 2;
    int32_t wordInk = 0;
    loop.runUntil([&] {
        if (!takePicture(host.display, window, picture)) return false;
        wordInk = inkedPixels(picture, look.word.x, top, look.word.x + look.word.width, bottom);
        return wordInk > 10;
    });
    const int32_t placeInk = inkedPixels(picture, x0, top, x1, bottom);
    if (wordInk <= 10 || placeInk > 2) {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        picture.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/plugin-strip.ppm");
    }
    EXPECT_GT(wordInk, 10) << "the oversampling word is not drawn";
    EXPECT_LE(placeInk, 2) << "something is drawn where the load readout would be";
    close(i);
}

// The strip's preset well as the UI thread holds it, in the child
// window's pixels: its text, tooltip and place.
struct WellLook {
    bool found = false;
    std::string text, tooltip;
    jx::Rect box{};
};

WellLook lookAtWell() {
    WellLook look;
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    for (uint16_t i = 0; i < env.uiContextCount() && !look.found; ++i) {
        qv::UIContext* c = env.uiContextAt(i);
        auto* app = c ? dynamic_cast<qva::PluginApp*>(c->application()) : nullptr;
        auto* ui = app ? dynamic_cast<ostrel::OstrelUI*>(app->editor) : nullptr;
        qva::PresetField* well = ui && ui->root ? ui->root->presetBank.well : nullptr;
        if (!well) continue;
        look.found = true;
        look.text = std::string(well->text.sv());
        look.tooltip = std::string(qv::QVWidget::getTooltip(well).sv());
        look.box = well->getRectInRoot();
    }
    return look;
}

// Reads the well on the UI thread until done says so (bounded).
bool wellUntil(RunLoop& loop, WellLook& look, const std::function<bool(const WellLook&)>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (!askUIThread(loop, lookAtWell, look)) return false;
        if (done(look)) return true;
    }
    return false;
}

// The columns of the well's box where text is drawn, from the first to
// the last.
int32_t inkWidth(const Picture& p, const jx::Rect& b) {
    int32_t first = -1, last = -1;
    for (int32_t x = std::max(0, b.x + 4); x < std::min(p.w, b.x + b.width - 4); ++x)
        for (int32_t y = std::max(0, b.y + 3); y < std::min(p.h, b.y + b.height - 3); ++y) {
            const uint32_t c = p.rgb[size_t(y) * size_t(p.w) + size_t(x)];
            if (int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF) > 300) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    return first < 0 ? 0 : last - first;
}

// A project's state the plug-in refuses (a value that is not a number): the
// editor's well says why, drawn across it, with the whole text in its
// tooltip; a state taken again gives the well its preset name back.
TEST_F(PanelTest, ARefusedProjectStateIsSaidInTheWell) {
    Instance i;
    ASSERT_TRUE(i.start());
    MemoryStream saved;
    ASSERT_EQ(i.component()->getState(&saved), kResultOk);
    std::vector<uint8_t> damaged = saved.bytes;
    const float nan = NAN;
    std::memcpy(&damaged[20 + 8 * size_t(ostrel::kVolume)], &nan, 4);
    MemoryStream in(damaged);
    ASSERT_EQ(i.component()->setState(&in), kResultFalse);
    RecordingHandler3 handler;
    ASSERT_NO_FATAL_FAILURE(open(i, handler));
    const std::string word =
        "state not loaded: it holds a value that is not a number for Volume; the sound is kept";
    WellLook look;
    ASSERT_TRUE(wellUntil(loop, look, [&](const WellLook& l) { return l.text == word; }))
        << "the well reads \"" << look.text << "\"";
    EXPECT_EQ(look.tooltip, word);
    Picture picture;
    int32_t said = 0;
    loop.runUntil([&] {
        return takePicture(host.display, window, picture) &&
               (said = inkWidth(picture, look.box)) > look.box.width / 2;
    });
    if (said <= look.box.width / 2) {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        picture.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/refused-state-well.ppm");
    }
    EXPECT_GT(said, look.box.width / 2) << "the word is not drawn across the well";
    // A clean state: the name is back, shorter than the word.
    MemoryStream clean(saved.bytes);
    ASSERT_EQ(i.component()->setState(&clean), kResultOk);
    ASSERT_TRUE(wellUntil(loop, look, [&](const WellLook& l) { return l.text != word; }));
    EXPECT_EQ(look.tooltip, "");
    int32_t named = 0;
    EXPECT_TRUE(loop.runUntil([&] {
        return takePicture(host.display, window, picture) && (named = inkWidth(picture, look.box)) > 0 &&
               named < said / 2;
    })) << "the name drawn over "
        << named << " columns, the word over " << said;
    close(i);
}

} // namespace

namespace {

using namespace mini_host;

// A fader held while its view goes: the host hides its window (as a host
// closes its plug-in window, keeping the view) or removes the view and
// attaches a new one. The button goes up while nothing of the editor is
// shown. The press ends as a cancel when the view goes: the gesture ends
// at its last value, and once the editor shows again, a pointer moved over
// it with no button moves nothing, is not held in a lock and shows no
// thumb moved.
TEST_F(PanelTest, APressThatOutlivesItsViewEndsAsACancel) {
    struct Case {
        const char* name;
        bool hide; // else removed and a new view attached
    } cases[] = {{"the host hides its window", true}, {"the host removes the view", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance i;
        ASSERT_TRUE(i.start());
        RecordingHandler3 handler;
        ASSERT_NO_FATAL_FAILURE(open(i, handler));
        Display* d = host.display;
        const uint32_t volume = ostrel::kVolume;
        const ParamID id = i.runtime().parameters().row(volume).id;
        auto volumeNow = [&] { return i.runtime().parameters().plain(int32_t(volume)); };
        auto heard = [&](char kind) {
            return std::count_if(handler.calls.begin(), handler.calls.end(),
                                 [&](const HandlerCall& h) { return h.kind == kind && h.id == id; });
        };
        XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
        XTestFakeButtonEvent(d, 1, True, 0);
        XSync(d, False);
        ASSERT_TRUE(loop.runUntil([&] { return heard('b') == 1; })) << "no beginEdit";
        for (int k = 1; k <= 5; ++k) {
            const float seen = volumeNow();
            XTestFakeMotionEvent(d, DefaultScreen(d), x, y + 4 * k, 0);
            XSync(d, False);
            loop.runUntil([&] { return volumeNow() != seen; }, 400);
        }
        ASSERT_TRUE(loop.runUntil([&] { return heard('p') > 0; })) << "the fader did not follow";
        if (c.hide) {
            XUnmapWindow(d, window);
            XSync(d, False);
            EXPECT_TRUE(loop.runUntil([&] { return heard('e') == 1; }))
                << "the gesture did not end when the host hid its window";
        } else {
            view->removed();
        }
        const float atClose = volumeNow();
        XTestFakeButtonEvent(d, 1, False, 0);
        XSync(d, False);
        if (c.hide) {
            XMapWindow(d, window);
            XSync(d, False);
        } else {
            view->release();
            view = makeView(i, frame.get());
            ASSERT_EQ(attach(view, window), kResultOk);
        }
        Picture again;
        ASSERT_TRUE(loop.runUntil([&] {
            return takePicture(d, window, again) && again.share(probes.at("plate-voices")) > 0.05;
        })) << "the editor does not show again";
        EXPECT_TRUE(loop.runUntil([&] { return heard('e') == 1; })) << "the gesture never ended";
        EXPECT_EQ(volumeNow(), atClose) << "the gesture's end moved the fader";
        int thumbX = 0, thumbY = 0;
        ASSERT_TRUE(findNear(again, x, y + 10, probes.at("volume-thumb-face"), 40, thumbX, thumbY))
            << "no volume thumb after the reopen";
        // A pointer with no button, from the thumb down in small steps.
        const size_t callsBefore = handler.calls.size();
        FrameProbe probe;
        for (int k = 1; k <= 15; ++k) {
            XTestFakeMotionEvent(d, DefaultScreen(d), x, y + 4 * k, 0);
            XSync(d, False);
            const uint64_t turns = probe.turns();
            loop.runUntil([&] { return probe.turns() > turns + 2; });
        }
        const uint64_t turns = probe.turns();
        ASSERT_TRUE(loop.runUntil([&] { return probe.turns() > turns + 10; }));
        probe.stop();
        EXPECT_EQ(volumeNow(), atClose) << "a pointer with no button dragged the fader";
        EXPECT_EQ(heard('b'), 1) << "a new gesture began with no button";
        EXPECT_EQ(handler.calls.size(), callsBefore);
        Window root = 0, kid = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(d, DefaultRootWindow(d), &root, &kid, &rx, &ry, &wx, &wy, &mask);
        EXPECT_EQ(rx, x);
        EXPECT_EQ(ry, y + 60) << "the pointer is held in a lock";
        ASSERT_TRUE(takePicture(d, window, again));
        int tx = 0, ty = 0;
        EXPECT_TRUE(findNear(again, thumbX, thumbY, probes.at("volume-thumb-face"), 3, tx, ty))
            << "the thumb moved from " << thumbX << "," << thumbY;
        close(i);
    }
}

} // namespace

namespace {

using namespace mini_host;

qv::OstRoot* findOstRoot(qv::QVWidget* w) {
    if (auto* r = dynamic_cast<qv::OstRoot*>(w)) return r;
    for (qv::QVWidget* k = w->firstChild(); k; k = k->nextSibling())
        if (qv::OstRoot* r = findOstRoot(k)) return r;
    return nullptr;
}

// The notes the typing keyboard holds, read on the UI thread (-1: no editor).
int32_t typedNotesHeld() {
    int32_t held = -1;
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    for (uint16_t i = 0; i < env.uiContextCount(); ++i)
        if (qv::UIContext* c = env.uiContextAt(i))
            c->viewports().forEach([&](qv::Viewport& v) {
                if (qv::OstRoot* r = v.root ? findOstRoot(v.root) : nullptr) held = r->keyboard.heldCount();
            });
    return held;
}

float peakOf(const StereoOut<float>& out) {
    float peak = 0.0f;
    for (size_t k = 0; k < out.left.size(); ++k)
        peak = std::max({peak, std::fabs(out.left[k]), std::fabs(out.right[k])});
    return peak;
}

// The typing keyboard plays in the plug-in: with the pointer over the
// editor, whether the host gives its window the focus or the focus
// follows the pointer, a held A sounds, and the note ends when the editor
// loses the keyboard (the focus goes to another window of the host).
TEST_F(PanelTest, TypedKeysPlayAndEndWithTheKeyboardsFocus) {
    struct Case {
        const char* name;
        bool hostFocus;
        bool clickFirst; // a click in the editor before the host's focus
    } cases[] = {{"the host focuses its window", true, false},
                 {"a click in the editor, then the host focuses its window", true, true},
                 {"the editor lost the focus, then a click in it", false, true},
                 {"the focus follows the pointer", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance i;
        ASSERT_TRUE(i.start());
        RecordingHandler3 handler;
        ASSERT_NO_FATAL_FAILURE(open(i, handler));
        Display* d = host.display;
        const Window other = host.makeWindow(200, 100);
        XMoveWindow(d, other, 0, 600);
        // The pointer over the panel's wooden side, in small steps.
        const double scale = double(shown.w) / 2618.0;
        const int sx = int(40 * scale), sy = int(420 * scale);
        for (int k = 0; k <= 8; ++k) {
            XTestFakeMotionEvent(d, DefaultScreen(d), sx + 40 - 5 * k, sy, 0);
            XSync(d, False);
            loop.run(5);
        }
        if (c.clickFirst && !c.hostFocus) {
            // The editor had the focus and lost it to another window; the
            // host's window has it when the click comes.
            XSetInputFocus(d, Window(x11(view)->window()), RevertToParent, CurrentTime);
            XSync(d, False);
            FrameProbe had;
            ASSERT_TRUE(loop.runUntil([&] { return had.turns() > 10; }));
            had.stop();
            XSetInputFocus(d, other, RevertToParent, CurrentTime);
            XSync(d, False);
            FrameProbe lost;
            ASSERT_TRUE(loop.runUntil([&] { return lost.turns() > 10; }));
            lost.stop();
            XSetInputFocus(d, window, RevertToParent, CurrentTime);
            XSync(d, False);
        }
        if (c.clickFirst) {
            XTestFakeButtonEvent(d, 1, True, 0);
            XTestFakeButtonEvent(d, 1, False, 0);
            XSync(d, False);
            FrameProbe probe;
            ASSERT_TRUE(loop.runUntil([&] { return probe.turns() > 10; }));
            probe.stop();
        }
        if (!(c.clickFirst && !c.hostFocus))
            XSetInputFocus(d, c.hostFocus ? window : PointerRoot, RevertToParent, CurrentTime);
        XSync(d, False);
        {
            // The editor takes the focus change in before the key comes.
            FrameProbe settled;
            ASSERT_TRUE(loop.runUntil([&] { return settled.turns() > 10; }));
            settled.stop();
        }
        const KeyCode a = XKeysymToKeycode(d, XK_a);
        XTestFakeKeyEvent(d, a, True, 0);
        XSync(d, False);
        StereoOut<float> out(256);
        const bool sounds = loop.runUntil([&] {
            if (i.run(out, 256) != kResultOk) return false;
            return peakOf(out) > 1e-3f;
        });
        EXPECT_TRUE(sounds) << "a held A plays no note";
        int32_t held = -1;
        ASSERT_TRUE(askUIThread(
            loop, [] { return typedNotesHeld(); }, held));
        EXPECT_EQ(held, 1);
        XSetInputFocus(d, other, RevertToParent, CurrentTime);
        XSync(d, False);
        EXPECT_TRUE(loop.runUntil([&] {
            int32_t now = -1;
            return askUIThread(
                       loop, [] { return typedNotesHeld(); }, now) &&
                   now == 0;
        })) << "the note goes on after the editor lost the keyboard";
        XTestFakeKeyEvent(d, a, False, 0);
        XSync(d, False);
        XSetInputFocus(d, PointerRoot, RevertToParent, CurrentTime);
        XDestroyWindow(d, other);
        XSync(d, False);
        close(i);
    }
}

} // namespace

namespace {

using namespace mini_host;

struct KeysSwitchLook {
    bool found = false, on = false;
    jx::Rect rect{};
    std::string tip;
};

KeysSwitchLook lookAtKeysSwitch() {
    KeysSwitchLook look;
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    for (uint16_t i = 0; i < env.uiContextCount() && !look.found; ++i)
        if (qv::UIContext* c = env.uiContextAt(i))
            c->viewports().forEach([&](qv::Viewport& v) {
                qv::OstRoot* r = v.root ? findOstRoot(v.root) : nullptr;
                qv::QVWidget* t = r ? r->keyboard.target() : nullptr;
                if (!t || look.found) return;
                look.found = true;
                look.on = r->keyboard.enabled();
                look.rect = t->getRectInRoot();
                look.tip = std::string(qv::QVWidget::getTooltip(t).sv());
            });
    return look;
}

// The strip's typing-keyboard switch, clicked off with the pointer: the
// keyboard is off, the switch looks otherwise than when it was on (its
// icon lit, then dim) and its tip says which state it is in.
TEST_F(PanelTest, TheKeyboardSwitchShowsItsState) {
    Instance i;
    ASSERT_TRUE(i.start());
    RecordingHandler3 handler;
    ASSERT_NO_FATAL_FAILURE(open(i, handler));
    Display* d = host.display;
    KeysSwitchLook on;
    ASSERT_TRUE(askUIThread(
                    loop, [] { return lookAtKeysSwitch(); }, on) &&
                on.found)
        << "no keyboard switch";
    ASSERT_TRUE(on.on) << "the typing keyboard starts off";
    const jx::Rect& r = on.rect;
    Picture before, after;
    ASSERT_TRUE(takePicture(d, window, before));
    const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    for (int k = 0; k <= 8; ++k) {
        XTestFakeMotionEvent(d, DefaultScreen(d), cx - 40 + 5 * k, cy - 8 + k, 0);
        XSync(d, False);
        loop.run(5);
    }
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
    KeysSwitchLook off;
    ASSERT_TRUE(loop.runUntil([&] {
        return askUIThread(
                   loop, [] { return lookAtKeysSwitch(); }, off) &&
               off.found && !off.on;
    })) << "the click did not switch the typing keyboard off";
    // The pointer away, so that the hover look does not count.
    for (int k = 1; k <= 8; ++k) {
        XTestFakeMotionEvent(d, DefaultScreen(d), cx - 10 * k, cy - 10 * k, 0);
        XSync(d, False);
        loop.run(5);
    }
    // The switch's mark is a small glyph (some 10 x 6 pixels change at 96
    // DPI, a few less or more with the compiler's rounding of the glyph).
    constexpr size_t kSwitchChange = 10;
    size_t changed = 0;
    loop.runUntil([&] {
        if (!takePicture(d, window, after)) return false;
        changed = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                const uint32_t a = before.rgb[size_t(y) * size_t(before.w) + size_t(x)];
                const uint32_t b = after.rgb[size_t(y) * size_t(after.w) + size_t(x)];
                int dmax = 0;
                for (int s = 0; s < 24; s += 8)
                    dmax = std::max(dmax, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
                if (dmax > 40) ++changed;
            }
        return changed > kSwitchChange;
    });
    if (changed <= kSwitchChange) {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        before.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/keys-on.ppm");
        after.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/keys-off.ppm");
    }
    EXPECT_GT(changed, kSwitchChange) << "the switch looks the same on and off";
    EXPECT_NE(on.tip, off.tip) << "the switch's tip is the same on and off";
    close(i);
}

} // namespace
