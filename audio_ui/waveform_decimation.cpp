#include "audio_ui/waveform_decimation.h"

#include <algorithm>
#include <cmath>

#include "audio_ui/peak_pyramid.h"

namespace qv {

int32_t saturatingToInt32(double v) {
    if (std::isnan(v) || v < -2147483648.0) return INT32_MIN;
    if (v >= 2147483648.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

namespace {

// Index rules: clamped into the data, or taken around the ring.
struct ClampedSamples {
    const float* x;
    int64_t n;
    float operator()(int64_t j) const { return x[std::max<int64_t>(0, std::min(j, n - 1))]; }
    // Folds x[j] for j in first..last: the clamped indices form one run, so
    // only that run is read.
    void fold(int64_t first, int64_t last, float& lo, float& hi) const {
        const int64_t from = std::max<int64_t>(0, std::min(first, n - 1));
        const int64_t to = std::max<int64_t>(0, std::min(last, n - 1));
        for (int64_t j = from; j <= to; ++j) {
            lo = std::min(lo, x[j]);
            hi = std::max(hi, x[j]);
        }
    }
};

struct RingSamples {
    const float* x;
    int64_t n;
    int64_t wrap(int64_t j) const {
        const int64_t r = j % n;
        return r < 0 ? r + n : r;
    }
    float operator()(int64_t j) const { return x[wrap(j)]; }
    // A run of n or more indices visits every sample once; a shorter one is
    // read as it goes round.
    void fold(int64_t first, int64_t last, float& lo, float& hi) const {
        const int64_t count = std::min(last - first + 1, n);
        int64_t j = wrap(first);
        for (int64_t left = count; left > 0; --left) {
            lo = std::min(lo, x[j]);
            hi = std::max(hi, x[j]);
            if (++j == n) j = 0;
        }
    }
};

template <class Samples> float interpolate(const Samples& x, int32_t mode, int64_t k, float t) {
    if (mode == kDrawModeLinear) return (1.0f - t) * x(k) + t * x(k + 1);
    if (mode == kDrawModeSpline) {
        const float p0 = x(k - 1), p1 = x(k), p2 = x(k + 1), p3 = x(k + 2);
        const float t2 = t * t;
        return ((p3 - p0) / 6.0f + (p1 - p2) / 2.0f) * t2 * t + ((p0 + p2) / 2.0f - p1) * t2 +
               ((p2 - p0) / 2.0f) * t + (p0 + p2) / 6.0f + (2.0f / 3.0f) * p1;
    }
    return x(k);
}

// Column bounds are stepped from the integer part of the start, so a range
// moved by whole samples gives the same columns wherever it lies (summing
// from a large start would round some bounds the other way).
template <class Samples>
void decimate(const Samples& x, int32_t mode, SampleRange range, PixelColumns& out, int32_t scanLimit,
              const PositionMapping* mapping) {
    if (x.n == 0 || out.empty()) return;
    const bool mapped = mapping != nullptr && *mapping;
    const size_t columns = out.size();
    const double s = (range.end - range.start) / static_cast<double>(columns);
    const double base = mapped || !std::isfinite(range.start) ? 0.0 : std::floor(range.start);
    const double last = range.end - base;
    double a = range.start - base;
    for (size_t i = 0; i < columns; ++i) {
        const double b = a + s;
        const double e = std::min(last, b);
        double p = a, span = s, q = e;
        if (mapped) {
            const PositionMapping& f = *mapping;
            p = f(a);
            span = f(b) - p;
            q = f(e);
        }
        // Truncation toward zero, as for positions before the data.
        const double whole = base + p >= 0 ? std::floor(p) : std::trunc(base + p) - base;
        const int64_t k = saturatingToInt32(base + whole);
        int64_t end = saturatingToInt32(base + std::ceil(q));
        if (scanLimit != 0) end = std::min(end, k + scanLimit);
        PixelColumn& c = out[i];
        if (span > 1.0) {
            float lo = x(k), hi = lo;
            if (k + 1 < end) x.fold(k + 1, end - 1, lo, hi);
            c = {lo, hi};
        } else {
            const float v = interpolate(x, mode, k, static_cast<float>(p - whole));
            c = {v, v};
        }
        a = b;
    }
}

using Decimator = void (*)(const float*, uint32_t, SampleRange, PixelColumns&, int32_t,
                           const PositionMapping*);

Decimator linearDataDecimator(int32_t mode) {
    if (mode == kDrawModeLinear) return decimateLinear;
    if (mode == kDrawModeSpline) return decimateSpline;
    return decimateStep;
}

Decimator ringDecimator(int32_t mode) {
    if (mode == kDrawModeLinear) return decimateWrapLinear;
    if (mode == kDrawModeSpline) return decimateWrapSpline;
    return decimateWrapStep;
}

void runChannels(Decimator run, const PlotDataDescriptor& data, SampleRange range, PixelColumns& channel0,
                 PixelColumns& channel1, int32_t scanLimit, const PositionMapping* mapping) {
    const uint32_t channels = std::min<uint32_t>(data.channelCount, 2);
    if (channels > 0 && data.channel0 != nullptr)
        run(data.channel0, data.length, range, channel0, scanLimit, mapping);
    if (channels > 1 && data.channel1 != nullptr)
        run(data.channel1, data.length, range, channel1, scanLimit, mapping);
}

int64_t saturatingFloor(double v) {
    return saturatingToInt32(std::floor(v));
}
int64_t saturatingCeil(double v) {
    return saturatingToInt32(std::ceil(v));
}

} // namespace

void decimateWrapLinear(const float* x, uint32_t n, SampleRange r, PixelColumns& out, int32_t limit,
                        const PositionMapping* f) {
    decimate(RingSamples{x, n}, kDrawModeLinear, r, out, limit, f);
}
void decimateWrapSpline(const float* x, uint32_t n, SampleRange r, PixelColumns& out, int32_t limit,
                        const PositionMapping* f) {
    decimate(RingSamples{x, n}, kDrawModeSpline, r, out, limit, f);
}
void decimateWrapStep(const float* x, uint32_t n, SampleRange r, PixelColumns& out, int32_t limit,
                      const PositionMapping* f) {
    decimate(RingSamples{x, n}, 0, r, out, limit, f);
}
void decimateLinear(const float* x, uint32_t n, SampleRange r, PixelColumns& out, int32_t limit,
                    const PositionMapping* f) {
    decimate(ClampedSamples{x, n}, kDrawModeLinear, r, out, limit, f);
}
void decimateSpline(const float* x, uint32_t n, SampleRange r, PixelColumns& out, int32_t limit,
                    const PositionMapping* f) {
    decimate(ClampedSamples{x, n}, kDrawModeSpline, r, out, limit, f);
}
void decimateStep(const float* x, uint32_t n, SampleRange r, PixelColumns& out, int32_t limit,
                  const PositionMapping* f) {
    decimate(ClampedSamples{x, n}, 0, r, out, limit, f);
}

void decimateChannels(const PlotDataDescriptor& data, SampleRange range, PixelColumns& channel0,
                      PixelColumns& channel1, bool wrap, int32_t mode, int32_t scanLimit,
                      const PositionMapping* mapping) {
    runChannels(wrap ? ringDecimator(mode) : linearDataDecimator(mode), data, range, channel0, channel1,
                scanLimit, mapping);
}

void decimateChannelsFromPeaks(const PlotDataDescriptor& data, const PeakPyramid& peaks, SampleRange range,
                               PixelColumns& channel0, PixelColumns& channel1, int32_t mode,
                               int32_t scanLimit, const PositionMapping* mapping) {
    const size_t columns = std::max(channel0.size(), channel1.size());
    if (columns == 0) return;
    const double s = (range.end - range.start) / static_cast<double>(columns);
    if (!peaks.usable() || !(s >= static_cast<double>(peaks.baseBlock))) {
        runChannels(linearDataDecimator(mode), data, range, channel0, channel1, scanLimit, mapping);
        return;
    }
    const uint32_t channels = std::min<uint32_t>(data.channelCount, 2);
    PixelColumns* out[2] = {&channel0, &channel1};
    if (mapping != nullptr && *mapping) {
        double a = range.start;
        for (size_t i = 0; i < columns; ++i) {
            const double u = (*mapping)(a);
            a += s;
            const double w = (*mapping)(a);
            const int64_t lo = saturatingFloor(std::min(u, w));
            const int64_t hi = saturatingCeil(std::max(u, w));
            for (uint32_t j = 0; j < channels; ++j)
                if (i < out[j]->size()) (*out[j])[i] = peaks.range(lo, hi, j);
        }
        return;
    }
    const int32_t first = saturatingToInt32(std::floor(range.start));
    const int32_t span = saturatingToInt32(std::ceil(range.end) - static_cast<double>(first));
    for (uint32_t j = 0; j < channels; ++j)
        peaks.columns(first, span, static_cast<int32_t>(out[j]->size()), j, *out[j]);
}

void applyTraceFill(int32_t fillMode, PixelColumns& columns, float vmin, float vmax) {
    for (PixelColumn& c : columns) {
        if (fillMode == kFillToZero) {
            if (c.first > 0.0f)
                c.first = 0.0f;
            else if (c.second < 0.0f)
                c.second = 0.0f;
        } else if (fillMode == kFillToBottom) {
            c.first = vmin;
        } else if (fillMode == kFillToTop) {
            c.second = vmax;
        }
    }
}

} // namespace qv
