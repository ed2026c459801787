#pragma once
// Text selection across widgets. Every text widget that takes part is a
// TextSelectSource registered with a TextSelectArea; the area orders its
// sources by their place in the widget tree, keeps one selection that starts
// in one source at one offset and ends in another, tells every source which
// part of its own text is selected and produces the selected text for
// copying. The pointer side (press, drag, auto-scroll, release) is in
// text_select_drag.cpp; the widget that makes an area of a container is
// QVTextSelectArea (text_select_area.h).
//
// Offsets are byte offsets into the text a source answers from
// selectableText (by default its widget's text).
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"
#include "base/link_list.h"
#include "base/rect.h"
#include "ui/core/widget_listener.h"
#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;
class TextSelectArea;

class TextSelectSource : public jx::LinkOf<TextSelectSource> {
public:
    TextSelectSource() = default;
    TextSelectSource(const TextSelectSource&) = delete;
    TextSelectSource& operator=(const TextSelectSource&) = delete;
    // Leaves its area.
    virtual ~TextSelectSource();

    // The widget that shows the text.
    virtual QVWidget* getWidget() = 0;
    virtual void selectAll() = 0;
    virtual void clearSelection() = 0;
    // The byte offset at a point in the widget's coordinates, -1 for none.
    virtual int32_t offsetAtPoint(WidgetPoint p) = 0;
    // Selects from the offset to the end of the text.
    virtual void selectToEnd(int32_t offset) = 0;
    // Selects [min(a, b), max(a, b)].
    virtual void setSelectionRange(int32_t a, int32_t b) = 0;
    // The current selection; false with (-1, -1) when there is none.
    virtual bool getSelectionRange(int32_t& start, int32_t& end) = 0;
    virtual void onAreaDetached(TextSelectArea* /*area*/) {}
    virtual void onAreaAttached(TextSelectArea* /*area*/) {}
    // The text the offsets index; the widget's text unless a source shows
    // something else (a formatted text area answers its display text).
    virtual jx::ImmutableString selectableText();

    // Moves the source to another area (null: none).
    void setArea(TextSelectArea* newArea);
    // Joins the innermost open area of the thread (none when no area is
    // open); true when the source now has an area.
    bool attachToOpenArea();
    void leaveArea();
    // The area's select-all, copy and clear. Select-all answers whether the
    // area had an entry to select, copy whether text went to the clipboard,
    // clear whether there is an area; false without one, so the caller
    // falls back to its own handling.
    bool areaSelectAll();
    bool areaCopy();
    bool areaClearSelection();
    // Hands a local selection or press to the area; the area's answer
    // (false without an area, or when the area refused the press).
    bool notifySelection(int32_t start, int32_t end, bool extend);
    bool notifySelection(int32_t caret, bool extend) { return notifySelection(caret, caret, extend); }

    TextSelectArea* area = nullptr;
};

// One eligible source, as the area's entries hold it in tree order.
struct SelectAreaEntry {
    jx::Rect rect; // the source widget in root coordinates when collected
    WidgetSafePtrT<QVWidget> widget;
    TextSelectSource* source = nullptr;
};

class TextSelectArea : public WidgetListener {
public:
    enum : uint32_t { kModeClear = 1, kModeSelect = 2 };

    TextSelectArea() = default;
    ~TextSelectArea() override;

    // ---- listener of the area's own widget while a drag runs ----
    void onWidgetDelete(QVWidget* widget) override;
    bool onWidgetDying(QVWidget* widget) override;
    bool onWidgetInvokeEvent(QVWidget* widget, const WidgetEvent& event) override;

    // ---- the selection ----
    virtual jx::ImmutableString getSelectedText();
    // True when there was an entry to select.
    virtual bool selectAll();
    virtual void clearSelection();
    // True when the selected text went to the clipboard.
    virtual bool copy();
    virtual QVWidget* getWidget() = 0;
    virtual void setSelectionStart(int32_t index, TextSelectSource* source, int32_t pos, int32_t anchor);
    virtual void setSelectionEnd(int32_t index, TextSelectSource* source, int32_t pos);
    virtual void onSourceAdded(TextSelectSource* /*source*/) {}
    virtual void onSourceRemoved(TextSelectSource* /*source*/) {}
    virtual void onSelectionStarted(TextSelectSource* /*source*/, int32_t /*from*/, int32_t /*to*/,
                                    bool /*extend*/) {}
    virtual void onDragEnded() {}
    virtual void collectSources();
    // Pixels per frame for a pointer position beyond [min, max].
    virtual int32_t autoScrollSpeed(int32_t pos, int32_t min, int32_t max, int32_t dpi);

