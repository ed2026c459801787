#include "common/ost_root.h"

#include "render/draw_list.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/button.h"

namespace qv {

OstRoot::OstRoot() : framePoll(std::make_shared<FramePoll>()) {
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    flags |= kFocusable;
}

OstRoot::~OstRoot() {
    // Held notes end before anything else goes.
    keyboard.releaseAll();
    keyboard.setTarget(nullptr);
}

QV_CSS_TYPE(OstRoot, "QVWidget")

void OstRoot::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    painter.fillRect(0, 0, float(rect.width), float(rect.height), 0xff000000);
}

void OstRoot::layoutChildren(LayoutPassContext&, bool, bool) {
    // The editor places the children; the first pass only takes the focus.
    if (firstLayoutDone) return;
    firstLayoutDone = true;
    setFocusedWidget(this, 0);
}

bool OstRoot::onEvent(WidgetEvent& event) {
    if (event.type == kEventMouseDown && event.target == this && (flags & kFocusable))
        setFocusedWidget(this, 2);
    return keyboard.handleKey(event);
}

bool OstRoot::wantsKeyboardInput() const {
    return keyboard.enabled();
}

} // namespace qv
