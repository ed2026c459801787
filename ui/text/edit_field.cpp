// The edit field's behaviour: construction, events, the clipboard commands
// and the context menu, focus, caret blinking, caret and selection reports,
// and its part in a cross-widget text selection.
#include "ui/text/edit_field.h"

#include <algorithm>
#include <cmath>

#include "base/font_registry.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/text/text_area.h"
#include "ui/text/text_area_menu.h"

namespace qv {

namespace {

constexpr int32_t kTextCursor = 10;
constexpr double kBlinkSeconds = 0.55;
// The blink message has one id for start, stop and delivery, so findMessage and deleteMessage see
// the same pending message.
const QVID kBlink("blink");
const QVID kFocusSelectAll("focusSelectall");
const QVID kClearId("QVEditField.clear");
// openContextMenu gives the menu this id and runCommand recognises menu clicks by it, so both must
// use the same one.
const QVID kMenuId("popupmenu");

// The touch test is a range check and relies on the touch event codes from down to cancel being
// contiguous.
bool isPointerOrKeyPress(uint32_t type) {
    return type == kEventClick || type == kEventMouseDown || type == kEventKeyDown ||
           (type >= kEventTouchDown && type <= kEventTouchCancel);
}

// The size of an unset font size: the registry's default font's.
double defaultFontSize() {
    // An installed source function wins even when it returns null; the current context is asked
    // only when there is no such function. Without a registry the result is 0, which callers must
    // be ready for.
    FontRegistry* r = nullptr;
    if (QVWidget::fontRegistrySource)
        r = QVWidget::fontRegistrySource();
    else if (WidgetContext* c = WidgetContext::current())
        r = c->fontRegistry;
    return r ? r->defaultFont().size() : 0.0;
}

// A document offset past the last byte: the end of the last block.
int32_t documentEnd(const StyleEdit& d) {
    // The last block is dereferenced unchecked, so the document must have at least one block.
    TextBlock* last = d.lastBlock();
    return d.documentOffsetOf({last, last->length()});
}

} // namespace

const char* editTypeClassName(int32_t type) {
    // Indexed by the edit type, so the order of the names must follow the type codes, with
    // kEditTypeNumber last. Types outside the range give null.
    static const char* const kNames[] = {"edit-type-text",  "edit-type-search", "edit-type-password",
                                         "edit-type-email", "edit-type-phone",  "edit-type-url",
                                         "edit-type-number"};
    return type >= 0 && type <= kEditTypeNumber ? kNames[type] : nullptr;
}

// ---- construction ------------------------------------------------------------------

QVEditFieldCustom::QVEditFieldCustom() {
    placeholder.textAlign = 1;
    // Scroll bars come from an installable maker. Without one both pointers stay null, which is
    // why other code tests them before use.
    if (EditFieldScrollBarI * (*make)(int32_t) = editFieldScrollBarMakers().make) {
        horizontalBar.reset(make(0));
        verticalBar.reset(make(1));
    }
    for (EditFieldScrollBarI* bar : {horizontalBar.get(), verticalBar.get()}) {
        if (!bar) continue;
        // Bars start out gone.
        bar->widget().setVisibility(kGone);
        insertChild(&bar->widget(), 0, nullptr, 0);
    }
    insertChild(&innerLayout, 0, nullptr, 0);
    innerLayout.insertChild(&scrollRoot, 0, nullptr, 0);
    innerLayout.setGravity(kGravityLeft | kGravityTop);
    // Presses between the parts belong to the field.
    innerLayout.flags |= kIgnoreDirectInput;
    scrollRoot.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    flags |= kFocusable | kWantLongClick;
    // The document works in dots per inch, with 96 at scale 1; a scale of 1.5 gives 144.
    document.setDpi(uint16_t(std::lround(getScale() * 96.0f)));
    document.setListener(this);
    document.setContentFactory(&contentFactory);
    applyScrollPosition(0, 0, true, true);
}

QVEditFieldCustom::~QVEditFieldCustom() {
    // Pending messages go first, then the listener, so nothing the document does from here on can
    // call back into a field that is being torn down. Leaving the area drops its link to this
    // field.
    deleteAllMessages();
    document.setListener(nullptr);
    leaveArea();
}

QVID QVEditFieldCustom::getCssTypeId(QVID& out) {
    out = QVID("QVEditFieldCustom");
    return out;
}

jx::ImmutableString& QVEditFieldCustom::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVEditFieldCustom");
    return out;
}

