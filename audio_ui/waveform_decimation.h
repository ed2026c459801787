#pragma once
// Reduction of channel data to one (minimum, maximum) pair per device pixel
// column of a waveform plot, from raw samples or from a peak pyramid, and
// the fill-to rule applied to the columns before they are painted.
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

class PeakPyramid;

// One pixel column: (minimum, maximum) in data units after decimation,
// (upper y, lower y) in device pixels after conversion.
struct PixelColumn {
    float first = 0.0f;
    float second = 0.0f;
};

using PixelColumns = std::vector<PixelColumn>;

// The data a waveform plot shows: one or two channels of the same length.
// The spectral flag is filled by the analyzers; the decimators do not read it.
struct PlotDataDescriptor {
    const float* channel0 = nullptr;
    const float* channel1 = nullptr;
    uint32_t channelCount = 0;
    uint32_t length = 0;
    uint8_t spectral = 0;
};

// The part of the data spread across the columns: sample positions, or axis
// positions when a mapping is given.
struct SampleRange {
    double start = 0.0;
    double end = 0.0;
};

// Axis position to fractional sample position; null pointer for none.
using PositionMapping = std::function<double(double)>;

// Draw modes: linear interpolation, uniform cubic B-spline, anything else
// takes the sample at the truncated position.
enum : int32_t { kDrawModeLinear = 1, kDrawModeSpline = 2 };

// Truncates toward zero into 32 bits; NaN and values below the range give
// the most negative integer, values above it the largest.
int32_t saturatingToInt32(double v);

void decimateWrapLinear(const float* x, uint32_t n, SampleRange range, PixelColumns& out, int32_t scanLimit,
                        const PositionMapping* mapping);
void decimateWrapSpline(const float* x, uint32_t n, SampleRange range, PixelColumns& out, int32_t scanLimit,
                        const PositionMapping* mapping);
void decimateWrapStep(const float* x, uint32_t n, SampleRange range, PixelColumns& out, int32_t scanLimit,
                      const PositionMapping* mapping);
void decimateLinear(const float* x, uint32_t n, SampleRange range, PixelColumns& out, int32_t scanLimit,
                    const PositionMapping* mapping);
void decimateSpline(const float* x, uint32_t n, SampleRange range, PixelColumns& out, int32_t scanLimit,
                    const PositionMapping* mapping);
void decimateStep(const float* x, uint32_t n, SampleRange range, PixelColumns& out, int32_t scanLimit,
                  const PositionMapping* mapping);

// Runs the decimator of the mode (ring forms with wrap) for channels 0 and 1
// as far as the data hold them.
void decimateChannels(const PlotDataDescriptor& data, SampleRange range, PixelColumns& channel0,
                      PixelColumns& channel1, bool wrap, int32_t mode, int32_t scanLimit,
                      const PositionMapping* mapping);

// Reads the columns from the pyramid when each column covers at least one
// base block; otherwise, or for an unusable pyramid, runs the linear-data
// decimators.
void decimateChannelsFromPeaks(const PlotDataDescriptor& data, const PeakPyramid& peaks, SampleRange range,
                               PixelColumns& channel0, PixelColumns& channel1, int32_t mode,
                               int32_t scanLimit, const PositionMapping* mapping);

// Fill-to modes: none, to the zero line, to the bottom or top of the range.
enum : int32_t { kFillToNone = 0, kFillToZero = 1, kFillToBottom = 2, kFillToTop = 3 };

void applyTraceFill(int32_t fillMode, PixelColumns& columns, float vmin, float vmax);

} // namespace qv
