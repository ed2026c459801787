#pragma once
// The level meters: QVVolumeMeter, a vertical decibel bar with a printed
// scale, and the playback meters QVHorizontalPlaybackMeter and
// QVVerticalPlaybackMeter, bars with a clip latch, a held peak and a
// highest-peak marker. The owner feeds levels in dB through setValueDouble.
//
// Colours, custom properties of the style looked up by id:
//   "--volume-meter-trough", "--volume-meter-end-cap", "--volume-meter-clip-cap",
//   "--volume-meter-gradient-start", "--volume-meter-gradient-end",
//   "--volume-meter-major-tick", "--volume-meter-minor-tick", "--volume-meter-label";
//   "--playback-meter-clip", "--playback-meter-clip-off", "--playback-meter-gradient-low",
//   "--playback-meter-gradient-mid", "--playback-meter-gradient-high",
//   "--playback-meter-trough", "--playback-meter-highest-peak-line".
#include <cstdint>

#include "audio_ui/meter_support.h"
#include "ui/core/widget.h"

namespace qv {

// One filled rectangle of a meter, plain or with a linear gradient from
// (x0, y0) in colour to (x1, y1) in endColour.
struct MeterFill {
    float x = 0, y = 0, w = 0, h = 0;
    uint32_t colour = 0, endColour = 0;
    bool gradient = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The playback meters' colours.
struct PlaybackMeterColours {
    uint32_t clip = 0xFFEF476Fu, clipOff = 0xFF808080u;
    uint32_t low = 0xFF50DF46u, mid = 0xFFFFE100u, high = 0xFFEF476Fu;
    uint32_t trough = 0xB3808080u, highestPeakLine = 0xFF14151Au;

    void refresh(const QVWidget& widget, const PaintProps& props);
};

// What both playback meters keep: levels, peaks, the history ring and the latch.
struct PlaybackMeterCore {
    static constexpr int32_t kHistory = 256;
    struct Entry {
        float level;
        int64_t timeNs;
    };

    float x = 0, y = 0, width = 0, height = 0;
    float level = -145, value = -145;
    float minimum = -60, maximum = 0;
    int32_t holdTime = 600;
    float highestPeak = -145, heldPeak = -145;
    Entry history[kHistory] = {};
    int32_t start = 0, count = 0;
    bool clipLatch = false;
    PlaybackMeterColours colours;

    // (v - minimum) / (maximum - minimum) within 0..1; 0 without a range.
    float fraction(float v) const;
    // Records a level handed in at a time; floor is the held peak's least value.
    void pushPeak(float level, int64_t nowNs, float floor, float empty);
    void take(float x, int64_t nowNs, float floor, float empty);
    // The colour of a held peak by where it sits in the range.
    uint32_t peakColour(float peak) const;
};

struct HorizontalPlaybackMeter : PlaybackMeterCore {
    static constexpr float kClipIndicatorSize = 8;
    float (*mapping)(const HorizontalPlaybackMeter&, float) = &valueToFraction;

    static float valueToFraction(const HorizontalPlaybackMeter& m, float v) { return m.fraction(v); }
    void pushPeak(float level, int64_t nowNs) { PlaybackMeterCore::pushPeak(level, nowNs, -60, -60); }
    // Value always; level, peaks, history and latch for numbers only.
    void setLevelAt(double x, int64_t nowNs);
    // Trough, clip indicator, then the bar, held peak and highest peak when shown.
    int32_t plan(MeterFill out[5]) const;
};

struct VerticalPlaybackMeter : PlaybackMeterCore {
    int32_t clipIndicatorSize = 4;
    float (*mapping)(const VerticalPlaybackMeter&, float) = &valueToFraction;

    static float valueToFraction(const VerticalPlaybackMeter& m, float v) { return m.fraction(v); }
    void pushPeak(float level, int64_t nowNs) { PlaybackMeterCore::pushPeak(level, nowNs, -145, -145); }
    // Numbers only; a NaN changes nothing.
    void setLevelAt(double x, int64_t nowNs);
    // As the horizontal plan; the trough, the clip indicator and the bar are
    // drawn with rounded corners.
    int32_t plan(MeterFill out[5]) const;
};

// Nanoseconds of the monotonic clock.
int64_t meterClockNs();

class QVHorizontalPlaybackMeter : public QVWidget {
    QVOBJECT(QVHorizontalPlaybackMeter, QVWidget)

public:
    QVHorizontalPlaybackMeter();
    void setValueDouble(double value) override;
    double getValueDouble() const override { return meter.value; }
    void onResized(WidgetSize oldSize) override;
    void onPaint(DrawList& painter, PaintProps& props) override;

    HorizontalPlaybackMeter meter;

private:
    KitStyleCache cache_;
};

class QVVerticalPlaybackMeter : public QVWidget {
    QVOBJECT(QVVerticalPlaybackMeter, QVWidget)

public:
    QVVerticalPlaybackMeter();
    void setValueDouble(double value) override;
    void onResized(WidgetSize oldSize) override;
    void onPaint(DrawList& painter, PaintProps& props) override;

    VerticalPlaybackMeter meter;

private:
    KitStyleCache cache_;
};

// One scale tick of the volume meter, in widget coordinates.
struct VolumeMeterTick {
    float x, y, length;
    bool major;
    int32_t label; // n - k, printed beside a major tick
};

class QVVolumeMeter : public QVWidget {
    QVOBJECT(QVVolumeMeter, QVWidget)

public:
    struct Colours {
        uint32_t trough = 0xFF4D4D4Du, endCap = 0xFF666666u, clipCap = 0xFFFF1C1Cu;
        uint32_t gradientStart = 0xFF26E386u, gradientEnd = 0xFFFC8226u;
        uint32_t majorTick = 0x80FFFFFFu, minorTick = 0x4DFFFFFFu, label = 0xCCFFFFFFu;
    };

    QVVolumeMeter();
    // Limited to [minimum, maximum + 10]; a NaN changes nothing.
    void setValueDouble(double value) override;
    double getValueDouble() const override { return level_; }
    void onResized(WidgetSize oldSize) override;
    void onPaint(DrawList& painter, PaintProps& props) override;

    float level() const { return level_; }
    bool clipLit() const { return level_ >= maximum_; }
    // Trough, cap and (when filled) the bar.
    int32_t plan(MeterFill out[3]) const;
    // The scale's ticks from the bottom up; their count.
    int32_t ticks(VolumeMeterTick* out, int32_t capacity) const;
    const Colours& colours() const { return colours_; }

private:
    void refreshColours(const PaintProps& props);

    float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    float level_ = -60, minimum_ = -60, maximum_ = 0;
    bool showScale_ = true;
    KitFont font_;
    Colours colours_;
    KitStyleCache cache_;
};

} // namespace qv
