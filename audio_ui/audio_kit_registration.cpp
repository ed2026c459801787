#include "audio_ui/audio_kit_registration.h"

#include <new>

#include "audio_ui/dot_matrix.h"
#include "audio_ui/encoder.h"
#include "audio_ui/env_graph.h"
#include "audio_ui/file_drag_handle.h"
#include "audio_ui/filter_response.h"
#include "audio_ui/fm_algorithm.h"
#include "audio_ui/hardware_key.h"
#include "audio_ui/icon_button.h"
#include "audio_ui/knob.h"
#include "audio_ui/level_meters.h"
#include "audio_ui/lfo_graph.h"
#include "audio_ui/meter_scale.h"
#include "audio_ui/playable_keyboard.h"
#include "audio_ui/selector.h"
#include "audio_ui/selector_box.h"
#include "audio_ui/sprite_button.h"
#include "audio_ui/time_display.h"
#include "audio_ui/value_chip.h"
#include "audio_ui/volume_slider.h"
#include "audio_ui/waveform_plot.h"
#include "audio_ui/wavetable_view.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"

namespace qv {

const std::string_view kAudioKitRowNames[kAudioKitRowCount] = {
    "QVKnob",
    "QVOscilloscope",
    "QVSpectrumAnalyzer",
    "QVSpectrogram",
    "QVTimeDisplay",
    "QVWaveformPlot",
    "QVWaveformPlotRoot",
    "QVVolumeSlider",
    "QVVolumeMeter",
    "QVKnobControl",
    "QVHorizontalPlaybackMeter",
    "QVVerticalPlaybackMeter",
    "QVMeterScale",
    "QVNeedleMeter",
    "QVScaleContainer",
    "QVSpriteButton",
    "QVLed",
    "QVSelector",
    "QVSelectorBox",
    "QVWavetableView",
    "QVFilterResponse",
    "QVEnvGraph",
    "QVLfoGraph",
    "QVStepGrid",
    "QVStepValueLane",
    "QVNoteGrid",
    "QVPianoRoll",
    "QVPlayableKeyboard",
    "QVValueChip",
    "QVIconButton",
    "QVAnalyzerView",
    "QVDotMatrix",
    "QVFramebufferView",
    "QVFmAlgorithm",
    "QVFileDragHandle",
    "QVEncoder",
    "QVHardwareKey",
};

namespace {

// Allocation failure answers null rather than throwing.
template <class T> QVWidget* createKitWidget() {
    return new (std::nothrow) T;
}

template <class T>
AudioKitClass kitClass(std::string_view name, int32_t valueType, PropertyTable* (*table)()) {
    return {name, &createKitWidget<T>, T::staticTypeId(), valueType, table};
}

AudioKitClass* rows() {
    static AudioKitClass table[kAudioKitRowCount] = {};
    static bool filled = false;
    if (!filled) {
        filled = true;
        table[0] = kitClass<QVKnob>("QVKnob", 2, &knobPropertyTable);
        table[4] = kitClass<QVTimeDisplay>("QVTimeDisplay", 2, &timeDisplayPropertyTable);
        table[5] = kitClass<QVWaveformPlot>("QVWaveformPlot", 0, &scrollContainerPropertyTable);
        table[6] = kitClass<QVWaveformPlotRoot>("QVWaveformPlotRoot", 0, &widgetPropertyTable);
        table[7] = kitClass<QVVolumeSlider>("QVVolumeSlider", 2, &widgetPropertyTable);
        table[8] = kitClass<QVVolumeMeter>("QVVolumeMeter", 2, &widgetPropertyTable);
        table[9] = kitClass<QVKnobControl>("QVKnobControl", 2, &widgetPropertyTable);
        table[10] = kitClass<QVHorizontalPlaybackMeter>("QVHorizontalPlaybackMeter", 2, &widgetPropertyTable);
        table[11] = kitClass<QVVerticalPlaybackMeter>("QVVerticalPlaybackMeter", 2, &widgetPropertyTable);
        table[12] = kitClass<QVMeterScale>("QVMeterScale", 2, &widgetPropertyTable);
        table[13] = kitClass<QVNeedleMeter>("QVNeedleMeter", 2, &widgetPropertyTable);
        table[15] = kitClass<QVSpriteButton>("QVSpriteButton", 4, &spriteButtonPropertyTable);
        table[16] = kitClass<QVLed>("QVLed", 2, &ledPropertyTable);
        table[17] = kitClass<QVSelector>("QVSelector", 2, &selectorPropertyTable);
        table[18] = kitClass<QVSelectorBox>("QVSelectorBox", 2, &selectorBoxPropertyTable);
        table[19] = kitClass<QVWavetableView>("QVWavetableView", 0, &widgetPropertyTable);
        table[20] = kitClass<QVFilterResponse>("QVFilterResponse", 0, &widgetPropertyTable);
        table[21] = kitClass<QVEnvGraph>("QVEnvGraph", 0, &widgetPropertyTable);
        table[22] = kitClass<QVLfoGraph>("QVLfoGraph", 0, &widgetPropertyTable);
        table[27] = kitClass<QVPlayableKeyboard>("QVPlayableKeyboard", 0, &widgetPropertyTable);
        table[28] = kitClass<QVValueChip>("QVValueChip", 2, &widgetPropertyTable);
        table[29] = kitClass<QVIconButton>("QVIconButton", 3, &buttonPropertyTable);
        table[31] = kitClass<QVDotMatrix>("QVDotMatrix", 0, &dotMatrixPropertyTable);
        table[32] = kitClass<QVFramebufferView>("QVFramebufferView", 0, &framebufferViewPropertyTable);
        table[33] = kitClass<QVFmAlgorithm>("QVFmAlgorithm", 0, &widgetPropertyTable);
        table[34] = kitClass<QVFileDragHandle>("QVFileDragHandle", 3, &buttonPropertyTable);
        table[35] = kitClass<QVEncoder>("QVEncoder", 2, &encoderPropertyTable);
        table[36] = kitClass<QVHardwareKey>("QVHardwareKey", 0, &widgetPropertyTable);
    }
    return table;
}

} // namespace

AudioKitClass audioKitRow(size_t row) {
    if (row < 1 || row > kAudioKitRowCount) return {};
    return rows()[row - 1];
}

bool provideAudioKitClass(size_t row, const AudioKitClass& entry) {
    if (row < 1 || row > kAudioKitRowCount || entry.name != kAudioKitRowNames[row - 1] || !entry.create)
        return false;
    rows()[row - 1] = entry;
    return true;
}

void AudioKitRegistration::registerRows(WidgetFactoryRegistry& registry) {
    if (done_) return;
    done_ = true;
    const AudioKitClass* table = rows();
    for (size_t i = 0; i < kAudioKitRowCount; ++i) {
        const AudioKitClass& row = table[i];
        if (!row.filled()) continue;
        registry.registerFactory(row.name, row.create, row.typeId, row.valueType,
                                 row.properties ? row.properties() : nullptr);
    }
}

AudioKitRegistration& processAudioKitRegistration() {
    static AudioKitRegistration once;
    return once;
}

void registerAudioKitWidgets(WidgetFactoryRegistry& registry) {
    processAudioKitRegistration().registerRows(registry);
}

void registerAudioKitWidgets() {
    registerAudioKitWidgets(processWidgetFactories());
}

void installAudioKitWidgets() {
    addStartupWidgetBatch(static_cast<void (*)(WidgetFactoryRegistry&)>(&registerAudioKitWidgets));
}

} // namespace qv
