/*
 * Builds the log page from a resource text, connects its log widget to the context's debug log
 * sink and handles the two toolbar controls. Widgets are found by the ids in that text, so the ids
 * there and in the code have to agree. Events the page does not handle go on to QVWindowPanel.
 */
#include "devtools/log_view/log_page.h"

#include "base/animation_manager.h"
#include "devtools/log_view/log_view_library.h"
#include "devtools/log_view/log_widget.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

// Nesting is given by the tabs, so each line's depth decides which widget it belongs to. The ids
// log, clear and wrap are looked up below. The wrap toggle starts with value 1.
constexpr const char kLayout[] = "WindowInfo\n"
                                 "\ttitle Debug Log\n"
                                 "\tposition 180, 100\n"
                                 "\tsize 550, 430\n"
                                 "QVBoxLayout\n"
                                 "\taxis y\n"
                                 "\tdistribution available\n"
                                 "\tcss-class container-layout\n"
                                 "\tgravity all\n"
                                 "\tQVBoxLayout\n"
                                 "\t\tgravity all\n"
                                 "\t\tQVLogWidget\n"
                                 "\t\t\tid log\n"
                                 "\t\t\treadonly 1\n"
                                 "\t\t\tlp\n"
                                 "\t\t\t\tpref-width 535\n"
                                 "\t\t\t\tpref-height 227\n"
                                 "\tQVBoxLayout\n"
                                 "\t\tcss-class toolbar\n"
                                 "\t\tspacing 10\n"
                                 "\t\tgravity left right\n"
                                 "\t\tQVComboBox\n"
                                 "\t\t\ttext Debug\n"
                                 "\t\t\tlp\n"
                                 "\t\t\t\tpref-width 137\n"
                                 "\t\t\ttext-align left\n"
                                 "\t\tQVBoxLayout\n"
                                 "\t\t\tmain-axis-align start\n"
                                 "\t\t\tQVButton\n"
                                 "\t\t\t\ttext Clear\n"
                                 "\t\t\t\tid clear\n"
                                 "\t\tQVBoxLayout\n"
                                 "\t\t\tmain-axis-align end\n"
                                 "\t\t\tQVButton\n"
                                 "\t\t\t\ttext Wrap\n"
                                 "\t\t\t\tid wrap\n"
                                 "\t\t\t\ttoggle-mode true\n"
                                 "\t\t\t\tcss-class group-button\n"
                                 "\t\t\t\tvalue 1\n";

} // namespace

const char* debugLogPageLayoutText() {
    return kLayout;
}

PageDebugLog::PageDebugLog() {
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    loadResourceText(kLayout);
    // Declared after the layout is loaded and alive until the constructor ends, so the sink is
    // attached within this scope.
    InstantAnimationScope instant(animationManagerIfAny() != nullptr);
    // The lookup needs the widgets created by loadResourceText. If the id is absent or names
    // another class, log stays null, which is why each use tests it.
    log = jx::typedObjectCast<QVLogWidget>(getWidget(QVID("log")));
    if (log) log->setLogSink(contextDebugLogSink());
}

PageDebugLog::~PageDebugLog() = default;

bool PageDebugLog::onEvent(WidgetEvent& event) {
    // An event without a target gets an empty id, matches neither control and reaches the base
    // class.
    const QVID target = event.target ? event.target->id : QVID();
    if (event.type == kEventClick && target == QVID("clear")) {
        if (log) log->clear();
        return true;
    }
    if (event.type == kEventChanged && target == QVID("wrap")) {
        // Wrap follows the toggle's value after the change: any nonzero value turns it on.
        if (log) log->setWordWrap(event.target->getValue() != 0);
        return true;
    }
    return QVWindowPanel::onEvent(event);
}

// The caller receives a newly allocated page on each call; no pointer to it is kept here.
PageDebugLog* createLogPage() {
    return new PageDebugLog;
}

} // namespace qv
