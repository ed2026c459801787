// The number field: value rules, text, drags, keys, focus and its reader.
// Both value types are instantiated here.
#include "ui/editors/number_edit.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "base/node_tree.h"
#include "base/process_services.h"
#include "ui/core/widget_context.h"
#include "ui/creation/widgets_reader.h"
#include "ui/editors/expression.h"

namespace qv {

namespace {

const QVID kDraggableClass("draggable");
const QVID kCloseShortcut("close");
const QVID kFocusSelectAllMessage("focusSelectall");
// The lower bound in setSpeed and in dragValueDelta, so a drag always has some effect on the
// target.
constexpr float kMinSpeed = 0.0001f;
constexpr int32_t kTextCursorKind = 10;

// Equality of the double form: neither less nor greater (NaN equals all).
template <class V> bool same(V a, V b) {
    return !(a < b) && !(b < a);
}

// A double into the int range, toward zero; NaN gives 0.
int32_t saturateInt(double v) {
    if (std::isnan(v)) return 0;
    // The limits are tested before the cast, since converting an out-of-range double to int is
    // undefined. 3e9 gives 2147483647, and -2.7 falls through to the cast and gives -2.
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

template <class V> V fromDouble(double v) {
    if constexpr (std::is_same_v<V, double>)
        return v;
    else
        return saturateInt(v);
}

// Adds in double, so an int field at its maximum saturates instead of overflowing.
template <class V> V plus(V a, double d) {
    return fromDouble<V>(double(a) + d);
}

// Formats with the numeric C locale, so the decimal point does not follow the user's language, and
// then restores the previous one. uselocale affects the calling thread alone. The result is the
// length in the buffer: 1e40 with "%f" needs 48 characters, so a 32-byte buffer gives 31. A failed
// format leaves an empty string.
template <class... Args> int32_t formatInC(char* out, size_t capacity, const char* format, Args... args) {
    if (capacity == 0) return 0;
    const locale_t previous = uselocale(numericCLocale());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(out, capacity, format, args...);
#pragma GCC diagnostic pop
    uselocale(previous);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return int32_t(std::min<size_t>(size_t(n), capacity - 1));
}

int32_t documentEndOffset(const StyleEdit& d) {
    TextBlock* last = d.lastBlock();
    return d.documentOffsetOf({last, last->length()});
}

int32_t arrowDirection(int32_t k) {
    if (k == key::kLeft || k == key::kGamepadLeft) return -1;
    if (k == key::kRight || k == key::kGamepadRight) return 1;
    return 0;
}

// A format's width and precision stay small: the text is cut to a few
// dozen characters anyway, and printf would otherwise build it whole.
constexpr uint32_t kMaxFormatField = 64;

// Skips a run of digits; false when its value is above kMaxFormatField.
bool skipFormatField(const char*& p) {
    uint32_t value = 0;
    for (; std::isdigit(uint8_t(*p)); ++p) {
        value = value * 10 + uint32_t(*p - '0');
        // Tested after every digit, so a long run cannot overflow value: "1000" already fails at
        // its third digit. A missing field reads as 0 and passes.
        if (value > kMaxFormatField) return false;
    }
    return true;
}

} // namespace

// Checks a format from outside before printf sees it, because a conversion that does not match its
// argument is undefined. It must hold exactly one conversion of the value's kind: for an int field
// "%d px" passes, "%d/%d" and "%f" fail. "%%" is plain text and not counted. Length modifiers and
// "*" are refused, since neither is among the accepted characters.
bool isNumberFormatValid(const char* format, bool forDouble) {
    if (!format) return false;
    const char* const accepted = forDouble ? "fFeEgGaA" : "diuxXo";
    int32_t conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (*++p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        if (!skipFormatField(p)) return false;
        if (*p == '.' && !skipFormatField(++p)) return false;
        // The end of the string needs its own test, since strchr also finds the terminator and
        // would accept a format that stops after "%".
        if (!*p || !std::strchr(accepted, *p)) return false;
        ++conversions;
    }
    return conversions == 1;
}

int32_t formatNumberInt(char* out, size_t capacity, const char* format, int32_t value) {
    return formatInC(out, capacity, format, value);
}

int32_t formatNumberDouble(char* out, size_t capacity, const char* format, int32_t digits, double value) {
    // The built-in format alone takes its precision as an argument. Checked formats contain no
    // "*", so they get just the value.
    if (std::strcmp(format, "%.*f") == 0) return formatInC(out, capacity, format, int(digits), value);
    return formatInC(out, capacity, format, value);
}

// ---- construction and identity ----------------------------------------------------------------

template <class V> QVNumberEditT<V>::QVNumberEditT() {
    setFocusSelectAll(true);
    refreshText();
    innerLayout.flags |= kIgnoreInput;
    // Read-only is the field's display state, in which handleNumberEvent drags and steps the
    // value. enterTextEditing turns it off for typing.
    setReadOnly(true);
    updateDraggableClass();
}

template <class V> QVID QVNumberEditT<V>::getCssTypeId(QVID& out) {
    out = QVID("QVNumberEdit");
    return out;
}

template <class V> jx::ImmutableString& QVNumberEditT<V>::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVNumberEdit");
    return out;
}

// ---- values -----------------------------------------------------------------------------------

template <class V> bool QVNumberEditT<V>::setValueChecked(V v, bool interim, bool force) {
    // The empty value may lie outside the clamps: with a clamp of 0 to 10 and an empty value of
    // -1, setting -1 leaves the field blank instead of showing 0.
    const bool isEmptyValue = hasEmptyValue && same(v, emptyValue);
    if (!isEmptyValue) {
        // The maximum comes first, so the minimum wins if the two are crossed.
        if (hasClampMax && v > clampMax) v = clampMax;
        if (hasClampMin && v < clampMin) v = clampMin;
    }
    if (same(v, value) && !force) {
        emptyState = false;
        // Even an unchanged value rewrites the text, which turns an entry such as "2+3" back into
        // "5" when the value was 5 already.
        refreshText();
        return false;
    }
    if (isEmptyValue) {
        value = v;
        setEmpty(interim);
        return true;
    }
    emptyState = false;
    value = v;
    // Set before the event is sent, so a handler already sees whether a final event is still owed.
    changePending = interim;
    refreshText();
    sendChanged(interim);
    return true;
}

// Blanks the field. Without a configured empty value the number is kept and only emptyState tells
// that nothing is shown.
template <class V> void QVNumberEditT<V>::setEmpty(bool interim) {
    if (emptyState) return;
    emptyState = true;
    if (hasEmptyValue) value = emptyValue;
    changePending = interim;
    refreshText();
    sendChanged(interim);
}

template <class V> void QVNumberEditT<V>::sendChanged(bool interim) {
    WidgetEvent changed(kEventChanged);
    // repeat 1 tells listeners that more changes may follow, 0 that the change is complete.
    changed.repeat = interim ? 1 : 0;
    invokeEvent(this, changed);
}

template <class V> void QVNumberEditT<V>::finishPendingChange() {
    if (!changePending) return;
    // Cleared before sending, so a handler that leads back here does not send a second final
    // event.
    changePending = false;
    sendChanged(false);
}

template <class V> void QVNumberEditT<V>::setValue(int32_t v) {
    setValueChecked(V(v), false, false);
}

template <class V> int32_t QVNumberEditT<V>::getValue() const {
    if constexpr (kIsDouble)
        return saturateInt(value);
    else
        return value;
}

template <class V> void QVNumberEditT<V>::setValueDouble(double v) {
    // An int field cannot hold NaN, and saturateInt would turn it into 0, so the call is ignored.
    if (!kIsDouble && std::isnan(v)) return;
    setValueChecked(fromDouble<V>(v), false, false);
}

template <class V> double QVNumberEditT<V>::getValueDouble() const {
    return double(value);
}

// Changing the empty value can change what the field shows. Each branch handles one pairing of the
// old blank state with the new setting, so that value, text and events agree.
template <class V> void QVNumberEditT<V>::setEmptyValue(std::optional<V> v) {
    const bool has = v.has_value();
    if (has == hasEmptyValue && (!has || same(*v, emptyValue))) return;
    hasEmptyValue = has;
    if (has) emptyValue = *v;
    if (emptyState && !has) {
        emptyState = false;
        // A blank field that loses its empty value shows its number again. This is silent unless a
        // clamp moves it: a former empty value of -1 under a minimum of 0 becomes 0 and sends
        // Changed.
        setValueChecked(value, false, false);
    } else if (emptyState) {
        // A field that is blank stays blank, but its number follows the new empty value, and
        // listeners are told.
        value = emptyValue;
        changePending = false;
        sendChanged(false);
    } else if (has && same(emptyValue, value)) {
        setEmpty(false);
    } else {
        // A value that was shown blank as the old empty value gets its text.
        refreshText();
    }
}

template <class V> void QVNumberEditT<V>::setClamp(const Clamp& clamp) {
    if (clamp == getClamp()) return;
    hasClampMin = clamp.min.has_value();
    hasClampMax = clamp.max.has_value();
    if (hasClampMin) clampMin = *clamp.min;
    if (hasClampMax) clampMax = *clamp.max;
    // Applies the new limits to the current value at once: 50 under a new maximum of 10 becomes 10
    // and sends a final Changed.
    setValueChecked(value, false, false);
}

template <class V> void QVNumberEditT<V>::setDigits(int32_t d) {
    // -1 selects the shortest general form in formatValue; larger numbers are digits after the
    // decimal point.
    d = std::clamp(d, -1, 100);
    if (d == digits) return;
    digits = d;
    if constexpr (kIsDouble) refreshText();
}

template <class V> void QVNumberEditT<V>::setDragRange(std::optional<Range> range) {
    hasDragRange = range.has_value();
    if (hasDragRange) dragRange = *range;
}

template <class V> std::optional<typename QVNumberEditT<V>::Range> QVNumberEditT<V>::getDragRange() const {
    return hasDragRange ? std::optional<Range>(dragRange) : std::nullopt;
}

template <class V> void QVNumberEditT<V>::setSpeed(float s) {
    // Written so that NaN fails the comparison and also gives the minimum.
    speed = s >= kMinSpeed ? s : kMinSpeed;
}

template <class V> void QVNumberEditT<V>::setFormatStr(const jx::ImmutableString& format) {
    // formatStr keeps what the caller gave, while checkedFormat is filled only after the check.
    // formatValue reads the checked one alone, so a refused format falls back to the built-in one.
    formatStr = format;
    checkedFormat = jx::ImmutableString();
    if (!format.empty()) {
        const std::string text(format.sv());
        if (isNumberFormatValid(text.c_str(), kIsDouble))
            checkedFormat = format;
        else
            threadLogger().warning(
                jx::StringView(std::string("number field: format \"" + text +
                                           "\" does not fit its value; built-in format used")
                                   .c_str()));
    }
    refreshText();
}

template <class V> void QVNumberEditT<V>::setDraggable(bool on) {
    if (on == draggable) return;
    draggable = on;
    // A draggable field starts in display mode, and one that is not draggable accepts typing
    // directly.
    setReadOnly(on);
    updateDraggableClass();
}

template <class V> void QVNumberEditT<V>::updateDraggableClass() {
    // The style class is present only in display mode, so it goes away while a draggable field is
    // being typed in.
    if (draggable && getReadOnly())
        addClass(kDraggableClass);
    else
        removeClass(kDraggableClass);
}

// ---- text -------------------------------------------------------------------------------------

template <class V> int32_t QVNumberEditT<V>::formatValue(char* out, size_t capacity, V v) const {
    const std::string format(checkedFormat.sv());
    if constexpr (kIsDouble) {
        // For 0.1, digits = 2 gives "0.10" and digits = -1 gives "0.1".
        const char* builtIn = digits >= 0 ? "%.*f" : "%g";
        return formatNumberDouble(out, capacity, format.empty() ? builtIn : format.c_str(), digits, v);
    } else {
        return formatNumberInt(out, capacity, format.empty() ? "%d" : format.c_str(), v);
    }
}

template <class V> void QVNumberEditT<V>::refreshText() {
    char text[32] = {0};
    // Blank both for an explicit empty state and for a value equal to the empty value; otherwise
    // the text is cut at 31 characters.
    if (!emptyState && !(hasEmptyValue && same(value, emptyValue))) formatValue(text, sizeof text, value);
    // Remembered so that applyText can tell the field's own text from an edited one.
    shownText = jx::ImmutableString(text);
    WidgetBatchScope batch(this);
    setTextWithCaret(shownText, true);
}

// Takes the typed text as the value. A blank entry means the empty value if there is one, and
// edited text is evaluated as an expression. Text that fails to evaluate is replaced only when
// revertOnError is set, while a NaN result always restores the old text.
template <class V> void QVNumberEditT<V>::applyText(bool revertOnError) {
    if (draggable) setReadOnly(true);
    const jx::ImmutableString text = getText();
    if (hasEmptyValue && text.empty()) {
        // Reaches the blank state through setValueChecked, which exempts the empty value from the
        // clamps.
        setValueChecked(emptyValue, false, false);
    } else if (text != shownText) {
        // Text the field wrote itself may have lost digits: only edited text is evaluated.
        int32_t error = 0;
        const std::string source(text.sv());
        // Reached only for edited text: 0.12345 shown as "0.12" keeps all its digits if the user
        // merely enters and leaves. If the field was blank without an empty value, the result is
        // forced, so typing the number still stored behind the blank counts as a change.
        const double result = evaluateExpression(source.c_str(), &error);
        if (error == 0 && !std::isnan(result))
            setValueChecked(fromDouble<V>(result), false, emptyState && !hasEmptyValue);
        else if (error == 0 || revertOnError)
            refreshText();
    }
    if (draggable) document.selectNone();
    // Closes steps that came before the typing. A value set just above cleared changePending, so
    // it is not announced twice.
    finishPendingChange();
}

// Besides the base state this switches the inner layout's input, so that in display mode the text
// inside does not react to the pointer.
template <class V> void QVNumberEditT<V>::setReadOnly(bool on) {
    if (on)
        innerLayout.flags |= kIgnoreInput;
    else
        innerLayout.flags &= ~uint32_t(kIgnoreInput);
    QVEditFieldCustom::setReadOnly(on);
    updateDraggableClass();
}

template <class V> CursorInfo QVNumberEditT<V>::getCursor() {
    CursorInfo c;
    c.kind = getReadOnly() ? 0 : kTextCursorKind;
    return c;
}

// ---- dragging and keys ------------------------------------------------------------------------

template <class V> typename QVNumberEditT<V>::Range QVNumberEditT<V>::effectiveDragRange() const {
    const auto limit = [this](V x) {
        if (hasClampMin && x < clampMin) x = clampMin;
        if (hasClampMax && x > clampMax) x = clampMax;
        return x;
    };
    // Equal or crossed clamps leave nothing to drag over, so the range shrinks to one point.
    if (hasClampMin && hasClampMax && !(clampMin < clampMax)) return {clampMin, clampMin};
    if (hasDragRange)
        return {limit(std::min(dragRange.min, dragRange.max)), limit(std::max(dragRange.min, dragRange.max))};
    constexpr double kSpan = 100.0;
    if (hasClampMin && hasClampMax) return {clampMin, clampMax};
    if (hasClampMax)
        return clampMax > 0 ? Range{0, std::min(clampMax, V(kSpan))}
                            : Range{plus(clampMax, -kSpan), clampMax};
    if (hasClampMin) return {clampMin, plus(clampMin, kSpan)};
    return {0, V(kSpan)};
}

// Turns pointer travel into a change of value. At speed 1 and scale 1, 300 pixels cross the whole
// range: in 0 to 100 at 50, a move of 30 pixels gives s = 0.1 and a target of 60, so the result is
// 10. The target is found first and the difference returned, which lets it land on round numbers.
template <class V> V QVNumberEditT<V>::dragValueDelta(double pixels, int32_t modifiers) const {
    const double scale = getScale();
    double perRange = 300.0 * scale;
    // Shift makes the drag ten times faster and Alt twenty times slower. The comparison is exact,
    // so holding both changes nothing.
    if (modifiers == kModShift) perRange *= 0.1;
    if (modifiers == kModAlt) perRange *= 20.0;
    const double k = std::max(double(speed), double(kMinSpeed));
    const double s = pixels * k / perRange;
    const Range r = effectiveDragRange();
    const double lo = double(r.min), hi = double(r.max), span = std::max(0.0, hi - lo);
    const bool curve = power != 1.0 && power > 0;
    // With a power the pointer moves evenly along the curve, not along the value. For power 2 and
    // a range of 0 to 100, the value 25 has u = 0.25 and sits at 0.5; adding 0.1 gives 0.6,
    // squared 0.36, so the target is 36.
    const auto toDrag = [&](double x) { return curve ? std::pow(x, 1.0 / power) : x; };
    const auto toValue = [&](double x) { return curve ? std::pow(x, power) : x; };
    const auto unit = [](double x) { return std::min(1.0, std::max(0.0, x)); };
    double target = lo;
    if (lo < hi) {
        const double u = (double(value) - lo) / span;
        if (dragClamp) {
            // Both the start and the result are held within the range, so a value outside comes
            // back to it on the first step.
            target = lo + toValue(unit(toDrag(unit(u)) + s)) * span;
        } else {
            // Without dragClamp the drag may pass the ends, where it continues in a straight line:
            // t = 1.2 in 0 to 100 gives 120. This also keeps pow away from negative bases.
            const bool outside = !(u >= 0 && u <= 1);
            const double t = outside ? u + s : toDrag(u) + s;
            target = t < 0 ? lo + t * span : t > 1 ? hi + (t - 1) * span : lo + toValue(t) * span;
        }
    }
    if (!kIsDouble) target = std::round(target);
    // Only a linear drag snaps. q is the value change per pixel, and tenth is the power of ten at
    // or below it; for 0 to 100 over 300 pixels q is about 0.33 and tenth 0.1. An empty range has
    // q = 0, which skips the logarithm and, for doubles, the division by step.
    if (power == 1.0 || std::isnan(power)) {
        const double q = span * k / perRange;
        const double tenth = q > 0 ? std::pow(10.0, std::floor(std::log10(q))) : 0.0;
        if constexpr (kIsDouble) {
            double step = tenth / 10;
            for (double candidate : {tenth, tenth / 2, tenth / 5})
                if (candidate <= 2 * scale * q) {
                    step = candidate;
                    break;
                }
            if (step > 0) target = std::round(target / step) * step;
        } else {
            // Int fields snap to whole steps of at least 1. A range of 0 to 6000 has q = 20, so
            // the value moves in tens.
            const double w = std::max(1.0, std::trunc(tenth));
            target = std::round(target / w) * w;
        }
    }
    return fromDouble<V>(target - double(value));
}

template <class V> void QVNumberEditT<V>::dragStep(const WidgetEvent& event) {
    const WidgetPoint motion = InputEvent::getPointerDelta(event);
    const V d = dragValueDelta(getAxis() == 0 ? motion.x : motion.y, event.modifiers);
    // Travel too small to change the value is not used up, so slow motion adds up. In an int range
    // of 0 to 100, one pixel is 0.33 and rounds to nothing, while two pixels are 0.67 and give one
    // step.
    if (same(d, V(0))) return;
    InputEvent::rebasePointerDelta(event);
    V n = plus(value, double(d));
    // Dragging a blank field starts from a stored number that may lie outside the range. It then
    // jumps to 0 if the range contains it, or else to the range's lower end: in 10 to 20, a result
    // of 3 becomes 10.
    if (emptyState) {
        const Range r = effectiveDragRange();
        if (n < r.min || n > r.max) {
            const V jump = (r.min <= 0 && r.max >= 0) ? V(0) : r.min;
            if (!same(n, jump)) setValueChecked(jump, true, false);
            return;
        }
    }
    // Clamped here because without dragClamp the computed target may pass the range.
    if (hasClampMax && n > clampMax) n = clampMax;
    if (hasClampMin && n < clampMin) n = clampMin;
    // Once the drag has changed the value, releasing the button must not count as a click, which
    // would open text editing.
    if (setValueChecked(n, true, false)) setCancelClick(true);
}

template <class V> void QVNumberEditT<V>::arrowStep(int32_t direction) {
    const Range r = effectiveDragRange();
    const double width = double(r.max) - double(r.min);
    // One percent of the drag range, at most 1: a double field steps by 0.1 in 0 to 10 and by 1 in
    // 0 to 500. The change is interim until the key is released.
    const double step = kIsDouble ? std::min(0.01 * width, 1.0) : std::min(std::round(0.01 * width), 1.0);
    setValueChecked(plus(value, direction * step), true, false);
}

template <class V> void QVNumberEditT<V>::selectAllForEditing() {
    if (!getFocusSelectAll()) return;
    document.selectAll();
    document.setCaretOffset(documentEndOffset(document), true, false);
    reportCaretChange(true);
}

// Switches from display to typing. Any interim steps are closed with a final event, so they do not
// stay open while the user types.
template <class V> void QVNumberEditT<V>::enterTextEditing() {
    setReadOnly(false);
    selectAllForEditing();
    finishPendingChange();
}

// ---- events -----------------------------------------------------------------------------------

template <class V> bool QVNumberEditT<V>::handleNumberEvent(WidgetEvent& e, bool& swallowed) {
    const bool display = getReadOnly();
    switch (e.type) {
    case kEventShortcut:
        if (display || e.refId != kCloseShortcut.value) return false;
        // Leaves text editing without applying it: the text is written again from the unchanged
        // value.
        setReadOnly(true);
        refreshText();
        finishPendingChange();
        setFocusVisible(false);
        return true;
    case kEventKeyDown:
        if (e.key == key::kEnter) {
            if (display) {
                enterCommitted = 0;
                enterTextEditing();
            } else {
                applyText(true);
            }
            setFocusVisible(false);
            return true;
        }
        // While typing, the arrow keys go to the edit field and move the caret.
        if (!display || !arrowDirection(e.key)) return false;
        arrowStep(arrowDirection(e.key));
        return true;
    case kEventKeyUp:
        if (!display || !arrowDirection(e.key)) return false;
        // During a captured drag the final event waits for onCaptureChanged, since the value may
        // still move.
        if (getCapturedWidget() != this) finishPendingChange();
        return true;
    case kEventClick:
        if (!display || !(e.count & 1)) break;
        // A press that travelled was a drag, even if the value did not change, so it does not
        // start editing.
        if (getPressTravel().x != 0 || getPressTravel().y != 0) {
            swallowed = true;
            return false;
        }
        enterTextEditing();
        return true;
    case kEventMouseDown:
        // The first click selects all the text on entry. An even-numbered press on that selection
        // is replayed as a single one, so it places the caret instead of selecting again.
        if (display || (e.count & 1) || !document.isAllSelected()) break;
        {
            document.selectNone();
            WidgetEvent plain = e;
            plain.count = 1;
            QVEditFieldCustom::onEvent(plain);
        }
        return true;
    case kEventMouseMove:
        // Mouse moves drag only while the field holds the capture; touch moves below need no such
        // test.
        if (!display || getCapturedWidget() != this) break;
        dragStep(e);
        return true;
    case kEventTouchMove:
        if (!display) break;
        dragStep(e);
        return true;
    default:
        break;
    }
    const bool pointer = e.type == kEventMouseDown || e.type == kEventMouseUp || e.type == kEventMouseMove ||
                         e.type == kEventContextMenu;
    swallowed = display && pointer;
    return false;
}

template <class V> bool QVNumberEditT<V>::onEvent(WidgetEvent& e) {
    const bool keyEvent = e.type == kEventKeyDown || e.type == kEventKeyUp || e.type == kEventKeyPressed;
    WidgetContext* c = WidgetContext::current();
    if (keyEvent && getFocusedWidget() == this && getFocusVisible() && c &&
        !c->config.alwaysShowFocusVisible) {
        if (e.key == key::kGamepadCommit) return false;
        if (e.type == kEventKeyDown && e.key == key::kEnter) {
            setFocusVisible(false);
            if (enterCommitted) return true;
        }
    }
    // A field that is not draggable skips the number handling and works as a plain text field,
    // with only Enter treated specially.
    if (draggable) {
        bool swallowed = false;
        if (handleNumberEvent(e, swallowed)) return true;
        if (swallowed) return false;
    }
    if (e.type == kEventKeyDown && e.key == key::kEnter) {
        // Reached only when not draggable, as handleNumberEvent takes every Enter otherwise. Text
        // that does not evaluate stays for the user to correct.
        applyText(false);
        return true;
    }
    return QVEditFieldCustom::onEvent(e);
}

template <class V> void QVNumberEditT<V>::onFocusChanged(bool focused, int32_t reason) {
    // Applying the text and the base class call can both run handlers that delete the field, so
    // this is tested after each.
    WidgetSafePtrT<QVWidget> self(this);
    if (!focused && !draggable)
        applyText(false);
    else if (!focused && !getReadOnly())
        applyText(true);
    if (!self) return;
    QVEditFieldCustom::onFocusChanged(focused, reason);
    if (!self) return;
    if (draggable) {
        document.selectNone();
        document.setCaretOffset(documentEndOffset(document), true, false);
        reportCaretChange(true);
        if (focused && (reason & 0x4) && (reason & 0x8) && !enterCommitted) enterTextEditing();
    }
    // Covers a field that loses the focus while an arrow key is still down, when the key release
    // that would close the change goes elsewhere.
    if (!focused) finishPendingChange();
}

template <class V> void QVNumberEditT<V>::onCaptureChanged(bool captured) {
    QVEditFieldCustom::onCaptureChanged(captured);
    // The end of a drag: the last interim value is confirmed by a final event.
    if (!captured && getReadOnly()) finishPendingChange();
}

template <class V> void QVNumberEditT<V>::onMessageReceived(Message& message) {
    // A draggable field selects its text itself on entering editing; a general request must not
    // select it in display mode.
    if (draggable && message.id == kFocusSelectAllMessage) return;
    QVEditFieldCustom::onMessageReceived(message);
}

// ---- resource text ----------------------------------------------------------------------------

namespace {

// Hands the current setting to the reader as a pair of number and presence flag; the 0 is just a
// filler when nothing is set.
template <class V>
std::optional<V> readOptional(QVNode* node, const char* key, std::optional<V> def, jx::Logger& logger) {
    if constexpr (std::is_same_v<V, double>) {
        const auto r = node->readDoubleOptional(key, {def.value_or(0), def.has_value()}, logger);
        return r.second ? std::optional<V>(r.first) : std::nullopt;
    } else {
        const auto r = node->readIntOptional(key, {def.value_or(0), def.has_value()}, logger);
        return r.second ? std::optional<V>(r.first) : std::nullopt;
    }
}

template <class V> V readNumber(QVNode* node, const char* key, V def, jx::Logger& logger) {
    if constexpr (std::is_same_v<V, double>)
        return node->readDouble(key, def, logger);
    else
        return node->readInt(key, def, logger);
}

} // namespace

template <class V> void QVNumberEditT<V>::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode* node = info->node;
    jx::Logger& logger = *info->logger;
    setFocusSelectAll(node->readBool("focus-select-all", getFocusSelectAll(), logger));
    setDigits(node->readInt("digits", digits, logger));
    setEmptyValue(readOptional<V>(node, "empty-value", getEmptyValue(), logger));
    setDraggable(node->readBool("draggable", draggable, logger));
    dragClamp = node->readBool("drag-clamp", dragClamp, logger);
    power = node->readDouble("power", power, logger);
    // Not the current speed: a node without "speed" sets the normal one.
    setSpeed(node->readFloat("speed", 1.0f, logger));
    const jx::ImmutableString placeholderText = node->readString("placeholder", logger);
    if (!placeholderText.empty()) setPlaceholder(placeholderText);
    const jx::ImmutableString format = node->readString("format-str", logger);
    if (!format.empty()) setFormatStr(format);
    QVWidget::onInflate(info);
    // Read before the drag range, because the defaults for that range depend on the clamps.
    if (QVNode* clampNode = node->getNodeByPath("clamp"))
        setClamp({readOptional<V>(clampNode, "min", getClampMin(), logger),
                  readOptional<V>(clampNode, "max", getClampMax(), logger)});
    if (QVNode* rangeNode = node->getNodeByPath("drag-range")) {
        // A node that names one end takes the other from the range in effect: with clamps of 0 to
        // 10, a lone "max" of 5 gives 0 to 5.
        const Range current = effectiveDragRange();
        const Range read{readNumber<V>(rangeNode, "min", current.min, logger),
                         readNumber<V>(rangeNode, "max", current.max, logger)};
        if (!hasDragRange || !(read == dragRange)) setDragRange(read);
    }
    if (QVNode* layoutNode = node->getNodeByPath("layout")) {
        if (info->reader) info->reader->inflateChildren(&innerLayout, layoutNode, info->observer);
        // The inner layout reads its own settings from the "layout" node, so it gets a copy of the
        // info with target and node replaced; the caller's stays untouched.
        ResourceNode sub = *info;
        sub.target = this;
        sub.node = layoutNode;
        innerLayout.onInflate(&sub);
    }
}

// The template bodies live in this file, so other files can link only against the two types
// instantiated here.
template class QVNumberEditT<int32_t>;
template class QVNumberEditT<double>;

// ---- the registered classes -------------------------------------------------------------------

QVID QVNumberEditInt::getCssTypeId(QVID& out) {
    out = QVID("QVNumberEditInt");
    return out;
}

jx::ImmutableString& QVNumberEditInt::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVNumberEditInt");
    return out;
}

QVID QVNumberEditFloat::getCssTypeId(QVID& out) {
    out = QVID("QVNumberEditFloat");
    return out;
}

jx::ImmutableString& QVNumberEditFloat::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVNumberEditFloat");
    return out;
}

} // namespace qv
