#pragma once
// QVTimeDisplay: a label showing a signed time in seconds in one of nine
// formats of hours, minutes, seconds and milliseconds. Driven by the generic
// value operations; the label does all the drawing.
#include <cstdint>
#include <string>

#include "ui/properties/enum_types.h"
#include "ui/text/label.h"

namespace qv {

// A time taken apart; from a NaN time all zero, and magnitudes beyond
// kTimeDisplayLimit seconds are shown as that limit.
struct TimeParts {
    int32_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    bool negative = false;

    static TimeParts of(double seconds);
    friend bool operator==(const TimeParts&, const TimeParts&) = default;
};

constexpr double kTimeDisplayLimit = 2147483647.0;

class QVTimeDisplay : public QVLabel {
    QVOBJECT(QVTimeDisplay, QVLabel)

public:
    using Format = TimeDisplayFormat;

    QVTimeDisplay();

    PropertyTable* getProperties() override;
    void onInflate(const ResourceNode* info) override;
    // The display shows its time only: a text set from outside is ignored.
    void setText(const jx::ImmutableString&) override {}
    void setValueDouble(double value) override { setTime(value); }
    double getValueDouble() const override { return time_; }
    void setValue(int32_t value) override { setTime(double(value)); }
    int32_t getValue() const override;

    void setTime(double seconds);
    double getTime() const { return time_; }
    void setFormat(Format format);
    Format getFormat() const { return format_; }

    // The text of the parts in a format (empty for values outside the nine),
    // at most 63 characters.
    static std::string formatTime(const TimeParts& parts, Format format);

private:
    double time_ = 0.0;
    TimeParts parts_;
    Format format_ = Format::MSms;
};

PropertyTable* timeDisplayPropertyTable();

} // namespace qv