bool QVEditFieldCustom::isOfTypeIdOrInterface(jx::TypeId id) const {
    return id == textSelectSourceInterfaceId() || QVWidget::isOfTypeIdOrInterface(id);
}

void* QVEditFieldCustom::queryInterface(jx::TypeId id) {
    // The cast moves the pointer to the TextSelectSource base; a plain this turned into void*
    // could point at the wrong subobject. The ids answered here must match isOfTypeIdOrInterface.
    if (id == textSelectSourceInterfaceId()) return static_cast<TextSelectSource*>(this);
    return QVWidget::queryInterface(id);
}

// ---- text and style settings -------------------------------------------------------

void QVEditFieldCustom::setText(const jx::ImmutableString& text) {
    // The second argument is the caret-at-end choice that setTextWithCaret exposes; here it is
    // off.
    document.setText(text.view(), false);
}

void QVEditFieldCustom::setTextWithCaret(const jx::ImmutableString& text, bool caretAtEnd) {
    document.setText(text.view(), caretAtEnd);
}

jx::ImmutableString QVEditFieldCustom::getText() const {
    return jx::ImmutableString(jx::StringView(document.getText()));
}

void QVEditFieldCustom::setTextAlign(int32_t align) {
    document.setAlign(align);
}

int32_t QVEditFieldCustom::getTextAlign() const {
    return int32_t((document.flags & StyleEdit::kAlignMask) >> StyleEdit::kAlignShift);
}

void QVEditFieldCustom::setLetterSpacing(float spacing) {
    // The scale is applied at the moment of the call, so the document holds an already scaled
    // spacing.
    document.setLetterSpacing(spacing * getScale());
}

void QVEditFieldCustom::setWordSpacing(float spacing) {
    document.setWordSpacing(spacing * getScale());
}

// The document keeps the extra beyond a plain line: a factor of 1.5 is handed on as 0.5.
void QVEditFieldCustom::setLineHeight(float factor) {
    // Every style pass hands the inherited value; without a line height
    // from the style (0) the field's own "line-spacing" stays.
    if (factor > 0) document.setLineSpacing(factor - 1);
}

void QVEditFieldCustom::setTextTransform(uint8_t transform, uint16_t faceHandle) {
    document.setTextTransform(transform);
    document.setFaceHandle(int16_t(faceHandle));
}

bool QVEditFieldCustom::onComputedStyleChanged(const css::ComputedStyle*) {
    // Colours of the old style are dropped before the document is notified, so they cannot be
    // picked up again during the notification.
    styleColoursCached = 0;
    document.whitespaceColour = 0;
    document.notifyStyleChanged(this);
    return false;
}

CursorInfo QVEditFieldCustom::getCursor() {
    CursorInfo c;
    c.kind = kTextCursor;
    return c;
}

// ---- events --------------------------------------------------------------------------

