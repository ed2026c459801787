/*
 * Logs the widget events of the current context, one numbered line each, while the page is
 * visible. updateListening connects the slot to the context's event hook or takes it off; the
 * constructor and each visibility change call it. An event then passes through the filters of
 * onWidgetEvent, becomes text in describeEvent and goes through the logger and its sink to the log
 * widget. Widgets of the page itself and of debug windows are filtered out, so using the viewer
 * doesn't fill its own log.
 */
#include "devtools/pages/events_page.h"

#include <cstdio>
#include <string>

#include "base/c_numbers.h"
#include "base/string_builder.h"
#include "devtools/debug_window/debug_window.h"
#include "devtools/log_view/log_widget.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

// The code depends on the ids log, pause and clear.
constexpr const char kLayout[] = "WindowInfo\n"
                                 "\ttitle Events\n"
                                 "\tposition 180, 100\n"
                                 "\tsize 550, 430\n"
                                 "QVBoxLayout\n"
                                 "\tid outer_layout\n"
                                 "\taxis y\n"
                                 "\tdistribution gravity\n"
                                 "\tparent-background 1\n"
                                 "\tcross-axis-align start\n"
                                 "\tcss-class container-layout\n"
                                 "\tgravity all\n"
                                 "\tQVLogWidget\n"
                                 "\t\tid log\n"
                                 "\t\tpadding 10\n"
                                 "\t\tgravity all\n"
                                 "\tQVBoxLayout\n"
                                 "\t\tcss-class category-toolbar\n"
                                 "\t\tspacing 20\n"
                                 "\t\tgravity left right\n"
                                 "\t\tQVCheckBox\n"
                                 "\t\t\ttext Pause\n"
                                 "\t\t\tid pause\n"
                                 "\t\tQVBoxLayout\n"
                                 "\t\t\tmain-axis-align end\n"
                                 "\t\t\tQVButton\n"
                                 "\t\t\t\ttext Clear\n"
                                 "\t\t\t\tid clear\n"
                                 "\t\t\t\tlp\n"
                                 "\t\t\t\t\tpref-width 77\n";

constexpr int32_t kTextShown = 24;

// Never returns null, so the result can be appended to a string directly. The two key types named
// here get the same text as a type without a name.
const char* typeName(uint32_t type) {
    if (type == kEventKeyPressed || type == kEventKeyChar) return "[UNKNOWN]";
    const char* name = eventTypeName(type);
    return name ? name : "[UNKNOWN]";
}

} // namespace

const char* eventsPageLayoutText() {
    return kLayout;
}

PageEventViewer::PageEventViewer()
    : logger(jx::ImmutableString("EventLog"), jx::kLogTrace), sink(jx::kLogTrace) {
    // The callback must be set before updateListening, which may connect the slot at once.
    eventSlot.setCallback(this, &PageEventViewer::onWidgetEvent);
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    loadResourceText(kLayout);
    log = jx::typedObjectCast<QVLogWidget>(getWidget(QVID("log")));
    logger.addSink(&sink, false);
    if (log) log->setLogSink(&sink);
    updateListening();
}

// Events are cut off first, so none is logged during the teardown. The log widget must let go of
// the sink here, because the sink is a member and is destroyed before the base class destructor
// runs.
PageEventViewer::~PageEventViewer() {
    eventSlot.disconnect();
    if (log) log->setLogSink(nullptr);
    logger.removeSink(&sink);
}

bool PageEventViewer::onEvent(WidgetEvent& event) {
    const QVID target = event.target ? event.target->id : QVID();
    if (event.type == kEventChanged && target == QVID("pause")) {
        paused = event.target->getValue() != 0;
        return true;
    }
    if (event.type == kEventClick && target == QVID("clear")) {
        // The counter isn't reset, so numbering goes on after a clear.
        if (log) log->clear();
        return true;
    }
    return false;
}

void PageEventViewer::onVisibilityChanged() {
    QVWindowPanel::onVisibilityChanged();
    updateListening();
}

void PageEventViewer::updateListening() {
    const bool visible = getVisibility() == kVisible && opacity > 0;
    WidgetContext* context = WidgetContext::current();
    if (!visible || !context) {
        eventSlot.disconnect();
        return;
    }
    // Already connected to this context, so repeated calls change nothing.
    if (eventSlot.list() == &context->eventHook) return;
    context->eventHook.connect(eventSlot);
}

// Accepts a widget only if it has a parent, lies outside this page, any debug window and any event
// viewer, and its topmost ancestor belongs to a viewport of the current context.
bool PageEventViewer::acceptsWidget(const PageEventViewer* page, const QVWidget* widget) {
    if (!widget || !widget->parent) return false;
    if (isLogicalAncestorOf(page, widget)) return false;
    const QVWidget* top = widget;
    // The walk starts at the widget itself and leaves its root in top for the viewport lookup.
    for (const QVWidget* w = widget; w; w = w->parent) {
        if (w == page || w->isOfType<QVDebugWindow>() || w->isOfType<PageEventViewer>()) return false;
        top = w;
    }
    WidgetContext* context = WidgetContext::current();
    return context && context->viewports && context->viewports->getViewportOfWidget(top);
}

jx::ImmutableString PageEventViewer::describeEvent(uint32_t n, const QVWidget* widget,
                                                   const WidgetEvent& event) {
    // The id, text and value come from the target, but the class name is that of the widget
    // receiving the event.
    const QVWidget* target = event.target ? event.target : widget;
    std::string line = std::to_string(n) + ": " + typeName(event.type) + " (" + widget->getClassName() + ")";
    line += " id: ";
    if (target->id.value) line += "(unavailable)";
    if (event.refId) line += ", refId: (unavailable)";
    if (event.type == kEventChanged) {
        const jx::ImmutableString text = target->getText();
        const int32_t length = int32_t(text.size());
        char value[64];
        jx::snprintfC(value, sizeof value, ", value: %.2f ('", target->getValueDouble());
        line += value;
        // A text of 30 chars shows its first 24 and "..."; one of exactly 24 is shown whole.
        line.append(text.data(), size_t(length < kTextShown ? length : kTextShown));
        line += length > kTextShown ? "...')" : "')";
    }
    return jx::ImmutableString(jx::StringView(line.data(), line.size()));
}

void PageEventViewer::onWidgetEvent(QVWidget* widget, const WidgetEvent& event, bool&) {
    // Paused events don't advance the counter, so the numbers continue without a gap.
    if (paused) return;
    if (event.type == kEventMouseDown || event.type == kEventMouseUp || event.type == kEventMouseMove) return;
    if (!acceptsWidget(this, widget)) return;
    // The target can differ from the receiving widget, so it must pass the same test.
    if (event.target && event.target != widget && !acceptsWidget(this, event.target)) return;
    const jx::ImmutableString line = describeEvent(counter++, widget, event);
    // The line is passed as an argument, so a percent sign in a widget's text isn't read as a
    // format.
    logger.log(jx::kLogTrace, "%.*s", int(line.size()), line.data());
}

} // namespace qv
