#pragma once
// The instrument panel's working controls, painted from one sprite sheet
// over the plate: slide faders (OstSlider), radio and toggle caps (OstCap),
// the playable keyboard (OstKeys) and the plate itself (OstPlate). Each
// reports a new value with a Changed event to itself and takes values
// through setValueDouble, which is how the parameter binder drives it.
#include <cstdint>
#include <memory>
#include <string>

#include "editor_shell/frame_poll.h"
#include "ui/core/widget.h"

namespace qva {
class PluginRuntime;
struct ParameterRow;
} // namespace qva
namespace ostrel {
class OstrelDSP;
}

namespace qv {

// One row of the sprite sheet: its source rectangle in sheet pixels, the
// cell's layout size and the size of the visible body inside the cell.
struct OstSprite {
    int32_t sx, sy, sw, sh;
    float cellW, cellH;
    float bodyW, bodyH;
};
constexpr int32_t kOstSpriteCount = 24;
const OstSprite& ostSprite(int32_t row);

// Draws sprite `row` so that its body covers bodyW x bodyH centred at
// (cx, cy), cut from the widget's style image; nothing without one.
void drawOstSprite(const QVWidget& widget, DrawList& list, int32_t row, float cx, float cy, float bodyW,
                   float bodyH);

class QVKnobTooltip;

class OstSlider : public QVWidget {
    QVOBJECT(OstSlider, QVWidget)

public:
    static constexpr uint32_t kYellow = 0xff3cafd3;
    static constexpr uint32_t kBlack = 0xff1d1b1b;
    static constexpr uint32_t kBlue = 0xffd08f2f;
    static constexpr uint32_t kRed = 0xff453fa3;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    void setValueDouble(double v) override;
    double getValueDouble() const override { return value; }
    uint32_t getValueType(QVID) const override { return 2; }

    // Shows the value in the readout bubble beside the slider (above or
    // below it as readoutPlacement says), opening the bubble through the
    // context's tooltip manager when it is not open yet.
    void updateReadout();
    // The bubble the tooltip manager shows for this slider, or null.
    QVKnobTooltip* currentReadout() const;
    // The sprite row the thumb is drawn with.
    int32_t spriteRow() const;
    // The colour word of an options text.
    static uint32_t colourOf(const std::string& options);

    uint8_t readoutPlacement = 2;
    bool horizontal = false;
    double travelStart = 0, travelEnd = 1;
    uint32_t colour = kRed;
    bool black = false;
    bool volume = false;
    const qva::ParameterRow* row = nullptr;
    double defaultValue = 0;
    double value = -1;
    double dragValue = 0;
    float travel = 0;
    int32_t pressCoordinate = 0;
    uint8_t captured = 0, pressed = 0, moved = 0, ctrlAtPress = 0;
    // The pointer is locked only while a left press of the slider's holds it.
    uint8_t locked = 0;

private:
    void drag(const WidgetEvent& event);
    bool wheel(const WidgetEvent& event);
    void setPointerLock(bool locked);
};

class OstCap : public QVWidget {
    QVOBJECT(OstCap, QVWidget)

public:
    enum : int32_t { kRadio = 0, kToggle = 1 };
    enum : int32_t { kRound = 0, kSquare = 1, kLamp = 2 };

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    void setValueDouble(double v) override;
    double getValueDouble() const override { return value; }
    uint32_t getValueType(QVID) const override { return 2; }

    // Whether the cap stands for the current value.
    bool isOn() const;

    int32_t kind = kToggle;
    int32_t index = 1;
    int32_t style = kRound;
    double value = -1;
    bool pressed = false;
};

class OstKeys : public QVWidget, public FramePolled {
    QVOBJECT(OstKeys, QVWidget)

public:
    OstKeys(std::shared_ptr<FramePoll> poll, qva::PluginRuntime* runtime, ostrel::OstrelDSP* processor,
            int32_t firstNote, int32_t keyCount);

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    void onFrame() override;

    // The key under a point in widget coordinates, -1 for none.
    int32_t keyAt(WidgetPoint p) const;
    void pressKey(int32_t k);
    void releaseKey();
    static bool isBlack(int32_t note) { return (0x54A >> (note % 12)) & 1; }

    int32_t firstNote;
    int32_t keyCount;
    int32_t whiteKeyCount = 0;
    int32_t pressedKey = -1;
    int32_t shownExternalNote = -1;
    qva::PluginRuntime* runtime;
    ostrel::OstrelDSP* processor;

    // The longest wait for a block after a sent event, and the frame wait meanwhile.
    static constexpr double kAwaitSeconds = 0.5;
    static constexpr int32_t kAwaitFrameMs = 16;

private:
    void push(uint8_t type, int32_t key, float value);
    int32_t whiteKeyRow(int32_t key) const;
    void awaitSentEvents();

    uint32_t seenEvents_ = 0;
    uint64_t awaitedBlocks_ = 0;
    double awaitUntil_ = 0;
};

class OstPlate : public QVWidget {
    QVOBJECT(OstPlate, QVWidget)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
};

} // namespace qv
