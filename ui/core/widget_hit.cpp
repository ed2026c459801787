// Hit testing, the search for the widget under a point (also across
// viewports), cursor resolution and the tooltip texts.
#include <algorithm>

#include "ui/core/tooltip_store.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {
const char* const kCursorNames[36] = {
    "default",     "auto",       "none",       "context-menu", "help",        "pointer",
    "progress",    "wait",       "cell",       "crosshair",    "text",        "vertical-text",
    "alias",       "copy",       "move",       "no-drop",      "not-allowed", "grab",
    "grabbing",    "e-resize",   "n-resize",   "ne-resize",    "nw-resize",   "s-resize",
    "se-resize",   "sw-resize",  "w-resize",   "ew-resize",    "ns-resize",   "nesw-resize",
    "nwse-resize", "col-resize", "row-resize", "all-scroll",   "zoom-in",     "zoom-out",
};

bool parentDying(const QVWidget* w) {
    return w->parent && QVWidget::isDyingInTree(w->parent);
}
} // namespace

const char* cursorKindName(int32_t kind) {
    return kind >= 0 && kind < 36 ? kCursorNames[kind] : nullptr;
}

bool QVWidget::isEnabledInTree(const QVWidget* widget) {
    for (const QVWidget* w = widget; w; w = w->parent)
        if (w->widgetState & kStateDisabled) return false;
    return widget != nullptr;
}

int32_t QVWidget::hitTest(WidgetPoint p, bool) {
    if ((flags & (kIgnoreInput | kDying)) || (widgetState & kStateDisabled) || parentDying(this)) return 0;
    if (getVisibility() != kVisible || !(opacity > 0.0f)) return 0;
    // The hit area is the rectangle grown by the style margins.
    const jx::EdgeInset m = (styleFlags & kHasMargins) ? getMargins() : jx::EdgeInset{};
    if (p.x < -m.left || p.y < -m.top || p.x >= rect.width + m.right || p.y >= rect.height + m.bottom)
        return 0;
    const bool direct = flags & kIgnoreDirectInput, self = flags & kHitSelfOnly;
    if (direct && self) return 0;
    if (direct) return 3;
    if (self) return 2;
    return 1;
}

QVWidget* QVWidget::getWidgetAt(int32_t x, int32_t y, bool deep, QVWidget* excluded) {
    if ((flags & kDying) || parentDying(this)) return nullptr;
    const WidgetPoint t = getChildTranslation();
    const WidgetPoint p{x - t.x, y - t.y};
    for (QVWidget* c = lastChild(); c; c = c->previousSibling()) {
        if (c == excluded || (c->flags & kDying)) continue;
        WidgetPoint q{p.x - c->rect.x, p.y - c->rect.y};
        if (c->getRenderTransform()) q = c->inverseRenderTransformPoint(q);
        if (flags & kClampChildHitX) q.x = std::clamp(q.x, 0, std::max(c->rect.width - 1, 0));
        if (flags & kClampChildHitY) q.y = std::clamp(q.y, 0, std::max(c->rect.height - 1, 0));
        const int32_t h = c->hitTest(q, false);
        if (h == 0) continue;
        if (deep && h != 2)
            if (QVWidget* inner = c->getWidgetAt(q.x, q.y, deep, excluded)) return inner;
        if (h != 3) return c;
    }
    return nullptr;
}

QVWidget* QVWidget::getWidgetAtPoint(WidgetPoint p, QVWidget* excluded) {
    QVWidget* r = this;
    while (r->parent) r = r->parent;
    const WidgetPoint inRoot = convertToRoot(p);
    WidgetContext* c = WidgetContext::current();
    ViewportManager* vm = c ? c->viewports : nullptr;
    Viewport* v = vm ? vm->getViewportOfWidget(r) : nullptr;
    if (!v) return r->getWidgetAt(inRoot.x, inRoot.y, true, excluded);
    const WidgetPoint logical{r->rect.x + inRoot.x, r->rect.y + inRoot.y};
    const WidgetPoint platform = v->unscalePoint(logical);
    const WidgetPoint screen{v->x + platform.x, v->y + platform.y};
    Viewport* other = vm->viewportAtScreenPoint(screen);
    if (other && other != v && other->root) {
        WidgetPoint q = other->scalePoint({screen.x - other->x, screen.y - other->y});
        q = {q.x - other->root->rect.x, q.y - other->root->rect.y};
        return other->root->getWidgetAt(q.x, q.y, true, excluded);
    }
    return r->getWidgetAt(inRoot.x, inRoot.y, true, excluded);
}

CursorInfo QVWidget::resolveCursor(QVWidget* widget) {
    for (QVWidget* w = widget; w; w = w->parent)
        if (!(w->flags2 & kInheritCursor)) return w->getCursor();
    return {};
}

// ---- tooltips ----

void QVWidget::setTooltip(QVWidget* w, const jx::ImmutableString& text) {
    if (!w) return;
    TooltipStore& store = TooltipStore::process();
    if (text.empty()) {
        if (w->flags2 & kHasTooltip) {
            removeTooltip(w);
            w->flags2 &= ~kHasTooltip;
        }
        return;
    }
    store.set(w, text);
    if (store.handleOf(w) != TooltipStore::kNone) w->flags2 |= kHasTooltip;
}

void QVWidget::removeTooltip(QVWidget* w) {
    TooltipStore::process().set(w, jx::ImmutableString());
}

jx::ImmutableString QVWidget::getTooltip(QVWidget* w) {
    return w ? TooltipStore::process().get(w) : jx::ImmutableString();
}

bool QVWidget::getTooltipText(jx::ImmutableString& out, QVWidget**) {
    if (!(flags2 & kHasTooltip)) return false;
    out = getTooltip(this);
    return !out.empty();
}

} // namespace qv
