/*
 * Hands the audio widget kit one class record for each sequencing editor: type name, factory, type
 * id and property table function. Each record goes to a fixed row number, so the numbers here must
 * agree with the kit's own table.
 */
#include "sequencing/sequencing_library.h"

#include <new>

#include "audio_ui/audio_kit_registration.h"
#include "sequencing/note_grid.h"
#include "sequencing/piano_roll.h"
#include "sequencing/step_grid.h"
#include "sequencing/step_value_lane.h"
#include "ui/properties/property_view.h"

namespace qv {

namespace {
constexpr size_t kStepGridRow = 24, kStepValueLaneRow = 25, kNoteGridRow = 26, kPianoRollRow = 27;

// When memory runs out this returns null instead of throwing, so a caller has to check the result.
template <class T> QVWidget* createSequencingWidget() {
    return new (std::nothrow) T;
}

template <class T> AudioKitClass sequencingClass(const char* name, PropertyTable* (*table)()) {
    return {name, &createSequencingWidget<T>, T::staticTypeId(), 0, table};
}
} // namespace

void provideSequencingKitClasses() {
    provideAudioKitClass(kStepGridRow,
                         sequencingClass<QVStepGrid>("QVStepGrid", &registerStepGridProperties));
    provideAudioKitClass(kStepValueLaneRow,
                         sequencingClass<QVStepValueLane>("QVStepValueLane", &widgetPropertyTable));
    provideAudioKitClass(kNoteGridRow, sequencingClass<QVNoteGrid>("QVNoteGrid", &widgetPropertyTable));
    provideAudioKitClass(kPianoRollRow, sequencingClass<QVPianoRoll>("QVPianoRoll", &widgetPropertyTable));
}

} // namespace qv
