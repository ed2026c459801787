// The interactive side of the text area: pointer selection (press,
// shift-press, drag, double press for a word, triple press for a line),
// the "copy" and "selectall" commands, the context menu, the cursor, and
// the selection-source operations a text select area runs it through.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/font_face.h"
#include "base/process_services.h"
#include "base/string_table.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/text/text_area.h"
#include "ui/text/text_area_menu.h"

namespace qv {

namespace {

constexpr int32_t kTextCursor = 10;
// Only the address of this constant matters. It is unique within the process and serves as the
// interface's id; the value is never read.
constexpr char kSourceInterfaceMarker = 0;

bool isWordByte(uint8_t c) {
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so treating these as word bytes
    // keeps a word selection from stopping inside a character.
    if (c >= 0x80) return true;
    if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ') return false;
    // Underscore and percent are not in the list and so count as word bytes: a double press in
    // "foo_bar" takes the whole name.
    return !std::strchr("!\"#$&'()*+,-./:;<=>?@[\\]^{|}~", char(c));
}

bool isBlank(uint8_t c) {
    return c == ' ' || c == '\t';
}

// The text library's record in the UI context: both menus' items.
struct TextMenuRecords {
    TextAreaMenuState textArea;
    EditContextMenuState edit;
};

// The context holds the record as a void pointer, which cannot be deleted as such. This restores
// the type so that the members' destructors run.
void destroyMenuState(void* p) {
    delete static_cast<TextMenuRecords*>(p);
}

// Creates the record on first use in the current context and returns null when there is no
// context, so callers of both public accessors have to check the result.
TextMenuRecords* textMenuRecords() {
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx) return nullptr;
    if (!ctx->textAreaMenuState)
        ctx->textAreaMenuState =
            std::unique_ptr<void, void (*)(void*)>(new TextMenuRecords, &destroyMenuState);
    return static_cast<TextMenuRecords*>(ctx->textAreaMenuState.get());
}

} // namespace

jx::TypeId textSelectSourceInterfaceId() {
    return &kSourceInterfaceMarker;
}

TextAreaMenuState* textAreaMenuState() {
    TextMenuRecords* records = textMenuRecords();
    return records ? &records->textArea : nullptr;
}

jx::ImmutableString textMenuCommandText(const char* id, const char* fallback) {
    return processStringTable().getStringOr(QVID(id), jx::ImmutableString(fallback));
}

EditContextMenuState* editContextMenuState() {
    TextMenuRecords* records = textMenuRecords();
    return records ? &records->edit : nullptr;
}

// Must accept the same ids as queryInterface below, or a type test and the query that follows it
// would disagree.
bool QVTextArea::isOfTypeIdOrInterface(jx::TypeId id) const {
    return id == textSelectSourceInterfaceId() || QVWidget::isOfTypeIdOrInterface(id);
}

void* QVTextArea::queryInterface(jx::TypeId id) {
    // The cast to the interface comes before the conversion to void*. With several base classes
    // the interface part may lie at another address than the widget, and the caller can only cast
    // the pointer back to TextSelectSource*.
    if (id == textSelectSourceInterfaceId()) return static_cast<TextSelectSource*>(this);
    return QVWidget::queryInterface(id);
}

// ---- the selection ----

void QVTextArea::setSelection(int32_t a, int32_t b) {
    const int32_t s = std::min(a, b), e = std::max(a, b);
    if (s == selectionStart && e == selectionEnd) return;
    selectionStart = s;
    selectionEnd = e;
    invalidate();
    if (area) return;
    WidgetEvent event(kEventCustom);
    event.refId = QVID("selection").value;
    QVWidget::invokeEvent(this, event);
}

void QVTextArea::selectAll() {
    if (!textSelect) return;
    if (textLength() == 0)
        setSelection(-1, -1);
    else
        setSelection(0, textLength());
}

void QVTextArea::clearSelection() {
    if (textSelect) setSelection(-1, -1);
}

