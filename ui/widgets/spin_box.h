#pragma once
// QVSpinBox: an integer between limits in a centred number field, flanked
// by two auto-repeating arrow buttons that step to the next or previous
// multiple of the step. Arrow keys step along the box's axis; Enter
// switches between stepping and typing into the field, which takes the
// keyboard focus only while the user types.
#include <cstdint>

#include "base/range.h"
#include "ui/core/box_layout.h"
#include "ui/properties/enum_types.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/button.h"

namespace qv {

class QVSpinBox : public QVWidget {
    QVOBJECT(QVSpinBox, QVWidget)

public:
    using ButtonLayout = SpinButtonLayout;

    // The number field: focusable only while the user types into it.
    class QVEdit : public QVEditField {
        QVOBJECT(QVEdit, QVEditField)

    public:
        bool onEvent(WidgetEvent& event) override;
        void onFocusChanged(bool focused, int32_t reason) override;
    };

    QVSpinBox();
    ~QVSpinBox() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onInflate(const ResourceNode* info) override;
    void setAxis(int32_t axis) override;
    int32_t getAxis() const override { return layout.getAxis(); }
    void setValue(int32_t value) override { setValueInternal(value, true); }
    int32_t getValue() const override { return value_; }
    uint32_t getValueType(QVID connectionName) const override;
    void setTextAlign(int32_t align) override { field.setTextAlign(align); }
    int32_t getTextAlign() const override { return field.getTextAlign(); }

    // Clamps into the limits (the maximum wins); when it differs, stores it,
    // optionally shows it in the field and sends Changed.
    void setValueInternal(int64_t value, bool updateText);
    // Minimum the smaller end, maximum the second; the value is clamped again.
    void setLimits(const jx::Range& limits);
    jx::Range getLimits() const { return limits_; }
    // To the next or previous multiple of the step; false with step 0.
    bool stepUp();
    bool stepDown();
    void setStep(int32_t step) { step_ = step; }
    int32_t getStep() const { return step_; }
    void setButtons(ButtonLayout buttons);
    ButtonLayout getButtons() const { return buttons_; }
    void setRotateArrows(bool on);
    bool getRotateArrows() const { return rotateArrows_; }
    // The field shows the value (when it stops editing).
    void showValueText();

    // Typed text as a number: leading spaces and a sign, digits up to the
    // first other character, 0 without digits; saturated to 32 bits.
    static int32_t parseNumber(jx::StringView text);

    QVBoxLayout layout;
    QVButton decButton;
    QVButton incButton;
    QVIcon decIcon;
    QVIcon incIcon;
    QVEdit field;

private:
    void rebuildLayout();
    void updateArrowClasses();
    bool onKeyDown(const WidgetEvent& event);
    void switchEditMode();

    jx::Range limits_{0, 100};
    int32_t value_ = 0;
    int32_t step_ = 1;
    ButtonLayout buttons_ = ButtonLayout::Both;
    bool rotateArrows_ = false;
};

PropertyTable* spinBoxPropertyTable();

} // namespace qv
