// The only exports of the plug-in library.

#include "base/disposal.h"
#include "vst3/host_window.h"
#include "vst3/vst3_factory.h"

#define KMO_EXPORT extern "C" __attribute__((visibility("default")))

KMO_EXPORT vst3::IPluginFactory* GetPluginFactory() {
    return &qva::instrumentFactory();
}

KMO_EXPORT bool ModuleEntry(void*) {
    return true;
}

// A host that unloads with editors open (without removed or terminate):
// every window closes and the editors' threads end before the library goes,
// the disposal thread (which frees what the editors handed it) last.
KMO_EXPORT bool ModuleExit() {
    qva::shutdownHostWindows();
    jx::endDisposalThread();
    return true;
}
