#pragma once
// The gradient panel (the strip editor with fields for the selected stop
// and buttons to insert, copy, delete and reverse stops) and the gradient
// button, which shows its gradient and opens the panel in a popup.
#include <cstdint>

#include "ui/editors/color_swatch.h"
#include "ui/editors/gradient_editor.h"
#include "ui/editors/number_edit.h"
#include "ui/menus/combo_box.h"
#include "ui/text/label.h"

namespace qv {

class QVGradientEditorPanel : public QVBoxLayout {
    QVOBJECT(QVGradientEditorPanel, QVBoxLayout)

public:
    QVGradientEditorPanel();
    ~QVGradientEditorPanel() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onScaleChanged(float oldScale) override;

    // Shows the selected stop in the fields without sending anything out.
    void syncFields();

    QVGradientEditor editor;
    QVBoxLayout typeRow{kAxisX}, fieldRow{kAxisX}, colourRow{kAxisX}, buttonRow{kAxisX};
    QVLabel typeCaption, positionCaption, opacityCaption, midpointCaption, colourCaption;
    QVComboBox typeBox;
    QVNumberEditFloat position, opacity, midpoint;
    QVColorButton colourButton;
    QVButton insertButton, copyButton, deleteButton, reverseButton;

private:
    bool onFieldChanged(const WidgetEvent& e);
    bool onButtonClick(const WidgetEvent& e);
};

class QVGradientButton : public QVButton {
    QVOBJECT(QVGradientButton, QVButton)

public:
    QVGradientButton();
    ~QVGradientButton() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    uint32_t getValueType(QVID) const override { return 0; }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    // Sends one final Changed when the gradient differs; an open panel
    // shows the new gradient at once.
    void setGradient(const Gradient& g);
    const Gradient& getGradient() const { return swatch.gradient; }
    void openPopup();
    QVPopupWindow* getPopup() const;
    QVGradientEditorPanel* getPanel() const;

    QVGradientSwatch swatch;
    WidgetSafePtrT<QVWidget> popup;
    uint8_t typeSelectable = 1;
};

} // namespace qv
