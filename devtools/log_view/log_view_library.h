#pragma once
// The log view's part of the program's start: the widget type
// "QVLogWidget" for resource text (registered with the developer tools'
// widgets) and the hook by which the Log page finds the calling thread's
// UI context's memory log sink (the UI context lies above the developer
// tools).
namespace jx {
class LogSinkMemory;
}

namespace qv {

class WidgetFactoryRegistry;

struct LogViewHost {
    // The calling thread's UI context's sink; null without a context.
    jx::LogSinkMemory* (*contextLogSink)() = nullptr;
};

// Installs the host.
void installLogView(const LogViewHost& host);
// The host's sink, null without a host (a page then shows an empty log).
jx::LogSinkMemory* contextDebugLogSink();
// Registers "QVLogWidget"; part of the developer tools' batch.
void registerLogViewWidgets(WidgetFactoryRegistry& registry);

} // namespace qv
