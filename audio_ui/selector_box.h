#pragma once
// QVSelectorBox: a compact choice control. A text area shows the chosen
// option's label (or its image) and a press or Return opens a popup with a
// QVSelector of every option. While the popup is open the box follows it
// live; closing keeps the choice or brings back the one chosen before, and
// the next layout pass sends one final Changed. The label's size follows
// the box's height and can shrink until the text fits.
#include <cstdint>

#include "audio_ui/selector.h"
#include "ui/text/text_area.h"

namespace qv {

class QVPopupWindow;

class QVSelectorBox : public QVTextArea {
    QVOBJECT(QVSelectorBox, QVTextArea)

public:
    QVSelectorBox();
    ~QVSelectorBox() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize oldSize) override;
    void onInflate(const ResourceNode* info) override;
    void setValue(int32_t value) override { setSelectedIndex(value); }
    int32_t getValue() const override { return selectedIndex; }
    void setValueDouble(double x) override;
    double getValueDouble() const override { return double(selectedIndex) + minimum; }
    uint32_t getValueType(QVID) const override { return 2; }
    // The smallest label size of the popup; none here.
    virtual float minimumPopupFontSize() const { return 0.0f; }

    void setSelectedIndex(int32_t i) { setValueDouble(double(i) + minimum); }
    int32_t getSelectedIndex() const { return selectedIndex; }
    void setColumns(int32_t n) { columns = n < 2 ? 1 : n; }
    int32_t getColumns() const { return columns; }
    void setHorizontalFirst(bool on) { horizontalFirst = on; }
    bool getHorizontalFirst() const { return horizontalFirst; }
    void setChangeOnHover(bool on) { changeOnHover = on; }
    bool getChangeOnHover() const { return changeOnHover; }
    void setShrinkToFit(bool on);
    bool getShrinkToFit() const { return shrinkToFit; }
    void setRange(const jx::RangeD& range) { minimum = range.min, maximum = range.max; }
    jx::RangeD getRange() const { return {minimum, maximum}; }

    // Closes an open popup, else opens one over the labels.
    void openPopup();
    // The popup while it is open and not closing; null otherwise.
    QVPopupWindow* livePopup() const;
    // The shown text follows the labels and images.
    void updateLabel();
    // After the popup has gone: restores the earlier choice unless it was
    // kept, and sends the final Changed.
    void flushPendingChange();
    void applyLabelFontSize(float size);
    // The font size in device pixels.
    float currentFontSize();
    // The text's height: its rows times the line height.
    int32_t textHeight() const { return visualLineCount() * lineHeight(); }

    // The owner's arrays: never copied nor freed here.
    const char* const* labels = nullptr;
    const char* const* images = nullptr;
    int32_t labelCount = 0;
    int32_t imageCount = 0;
    int32_t selectedIndex = 0;
    int32_t openedIndex = 0;
    double minimum = 0.0;
    double maximum = 1.0;
    int32_t columns = 1;
    bool horizontalFirst = false;
    bool changeOnHover = true;
    bool shrinkToFit = false;
    bool labelFitPending = true;
    bool labelFitFirst = true;
    bool syncingPopup = false;
    bool pointerEnteredPopup = false;
    bool changePending = false;
    bool commitOnClose = false;
    WidgetSafePtrT<QVWidget> popupWindow;
    WidgetSafePtrT<QVWidget> popupSelectorRef;
    QVSelector* popupSelector() const;

private:
    bool withinLabels(int32_t i) const { return labels && i >= 0 && i < labelCount; }
    const char* imageOf(int32_t i) const;
    void fitLabel();
    void sizePopupSelector(QVSelector& selector, float fontSize, int32_t cols, int32_t rows);
    void sendChanged(uint8_t inProgress);
    bool dragIntoPopup(WidgetEvent& event);
    bool onPopupEvent(WidgetEvent& event);
    bool onKey(WidgetEvent& event);
};

PropertyTable* selectorBoxPropertyTable();

} // namespace qv
