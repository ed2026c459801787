// GUI driver command files of any bytes: the language's readers stay within
// their text, every JSON string they write is valid, and the driver reads,
// runs and answers the file without crashing. The driver works over a fake
// program in a private temporary folder: a widget context with a viewport
// and a widget, whose input queue is drained after each file, so injected
// input reaches the widget core.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "devtools/gui_driver/command_language.h"
#include "devtools/gui_driver/gui_driver.h"
#include "devtools/gui_driver/tests/fake_driver_host.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"

namespace {

using namespace qv;

using FuzzHost = qv::test::FakeDriverHost;

// The program's widget core: one viewport whose root holds a widget.
struct FuzzProgram {
    FuzzProgram() {
        scoped.context.core = &core;
        scoped.context.viewports = &viewports;
        core.contexts.push_back(&scoped.context);
        Viewport* main = viewports.allocateViewport();
        main->width = main->frameWidth = 400;
        main->height = main->frameHeight = 300;
        main->root->setRect({0, 0, 400, 300});
        viewports.setActiveViewport(main->id);
        auto* widget = new QVWidget();
        widget->flags |= QVWidget::kFocusable;
        widget->setId(QVID("probe"));
        main->root->insertChild(widget, 0, nullptr, 0);
        widget->setRect({10, 10, 100, 30});
    }
    Core core;
    ScopedWidgetContext scoped;
    ViewportManager viewports{&scoped.context};
};

void checkJson(jx::StringView text) {
    jx::ByteBuffer out;
    appendJsonString(out, text);
    for (int32_t i = 0; i < out.length(); ++i)
        if (static_cast<unsigned char>(out.data()[i]) < 32) std::abort();
}

void checkLanguage(jx::StringView line) {
    jx::StringView rest = line;
    while (true) {
        const jx::StringView word = nextWord(rest);
        if (word.empty()) break;
        if (word.data() < line.data() || word.end() > line.end()) std::abort();
        (void)parseKeyName(word);
        (void)parseModifiers(word);
        (void)parseDriverInteger(word);
        (void)parseDriverReal(word);
    }
    for (const char* key : {"id", "by", "val", "nth", "id_hash"}) {
        const jx::StringView value = findOption(line, key);
        if (!value.empty() && (value.data() < line.data() || value.end() > line.end())) std::abort();
    }
    checkJson(line);
}

FuzzHost& host() {
    static FuzzHost* h = [] {
        static std::string dir = "/tmp/qv2-fuzz-" + std::to_string(getpid());
        setenv("QV2_GUI_DRIVER_DIR", dir.c_str(), 1);
        auto* made = new FuzzHost();
        made->closeQuits = false;
        static FuzzProgram* program = new FuzzProgram();
        made->context = &program->scoped.context;
        setGUIDriverHost(made);
        atexit([] {
            if (GUIDriver* driver = GUIDriver::instance()) {
                driver->folder().removeFile(driver->responseName());
                driver->folder().removeFile(driver->commandName());
            }
            GUIDriver::destroyInstance();
            rmdir((dir + "/qv2_apps").c_str());
            rmdir(dir.c_str());
        });
        return made;
    }();
    return *h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const jx::StringView text(reinterpret_cast<const char*>(data), size);
    checkLanguage(text);
    FuzzHost& h = host();
    GUIDriver* driver = GUIDriver::instance();
    if (driver && driver->isEnding()) {
        GUIDriver::destroyInstance();
        driver = nullptr;
        h.ending = false;
    }
    if (!driver) driver = GUIDriver::createIfRequested();
    if (!driver) std::abort();
    driver->monotonicClock = [] { return int64_t(1) << 40; };
    if (size == 0) return 0;
    driver->folder().writeFile(driver->commandName(), data, int64_t(size));
    for (int frame = 0; frame < 4; ++frame) {
        h.context->core->drainInputQueue();
        h.perFrame.emit();
    }
    h.context->core->drainInputQueue();
    h.log.clear();
    driver->folder().removeFile(driver->commandName());
    return 0;
}
