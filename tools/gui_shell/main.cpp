// kmo_gui_shell [--gui-driver] [--layout FILE] [--size WxH]: a small program
// that shows widgets from resource text in one window, for the GUI driver's
// end-to-end tests. The main thread runs the X display; the framework UI
// thread runs the detached back end, whose application builds the window's
// content and starts the GUI driver when "--gui-driver" is given.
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
#include "devtools/gui_driver/gui_driver.h"
#include "platform/backend_detached.h"
#include "platform/x11/x11_program.h"
#include "tools/gui_shell/shell_probe.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"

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
		overflow clip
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

std::string gLayout = kBuiltInLayout;

class ShellApp : public qv::BaseApplication {
public:
    void initialize() override {
        qv::UIContext* context = qv::currentUIContext();
        qv::Viewport* viewport = context ? context->viewports().getActiveViewport() : nullptr;
        if (viewport && viewport->root) {
            qv::QVWidget* content = viewport->root->getContentRoot();
            if (!qv::widgetsReader().loadResourceText(content ? content : viewport->root, gLayout))
                std::fprintf(stderr, "kmo_gui_shell: the layout could not be read\n");
        }
        qv::GUIDriver::createIfRequested();
    }
    void stop() override { qv::stopGUIDriver(); }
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
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                std::fprintf(stderr, "kmo_gui_shell: --size wants WxH\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--gui-driver") != 0) {
            std::fprintf(stderr, "usage: kmo_gui_shell [--gui-driver] [--layout FILE] [--size WxH]\n");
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
