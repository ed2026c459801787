// Measure and distribute passes of the box layout.
#include "ui/core/box_distribution.h"

#include <algorithm>
#include <cmath>

#include "ui/core/box_layout.h"
#include "ui/core/layout_animation.h"

namespace qv {

namespace {

int32_t clampConstraint(int32_t v) {
    return std::clamp(v, 0, kUnconstrained);
}

bool stretchesMain(uint32_t g) {
    return (g & 3u) == 3u;
}
bool stretchesCross(uint32_t g) {
    return (g & 12u) == 12u;
}

bool isEqualDistribution(const BoxLayoutContext& c) {
    return c.distribution == QVBoxLayout::kDistributeEqual ||
           c.distribution == QVBoxLayout::kDistributeEqualAvailable;
}

// A child's layout value, or the probe's override for it.
double layoutValueOf(const QVWidget* child, int32_t gapDrag, const GapDragProbe* probe) {
    if (probe && gapDrag != 0) {
        if (child == probe->first && probe->firstWeight >= 0) return probe->firstWeight;
        if (child == probe->second && probe->secondWeight >= 0) return probe->secondWeight;
    }
    return childLayoutValue(child, gapDrag);
}

// One child's constraints for the context, in axis terms with the gap-drag adjustment.
ChildAxisSizes askChild(QVWidget* child, const BoxLayoutContext& context, uint32_t g,
                        AvailableSize constraint, const GapDragProbe* probe = nullptr) {
    PreferredSize ps;
    child->calculateLayoutConstraints(ps, constraint);
    ChildAxisSizes s;
    deriveChildSizes(s, ps, context, g, layoutValueOf(child, context.gapDrag, probe));
    return s;
}

int32_t growAmount(int32_t size, int32_t availableMain, int32_t maximum) {
    return std::max(std::min(std::max(size + 1, availableMain), maximum) - size, 0);
}

struct Remaining {
    int32_t overflow, shrinkable, extra, growCapacity, squeezeAmount, squeezeBase;
    explicit Remaining(const BoxLayoutTotals& t)
        : overflow(t.overflow), shrinkable(t.shrinkable), extra(t.extra), growCapacity(t.growCapacity),
          squeezeAmount(t.squeezeAmount), squeezeBase(t.squeezeBase) {}
    void storeInto(BoxLayoutTotals& t) const {
        t.overflow = overflow, t.shrinkable = shrinkable, t.extra = extra, t.growCapacity = growCapacity;
        t.squeezeAmount = squeezeAmount, t.squeezeBase = squeezeBase;
    }
};

// The main size of one child: its (or the equal) preferred size grown,
// shrunk and squeezed by its shares of what remains.
int32_t mainSizeOf(const ChildAxisSizes& s, const BoxLayoutContext& c, const BoxLayoutTotals& t, uint32_t g,
                   Remaining& r) {
    const bool equal = isEqualDistribution(c);
    const int32_t tMin = equal ? t.maxMainMin : s.mainMin;
    const int32_t tMax = equal ? t.maxMainMax : s.mainMax;
    int32_t size = equal ? t.maxMainPref : s.mainPref;
    const bool mayGrow = c.distribution == QVBoxLayout::kDistributeEqualAvailable || childMayGrow(c, g);
    if (r.overflow >= 1 && r.shrinkable >= 1) {
        size -= takeShare(std::max(size - tMin, 0), r.shrinkable, r.overflow);
    } else if (r.extra > 0 && r.growCapacity > 0 && mayGrow) {
        size += takeShare(growAmount(size, c.availableMain, tMax), r.growCapacity, r.extra);
    }
    if (r.squeezeAmount > 0 && r.squeezeBase > 0 && tMin > 0)
        size -= takeShare(tMin, r.squeezeBase, r.squeezeAmount);
    return size;
}

// Cross sizes raised to what the child answers for its final main size.
void askDependentCross(QVWidget* child, ChildAxisSizes& s, int32_t mainSize, const BoxLayoutContext& c,
                       uint32_t g, const GapDragProbe* probe) {
    if (!(s.flags & 2u)) return;
    AvailableSize constraint = c.childConstraint;
    const uint16_t m = uint16_t(std::min(std::max(mainSize, 0), kUnconstrained));
    if (c.axis == 0)
        constraint.width = m;
    else
        constraint.height = m;
    const ChildAxisSizes again = askChild(child, c, g, constraint, probe);
    s.crossMin = std::max(s.crossMin, again.crossMin);
    s.crossPref = std::max(s.crossPref, again.crossPref);
    s.crossMax = std::max(s.crossMax, again.crossMax);
}

// Cross size and position, then the rectangle in margins (static pass steps 6 to 8).
void placeChild(QVWidget* child, const ChildAxisSizes& s, int32_t mainPos, int32_t mainSize,
                const AxisRect& content, const BoxLayoutContext& c, uint32_t g, GapDragProbe* probe) {
    const int32_t C = content.crossSize;
    const bool full = c.crossAxisSize == QVBoxLayout::kCrossAvailable ||
                      (c.crossAxisSize == QVBoxLayout::kCrossGravity && stretchesCross(g));
    const int32_t cross = std::min(C, full ? s.crossMax : s.crossPref);
    int32_t align = c.crossAxisAlign;
    if (align == QVBoxLayout::kAlignGravity) {
        if (stretchesCross(g))
            align = QVBoxLayout::kAlignCenter;
        else if ((g & 12u) == 8u)
            align = QVBoxLayout::kAlignEnd;
        else
            align = QVBoxLayout::kAlignStart;
    }
    int32_t crossPos = content.crossPos;
    if (align == QVBoxLayout::kAlignEnd)
        crossPos += C - cross;
    else if (align == QVBoxLayout::kAlignCenter)
        crossPos += (C - cross) / 2;
    if (probe) {
        if (child == probe->first) probe->firstRect = {mainPos, crossPos, mainSize, cross};
        if (child == probe->second) probe->secondRect = {mainPos, crossPos, mainSize, cross};
        return;
    }
    const jx::Rect r = c.axis == 0 ? jx::Rect{mainPos, crossPos, mainSize, cross}
                                   : jx::Rect{crossPos, mainPos, cross, mainSize};
    child->setRectInMargins(r);
}

// A child's cross maximum contribution (measure step 3).
int32_t crossReportedOf(const ChildAxisSizes& s, const BoxLayoutContext& c, uint32_t g) {
    const bool crossFull = c.crossAxisSize == QVBoxLayout::kCrossAvailable ||
                           (c.crossAxisSize == QVBoxLayout::kCrossGravity && stretchesCross(g)) ||
                           s.crossMax < s.crossPref;
    return crossFull ? s.crossMax : s.crossPref;
}

// Measure step 6: what overflows, what is left over, the used size and
// (squeeze mode) what the minima give up.
void finishTotals(const BoxLayoutContext& c, BoxLayoutTotals& t) {
    t.overflow = t.sumPref - c.availableMain >= 1 ? t.sumPref - c.availableMain : 0;
    t.extra = c.availableMain - t.sumPref >= 1 ? c.availableMain - t.sumPref : 0;
    t.used = t.sumPref;
    if (c.distribution == QVBoxLayout::kDistributeAvailable ||
        c.distribution == QVBoxLayout::kDistributeGravity ||
        c.distribution == QVBoxLayout::kDistributeEqualAvailable)
        t.used += std::min(t.extra, t.growCapacity);
    if (c.squeeze && !isEqualDistribution(c))
        t.squeezeAmount = std::min(t.squeezeBase, std::max(t.overflow - t.shrinkable, 0));
}

} // namespace

QVWidget* BoxChildWalk::next(QVWidget* w) const {
    return reverse ? w->previousSibling() : w->nextSibling();
}

QVWidget* BoxChildWalk::visibleFrom(QVWidget* from) const {
    QVWidget* w = from;
    while (w && w->getVisibility() == QVWidget::kGone) w = next(w);
    return w;
}

int32_t roundHalfAway(double v) {
    const double r = std::round(v);
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (!(r < 2147483647.0)) return INT32_MAX;
    return int32_t(r);
}

int32_t takeShare(int32_t a, int32_t& total, int32_t& remaining) {
    int32_t share = 0;
    if (total > 0 && a > 0)
        share = std::max(0, std::min(a, roundHalfAway(double(a) / double(total) * remaining)));
    total -= a;
    remaining -= share;
    return share;
}

uint32_t rotateGravity(uint32_t g, int32_t axis) {
    g &= 0xFu;
    if (axis == 0) return g;
    return ((g >> 2) & 3u) | ((g & 3u) << 2);
}

ChildAxisSizes toAxisSizes(const PreferredSize& p, int32_t axis) {
    ChildAxisSizes s;
    uint32_t dep = uint32_t(p.sizeDependency);
    if (dep > 2) dep = 3;
    if (axis == 0) {
        s = {p.minWidth, p.prefWidth, p.maxWidth, p.minHeight, p.prefHeight, p.maxHeight, dep};
    } else {
        s = {p.minHeight, p.prefHeight, p.maxHeight, p.minWidth, p.prefWidth, p.maxWidth, 0};
        s.flags = ((dep & 1u) << 1) | ((dep >> 1) & 1u);
    }
    return s;
}

bool childMayGrow(const BoxLayoutContext& c, uint32_t g) {
    switch (c.distribution) {
    case QVBoxLayout::kDistributeAvailable:
    case QVBoxLayout::kDistributeEqualAvailable:
        return true;
    case QVBoxLayout::kDistributeGravity:
        return stretchesMain(g);
    default:
        return false;
    }
}

void applyGapDragAdjustment(ChildAxisSizes& s, const BoxLayoutContext& c, uint32_t g, double value) {
    if (c.gapDrag == QVBoxLayout::kGapDragFixed) {
        const int32_t v = roundHalfAway(value);
        if (v <= 0) return;
        const int32_t size = v > s.mainMax ? s.mainMax : std::max(v, s.mainMin);
        s.mainMin = s.mainPref = s.mainMax = size;
    } else if (c.gapDrag == QVBoxLayout::kGapDragAdaptive) {
        if (childMayGrow(c, g)) return;
        const double product = double(s.mainPref) * value;
        // A product outside the 32-bit range counts as the minimum.
        const int32_t p = std::fabs(product) < 2147483647.0 ? roundHalfAway(product) : s.mainMin;
        s.mainPref = std::max(s.mainMin, std::min(p, s.mainMax));
        if (value != 1.0) s.mainMin = s.mainPref;
    }
}

double childLayoutValue(const QVWidget* child, int32_t gapDrag) {
    double v = 0;
    if (gapDrag == QVBoxLayout::kGapDragOff) return 0;
    // While the box animates its layout the child's own value is its entry
    // index and the animation keeps the real one.
    if (child->parentData.type() == jx::kVariantInt)
        if (const auto* box =
                jx::typedObjectCast<QVBoxLayout>(static_cast<const jx::TypedObject*>(child->parent));
            box && box->layoutAnimation)
            return box->layoutAnimation->getChildLayoutValue(child);
    if (child->parentData.tryGetDouble(v)) return v;
    return gapDrag == QVBoxLayout::kGapDragAdaptive ? 1.0 : 0.0;
}

void deriveChildSizes(ChildAxisSizes& out, const PreferredSize& constraints, const BoxLayoutContext& c,
                      uint32_t g, double value) {
    out = toAxisSizes(constraints, c.axis);
    applyGapDragAdjustment(out, c, g, value);
}

void buildLayoutContext(BoxLayoutContext& c, QVBoxLayout* box) {
    c = BoxLayoutContext{};
    c.axis = box->getAxis();
    c.crossAxisSize = box->getCrossAxisSize();
    c.crossAxisAlign = box->getCrossAxisAlign();
    c.distribution = box->getDistribution();
    c.mainAxisAlign = box->getMainAxisAlign();
    c.gapDrag = box->getDragResize();
    c.spacing = box->getEffectiveSpacing();
    c.squeeze = box->getOverflow() == QVBoxLayout::kOverflowSqueeze;
    const jx::Rect content = box->getContentRect();
    c.childConstraint = {uint16_t(clampConstraint(content.width)), uint16_t(clampConstraint(content.height))};
    c.availableMain = c.axis == 0 ? content.width : content.height;
}

namespace {

// Measure steps 2 to 5 for one child.
void addToTotals(BoxLayoutTotals& t, const ChildAxisSizes& s, uint32_t g, const BoxLayoutContext& c) {
    t.dependencyFlags |= s.flags;
    t.maxCrossMin = std::max(t.maxCrossMin, s.crossMin);
    t.maxCrossPref = std::max(t.maxCrossPref, s.crossPref);
    t.maxCrossReported = std::max(t.maxCrossReported, crossReportedOf(s, c, g));
    if (isEqualDistribution(c)) {
        t.maxMainMin = std::max(t.maxMainMin, s.mainMin);
        t.maxMainPref = std::max(t.maxMainPref, s.mainPref);
        t.maxMainMax = std::max(t.maxMainMax, s.mainMax);
        return;
    }
    if (childMayGrow(c, g)) t.growCapacity += growAmount(s.mainPref, c.availableMain, s.mainMax);
    t.shrinkable += std::max(s.mainPref - s.mainMin, 0);
    t.sumMin += s.mainMin + c.spacing;
    t.sumPref += s.mainPref + c.spacing;
    t.sumMax += s.mainMax + c.spacing;
    if (c.squeeze) t.squeezeBase += std::max(s.mainMin, 0);
}

// The sums after the last of n children, then measure step 6.
void closeTotals(BoxLayoutTotals& t, int32_t n, const BoxLayoutContext& c) {
    if (isEqualDistribution(c)) {
        if (n > 0) {
            if (c.distribution == QVBoxLayout::kDistributeEqualAvailable)
                t.growCapacity = n * growAmount(t.maxMainPref, c.availableMain, t.maxMainMax);
            t.shrinkable = n * std::max(t.maxMainPref - t.maxMainMin, 0);
            t.sumMin = n * (t.maxMainMin + c.spacing) - c.spacing;
            t.sumPref = n * (t.maxMainPref + c.spacing) - c.spacing;
            t.sumMax = n * (t.maxMainMax + c.spacing) - c.spacing;
        }
    } else if (n > 0) {
        t.sumMin -= c.spacing;
        t.sumPref -= c.spacing;
        t.sumMax -= c.spacing;
    }
    finishTotals(c, t);
}

} // namespace

void measureChildren(const BoxChildWalk& walk, const BoxLayoutContext& c, BoxLayoutTotals& t,
                     const GapDragProbe* probe) {
    t = BoxLayoutTotals{};
    int32_t n = 0;
    for (QVWidget* w = walk.visibleFrom(walk.first); w; w = walk.visibleFrom(walk.next(w))) {
        const uint32_t g = rotateGravity(w->getGravity(), c.axis);
        addToTotals(t, askChild(w, c, g, c.childConstraint, probe), g, c);
        ++n;
    }
    closeTotals(t, n, c);
}

BoxChildMeasure measureChild(QVWidget* child, const BoxLayoutContext& c) {
    BoxChildMeasure m;
    m.gravity = rotateGravity(child->getGravity(), c.axis);
    m.sizes = askChild(child, c, m.gravity, c.childConstraint);
    return m;
}

void measureMeasured(const BoxChildMeasure* children, size_t count, const BoxLayoutContext& c,
                     BoxLayoutTotals& t) {
    t = BoxLayoutTotals{};
    for (size_t i = 0; i < count; ++i) addToTotals(t, children[i].sizes, children[i].gravity, c);
    closeTotals(t, int32_t(count), c);
}

void distributeMeasured(const BoxChildMeasure* children, size_t count, const BoxLayoutContext& c,
                        const BoxLayoutTotals& t, int32_t* sizes) {
    Remaining r(t);
    for (size_t i = 0; i < count; ++i) sizes[i] = mainSizeOf(children[i].sizes, c, t, children[i].gravity, r);
}

void remeasureDependentCross(const BoxChildWalk& walk, const BoxLayoutContext& c, BoxLayoutTotals& t) {
    Remaining r(t);
    for (QVWidget* w = walk.visibleFrom(walk.first); w; w = walk.visibleFrom(walk.next(w))) {
        const uint32_t g = rotateGravity(w->getGravity(), c.axis);
        ChildAxisSizes s = askChild(w, c, g, c.childConstraint);
        const int32_t size = mainSizeOf(s, c, t, g, r);
        if (!(s.flags & 2u)) continue;
        askDependentCross(w, s, size, c, g, nullptr);
        t.maxCrossMin = std::max(t.maxCrossMin, s.crossMin);
        t.maxCrossPref = std::max(t.maxCrossPref, s.crossPref);
        t.maxCrossReported = std::max(t.maxCrossReported, crossReportedOf(s, c, g));
    }
}

int32_t distributeChildren(const BoxChildWalk& walk, QVWidget* box, const AxisRect& content,
                           const BoxLayoutContext& c, BoxLayoutTotals& t, GapDragProbe* probe) {
    const int32_t start =
        mainAxisOffset(box, c.axis, c.mainAxisAlign, t.used, c.availableMain) + content.mainPos;
    if (c.gapDrag != QVBoxLayout::kGapDragAdaptive) {
        Remaining r(t);
        int32_t pos = start, total = 0;
        for (QVWidget* w = walk.visibleFrom(walk.first); w; w = walk.visibleFrom(walk.next(w))) {
            const uint32_t g = rotateGravity(w->getGravity(), c.axis);
            ChildAxisSizes s = askChild(w, c, g, c.childConstraint, probe);
            const int32_t size = mainSizeOf(s, c, t, g, r);
            askDependentCross(w, s, size, c, g, probe);
            placeChild(w, s, pos, size, content, c, g, probe);
            if (probe && w == probe->first) probe->firstSize = size;
            if (probe && w == probe->second) probe->secondSize = size;
            pos += size + c.spacing;
            total += size + c.spacing;
        }
        r.storeInto(t);
        return total - c.spacing;
    }
    // Weights: growing children share their natural extents in proportion
    // to weight x extent, the total staying the same.
    double W = 0, S = 0;
    int32_t total = 0;
    {
        Remaining r(t);
        for (QVWidget* w = walk.visibleFrom(walk.first); w; w = walk.visibleFrom(walk.next(w))) {
            const uint32_t g = rotateGravity(w->getGravity(), c.axis);
            const ChildAxisSizes s = askChild(w, c, g, c.childConstraint, probe);
            const int32_t size = mainSizeOf(s, c, t, g, r);
            if (childMayGrow(c, g)) {
                W += layoutValueOf(w, c.gapDrag, probe) * double(size + c.spacing);
                S += double(size + c.spacing);
            }
            total += size + c.spacing;
        }
    }
    const double factor = (W >= 0.001 && S > 0) ? S / W : 1.0;
    Remaining r(t);
    double p = start;
    for (QVWidget* w = walk.visibleFrom(walk.first); w; w = walk.visibleFrom(walk.next(w))) {
        const uint32_t g = rotateGravity(w->getGravity(), c.axis);
        ChildAxisSizes s = askChild(w, c, g, c.childConstraint, probe);
        const int32_t size = mainSizeOf(s, c, t, g, r);
        double extent = double(size + c.spacing);
        if (childMayGrow(c, g)) extent *= layoutValueOf(w, c.gapDrag, probe) * factor;
        const int32_t mainPos = roundHalfAway(p);
        const int32_t mainSize = roundHalfAway(p + extent) - mainPos - c.spacing;
        askDependentCross(w, s, mainSize, c, g, probe);
        placeChild(w, s, mainPos, mainSize, content, c, g, probe);
        if (probe && w == probe->first) probe->firstSize = extent - c.spacing;
        if (probe && w == probe->second) probe->secondSize = extent - c.spacing;
        p += extent;
    }
    r.storeInto(t);
    return total - c.spacing;
}

int32_t mainAxisOffset(const QVWidget* box, int32_t axis, int32_t align, int32_t used, int32_t available) {
    if (used >= available) return 0;
    switch (align) {
    case QVBoxLayout::kMainCenter:
        return (available - used) / 2;
    case QVBoxLayout::kMainEnd:
        return available - used;
    case QVBoxLayout::kMainParentCenter: {
        if (!box || !box->parent) return (available - used) / 2;
        const jx::Rect pc = box->parent->getContentRect();
        const int32_t start = axis == 0 ? pc.x : pc.y;
        const int32_t size = axis == 0 ? pc.width : pc.height;
        const int32_t own = axis == 0 ? box->rect.x : box->rect.y;
        const int32_t offset = start + (size - used) / 2 - own;
        return std::clamp(offset, 0, std::max(available, 0));
    }
    default:
        return 0;
    }
}

namespace {

// The cross maxima while children animate: the largest values of the
// children that stay, raised towards each animating child's values by its
// progress (a second walk, over the animating children only).
void blendAnimatedCross(const BoxChildWalk& walk, const WidgetAnimationLayout& animation,
                        const BoxLayoutContext& c, BoxLayoutTotals& t) {
    const double stillMin = t.maxCrossMin, stillPref = t.maxCrossPref, stillReported = t.maxCrossReported;
    double crossMin = stillMin, crossPref = stillPref, crossReported = stillReported;
    for (QVWidget* w = walk.visibleFrom(walk.first); w; w = walk.visibleFrom(walk.next(w))) {
        bool removing = false;
        double p = 1.0;
        if (!animation.getChildProgressAndRemoving(w, removing, p)) continue;
        const uint32_t g = rotateGravity(w->getGravity(), c.axis);
        const ChildAxisSizes s = askChild(w, c, g, c.childConstraint);
        crossMin = std::max(crossMin, stillMin + p * (s.crossMin - stillMin));
        crossPref = std::max(crossPref, stillPref + p * (s.crossPref - stillPref));
        crossReported =
            std::max(crossReported, stillReported + p * (crossReportedOf(s, c, g) - stillReported));
    }
    t.maxCrossMin = roundHalfAway(crossMin);
    t.maxCrossPref = roundHalfAway(crossPref);
    t.maxCrossReported = roundHalfAway(crossReported);
}

} // namespace

void measureChildrenAnimated(const BoxChildWalk& walk, const WidgetAnimationLayout& animation,
                             const BoxLayoutContext& c, BoxLayoutTotals& t) {
    t = BoxLayoutTotals{};
    const bool equal = isEqualDistribution(c);
    double sumMin = 0, sumPref = 0, sumMax = 0, squeezeBase = 0, n = 0;
    int64_t growCapacity = 0, shrinkable = 0;
    for (QVWidget* w = walk.visibleFrom(walk.first); w; w = walk.visibleFrom(walk.next(w))) {
        const uint32_t g = rotateGravity(w->getGravity(), c.axis);
        const ChildAxisSizes s = askChild(w, c, g, c.childConstraint);
        bool removing = false;
        double progress = 1.0;
        const bool animating = animation.getChildProgressAndRemoving(w, removing, progress);
        n += animating ? progress : 1.0;
        t.dependencyFlags |= s.flags;
        if (!animating) {
            t.maxCrossMin = std::max(t.maxCrossMin, s.crossMin);
            t.maxCrossPref = std::max(t.maxCrossPref, s.crossPref);
            t.maxCrossReported = std::max(t.maxCrossReported, crossReportedOf(s, c, g));
        }
        if (equal) {
            t.maxMainMin = std::max(t.maxMainMin, s.mainMin);
            t.maxMainPref = std::max(t.maxMainPref, s.mainPref);
            t.maxMainMax = std::max(t.maxMainMax, s.mainMax);
            continue;
        }
        if (childMayGrow(c, g)) growCapacity += growAmount(s.mainPref, c.availableMain, s.mainMax);
        shrinkable += std::max(s.mainPref - s.mainMin, 0);
        sumMin += progress * (double(s.mainMin) + c.spacing);
        sumPref += progress * (double(s.mainPref) + c.spacing);
        sumMax += progress * (double(s.mainMax) + c.spacing);
        if (c.squeeze) squeezeBase += progress * std::max(s.mainMin, 0);
    }
    blendAnimatedCross(walk, animation, c, t);
    if (equal && n > 0) {
        if (c.distribution == QVBoxLayout::kDistributeEqualAvailable)
            growCapacity = roundHalfAway(n * growAmount(t.maxMainPref, c.availableMain, t.maxMainMax));
        shrinkable = roundHalfAway(n * std::max(t.maxMainPref - t.maxMainMin, 0));
        sumMin = n * (double(t.maxMainMin) + c.spacing);
        sumPref = n * (double(t.maxMainPref) + c.spacing);
        sumMax = n * (double(t.maxMainMax) + c.spacing);
    }
    if (n > 0) {
        sumMin -= c.spacing;
        sumPref -= c.spacing;
        sumMax -= c.spacing;
    }
    // A child that has only begun to grow in is narrower than one spacing.
    t.sumMin = std::max(roundHalfAway(sumMin), 0);
    t.sumPref = std::max(roundHalfAway(sumPref), 0);
    t.sumMax = std::max(roundHalfAway(sumMax), 0);
    t.growCapacity = int32_t(std::min<int64_t>(growCapacity, INT32_MAX));
    t.shrinkable = int32_t(std::min<int64_t>(shrinkable, INT32_MAX));
    t.squeezeBase = roundHalfAway(squeezeBase);
    finishTotals(c, t);
}

void distributeChildrenAnimated(QVBoxLayout* box, const AxisRect& content, const BoxLayoutContext& c,
                                int32_t used, WidgetAnimationLayout& animation) {
    const BoxChildWalk walk = box->childWalk();
    // Adaptive gap dragging: growing children share their animated extents
    // by weight, the total staying the same.
    double factor = 1.0;
    const bool weighted = c.gapDrag == QVBoxLayout::kGapDragAdaptive;
    if (weighted) {
        double extents = 0, weightedExtents = 0;
        for (QVWidget* w = walk.visibleFrom(walk.first); w; w = walk.visibleFrom(walk.next(w))) {
            if (!childMayGrow(c, rotateGravity(w->getGravity(), c.axis))) continue;
            const double extent = animation.extentOf(w);
            extents += extent;
            weightedExtents += extent * childLayoutValue(w, c.gapDrag);
        }
        if (weightedExtents >= 0.001 && extents > 0) factor = extents / weightedExtents;
    }
    double p = mainAxisOffset(box, c.axis, c.mainAxisAlign, used, c.availableMain) + content.mainPos;
    for (QVWidget* w = walk.visibleFrom(walk.first); w; w = walk.visibleFrom(walk.next(w))) {
        const uint32_t g = rotateGravity(w->getGravity(), c.axis);
        ChildAxisSizes s = askChild(w, c, g, c.childConstraint);
        double extent = animation.extentOf(w);
        if (weighted && childMayGrow(c, g)) extent *= childLayoutValue(w, c.gapDrag) * factor;
        const int32_t mainPos = roundHalfAway(p);
        const int32_t mainSize = std::max(roundHalfAway(p + extent) - mainPos - c.spacing, 0);
        askDependentCross(w, s, mainSize, c, g, nullptr);
        placeChild(w, s, mainPos, mainSize, content, c, g, nullptr);
        p += extent;
    }
}

} // namespace qv
