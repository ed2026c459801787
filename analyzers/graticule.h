#pragma once
// The oscilloscope's graticule: ten by eight divisions with a centre cross
// of small ticks (five per division) and, in the lower left corner, the
// time and full-scale values of one division. The layer paints it into
// the plot's draw list unless the phosphor draws it as a texture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analyzers/plot_layer_support.h"

namespace qv {

// "2 s/div", "5 ms/div", "50 µs/div" (three significant digits).
void formatTimePerDivision(double seconds, char* out, size_t capacity);
std::string timePerDivisionText(double seconds);

struct GraticuleColours {
    uint32_t major = 0;
    uint32_t center = 0;
    uint32_t label = 0;
};
// A user colour with alpha a (a / 255 = x) gives lines of alpha 0.6 x,
// the centre lines the colour and labels alpha min(1, 1.6 x); a user
// colour of alpha 0 leaves the style's colours.
GraticuleColours graticuleColours(uint32_t userColour, const GraticuleColours& style);

struct GraticuleBar {
    jx::Rect rect;
    bool center = false;
};
// The filled rectangles of the grid over a rectangle: thickness t, tick
// half-length s; split: two zero lines (at 2/8 and 6/8) in place of one.
std::vector<GraticuleBar> graticuleBars(const jx::Rect& r, int32_t t, int32_t s, bool split);

class PlotLayerGraticule : public PlotLayer {
    QVOBJECT(PlotLayerGraticule, PlotLayer)

public:
    // Style colour variables of the grid lines, the centre lines and the
    // labels (defaults 0x18FFFFFF, 0x30FFFFFF and 0x60FFFFFF).
    static constexpr const char* kMajorLineName = "graticule-color";
    static constexpr const char* kCenterLineName = "graticule-center-color";
    static constexpr const char* kLabelName = "graticule-label-color";

    PlotLayerGraticule() = default;
    ~PlotLayerGraticule() override { releaseTarget(); }

    void onStyleChanged() override;
    void paintOver(DrawList& list, const jx::Rect& plotRect) override;

    void setColor(uint32_t packed);
    // Re-reads the colours when the owner's style changed; takes the font.
    void refreshStyle();
    void paintGrid(DrawList& list, const jx::Rect& r);
    // The grid as a texture of w x h pixels, re-rendered only when the size,
    // a label value, the split, the inset or a colour changed; 0xFFFF when
    // no target can be made.
    uint16_t renderToTexture(int32_t w, int32_t h);
    // Gives back the render target and the draw layer.
    void releaseTarget();

    double secondsPerDivision = 0;
    double fullScalePerDivision = 0;
    bool split = false;
    float labelInset = 0;
    bool drawnByPhosphor = false;
    HeldFont font;
    int64_t styleGeneration = -1;
    uint32_t styleReads = 0;
    GraticuleColours colours;
    uint32_t color = 0x00FFFFFFu;
    uint16_t renderTarget = 0xFFFF;
    uint16_t layerId = 0xFFFF;
    // Counts the grid's renders into the target (tests).
    uint32_t targetRenders = 0;

private:
    struct CacheKey {
        int32_t width = 0, height = 0;
        double seconds = 0, fullScale = 0;
        bool split = false;
        float inset = 0;
        GraticuleColours colours;
        bool operator==(const CacheKey& o) const {
            return width == o.width && height == o.height && seconds == o.seconds &&
                   fullScale == o.fullScale && split == o.split && inset == o.inset &&
                   colours.major == o.colours.major && colours.center == o.colours.center &&
                   colours.label == o.colours.label;
        }
    };
    CacheKey cached_;
};

} // namespace qv
