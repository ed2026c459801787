/*
 * Converts a parameter's plain value to text and back. A given text is trimmed, then tried as a
 * bare number, then through the row's own text function, and last by searching the formatter's
 * output for the position that prints it. The search knows the scale only through the formatter,
 * so it relies on printed numbers moving in one direction across the range. A refused text leaves
 * the caller's value unwritten.
 */
#include "tools/ostrel_render/value_reading.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ostrel_render {

namespace {

std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// A whole text read as one decimal number.
bool readNumber(const std::string& text, double& out) {
    // Without this check an empty text would pass as 0, since strtod stops at once and that is
    // also the text's end.
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Leftover characters, as in "-6 dB", fail here, which sends the text on to be read with its
    // unit. Infinity passes and is left to the caller's range check.
    if (errno != 0 || end != text.c_str() + text.size() || std::isnan(v)) return false;
    out = v;
    return true;
}

// A value text taken apart into a number in the unit's base ("kHz" to Hz,
// "s" to ms) and the base unit.
struct Quantity {
    double number = 0.0;
    std::string unit;
};

bool readQuantity(const std::string& text, Quantity& q) {
    const char* begin = text.c_str();
    char* end = nullptr;
    q.number = std::strtod(begin, &end);
    if (end == begin || std::isnan(q.number)) return false;
    // "-0.0" is printed for values just below zero: keep it below "+0.0".
    if (q.number == 0.0 && std::signbit(q.number)) q.number = -std::numeric_limits<double>::denorm_min();
    q.unit = trimmed(end);
    // One base unit lets a row that prints both forms be compared on one scale: "12.5 kHz" becomes
    // 12500 Hz.
    if (q.unit == "kHz") {
        q.number *= 1000.0;
        q.unit = "Hz";
    } else if (q.unit == "s") {
        q.number *= 1000.0;
        q.unit = "ms";
    }
    return true;
}

// The formatter of a continuous row read back as a quantity, oriented so it
// rises with the value.
class PrintedScale {
public:
    explicit PrintedScale(const qva::ParameterRow& row) : row_(row) {
        readQuantity(formatRowValue(row, row.minimum), low_);
        readQuantity(formatRowValue(row, row.maximum), high_);
        // A falling row is negated: one printing 12.5 kHz at its minimum and 68 Hz at its maximum
        // runs from -12500 up to -68.
        sign_ = high_.number >= low_.number ? 1.0 : -1.0;
    }

    const std::string& unit() const { return low_.unit; }
    double at(double v) const {
        Quantity q;
        readQuantity(formatRowValue(row_, static_cast<float>(v)), q);
        return sign_ * q.number;
    }
    double oriented(double number) const { return sign_ * number; }

    // The least value whose printed number passes `target` (>= or >).
    double firstReaching(double target, bool strictly) const {
        auto reaches = [&](double v) { return strictly ? at(v) > target : at(v) >= target; };
        double lo = row_.minimum, hi = row_.maximum;
        if (reaches(lo)) return lo;
        // Bisection: lo never passes the target and hi does, provided the maximum passes. Callers
        // make sure of that beforehand.
        for (int i = 0; i < 64; ++i) {
            const double mid = 0.5 * (lo + hi);
            (reaches(mid) ? hi : lo) = mid;
        }
        return hi;
    }

private:
    const qva::ParameterRow& row_;
    Quantity low_, high_;
    double sign_ = 1.0;
};

bool readContinuousText(const qva::ParameterRow& row, const std::string& text, float& plain) {
    Quantity wanted;
    const PrintedScale scale(row);
    if (!readQuantity(text, wanted) || wanted.unit != scale.unit()) return false;
    const double target = scale.oriented(wanted.number);
    if (target < scale.at(row.minimum) || target > scale.at(row.maximum)) return false;
    const double first = scale.firstReaching(target, false);
    // A text finer than the formatter's steps matches no printed number. If a rising row prints
    // -6.1 and then -6.0, "-6.03" gives the first value printing -6.0.
    if (scale.at(first) != target) {
        plain = static_cast<float>(first); // between two printed steps
        return true;
    }
    // Every position from `first` up to `past` prints this number.
    if (first == row.minimum) {
        plain = row.minimum;
    } else if (scale.at(row.maximum) == target) {
        plain = row.maximum;
    } else {
        // If this number starts at 0.40 and the next one at 0.44, the result is 0.42.
        plain = static_cast<float>(0.5 * (first + scale.firstReaching(target, true)));
    }
    return true;
}

// NaN fails both comparisons and so counts as out of range.
bool inRange(const qva::ParameterRow& row, double v) {
    return v >= row.minimum && v <= row.maximum;
}

} // namespace

std::string formatRowValue(const qva::ParameterRow& row, float plain) {
    char buffer[64];
    if (row.valueText != nullptr)
        row.valueText(plain, buffer, sizeof buffer);
    else
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(plain));
    return buffer;
}

bool readRowValue(const qva::ParameterRow& row, const std::string& given, float& plain) {
    const std::string text = trimmed(given);
    double number = 0.0;
    // A bare number is taken as a plain value and nothing else: out of range, it is refused at
    // once and not tried as a value text.
    if (readNumber(text, number)) {
        if (!inRange(row, number)) return false;
        plain = static_cast<float>(number);
        return true;
    }
    if (row.textToValue != nullptr) {
        float v = 0.0f;
        if (!row.textToValue(text.c_str(), &v) || !inRange(row, v)) return false;
        plain = v;
        return true;
    }
    if (row.valueText == nullptr || text.empty()) return false;
    return readContinuousText(row, text, plain);
}

std::string describeAcceptedValues(const qva::ParameterRow& row) {
    char range[64];
    std::snprintf(range, sizeof range, "%g..%g", static_cast<double>(row.minimum),
                  static_cast<double>(row.maximum));
    if (row.textToValue != nullptr && row.steps > 0) {
        std::string names;
        // The end is inclusive because a row with 2 steps has 3 positions, such as SQUARE, PULSE
        // and SAW.
        for (uint16_t i = 0; i <= row.steps; ++i)
            names += (i ? ", " : "") + formatRowValue(row, row.minimum + static_cast<float>(i));
        return std::string(range) + " or one of " + names;
    }
    if (row.valueText == nullptr) return range;
    return std::string(range) + " or a value text from \"" + formatRowValue(row, row.minimum) + "\" to \"" +
           formatRowValue(row, row.maximum) + "\"";
}

} // namespace ostrel_render
