// The spectrogram view without a renderer: the upload runs of the ring,
// the hop applied for a speed, and the palette choice.
#include "analyzers/spectrogram_view.h"

#include "analyzers/analyzer_registration.h"
#include "analyzers/plot_layer_support.h"
#include "audio_ui/audio_kit_registration.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qv {
namespace {

// Tests the view's parts that need no renderer. The upload helper turns running row counters into
// at most two runs of ring rows, and the hover helper turns a height into a note. The view itself
// is built directly, and its settings are followed into its processor and its scroll state, which
// it shares with drawing. The last test goes through the widget registry instead and creates the
// view by name.
TEST(SpectrogramUpload, RunsNeverWrapAndTakeOnlyTheNewestRing) {
    const struct {
        // Both are running counters, and the ring row is their remainder by 2000. From 1990 to
        // 2010 the rows 1990 to 1999 go first, then 0 to 9. From 0 to 5000 only rows 3000 to 4999
        // still exist, and 3000 lies at ring row 1000.
        int64_t read, written;
        int32_t runs;
        SpectrogramUploadRun first, second;
    } cases[] = {
        {0, 0, 0, {}, {}},                     // nothing written
        {5, 5, 0, {}, {}},                     // nothing new
        {0, 13, 1, {0, 13}, {}},               // one run
        {1990, 2010, 2, {1990, 10}, {0, 10}},  // across the ring's end
        {0, 5000, 2, {1000, 1000}, {0, 1000}}, // only the newest 2000
        {100, 4100, 2, {100, 1900}, {0, 100}}, // exactly one ring behind
        {4000, 6000, 1, {0, 2000}, {}},        // a whole ring, aligned
    };
    for (const auto& c : cases) {
        SpectrogramUploadRun out[2];
        const int32_t n = spectrogramUploadRuns(c.read, c.written, 2000, out);
        ASSERT_EQ(n, c.runs) << c.read << " " << c.written;
        int32_t rows = 0;
        for (int32_t i = 0; i < n; ++i) {
            // A run that passed the end would read beyond the image.
            EXPECT_LE(out[i].ringRow + out[i].count, 2000);
            rows += out[i].count;
        }
        EXPECT_EQ(rows, int32_t(std::min<int64_t>(2000, c.written - c.read)));
        // Only as many entries as the returned count are looked at; the rest of the array has no
        // meaning.
        if (n > 0) {
            EXPECT_EQ(out[0].ringRow, c.first.ringRow);
            EXPECT_EQ(out[0].count, c.first.count);
        }
        if (n > 1) {
            EXPECT_EQ(out[1].ringRow, c.second.ringRow);
            EXPECT_EQ(out[1].count, c.second.count);
        }
    }
}

TEST(SpectrogramView, SpeedRaisesTheHopAndPaletteIgnoresOutsideIndices) {
    QVSpectrogram view;
    EXPECT_STREQ(view.getClassName(), "QVSpectrogram");
    const std::vector<const char*> chain = view.typeNameChain();
    EXPECT_EQ(std::vector<std::string>(chain.begin(), chain.end()),
              (std::vector<std::string>{"TypedObject", "QVWidget", "QVSpectrogram"}));
    EXPECT_NE(view.queryInterface(IAudioVisualizer::interfaceTypeId()), nullptr);
    // Size and rate come first because the hop for a requested speed depends on both.
    view.processor.setFftSize(1024);
    view.applySampleRate(44100);
    // This is about 0.00154 s, or 67.9 samples at 44100 Hz. The hop is not allowed below a quarter
    // of the transform, so it becomes 256, and the visible fraction shrinks to 67.9 / 256 = 0.265
    // to keep the requested speed.
    view.setHopSeconds((1.0 / 120) / (1 + 69 * 0.064));
    EXPECT_NEAR(view.processor.hopSeconds() * 44100, 256, 1e-9);
    EXPECT_NEAR(view.visibleFraction, 0.265, 0.001);
    EXPECT_EQ(view.scroll.resyncFrames, 3);
    view.setPalette(5);
    EXPECT_EQ(view.paletteIndex, 5);
    // The last palette is 23, so both calls are ignored and the earlier choice stays.
    view.setPalette(24);
    view.setPalette(-1);
    EXPECT_EQ(view.paletteIndex, 5);
}

TEST(SpectrogramKeys, HoverNamesTheNoteUnderThePointersHeight) {
    const double octaves = std::log2(22050.0 / 100.0);
    // The plot starts at y 100 and is 400 high, with 100 Hz at its bottom, and 4.4 is 440 / 100.
    // The last two cases lie 0.49 and 0.51 semitones above 440 Hz, on both sides of the point
    // where rounding moves on to note 70.
    const struct {
        double y;
        int32_t note;
    } cases[] = {
        {100 + 400, 43},                                      // 100 Hz at the bottom: G2 (43.35)
        {100, roundAway(12 * std::log2(22050.0 / 440) + 69)}, // the top
        {100 + 400 * (1 - std::log2(4.4) / octaves), 69},     // 440 Hz
        {100 + 400 * (1 - std::log2(4.4 * std::exp2(0.49 / 12)) / octaves), 69},
        {100 + 400 * (1 - std::log2(4.4 * std::exp2(0.51 / 12)) / octaves), 70},
    };
    for (const auto& c : cases) EXPECT_EQ(spectrogramHoverNote(c.y, 100, 400, octaves), c.note) << c.y;
}

TEST(SpectrogramView, FreezingPausesTheWorkerAndGlidesToTheLastRow) {
    QVSpectrogram view;
    view.applySampleRate(44100);
    view.setFrozen(true);
    EXPECT_TRUE(view.processor.paused());
    // Set by hand in place of rows from a worker, so the position has a fixed target to glide to.
    view.scroll.newestRow = 500;
    double clock = 0, previous = 0;
    for (int frame = 0; frame < 120; ++frame) {
        clock += 1.0 / 60;
        const double p = view.scroll.position(1.0 / 60, clock);
        ASSERT_LE(p, 500.0);
        // The small allowance covers rounding once the glide has nearly arrived.
        ASSERT_GE(p, previous - 1e-9) << "the glide does not turn back";
        previous = p;
    }
    EXPECT_NEAR(previous, 500.0, 0.5) << "two seconds of the 5 Hz glide";
    view.setFrozen(false);
    EXPECT_FALSE(view.processor.paused());
    // Unfreezing asks for one frame of snapping to the newest row, where a new hop asks for three.
    EXPECT_EQ(view.scroll.resyncFrames, 1);
}

TEST(SpectrogramView, RegisteredWithTheWidgetsTable) {
    // The analyzer classes are handed over before the rows are registered, so that the kit's row
    // can carry this view's create function.
    provideAnalyzerWidgetClasses();
    WidgetFactoryRegistry registry;
    AudioKitRegistration().registerRows(registry);
    const WidgetFactoryEntry* entry = registry.findFactory("QVSpectrogram");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->typeId, QVSpectrogram::staticTypeId());
    EXPECT_EQ(entry->valueType, 0);
    EXPECT_EQ(entry->properties, widgetPropertyTable());
    EXPECT_EQ(audioKitRow(4).create, entry->create);
    QVWidget* made = entry->create();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isOfTypeIdOrInterface(IAudioVisualizer::interfaceTypeId()));
    // The created view has no parent, so the test owns it and deletes it.
    delete made;
}

} // namespace
} // namespace qv
