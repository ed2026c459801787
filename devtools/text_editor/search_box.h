#pragma once
// The text editor's find bar: a drawer across the top of the editor with a
// find field, a match counter, a match-case toggle and buttons for the
// previous match, the next match and closing. Every occurrence of the
// typed text is found in the editor's document and painted by a marker
// highlighter linked into the document while the bar is open; one match
// at a time is selected. Three custom CSS properties colour the matches:
//   --text-editor-line-highlight-background         the caret line band
//   --text-editor-find-highlight-background         every match
//   --text-editor-find-highlight-background-active  the match holding the caret
// UI thread only.
#include <cstdint>

#include "base/immutable_string.h"
#include "base/slot.h"
#include "devtools/text_editor/decorators.h"
#include "ui/core/widget.h"

namespace qv {

class QVTextEditor;
class SearchState;

// The matches of a search state are its markers; it repaints them and
// follows the caret.
class SearchMarkerHighlighter : public decorators::AbstractMarkerHighlighter {
public:
    explicit SearchMarkerHighlighter(SearchState& state) : AbstractMarkerHighlighter(0, 0, 0), state(state) {}
    void onCaretMoved(StyleEdit& doc) override;
    void onStyleChanged(StyleEdit& doc, QVWidget* widget) override;
    // Searches again for the stored query; the current index is kept.
    void findMarkers(StyleEdit& doc) override;
    // The three colours from a widget's custom properties, the current ones as fallback.
    void readColours(const QVWidget& widget);

    SearchState& state;
};

class SearchState {
public:
    explicit SearchState(QVTextEditor* editor) : editor(editor), highlighter(*this) {}
    SearchState(const SearchState&) = delete;
    SearchState& operator=(const SearchState&) = delete;

    // Finds every occurrence of the query in the editor's document, block
    // by block, never overlapping; the current index is clamped into the
    // new count (-1 without matches), so it always names a match.
    void search(const jx::ImmutableString& text);
    // Forgets the anchor, the stored caret and the matches (the count stays).
    void reset();
    // Selects match i, leaves the caret at its end and scrolls to it.
    void selectMatch(int32_t i);
    const std::vector<decorators::TextMarker>& matches() const { return highlighter.markers(); }
    bool hasMatches() const { return !matches().empty(); }

    // Invoked when the matches or the current match change.
    jx::SlotList<> changed;
    jx::ImmutableString query;
    // Document offset where an incremental search starts; -1 none.
    int32_t anchor = -1;
    // The caret's document offset the last selected match left; -1 none.
    int32_t storedCaret = -1;
    int32_t count = 0;
    int32_t current = -1;
    bool matchCase = false;
    QVTextEditor* editor;
    SearchMarkerHighlighter highlighter;
};

class SearchBox : public QVWidget {
    QVOBJECT(SearchBox, QVWidget)

public:
    explicit SearchBox(QVTextEditor* editor);
    ~SearchBox() override;

    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;

    // true: links the highlighter, searches again, opens the drawer and
    // focuses the find field with its text selected; false: closes.
    void open(bool on);
    // Closes the drawer, resets the search, unlinks the highlighter and
    // gives the editor focus.
    void close();
    void findNext();
    void findPrevious();
    // After the find text, the match-case toggle or opening changed.
    void research();
    void markCounterDirty();
    void updateCounter();
    // The inner layout's preferred size without bounds.
    WidgetSize layoutSize();
    bool isOpen() const;

    SearchState state;
    QVTextEditor* editor;
    QVWidget* toggle = nullptr;
    QVWidget* find = nullptr;
    QVWidget* counter = nullptr;
    QVWidget* layout = nullptr;
    jx::Slot<> slot;
    int32_t shownCount = 0, shownCurrent = -1;
    bool counterDirty = false;

private:
    void unlinkHighlighter();
};

} // namespace qv
