#include "ui/core/gap_drag.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "render/draw_list.h"
#include "ui/core/touch_input.h"
#include "ui/core/widget_context.h"
#include "ui/style/computed_style.h"

namespace qv {

namespace {

WidgetContext* ctx() {
    return WidgetContext::current();
}

double now() {
    WidgetContext* c = ctx();
    return c ? c->clock : 0.0;
}

bool isX(const QVBoxLayout* box) {
    return box->getAxis() == QVBoxLayout::kAxisX;
}
int32_t mainOf(const QVBoxLayout* box, WidgetPoint p) {
    return isX(box) ? p.x : p.y;
}
int32_t mainEnd(const QVBoxLayout* box, const QVWidget* child) {
    return isX(box) ? child->rect.x + child->rect.width : child->rect.y + child->rect.height;
}
int32_t spacingOf(const QVBoxLayout* box) {
    return std::max(box->getEffectiveSpacing(), 0);
}
bool dragEnabled(const QVBoxLayout* box) {
    return box && box->getDragResize() != QVBoxLayout::kGapDragOff;
}

QVBoxLayout* asDragBox(QVWidget* w) {
    auto* box = jx::typedObjectCast<QVBoxLayout>(w);
    return dragEnabled(box) ? box : nullptr;
}

// A point of the box's coordinates in its content (children's) coordinates.
WidgetPoint toContent(const QVBoxLayout* box, WidgetPoint p) {
    const WidgetPoint t = box->getChildTranslation();
    return {p.x - t.x, p.y - t.y};
}

// A point of `from`'s coordinates in `box`'s content coordinates.
WidgetPoint contentPoint(const QVWidget* from, WidgetPoint p, const QVBoxLayout* box) {
    return toContent(box, QVWidget::convertBetween(from, p, box));
}

bool holdsOrInside(const QVBoxLayout* box, const QVBoxLayout* holder) {
    return holder && (holder == box || QVWidget::isAncestorOf(holder, box));
}

void moveBit(WidgetSafePtrT<QVBoxLayout>& slot, QVBoxLayout* box, uint32_t bit) {
    if (QVBoxLayout* old = slot.get())
        if (old != box) old->boxFlags &= ~bit;
    slot.set(box);
    if (box) box->boxFlags |= bit;
}

void repaint(QVBoxLayout* box) {
    if (box) box->invalidateLayout(1, true);
}

// The box that holds a crossing gap child, as a drag-enabled box.
QVBoxLayout* crossingBox(QVWidget* crossing) {
    return crossing ? asDragBox(crossing->parent) : nullptr;
}

// The pointer's coordinate along the crossing box's axis minus its gap's start.
int32_t crossingOffset(QVBoxLayout* box, WidgetPoint point, QVWidget* crossing) {
    QVBoxLayout* cb = crossingBox(crossing);
    if (!cb) return 0;
    return mainOf(cb, contentPoint(box, point, cb)) - mainEnd(cb, crossing);
}

// Both crossings of a gap: inside the child before and the one after.
void findCrossings(QVBoxLayout* box, QVWidget* child, WidgetPoint contentPt, bool touch, QVWidget*& first,
                   QVWidget*& second) {
    first = second = nullptr;
    const WidgetPoint inBox{contentPt.x + box->getChildTranslation().x,
                            contentPt.y + box->getChildTranslation().y};
    first = findCrossingGap(box, child, QVWidget::convertBetween(box, inBox, child), touch);
    if (QVWidget* next = box->nextVisibleChild(child))
        second = findCrossingGap(box, next, QVWidget::convertBetween(box, inBox, next), touch);
}

// Whether the box's layout animation moves the child now.
bool animatedIn(const QVBoxLayout* box, const QVWidget* child) {
    return box && child && box->layoutAnimation && box->layoutAnimation->hasTrack(child);
}

// Climbs junctions to the outermost box whose gap meets this one; checked:
// only through a gap child that has a visible successor, neither of them
// being animated.
void climbJunctions(QVBoxLayout*& box, QVWidget*& gapChild, WidgetPoint& contentPt, bool touch,
                    bool checked) {
    for (int guard = 0; guard < 64; ++guard) {
        WidgetPoint pa;
        QVWidget* g = nullptr;
        const WidgetPoint inBox{contentPt.x + box->getChildTranslation().x,
                                contentPt.y + box->getChildTranslation().y};
        QVBoxLayout* a = findJunctionAncestor(box, inBox, touch, pa, g);
        if (!a || !g) return;
        if (checked) {
            const QVWidget* next = a->nextVisibleChild(g);
            if (!next || animatedIn(a, g) || animatedIn(a, next)) return;
        }
        box = a;
        gapChild = g;
        contentPt = toContent(a, pa);
    }
}

struct Probe {
    BoxLayoutContext context;
    AxisRect content;
    GapDragProbe probe;
};

AxisRect axisRectOf(const jx::Rect& r, int32_t axis) {
    return axis == 0 ? AxisRect{r.x, r.y, r.width, r.height} : AxisRect{r.y, r.x, r.height, r.width};
}

// Measure and dry-run distribution with the probe's overrides.
void runProbe(QVBoxLayout* box, Probe& p) {
    BoxLayoutTotals totals;
    const BoxChildWalk walk = box->childWalk();
    measureChildren(walk, p.context, totals, &p.probe);
    distributeChildren(walk, box, p.content, p.context, totals, &p.probe);
}

ChildAxisSizes axisSizesOf(QVWidget* child, const BoxLayoutContext& context) {
    PreferredSize ps;
    child->calculateLayoutConstraints(ps, context.childConstraint);
    return toAxisSizes(ps, context.axis);
}

} // namespace

// ---- state ----

void LayoutGapDragStateDeleter::operator()(LayoutGapDragState* state) const {
    delete state;
}

LayoutGapDragState* layoutGapDragState() {
    WidgetContext* c = ctx();
    if (!c) return nullptr;
    TouchDragState& t = c->touchDragState();
    if (!t.gapDrag) t.gapDrag.reset(new LayoutGapDragState());
    return t.gapDrag.get();
}

// ---- grab zone, crossings, junctions ----

QVWidget* findGapAt(QVBoxLayout* box, WidgetPoint point, bool touch) {
    WidgetContext* c = ctx();
    if (!box || !c) return nullptr;
    const int32_t spacing = spacingOf(box);
    const int64_t scaled =
        std::llround(double(c->config.layoutGapHitWidth[touch ? 1 : 0]) * box->getDpi().to / 96.0);
    const int32_t grab = int32_t(std::clamp<int64_t>(scaled, INT_MIN, INT_MAX));
    const int32_t half = std::max(grab - spacing, 0) / 2;
    const int32_t pm = mainOf(box, point);
    for (QVWidget* child = box->firstVisibleChild(); child; child = box->nextVisibleChild(child)) {
        if (!box->nextVisibleChild(child)) break;
        const int32_t e = mainEnd(box, child);
        if (int64_t(e) - half <= pm && pm <= int64_t(e) + spacing + half) return child;
    }
    return nullptr;
}

QVWidget* findCrossingGap(QVBoxLayout* box, QVWidget* child, WidgetPoint p, bool touch) {
    if (!box || !child) return nullptr;
    p.x = std::clamp(p.x, 0, std::max(child->rect.width - 1, 0));
    p.y = std::clamp(p.y, 0, std::max(child->rect.height - 1, 0));
    QVWidget* deepest = child->getWidgetAt(p.x, p.y, true, nullptr);
    if (!deepest) deepest = child;
    QVWidget* answer = nullptr;
    for (QVWidget* w = deepest; w; w = w->parent) {
        if (QVBoxLayout* b = asDragBox(w))
            if (b->getAxis() != box->getAxis())
                if (QVWidget* gap = findGapAt(b, contentPoint(child, p, b), touch)) answer = gap;
        if (w == child) break;
    }
    return answer;
}

QVBoxLayout* findJunctionAncestor(QVBoxLayout* box, WidgetPoint point, bool touch, WidgetPoint& outPoint,
                                  QVWidget*& outGapChild) {
    if (!box) return nullptr;
    QVWidget* below = box;
    for (QVWidget* w = box->parent; w; below = w, w = w->parent) {
        QVBoxLayout* a = asDragBox(w);
        if (!a || a->getAxis() == box->getAxis()) continue;
        QVWidget* gap = findGapAt(a, contentPoint(box, point, a), touch);
        if (!gap) continue;
        if (!findCrossingGap(a, below, QVWidget::convertBetween(box, point, below), touch)) continue;
        outPoint = QVWidget::convertBetween(box, point, a);
        outGapChild = gap;
        return a;
    }
    return nullptr;
}

// ---- the drag ----

bool beginGapDrag(QVBoxLayout* box, WidgetPoint point, QVWidget* gapChild, bool touch) {
    LayoutGapDragState* s = layoutGapDragState();
    if (!s || !box || !gapChild) return false;
    WidgetPoint pt = point;
    climbJunctions(box, gapChild, pt, touch, true);
    const QVWidget* successor = box->nextVisibleChild(gapChild);
    if (!successor || animatedIn(box, successor)) return false;
    moveBit(s->dragBox, box, QVBoxLayout::kGapDragging);
    s->dragChild.set(gapChild);
    s->grabOffset = mainOf(box, pt) - mainEnd(box, gapChild);
    moveBit(s->hoverBox, box, QVBoxLayout::kGapHover);
    s->hoverChild.set(gapChild);
    WidgetContext* c = ctx();
    s->hoverStart = now() - (c ? c->config.layoutGapHoverDelay : 0.22);
    s->highlight = 1;
    s->hovering = true;
    repaint(box);
    QVWidget *first = nullptr, *second = nullptr;
    findCrossings(box, gapChild, pt, touch, first, second);
    const WidgetPoint inBox{pt.x + box->getChildTranslation().x, pt.y + box->getChildTranslation().y};
    s->dragCrossing1.set(first);
    s->hoverCrossing1.set(first);
    s->grabOffset1 = crossingOffset(box, inBox, first);
    s->dragCrossing2.set(second);
    s->hoverCrossing2.set(second);
    s->grabOffset2 = crossingOffset(box, inBox, second);
    return true;
}

void applyGapDrag(QVBoxLayout* box, QVWidget* gapChild, WidgetPoint point, int32_t grabOffset, bool touch) {
    if (!dragEnabled(box) || !gapChild || gapChild->parent != box) return;
    QVWidget* second = box->nextVisibleChild(gapChild);
    if (!second) return;
    Probe p;
    buildLayoutContext(p.context, box);
    p.content = axisRectOf(box->getContentRect(), p.context.axis);
    p.probe.first = gapChild;
    p.probe.second = second;
    runProbe(box, p);
    const double S1 = p.probe.firstSize, S2 = p.probe.secondSize;

    const ChildAxisSizes a1 = axisSizesOf(gapChild, p.context);
    const int32_t min1 = std::max(a1.mainMin, 1);
    const int32_t max1 = std::max(a1.mainMax, min1);
    const int32_t wanted =
        std::clamp(mainOf(box, point) - grabOffset - p.probe.firstRect.mainPos, min1, max1);

    if (box->getDragResize() == QVBoxLayout::kGapDragFixed) {
        if (double(wanted) != S1) box->setChildLayoutValue(gapChild, double(wanted));
    } else {
        const double w1 = childLayoutValue(gapChild, p.context.gapDrag);
        const double w2 = childLayoutValue(second, p.context.gapDrag);
        if (w1 > 0 && w2 > 0 && S1 >= 1 && S2 >= 1) {
            const double s = p.context.spacing;
            const double G = S1 + s + S2;
            const ChildAxisSizes a2 = axisSizesOf(second, p.context);
            const double min2 = std::max(a2.mainMin, 1);
            const double max2 = std::max({a2.mainMin, a2.mainPref, a2.mainMax});
            // The upper limit wins when the two conflict.
            const double T = std::min(std::max(double(wanted), G - s - max2), G - s - min2);
            if (T != S1) {
                const bool grows1 =
                    childMayGrow(p.context, rotateGravity(gapChild->getGravity(), p.context.axis));
                const bool grows2 =
                    childMayGrow(p.context, rotateGravity(second->getGravity(), p.context.axis));
                // When exactly one grows, the other's weight moves and the growing one follows.
                const bool move1 = !(grows1 != grows2) || !grows1;
                const bool move2 = !(grows1 != grows2) || !grows2;
                const double L = std::max(s, 1.0) + 1;
                auto evaluate = [&](double x) {
                    const double d = x - S1;
                    p.probe.firstWeight =
                        move1 ? std::clamp(w1 * std::max(S1 + d, L) / S1, 1e-6, 100000.0) : -1.0;
                    p.probe.secondWeight =
                        move2 ? std::clamp(w2 * std::max(S2 - d, L) / S2, 1e-6, 100000.0) : -1.0;
                    runProbe(box, p);
                    return p.probe.firstSize;
                };
                double x0 = S1, r0 = S1;
                double x1 = T, r1 = evaluate(T);
                for (int i = 0; i < 8 && std::fabs(r1 - T) > 0.5 && std::fabs(r1 - r0) >= 0.01; ++i) {
                    const double next = std::clamp((T - r1) * (x1 - x0) / (r1 - r0) + x1, T - G, T + G);
                    x0 = x1, r0 = r1;
                    x1 = next;
                    r1 = evaluate(next);
                }
                const double nw1 = p.probe.firstWeight, nw2 = p.probe.secondWeight;
                if (move1) box->setChildLayoutValue(gapChild, nw1);
                if (move2) box->setChildLayoutValue(second, nw2);
            }
        }
    }

    LayoutGapDragState* st = layoutGapDragState();
    if (!st || st->dragBox.get() != box) return;
    struct Crossing {
        QVWidget* child;
        int32_t offset;
    };
    const Crossing crossings[2] = {{st->dragCrossing1.get(), st->grabOffset1},
                                   {st->dragCrossing2.get(), st->grabOffset2}};
    const WidgetPoint inBox{point.x + box->getChildTranslation().x, point.y + box->getChildTranslation().y};
    for (const Crossing& cr : crossings)
        if (QVBoxLayout* cb = crossingBox(cr.child))
            applyGapDrag(cb, cr.child, contentPoint(box, inBox, cb), cr.offset, touch);
}

void endGapDrag(QVBoxLayout*) {
    LayoutGapDragState* s = layoutGapDragState();
    if (!s) return;
    if (QVBoxLayout* box = s->dragBox.get()) box->boxFlags &= ~QVBoxLayout::kGapDragging;
    s->dragBox.set(nullptr);
    s->dragChild.set(nullptr);
    s->dragCrossing1.set(nullptr);
    s->dragCrossing2.set(nullptr);
    s->grabOffset = s->grabOffset1 = s->grabOffset2 = 0;
}

// ---- hover and highlight ----

void updateGapHover(QVBoxLayout* box, QVWidget* gapChild, WidgetPoint point, bool touch) {
    LayoutGapDragState* s = layoutGapDragState();
    if (!s || !box) return;
    if (!gapChild) {
        if (s->hovering) {
            s->hovering = false;
            repaint(s->hoverBox.get());
        }
        return;
    }
    WidgetPoint pt = point;
    climbJunctions(box, gapChild, pt, touch, false);
    const bool fresh = !(s->hoverBox.get() == box && s->hoverChild.get() == gapChild);
    moveBit(s->hoverBox, box, QVBoxLayout::kGapHover);
    s->hoverChild.set(gapChild);
    if (fresh || !s->hovering) {
        s->hoverStart = now();
        s->lastUpdate = 0;
        s->highlight = 0;
    }
    s->hovering = true;
    QVWidget *first = nullptr, *second = nullptr;
    findCrossings(box, gapChild, pt, touch, first, second);
    s->hoverCrossing1.set(first);
    s->hoverCrossing2.set(second);
    repaint(box);
}

void clearGapHover() {
    LayoutGapDragState* s = layoutGapDragState();
    if (!s || !s->hovering) return;
    s->hovering = false;
    repaint(s->hoverBox.get());
}

bool stepGapHighlight() {
    LayoutGapDragState* s = layoutGapDragState();
    WidgetContext* c = ctx();
    if (!s || !c) return false;
    const double t = now();
    const double dt = (s->lastUpdate > 0 && t > s->lastUpdate) ? std::min(t - s->lastUpdate, 0.25) : 0.0;
    s->lastUpdate = t;
    const bool on = s->dragBox || (s->hovering && t - s->hoverStart >= c->config.layoutGapHoverDelay);
    const float target = on ? 1.0f : 0.0f;
    const double duration = on ? c->config.layoutGapFadeIn : c->config.layoutGapFadeOut;
    if (s->highlight != target && dt > 0) {
        const float step = duration > 0 ? float(dt / duration) : 1.0f;
        s->highlight = target > s->highlight ? std::min(s->highlight + step, target)
                                             : std::max(s->highlight - step, target);
    }
    if (s->hovering || s->highlight > 0) return s->highlight != target || (s->hovering && s->highlight < 1);
    s->lastUpdate = 0;
    moveBit(s->hoverBox, nullptr, QVBoxLayout::kGapHover);
    s->hoverChild.set(nullptr);
    s->hoverCrossing1.set(nullptr);
    s->hoverCrossing2.set(nullptr);
    return false;
}

void paintGapHighlight(QVBoxLayout* box, DrawList& painter) {
    LayoutGapDragState* s = layoutGapDragState();
    if (!s || !box || !box->getPaintSpaces() || !dragEnabled(box) || !(s->highlight > 0)) return;
    const bool x = isX(box);
    const bool dragging = bool(s->dragBox);
    const uint32_t restMask = 0x20u | 0x80u | 0x4000u | 0x10000u;
    const uint32_t rest = box->widgetState & ~restMask;
    const uint32_t active = rest | (dragging ? 0x20u : 0x4000u);
    struct Rule {
        double width = 0;
        uint32_t colour = 0;
        bool shows() const { return width > 0 && (colour >> 24) != 0; }
    };
    auto ruleOf = [&](uint32_t state) {
        Rule r;
        const css::ComputedStyle* style = box->getComputedStyleForState(state);
        if (!style) return r;
        const uint32_t ruleStyle = x ? style->columnRuleStyle : style->rowRuleStyle;
        if (ruleStyle == css::kKwNone || ruleStyle == css::kKwHidden) return r;
        r.width = double(x ? style->columnRuleWidth : style->rowRuleWidth) * box->scale;
        r.colour = x ? style->columnRuleColor : style->rowRuleColor;
        return r;
    };
    const Rule restRule = ruleOf(rest), activeRule = ruleOf(active);
    if (!restRule.shows() && !activeRule.shows()) return;
    const double h = s->highlight;
    const int32_t thickness =
        std::max(1, int32_t(std::lround(restRule.width + (activeRule.width - restRule.width) * h)));
    uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = double((restRule.colour >> shift) & 0xFF),
                     b = double((activeRule.colour >> shift) & 0xFF);
        colour |= uint32_t(a + (b - a) * h) << shift;
    }
    const int32_t spacing = spacingOf(box);
    const jx::Rect content = box->getContentRect();
    const WidgetPoint tr = box->getChildTranslation();
    const int32_t visibleEnd = (x ? box->rect.width : box->rect.height) - (x ? tr.x : tr.y);
    auto highlighted = [&](QVWidget* child) {
        if (dragging)
            return child == s->dragChild.get() || child == s->dragCrossing1.get() ||
                   child == s->dragCrossing2.get();
        return child == s->hoverChild.get() || child == s->hoverCrossing1.get() ||
               child == s->hoverCrossing2.get();
    };
    painter.save();
    painter.translateInt(tr.x, tr.y);
    for (QVWidget* child = box->firstVisibleChild(); child; child = box->nextVisibleChild(child)) {
        if (!box->nextVisibleChild(child)) break;
        if ((x ? child->rect.x : child->rect.y) > visibleEnd) break;
        if (!highlighted(child)) continue;
        const int32_t at = mainEnd(box, child) + (spacing - thickness) / 2;
        const jx::Rect r = x ? jx::Rect{at, content.y, thickness, content.height}
                             : jx::Rect{content.x, at, content.width, thickness};
        painter.fillRectInt(r, colour);
    }
    painter.restore();
}