int32_t QVTextArea::offsetAtPoint(WidgetPoint p) {
    // Returns -1 both when selection is off and when there is no text, so callers need only one
    // test.
    if (!textSelect || textLength() == 0) return -1;
    int32_t line = -1;
    return offsetAtPoint(p, line);
}

void QVTextArea::selectToEnd(int32_t from) {
    if (textSelect && textLength() > 0) setSelection(from, textLength());
}

// The range is not limited to the text length here; the copy command trims it when it reads the
// text.
void QVTextArea::setSelectionRange(int32_t a, int32_t b) {
    if (!textSelect) return;
    if (textLength() == 0)
        setSelection(-1, -1);
    else
        setSelection(a, b);
}

bool QVTextArea::getSelectionRange(int32_t& start, int32_t& end) {
    // An empty selection at a caret position, such as 5 to 5, still counts as a range and returns
    // true. Only a negative start means there is none.
    if (textSelect && selectionStart >= 0) {
        start = selectionStart;
        end = selectionEnd;
        return true;
    }
    start = end = -1;
    return false;
}

// ---- presses ----

namespace {

// Hands a range to the area, or keeps it as the anchor of a local drag.
void offerRange(QVTextArea& t, int32_t first, int32_t last) {
    // When the area takes the range it also drives the drag, so the local anchor and drag flag are
    // cleared to keep the two from both extending the selection.
    if (t.notifySelection(first, last, false)) {
        t.anchorStart = t.anchorEnd = -1;
        t.pointerSelecting = 0;
        return;
    }
    t.anchorStart = first;
    t.anchorEnd = last;
    t.pointerSelecting = 1;
    t.invalidateLayout(1, false);
}

} // namespace

// Returns true whenever selection is enabled, even if the press misses the text, so a double press
// never falls through to singlePress.
bool QVTextArea::selectWordAt(WidgetPoint p) {
    if (!textSelect) return false;
    int32_t line = -1;
    const int32_t d = offsetAtPoint(p, line);
    if (line < 0) return true;
    // Works on the logical line rather than the wrapped row, so a word broken across two rows is
    // selected whole.
    const jx::StringView lt = lineText(logicalLineOf(line));
    const jx::StringView t = shownText();
    // The line's offset comes from pointer subtraction, which relies on lineText returning a view
    // into the same buffer as shownText.
    const int32_t s = int32_t(lt.data() - t.data());
    const int32_t n = int32_t(lt.length());
    if (d < s || d > s + n - 1) return true;
    const uint8_t c = uint8_t(t[d]);
    // Both ends are inclusive while they grow, hence the + 1 below. In "foo bar" a press on offset
    // 5 gives first 4 and last 6, so 4 to 7 is selected. A punctuation byte matches neither branch
    // and is selected alone.
    int32_t first = d, last = d;
    if (isBlank(c)) {
        while (last + 1 < s + n && isBlank(uint8_t(t[last + 1]))) ++last;
        while (first > s && isBlank(uint8_t(t[first - 1]))) --first;
    } else if (isWordByte(c)) {
        while (last + 1 < s + n && isWordByte(uint8_t(t[last + 1]))) ++last;
        while (first > s && isWordByte(uint8_t(t[first - 1]))) --first;
    }
    setSelection(first, last + 1);
    offerRange(*this, first, last + 1);
    return true;
}

namespace {

// The triple press: the line with its line break (the last line to the end).
void selectLineAt(QVTextArea& t, WidgetPoint p) {
    int32_t line = -1;
    const int32_t d = t.offsetAtPoint(p, line);
    if (line < 0) return;
    line = t.logicalLineOf(line);
    if (line >= int32_t(t.lines.size())) return;
    const int32_t start = t.lines[line].start;
    // Ending at the next line's start takes in the line break. With lines starting at 0, 6 and 12,
    // a press on the second selects 6 to 12.
    const int32_t end = line + 1 < int32_t(t.lines.size()) ? t.lines[line + 1].start : t.textLength();
    if (d < start || d > end) return;
    t.setSelection(start, end);
    offerRange(t, start, end);
}

} // namespace

