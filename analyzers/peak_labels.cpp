/*
 * Finds the strongest peaks of the displayed spectrum and writes frequency and note beside them.
 * paintOver starts afresh on each paint: findPeakColumns picks pixel columns, highest first,
 * refineFrequency goes back to the bins for a finer frequency, place looks for free room and
 * drawLabel paints at once. placedBoxes links these steps, since each accepted box becomes an
 * obstacle for the labels after it; higher peaks therefore get first choice of room.
 */
#include "analyzers/peak_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analyzers/spectrum_grid.h"
#include "base/c_numbers.h"
#include "base/font_face.h"
#include "render/draw_list.h"

namespace qv {

namespace {

constexpr float kProminence = 6.0f;

// Inserts a column into the list kept highest first, at most limit long.
void insertRanked(std::vector<int32_t>& out, const float* values, int32_t column, int32_t limit) {
    const float v = values[column];
    // Equal values are passed over, so of two equal peaks the one inserted first ranks first and
    // survives a full list.
    size_t at = 0;
    while (at < out.size() && values[out[at]] >= v) ++at;
    if (at >= size_t(limit)) return;
    out.insert(out.begin() + std::ptrdiff_t(at), column);
    if (out.size() > size_t(limit)) out.pop_back();
}

} // namespace

// Treats a run of equal values as one peak and measures how far it stands above the higher of its
// two flanking minima. For 0, 10, 10, 4 with threshold 1 and prominence 6 the run is columns 1 and
// 2, the minima are 0 and 4, 10 - 4 just passes, and column 1, the rounded-down middle, is
// reported.
std::vector<int32_t> findPeakColumns(const float* values, int32_t count, float threshold, float prominence,
                                     int32_t limit) {
    std::vector<int32_t> out;
    if (!values || count < 3 || limit <= 0) return out;
    for (int32_t i = 1; i < count - 1; ++i) {
        const float c = values[i];
        if (!(c > threshold) || !(c > values[i - 1])) continue;
        int32_t j = i + 1;
        while (j < count && values[j] == c) ++j;
        if (j >= count || values[j] > c) continue;
        float left = values[i - 1];
        // The walk ends at the first higher value, so a small bump on a large peak's flank is
        // measured against the dip between them.
        for (int32_t k = i - 1; k >= 0 && values[k] <= c; --k) left = std::min(left, values[k]);
        float right = values[j];
        for (int32_t k = j; k < count && values[k] <= c; ++k) right = std::min(right, values[k]);
        if (c - std::max(left, right) < prominence) continue;
        insertRanked(out, values, (i + j - 1) / 2, limit);
    }
    return out;
}

void PlotLayerPeakLabels::onStyleChanged() {
    font.release();
}

double PlotLayerPeakLabels::refineFrequency(const QVWaveformPlotRoot& root, const jx::Rect& plotRect,
                                            int32_t column) const {
    const PlotDataDescriptor& data = root.data();
    const int32_t n = int32_t(data.length);
    if (!data.channel0 || n < 1) return 0;
    // The search covers the column and one more on each side; clamping before the conversion to
    // int keeps the bins inside the data.
    const double b1 = root.frequencyToBin(root.pixelToValueXInRect(plotRect.x + column - 1, plotRect));
    const double b2 = root.frequencyToBin(root.pixelToValueXInRect(plotRect.x + column + 2, plotRect));
    if (!std::isfinite(b1) || !std::isfinite(b2)) return 0;
    const int32_t lo = int32_t(std::clamp(std::floor(std::min(b1, b2)), 0.0, double(n - 1)));
    const int32_t hi = int32_t(std::clamp(std::ceil(std::max(b1, b2)), 0.0, double(n - 1)));
    if (hi < lo) return 0;
    const float* y = data.channel0;
    int32_t i = lo;
    for (int32_t k = lo + 1; k <= hi; ++k)
        if (y[k] > y[i]) i = k;
    double d = 0;
    if (i > 0 && i < n - 1) {
        // A parabola through the highest bin and its neighbours gives the fraction d: heights 1,
        // 3, 2 give f = -3 and d = 0.17. A flat top has f = 0 and keeps d at 0.
        const double f = double(y[i - 1]) - 2.0 * double(y[i]) + double(y[i + 1]);
        if (f < 0) d = std::clamp((double(y[i - 1]) - double(y[i + 1])) * 0.5 / f, -0.5, 0.5);
    }
    if (n < 2) return 0;
    // The last bin sits at half the sample rate: 1025 bins at 48000 Hz lie 23.4375 Hz apart.
    return (double(i) + d) * (sampleRate / 2.0) / double(n - 1);
}

bool PlotLayerPeakLabels::isFree(const jx::Rect& box) const {
    for (const jx::Rect& b : placedBoxes) {
        const jx::Rect grown{b.x - 3, b.y - 3, b.width + 6, b.height + 6};
        if (grown.intersects(box)) return false;
    }
    return true;
}

// Each move puts the box 3 pixels above the blocker found, so boxes already cleared stay below it
// and the loop needs about one round per placed box. Gives up once the box would pass limitTop.
bool PlotLayerPeakLabels::moveUp(jx::Rect& box, int32_t limitTop) const {
    for (size_t guard = 0; guard <= placedBoxes.size() + 1; ++guard) {
        const jx::Rect* blocker = nullptr;
        for (const jx::Rect& b : placedBoxes) {
            const jx::Rect grown{b.x - 3, b.y - 3, b.width + 6, b.height + 6};
            if (grown.intersects(box)) {
                blocker = &b;
                break;
            }
        }
        if (!blocker) return true;
        box.y = blocker->y - box.height - 3;
        if (box.y < limitTop) return false;
    }
    return isFree(box);
}

// Prefers the requested height, right side then left, before moving up on the right and finally on
// the left. After a false return box and right hold nothing usable.
bool PlotLayerPeakLabels::place(const jx::Rect& plotRect, int32_t x, int32_t y, int32_t width, int32_t height,
                                const LayerScale& sc, jx::Rect& box, bool& right) const {
    const jx::Rect rightBox{x + sc.px(8), y, width, height};
    const jx::Rect leftBox{x - sc.px(8) - width, y, width, height};
    const bool rightFits = rightBox.right() <= plotRect.right() - sc.px(4);
    const bool leftFits = leftBox.x >= plotRect.x + sc.px(4);
    const int32_t top = plotRect.y + sc.px(4);
    right = true;
    if (rightFits && isFree(rightBox)) return box = rightBox, true;
    if (leftFits && isFree(leftBox)) return box = leftBox, right = false, true;
    if (rightFits && (box = rightBox, moveUp(box, top))) return true;
    right = false;
    return leftFits && (box = leftBox, moveUp(box, top));
}

void PlotLayerPeakLabels::drawLabel(DrawList& list, const jx::Rect& box, float peakX, float peakY, bool right,
                                    double frequency, const LayerScale& sc) {
    Font* f = font.get();
    const float s = float(sc.s);
    if (isVisibleColour(peakLineColor)) {
        const float nearX = right ? float(box.x) : float(box.right());
        // Holds the line's end on the box's side, 3 pixels from its corners, also when the box was
        // moved far above the peak.
        const float y = std::clamp(peakY, float(box.y + 3), float(box.bottom() - 3));
        list.beginPath();
        list.moveTo(peakX, peakY);
        list.lineTo(nearX, y);
        list.strokeColor(peakLineColor, s, 0);
    }
    if (isVisibleColour(peakTextColor)) {
        list.beginPath();
        list.circle(peakX, peakY, 2.0f * s);
        list.fillColor(peakTextColor, 0);
    }
    list.beginPath();
    list.roundedRectInt(box, 3.0f * s);
    if (isVisibleColour(peakBackground)) list.fillColor(peakBackground, 0);
    if (isVisibleColour(peakLineColor)) list.strokeColor(peakLineColor, s, 0);
    char text[48];
    jx::snprintfC(text, sizeof text, "%.0f Hz", frequency);
    const int32_t lineHeight = f ? roundAway(f->size()) : 0;
    const float x = float(box.x + sc.px(5)), y = float(box.y + sc.px(3));
    drawLayerText(list, f, peakTextColor, x, y, text);
    // 69 is A4 in MIDI numbering: 440 Hz gives 69 and 261.63 Hz gives 60. The frequency must be
    // above 0, which paintOver checks.
    drawLayerText(list, f, peakTextColor, x, y + float(lineHeight),
                  wholeNoteName(roundAway(12.0 * std::log2(frequency / 440.0) + 69.0)));
}

void PlotLayerPeakLabels::readColours(const QVWaveformPlotRoot& root) {
    if (!styleGenerationChanged(root, styleGeneration, styleReads)) return;
    // Each falls back to the grid's readout colour.
    using Grid = PlotLayerLogFreqGrid;
    const uint32_t background = root.getStyleLengthById(QVID(Grid::kReadoutBackgroundId), 0xFF000000u);
    const uint32_t text = root.getStyleLengthById(QVID(Grid::kReadoutTextId), 0x96FFFFFFu);
    const uint32_t line = root.getStyleLengthById(QVID(Grid::kReadoutLineId), 0x28FFFFFFu);
    peakBackground = root.getStyleLengthById(QVID(kBackgroundId), background);
    peakTextColor = root.getStyleLengthById(QVID(kTextId), text);
    peakLineColor = root.getStyleLengthById(QVID(kLineId), line);
}

void PlotLayerPeakLabels::paintOver(DrawList& list, const jx::Rect& plotRect) {
    placedBoxes.clear();
    placed.clear();
    candidates.clear();
    QVWaveformPlotRoot* root = plotRoot();
    if (!root || root->data().length == 0 || !root->data().channel0 || maxLabels <= 0) return;
    const PixelColumns& cols = root->columns(0);
    const int32_t n = int32_t(cols.size());
    // Column numbers serve as pixel offsets from plotRect.x, so columns made for another width
    // would put labels in the wrong place.
    if (n <= 2 || n != plotRect.width) return;
    readColours(*root);
    std::vector<float> maxima(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) maxima[size_t(i)] = cols[size_t(i)].second;
    const float low = root->valueMin(), high = root->valueMax();
    // Peaks in the lowest tenth of the value range are ignored: for -100 .. 0 the threshold is
    // -90. Asking for four times as many candidates as labels leaves replacements for those that
    // find no room.
    candidates = findPeakColumns(maxima.data(), n, low + 0.1f * (high - low), kProminence, 4 * maxLabels);
    if (!font.get() && owner) font.adopt(owner->getFont());
    const LayerScale sc = layerScaleOf(root);
    const int32_t lineHeight = font.get() ? roundAway(font.get()->size()) : 0;
    const int32_t top = plotRect.y + sc.px(4);
    for (int32_t column : candidates) {
        if (int32_t(placed.size()) >= maxLabels) break;
        const double f = refineFrequency(*root, plotRect, column);
        if (!(f > 0) || !std::isfinite(f)) continue;
        char text[48];
        jx::snprintfC(text, sizeof text, "%.0f Hz", f);
        const std::string note = wholeNoteName(roundAway(12.0 * std::log2(f / 440.0) + 69.0));
        const int32_t textWidth =
            std::max(measureLayerText(font.get(), text).width, measureLayerText(font.get(), note).width);
        // The size must agree with drawLabel's text offsets of 5 and 3 scaled pixels and its two
        // lines.
        const int32_t width = textWidth + 2 * sc.px(5), height = 2 * sc.px(3) + 2 * lineHeight;
        const float peakY = float(root->valueToPixelY(maxima[size_t(column)]));
        const int32_t x = plotRect.x + column;
        const int32_t y = std::max(roundAway(peakY) - (height + sc.px(18)), top);
        jx::Rect box;
        bool right = true;
        if (!place(plotRect, x, y, width, height, sc, box, right)) continue;
        placedBoxes.push_back(box);
        placed.push_back({box, column, f});
        drawLabel(list, box, float(x) + 0.5f, peakY, right, f, sc);
    }
}

} // namespace qv
