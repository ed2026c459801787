// kmo_gui_shell [--gui-driver] [--layout FILE] [--css FILE] [--size WxH]
// [--windows N] [--veto-quit]: a small program that shows widgets from resource text, for
// the GUI driver's end-to-end tests. The main thread runs the X display; the
// framework UI thread runs the detached back end, whose application builds
// the main window's content, opens N - 1 further top-level windows (each in
// its own platform viewport, with a probe "viewport<k>_probe") and starts
// the GUI driver when "--gui-driver" is given. With --veto-quit the
// application refuses every close and quit question (QUIT still ends it).
// --css loads the file as an application sheet of the main root's style
// context.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/framework_backend.h"
#include "app/gui_driver_host.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "devtools/debug_window/debug_window_shortcuts.h"
#include "devtools/gui_driver/gui_driver.h"
#include "platform/backend_detached.h"
#include "platform/x11/x11_program.h"
#include "tools/gui_shell/shell_probe.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/widgets/windows/window.h"

namespace {

// The built-in layout: a vertical box with two probes, a clipping box whose
// content is taller than itself, and two windows.
constexpr const char* kBuiltInLayout = R"(QVBoxLayout
	id main
	axis y
	ShellProbe
		id probe
		lp
			width 200
			height 30
	ShellProbe
		id probe2
		lp
			width 200
			height 30
	QVBoxLayout
		id scroller
		axis y
		overflow scroll
		lp
			width 200
			height 60
		QVWidget
			lp
				width 200
				height 400
	QVWindow
		id window1
		text Window One
		lp
			width 200
			height 80
	QVWindow
		id window2
		text Window Two
		lp
			width 200
			height 80
)";

// The content of the further windows; %d is the window's number.
constexpr const char* kWindowLayout = R"(QVBoxLayout
	axis y
	ShellProbe
		id viewport%d_probe
		lp
			width 200
			height 30
)";

std::string gLayout = kBuiltInLayout;
std::string gSheet;
int gWindows = 1;
bool gVetoQuit = false;

// Window k (2 and up): a QVWindow "viewport<k>" titled "Viewport <k>" in a
// platform viewport of its own, found by SELECT_VIEWPORT id=viewport<k>.
void openFurtherWindow(qv::UIContext& context, int k) {
    const std::string id = "viewport" + std::to_string(k);
    auto* window = new qv::QVWindow();
    window->setId(QVID(id.c_str()));
    window->setText(jx::ImmutableString(("Viewport " + std::to_string(k)).c_str()));
    window->setRect({0, 0, 320, 200});
    char layout[256];
    std::snprintf(layout, sizeof layout, kWindowLayout, k);
    if (!qv::widgetsReader().loadResourceText(window, layout))
        std::fprintf(stderr, "kmo_gui_shell: window %d could not be built\n", k);
    qv::Viewport* viewport = context.viewports().createViewportForWindow(window, 0, nullptr, nullptr);
    if (!viewport) {
        std::fprintf(stderr, "kmo_gui_shell: window %d has no viewport\n", k);
        delete window;
        return;
    }
    viewport->lookupKey = int32_t(QVID(id.c_str()).value);
}

// The --css text as an application sheet (origin 400) of the root's context.
void loadApplicationSheet(qv::QVWidget& root) {
    if (gSheet.empty()) return;
    qv::StyleContext* context = root.styleNode.styleContext;
    if (!context) context = qv::QVWidget::defaultStyleContext();
    auto* engine = dynamic_cast<qv::css::EngineStyleContext*>(context);
    if (!engine || !qv::css::loadStyleSheetText(engine, gSheet, 400))
        std::fprintf(stderr, "kmo_gui_shell: the style sheet could not be loaded\n");
    root.invalidateStyle();
}

class ShellApp : public qv::BaseApplication {
public:
    void initialize() override {
        qv::UIContext* context = qv::currentUIContext();
        qv::Viewport* viewport = context ? context->viewports().getActiveViewport() : nullptr;
        if (viewport && viewport->root) {
            qv::QVWidget* content = viewport->root->getContentRoot();
            if (!qv::widgetsReader().loadResourceText(content ? content : viewport->root, gLayout))
                std::fprintf(stderr, "kmo_gui_shell: the layout could not be read\n");
            loadApplicationSheet(*viewport->root);
        }
        for (int k = 2; context && k <= gWindows; ++k) openFurtherWindow(*context, k);
        qv::GUIDriver::createIfRequested();
        qv::installDebugWindowShortcuts();
    }
    void stop() override { qv::stopGUIDriver(); }
    void onCloseRequest(int32_t, uint8_t& veto) override {
        if (gVetoQuit) veto = 1;
    }
};

class ShellFactory : public qv::ApplicationFactory {
public:
    qv::BaseApplication* create(int32_t) override { return new ShellApp(); }
};

bool readFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int width = 800, height = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc) {
            if (!readFile(argv[++i], gLayout)) {
                std::fprintf(stderr, "kmo_gui_shell: cannot read %s\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--css") == 0 && i + 1 < argc) {
            if (!readFile(argv[++i], gSheet)) {
                std::fprintf(stderr, "kmo_gui_shell: cannot read %s\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                std::fprintf(stderr, "kmo_gui_shell: --size wants WxH\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--windows") == 0 && i + 1 < argc) {
            gWindows = std::atoi(argv[++i]);
            if (gWindows < 1 || gWindows > 16) {
                std::fprintf(stderr, "kmo_gui_shell: --windows wants 1 to 16\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--veto-quit") == 0) {
            gVetoQuit = true;
        } else if (std::strcmp(argv[i], "--gui-driver") != 0) {
            std::fprintf(stderr,
                         "usage: kmo_gui_shell [--gui-driver] [--layout FILE] [--css FILE] [--size WxH]"
                         " [--windows N] [--veto-quit]\n");
            return 2;
        }
    }
    qv::installFrameworkLibraries();
    qv::addStartupWidgetBatch(&qv::registerShellWidgets);
    ShellFactory factory;
    qv::registerApplicationFactory(&factory);
    qv::FrameworkBackend framework(qv::ProcessEnv::instance());
    qv::setBackendFramework(&framework);
    qv::setInitialWindowSize(width, height);
    const int32_t result = qv::platform::x11::runX11Program(argc, argv, nullptr);
    qv::setBackendFramework(nullptr);
    qv::unregisterApplicationFactory(&factory);
    return result;
}