// ---- the box's hooks ----

bool gapHitTest(QVBoxLayout* box, WidgetPoint p, bool touch) {
    if (!dragEnabled(box) || p.x < 0 || p.y < 0 || p.x >= box->rect.width || p.y >= box->rect.height)
        return false;
    return findGapAt(box, toContent(box, p), touch) != nullptr;
}

bool gapCursor(QVBoxLayout* box, int32_t& kind) {
    LayoutGapDragState* s = layoutGapDragState();
    WidgetContext* c = ctx();
    if (!s || !c || !dragEnabled(box)) return false;
    const int32_t resize = isX(box) ? kCursorColResize : kCursorRowResize;
    if (QVBoxLayout* holder = s->dragBox.get()) {
        if (holdsOrInside(box, holder)) {
            kind = (s->dragCrossing1 || s->dragCrossing2)
                       ? kCursorMove
                       : (isX(holder) ? kCursorColResize : kCursorRowResize);
            return true;
        }
    }
    const WidgetPoint local = box->convertFromRoot(c->pointerPositionInRoot);
    const WidgetPoint pt = toContent(box, local);
    QVWidget* gap = findGapAt(box, pt, false);
    if (!gap || !box->nextVisibleChild(gap)) return false;
    WidgetPoint pa;
    QVWidget* g = nullptr;
    QVWidget *first = nullptr, *second = nullptr;
    findCrossings(box, gap, pt, false, first, second);
    kind = (findJunctionAncestor(box, local, false, pa, g) || first || second) ? kCursorMove : resize;
    return true;
}

