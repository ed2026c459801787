#pragma once
// QVSpriteButton: a push or toggle button drawn from a two-frame image of
// its style (off above, on below), and QVLed: an indicator of a value 0..1
// drawn from a three-frame image (off, lit, glow) or procedurally.
#include <cstdint>

#include "ui/core/widget.h"

namespace qv {

class QVSpriteButton : public QVWidget {
    QVOBJECT(QVSpriteButton, QVWidget)

public:
    QVSpriteButton();

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    void onInflate(const ResourceNode* node) override;
    int32_t hitTest(WidgetPoint point, bool touch) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onScaleChanged(float oldScale) override;
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;
    void setValue(int32_t value) override;
    int32_t getValue() const override { return on_; }
    uint32_t getValueType(QVID) const override { return 4; }

    bool isToggle() const { return toggle_ != 0; }
    void setToggle(bool on) { toggle_ = on; }
    // Design lengths left, top, right, bottom.
    void setHitInsets(int16_t left, int16_t top, int16_t right, int16_t bottom);
    void fitToSprite();

private:
    // A push button that is on turns off (repaint and Changed).
    void releasePush();

    int16_t insets_[4] = {0, 0, 0, 0};
    uint8_t on_ = 0;
    uint8_t toggle_ = 0;
};

class QVLed : public QVWidget {
    QVOBJECT(QVLed, QVWidget)

public:
    QVLed();

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onInflate(const ResourceNode* node) override;
    int32_t hitTest(WidgetPoint, bool) override { return 0; }
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onScaleChanged(float oldScale) override;
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;
    void setValueDouble(double value) override;
    double getValueDouble() const override { return value_; }
    uint32_t getValueType(QVID) const override { return 2; }

    float getLitThreshold() const { return litThreshold_; }
    void setLitThreshold(float t);
    float getGlowGain() const { return glowGain_; }
    void setGlowGain(float g);
    void fitToSprite();
    void paintProcedural(DrawList& painter);

    uint32_t offColor = 0xff2a2422;
    uint32_t onColor = 0xff30a0ff;
    uint32_t rimColor = 0xff141110;
    uint32_t litTint = 0xffffffff;

private:
    double value_ = 0.0;
    float litThreshold_ = 0.5f;
    float glowGain_ = 1.0f;
};

PropertyTable* spriteButtonPropertyTable();
PropertyTable* ledPropertyTable();

} // namespace qv
