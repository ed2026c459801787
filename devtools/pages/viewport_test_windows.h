#pragma once
// The Viewports page's test windows, each opened in a platform viewport of
// its own: a dockable window that shows its creation flags and edits its
// title, opacity and background, and a round translucent window without a
// frame that a drag anywhere moves.
#include <cstdint>

#include "base/immutable_string.h"
#include "docking/dock_window.h"
#include "ui/css/style_context_holder.h"
#include "ui/widgets/windows/window.h"

namespace qv {

class QVViewportTestWindow : public QVDockWindow {
    QVOBJECT(QVViewportTestWindow, QVDockWindow)

public:
    QVViewportTestWindow(const jx::ImmutableString& title, uint32_t flags);
    ~QVViewportTestWindow() override;
    bool onEvent(WidgetEvent& event) override;

    uint32_t flags = 0;

private:
    // The debug window's sheet, which sizes its controls (the slider's
    // track, the check mark): the window lives in a viewport of its own.
    css::StyleContextHolder styleHolder_;
    bool settingUp_ = false;
};

// A cyan disc with a white outline inset 6 design pixels in its content.
class QVCircleTestWidget : public QVWidget {
    QVOBJECT(QVCircleTestWidget, QVWidget)

public:
    ~QVCircleTestWidget() override;
    void onPaint(DrawList& painter, PaintProps& props) override;
};

class QVCircleTestWindow : public QVWindow {
    QVOBJECT(QVCircleTestWindow, QVWindow)

public:
    QVCircleTestWindow();
    ~QVCircleTestWindow() override;

    QVCircleTestWidget circle;
};

// The test window's resource text.
const char* viewportTestWindowLayoutText();

} // namespace qv