bool gapDragEvent(QVBoxLayout* box, const WidgetEvent& e) {
    LayoutGapDragState* s = layoutGapDragState();
    WidgetContext* c = ctx();
    if (!s || !c || !box) return false;
    const bool on = dragEnabled(box);
    const bool holds = c->captured == box;
    const WidgetPoint pt = toContent(box, {e.x, e.y});
    switch (e.type) {
    case kEventMouseDown: {
        if (!on || !holds) return false;
        QVWidget* gap = findGapAt(box, pt, e.touch != 0);
        return gap && !animatedIn(box, gap) && beginGapDrag(box, pt, gap, e.touch != 0);
    }
    case kEventMouseMove: {
        if (holds) {
            QVBoxLayout* dragBox = s->dragBox.get();
            if (dragBox && holdsOrInside(box, dragBox)) {
                QVWidget* child = s->dragChild.get();
                if (child && child->parent == dragBox) {
                    applyGapDrag(dragBox, child, contentPoint(box, {e.x, e.y}, dragBox), s->grabOffset,
                                 e.touch != 0);
                    return true;
                }
                endGapDrag(dragBox);
            }
        }
        if (on && !e.touch && !s->dragBox) {
            if (e.target == box) {
                updateGapHover(box, findGapAt(box, pt, false), pt, false);
            } else if (holdsOrInside(box, s->hoverBox.get()) && !asDragBox(e.target)) {
                clearGapHover();
            }
        }
        return false;
    }
    case kEventMouseUp: {
        if (!on) return false;
        QVBoxLayout* dragBox = s->dragBox.get();
        if (!dragBox || !holdsOrInside(box, dragBox)) return false;
        endGapDrag(dragBox);
        updateGapHover(box, findGapAt(box, pt, false), pt, false);
        return true;
    }
    case kEventHoverChanged:
        if (on && e.target == box && e.entered == 0 && holdsOrInside(box, s->hoverBox.get()) && !s->dragBox)
            clearGapHover();
        return false;
    default:
        return false;
    }
}

void gapLayoutStep(QVBoxLayout* box) {
    if (!box || !(box->boxFlags & (QVBoxLayout::kGapHover | QVBoxLayout::kGapDragging))) return;
    if (stepGapHighlight()) box->invalidateLayout(1, true);
}

void gapBoxDestroyed(QVBoxLayout* box) {
    WidgetContext* c = ctx();
    if (!c || !c->touchDrag || !c->touchDrag->gapDrag) return;
    LayoutGapDragState& s = *c->touchDrag->gapDrag;
    if (s.dragBox.get() == box) endGapDrag(box);
    if (s.hoverBox.get() == box) {
        s.hoverStart = s.lastUpdate = 0;
        s.highlight = 0;
        s.hovering = false;
        s.hoverBox.set(nullptr);
        s.hoverChild.set(nullptr);
        s.hoverCrossing1.set(nullptr);
        s.hoverCrossing2.set(nullptr);
    }
}

} // namespace qv
