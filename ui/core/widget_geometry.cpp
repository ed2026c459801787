// Rectangles, coordinate conversion, DPI scale and render transforms of a widget.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv {

void QVWidget::setRect(const jx::Rect& wanted) {
    const jx::Rect r{clampLayoutLength(wanted.x), clampLayoutLength(wanted.y),
                     clampLayoutLength(wanted.width), clampLayoutLength(wanted.height)};
    if (r == rect) return;
    const jx::Rect old = rect;
    rect = r;
    if (old.width != r.width || old.height != r.height) {
        if (pendingLayoutLevel() == 0) flags2 = (flags2 & ~kPendingLayoutMask) | (1u << kPendingLayoutShift);
        onResized({old.width, old.height});
    }
    if (old.x != r.x || old.y != r.y) onMoved({old.x, old.y});
    invalidate();
}

void QVWidget::setRectInMargins(const jx::Rect& outer) {
    if (!(styleFlags & (kHasMargins | kHasBorderInsets))) {
        setRect(outer);
        return;
    }
    const jx::EdgeInset e = getStyleInsets();
    setRect({outer.x + e.left, outer.y + e.top, std::max(outer.width - e.left - e.right, 0),
             std::max(outer.height - e.top - e.bottom, 0)});
}

void QVWidget::setScaledSize(WidgetSize designSize) {
    const WidgetSize s = getDpi().scaleSize(designSize);
    setRect({rect.x, rect.y, s.width, s.height});
}

jx::Rect QVWidget::getContentRect() const {
    return {padding[0], padding[1], rect.width - padding[2] - padding[0],
            rect.height - padding[3] - padding[1]};
}

WidgetPoint QVWidget::stepToParent(WidgetPoint p) const {
    const WidgetPoint m = renderTransformPoint(p);
    const WidgetPoint t = parent ? parent->getChildTranslation() : WidgetPoint{};
    return {m.x + rect.x + t.x, m.y + rect.y + t.y};
}

WidgetPoint QVWidget::stepFromParent(WidgetPoint p) const {
    const WidgetPoint t = parent ? parent->getChildTranslation() : WidgetPoint{};
    return inverseRenderTransformPoint({p.x - rect.x - t.x, p.y - rect.y - t.y});
}

WidgetPoint QVWidget::convertToRoot(WidgetPoint p) const {
    for (const QVWidget* w = this; w->parent; w = w->parent) p = w->stepToParent(p);
    return p;
}

WidgetPoint QVWidget::convertToAncestor(WidgetPoint p, const QVWidget* ancestor) const {
    if (!ancestor || ancestor == this) return p;
    for (const QVWidget* w = this; w && w != ancestor && w->parent; w = w->parent) p = w->stepToParent(p);
    return p;
}

WidgetPoint QVWidget::convertFromRoot(WidgetPoint p) const {
    std::vector<const QVWidget*> chain;
    chain.reserve(32);
    for (const QVWidget* w = this; w->parent; w = w->parent) chain.push_back(w);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->stepFromParent(p);
    return p;
}

WidgetPoint QVWidget::convertFromAncestor(WidgetPoint p, const QVWidget* ancestor) const {
    if (!ancestor || ancestor == this || !isAncestorOf(ancestor, this)) return p;
    std::vector<const QVWidget*> chain;
    chain.reserve(32);
    for (const QVWidget* w = this; w != ancestor; w = w->parent) chain.push_back(w);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->stepFromParent(p);
    return p;
}

