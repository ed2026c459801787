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

// The widget's measured size limits as design-pixel layout parameters:
// what a stand-in that must take the widget's place is given.
inline LayoutParams designLimitsOf(QVWidget* widget) {
    PreferredSize size;
    widget->calculateLayoutConstraints(size, AvailableSize{});
    const DpiScale dpi = widget->getDpi();
    return {dpi.unscaleLength(size.minWidth),   dpi.unscaleLength(size.prefWidth),
            dpi.unscaleLength(size.maxWidth),   dpi.unscaleLength(size.minHeight),
            dpi.unscaleLength(size.prefHeight), dpi.unscaleLength(size.maxHeight)};
}

inline int32_t dockLength(const QVWidget* widget, int32_t designLength) {
    return widget->getDpi().scaleLength(designLength);
}

} // namespace qv