bool QVEditFieldCustom::onEvent(WidgetEvent& e) {
    const bool focused = getFocusedWidget() == this;
    // After Enter was committed, focus navigation keys are left unhandled until a press ends that
    // state. The navigation test comes first, because such a key is itself a key press and would
    // otherwise clear the flag.
    if (enterCommitted) {
        if (e.isFocusNavigationKey()) return false;
        if (focused && isPointerOrKeyPress(e.type)) enterCommitted = 0;
    }
    QVWidget* clear = findClearButton();
    if (e.type == kEventClick && clear && e.target == clear) {
        setText(jx::ImmutableString());
        setFocusedWidget(this, 2);
        return true;
    }
    // Changes of the field's own bars are turned into scrolling. While scrollUpdateDepth is above
    // 0 the field is updating itself, so the event is swallowed instead of feeding the bar's value
    // back into the scroll position. The other axis keeps its current offset.
    if (e.type == kEventChanged) {
        const bool h = horizontalBar && e.target == &horizontalBar->widget();
        const bool v = verticalBar && e.target == &verticalBar->widget();
        if (h || v) {
            if (scrollUpdateDepth > 0) return true;
            const int32_t value = int32_t(std::lround((h ? horizontalBar : verticalBar)->value()));
            setScrollPosition(h ? value : scrollX, h ? scrollY : value, true);
            return true;
        }
    }
    if (e.type == kEventWheel) return onWheel(e);
    if (e.target == this && onPointerEvent(e)) return true;
    if (e.target == this && onKeyEvent(e)) return true;
    // onKeyEvent has already refused these keys. Returning here keeps them from the commands and
    // the base class, so they leave the field unhandled.
    if (e.type == kEventKeyDown && e.target == this) {
        if ((e.key == key::kTab && (e.modifiers & kModCtrl) && !(e.modifiers & kModAlt)) ||
            (e.key == key::kEnter && !getMultiline()))
            return false;
    }
    if (runCommand(e) || openContextMenu(e)) return true;
    return QVWidget::onEvent(e);
}

bool QVEditFieldCustom::onWheel(WidgetEvent& e) {
    // The modifiers must be exactly Ctrl; Ctrl with Shift does not zoom and is refused further
    // down.
    if (wheelZoom && e.modifiers == kModCtrl) {
        // Remembers which line is at the top and how much of it is scrolled off, for onFontChanged
        // to restore. With a line at y 100, height 20 and scrollY 105 the fraction is 0.25; if the
        // line grows to 40, the view starts 10 below its top.
        zoomAnchorLine = -1, zoomAnchorFraction = 0;
        if (TextBlock* b = document.blockAtY(scrollY); b && b->height > 0) {
            zoomAnchorLine = b->index;
            zoomAnchorFraction = float(scrollY - b->y) / float(b->height);
        }
        const float old = zoom;
        // The zoom is exponential, so equal wheel steps multiply it equally: a wheelY of -24
        // doubles it and 24 halves it, within 0.125 to 8.
        zoom = std::clamp(float(double(zoom) * std::exp2(-double(e.wheelY) / 24.0)), 0.125f, 8.0f);
        // The resolved size already contains the old zoom, so it is divided out first: 18 at zoom
        // 1.5 is a base of 12, and zoom 2 gives 24. The font is invalidated only if the size
        // really changes, which it may not at the lower limit of 1.
        const double current = resolvedFont.size() > 0 ? resolvedFont.size() : defaultFontSize();
        const double zoomed = std::max(1.0, current / double(old) * double(zoom));
        if (zoom != old && std::abs(zoomed - current) > 1e-6) invalidateFont();
        return true;
    }
    if (e.modifiers != 0 && e.modifiers != kModShift) return false;
    float dx = e.wheelX, dy = e.wheelY;
    // Shift turns a vertical wheel into a horizontal one; the limits below are checked on the
    // swapped values.
    if (e.modifiers == kModShift) std::swap(dx, dy);
    // With no room left in the wheel's direction the event is refused, not absorbed.
    const bool can = (dx > 0 && scrollX < maxX) || (dx < 0 && scrollX > 0) || (dy > 0 && scrollY < maxY) ||
                     (dy < 0 && scrollY > 0);
    if (!can) return false;
    const WidgetPoint d = computeWheelScrollDelta(this, dx, dy, scrollRoot.size());
    return scrollByDelta(this, d, dx, dy);
}

