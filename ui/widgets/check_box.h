#pragma once
// The labeled on/off controls: QVLabeledControl (a control with a text
// label beside it, whose label area passes input to the control),
// QVCheckmark (the mark), QVCheckBox (a labeled control holding a mark) and
// QVRadioButton (a check box whose mark only switches on when clicked).
#include <cstdint>

#include "ui/core/box_layout.h"
#include "ui/widgets/button.h"

namespace qv {

class QVLabeledControl : public QVWidget {
    QVOBJECT(QVLabeledControl, QVWidget)

public:
    QVLabeledControl();
    ~QVLabeledControl() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onHoverChanged(bool entered, bool byTouch) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onInflate(const ResourceNode* node) override;
    QVWidget* getContentRoot() override { return &layout; }
    void setAxis(int32_t axis) override { layout.setAxis(axis); }
    int32_t getAxis() const override { return layout.getAxis(); }
    void setValue(int32_t value) override;
    int32_t getValue() const override;
    void setText(const jx::ImmutableString& text) override { label.setText(text); }
    jx::ImmutableString getText() const override { return label.getText(); }
    void setTextAlign(int32_t align) override { label.setTextAlign(align); }
    int32_t getTextAlign() const override { return label.getTextAlign(); }
    bool getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow = nullptr) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    // The layout's first child, or its last when the first is the label;
    // null with fewer than two children or when that is a labeled control.
    QVWidget* getControl() const;

    void setSqueezable(bool on) { label.setSqueezable(on); }
    bool getSqueezable() const { return label.getSqueezable(); }
    void setReverseOrder(bool on) { layout.setReverseOrder(on); }
    bool getReverseOrder() const { return layout.getReverseOrder(); }
    // The inner label's flag: whether its text shows as the tooltip when it
    // does not fit.
    void setOverflowTooltip(bool on) { label.setOverflowTooltip(on); }
    bool getOverflowTooltip() const { return label.getOverflowTooltip(); }

    QVBoxLayout layout{QVBoxLayout::kAxisX};
    QVLabel label;
};

class QVCheckmark : public QVToggleButton {
    QVOBJECT(QVCheckmark, QVToggleButton)

public:
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onInflate(const ResourceNode* node) override;
};

class QVCheckBox : public QVLabeledControl {
    QVOBJECT(QVCheckBox, QVLabeledControl)

public:
    QVCheckBox();
    ~QVCheckBox() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;

    QVCheckmark mark;

private:
    bool forwarding_ = false;
};

class QVRadioButton : public QVCheckBox {
    QVOBJECT(QVRadioButton, QVCheckBox)

public:
    QVRadioButton();
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
};

} // namespace qv
