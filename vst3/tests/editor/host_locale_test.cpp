// The editor in a host of the C locale: from the editor's opening to its
// closing nothing sets a locale in the host's process (the host's threads
// read theirs all along), and é typed on the keyboard still reaches the
// preset manager's search field, opened by a click on its strip button.
#include <atomic>
#include <clocale>
#include <memory>
#include <string>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "base/run_loop.h"
#include "editor_shell/ost_root.h"
#include "editor_shell/preset_manager.h"
#include "platform/x11/tests/host_locale_support.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
// Xlib last: its macros clash with the framework's names.
// clang-format off
#include "editor/editor_fixture.h"
#include <X11/keysym.h>
// clang-format on

namespace {

using namespace mini_host;

// What the test reads of the editor's tree, on the UI thread.
struct Seen {
    std::atomic<bool> done{false};
    std::atomic<bool> found{false}, focused{false};
    std::atomic<int> capX{0}, capY{0};
    std::string search; // written before done is set
};

qv::QVWidget* findWidget(qv::QVWidget* w, const QVID& cls) {
    if (w->hasClass(cls)) return w;
    for (qv::QVWidget* k = w->firstChild(); k; k = k->nextSibling())
        if (qv::QVWidget* f = findWidget(k, cls)) return f;
    return nullptr;
}

qv::OstRoot* findRoot(qv::QVWidget* w) {
    if (auto* r = dynamic_cast<qv::OstRoot*>(w)) return r;
    for (qv::QVWidget* k = w->firstChild(); k; k = k->nextSibling())
        if (qv::OstRoot* r = findRoot(k)) return r;
    return nullptr;
}

// The library button's centre, whether the search field has the focus and
// what it holds, read on the UI thread.
std::shared_ptr<Seen> look() {
    auto seen = std::make_shared<Seen>();
    qv::async::postToUIThread([seen] {
        qv::ProcessEnv& env = qv::ProcessEnv::instance();
        for (uint16_t i = 0; i < env.uiContextCount(); ++i)
            if (qv::UIContext* c = env.uiContextAt(i))
                c->viewports().forEach([&](qv::Viewport& v) {
                    qv::OstRoot* root = v.root ? findRoot(v.root) : nullptr;
                    if (!root || !root->presetManager || seen->found) return;
                    if (qv::QVWidget* icon = findWidget(root, QVID("qva-library"))) {
                        const jx::Rect r = icon->getRectInRoot();
                        seen->capX = r.x + r.width / 2;
                        seen->capY = r.y + r.height / 2;
                        seen->found = true;
                    }
                    qv::PresetManager& m = *root->presetManager;
                    seen->focused = qv::QVWidget::getFocusedWidget() == &m.searchField;
                    seen->search = std::string(m.searchField.getText().sv());
                });
        seen->done = true;
    });
    return seen;
}

TEST_F(EditorTest, AHostsCLocaleStaysAndTypedEAcuteReachesTheSearchField) {
    const std::string before = setlocale(LC_ALL, nullptr);
    ASSERT_EQ(before, "C");
    Display* d = host.display;
    // Mapped before the editor's connection reads the keymap.
    qv::test::ExtraKey eacute(DisplayString(d), XK_eacute);
    ASSERT_NE(eacute.keycode(), 0) << "no free keycode for é";
    qv::test::armLocaleSpy();
    {
        Instance i;
        ASSERT_TRUE(i.start());
        Window w = host.makeWindow(1200, 385);
        Frame frame(d, w, &loop);
        IPlugView* view = makeView(i, &frame);
        ASSERT_EQ(attach(view, w), kResultOk);
        std::shared_ptr<Seen> seen;
        ASSERT_TRUE(loop.runUntil([&] {
            if (!seen || seen->done) {
                if (seen && seen->found) return true;
                seen = look();
            }
            return false;
        })) << "no library button in the editor";
        // The pointer to the button in small steps, then a click.
        int sx = 0, sy = 0;
        Window child = 0;
        XTranslateCoordinates(d, Window(x11(view)->window()), DefaultRootWindow(d), seen->capX, seen->capY,
                              &sx, &sy, &child);
        for (int k = 0; k <= 10; ++k) {
            XTestFakeMotionEvent(d, DefaultScreen(d), sx - 30 + 3 * k, sy - 10 + k, 0);
            XSync(d, False);
            loop.run(5);
        }
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
        XSync(d, False);
        seen.reset();
        const bool focused = loop.runUntil([&] {
            if (!seen || seen->done) {
                if (seen && seen->focused) return true;
                seen = look();
            }
            return false;
        });
        ASSERT_TRUE(focused) << "the click opened no preset manager with its search field focused";
        XTestFakeKeyEvent(d, eacute.keycode(), True, 0);
        XTestFakeKeyEvent(d, eacute.keycode(), False, 0);
        XSync(d, False);
        seen.reset();
        const bool typed = loop.runUntil([&] {
            if (!seen || seen->done) {
                if (seen && seen->search == "\xC3\xA9") return true;
                seen = look();
            }
            return false;
        });
        EXPECT_TRUE(typed) << "the search field holds \"" << (seen && seen->done ? seen->search : "?")
                           << "\"";
        view->removed();
        view->release();
    }
    qv::test::disarmLocaleSpy();
    EXPECT_EQ(qv::test::localeSettings(), 0u) << "first: " << qv::test::firstLocaleSetting();
    EXPECT_EQ(std::string(setlocale(LC_ALL, nullptr)), before);
}

} // namespace
