#pragma once
// QVNumberEditDropdown: a float number field with an arrow at its end that
// opens a popup slider over the field's drag range; the field and the popup
// slider follow each other, and one press on the arrow can drag the slider.
#include <cstdint>

#include "ui/core/box_layout.h"
#include "ui/editors/number_edit.h"
#include "ui/widgets/button.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv {

// The popup of the dropdown: one slider in a padded box.
class QVSliderPopup : public QVPopupWindow {
    QVOBJECT(QVSliderPopup, QVPopupWindow)

public:
    // The popup's window flags the dropdown sets.
    static constexpr uint32_t kSliderPopupSettings = 0x40000 | 0x80000;

    explicit QVSliderPopup(QVWidget* target);
    ~QVSliderPopup() override;

    void setAxis(int32_t axis) override;
    int32_t getAxis() const override { return layout.getAxis(); }

    QVBoxLayout layout{QVBoxLayout::kAxisX};
    QVSlider slider;
};

class QVNumberEditDropdown : public QVNumberEditFloat {
    QVOBJECT(QVNumberEditDropdown, QVNumberEditFloat)

public:
    QVNumberEditDropdown();
    ~QVNumberEditDropdown() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    void onInflate(const ResourceNode* node) override;
    void setAxis(int32_t a) override { axis = a; }
    int32_t getAxis() const override { return axis; }
    void applyText(bool revertOnError) override;

    // The open popup, or a new one shown below the field.
    QVSliderPopup* openPopup();
    // The popup while it is open (not closing or being deleted), else null.
    QVSliderPopup* livePopup() const;

    QVButton arrowButton;
    QVIcon arrowIcon;
    WidgetSafePtrT<QVWidget> popup;
    int32_t axis = 0;

private:
    void pressArrow(const WidgetEvent& press);
    void closePopup();
};

PropertyTable* numberEditDropdownPropertyTable();

} // namespace qv
