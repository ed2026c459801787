#pragma once
// The docking tunables of the calling thread's UI configuration (the
// defaults when the thread has none), and design lengths at a widget's DPI.
#include "base/ui_config.h"
#include "ui/core/widget.h"

namespace qv {

inline const UIConfig& dockConfig() {
    static const UIConfig defaults;
    const UIConfig* config = threadUIConfig();
    return config ? *config : defaults;
}

inline int32_t dockLength(const QVWidget* widget, int32_t designLength) {
    return widget->getDpi().scaleLength(designLength);
}

} // namespace qv
