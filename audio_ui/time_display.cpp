#include "audio_ui/time_display.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "audio_ui/kit_properties.h"
#include "base/node_tree.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"

namespace qv {

TimeParts TimeParts::of(double t) {
    TimeParts p;
    if (std::isnan(t)) return p;
    p.negative = t < 0;
    const double a = std::min(std::fabs(t), kTimeDisplayLimit);
    const int64_t whole = int64_t(a);
    p.hours = int32_t(whole / 3600);
    p.minutes = int32_t((whole / 60) % 60);
    p.seconds = int32_t(whole % 60);
    p.milliseconds = int32_t((a - std::floor(a)) * 1000.0);
    return p;
}

namespace {

// Whether the fields a format shows are the same in both.
bool sameShown(const TimeParts& a, const TimeParts& b, TimeDisplayFormat f) {
    using F = TimeDisplayFormat;
    if (a.negative != b.negative || a.hours != b.hours || a.minutes != b.minutes) return false;
    if (f == F::HM || f == F::M) return true;
    if (a.seconds != b.seconds) return false;
    if (f == F::HMS || f == F::MS || f == F::S) return true;
    return a.milliseconds == b.milliseconds;
}

} // namespace

std::string QVTimeDisplay::formatTime(const TimeParts& p, Format f) {
    const char* s = p.negative ? "-" : "";
    const int64_t minutes = int64_t(p.hours) * 60 + p.minutes;
    const int64_t seconds = int64_t(p.hours) * 3600 + int64_t(p.minutes) * 60 + p.seconds;
    const int64_t ms = seconds * 1000 + p.milliseconds;
    char buffer[64];
    fmt::format_to_n_result<char*> r{buffer, 0};
    const size_t n = sizeof buffer - 1;
    switch (f) {
    case Format::HM:
        r = fmt::format_to_n(buffer, n, "{}{:02}:{:02}", s, p.hours, p.minutes);
        break;
    case Format::HMS:
        r = fmt::format_to_n(buffer, n, "{}{:02}:{:02}:{:02}", s, p.hours, p.minutes, p.seconds);
        break;
    case Format::HMSms:
        r = fmt::format_to_n(buffer, n, "{}{:02}:{:02}:{:02}.{:03}", s, p.hours, p.minutes, p.seconds,
                             p.milliseconds);
        break;
    case Format::M:
        r = fmt::format_to_n(buffer, n, "{}{:02}", s, minutes);
        break;
    case Format::MS:
        r = fmt::format_to_n(buffer, n, "{}{:02}:{:02}", s, minutes, p.seconds);
        break;
    case Format::MSms:
        r = fmt::format_to_n(buffer, n, "{}{:02}:{:02}.{:03}", s, minutes, p.seconds, p.milliseconds);
        break;
    case Format::S:
        r = fmt::format_to_n(buffer, n, "{}{:02}", s, seconds);
        break;
    case Format::Sms:
        r = fmt::format_to_n(buffer, n, "{}{:02}.{:03}", s, seconds, p.milliseconds);
        break;
    case Format::ms:
        r = fmt::format_to_n(buffer, n, "{}{:03}", s, ms);
        break;
    default:
        break;
    }
    return std::string(buffer, std::min(size_t(r.size), n));
}

QVTimeDisplay::QVTimeDisplay() {
    QVLabel::setText(jx::ImmutableString(formatTime(parts_, format_)));
}

int32_t QVTimeDisplay::getValue() const {
    if (std::isnan(time_)) return 0;
    return int32_t(std::clamp(time_, -kTimeDisplayLimit, kTimeDisplayLimit));
}

void QVTimeDisplay::setTime(double t) {
    if (t == time_ || (std::isnan(t) && std::isnan(time_))) return;
    const TimeParts parts = TimeParts::of(t);
    time_ = t;
    const bool keep = sameShown(parts, parts_, format_);
    parts_ = parts;
    if (!keep) QVLabel::setText(jx::ImmutableString(formatTime(parts_, format_)));
}

void QVTimeDisplay::setFormat(Format f) {
    if (f == format_) return;
    format_ = f;
    parts_ = TimeParts::of(time_);
    QVLabel::setText(jx::ImmutableString(formatTime(parts_, format_)));
}

#define TIME_DISPLAY_PROPERTY(var, key, setter, getter)                                                      \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVTimeDisplay")

PropertyTable* timeDisplayPropertyTable() {
    static PropertyTable table(labelPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        TIME_DISPLAY_PROPERTY(format, "time-format", &QVTimeDisplay::setFormat, &QVTimeDisplay::getFormat);
        table.addProperty(&namedKitProperty(format, "Time format"));
    });
    return &table;
}

#undef TIME_DISPLAY_PROPERTY

PropertyTable* QVTimeDisplay::getProperties() {
    return timeDisplayPropertyTable();
}

void QVTimeDisplay::onInflate(const ResourceNode* info) {
    if (info && info->node) {
        const jx::ImmutableString name = info->node->getString("time-format");
        static constexpr std::string_view kNames[9] = {"HM",   "HMS", "HMSms", "M", "MS",
                                                       "MSms", "S",   "Sms",   "ms"};
        for (int32_t i = 0; i < 9; ++i)
            if (name.sv() == kNames[i]) setFormat(Format(i));
    }
    QVLabel::onInflate(info);
}

} // namespace qv
