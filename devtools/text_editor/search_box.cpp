#include "devtools/text_editor/search_box.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/node_tree.h"
#include "base/text_functions.h"
#include "devtools/resources/search_bar_layout.h"
#include "devtools/text_editor/text_editor.h"
#include "ui/core/widget_event.h"
#include "ui/creation/widgets_reader.h"

namespace qv {

namespace {

constexpr const char* kLineBand = "--text-editor-line-highlight-background";
constexpr const char* kMatch = "--text-editor-find-highlight-background";
constexpr const char* kActiveMatch = "--text-editor-find-highlight-background-active";

// The first occurrence of needle in text at or after from; npos when none.
size_t findIn(const std::string& text, const jx::ImmutableString& needle, size_t from, bool matchCase) {
    if (matchCase) return text.find(needle.c_str(), from, needle.size());
    if (from > text.size()) return std::string::npos;
    const char* hit = jx::findIgnoreCase(text.c_str() + from, needle.c_str());
    return hit ? size_t(hit - text.c_str()) : std::string::npos;
}

// Index of the first match whose start (or end) offset is at or after c; size when none.
size_t firstAtOrAfter(const std::vector<decorators::TextMarker>& m, int32_t c, bool byEnd) {
    for (size_t i = 0; i < m.size(); ++i) {
        const int32_t at =
            byEnd ? m[i].documentOffset + (m[i].end.offset - m[i].start.offset) : m[i].documentOffset;
        if (at >= c) return i;
    }
    return m.size();
}

} // namespace

// ---- the highlighter --------------------------------------------------------------------------

void SearchMarkerHighlighter::readColours(const QVWidget& widget) {
    lineHighlightColour = widget.getStyleLength(kLineBand, lineHighlightColour);
    markerColour = widget.getStyleLength(kMatch, markerColour);
    activeMarkerColour = widget.getStyleLength(kActiveMatch, activeMarkerColour);
}

void SearchMarkerHighlighter::onStyleChanged(StyleEdit&, QVWidget* widget) {
    if (widget) readColours(*widget);
}

void SearchMarkerHighlighter::findMarkers(StyleEdit&) {
    state.search(state.query);
}

void SearchMarkerHighlighter::onCaretMoved(StyleEdit& doc) {
    const auto& m = markers();
    if (state.query.empty() || m.empty() || !doc.caret.block) return;
    const int32_t c = doc.caretOffset();
    // The current match still holds the caret (it was just selected, and a
    // neighbour may start where it ends): it stays current.
    if (state.current >= 0 && size_t(state.current) < m.size()) {
        const auto& cur = m[size_t(state.current)];
        if (cur.documentOffset <= c && c <= cur.documentOffset + (cur.end.offset - cur.start.offset)) return;
    }
    const auto after =
        std::upper_bound(m.begin(), m.end(), c, [](int32_t offset, const decorators::TextMarker& t) {
            return offset < t.documentOffset;
        });
    const int32_t index = after == m.begin() ? 0 : int32_t(after - m.begin()) - 1;
    if (index == state.current) return;
    state.current = index;
    state.changed.emit();
}

// ---- the state --------------------------------------------------------------------------------

void SearchState::search(const jx::ImmutableString& text) {
    const bool hadMatches = hasMatches() || count > 0;
    highlighter.clearMarkers();
    query = text;
    count = 0;
    StyleEdit* doc = editor ? &editor->document : nullptr;
    if (doc && !query.empty()) {
        int32_t blockStart = 0;
        for (TextBlock* b = doc->firstBlock(); b; b = b->next()) {
            for (size_t at = findIn(b->text, query, 0, matchCase); at != std::string::npos;
                 at = findIn(b->text, query, at + query.size(), matchCase)) {
                if (highlighter.appendMarker(*doc, b, int32_t(at), int32_t(query.size()),
                                             blockStart + int32_t(at)))
                    ++count;
            }
            blockStart += b->length();
        }
    }
    // The current match always names one that exists.
    current = count == 0 ? -1 : std::clamp(current, 0, count - 1);
    if (count > 0 || hadMatches) changed.emit();
}

void SearchState::reset() {
    const bool hadMatches = hasMatches();
    anchor = -1;
    storedCaret = -1;
    highlighter.clearMarkers();
    if (hadMatches) changed.emit();
}

void SearchState::selectMatch(int32_t i) {
    if (!editor || i < 0 || size_t(i) >= matches().size()) return;
    const decorators::TextMarker m = matches()[size_t(i)];
    StyleEdit& doc = editor->document;
    current = i;
    const int32_t end = m.documentOffset + (m.end.offset - m.start.offset);
    doc.invalidateSelection();
    doc.selectionStart = m.start;
    doc.selectionEnd = m.end;
    doc.caret = m.end;
    storedCaret = end;
    anchor = end;
    doc.updateCaretPosition();
    doc.normalizeSelection();
    doc.invalidateSelection();
    doc.scrollToCaret();
    editor->reportCaretChange(true);
    changed.emit();
}

// ---- the box ----------------------------------------------------------------------------------

SearchBox::SearchBox(QVTextEditor* owner) : state(owner), editor(owner) {
    if (editor) state.highlighter.readColours(*editor);
    std::unique_ptr<QVNode> root(QVNode::create(jx::StringView("")));
    if (root && root->readData(jx::StringView(searchBarLayoutText()), QVNode::kReadStrict))
        widgetsReader().inflateChildren(this, root.get(), nullptr);
    toggle = getWidget(QVID("toggle"));
    find = getWidget(QVID("find"));
    counter = getWidget(QVID("count"));
    layout = getWidget(QVID("layout"));
    flags |= kIgnoreDirectInput;
    slot.setCallback(this, &SearchBox::markCounterDirty);
    state.changed.connect(slot);
}

SearchBox::~SearchBox() {
    unlinkHighlighter();
    slot.disconnect();
}

void SearchBox::unlinkHighlighter() {
    if (editor && state.highlighter.isLinked()) editor->document.removeSyntaxHighlighter(&state.highlighter);
}

bool SearchBox::isOpen() const {
    return toggle && toggle->getValue() == 1;
}

void SearchBox::open(bool on) {
    if (!on) return close();
    if (editor && !state.highlighter.isLinked()) {
        // Made before the editor had a style; the sheet's colours are read now.
        state.highlighter.readColours(*editor);
        editor->document.addSyntaxHighlighter(&state.highlighter, false);
    }
    research();
    if (toggle) toggle->setValue(1);
    if (find) {
        setFocusedWidget(find, 0);
        if (auto* field = jx::typedObjectCast<QVEditFieldCustom>(find)) field->selectAll();
    }
}

void SearchBox::close() {
    if (toggle) toggle->setValue(0);
    state.reset();
    unlinkHighlighter();
    if (editor) setFocusedWidget(editor, 0);
}

void SearchBox::findNext() {
    if (!editor || !state.hasMatches()) return;
    const size_t i = firstAtOrAfter(state.matches(), editor->document.caretOffset(), false);
    state.selectMatch(i < state.matches().size() ? int32_t(i) : 0);
    updateCounter();
}

void SearchBox::findPrevious() {
    if (!editor || !state.hasMatches()) return;
    const auto& m = state.matches();
    const size_t i = firstAtOrAfter(m, editor->document.caretOffset(), true);
    state.selectMatch(i == 0 || i == m.size() ? int32_t(m.size()) - 1 : int32_t(i) - 1);
    updateCounter();
}

void SearchBox::research() {
    if (!editor) return;
    StyleEdit& doc = editor->document;
    if (state.anchor >= 0 && state.storedCaret >= 0 && doc.caretOffset() == state.storedCaret) {
        TextPosition p;
        if (doc.caretFromOffset(p, state.anchor, false)) doc.caret = p;
    } else {
        state.storedCaret = doc.caretOffset();
        state.anchor = state.storedCaret;
    }
    state.search(find ? find->getText() : jx::ImmutableString());
    if (state.hasMatches()) {
        const int32_t anchor = state.anchor;
        const size_t i = firstAtOrAfter(state.matches(), doc.caretOffset(), false);
        state.selectMatch(i < state.matches().size() ? int32_t(i) : 0);
        state.anchor = anchor;
    } else {
        doc.selectNone();
        if (state.anchor >= 0) doc.setCaretOffset(state.anchor, false, true);
        doc.updateCaretPosition();
        editor->reportCaretChange(true);
    }
    updateCounter();
}

bool SearchBox::onEvent(WidgetEvent& e) {
    const QVID target = e.target ? e.target->id : QVID();
    if (e.type == kEventClick) {
        if (target == QVID("close")) return close(), true;
        if (target == QVID("next")) return findNext(), true;
        if (target == QVID("prev")) return findPrevious(), true;
    }
    if (e.type == kEventChanged && e.target && e.target == find) return research(), true;
    if (e.type == kEventChanged && target == QVID("match_case")) {
        const bool on = e.target->getValue() != 0;
        if (on != state.matchCase) {
            state.matchCase = on;
            research();
        }
        return true;
    }
    if (e.type == kEventKeyDown && e.key == key::kEnter && (e.modifiers & ~kModShift) == 0) {
        e.modifiers& kModShift ? findPrevious() : findNext();
        return true;
    }
    if (e.type == kEventShortcut && e.refId == QVID("close").value) return close(), true;
    if (e.type >= kEventKeyDown && e.type <= kEventKeyChar) return true;
    return QVWidget::onEvent(e);
}

void SearchBox::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    if (counterDirty) updateCounter();
    QVWidget::layoutChildren(context, force, underTransform);
}

void SearchBox::markCounterDirty() {
    if (counterDirty) return;
    counterDirty = true;
    invalidateLayout(1, true);
}

void SearchBox::updateCounter() {
    counterDirty = false;
    shownCurrent = state.current;
    shownCount = state.count;
    if (!counter) return;
    char text[48];
    if (state.count > 0)
        std::snprintf(text, sizeof text, "%d of %d", state.current + 1, state.count);
    else
        std::snprintf(text, sizeof text, "None");
    counter->setText(jx::ImmutableString(text));
}

WidgetSize SearchBox::layoutSize() {
    if (!layout) return {0, 0};
    PreferredSize p;
    layout->calculatePreferredSize(p, AvailableSize{30000, 30000});
    return {p.prefWidth, p.prefHeight};
}

} // namespace qv