namespace {

jx::Rect aroundCentre(const jx::Rect& r, WidgetPoint c) {
    return {c.x - r.width / 2, c.y - r.height / 2, r.width, r.height};
}
WidgetPoint centreOf(const jx::Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

} // namespace

jx::Rect QVWidget::convertRectToRoot(const jx::Rect& r) const {
    return aroundCentre(r, convertToRoot(centreOf(r)));
}
jx::Rect QVWidget::convertRectFromRoot(const jx::Rect& r) const {
    return aroundCentre(r, convertFromRoot(centreOf(r)));
}

jx::Rect QVWidget::getRectInRoot() const {
    if (!parent) return rect;
    const jx::Rect r = convertRectToRoot({0, 0, rect.width, rect.height});
    return r;
}

jx::Rect QVWidget::getContentRectInRoot() const {
    const jx::Rect c = getContentRect();
    if (!parent) return c;
    return convertRectToRoot(c);
}

jx::Rect QVWidget::convertRectToAncestor(const jx::Rect& r, const QVWidget* ancestor, bool clip) const {
    if (ancestor == this) return r;
    if (!clip) {
        const WidgetPoint c =
            ancestor ? convertToAncestor(centreOf(r), ancestor) : convertToRoot(centreOf(r));
        return aroundCentre(r, c);
    }
    jx::Rect cur = r;
    for (const QVWidget* v = this;;) {
        const QVWidget* p = v->parent;
        if (!p) return cur;
        const WidgetPoint c0 = centreOf(cur);
        WidgetPoint c = v->renderTransformPoint(c0);
        c.x += v->rect.x;
        c.y += v->rect.y;
        const jx::Rect area{0, 0, p->rect.width, p->rect.height};
        if (p == ancestor || (!ancestor && !p->parent)) {
            jx::Rect moved{cur.x + c.x - c0.x, cur.y + c.y - c0.y, cur.width, cur.height};
            return moved.intersect(area);
        }
        const WidgetPoint t = p->getChildTranslation();
        c.x += t.x;
        c.y += t.y;
        jx::Rect moved{cur.x + c.x - c0.x, cur.y + c.y - c0.y, cur.width, cur.height};
        if (!moved.intersects(area)) return {0, 0, 0, 0};
        cur = moved.intersect(area);
        if (cur.width < 1 || cur.height < 1) return cur;
        v = p;
    }
}

bool QVWidget::isVisibleWithin(const QVWidget* ancestor) const {
    for (const QVWidget* v = this; v != ancestor; v = v->parent) {
        const QVWidget* p = v->parent;
        if (!p) return false;
        if (p->rect.width <= 0 || p->rect.height <= 0 || v->rect.width <= 0 || v->rect.height <= 0)
            return false;
        const WidgetPoint t = p->getChildTranslation();
        if (!(v->rect.x < p->rect.width - t.x && -t.x < v->rect.x + v->rect.width)) return false;
        if (!(v->rect.y < p->rect.height - t.y && -t.y < v->rect.y + v->rect.height)) return false;
    }
    return true;
}

namespace {

int32_t roundAway(double v) {
    return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

double widthFactor(const ViewportMapping& m) {
    if (m.logicalWidth <= 0 || m.platformWidth <= 0) return 1.0;
    return double(m.logicalWidth) / double(m.platformWidth);
}

bool mappingOf(const QVWidget* w, ViewportMapping& out) {
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx) return false;
    const QVWidget* root = w;
    while (root->parent) root = root->parent;
    return ctx->service().viewportMapping(root, out);
}

} // namespace

WidgetPoint ViewportMapping::scalePoint(WidgetPoint p) const {
    if (logicalWidth == platformWidth) return p;
    const double f = widthFactor(*this);
    return {roundAway(p.x * f), roundAway(p.y * f)};
}

WidgetPoint ViewportMapping::unscalePoint(WidgetPoint p) const {
    if (logicalWidth == platformWidth) return p;
    const double f = widthFactor(*this);
    return {roundAway(p.x / f), roundAway(p.y / f)};
}

WidgetPoint QVWidget::convertToScreen(WidgetPoint p) const {
    p = convertToRoot(p);
    ViewportMapping m;
    if (!mappingOf(this, m)) return p;
    p = m.unscalePoint(p);
    return {p.x + m.originX, p.y + m.originY};
}

WidgetPoint QVWidget::convertFromScreen(WidgetPoint p) const {
    ViewportMapping m;
    if (mappingOf(this, m)) p = m.scalePoint({p.x - m.originX, p.y - m.originY});
    return convertFromRoot(p);
}

WidgetPoint QVWidget::convertBetween(const QVWidget* from, WidgetPoint p, const QVWidget* to) {
    if (from == to || !from || !to) return p;
    p = from->convertToScreen(p);
    return to->convertFromScreen(p);
}

int32_t QVWidget::getTextRenderMode() const {
    int32_t dpi = 0;
    WidgetContext* ctx = WidgetContext::current();
    if (ctx) {
        const QVWidget* root = this;
        while (root->parent) root = root->parent;
        dpi = ctx->service().viewportDpi(root);
    }
    if (dpi <= 0) dpi = getDpi().to;
    static const UIConfig kDefaults;
    return textRenderModeForSize(ctx ? ctx->config : kDefaults, dpi);
}

bool QVWidget::setScale(float s, bool force) {
    if (!force && s == scale) return false;
    const uint32_t savedBoundary = flags2 & kPropagationBoundary;
    flags2 |= kPropagationBoundary;
    const jx::Rect oldContent = getContentRect();
    flags &= ~kFontResolved;
    const float old = scale;
    scale = s;
    // Style paddings are design lengths: they follow the new scale.
    if (!(flags2 & kCustomPadding)) applyBaseStyle();
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) c->setScale(getScale(), force);
    onScaleChanged(old);
    onContentRectChanged(oldContent);
    flags |= kDirty;
    onLayoutInvalidated(3);
    flags2 = (flags2 & ~kPropagationBoundary) | savedBoundary;
    if (!(flags2 & kPropagationBoundary) && getVisibility() != kGone) climbLayoutInvalidation(3);
    return true;
}

void QVWidget::setRenderTransform(const RenderTransform& record) {
    if (renderTransformHandle == kNoHandle) renderTransformHandle = renderTransformPool().allocate();
    if (RenderTransform* r = renderTransformPool().record(renderTransformHandle)) *r = record;
    invalidate();
}

const RenderTransform* QVWidget::getRenderTransform() const {
    return renderTransformPool().record(renderTransformHandle);
}

WidgetPoint QVWidget::renderTransformPoint(WidgetPoint p) const {
    const RenderTransform* t = getRenderTransform();
    return t ? t->mapPoint(size(), p) : p;
}

WidgetPoint QVWidget::inverseRenderTransformPoint(WidgetPoint p) const {
    const RenderTransform* t = getRenderTransform();
    return t ? t->unmapPoint(size(), p) : p;
}

float QVWidget::getRenderTransformScale() const {
    const RenderTransform* t = getRenderTransform();
    return t ? t->scale : 1.0f;
}

void QVWidget::setRenderTransformScale(float s) {
    RenderTransform r;
    if (const RenderTransform* t = getRenderTransform()) r = *t;
    if (!(s >= 1e-5f)) s = 1e-5f;
    if (s > 100000.0f) s = 100000.0f;
    r.scale = s;
    r.originX = 0;
    r.originY = 0;
    setRenderTransform(r);
    invalidateLayout(3, true);
}

} // namespace qv