namespace {

bool singlePress(QVTextArea& t, const WidgetEvent& e, WidgetPoint p) {
    if (!t.textSelect || e.button != 1 || e.touch || t.textLength() == 0) return false;
    int32_t line = -1;
    const int32_t d = t.offsetAtPoint(p, line);
    if (d < 0) return false;
    const bool shift = (e.modifiers & kModShift) != 0;
    // The area is asked first; if it accepts the press, no local anchor may remain.
    if (t.notifySelection(d, shift)) {
        t.pointerSelecting = 0;
        t.anchorStart = t.anchorEnd = -1;
        return true;
    }
    t.pointerSelecting = 1;
    t.invalidateLayout(1, false);
    if (!shift || t.anchorStart < 0) {
        t.setSelection(d, d);
        t.anchorStart = t.anchorEnd = d;
    } else {
        // Extends from the stored anchor without changing it. With a word anchored at 4 to 7, a
        // shift-press at 10 gives 4 to 10, and one at 2 gives 2 to 7.
        t.setSelection(std::min(d, t.anchorStart), std::max(d, t.anchorEnd));
    }
    return true;
}

} // namespace

bool QVTextArea::onEvent(WidgetEvent& e) {
    const WidgetPoint p{e.x + contentOffset.x, e.y + contentOffset.y};
    const bool own = e.target == this;
    switch (e.type) {
    case kEventMouseDown: {
        if (!own) break;
        // Press counts cycle in threes: 1, 2, 3 give 0, 1, 2, and a fourth press starts again as a
        // single one. The lower bound of 1 keeps a count of 0 from giving a negative remainder.
        const int32_t k = (std::max(e.count, 1) - 1) % 3;
        if (k == 2 && textSelect) {
            selectLineAt(*this, p);
            return true;
        }
        if (k == 1 && selectWordAt(p)) return true;
        if (singlePress(*this, e, p)) return true;
        break;
    }
    case kEventMouseUp:
        if (own && textSelect && pointerSelecting) {
            // Only the drag flag is cleared. The anchor stays, so that a later shift-press can
            // extend from it.
            pointerSelecting = 0;
            return true;
        }
        break;
    case kEventMouseMove:
        if (!own) break;
        if (textSelect && pointerSelecting && anchorStart >= 0) {
            int32_t line = -1;
            const int32_t o = offsetAtPoint(p, line);
            // The anchored range always stays inside the selection, so a drag begun by a double
            // press never shrinks below its word.
            if (o >= 0) setSelection(std::min(o, anchorStart), std::max(anchorEnd, o));
            return true;
        }
        pointerSelecting = 0;
        break;
    case kEventContextMenu:
        if (own && showContextMenu({e.x, e.y})) return true;
        break;
    case kEventClick:
        // Clicks count as commands only when they come from a widget with the id that
        // showContextMenu gives its menu.
        if (e.target && e.target->id == QVID("popupmenu") && runCommand(QVID(uint32_t(e.refId)))) return true;
        break;
    case kEventShortcut:
        if (runCommand(QVID(uint32_t(e.refId)))) return true;
        break;
    default:
        break;
    }
    return QVWidget::onEvent(e);
}

bool QVTextArea::runCommand(QVID command) {
    if (command == QVID("selectall")) {
        if (!textSelect) return false;
        // The area gets the first chance to select everything it spans; this widget's own text is
        // selected only if the area declines.
        if (!areaSelectAll()) selectAll();
        return true;
    }
    if (command == QVID("copy")) {
        if (!textSelect) return false;
        if (area) {
            area->copy();
            return true;
        }
        // Nothing selected leaves what the user had copied alone.
        const int32_t n = textLength();
        if (selectionStart < 0 || selectionStart >= n || selectionEnd <= selectionStart) return true;
        // The selection may reach past the text. With 10 bytes and a selection from 4 to 15 the
        // length is min(11, 6) = 6.
        const int32_t length = std::min(selectionEnd - selectionStart, n - selectionStart);
        copyTextToClipboard(jx::StringView(shownText().data() + selectionStart, size_t(length)));
        return true;
    }
    return false;
}

