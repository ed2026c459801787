// The status strip against the real instrument runtime: segment layout in
// strip units, the oversampling word, its menu rows and edit gesture, and
// the load readout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "editor_shell/status_strip.h"
#include "ui/core/item_flags.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Checks the status strip's parts one by one: segment rectangles, the choice word, its menu rows
// and the load meter. The word and the meter read a live runtime held by the fixture. A value set
// from the host is followed by updateText before the word's text is read. A click goes the other
// way and comes back as host edit records, which edits drains. The meter gets its time as an
// argument, so nothing waits on a real clock.
constexpr uint32_t kOversampling = 42;
const char* const kLabels[] = {"1x", "2x", "4x"};

// A meter whose load the test sets.
class LoadMeter : public CpuMeter {
public:
    double currentLoad() const override { return load; }
    double load = 0;
};

class StripTest : public StandardWidgetsTest {
protected:
    StripTest() { EXPECT_TRUE(runtime.initialize(ostrel::pluginEntryPoints())); }
    StripChoiceButton* word(int32_t count = 3) {
        auto* w = place<StripChoiceButton>(panel, {0, 0, 90, 38});
        w->runtime = &runtime;
        w->parameter = kOversampling;
        w->prefix = jx::ImmutableString("OS ");
        w->labels = kLabels;
        w->labelCount = count;
        w->updateText();
        return w;
    }
    // Flushes first so that edits made by the widgets can be read, then takes up to 64 records.
    // Kinds 0, 1 and 2 become b, s and e, so one complete gesture reads b, s, e.
    std::vector<char> edits() {
        runtime.flushUiEvents();
        std::vector<qva::HostEditRecord> out(64);
        out.resize(runtime.readHostEdits(out.data(), uint32_t(out.size())));
        std::vector<char> kinds;
        for (const auto& r : out) kinds.push_back("bse"[r.kind]);
        return kinds;
    }
    qva::PluginRuntime runtime;
};

TEST_F(StripTest, RightSegmentsSitFromTheRightEdgeInStripUnits) {
    auto* strip = place<StatusStrip>(panel, {0, 0, 3018, 64});
    auto* keys = new QVWidget();
    auto* os = new QVWidget();
    auto* meter = new QVWidget();
    strip->addSegment(StatusStrip::kRight, keys, 52, 22);
    strip->addSegment(StatusStrip::kRight, os, 90, 22);
    strip->addSegment(StatusStrip::kRight, meter, 110, 22);
    // The edge margin is 24 and the gap between neighbours 22: 3018 - 24 - 52 = 2942, then 2942 -
    // 22 - 90 = 2830 and 2830 - 22 - 110 = 2698. A height of 38 centred in 64 starts at 13.
    EXPECT_EQ(keys->getRect(), (jx::Rect{2942, 13, 52, 38}));
    EXPECT_EQ(os->getRect(), (jx::Rect{2830, 13, 90, 38}));
    EXPECT_EQ(meter->getRect(), (jx::Rect{2698, 13, 110, 38}));
    auto* first = new QVWidget();
    strip->addSegment(StatusStrip::kLeft, first, 100, 10);
    EXPECT_EQ(first->getRect(), (jx::Rect{24, 13, 100, 38}));
    strip->setRect({0, 0, 3018, 0});
    EXPECT_EQ(keys->getRect(), (jx::Rect{2942, 13, 52, 38})) << "a strip of height 0 keeps its segments";
    // Half the strip's size halves the strip units: 2942 becomes 1471, and 6.5 rounds up to 7.
    strip->setRect({0, 0, 1509, 32});
    EXPECT_EQ(keys->getRect(), (jx::Rect{1471, 7, 26, 19}));
}