bool QVEditFieldCustom::onPointerEvent(WidgetEvent& e) {
    const jx::Vec2F at{float(pointInScrollRoot({e.x, e.y}).x), float(pointInScrollRoot({e.x, e.y}).y)};
    switch (e.type) {
    case kEventMouseDown: {
        if (e.button != 1) return false;
        const bool handled = document.mouseDown(at, 1, e.count, e.modifiers, e.touch != 0);
        reportCaretChange(true);
        return handled;
    }
    case kEventMouseUp:
        // The release is passed to the document but reported as unhandled, so onEvent still offers
        // it to the later steps and the base class.
        if (e.button != 1) return false;
        document.mouseUp(at, 1, e.modifiers, e.touch != 0);
        reportCaretChange(true);
        return false;
    case kEventMouseMove: {
        // While a select-all from gaining focus is pending, a small wobble of the pressed pointer
        // is swallowed; otherwise the drag would replace the full selection. At scale 1 the
        // pointer must travel more than 5 units (25 squared) before a normal drag begins.
        if (selectAllPending && getCapturedWidget()) {
            if (double(getPressTravelSquared()) <= 25.0 * double(getScale())) return true;
            selectAllPending = 0;
        }
        const bool handled = document.mouseMove(at);
        reportCaretChange(true);
        // An active drag requests a layout, because layoutChildren is where the automatic
        // scrolling of a drag runs.
        if (getCapturedWidget() == this && document.dragMode != 0) invalidateLayout(1, true);
        return handled;
    }
    default:
        return false;
    }
}

bool QVEditFieldCustom::onKeyEvent(WidgetEvent& e) {
    switch (e.type) {
    case kEventKeyDown: {
        if (e.key == key::kTab && (e.modifiers & kModCtrl) && !(e.modifiers & kModAlt)) return false;
        if (e.key == key::kEnter && !getMultiline()) {
            // Enter in a single-line field inserts nothing. It marks the field as committed, then
            // either moves the caret or selects all, and returns false so that the key stays
            // available to others.
            if (getFocusedWidget() == this) enterCommitted = 1;
            if (!getFocusSelectAll()) {
                document.placeCaretAtEdge(1);
                document.scrollToCaret();
                reportCaretChange(true);
            } else if (document.selectAll()) {
                reportCaretChange(true);
            }
            return false;
        }
        const uint32_t k = shortcutKeyFor(e.key, e.character);
        // Codes from kShortcutKeyCode up are passed to the document as character 0, leaving it the
        // key code and modifiers to go by.
        const bool handled = handleKey(e.key, e.modifiers, k < kShortcutKeyCode ? int32_t(k) : 0);
        reportCaretChange(true);
        return handled;
    }
    case kEventKeyChar: {
        const bool handled = insertCharacter(e.codePoint, e.modifiers);
        reportCaretChange(true);
        return handled;
    }
    // Consumed, so key releases do not travel on to the commands or the base class.
    case kEventKeyUp:
    case kEventKeyPressed:
        return true;
    default:
        return false;
    }
}

bool QVEditFieldCustom::handleKey(int32_t keyCode, int32_t modifiers, int32_t character) {
    return document.handleKey(keyCode, modifiers, character);
}

bool QVEditFieldCustom::insertCharacter(int32_t codePoint, int32_t modifiers) {
    // Tested while still signed: a negative code would become a huge value in the cast below.
    if (codePoint <= 0) return false;
    return document.insertCodepoint(uint32_t(codePoint), modifiers);
}

void QVEditFieldCustom::onCaptureChanged(bool captured) {
    // Losing the capture ends the drag, which also stops the automatic scrolling in
    // layoutChildren.
    if (!captured) document.dragMode = 0;
}

// ---- commands and the context menu ---------------------------------------------------

