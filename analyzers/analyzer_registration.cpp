#include "analyzers/analyzer_registration.h"

#include <new>

#include "analyzers/spectrum_analyzer.h"
#include "audio_ui/audio_kit_registration.h"
#include "ui/widgets/scroll_container.h"

namespace qv {

namespace {

constexpr size_t kSpectrumAnalyzerRow = 3;

QVWidget* createSpectrumAnalyzer() {
    return new (std::nothrow) QVSpectrumAnalyzer;
}

} // namespace

void provideAnalyzerWidgetClasses() {
    provideAudioKitClass(kSpectrumAnalyzerRow,
                         {"QVSpectrumAnalyzer", &createSpectrumAnalyzer, QVSpectrumAnalyzer::staticTypeId(),
                          0, &scrollContainerPropertyTable});
}

} // namespace qv
