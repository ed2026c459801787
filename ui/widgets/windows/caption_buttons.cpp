#include "ui/widgets/windows/caption_buttons.h"

#include <algorithm>
#include <cmath>

#include "render/draw_list.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/style/paint_props.h"

namespace qv {

namespace {

const QVID kRestoreClass("restore");

ViewportManager* viewportManager() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->viewports : nullptr;
}

} // namespace

QVWindowButton::QVWindowButton(uint8_t kind) : kind_(kind) {
    flags &= ~kFocusable;
    static const QVID classes[3] = {QVID("close"), QVID("minimize"), QVID("maximize")};
    addClass(classes[kind < 3 ? kind : 0]);
}

QVID QVWindowButton::getCssTypeId(QVID& out) {
    out = QVID("QVWindowButton");
    return out;
}

jx::ImmutableString& QVWindowButton::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVWindowButton");
    return out;
}

Viewport* QVWindowButton::viewport() const {
    ViewportManager* vm = viewportManager();
    Viewport* v = vm ? vm->getViewportOfWidget(this) : nullptr;
    return vm && vm->isLive(v) ? v : nullptr;
}

bool QVWindowButton::onEvent(WidgetEvent& event) {
    if (event.type != kEventClick || event.target != this) return QVButton::onEvent(event);
    ViewportManager* vm = viewportManager();
    Viewport* v = viewport();
    if (!vm || !v) return true;
    switch (kind_) {
    case kClose:
        vm->requestViewportClose(v);
        break;
    case kMinimize:
        vm->setPlatformWindowState(v, 1);
        break;
    default:
        vm->toggleMaximize(v);
        break;
    }
    return true;
}

void QVWindowButton::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVButton::layoutChildren(context, force, underTransform);
    if (kind_ != kMaximize) return;
    ViewportManager* vm = viewportManager();
    Viewport* v = viewport();
    const uint8_t look = (vm && v && vm->getPlatformWindowState(v) == 2) ? 1 : 0;
    if (look == restoreLook_) return;
    restoreLook_ = look;
    if (look)
        addClass(kRestoreClass);
    else
        removeClass(kRestoreClass);
    invalidate();
}

int32_t QVWindowButton::glyphSize() {
    const double size = resolvedFont.size() * double(getScale());
    if (resolvedFont.sizeQuarters() == 0 || !(size > 0)) return getDpi().scaleLength(8);
    return std::max(int32_t(std::lround(size / 2)), 4);
}

void QVWindowButton::calculateContentPreferredSize(PreferredSize& out, AvailableSize) {
    const int32_t g = glyphSize();
    out = PreferredSize{};
    out.minWidth = out.prefWidth = out.maxWidth = g;
    out.minHeight = out.prefHeight = out.maxHeight = g;
}

void QVWindowButton::onPaint(DrawList& painter, PaintProps& props) {
    QVButton::onPaint(painter, props);
    const jx::Rect c = getContentRect();
    const float e = float(std::min({c.width, c.height, glyphSize()}));
    if (e <= 0) return;
    const float gx = float(c.x) + (float(c.width) - e) / 2, gy = float(c.y) + (float(c.height) - e) / 2;
    painter.beginPath();
    switch (kind_) {
    case kClose:
        painter.moveTo(gx, gy);
        painter.lineTo(gx + e, gy + e);
        painter.moveTo(gx + e, gy);
        painter.lineTo(gx, gy + e);
        break;
    case kMinimize: {
        const float cy = float(c.y) + float(c.height) / 2;
        painter.moveTo(gx, cy);
        painter.lineTo(gx + e, cy);
        break;
    }
    default:
        if (restoreLook_) {
            const float q = e / 4, t = 3 * e / 4;
            painter.moveTo(gx, gy + q);
            painter.lineTo(gx + t, gy + q);
            painter.lineTo(gx + t, gy + q + t);
            painter.lineTo(gx, gy + q + t);
            painter.closePath();
            painter.moveTo(gx + q, gy + q);
            painter.lineTo(gx + q, gy);
            painter.lineTo(gx + e, gy);
            painter.lineTo(gx + e, gy + t);
            painter.lineTo(gx + t, gy + t);
        } else {
            painter.moveTo(gx, gy);
            painter.lineTo(gx + e, gy);
            painter.lineTo(gx + e, gy + e);
            painter.lineTo(gx, gy + e);
            painter.closePath();
        }
        break;
    }
    const float width = std::max(1.0f, float(getDpi().to) / float(getDpi().from));
    painter.strokeColor(props.textColor, width, 0);
}

QVWindowButtons::QVWindowButtons() : QVBoxLayout(kAxisX) {
    // Minimize, maximize, close, each the last child.
    insertChild(&buttons[1], 0, nullptr, 1);
    insertChild(&buttons[2], 0, nullptr, 1);
    insertChild(&buttons[0], 0, nullptr, 1);
}

QVWindowButtons::~QVWindowButtons() {
    for (QVWindowButton& b : buttons)
        if (b.parent == this) removeChild(&b, 1);
}

QVID QVWindowButtons::getCssTypeId(QVID& out) {
    out = QVID("QVWindowButtons");
    return out;
}

jx::ImmutableString& QVWindowButtons::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVWindowButtons");
    return out;
}

bool QVWindowButtons::wantsClientCaptions() const {
    ViewportManager* vm = viewportManager();
    Viewport* v = vm ? vm->getViewportOfWidget(this) : nullptr;
    return vm && vm->isLive(v) && vm->hasCustomFrame(v);
}

void QVWindowButtons::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVBoxLayout::layoutChildren(context, force, underTransform);
    const int32_t visibility = wantsClientCaptions() ? kVisible : kGone;
    for (QVWindowButton& b : buttons)
        if (b.getVisibility() != visibility) b.setVisibility(visibility);
}

} // namespace qv
