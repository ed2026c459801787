/*
 * Places and paints the frequency and level lines of a spectrum plot, their labels, and the
 * crosshair with its readout at the pointer. On each paintUnder the plot's visible range, size and
 * scale go into the two tick objects: update only notes whether something changed, and rebuild
 * then computes the lines, so repaints of an unchanged view reuse them. paintOver needs no ticks;
 * it asks the plot root for the values under the pointer and formats them, sharing the font and
 * the layer scale with the grid. Colours are cached per style generation, and the font is held
 * until the style changes.
 */
#include "analyzers/spectrum_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/c_numbers.h"
#include "base/font_face.h"
#include "render/draw_list.h"

namespace qv {

namespace {

const char* const kPitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Offsets this close to the plot's edges still count as inside (the
// visible range comes back from octave units with rounding).
constexpr double kEdgeSlack = 1e-7;
// Bounds the recursion of subdivide, where each level divides the step by ten.
constexpr int32_t kMaxSubdivisionDepth = 12;
// Bounds the line loops. The count also ends them when k is so large that adding 1 no longer
// changes it.
constexpr int32_t kMaxLines = 100000;

// The clamp turns a negative result into an empty string and cuts a length beyond the buffer to
// the 63 characters that fit.
std::string printed(const char* format, double v) {
    char buffer[64];
    const int n = jx::snprintfC(buffer, sizeof buffer, format, v);
    return std::string(buffer, size_t(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

std::string printedInt(const char* format, int32_t v) {
    char buffer[32];
    const int n = jx::snprintfC(buffer, sizeof buffer, format, v);
    return std::string(buffer, size_t(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

} // namespace

// ---- note names ----

std::string wholeNoteName(int32_t note) {
    // The second modulo keeps pitch in 0 .. 11 for negative notes, which also makes note - pitch
    // divide evenly. Note 69 gives pitch 9 and octave 60 / 12 - 1 = 4, so "A4"; note -1 gives
    // pitch 11 and octave -2.
    const int32_t pitch = ((note % 12) + 12) % 12;
    const int32_t octave = (note - pitch) / 12 - 1;
    return kPitchNames[pitch] + printedInt("%d", octave);
}

// Appends to out and leaves it untouched for a note that is not finite. 69.2 becomes "A4 +20", and
// 68.96 becomes "G#4 +96", because the cents count up from the note below.
void formatNoteName(std::string& out, float note) {
    if (!std::isfinite(note)) return;
    // The note below (or at) the pitch, and how far above it: cents run
    // from 0 up to 100, never below.
    const double n = std::floor(double(note));
    const double cents = (double(note) - n) * 100.0;
    // The clamp keeps the conversion to int32_t in range for extreme pitches.
    out += wholeNoteName(int32_t(std::clamp(n, -1e6, 1e6)));
    if (std::fabs(cents) < 0.5) return;
    out += printedInt(" %+d", roundAway(cents));
}

// ---- frequency ticks ----

void FrequencyTicks::recomputeScale() {
    // The logarithmic position puts 10 Hz at 0 and visibleHigh at 1, hence the -1. A range that
    // ends at or below 10 Hz, or is not finite, gets scale 0; every span is then 0 or not a
    // number, and rebuild produces no lines.
    const double decades = std::log10(visibleHigh) - 1.0;
    logScale = decades > 1e-9 && std::isfinite(decades) ? 1.0 / decades : 0.0;
    topDecade = visibleHigh > 0 ? std::pow(10.0, std::floor(std::log10(visibleHigh))) : 0.0;
}

// Must run before rebuild. The scale depends on visibleHigh, so it is recomputed with the range; a
// new width or spacing only invalidates the lines.
void FrequencyTicks::update(double lo, double hi, double width, double minSpacing, bool log) {
    if (lo != visibleLow || hi != visibleHigh) {
        visibleLow = lo;
        visibleHigh = hi;
        valid = false;
        recomputeScale();
    }
    low = lo;
    high = hi;
    if (minSpacing != minSpacingPx || width != widthPx) {
        minSpacingPx = minSpacing;
        widthPx = width;
        valid = false;
    }
    const int32_t mode = log ? 1 : 0;
    if (mode != logarithmic) {
        logarithmic = mode;
        recomputeScale();
        valid = false;
    }
}

double FrequencyTicks::position(double f) const {
    if (logarithmic) return (std::log10(f) - 1.0) * logScale;
    return visibleHigh > 0 ? f / visibleHigh : 0.0;
}

// Pixels between two frequencies under the current mapping. The divisor is the visible span, which
// rebuild checks to be positive and finite before any builder gets here.
double FrequencyTicks::spanPx(double a, double b) const {
    return (position(b) - position(a)) / (position(high) - position(low)) * widthPx;
}

double FrequencyTicks::offsetOf(double f) const {
    return (position(f) - position(low)) / (position(high) - position(low)) * widthPx;
}

void FrequencyTicks::rebuild() {
    if (valid) return;
    // Set before the early returns, so that a degenerate state counts as built with no lines and
    // is not tried again on every paint.
    valid = true;
    ++builds;
    minorPositions.clear();
    majorTicks.clear();
    lines.clear();
    if (!(widthPx > 0) || !std::isfinite(widthPx)) return;
    if (logarithmic) {
        // Below lowestFrequency the logarithmic position would turn negative, so lines start there
        // even if the view reaches lower. A lower bound of 0 Hz makes the span infinite and ends
        // the build here.
        usedLow = std::max(lowestFrequency, low);
        usedHigh = std::min(visibleHigh, high);
        const double span = position(high) - position(low);
        if (!(span > 0) || !std::isfinite(span) || !(usedHigh > usedLow)) return;
        buildLogarithmic();
    } else {
        usedLow = std::max(0.0, low);
        usedHigh = std::min(visibleHigh, high);
        const double span = position(high) - position(low);
        if (!(span > 0) || !std::isfinite(span) || !(usedHigh > usedLow)) return;
        buildLinear();
    }
    // The builders append minor and major lines in separate passes; this merges them from left to
    // right.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.offset < b.offset; });
}

// Divides [a, a + 10 b] into ten steps, splitting each further while there is room. True means the
// interval is dealt with: its end has a major line or it lies below the used range. False means it
// was too narrow or ran past usedHigh, and the caller then marks the step itself. Positions
// collected before a stop are kept.
bool FrequencyTicks::subdivide(double a, double b, bool deeper, int32_t depth, bool& stop) {
    const double end = a + 10.0 * b;
    if (deeper) {
        if (end < usedLow) return true;
        if (!(spanPx(a, end) > minSpacingPx) || depth > kMaxSubdivisionDepth) return false;
    }
    // After the first step that fails to split, recurse stays off, since on a logarithmic axis the
    // following steps are narrower still. keep is false right after a step that was dealt with,
    // because that step already placed a major line at its end, which is where the next one
    // starts.
    bool recurse = true, keep = true;
    for (int32_t i = 0; i < 10; ++i) {
        const double x = a + double(i) * b;
        if (x > usedHigh) {
            stop = true;
            return false;
        }
        bool handled = false;
        if (recurse) {
            bool innerStop = false;
            if (subdivide(x, b / 10.0, true, depth + 1, innerStop)) {
                keep = false;
                handled = true;
            } else {
                recurse = false;
            }
        }
        if (handled) continue;
        if (keep && i > 0) minorPositions.push_back(position(x));
        keep = true;
    }
    // If the last step was split, the deeper call has already placed this end.
    if (keep) majorTicks.push_back({position(end), end});
    return true;
}

void FrequencyTicks::buildLogarithmic() {
    // The loop covers whole decades around the used range: 20 .. 20000 Hz gives l = 10, 100, 1000
    // and 10000 with top at 100000. Lines that fall outside the view are dropped in finish.
    const double top = std::min(std::pow(10.0, std::ceil(std::log10(usedHigh))), 10.0 * topDecade);
    double l = std::max(std::pow(10.0, std::ceil(std::log10(usedLow))) / 10.0, 10.0);
    for (int32_t decade = 0; l < top && decade < 40; l *= 10.0, ++decade) {
        if (spanPx(l, 10.0 * l) > minSpacingPx) {
            // mark says whether the next digit may get a minor line. With 20 .. 20000 Hz on 1000
            // px and 100 px spacing, 100 to 200 Hz spans 100.3 px and is split: 110 .. 190 become
            // minor and 200 major. 200 to 300 spans only 59 px, and mark is false, so 200 gets no
            // second line; 300 .. 900 then become minor lines.
            bool mark = true;
            for (int32_t t = 1; t <= 9; ++t) {
                const double tl = double(t) * l;
                if (double(t + 2) * l < usedLow) continue;
                if (double(t - 1) * l > usedHigh) break;
                if (double(t + 1) * l < usedLow) {
                    mark = false;
                    continue;
                }
                if (!(spanPx(tl, tl + l) > minSpacingPx)) {
                    if (tl > usedHigh) break;
                    if (mark && t > 1)
                        minorPositions.push_back(position(tl));
                    else
                        mark = true;
                    continue;
                }
                bool stop = false;
                subdivide(tl, l / 10.0, false, 0, stop);
                mark = false;
                if (stop) break;
            }
        }
        // A decade's start is major even when the decade is too narrow for digits of its own.
        majorTicks.push_back({position(l), l});
    }
    finish();
}

void FrequencyTicks::finish() {
    // Turns the collected positions into pixel offsets and drops those outside the plot. Minor
    // entries hold only a position, so their frequency comes from inverting the logarithmic
    // formula: log10(f) = p / logScale + 1.
    const double p0 = position(low), span = position(high) - p0;
    auto inRange = [this](double offset) { return offset >= -kEdgeSlack && offset <= widthPx + kEdgeSlack; };
    for (double p : minorPositions) {
        const double offset = (p - p0) / span * widthPx;
        if (inRange(offset)) lines.push_back({offset, std::pow(10.0, p / logScale + 1.0), false});
    }
    std::stable_sort(majorTicks.begin(), majorTicks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [p, f] : majorTicks) {
        const double offset = (p - p0) / span * widthPx;
        if (inRange(offset)) lines.push_back({offset, f, true});
    }
}

void FrequencyTicks::buildLinear() {
    // d is the frequency covered by a fifth of the minimum spacing, and h rounds it up to 1, 5 or
    // 10 times a power of ten. For 0 .. 20000 Hz on 1000 px with spacing 100, d = 400 and h = 500,
    // with a major line every 5000 Hz.
    const double d = (usedHigh - usedLow) / (widthPx / (0.2 * minSpacingPx));
    if (!(d > 0) || !std::isfinite(d)) return;
    const double f = std::pow(10.0, std::floor(std::log10(d)));
    const double h = d / f <= 1.0 ? f : d / f <= 5.0 ? 5.0 * f : 10.0 * f;
    int32_t count = 0;
    for (double k = std::ceil(usedLow / h); k * h <= usedHigh && count < kMaxLines; k += 1.0, ++count) {
        const double x = k * h;
        lines.push_back({offsetOf(x), x, std::fmod(x, 10.0 * h) < 0.01 * h});
    }
    // Wide steps get a line halfway as well. For 0 .. 6000 Hz on 1000 px, h = 500 spans 83 px,
    // which exceeds 60, so 250, 750 and so on are added; the fmod test skips the multiples of h
    // already drawn.
    if (!(spanPx(0.0, h) > 0.6 * minSpacingPx)) return;
    const double half = h / 2.0;
    count = 0;
    for (double k = std::ceil(usedLow / half); k * half <= usedHigh && count < kMaxLines; k += 1.0, ++count) {
        const double x = k * half;
        if (std::fmod(x, h) > 0.005 * h) lines.push_back({offsetOf(x), x, false});
    }
}

// ---- level ticks ----

void LevelTicks::update(double lo, double hi, double height, double minSpacing) {
    // Unlike the frequency ticks there is no derived scale to refresh, so one comparison covers
    // all inputs.
    if (lo != visibleLow || hi != visibleHigh || height != heightPx || minSpacing != minSpacingPx)
        valid = false;
    visibleLow = low = lo;
    visibleHigh = high = hi;
    heightPx = height;
    minSpacingPx = minSpacing;
}

void LevelTicks::rebuild() {
    if (valid) return;
    valid = true;
    ++builds;
    lines.clear();
    const double range = high - low;
    if (!(range > 0) || !std::isfinite(range) || !(heightPx > 0) || !(minSpacingPx > 0)) return;
    // n is how many steps fit at the minimum spacing, and the smallest listed step that needs no
    // more is taken. For -60 .. 6 dB at 1000 px and spacing 60, n is 16.7: a step of 3 needs 22, a
    // step of 5 needs 13, so d = 5.
    const double n = heightPx / minSpacingPx;
    static constexpr double kSteps[] = {1, 2, 3, 5, 6, 10, 12, 15, 20, 30, 40, 50, 60};
    double d = 0;
    for (double s : kSteps)
        if (std::trunc(range / s) <= n) {
            d = s;
            break;
        }
    // When even steps of 60 are too many, the step grows in multiples of 60.
    if (d == 0) d = std::ceil(range / n / 60.0) * 60.0;
    if (!(d > 0) || !std::isfinite(d)) return;
    // Major lines fall on multiples of 10 or 12 for the small steps and on every second line for
    // the others.
    const double modulus = (d == 1 || d == 2 || d == 5) ? 10.0 : (d == 3 || d == 6) ? 12.0 : 2.0 * d;
    int32_t count = 0;
    for (double k = std::ceil(low / d); k * d <= high && count < kMaxLines; k += 1.0, ++count) {
        const double v = k * d;
        // Offsets run downwards, so the highest level is at 0.
        const double y = (1.0 - (v - low) / range) * heightPx;
        if (y < 0 || y > heightPx) continue;
        // The remainder may land just above 0 or just below the modulus through rounding; both
        // count as major.
        const double m = std::fmod(std::fabs(v), modulus);
        lines.push_back({y, v, m < 0.01 || m > modulus - 0.01});
    }
}

// ---- the layer ----

void PlotLayerLogFreqGrid::onStyleChanged() {
    // The font is fetched from the owner again at the next use.
    font.release();
}

Font* PlotLayerLogFreqGrid::ownerFont() {
    if (!font.get() && owner) font.adopt(owner->getFont());
    return font.get();
}

void PlotLayerLogFreqGrid::updateTicks(const jx::Rect& plotRect) {
    // Uses the root unchecked; paintUnder has tested it. The visible range is in axis units and is
    // converted to Hz first.
    QVWaveformPlotRoot* root = plotRoot();
    const AxisRange& v = root->visibleRange();
    const AxisRange hz = root->axisRangeToValues(v.lo, v.hi);
    const LayerScale sc = layerScaleOf(root);
    frequencyTicks.update(hz.lo, hz.hi, double(plotRect.width), std::max(1.0, 100.0 * sc.s),
                          root->isLogarithmic());
    frequencyTicks.rebuild();
    levelTicks.update(double(root->valueMin()), double(root->valueMax()), double(plotRect.height),
                      std::max(1.0, 60.0 * sc.s));
    levelTicks.rebuild();
}

void PlotLayerLogFreqGrid::paintUnder(DrawList& list, const jx::Rect& plotRect) {
    QVWaveformPlotRoot* root = plotRoot();
    if (!root) return;
    // The grid and the readout keep separate generations, since paintOver reads its colours only
    // while the pointer is over the plot.
    if (styleGenerationChanged(*root, gridGeneration, styleReads)) {
        colours.majorFrequencyLine = root->getStyleLengthById(QVID(kMajorFrequencyLineId), 0x28FFFFFFu);
        colours.majorLevelLine = root->getStyleLengthById(QVID(kMajorLevelLineId), 0x14FFFFFFu);
        colours.minorLine = root->getStyleLengthById(QVID(kMinorLineId), 0x0AFFFFFFu);
        colours.label = root->getStyleLengthById(QVID(kLabelId), 0x3CFFFFFFu);
    }
    updateTicks(plotRect);
    const LayerScale sc = layerScaleOf(root);
    const int32_t w = sc.lineWidth(), gap = sc.px(5);
    Font* f = isVisibleColour(colours.label) ? ownerFont() : nullptr;
    list.save();
    // A line at the right or bottom edge may have an offset equal to the plot's size and so start
    // outside it; the clip cuts that off, as it does labels running over the edge.
    list.clipRectInt(plotRect);
    for (const FrequencyTicks::Line& line : frequencyTicks.lines) {
        const int32_t x = plotRect.x + roundAway(line.offset);
        const uint32_t c = line.major ? colours.majorFrequencyLine : colours.minorLine;
        if (isVisibleColour(c)) list.fillRectInt({x, plotRect.y, w, plotRect.height}, c);
        if (line.major && f)
            drawLayerText(list, f, colours.label, float(x + gap), float(plotRect.y + gap),
                          printedInt("%d", roundAway(line.frequency)));
    }
    const float fontSize = f ? f->size() : 0.0f;
    for (const LevelTicks::Line& line : levelTicks.lines) {
        const int32_t y = plotRect.y + roundAway(line.offset);
        const uint32_t c = line.major ? colours.majorLevelLine : colours.minorLine;
        if (isVisibleColour(c)) list.fillRectInt({plotRect.x, y, plotRect.width, w}, c);
        // Leaves out level labels that would run into the row of frequency labels at the top. With
        // a 12 px font at scale 1, the first one allowed is at offset 17.
        if (line.major && f && float(y + gap) >= float(plotRect.y + sc.px(10)) + fontSize)
            drawLayerText(list, f, colours.label, float(plotRect.x + gap), float(y + gap),
                          printedInt("%d dB", roundAway(line.value)));
    }
    list.restore();
}

std::string PlotLayerLogFreqGrid::frequencyReadout(double f) {
    // 1000 Hz gives note 83.21 and reads "1000.0 Hz / B5 +21". Zero and negative frequencies have
    // no logarithm to take and keep only the Hz part.
    std::string text = printed("%.1f Hz", f);
    if (!(f > 0) || !std::isfinite(f)) return text;
    text += " / ";
    formatNoteName(text, float(12.0 * std::log2(f / 440.0) + 69.0));
    return text;
}

// x and y are the box's top left corner; the box is sized from the measured text plus padding on
// both sides.
void PlotLayerLogFreqGrid::drawReadoutBox(DrawList& list, const std::string& text, int32_t x, int32_t y,
                                          const LayerScale& sc) {
    Font* f = ownerFont();
    const TextSize size = measureLayerText(f, text);
    const int32_t padX = sc.px(7), padY = sc.px(3);
    const float width = float(size.width + 2 * padX), height = float(size.height + 2 * padY);
    list.beginPath();
    list.roundedRect(float(x), float(y), width, height, float(3.0 * sc.s));
    if (isVisibleColour(readout.background)) list.fillColor(readout.background, 0);
    if (isVisibleColour(readout.line)) list.strokeColor(readout.line, float(sc.s), 0);
    drawLayerText(list, f, readout.text, float(x + padX), float(y + padY), text);
}

void PlotLayerLogFreqGrid::paintOver(DrawList& list, const jx::Rect& plotRect) {
    QVWaveformPlotRoot* root = plotRoot();
    WidgetPoint at;
    if (!root || !pointerOverPlot(root, plotRect, at)) return;
    if (styleGenerationChanged(*root, readoutGeneration, styleReads)) {
        readout.line = root->getStyleLengthById(QVID(kReadoutLineId), 0x28FFFFFFu);
        readout.text = root->getStyleLengthById(QVID(kReadoutTextId), 0x96FFFFFFu);
        readout.background = root->getStyleLengthById(QVID(kReadoutBackgroundId), 0xFF000000u);
    }
    const LayerScale sc = layerScaleOf(root);
    const double f = root->pixelToValueXInRect(at.x, plotRect);
    const double level = root->pixelToValueY(at.y);
    // The frequency box follows the pointer along the top edge, and the level box follows it down
    // the left edge.
    drawReadoutBox(list, frequencyReadout(f), at.x + sc.px(9), plotRect.y + sc.px(5), sc);
    drawReadoutBox(list, printed("%.1f dB", level), plotRect.x + sc.px(9), at.y + sc.px(5), sc);
    // An invisible line colour drops only the crosshair; both boxes are already drawn.
    if (!isVisibleColour(readout.line)) return;
    const int32_t w = sc.lineWidth();
    list.fillRectInt({plotRect.x, at.y, plotRect.width, w}, readout.line);
    list.fillRectInt({at.x, plotRect.y, w, plotRect.height}, readout.line);
}

} // namespace qv
