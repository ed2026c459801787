#include "devtools/log_view/log_view_library.h"

#include "devtools/log_view/log_widget.h"

namespace qv {

namespace {
constinit LogViewHost gHost{};
} // namespace

void installLogView(const LogViewHost& host) {
    gHost = host;
}

jx::LogSinkMemory* contextDebugLogSink() {
    return gHost.contextLogSink ? gHost.contextLogSink() : nullptr;
}

void registerLogViewWidgets(WidgetFactoryRegistry& registry) {
    registerLogWidgetClass(registry);
}

} // namespace qv