bool QVEditFieldCustom::runCommand(const WidgetEvent& e) {
    // Menu clicks and keyboard shortcuts both carry the command in refId, so they share one path.
    const bool fromMenu = e.type == kEventClick && e.target && e.target->id == kMenuId;
    if (!fromMenu && e.type != kEventShortcut) return false;
    const QVID command(e.refId);
    const bool readOnly = getReadOnly();
    // A password never goes to a cross-widget selection (it is not in one).
    const bool shared = !isPassword();
    if (command == QVID("delete")) {
        // Editing commands on a read-only field return false, so the event goes on to the
        // remaining handlers.
        if (readOnly) return false;
        document.deleteSelected();
    } else if (command == QVID("selectall")) {
        // The selection area gets the first chance; the document selects its own text only when
        // the area does not take the command or the field holds a password.
        if (!(shared && areaSelectAll())) document.selectAll();
    } else if (command == QVID("paste")) {
        if (readOnly) return false;
        document.paste();
    } else if (command == QVID("copy")) {
        if (!(shared && areaCopy())) document.copy();
        // Copying moves neither caret nor selection, so the report at the end is skipped.
        return true;
    } else if (command == QVID("undo") || command == QVID("redo")) {
        if (readOnly) return false;
        command == QVID("undo") ? document.undo() : document.redo();
    } else if (command == QVID("cut")) {
        if (readOnly) return false;
        document.cut();
        // The document cuts its own selection first, then the wider selection is cleared.
        if (shared) areaClearSelection();
    } else {
        return false;
    }
    reportCaretChange(true);
    return true;
}

bool QVEditFieldCustom::openContextMenu(const WidgetEvent& e) {
    if (e.type != kEventContextMenu || e.target != this || noMenu) return false;
    EditContextMenuState* state = editContextMenuState();
    if (!state) return false;
    // The entries are built once, while the list is empty, and stay in the state; later openings
    // only recompute their flags.
    if (state->items.empty()) {
        static const char* const kCommands[][2] = {{"cut", "Cut"},
                                                   {"copy", "Copy"},
                                                   {"paste", "Paste"},
                                                   {"delete", "Delete"},
                                                   {"selectall", "Select All"}};
        for (const auto& c : kCommands) {
            if (QVID(c[0]) == QVID("selectall")) {
                TextAreaMenuItem separator;
                separator.separator = true;
                state->items.push_back(separator);
            }
            state->items.push_back({textMenuCommandText(c[0], c[1]), QVID(c[0])});
        }
    }
    // Entries the field's kind rules out are hidden, while those that merely lack something to act
    // on are disabled. A password field therefore shows no Copy, and a normal field without a
    // selection shows it disabled.
    const bool readOnly = getReadOnly(), password = isPassword(), none = !document.hasSelection();
    for (TextAreaMenuItem& item : state->items) {
        if (item.separator) continue;
        bool hidden = false, disabled = false;
        if (item.id == QVID("cut")) {
            hidden = readOnly || password, disabled = none;
        } else if (item.id == QVID("copy")) {
            hidden = password, disabled = none;
        } else if (item.id == QVID("paste")) {
            hidden = readOnly;
        } else if (item.id == QVID("delete")) {
            hidden = readOnly, disabled = none;
        } else if (item.id == QVID("selectall")) {
            disabled = document.isEmpty();
        }
        // The entries survive from the previous opening, so both bits must be cleared before new
        // ones are set.
        item.flags &= ~uint32_t(TextAreaMenuItem::kHidden | TextAreaMenuItem::kDisabled);
        if (hidden) item.flags |= TextAreaMenuItem::kHidden;
        if (disabled) item.flags |= TextAreaMenuItem::kDisabled;
    }
    // Without a menu maker the event still counts as handled, and the entries have been brought up
    // to date.
    if (!textAreaMenuMakers().make) return true;
    if (TextAreaMenuWindowI* menu = textAreaMenuMakers().make(this, kMenuId))
        menu->open({e.x - 1, e.y - 1}, state->items);
    return true;
}

// ---- reports -------------------------------------------------------------------------

