#pragma once
// QVNumberEditT: the framework's number field. An edit field that holds one
// int or double, shows it formatted, changes it by pointer drags and arrow
// keys, and takes typed text or an arithmetic expression as its value. It
// rests in a display state (read-only, draggable) and enters text editing
// on a click, Return or keyboard focus. Every change is a Changed event
// whose in-progress byte (WidgetEvent::repeat) is 1 for interim steps of a
// drag or key repeat and 0 for the final one.
//
// QVNumberEditInt and QVNumberEditFloat are the classes resource text
// makes; they add only their identity and property table.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/immutable_string.h"
#include "base/range.h"
#include "ui/text/edit_field.h"

namespace qv {

class PropertyTable;
class WidgetFactoryRegistry;

// The optional minimum and maximum of a number field.
template <class ValueT> struct NumberEditClampT {
    std::optional<ValueT> min;
    std::optional<ValueT> max;
    friend bool operator==(const NumberEditClampT&, const NumberEditClampT&) = default;
};

// Whether text is a printf format for one value of the kind: exactly one
// conversion (d i u x X o for an int, f F e E g G a A for a double) with
// flags, a digit width and a digit precision (each at most 64), plus any
// number of "%%".
bool isNumberFormatValid(const char* format, bool forDouble);
// printf in the "C" locale, cut to the capacity (NUL included); the length
// written (at most capacity - 1). The format must have passed the check.
int32_t formatNumberInt(char* out, size_t capacity, const char* format, int32_t value);
int32_t formatNumberDouble(char* out, size_t capacity, const char* format, int32_t digits, double value);

template <class ValueT> class QVNumberEditT : public QVEditFieldCustom {
    QVOBJECT_NAMED("QVNumberEditT<ValueT>", QVEditFieldCustom)

public:
    using Clamp = NumberEditClampT<ValueT>;
    using Range = jx::RangeT<ValueT>;
    static constexpr bool kIsDouble = sizeof(ValueT) == sizeof(double);

    QVNumberEditT();
    ~QVNumberEditT() override = default;

    // ---- widget operations ----
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    void onCaptureChanged(bool captured) override;
    void onInflate(const ResourceNode* node) override;
    CursorInfo getCursor() override;
    void setValue(int32_t v) override;
    int32_t getValue() const override;
    void setValueDouble(double v) override;
    double getValueDouble() const override;
    void setReadOnly(bool on) override;
    // Takes the typed text as the value; with revertOnError, text that does
    // not evaluate is replaced by the current value's text.
    virtual void applyText(bool revertOnError);

    // ---- MessageHandler ----
    void onMessageReceived(Message& message) override;

    // The one path of every value change; whether a change was made or reported.
    bool setValueChecked(ValueT v, bool interim, bool force);
    void setEmpty(bool interim);
    void refreshText();
    // The value formatted by the field's rule into a caller's buffer.
    int32_t formatValue(char* out, size_t capacity, ValueT v) const;

    void setClamp(const Clamp& clamp);
    void setClampMin(std::optional<ValueT> v) { setClamp({v, getClampMax()}); }
    void setClampMax(std::optional<ValueT> v) { setClamp({getClampMin(), v}); }
    Clamp getClamp() const { return {getClampMin(), getClampMax()}; }
    std::optional<ValueT> getClampMin() const { return optionalOf(hasClampMin, clampMin); }
    std::optional<ValueT> getClampMax() const { return optionalOf(hasClampMax, clampMax); }
    void setDigits(int32_t digits);
    int32_t getDigits() const { return digits; }
    void setDragRange(std::optional<Range> range);
    std::optional<Range> getDragRange() const;
    void setDragClamp(bool on) { dragClamp = on; }
    bool getDragClamp() const { return dragClamp; }
    void setPower(double p) { power = p; }
    double getPower() const { return power; }
    void setSpeed(float s);
    float getSpeed() const { return speed; }
    void setFormatStr(const jx::ImmutableString& format);
    jx::ImmutableString getFormatStr() const { return formatStr; }
    void setDraggable(bool on);
    bool getDraggable() const { return draggable; }
    void setEmptyValue(std::optional<ValueT> v);
    std::optional<ValueT> getEmptyValue() const { return optionalOf(hasEmptyValue, emptyValue); }
    ValueT getNumber() const { return value; }
    // With focus-select-all on: all text selected, the caret at the end.
    void selectAllForEditing();
    bool isEmptyState() const { return emptyState; }
    bool isChangePending() const { return changePending; }
    // The span one drag across the field covers (lo <= hi).
    Range effectiveDragRange() const;
    // The value change a pointer motion of `pixels` along the axis makes.
    ValueT dragValueDelta(double pixels, int32_t modifiers) const;

    // ---- fields, in their declared order ----
    jx::ImmutableString formatStr;
    Range dragRange{};
    ValueT value = 0;
    ValueT emptyValue = 0;
    ValueT clampMin = 0;
    ValueT clampMax = 0;
    int32_t digits = -1;
    float speed = 1.0f;
    double power = 1.0;
    bool draggable = true;
    bool dragClamp = true;
    bool hasEmptyValue = false, hasClampMin = false, hasClampMax = false, hasDragRange = false;
    bool emptyState = false;
    bool changePending = false;
    // The format accepted for formatStr (empty when it was refused) and
    // the text the field wrote last; applying unchanged text stores nothing.
    jx::ImmutableString checkedFormat;
    jx::ImmutableString shownText;

protected:
    bool handleNumberEvent(WidgetEvent& event, bool& swallowed);
    void enterTextEditing();
    void dragStep(const WidgetEvent& event);
    void arrowStep(int32_t direction);
    void finishPendingChange();
    void sendChanged(bool interim);
    void updateDraggableClass();

private:
    static std::optional<ValueT> optionalOf(bool has, ValueT v) {
        return has ? std::optional<ValueT>(v) : std::nullopt;
    }
};

extern template class QVNumberEditT<int32_t>;
extern template class QVNumberEditT<double>;

class QVNumberEditInt : public QVNumberEditT<int32_t> {
    QVOBJECT(QVNumberEditInt, QVNumberEditT<int32_t>)

public:
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
};

class QVNumberEditFloat : public QVNumberEditT<double> {
    QVOBJECT(QVNumberEditFloat, QVNumberEditT<double>)

public:
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
};

} // namespace qv
