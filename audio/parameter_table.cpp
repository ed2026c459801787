/*
 * Maps parameter values between their plain range and 0..1, and keeps the current pair for each
 * parameter. The row functions do the arithmetic from a ParameterRow alone; the table methods look
 * up the row and delegate to them. build must run before rows or values are accessed, and it keeps
 * a pointer to the descriptor, which therefore has to outlive the table's use of it. A stored
 * value is quantised first and normalised second. Text goes out through formatValue, and
 * parseValue calls that same method to recognise the names of steps.
 */
#include "audio/parameter_table.h"

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/c_numbers.h"

namespace qva {

namespace {

float clampf(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

float signf(float x) {
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

} // namespace

// NaN is tested first because it would slip through both range comparisons. With 0..10 and 4 steps
// the step is 2.5, so 6 becomes round(2.4) = 2 steps, or 5.0.
float quantizeRow(const ParameterRow& row, float v) {
    if (std::isnan(v)) return row.defaultValue;
    if (v < row.minimum) return row.minimum;
    if (v > row.maximum) return row.maximum;
    if (row.steps == 0) return v;
    const float step = (row.maximum - row.minimum) / static_cast<float>(row.steps);
    // An empty range has a step of 0, and dividing by it would give NaN.
    if (!(step > 0.0f)) return v;
    return row.minimum + step * std::round((v - row.minimum) / step);
}

// Each special curve applies only if its range and curve parameter suit it; otherwise the row
// falls through to the straight mapping at the end. fromNormalizedRow tests the same conditions,
// and the two must stay in step or they stop being inverses.
float toNormalizedRow(const ParameterRow& row, float x) {
    const float mn = row.minimum, mx = row.maximum, s = row.curveParameter;
    const CurveKind kind = row.curve;
    if (kind == CurveKind::LogBelowOne && mn > 0.0f && mn < 1.0f && mx > 1.0f) {
        x = clampf(x, mn, mx);
        // With a range of 0.25..7, 0.5 maps to (-1 + 2) / 8 = 0.125, 1 maps to 0.25 and 3 maps to
        // 4 / 8 = 0.5.
        const float n = x <= 1.0f ? (std::log2(x) - std::log2(mn)) / (mx + 1.0f) : (x + 1.0f) / (mx + 1.0f);
        return clampf(n, 0.0f, 1.0f);
    }
    if (kind == CurveKind::OffsetLog && s > 0.0f && mn < mx) {
        // With a range of 0..99 and a curve parameter of 1, the value 9 gives log 10 / log 100 =
        // 0.5.
        const float n = std::log((clampf(x, mn, mx) - mn) / s + 1.0f) / std::log((mx - mn) / s + 1.0f);
        return clampf(n, 0.0f, 1.0f);
    }
    if (kind == CurveKind::BipolarPower && s > 0.0f && mn < mx) {
        const float e = clampf((x - (mn + mx) / 2.0f) / ((mx - mn) / 2.0f), -1.0f, 1.0f);
        // The sign is taken off before pow and put back after, since a negative base with a
        // fractional exponent gives NaN. For -1..1 and parameter 2, 0.25 becomes 0.5 and then
        // 0.75.
        return (signf(e) * std::pow(std::fabs(e), 1.0f / s) + 1.0f) / 2.0f;
    }
    if (kind == CurveKind::Logarithmic && mn > 0.0f && mx > 0.0f) {
        // Ordering the limits lets a descending range work too. Equal limits give 0 / 0, which the
        // next line turns into 0.
        const float n = std::log(clampf(x, std::min(mn, mx), std::max(mn, mx)) / mn) / std::log(mx / mn);
        return std::isnan(n) ? 0.0f : clampf(n, 0.0f, 1.0f);
    }
    if (mx - mn == 0.0f) return 0.0f;
    float c = (x - mn) / (mx - mn);
    c = std::isnan(c) ? 0.0f : clampf(c, 0.0f, 1.0f);
    switch (kind) {
    case CurveKind::SquareRoot:
        return std::sqrt(c);
    case CurveKind::Square:
        return c * c;
    case CurveKind::Power:
        return std::pow(c, 1.0f / (s > 0.0f ? s : 1.0f));
    default:
        return c;
    }
}

float fromNormalizedRow(const ParameterRow& row, float n) {
    n = std::isnan(n) ? 0.0f : clampf(n, 0.0f, 1.0f);
    const float mn = row.minimum, mx = row.maximum, s = row.curveParameter;
    const CurveKind kind = row.curve;
    if (kind == CurveKind::LogBelowOne && mn > 0.0f && mn < 1.0f && mx > 1.0f) {
        const float f = std::exp2(n * (mx + 1.0f) + std::log2(mn));
        return quantizeRow(row, f <= 1.0f ? f : n * (mx + 1.0f) - 1.0f);
    }
    if (kind == CurveKind::OffsetLog && s > 0.0f && mn < mx)
        return quantizeRow(row, mn + s * (std::pow((mx - mn) / s + 1.0f, n) - 1.0f));
    if (kind == CurveKind::BipolarPower && s > 0.0f && mn < mx) {
        const float f = 2.0f * n - 1.0f;
        return quantizeRow(row, (mn + mx) / 2.0f + (mx - mn) / 2.0f * signf(f) * std::pow(std::fabs(f), s));
    }
    if (kind == CurveKind::Logarithmic && mn > 0.0f && mx > 0.0f)
        return quantizeRow(row, mn * std::pow(mx / mn, n));
    switch (kind) {
    case CurveKind::SquareRoot:
        n = n * n;
        break;
    case CurveKind::Square:
        n = std::sqrt(n);
        break;
    case CurveKind::Power:
        n = std::pow(n, s > 0.0f ? s : 1.0f);
        break;
    default:
        break;
    }
    // Reached by the curves that only bend n. The ones that returned above get their steps from
    // quantizeRow instead.
    const uint32_t k = row.steps;
    if (k > 0) {
        // With k = 3 and n = 0.2, the rounding form gives floor(1.1) = step 1, while the other
        // splits 0..1 into four equal parts and gives floor(0.8) = step 0.
        const float scaled =
            (row.flags & kParamRoundSteps) ? std::floor(n * k + 0.5f) : std::floor(n * (k + 1));
        // At n = 1 the equal-parts form yields k + 1, which this brings back to the last step.
        const int64_t i = std::clamp<int64_t>(static_cast<int64_t>(scaled), 0, k);
        return mn + static_cast<float>(i) * (mx - mn) / static_cast<float>(k);
    }
    return quantizeRow(row, mn + n * (mx - mn));
}

bool ParameterTable::build(const PluginDescriptor& descriptor) {
    clear();
    descriptor_ = &descriptor;
    count_ = descriptor.parameters != nullptr ? descriptor.parameterCount : 0;
    plain_ = std::make_unique<std::atomic<float>[]>(count_);
    normalized_ = std::make_unique<std::atomic<float>[]>(count_);
    ids_ = std::make_unique<IdPair[]>(count_);
    for (uint32_t i = 0; i < count_; ++i) {
        const ParameterRow& r = descriptor.parameters[i];
        // The default goes in exactly as the row states it, without the quantising that store
        // applies.
        setPlain(i, r.defaultValue);
        setNormalized(i, toNormalizedRow(r, r.defaultValue));
        ids_[i] = {r.id, i};
    }
    // indexOfId searches by halves and depends on this order. Each pair carries its row index, so
    // the rows themselves stay where they are.
    std::sort(ids_.get(), ids_.get() + count_, [](const IdPair& a, const IdPair& b) { return a.id < b.id; });
    return true;
}

void ParameterTable::clear() {
    plain_.reset();
    normalized_.reset();
    ids_.reset();
    count_ = 0;
    descriptor_ = nullptr;
}

// Normalising the quantised value keeps the pair consistent. They are two separate relaxed stores,
// so another thread may briefly see the new plain value beside the old normalised one.
void ParameterTable::store(uint32_t index, float v) {
    const float q = quantize(index, v);
    setPlain(index, q);
    setNormalized(index, toNormalized(index, q));
}

// On an empty or cleared table the loop does not run, so ids_ is not touched and the result is -1.
int32_t ParameterTable::indexOfId(uint32_t id) const {
    uint32_t lo = 0, hi = count_;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (ids_[mid].id == id) return static_cast<int32_t>(ids_[mid].index);
        if (ids_[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

float ParameterTable::quantize(uint32_t index, float value) const {
    return quantizeRow(row(index), value);
}

float ParameterTable::toNormalized(uint32_t index, float plain) const {
    return toNormalizedRow(row(index), plain);
}

float ParameterTable::fromNormalized(uint32_t index, float normalized) const {
    return fromNormalizedRow(row(index), normalized);
}

// The first source that applies wins: the row's table-aware formatter, its plain formatter,
// On/Off, then a number with or without unit.
void ParameterTable::formatValue(uint32_t index, float value, char* buffer, size_t size) const {
    if (buffer == nullptr || size == 0) return;
    const ParameterRow& r = row(index);
    if (r.valueTextWithTable != nullptr) {
        r.valueTextWithTable(*this, value, buffer, size);
    } else if (r.valueText != nullptr) {
        r.valueText(value, buffer, size);
    } else if ((r.flags & kParamSwitch) || ((r.flags & kParamStepped) && r.steps == 1)) {
        // The midpoint counts as On: for 0..1, 0.5 prints "On".
        std::snprintf(buffer, size, "%s", value >= (r.minimum + r.maximum) * 0.5f ? "On" : "Off");
    } else if (r.unit != nullptr && r.unit[0] != '\0') {
        jx::snprintfC(buffer, size, "%.2f %s", static_cast<double>(value), r.unit);
    } else {
        jx::snprintfC(buffer, size, "%.2f", static_cast<double>(value));
    }
}

namespace {

// Folds the ASCII letters only, independent of locale. The final comparison is true only if both
// strings end together, so a prefix does not match.
bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *a == *b;
}

} // namespace

bool ParameterTable::parseValue(uint32_t index, const char* text, float& plain) const {
    if (index >= count_) return false;
    const ParameterRow& r = row(index);
    // A row with its own parser has the last word: a failure does not fall back to the attempts
    // below, and its result is not quantised here.
    if (r.textToValue != nullptr) return text != nullptr && r.textToValue(text, &plain);
    if (text == nullptr) return false;
    const bool isSwitch = (r.flags & kParamSwitch) || ((r.flags & kParamStepped) && r.steps == 1);
    if ((r.valueText != nullptr || r.valueTextWithTable != nullptr) && (r.flags & kParamStepped) &&
        r.steps != 0) {
        // The step whose text this is: an exact match wins, else the first
        // that differs only in letter case.
        bool folded = false;
        float foldedValue = 0.0f;
        // Inclusive, because n steps have n + 1 values. The search continues after a folded match,
        // since a later step may still match exactly.
        for (uint32_t s = 0; s <= r.steps; ++s) {
            const float v = r.minimum + (r.maximum - r.minimum) * (static_cast<float>(s) / r.steps);
            char step[64];
            formatValue(index, v, step, sizeof step);
            if (std::strcmp(step, text) == 0) {
                plain = v;
                return true;
            }
            if (!folded && equalsIgnoringCase(step, text)) {
                folded = true;
                foldedValue = v;
            }
        }
        if (folded) {
            plain = foldedValue;
            return true;
        }
    }
    // Reached by a switch whose step names, if it has any, did not match, so the generic words
    // work beside custom ones.
    if (isSwitch) {
        if (equalsIgnoringCase(text, "on") || equalsIgnoringCase(text, "true")) {
            plain = r.maximum;
            return true;
        }
        if (equalsIgnoringCase(text, "off") || equalsIgnoringCase(text, "false")) {
            plain = r.minimum;
            return true;
        }
    }
    char* end = nullptr;
    const float number = jx::strtofC(text, &end);
    // Nothing was read as a number, so plain stays unchanged. Text after a number is not checked,
    // so a typed unit does no harm.
    if (end == text) return false;
    plain = quantize(index, number);
    return true;
}

} // namespace qva