// ---- the context menu ----

bool QVTextArea::showContextMenu(WidgetPoint p) {
    if (!textSelect) return false;
    TextAreaMenuState* state = textAreaMenuState();
    if (!state) return false;
    // The item list is shared by the text areas of a context and its captions are looked up only
    // while it is empty. The ids are the ones runCommand accepts.
    if (state->items.empty()) {
        state->items.push_back({textMenuCommandText("copy", "Copy"), QVID("copy")});
        TextAreaMenuItem separator;
        separator.separator = true;
        state->items.push_back(separator);
        state->items.push_back({textMenuCommandText("selectall", "Select All"), QVID("selectall")});
    }
    const bool noSelection = selectionStart < 0 || selectionStart == selectionEnd;
    // Because the list is shared, the disabled flags left by the previous opening may belong to
    // another widget and are set anew each time. The separator has neither id and is skipped.
    for (TextAreaMenuItem& item : state->items) {
        bool disabled = false;
        if (item.id == QVID("copy"))
            disabled = noSelection;
        else if (item.id == QVID("selectall"))
            disabled = textLength() == 0;
        else
            continue;
        item.flags = disabled ? (item.flags | TextAreaMenuItem::kDisabled)
                              : (item.flags & ~TextAreaMenuItem::kDisabled);
    }
    if (!textAreaMenuMakers().make) return true;
    TextAreaMenuWindowI* menu = textAreaMenuMakers().make(this, QVID("popupmenu"));
    if (menu) menu->open({p.x - 1, p.y - 1}, state->items);
    return true;
}

// ---- dragging past the edge ----

int32_t selectionAutoscrollStep(int32_t p, int32_t low, int32_t high, int32_t unit) {
    if (p >= low && p <= high) return 0;
    const double d = p < low ? double(low) - p : double(p) - high;
    const double q = d / double(unit > 0 ? unit : 96);
    const double v = std::round(widgetFrameDeltaTime() * 12000.0 * q * q);
    // The cap of 1e9 keeps the conversion to int in range, and the floor of 1 ensures movement
    // however short the frame.
    const int32_t step = std::max(int32_t(std::min(v, 1e9)), 1);
    return p < low ? -step : step;
}

void QVTextArea::autoscrollSelection() {
    if (!textSelect || anchorStart < 0 || !font) return;
    QVWidget* container = QVWidget::findScrollableAncestor(this, false);
    if (!container) return;
    QVWidget* target = container->getScrollTarget();
    if (!target) target = container;
    const WidgetPoint t = target->getChildTranslation();
    WidgetPoint p = target->convertFromRoot(QVWidget::getPointerPosition());
    p.x += t.x;
    p.y += t.y;
    const int32_t unit = int32_t(std::lround(getScale() * 96.0f));
    const int32_t dx = selectionAutoscrollStep(p.x, 0, target->rect.width, unit);
    const int32_t dy = selectionAutoscrollStep(p.y, 0, target->rect.height, unit);
    if (!dx && !dy) return;
    // The view rectangle is moved along with the ancestors, so work done before the next layout
    // already uses the new position.
    viewRect.x += dx;
    viewRect.y += dy;
    WidgetPoint delta{dx, dy};
    QVWidget::scrollAncestorsBy(this, delta);
    invalidateLayout(1, false);
}

// ---- cursor ----

CursorInfo QVTextArea::getCursor() {
    CursorInfo c;
    if (textSelect && QVWidget::getHoveredWidget() == this) {
        const WidgetPoint p = QVWidget::getPressPosition();
        // Pointer positions are shifted by the content offset, as in onEvent, before they are
        // tested against the text.
        if (isPointOnText({p.x + contentOffset.x, p.y + contentOffset.y})) c.kind = kTextCursor;
    }
    return c;
}

} // namespace qv
