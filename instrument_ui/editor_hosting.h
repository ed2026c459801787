#pragma once
// Hosting an editor: building its view into a parent widget tied to the
// plug-in runtime through the parameter binder, the widget classes the
// application registers before anything is built, and handing the
// runtime's audio source to the views that show audio.
#include <cstdint>

#include "audio_ui/audio_visualizer.h"
#include "instrument_ui/editor.h"

namespace qv {

class ParamBinder;
class QVWidget;

// The editor's view, built into the parent (which owns it), bound and
// focused; null without an editor or a parent, or when the editor builds
// no view. The binder holds the runtime in every case.
QVWidget* openEditorView(qva::PluginRuntime* runtime, ParamBinder& binder, qva::Editor* editor,
                         QVWidget* parent);

// The scale container's row of the audio kit's table, the kit's classes,
// then the parameter widgets; a second call adds nothing.
void registerAudioWidgetClasses();
// Fills the kit's rows that the editor owns (the scale container). The kit
// is registered once per process with the rows filled by then, so a program
// whose framework start-up registers it calls this before
// installFrameworkLibraries; registerAudioWidgetClasses calls it too.
void provideEditorKitClasses();

} // namespace qv
