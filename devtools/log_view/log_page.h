#pragma once
// PageDebugLog: the "Log" page of the debug window. A log widget over the
// UI context's own memory log sink, so everything logged on that context
// can be read, searched, selected and copied in the program, and a
// toolbar below it that clears the view (not the sink) and switches word
// wrap.
#include "ui/core/base_window.h"

namespace qv {

class QVLogWidget;

class PageDebugLog : public QVWindowPanel {
    QVOBJECT(PageDebugLog, QVWindowPanel)

public:
    PageDebugLog();
    ~PageDebugLog() override;

    bool onEvent(WidgetEvent& event) override;

    QVLogWidget* log = nullptr;
};

// The page's resource text (its "WindowInfo" gives the title, position and
// size used when it is shown as a window of its own).
const char* debugLogPageLayoutText();
// A new page for the debug window's "Log" tab.
PageDebugLog* createLogPage();

} // namespace qv
