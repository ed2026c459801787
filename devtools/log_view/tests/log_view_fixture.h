#pragma once
// The log view tests' fixture: the standard widgets' context with the
// text, list, menu and log widget types registered, DejaVu Sans as the
// font, an in-memory clipboard, and a memory log sink on the fixture's
// message queue (records reach it when the queue is processed, as on the
// UI thread).
#include <gtest/gtest.h>

#include <string>

#include "base/logger.h"
#include "base/process_services.h"
#include "devtools/log_view/log_view_library.h"
#include "devtools/log_view/log_widget.h"
#include "ui/lists/lists_library.h"
#include "ui/menus/menus_library.h"
#include "ui/text/label.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/tests/text_select_support.h"
#include "ui/text/text_area.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {

// The fonts outlive every widget of the fixture (menus on the root too).
struct LogViewFonts {
    LabelFonts fonts;
};

class LogViewTest : public LogViewFonts, public StandardWidgetsTest {
protected:
    LogViewTest() : sink(&queue, 1) {
        registerTextWidgetClasses(processWidgetFactories());
        registerListWidgets(processWidgetFactories());
        registerMenuWidgets(processWidgetFactories());
        registerLogViewWidgets(processWidgetFactories());
        setThreadUIConfig(&ctx().config);
        fontsOpen = fonts.open();
    }
    ~LogViewTest() override {
        dropLog();
        setThreadUIConfig(nullptr);
    }
    void dropLog() {
        if (!log) return;
        panel->removeChild(log, 0);
        delete log;
        log = nullptr;
    }
    QVLogWidget* makeLog(int32_t w = 400, int32_t h = 300) {
        log = new QVLogWidget;
        panel->insertChild(log, 0, nullptr, 0);
        log->setRect({0, 0, w, h});
        log->setLogSink(&sink);
        layout();
        return log;
    }
    void write(jx::LogLevel level, const std::string& text) {
        sink.write(
            jx::LogRecord{{}, jx::ImmutableString(jx::StringView(text.data(), text.size())), -1, -1, level});
    }
    void writeInfo(int32_t n, const std::string& prefix = "line ") {
        for (int32_t i = 0; i < n; ++i) write(jx::kLogInfo, prefix + std::to_string(i));
        deliver();
    }
    void deliver() { queue.processMessages(); }
    // A frame's layout: stale fonts resolved, then the tree laid out.
    void layout() {
        root()->resolveFont();
        root()->layoutWindowTree();
    }
    // Lays out a few times, as frames would.
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) layout();
    }
    QVVirtualListRow* rowWidget(int32_t row) const { return log->rowContainer.rowWidgetAt(row); }
    QVTextArea* rowArea(int32_t row) const {
        QVVirtualListRow* r = rowWidget(row);
        return r ? jx::typedObjectCast<QVTextArea>(r->firstChild()) : nullptr;
    }
    std::string rowText(int32_t row) const {
        QVTextArea* a = rowArea(row);
        return a ? std::string(a->getText().sv()) : "<not realised>";
    }
    // The row's top in the visible area.
    int32_t topOf(int32_t row) const {
        QVVirtualListRow* r = rowWidget(row);
        return r ? log->rowContainer.rowOffset + r->rect.y : -99999;
    }

    jx::LogSinkMemory sink;
    MemoryClipboard clipboard;
    bool fontsOpen = false;
    QVLogWidget* log = nullptr;
};

#define LOG_VIEW_NEEDS_FONTS()                                                                               \
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed"

} // namespace qv::test