    bool hasSelection() const;
    void addSource(TextSelectSource* source);
    void removeSource(TextSelectSource* source);
    // Moves the end of the selection to a point (root coordinates) in a source.
    void extendTo(TextSelectSource* source, int32_t index, bool toBackward, WidgetPoint p);
    // A source hands a selection or press over; false while busy or when
    // the area did not take the pointer.
    bool beginSelectionFromSource(TextSelectSource* source, int32_t a, int32_t b, bool extend);
    // Whether an entry's source and widget may take part now.
    bool isEligible(const SelectAreaEntry& entry);
    bool isEligibleWidget(QVWidget* widget);

    // ---- the pointer (text_select_drag.cpp) ----
    // Whether the event was consumed.
    bool handleEvent(WidgetEvent& event);
    // Whether the area took over the pointer.
    bool beginSelection(TextSelectSource* source, int32_t from, int32_t to, bool extend);
    void dragTo(WidgetPoint p);
    int32_t entryAtPoint(WidgetPoint p, int32_t hint);
    // Whether the end source's chain scrolled.
    bool autoScroll(WidgetPoint pointer);
    void neighbourAncestors(int32_t index, QVWidget*& before, QVWidget*& after);
    // Opens the area for the sources laid out inside it (when the flag is set).
    void pushActive(bool flag);
    // The drag step after a layout pass, then the area closes.
    void updateDragSelection();
    // Ends a running drag: stops listening, tells the subclass, lets go of
    // the auto-scroll target.
    void endDrag();

    TextSelectSource* startSource = nullptr;
    TextSelectSource* endSource = nullptr;
    int32_t startPos = -1;
    int32_t anchorEnd = -1;
    int32_t endPos = -1;
    int32_t startIndex = -1;
    int32_t endIndex = -1;
    uint8_t backward = 0;
    WidgetSafePtrT<QVWidget> autoScrollTarget;
    std::vector<SelectAreaEntry> entries;
    jx::LinkListOf<TextSelectSource> sources;
    WidgetSafePtrT<QVWidget> pressTarget;
    uint32_t busy = 0;
    uint32_t mode = kModeSelect;
    uint8_t dragging = 0;
    uint8_t entriesRebuilt = 0;
    uint8_t sourcesChanged = 0;
    uint8_t dying = 0;
    uint8_t inLayoutStack = 0;
    uint8_t areaActive = 1;

protected:
    // The destructor's part that needs the subclass: derived areas call it
    // from their own destructor, while getWidget still answers.
    void shutDown();

private:
    void drainSources();
    void startListening();
    void stopListening();
    void finishDrag(bool clearWhenEmpty);
    void replayPress(WidgetPoint p);
    bool pointInSource(TextSelectSource* source, WidgetPoint p);
    QVWidget* listenedWidget_ = nullptr;
    bool shutDown_ = false;
};

// Calls f on every source of a list; a source may leave during the walk.
template <class F> void forEachTextSelectSource(jx::LinkListOf<TextSelectSource>& list, F f) {
    jx::LinkListIterator it(list);
    while (jx::Link* link = it.getAndStep()) f(TextSelectSource::elementOf(link));
}
// The bytes [from, to) of a text, both ends limited to its length.
jx::StringView selectedByteRange(jx::StringView text, int64_t from, int64_t to);

// The innermost open area of the calling thread, or null.
TextSelectArea* innermostOpenTextSelectArea();
// Puts text on the clipboard: the host's hook when one is installed, else
// the platform clipboard.
void copyTextToClipboard(jx::StringView text);
// The clipboard's text the same way round (UTF-8): the host's hook when one
// is installed, else the platform clipboard; empty when it holds no text,
// cannot be reached or holds more than maxBytes (the platform clipboard
// stops another program's transfer there).
jx::ImmutableString readTextFromClipboard(size_t maxBytes);
// The length of the current frame in seconds.
double widgetFrameDeltaTime();

} // namespace qv
