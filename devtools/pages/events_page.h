#pragma once
// PageEventViewer: the "Events" page of the debug window. While it is
// visible it writes one line for each widget event that the application's
// widgets receive (pointer presses, releases and moves left out), into a
// log of its own; the debug tools' own widgets are never logged. "Pause"
// holds the log, "Clear" empties it and keeps the numbering.
#include <cstdint>

#include "base/logger.h"
#include "base/slot.h"
#include "ui/core/base_window.h"

namespace qv {

class QVLogWidget;

class PageEventViewer : public QVWindowPanel {
    QVOBJECT(PageEventViewer, QVWindowPanel)

public:
    PageEventViewer();
    ~PageEventViewer() override;

    bool onEvent(WidgetEvent& event) override;
    void onVisibilityChanged() override;

    // The event hook's callback; never changes `handled`.
    void onWidgetEvent(QVWidget* widget, const WidgetEvent& event, bool& handled);
    // Whether events of the widget may be logged: it has a parent, lies
    // outside the page and the debug window, and a viewport shows it.
    static bool acceptsWidget(const PageEventViewer* page, const QVWidget* widget);

    // The line logged for an event of `widget` numbered n.
    static jx::ImmutableString describeEvent(uint32_t n, const QVWidget* widget, const WidgetEvent& event);

    jx::Slot<QVWidget*, const WidgetEvent&, bool&> eventSlot;
    jx::Logger logger;
    jx::LogSinkMemory sink;
    QVLogWidget* log = nullptr;
    bool paused = false;
    uint32_t counter = 0;

private:
    void updateListening();
};

const char* eventsPageLayoutText();

} // namespace qv