void QVEditFieldCustom::reportCaretChange(bool notify) {
    const char* kind = nullptr;
    // A selection change usually moves the caret too, so it is tested first and one event covers
    // both. When nothing differs from the cached state the function returns at once, which lets
    // callers use it after each input without checking.
    if (document.selectionStart != cachedSelectionStart || document.selectionEnd != cachedSelectionEnd) {
        cachedSelectionStart = document.selectionStart;
        cachedSelectionEnd = document.selectionEnd;
        kind = "selection_changed";
    } else if (document.caret != cachedCaret) {
        kind = "caret_changed";
    } else {
        return;
    }
    cachedCaret = document.caret;
    document.notifyCaretMoved();
    // The caches are already updated here, so a silent call also absorbs the change: a later
    // notifying call will not report it.
    if (!notify) return;
    WidgetEvent edit(kEventEdit);
    edit.refId = QVID(kind).value;
    invokeEvent(this, edit);
}

void QVEditFieldCustom::onDocumentChanged() {
    if (getAdaptToContent()) fullRelayout();
    // Takes over the caret and selection caches itself. A reportCaretChange that follows the same
    // edit finds no difference and sends no second event; listeners get the change event alone.
    const bool moved = document.caret != cachedCaret || document.selectionStart != cachedSelectionStart ||
                       document.selectionEnd != cachedSelectionEnd;
    cachedCaret = document.caret;
    cachedSelectionStart = document.selectionStart;
    cachedSelectionEnd = document.selectionEnd;
    if (moved) document.notifyCaretMoved();
    // Updated before the event goes out, so handlers see the button in its new state.
    updateClearButton();
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

// ---- focus, fonts and blinking -------------------------------------------------------

void QVEditFieldCustom::onFocusChanged(bool focused, int32_t reason) {
    document.setFocused(focused);
    if (focused) {
        // Reason bits 0x4 and 0x10 together bring the field up as already committed; another
        // non-zero reason clears the state, and 0 leaves it alone. A reason of 0x14 on an editable
        // single-line field thus commits and also moves the caret.
        if ((reason & 0x4) && (reason & 0x10))
            enterCommitted = 1;
        else if (reason != 0)
            enterCommitted = 0;
        if (isTextEditable() && !getMultiline() && (reason & 0x4)) {
            document.placeCaretAtEdge(1);
            document.scrollToCaret();
        }
        if (getFocusSelectAll() && (reason & 0x6)) {
            // The selection is posted, not made here, so it comes after the current event has
            // finished with the caret. The findMessage test keeps a second request from queueing.
            selectAllPending = 1;
            if (!findMessage(kFocusSelectAll)) postMessage(kFocusSelectAll);
        }
    } else {
        enterCommitted = 0;
        QVWidget* now = getFocusedWidget();
        // Focus moving to a descendant, such as the clear button, does not count as leaving, so
        // the selection stays. A multi-line field without select-on-focus keeps its selection as
        // well.
        const bool inside = now && (now == this || isAncestorOf(this, now));
        if ((!getMultiline() || getFocusSelectAll()) && !inside && reason != 1) document.selectNone();
    }
    reportCaretChange(true);
}

void QVEditFieldCustom::startCaretBlink() {
    // The test for a pending message keeps two blink chains from running at once, which would
    // toggle the caret too often.
    if (!findMessage(kBlink)) postMessageDelayed(kBlink, nullptr, kBlinkSeconds);
}

void QVEditFieldCustom::stopCaretBlink() {
    deleteMessage(kBlink);
}

void QVEditFieldCustom::onMessageReceived(Message& message) {
    if (message.id == kBlink) {
        document.caretShown = document.caretShown ? 0 : 1;
        document.reportCaretRect();
        // The chain continues only while the caret is in view. Once it has lapsed, startCaretBlink
        // must be called to start it again.
        if (isCaretInView()) postMessageDelayed(kBlink, nullptr, kBlinkSeconds);
        return;
    }
    // Focus and setting are checked again, as both may have changed since the message was posted.
    if (message.id == kFocusSelectAll && getFocusedWidget() == this && getFocusSelectAll()) {
        document.selectAll();
        document.setCaretOffset(documentEnd(document), true, false);
        selectAllPending = 1;
        reportCaretChange(true);
    }
}

void QVEditFieldCustom::setFonts() {
    // Document and placeholder get the same font, so the hint lines up with typed text.
    document.setFont(resolvedFont);
    placeholder.setFontDescription(resolvedFont);
    fontsResolved = 1;
}

void QVEditFieldCustom::ensureFonts() {
    // A font made stale since (a new style, scale or parent font) is resolved
    // again; resolving hands a changed font over itself (onFontChanged).
    if (fontsResolved && (flags & kFontResolved)) return;
    if (!(flags & kFontResolved)) resolveFont();
    // Covers the case where resolving did not pass through onFontChanged and no font has been
    // handed over yet.
    if (!fontsResolved) setFonts();
    reportCaretChange(true);
}

void QVEditFieldCustom::onFontChanged() {
    // The raised depth makes onEvent ignore scroll bar changes caused by this relayout. It is
    // lowered again before the zoom anchor is restored.
    ++scrollUpdateDepth;
    setFonts();
    reportCaretChange(true);
    fullRelayout();
    --scrollUpdateDepth;
    if (zoomAnchorLine < 0) return;
    // The document may have fewer lines than when the anchor was taken; then the position is left
    // alone. The anchor is used once and reset either way.
    if (zoomAnchorLine < document.blockCount()) {
        TextBlock* b = document.blockAt(zoomAnchorLine);
        setScrollPosition(scrollX, b->y + int32_t(std::lround(float(b->height) * zoomAnchorFraction)), true,
                          true);
    }
    zoomAnchorLine = -1;
}

void QVEditFieldCustom::resolveFontDescription(jx::FontDescription& out, const jx::FontDescription& inherited,
                                               const jx::FontDescription& own) {
    QVWidget::resolveFontDescription(out, inherited, own);
    // At zoom 1 the base result passes through untouched, including a size of 0 that stands for
    // unset.
    if (zoom == 1.0f) return;
    const double base = out.size() > 0 ? out.size() : defaultFontSize();
    if (base <= 0) return;
    // Rounded to quarter units and kept within 1 to 16383.75: a base of 13 at zoom 1.1 is 14.3 and
    // becomes 14.25.
    const double size = std::clamp(std::round(base * zoom * 4.0) / 4.0, 1.0, 16383.75);
    out.setSize(size);
}

// ---- clear button and input method -----------------------------------------------------

QVWidget* QVEditFieldCustom::findClearButton() const {
    // Searches the direct children of the inner layout, so a button nested deeper is not found.
    for (QVWidget* c = innerLayout.firstChild(); c; c = c->nextSibling())
        if (c->id == kClearId) return c;
    return nullptr;
}

void QVEditFieldCustom::updateClearButton() {
    if (QVWidget* b = findClearButton())
        b->setVisibility(getReadOnly() || document.isEmpty() ? kInvisible : kVisible);
}

jx::Rect QVEditFieldCustom::getCaretRect() {
    // Goes from document to field coordinates by adding the offsets of both containers and the
    // padding and taking off the scroll position. A caret without a size yet is given 2 by 16, so
    // the rectangle is not empty.
    jx::Rect r{document.caretX + scrollRoot.rect.x + innerLayout.rect.x + document.padding.left - scrollX,
               document.caretY + scrollRoot.rect.y + innerLayout.rect.y + document.padding.top - scrollY,
               document.caretWidth > 0 ? document.caretWidth : 2,
               document.caretHeight > 0 ? document.caretHeight : 16};
    return convertRectToRoot(r);
}

void QVEditFieldCustom::onTextComposition(const jx::ImmutableString& oldSuffix,
                                          const jx::ImmutableString& newSuffix) {
    replaceComposition(oldSuffix.view(), newSuffix.view());
}

void QVEditFieldCustom::replaceComposition(jx::StringView previous, jx::StringView text) {
    if (getReadOnly()) return;
    if (!previous.empty()) {
        // The previous composition is taken to end at the caret, and its length counts in the same
        // units as document offsets. With the caret at 7 and three units of old text, 4 to 7 is
        // selected and deleted before the new text goes in.
        const int32_t caret = document.caretOffset();
        const int32_t from = std::max(caret - int32_t(previous.size()), 0);
        document.selectRange(from, caret);
        document.deleteSelected();
    }
    if (!text.empty()) {
        document.insertText(text);
        document.scrollToCaret();
        document.notifyChanged();
    }
    reportCaretChange(true);
}

// ---- the cross-widget selection --------------------------------------------------------

void QVEditFieldCustom::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    // Runs with each layout, so a field that turns into a password field leaves the area on the
    // next pass.
    if (useSelectArea && !isPassword())
        attachToOpenArea();
    else if (area && isPassword())
        leaveArea();
    QVWidget::layoutChildren(context, force, underTransform);
    // While a drag is held, each layout scrolls one step and asks for a redraw. A pending
    // select-all holds this back, as the pointer has not really dragged yet.
    if (getCapturedWidget() == this && document.dragMode != 0 && !selectAllPending) {
        autoScrollDrag();
        QVWidget::invalidate();
    }
}

