#pragma once
// QVHslColorWheel edits a colour in hue, saturation and lightness: a hue
// ring around a triangle whose corners are the pure hue, white and black.
// QVHslColorPicker puts the wheel beside RGB, HSL and CMYK number fields,
// a hex field and an "Eyedropper" button (disabled: the platform layer
// reads no screen colours), all kept in step.
#include <cstdint>

#include "base/color.h"
#include "ui/core/box_layout.h"
#include "ui/editors/hex_color_edit.h"
#include "ui/editors/number_edit.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"

namespace qv {

// Hue (a fraction of the circle), saturation, lightness, alpha.
struct ColorHSLA {
    float h = 0, s = 0, l = 0, a = 1;
    friend bool operator==(const ColorHSLA&, const ColorHSLA&) = default;
};

ColorHSLA toColorHSLA(jx::Color c);
jx::Color fromColorHSLA(const ColorHSLA& c);
// A grey, black or white: the hue says nothing.
bool isHueUndefined(const ColorHSLA& c);

class QVHslColorWheel : public QVWidget {
    QVOBJECT(QVHslColorWheel, QVWidget)

public:
    QVHslColorWheel();

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setHSLA(const ColorHSLA& c, bool force);
    void setHSLAKeepHue(ColorHSLA c);
    const ColorHSLA& getHSLA() const { return colour; }

    // The triangle's corners for the current hue: pure hue, white, black.
    void triangle(jx::Vec2F corners[3]) const;
    float outerRadius() const;

    ColorHSLA colour{0, 1, 0.5f, 1};
    uint8_t dragMode = 0;
    uint8_t dragging = 0;
};

class QVHslColorPicker : public QVBoxLayout {
    QVOBJECT(QVHslColorPicker, QVBoxLayout)

public:
    enum Field { kR, kG, kB, kH, kS, kL, kC, kM, kY, kK, kFieldCount };

    QVHslColorPicker();
    ~QVHslColorPicker() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onScaleChanged(float oldScale) override;

    // Gives the wheel, the fields and the hex field the colour; their own
    // events stop at the picker meanwhile. The field being edited is left
    // alone: its text is the user's while they type.
    void syncFields(const QVWidget* editing = nullptr);
    const ColorHSLA& getHSLA() const { return colour; }
    jx::Color getColor() const { return fromColorHSLA(colour); }

    QVHslColorWheel wheel;
    QVBoxLayout column{kAxisY};
    QVBoxLayout rows[4] = {QVBoxLayout(kAxisX), QVBoxLayout(kAxisX), QVBoxLayout(kAxisX),
                           QVBoxLayout(kAxisX)};
    QVLabel captions[kFieldCount];
    QVNumberEditInt fields[kFieldCount];
    QVLabel hexCaption;
    QVHexColorEditField hexField;
    QVButton eyedropper;
    ColorHSLA colour;

private:
    int32_t fieldIndex(const QVWidget* w) const;
    void takeColour(jx::Color c);
};

} // namespace qv
