// The time display's nine formats, its text reuse and its guards against
// times that cannot be taken apart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "audio_ui/time_display.h"

namespace qv::test {
namespace {

using F = TimeDisplayFormat;

std::string shown(const QVTimeDisplay& d) {
    return std::string(d.getText().sv());
}

struct FormatCase {
    double time;
    F format;
    const char* text;
};

TEST(TimeDisplay, FormatsTheTimeInEachFormat) {
    const FormatCase cases[] = {
        {-3725.5, F::HM, "-01:02"},    {-3725.5, F::HMS, "-01:02:05"},  {-3725.5, F::HMSms, "-01:02:05.500"},
        {-3725.5, F::M, "-62"},        {-3725.5, F::MS, "-62:05"},      {-3725.5, F::MSms, "-62:05.500"},
        {-3725.5, F::S, "-3725"},      {-3725.5, F::Sms, "-3725.500"},  {-3725.5, F::ms, "-3725500"},
        {59.9999, F::MS, "00:59"},     {59.9999, F::MSms, "00:59.999"}, {6000, F::M, "100"},
        {-0.25, F::S, "-00"},          {-0.25, F::Sms, "-00.250"},      {1e300, F::HMS, "596523:14:07"},
        {-1e300, F::S, "-2147483647"}, {90.5, F::MSms, "01:30.500"},
    };
    for (const FormatCase& c : cases) {
        QVTimeDisplay d;
        d.setFormat(c.format);
        d.setTime(c.time);
        EXPECT_EQ(shown(d), c.text) << c.time << " in format " << int(c.format);
    }
}

TEST(TimeDisplay, NewDisplayAndNanReadZero) {
    QVTimeDisplay d;
    EXPECT_EQ(shown(d), "00:00.000");
    EXPECT_EQ(d.getFormat(), F::MSms);
    d.setTime(12.5);
    d.setValueDouble(std::nan(""));
    EXPECT_EQ(shown(d), "00:00.000") << "a NaN time reads as zero";
    EXPECT_EQ(d.getValue(), 0);
    d.setValueDouble(1e300);
    EXPECT_EQ(d.getValue(), 2147483647);
    EXPECT_EQ(QVTimeDisplay::formatTime(TimeParts::of(1.0), F(42)), "") << "no such format";
}

TEST(TimeDisplay, KeepsTheTextWhileTheShownFieldsStay) {
    QVTimeDisplay d;
    d.setFormat(F::HMS);
    d.setTime(1.2);
    const jx::ImmutableString first = d.getText();
    EXPECT_EQ(shown(d), "00:00:01");
    d.setTime(1.3);
    EXPECT_EQ(d.getText().sv().data(), first.sv().data()) << "the same text, not set again";
    EXPECT_DOUBLE_EQ(d.getValueDouble(), 1.3);
    d.setFormat(F::Sms);
    EXPECT_EQ(shown(d), "01.300");
    d.setValue(-7);
    EXPECT_EQ(shown(d), "-07.000");
    EXPECT_EQ(d.getValue(), -7);
}

// The display shows its time and nothing else: a text set from outside
// (resource text, a binder, the inspector) is ignored.
TEST(TimeDisplay, IgnoresTextSetFromOutside) {
    QVTimeDisplay d;
    d.setTime(65);
    QVWidget& widget = d;
    widget.setText(jx::ImmutableString("hello"));
    EXPECT_EQ(shown(d), "01:05.000");
    d.setTime(66);
    EXPECT_EQ(shown(d), "01:06.000") << "its own updates still show";
}

} // namespace
} // namespace qv::test
