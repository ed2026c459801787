#pragma once
// QVResizer: the grip in a window's lower-right corner. Dragging it with the
// primary button resizes its parent window, never below the window's
// minimum size and not while the window is maximised; a window shown in a
// platform window of its own hands the drag to the platform instead. Only
// the lower-right triangle of the grip takes the pointer. Changed events
// (in-progress byte) mark the start and the end of a resize gesture.
#include "ui/core/widget.h"

namespace qv {

class QVWindow;

class QVResizer : public QVWidget {
    QVOBJECT(QVResizer, QVWidget)

public:
    QVResizer();
    // Styled as "QVResizer".
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onCaptureChanged(bool captured) override;
    CursorInfo getCursor() override;
    int32_t hitTest(WidgetPoint point, bool touch) override;

    // The window switches the grip with its settings; switching it while a
    // resize is under way opens or closes the gesture.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    static constexpr int32_t kCursorSeResize = 24;

private:
    // The parent window while it may be resized through the grip.
    QVWindow* resizableWindow() const;
    void sendProgress(bool inProgress);
    bool enabled_ = true;
};

} // namespace qv
