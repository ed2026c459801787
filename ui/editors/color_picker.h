#pragma once
// The colour picker and its parts: a saturation/value square, a vertical
// hue strip, a vertical opacity strip and an optional hex field, kept in
// step by the picker. Every Changed event carries the in-progress byte
// (WidgetEvent::repeat): 1 while the user drags, 0 for the final value.
#include <cstdint>

#include "base/color.h"
#include "ui/core/box_layout.h"
#include "ui/editors/hex_color_edit.h"

namespace qv {

class PropertyTable;

// Hue (a fraction of the circle, 0 and 1 red), saturation, value, alpha.
struct ColorHSVA {
    float h = 0, s = 0, v = 0, a = 1;
    friend bool operator==(const ColorHSVA&, const ColorHSVA&) = default;
};

ColorHSVA toColorHSVA(jx::Color c);
jx::Color fromColorHSVA(const ColorHSVA& c);
// The packed colour as the picker takes it: a grey keeps the current hue,
// a colour darker than 1/255 also keeps the current saturation.
ColorHSVA applyGreyRule(jx::Color c, const ColorHSVA& current);

// A white ground with squares of 0xFFD3D3D3, one at the rectangle's corner
// and every other one, rows shifted by one square (side in pixels).
void paintCheckerboard(DrawList& painter, const jx::Rect& r, float side);

class QVColorHueSlider : public QVWidget {
    QVOBJECT(QVColorHueSlider, QVWidget)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    void setValueDouble(double v) override { setHue(float(v), false); }
    double getValueDouble() const override { return hue; }
    uint32_t getValueType(QVID) const override { return 2; }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setHue(float h, bool force);

    float hue = 0;
    uint8_t dragging = 0;
};

class QVColorOpacitySlider : public QVWidget {
    QVOBJECT(QVColorOpacitySlider, QVWidget)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    void setValueDouble(double v) override { setAlpha(float(v), false); }
    double getValueDouble() const override { return colour.a; }
    uint32_t getValueType(QVID) const override { return 2; }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setAlpha(float a, bool force);
    // Sends Changed only when the alpha changed.
    void setColorHSVA(const ColorHSVA& c);

    ColorHSVA colour;
    uint8_t dragging = 0;
};

class QVColorSaturationValueSelector : public QVWidget {
    QVOBJECT(QVColorSaturationValueSelector, QVWidget)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setColorHSVA(const ColorHSVA& c, bool force);

    ColorHSVA colour;
    uint8_t dragging = 0;
};

class QVColorPicker : public QVWidget {
    QVOBJECT(QVColorPicker, QVWidget)

public:
    QVColorPicker();
    ~QVColorPicker() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onInflate(const ResourceNode* node) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onScaleChanged(float oldScale) override;

    void setColor(jx::Color c);
    jx::Color getColor() const { return fromColorHSVA(colour); }
    void setColorHSVA(ColorHSVA c, bool force);
    const ColorHSVA& getColorHSVA() const { return colour; }
    void syncParts();
    void setShowOpacity(bool on);
    bool getShowOpacity() const { return showOpacity; }
    void setShowHex(bool on);
    bool getShowHex() const { return showHex; }
    void setHexUppercase(bool on);
    bool getHexUppercase() const { return hexUppercase; }

    ColorHSVA colour;
    uint8_t showOpacity = 1, showHex = 0, hexUppercase = 1, inProgress = 0;
    QVBoxLayout outer{QVBoxLayout::kAxisY};
    QVBoxLayout inner{QVBoxLayout::kAxisX};
    QVColorSaturationValueSelector svSelector;
    QVColorHueSlider hueSlider;
    QVColorOpacitySlider opacitySlider;
    QVHexColorEditField hexField;
};

PropertyTable* colorPickerPropertyTable();

} // namespace qv