void QVEditFieldCustom::onSelectionPress(bool shift) {
    if (!area) return;
    // Without a selection the caret stands for both ends of the range.
    int32_t start = document.caretOffset(), end = start;
    if (document.hasSelection()) {
        start = document.documentOffsetOf(document.selectionStart);
        end = document.documentOffsetOf(document.selectionEnd);
    }
    // When the area takes the press over, the document's own drag is cancelled so that the two do
    // not both follow the pointer.
    if (notifySelection(start, end, shift)) document.dragMode = 0;
}

void QVEditFieldCustom::selectAll() {
    // Acts on this document alone, unlike the selectall command, which asks the area first.
    document.selectAll();
}

void QVEditFieldCustom::clearSelection() {
    document.selectNone();
}

int32_t QVEditFieldCustom::offsetAtPoint(WidgetPoint p) {
    // Two conversions are needed: from the field to the scroll root, then into document
    // coordinates, where the offset is looked up.
    const WidgetPoint r = pointInScrollRoot(p);
    const jx::Vec2F d = document.widgetToDocument({float(r.x), float(r.y)});
    return document.offsetAtPoint(int32_t(d.x), int32_t(d.y));
}

void QVEditFieldCustom::selectToEnd(int32_t offset) {
    const int32_t end = documentEnd(document);
    document.setCaretOffset(end, false, false);
    document.selectRange(offset, end);
}

