#pragma once
// What the spectrum analyzer's plot layers share: design pixels scaled to
// the owner's dpi, style colours by id with their defaults, the pointer
// test over the plot, and small text helpers over the owner's font.
#include <cmath>
#include <cstdint>
#include <string>

#include "audio_ui/waveform_plot_root.h"
#include "base/rect.h"

namespace qv {

class Font;
struct TextDrawParams;

// Rounds half away from zero to an int, saturated.
int32_t roundAway(double v);

// The owner's scale s = dpi / 96, with its rounded lengths.
struct LayerScale {
    double s = 1.0;
    // round(n x s).
    int32_t px(double n) const { return roundAway(n * s); }
    // round(s), at least 1.
    int32_t lineWidth() const;
};
LayerScale layerScaleOf(const QVWidget* owner);

// Whether the owner's style generation differs from the one a layer last
// read its colours at; records it and counts the read when it does.
bool styleGenerationChanged(const QVWaveformPlotRoot& owner, int64_t& seen, uint32_t& reads);

// Whether a colour is drawn (alpha above 0).
inline bool isVisibleColour(uint32_t colour) {
    return (colour >> 24) != 0;
}

// Whether the pointer's target is the owner or inside it and the pointer
// lies inside the plot rectangle; its position in the owner's coordinates.
bool pointerOverPlot(const QVWidget* owner, const jx::Rect& plot, WidgetPoint& at);

// Labels hang from their point (top-left) unless the flags say otherwise;
// the graticule's stand on it (bottom-left).
constexpr int32_t kLayerTextFlags = 0x11;
constexpr int32_t kLayerTextBottomFlags = 0x101;

// A text record over a font (a reference is added) with the layers' flags.
void initLayerText(TextDrawParams& p, Font* font, uint32_t colour, int32_t flags = kLayerTextFlags);
struct TextSize {
    int32_t width = 0;
    int32_t height = 0;
};
// The pixel-rounded size of a text in a font (its width and line height);
// {0, 0} without a font.
TextSize measureLayerText(Font* font, const std::string& text);
void drawLayerText(DrawList& list, Font* font, uint32_t colour, float x, float y, const std::string& text,
                   int32_t flags = kLayerTextFlags);

// Keeps a font reference until released.
class HeldFont {
public:
    HeldFont() = default;
    ~HeldFont() { release(); }
    HeldFont(const HeldFont&) = delete;
    HeldFont& operator=(const HeldFont&) = delete;
    // Takes over a reference (null drops the held one).
    void adopt(Font* font);
    void release();
    Font* get() const { return font_; }

private:
    Font* font_ = nullptr;
};

} // namespace qv
