// The only exports of the plug-in library.

#include "vst3/vst3_factory.h"

#define KMO_EXPORT extern "C" __attribute__((visibility("default")))

KMO_EXPORT vst3::IPluginFactory* GetPluginFactory() {
    return &qva::instrumentFactory();
}

KMO_EXPORT bool ModuleEntry(void*) {
    return true;
}

KMO_EXPORT bool ModuleExit() {
    return true;
}