void QVEditFieldCustom::setSelectionRange(int32_t a, int32_t b) {
    // The arguments may come in either order: 9 and 4 put the caret at 9 and select 4 to 9. The
    // end is read back from the caret, so it is the position the document actually accepted.
    document.setCaretOffset(std::max(a, b), true, true);
    document.selectRange(std::min(a, b), document.caretOffset());
}

bool QVEditFieldCustom::getSelectionRange(int32_t& start, int32_t& end) {
    if (!document.hasSelection()) {
        // Both ends are set to -1 as well, so a caller that ignores the result does not read stale
        // offsets.
        start = end = -1;
        return false;
    }
    start = document.documentOffsetOf(document.selectionStart);
    end = document.documentOffsetOf(document.selectionEnd);
    return true;
}

void QVEditFieldCustom::onAreaDetached(TextSelectArea*) {
    // Mirrors onAreaAttached: the flag is set exactly between attaching and detaching, and other
    // document flags are left as they are.
    document.flags &= ~uint32_t(StyleEdit::kOutsideSelection);
}

void QVEditFieldCustom::onAreaAttached(TextSelectArea*) {
    document.flags |= StyleEdit::kOutsideSelection;
}

jx::ImmutableString QVEditFieldCustom::selectableText() {
    // A password yields an empty string here, so its text cannot leave through the shared
    // selection.
    return isPassword() ? jx::ImmutableString() : getText();
}

} // namespace qv
