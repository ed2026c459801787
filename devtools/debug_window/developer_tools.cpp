#include "devtools/debug_window/developer_tools.h"

#include "base/developer_overlays.h"
#include "devtools/debug_window/debug_style_sheet.h"
#include "devtools/debug_window/frame_counter.h"
#include "devtools/inspector/box_model_view.h"
#include "devtools/pages/render_stats_window.h"
#include "devtools/pages/texture_view.h"
#include "devtools/text_editor/text_editor.h"
#include "ui/core/widget_factory_registry.h"

namespace qv {

void installDeveloperTools() {
    DeveloperOverlays hooks;
    hooks.paintFrameCounter = &paintFrameCounterOverlay;
    hooks.openRenderStats = &openRenderStatsWindow;
    hooks.closeRenderStats = &closeRenderStatsWindow;
    hooks.releaseStyleSheet = &releaseDebugStyleSheet;
    installDeveloperOverlays(hooks);
    addStartupWidgetBatch(&registerDeveloperToolWidgets);
    addStartupWidgetBatch(&registerTextureWidgets);
    // The text editor takes its place among the extra classes.
    installTextEditorClass();
}

} // namespace qv
