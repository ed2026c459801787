#pragma once
// QVLogWidgetSearchBox: the find bar of a log widget. A strip that slides
// down over the top of the log with a find field, a match counter, a
// match-case toggle and previous, next and close buttons; it turns input
// into calls on the log's search and shows where the current match lies
// among all matches.
#include <cstdint>

#include "ui/core/widget.h"

namespace qv {

class QVLogWidget;
class QVToggleContainer;
class QVEditField;
class QVLabel;
class QVBoxLayout;

class QVLogWidgetSearchBox : public QVWidget {
    QVOBJECT(QVLogWidgetSearchBox, QVWidget)

public:
    explicit QVLogWidgetSearchBox(QVLogWidget* owner);
    ~QVLogWidgetSearchBox() override;

    // Open: searches the field's text, slides the drawer open, focuses the
    // field and selects its text. Closed: slides it shut, drops the
    // search and gives the focus back to the log.
    void setOpen(bool open);
    void close() { setOpen(false); }
    void runSearch();
    void next();
    void previous();
    // The "layout" box's preferred size under a 30000 x 30000 constraint.
    WidgetSize preferredSize();
    void updateCounter();

    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;

    // The key value of a key press: the character, else letters and
    // digits for their key codes, else 0x80000000 | key code; with the
    // modifiers in the high 32 bits.
    static uint64_t keyValue(const WidgetEvent& event);

    QVToggleContainer* drawer = nullptr;
    QVLogWidget* owner = nullptr;
    QVEditField* findField = nullptr;
    QVLabel* counter = nullptr;
    QVBoxLayout* searchWindow = nullptr;
    int32_t shownCount = 0;
    int32_t shownCurrent = -1;
    bool matchCase = false;
};

} // namespace qv
