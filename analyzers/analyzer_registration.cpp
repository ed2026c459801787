/*
 * Fills four rows of the audio widget kit's class table, each with a class name, a factory, a type
 * id and the property table the class uses. The factories only create the widget; the kit calls
 * them through the stored pointers.
 */
#include "analyzers/analyzer_registration.h"

#include <new>

#include "analyzers/analyzer_view.h"
#include "analyzers/oscilloscope_view.h"
#include "analyzers/spectrogram_view.h"
#include "analyzers/spectrum_analyzer.h"
#include "audio_ui/audio_kit_registration.h"
#include "ui/properties/box_layout_properties.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/scroll_container.h"

namespace qv {

namespace {

// Positions in the kit's table, which must agree with the order the kit expects. A wrong number
// would fill another class's row.
constexpr size_t kOscilloscopeRow = 2;
constexpr size_t kSpectrumAnalyzerRow = 3;
constexpr size_t kSpectrogramRow = 4;
constexpr size_t kAnalyzerViewRow = 31;

QVWidget* createOscilloscope() {
    // A failed allocation gives null instead of an exception, so whoever calls a factory must be
    // ready for null.
    return new (std::nothrow) QVOscilloscope;
}

QVWidget* createSpectrumAnalyzer() {
    return new (std::nothrow) QVSpectrumAnalyzer;
}

QVWidget* createSpectrogram() {
    return new (std::nothrow) QVSpectrogram;
}

QVWidget* createAnalyzerView() {
    return new (std::nothrow) QVAnalyzerView;
}

} // namespace

void provideAnalyzerWidgetClasses() {
    // The oscilloscope and the spectrum analyzer both take the scroll container's properties.
    provideAudioKitClass(kOscilloscopeRow,
                         {"QVOscilloscope", &createOscilloscope, QVOscilloscope::staticTypeId(), 0,
                          &scrollContainerPropertyTable});
    provideAudioKitClass(kSpectrogramRow, {"QVSpectrogram", &createSpectrogram, QVSpectrogram::staticTypeId(),
                                           0, &widgetPropertyTable});
    provideAudioKitClass(kSpectrumAnalyzerRow,
                         {"QVSpectrumAnalyzer", &createSpectrumAnalyzer, QVSpectrumAnalyzer::staticTypeId(),
                          0, &scrollContainerPropertyTable});
    provideAudioKitClass(kAnalyzerViewRow, {"QVAnalyzerView", &createAnalyzerView,
                                            QVAnalyzerView::staticTypeId(), 0, &boxLayoutPropertyTable});
}

} // namespace qv
