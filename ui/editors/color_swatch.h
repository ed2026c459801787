#pragma once
// The colour swatch (a patch of one colour; an editable one opens a picker
// in a popup), the colour button (a button showing its colour through an
// inner swatch, opening the picker popup on click) and the popup opener
// that the developer tools' texture page shares.
#include <cstdint>

#include "ui/editors/color_picker.h"
#include "ui/widgets/button.h"

namespace qv {

class QVPopupWindow;
class QVBaseWindow;

struct ColorPickerOptions {
    uint8_t showOpacity = 1, showHex = 0, hexUppercase = 1;
};

// A popup holding a QVColorPicker "color_picker" that shows the colour,
// placed below the owner; null without an owner.
QVPopupWindow* openColorPickerPopup(QVWidget* owner, jx::Color colour, const ColorPickerOptions& options);
// Closes the window on a press outside it (setting cancelClick) or on the
// "close" shortcut; whether it did. cancelClick is always cleared first.
bool closeWindowOnEvent(QVBaseWindow* window, const WidgetEvent& event, bool& cancelClick);
// The picker of a popup that openColorPickerPopup made, or null.
QVColorPicker* colorPickerOfPopup(QVWidget* popup);

class QVColorSwatch : public QVWidget {
    QVOBJECT(QVColorSwatch, QVWidget)

public:
    QVColorSwatch() = default;
    ~QVColorSwatch() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onInflate(const ResourceNode* node) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    // Repaints when a component differs; no event. An open popup's picker
    // follows the new colour.
    void setColor(jx::Color c);
    jx::Color getColor() const { return fromColorHSVA(colour); }
    void setEditable(bool on);
    bool getEditable() const { return editable; }
    void setCircle(bool on);
    bool getCircle() const { return shape == 1; }
    QVPopupWindow* getPopup() const;

    ColorHSVA colour;
    WidgetSafePtrT<QVWidget> popup;
    uint8_t shape = 0, editable = 0, inProgress = 0;
};

class QVColorButton : public QVButton {
    QVOBJECT(QVColorButton, QVButton)

public:
    QVColorButton();
    ~QVColorButton() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onInflate(const ResourceNode* node) override;
    uint32_t getValueType(QVID) const override { return 0; }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    // Sends one final Changed when the colour differs; an open popup's
    // picker follows the new colour without sending anything out.
    void setColor(jx::Color c);
    jx::Color getColor() const { return fromColorHSVA(swatch.colour); }
    void setShowOpacity(bool on) { options.showOpacity = on; }
    bool getShowOpacity() const { return options.showOpacity; }
    void setShowHex(bool on) { options.showHex = on; }
    bool getShowHex() const { return options.showHex; }
    void setHexUppercase(bool on) { options.hexUppercase = on; }
    bool getHexUppercase() const { return options.hexUppercase; }
    QVPopupWindow* getPopup() const;

    QVColorSwatch swatch;
    WidgetSafePtrT<QVWidget> popup;
    ColorPickerOptions options;
    uint8_t inProgress = 0;
};

PropertyTable* colorSwatchPropertyTable();
PropertyTable* colorButtonPropertyTable();

} // namespace qv
