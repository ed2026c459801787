// The GUI driver's cost: the idle poll of a frame without a command file,
// and QUERY_TREE over 1000 widgets from reading the command file to the
// renamed reply.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "devtools/gui_driver/gui_driver.h"
#include "devtools/gui_driver/tests/fake_driver_host.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"

namespace {

using namespace qv;

// Wires a driver to a fake host and a viewport manager of its own, so each benchmark builds one
// and drives frames through host.perFrame. Member order matters: viewports takes the address of
// scoped.context, so scoped is declared before it and destroyed after it.
struct Program {
    Program() : viewports(&scoped.context) {
        // The private folder lives in the runtime folder (a tmpfs) when there is one.
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        std::string pattern = std::string(runtime && *runtime ? runtime : "/tmp") + "/qv2-bench-XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of
        // pattern, and dir keeps a copy of the resulting path for the cleanup.
        dir = mkdtemp(pattern.data());
        setenv("QV2_GUI_DRIVER_DIR", dir.c_str(), 1);
        scoped.context.core = &core;
        scoped.context.viewports = &viewports;
        Viewport* main = viewports.allocateViewport();
        viewports.setActiveViewport(main->id);
        root = main->root;
        host.context = &scoped.context;
        host.fakeClock = false;
        setGUIDriverHost(&host);
        driver = GUIDriver::createIfRequested();
    }
    // The driver goes first, while the host and the widgets still exist; the global host pointer
    // is cleared before the host member dies.
    ~Program() {
        GUIDriver::destroyInstance();
        setGUIDriverHost(nullptr);
        viewports.destroyAll();
        // The context outlives the manager, so it must not keep a pointer to it.
        scoped.context.viewports = nullptr;
        if (system(("rm -rf '" + dir + "'").c_str()) != 0) std::fprintf(stderr, "cleanup failed\n");
    }
    Core core;
    ScopedWidgetContext scoped;
    ViewportManager viewports;
    test::FakeDriverHost host;
    QVWidget* root = nullptr;
    GUIDriver* driver = nullptr;
    std::string dir;
};

void BM_IdlePoll(benchmark::State& state) {
    Program program;
    if (!program.driver) {
        state.SkipWithError("no driver");
        return;
    }
    for (auto _ : state) program.host.perFrame.emit();
}
BENCHMARK(BM_IdlePoll);

void BM_QueryTree1000(benchmark::State& state) {
    Program program;
    if (!program.driver || !program.root) {
        state.SkipWithError("no driver");
        return;
    }
    // 10 groups plus 10 * 99 leaves make 1000 widgets besides the root. The ids are distinct:
    // group 0 holds w0 to w98, group 1 w100 to w198, the last leaf is w998.
    for (int i = 0; i < 10; ++i) {
        auto* group = new QVWidget();
        program.root->insertChild(group, 0, nullptr, 0);
        for (int j = 0; j < 99; ++j) {
            auto* leaf = new QVWidget();
            group->insertChild(leaf, 0, nullptr, 0);
            leaf->setId(QVID(("w" + std::to_string(i * 100 + j)).c_str()));
        }
    }
    const char command[] = "#req 1\nQUERY_TREE\n";
    for (auto _ : state) {
        // The client's write is not the driver's cost.
        state.PauseTiming();
        // The size leaves out the terminating null, so the file ends with the newline.
        program.driver->folder().writeFile(program.driver->commandName(), command, sizeof command - 1);
        state.ResumeTiming();
        program.host.perFrame.emit();
    }
}
BENCHMARK(BM_QueryTree1000);

} // namespace

BENCHMARK_MAIN();