TEST_F(StripTest, TheOversamplingWordShowsTheChoice) {
    StripChoiceButton* w = word();
    EXPECT_EQ(std::string(w->getText().data()), "OS 1x");
    runtime.setParameterFromHost(kOversampling, 1.0f);
    w->updateText();
    EXPECT_EQ(std::string(w->getText().data()), "OS 2x");
    StripChoiceButton* shortTable = word(2);
    // Value 2 has no entry in a table of two labels, so the last one, index 1, is shown.
    runtime.setParameterFromHost(kOversampling, 2.0f);
    shortTable->updateText();
    EXPECT_EQ(std::string(shortTable->getText().data()), "OS 2x") << "the nearest end label";
}

TEST_F(StripTest, TheMenuRowsAndOneGesturePerChoice) {
    StripChoiceButton* w = word();
    // Drops records left by the setup, so the later comparison sees the click's edits alone.
    edits();
    runtime.setParameterFromHost(kOversampling, 2.0f);
    w->updateText();
    w->fillChoices();
    ASSERT_EQ(w->choiceItems.childCount(w->choiceItems.rootIndex()), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t f = w->choiceItems.getItemFlags(w->choiceItems.childAt(i, w->choiceItems.rootIndex()));
        EXPECT_EQ((f & kItemChecked) != 0, i == 2) << i;
        EXPECT_TRUE(f & kItemRadio);
    }
    WidgetEvent click(kEventClick);
    click.target = w;
    // Item ids run from firstItemId in label order, so + 1 picks 2x and + 3 is one past the last
    // of the three.
    click.refId = uint32_t(w->firstItemId + 1);
    EXPECT_TRUE(QVWidget::invokeEvent(w, click));
    EXPECT_EQ(edits(), (std::vector<char>{'b', 's', 'e'}));
    EXPECT_EQ(runtime.parameters().plain(kOversampling), 1.0f);
    EXPECT_EQ(std::string(w->getText().data()), "OS 2x");
    click.refId = uint32_t(w->firstItemId + 3);
    QVWidget::invokeEvent(w, click);
    EXPECT_EQ(edits(), std::vector<char>{}) << "an id outside the word's range is not a choice";
}

TEST_F(StripTest, TheMeterReadsOnceASecondInItsColours) {
    auto* m = place<LoadMeter>(panel, {0, 0, 110, 38});
    m->setRuntime(&runtime);
    EXPECT_TRUE(runtime.measuresLoad());
    struct Case {
        double load;
        const char* text;
        uint32_t colour;
    };
    double now = 10;
    // The percentage is rounded and capped: 0.7449 gives 74, while 12 would be 1200 and shows 999.
    // The colour changes at 0.75. Each pass moves the time on by a whole second, or the text would
    // keep its earlier reading.
    for (Case c : {Case{0.7449, "CPU 74%", 0xff7e878a}, Case{0.75, "CPU 75%", 0xff2a4ae0},
                   Case{12, "CPU 999%", 0xff2a4ae0}, Case{12.5, "CPU 999%", 0xff2a4ae0}}) {
        m->load = c.load;
        m->update(now += 1);
        EXPECT_EQ(std::string(m->text()), c.text) << c.load;
        EXPECT_EQ(m->textColour(), c.colour) << c.load;
    }
    m->load = 0.1;
    m->update(now + 0.5);
    EXPECT_EQ(std::string(m->text()), "CPU 999%") << "within a second nothing changes";
    // Detached before it is deleted; the runtime has to stop measuring load once the meter is
    // gone.
    panel->removeChild(m, 0);
    delete m;
    EXPECT_FALSE(runtime.measuresLoad());
}

TEST_F(StripTest, TheTypingSwitchCarriesTheKeysIcon) {
    auto* t = place<StripKeysToggle>(panel, {0, 0, 52, 38});
    EXPECT_TRUE(t->icon.hasClass(QVID("qva-keys")));
    EXPECT_TRUE(t->icon.flags & QVWidget::kIgnoreInput);
    QVID css;
    EXPECT_EQ(t->getCssTypeId(css), QVID("QVButton"));
}

} // namespace
} // namespace qv::test
