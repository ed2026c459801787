// The box layout: settings, layout pass, scrolling, wheel and painting.
#include "ui/core/box_layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "render/draw_list.h"
#include "ui/core/gap_drag.h"
#include "ui/core/layout_animation.h"
#include "ui/style/computed_style.h"

namespace qv {

namespace {

constexpr QVID kClassAxisX("axis-x");
constexpr QVID kClassAxisY("axis-y");
constexpr QVID kClassGapDrag("gap-drag");

int32_t clampSize(int32_t v) {
    return std::clamp(v, 0, kUnconstrained);
}

AxisRect toAxisRect(const jx::Rect& r, int32_t axis) {
    if (axis == 0) return {r.x, r.y, r.width, r.height};
    return {r.y, r.x, r.height, r.width};
}

} // namespace

QVBoxLayout::QVBoxLayout(int32_t axis) {
    flags2 = (flags2 & ~kGravityMask) | (15u << kGravityShift);
    flags2 |= kSubclassOption;
    axis = axis == kAxisY ? kAxisY : kAxisX;
    boxFlags = (uint32_t(kDistributeGravity) << kDistributionShift) | kPaintSpaces |
               (uint32_t(axis) << kAxisShift) | kLayoutDirty;
    addClass(axis == kAxisX ? kClassAxisX : kClassAxisY);
    writeFlowDirection();
}

namespace {
std::atomic<PropertyTableSource> boxTableSource{nullptr};
} // namespace
void setBoxLayoutPropertyTableSource(PropertyTableSource source) {
    boxTableSource.store(source);
}
PropertyTable* QVBoxLayout::getProperties() {
    const PropertyTableSource source = boxTableSource.load();
    return source ? source() : QVWidget::getProperties();
}

QVBoxLayout::~QVBoxLayout() {
    gapBoxDestroyed(this);
    stopLayoutAnimation();
}

WidgetAnimationLayout* QVBoxLayout::ensureLayoutAnimation(AnimationManager* manager) {
    if (layoutAnimation) return layoutAnimation;
    if (!manager) manager = animationManagerIfAny();
    if (!manager) return nullptr;
    layoutAnimationManager_ = manager;
    layoutAnimation = new WidgetAnimationLayout(this, *manager);
    // Each track stretches it to run on a while after the track's end;
    // when it finishes the box lays out statically again.
    manager->startAnimation(layoutAnimation, 1, WidgetAnimationLayout::kLingerSeconds);
    return layoutAnimation;
}

void QVBoxLayout::stopLayoutAnimation() {
    WidgetAnimationLayout* a = layoutAnimation;
    if (!a) return;
    layoutAnimation = nullptr;
    if (layoutAnimationManager_)
        layoutAnimationManager_->abort(a, true);
    else
        AnimationManager::abortAnywhere(a);
}

void QVBoxLayout::setLayoutAnimationRunning(bool paused) {
    if (!layoutAnimation) return;
    if (paused)
        layoutAnimation->pause();
    else
        layoutAnimation->resume();
}

double QVBoxLayout::getChildAnimationProgress(const QVWidget* child) const {
    bool removing = false;
    double progress = 1.0;
    if (layoutAnimation) layoutAnimation->getChildProgressAndRemoving(child, removing, progress);
    return progress;
}

bool QVBoxLayout::getChildAnimationState(const QVWidget* child, WidgetAnimationLayout::State& state) const {
    state = WidgetAnimationLayout::State{};
    if (!layoutAnimation) return false;
    state = layoutAnimation->getChildState(child);
    return true;
}

bool QVBoxLayout::getAnimatedChildRect(const QVWidget* child, bool& removing) const {
    double progress = 1.0;
    removing = false;
    return layoutAnimation && layoutAnimation->getChildProgressAndRemoving(child, removing, progress);
}

void QVBoxLayout::showChildAnimated(QVWidget* child, bool startCollapsed, int32_t easing, double duration) {
    if (!child || child->parent != this) return;
    AnimationManager* manager = layoutAnimationManager_ ? layoutAnimationManager_ : animationManagerIfAny();
    // With animations suppressed the child leaves a running animation and shows at once.
    if ((!manager && !layoutAnimation) || (manager && manager->instantDepth() > 0)) {
        cancelChildAnimation(child);
        child->setVisibility(kVisible);
        return;
    }
    const bool wasGone = child->getVisibility() == kGone;
    const bool created = !layoutAnimation;
    if (!ensureLayoutAnimation(manager)) return;
    child->setVisibility(kVisible);
    layoutAnimation->animateChild(child, duration, easing, false, wasGone || created || startCollapsed,
                                  WidgetAnimationLayout::kEndNone);
    invalidateLayout(3, true);
}

void QVBoxLayout::animateChildVisibility(QVWidget* child, int32_t endAction, int32_t easing,
                                         double duration) {
    if (!child || child->parent != this) return;
    AnimationManager* manager = layoutAnimationManager_ ? layoutAnimationManager_ : animationManagerIfAny();
    if (manager && manager->instantDepth() == 0 && child->getVisibility() != kGone &&
        ensureLayoutAnimation(manager)) {
        layoutAnimation->animateChild(child, duration, easing, true, false, endAction);
        invalidateLayout(3, true);
        return;
    }
    cancelChildAnimation(child);
    if (endAction != WidgetAnimationLayout::kEndRemove) child->setVisibility(kGone);
    if (endAction == WidgetAnimationLayout::kEndRemove) WidgetAnimations::removeAfterAnimations(child);
    if (endAction == WidgetAnimationLayout::kEndDelete) WidgetAnimations::deleteAfterAnimations(child);
}

void QVBoxLayout::cancelChildAnimation(QVWidget* child) {
    if (!layoutAnimation) return;
    layoutAnimation->cancelChild(child);
    if (layoutAnimation->getActiveTrackCount() == 0) stopLayoutAnimation();
}

int32_t QVBoxLayout::hitTest(WidgetPoint point, bool touch) {
    if (gapHitTest(this, point, touch)) return 2;
    return QVWidgetArrayBased::hitTest(point, touch);
}

CursorInfo QVBoxLayout::getCursor() {
    int32_t kind = 0;
    if (gapCursor(this, kind)) return {kind, nullptr};
    return QVWidgetArrayBased::getCursor();
}

QVID QVBoxLayout::getCssTypeId(QVID& out) {
    out = QVID("QVBoxLayout");
    return out;
}

jx::ImmutableString& QVBoxLayout::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVBoxLayout");
    return out;
}

void QVBoxLayout::setField(uint32_t shift, uint32_t mask, int32_t value, int32_t level) {
    const uint32_t v = uint32_t(value) & mask;
    if (((boxFlags >> shift) & mask) == v) return;
    boxFlags = (boxFlags & ~(mask << shift)) | (v << shift);
    invalidateLayout(level, true);
}

void QVBoxLayout::setBit(uint32_t bit, bool on, int32_t level) {
    if (((boxFlags & bit) != 0) == on) return;
    boxFlags = on ? (boxFlags | bit) : (boxFlags & ~bit);
    if (level == 0)
        invalidate();
    else
        invalidateLayout(level, true);
}

void QVBoxLayout::writeFlowDirection() {
    const uint32_t dir = (getAxis() == kAxisX ? 1u : 3u) + (getReverseOrder() ? 1u : 0u);
    flags2 = (flags2 & ~kFlowDirectionMask) | (dir << kFlowDirectionShift);
}

void QVBoxLayout::setReverseOrder(bool on) {
    if (getReverseOrder() == on) return;
    setBit(kReverseOrder, on, 2);
    writeFlowDirection();
}

void QVBoxLayout::setSpacing(int32_t spacing) {
    if (spacing == kUnsetLength) {
        if (!(boxFlags & kExplicitSpacing)) return;
        boxFlags &= ~kExplicitSpacing;
        invalidateLayout(3, true);
        return;
    }
    if ((boxFlags & kExplicitSpacing) && explicitSpacing == spacing) return;
    boxFlags |= kExplicitSpacing;
    explicitSpacing = spacing;
    invalidateLayout(3, true);
}

int32_t QVBoxLayout::getEffectiveSpacing() const {
    if (boxFlags & kExplicitSpacing) return explicitSpacing;
    const int32_t gap = getAxis() == kAxisX ? getStyleColumnGap() : getStyleRowGap();
    if (gap != kUnsetLength) return gap;
    return int32_t(std::lround(double(getStyleDefaults().spacing) * double(scale)));
}

void QVBoxLayout::setAxis(int32_t axis) {
    axis &= 3;
    if (axis == getAxis()) return;
    boxFlags = (boxFlags & ~(3u << kAxisShift)) | (uint32_t(axis) << kAxisShift);
    removeClass(axis == kAxisX ? kClassAxisY : kClassAxisX);
    addClass(axis == kAxisX ? kClassAxisX : kClassAxisY);
    invalidateLayout(3, true);
    writeFlowDirection();
}

void QVBoxLayout::seedLayoutValue(QVWidget* child) {
    const int32_t mode = getDragResize();
    const double seed = mode == kGapDragAdaptive ? 1.0 : 0.0;
    if (layoutAnimation && child->parent == this) {
        if (!layoutAnimation->hasTrack(child)) layoutAnimation->onChildInserted(child, seed);
        return;
    }
    if (mode != kGapDragOff) child->parentData.setDouble(seed);
}

void QVBoxLayout::setDragResize(int32_t mode) {
    mode &= 3;
    const int32_t old = getDragResize();
    if (mode == old) return;
    boxFlags = (boxFlags & ~(3u << kGapDragShift)) | (uint32_t(mode) << kGapDragShift);
    invalidateLayout(3, true);
    if ((old == kGapDragOff) != (mode == kGapDragOff)) {
        if (mode == kGapDragOff)
            removeClass(kClassGapDrag);
        else
            addClass(kClassGapDrag);
    }
    const double seed = mode == kGapDragAdaptive ? 1.0 : 0.0;
    if (layoutAnimation) {
        layoutAnimation->setAllLayoutValues(seed);
        return;
    }
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) c->parentData.setDouble(seed);
}

void QVBoxLayout::setChildLayoutValue(QVWidget* child, double value) {
    if (!child || child->parent != this) return;
    if (layoutAnimation) {
        if (layoutAnimation->setChildLayoutValue(child, value)) invalidateLayout(3, true);
        return;
    }
    double current = 0;
    if (child->parentData.tryGetDouble(current) && current == value) return;
    child->parentData.setDouble(value);
    invalidateLayout(3, true);
}

double QVBoxLayout::getChildWeight(const QVWidget* child) const {
    if (!child || getDragResize() == kGapDragOff) return 0;
    return childLayoutValue(child, getDragResize());
}

void QVBoxLayout::setScrollOffset(int32_t offset, bool clamp) {
    if (clamp) offset = std::clamp(offset, 0, std::max(scrollLimit, 0));
    if (offset == scrollOffset) return;
    const int32_t old = scrollOffset;
    scrollOffset = offset;
    invalidate();
    onScrollChanged(getAxis() == kAxisX ? WidgetPoint{old, 0} : WidgetPoint{0, old});
}

BoxChildWalk QVBoxLayout::childWalk() const {
    return {getReverseOrder() ? lastChild() : firstChild(), getReverseOrder()};
}

QVWidget* QVBoxLayout::firstVisibleChild() const {
    const BoxChildWalk walk = childWalk();
    return walk.visibleFrom(walk.first);
}

QVWidget* QVBoxLayout::nextVisibleChild(const QVWidget* child) const {
    if (!child || child->parent != this) return nullptr;
    const BoxChildWalk walk = childWalk();
    return walk.visibleFrom(walk.next(const_cast<QVWidget*>(child)));
}

QVWidget* QVBoxLayout::previousVisibleChild(const QVWidget* child) const {
    if (!child || child->parent != this) return nullptr;
    const BoxChildWalk back{nullptr, !getReverseOrder()};
    return back.visibleFrom(back.next(const_cast<QVWidget*>(child)));
}

void QVBoxLayout::layoutWithSize(int32_t, int32_t) {
    if (!(boxFlags & kLayoutDirty)) return;
    boxFlags &= ~kLayoutDirty;
    const int32_t axis = getAxis();
    const AxisRect content = toAxisRect(getContentRect(), axis);
    BoxLayoutContext context;
    buildLayoutContext(context, this);
    if (layoutAnimation && !layoutAnimation->isRunning()) stopLayoutAnimation();
    int32_t used;
    if (layoutAnimation) {
        used = roundHalfAway(layoutAnimation->layoutStep(context));
        distributeChildrenAnimated(this, content, context, used, *layoutAnimation);
    } else {
        BoxLayoutTotals totals;
        const BoxChildWalk walk = childWalk();
        measureChildren(walk, context, totals);
        used = distributeChildren(walk, this, content, context, totals);
    }

    const int32_t limit = std::max(used - content.mainSize, 0);
    int32_t offset = scrollOffset;
    if (used >= 0 && content.mainSize >= 0) {
        switch (getOverflow()) {
        case kOverflowScroll:
            break;
        case kOverflowScrollEnd:
            offset = limit - (scrollLimit - scrollOffset);
            break;
        case kOverflowClipEnd:
            offset = limit;
            break;
        default:
            offset = 0;
            break;
        }
    }
    scrollLimit = limit;
    setScrollOffset(offset, true);
}

void QVBoxLayout::relayoutAtSize() {
    layoutWithSize(clampSize(rect.width), clampSize(rect.height));
}

void QVBoxLayout::layoutChildren(LayoutPassContext&, bool, bool) {
    relayoutAtSize();
    gapLayoutStep(this);
}

int32_t QVBoxLayout::onLayoutInvalidated(int32_t level) {
    if (level > 1) boxFlags |= kLayoutDirty;
    return QVWidget::onLayoutInvalidated(level);
}

void QVBoxLayout::onResized(WidgetSize) {
    boxFlags |= kLayoutDirty;
}

void QVBoxLayout::onContentRectChanged(const jx::Rect&) {
    if (!(boxFlags & kExplicitSpacing)) invalidateLayout(3, false);
}

void QVBoxLayout::placeChildByGravity(QVWidget*, const ResourceNode*) {}

void QVBoxLayout::onInflate(const ResourceNode* info) {
    if (info && boxAttributesHook) boxAttributesHook(*this, *info);
    QVWidgetArrayBased::onInflate(info);
}

bool QVBoxLayout::isLayoutContainer(QVWidget*) {
    return true;
}

WidgetPoint QVBoxLayout::getChildTranslation() const {
    int32_t t = 0;
    switch (getOverflow()) {
    case kOverflowScroll:
    case kOverflowScrollEnd:
        t = -scrollOffset;
        break;
    case kOverflowClipEnd:
        t = -scrollLimit;
        break;
    default:
        break;
    }
    return getAxis() == kAxisX ? WidgetPoint{t, 0} : WidgetPoint{0, t};
}

ScrollInfo QVBoxLayout::getScrollInfo() {
    ScrollInfo info;
    int64_t mn = 0, mx = 0, pos = 0;
    switch (getOverflow()) {
    case kOverflowScroll:
    case kOverflowScrollEnd:
        mx = scrollLimit, pos = scrollOffset;
        break;
    case kOverflowClipEnd:
        mn = mx = pos = scrollLimit;
        break;
    default:
        break;
    }
    if (getAxis() == kAxisX)
        info.xMin = mn, info.xMax = mx, info.x = pos;
    else
        info.yMin = mn, info.yMax = mx, info.y = pos;
    return info;
}

void QVBoxLayout::scrollTo(WidgetPoint offset, bool clamp) {
    // Without clamping a kinetic scroller may pull the content past its ends.
    setScrollOffset(getAxis() == kAxisX ? offset.x : offset.y, clamp);
}

void QVBoxLayout::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    out = PreferredSize{};
    auto reduce = [](int32_t a, int32_t pad) {
        return a >= kUnconstrained ? kUnconstrained : clampSize(a - pad);
    };
    const int32_t aw = reduce(available.width, padding[0] + padding[2]);
    const int32_t ah = reduce(available.height, padding[1] + padding[3]);
    BoxLayoutContext c;
    buildLayoutContext(c, this);
    c.childConstraint = {uint16_t(aw), uint16_t(ah)};
    c.availableMain = c.axis == kAxisX ? aw : ah;
    BoxLayoutTotals t;
    const BoxChildWalk walk = childWalk();
    if (layoutAnimation)
        measureChildrenAnimated(walk, *layoutAnimation, c, t);
    else
        measureChildren(walk, c, t);
    if ((t.dependencyFlags & 2u) && c.availableMain < kUnconstrained) remeasureDependentCross(walk, c, t);
    const int32_t mainMin = c.squeeze ? 0 : t.sumMin;
    const int32_t mainMax = getIgnoreMaxMain() ? std::max(t.sumPref, kUnlimitedSize) : t.sumMax;
    const int32_t crossMax =
        getIgnoreMaxCross() ? std::max(t.maxCrossPref, kUnlimitedSize) : t.maxCrossReported;
    uint32_t dep = t.dependencyFlags;
    if (c.axis == kAxisY) {
        out = {t.maxCrossMin, t.maxCrossPref, crossMax, mainMin, t.sumPref, mainMax, 0};
        dep = ((dep & 1u) << 1) | ((dep >> 1) & 1u);
    } else {
        out = {mainMin, t.sumPref, mainMax, t.maxCrossMin, t.maxCrossPref, crossMax, 0};
    }
    out.sizeDependency = int32_t(dep);
}

bool QVBoxLayout::onComputedStyleChanged(const css::ComputedStyle* style) {
    if (!style) return false;
    int32_t align;
    switch (style->textAlign) {
    case css::kKwLeft:
        align = kMainStart;
        break;
    case css::kKwCenter:
        align = kMainCenter;
        break;
    case css::kKwRight:
        align = kMainEnd;
        break;
    default:
        return false;
    }
    if (align == getMainAxisAlign()) return false;
    setMainAxisAlign(align);
    return true;
}

// ---- children ----

void QVBoxLayout::insertChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) {
    if (replacing_ || !child) {
        QVWidgetArrayBased::insertChild(child, relation, reference, info);
        return;
    }
    // While a layout animation runs the new child's value goes to its entry.
    if (!layoutAnimation) seedLayoutValue(child);
    QVWidgetArrayBased::insertChild(child, relation, reference, info);
    if (layoutAnimation && child->parent == this) seedLayoutValue(child);
}

void QVBoxLayout::removeChild(QVWidget* child, InvokeInfo info) {
    if (!replacing_ && layoutAnimation && child && child->parent == this)
        layoutAnimation->onChildRemoved(child);
    QVWidgetArrayBased::removeChild(child, info);
}

void QVBoxLayout::replaceChild(QVWidget* newChild, QVWidget* oldChild, InvokeInfo info) {
    if (!newChild || !oldChild || oldChild->parent != this || newChild == oldChild) {
        QVWidgetArrayBased::replaceChild(newChild, oldChild, info);
        return;
    }
    if (!layoutAnimation) {
        const jx::Variant kept = oldChild->parentData;
        QVWidgetArrayBased::replaceChild(newChild, oldChild, info);
        if (newChild->parent == this) newChild->parentData = kept;
        return;
    }
    // The new child takes over the old child's entry, and with it the
    // value the box keeps for it.
    if (newChild->parent == this) layoutAnimation->onChildRemoved(newChild);
    replacing_ = true;
    QVWidgetArrayBased::replaceChild(newChild, oldChild, info);
    replacing_ = false;
    if (newChild->parent == this && layoutAnimation) layoutAnimation->onChildReplaced(newChild, oldChild);
}

void QVBoxLayout::deleteAllChildren() {
    stopLayoutAnimation();
    QVWidgetArrayBased::deleteAllChildren();
}
void QVBoxLayout::removeAllChildren() {
    stopLayoutAnimation();
    QVWidgetArrayBased::removeAllChildren();
}

// ---- wheel ----

bool QVBoxLayout::onEvent(WidgetEvent& event) {
    if (gapDragEvent(this, event)) return true;
    if (event.type != kEventWheel) return false;
    float ax = event.wheelX, ay = event.wheelY;
    if (event.modifiers == kModShift)
        std::swap(ax, ay);
    else if (event.modifiers != 0)
        return false;
    const ScrollInfo s = getScrollInfo();
    auto canMove = [](float amount, int64_t pos, int64_t mn, int64_t mx) {
        return (amount > 0 && pos < mx) || (amount < 0 && pos > mn);
    };
    if (!canMove(ax, s.x, s.xMin, s.xMax) && !canMove(ay, s.y, s.yMin, s.yMax)) return false;
    const jx::Rect content = getContentRect();
    const WidgetPoint delta = computeWheelScrollDelta(this, ax, ay, {content.width, content.height});
    return scrollByDelta(this, delta, double(ax), double(ay));
}

// ---- painting ----

void QVBoxLayout::onPaintChildren(DrawList& painter, PaintProps& props) {
    if (scrollLimit == 0) {
        paintSpaces(painter, props, props.firstChild ? props.firstChild : firstChild());
        QVWidget::onPaintChildren(painter, props);
        paintGapHighlight(this, painter);
        return;
    }
    const int32_t overflow = getOverflow();
    if (overflow == kOverflowScroll || overflow == kOverflowScrollEnd) {
        const jx::Rect band =
            computeOverscrollBand({0, 0, rect.width, rect.height}, getAxis(), scrollOffset, scrollLimit);
        if (band.width > 0 && band.height > 0 && (props.backgroundColor >> 24) != 0 &&
            !props.backgroundPainted)
            painter.fillRectInt(band, props.backgroundColor);
    }
    const int32_t e = int32_t(std::lround(96.0 * double(scale)));
    const bool x = getAxis() == kAxisX;
    jx::Rect clip{0, 0, rect.width, rect.height};
    const int32_t startWiden = scrollOffset == 0 ? e : 0;
    const int32_t endWiden = scrollOffset == scrollLimit ? e : 0;
    if (x) {
        clip = {clip.x - startWiden, clip.y - e, clip.width + startWiden + endWiden, clip.height + 2 * e};
    } else {
        clip = {clip.x - e, clip.y - startWiden, clip.width + 2 * e, clip.height + startWiden + endWiden};
    }
    if (clip.width <= 0 || clip.height <= 0) return;
    painter.save();
    painter.clipRectInt(clip);
    paintSpaces(painter, props, props.firstChild ? props.firstChild : firstChild());
    QVWidget::onPaintChildren(painter, props);
    paintGapHighlight(this, painter);
    if (getOverflowFadeout()) {
        const css::ComputedStyle* style = getComputedStyle();
        if (style) {
            const float fade = style->scrollFadeSize >= 0 ? style->scrollFadeSize : 8.0f;
            const int32_t size = int32_t(std::lround(double(fade) * scale));
            const uint32_t colour = style->scrollFadeColorSet ? style->scrollFadeColor : 0x96000000u;
            jx::Rect bands[4];
            computeEdgeShadowRects({0, 0, rect.width, rect.height}, getScrollInfo(), size, bands);
            paintEdgeShadowBands(painter, bands, colour);
        }
    }
    painter.restore();
}

void QVBoxLayout::paintSpaces(DrawList& painter, PaintProps&, QVWidget* firstToPaint) {
    const int32_t spacing = getEffectiveSpacing();
    if (!getPaintSpaces() || spacing <= 0) return;
    const bool x = getAxis() == kAxisX;
    // A draggable gap shows its rest look.
    const uint32_t restMask = 0x20u | 0x80u | 0x4000u | 0x10000u;
    const css::ComputedStyle* style = getDragResize() != kGapDragOff
                                          ? getComputedStyleForState(widgetState & ~restMask)
                                          : getComputedStyle();
    const StyleRule rule = scaledStyleRule(style, x ? 0 : 1, scale);
    if (rule.thickness <= 0) return;
    const uint32_t colour = rule.colour;
    const int32_t t = std::min(rule.thickness, spacing);
    const jx::Rect content = getContentRect();
    const WidgetPoint tr = getChildTranslation();
    const int32_t visibleEnd = (x ? rect.width : rect.height) - (x ? tr.x : tr.y);
    painter.save();
    painter.translateInt(tr.x, tr.y);
    const BoxChildWalk walk = childWalk();
    for (QVWidget* c = walk.visibleFrom(firstToPaint); c; c = nextVisibleChild(c)) {
        QVWidget* following = nextVisibleChild(c);
        if (!following) break;
        const int32_t begin = x ? c->rect.x : c->rect.y;
        if (begin > visibleEnd) break;
        const int32_t end = x ? c->rect.x + c->rect.width : c->rect.y + c->rect.height;
        const int32_t at = end + (spacing - t) / 2;
        const jx::Rect r =
            x ? jx::Rect{at, content.y, t, content.height} : jx::Rect{content.x, at, content.width, t};
        painter.fillRectInt(r, colour);
    }
    painter.restore();
}

void QVBoxLayout::paintEdgeShadowBands(DrawList& painter, const jx::Rect bands[4], uint32_t colour) {
    if ((colour >> 24) == 0) return;
    const uint32_t clear = colour & 0x00FFFFFFu;
    if (bands[0].width > 0) painter.fillRectCornerColorsInt(bands[0], colour, clear, clear, colour);
    if (bands[1].width > 0) painter.fillRectCornerColorsInt(bands[1], clear, colour, colour, clear);
    if (bands[2].height > 0) painter.fillRectCornerColorsInt(bands[2], colour, colour, clear, clear);
    if (bands[3].height > 0) painter.fillRectCornerColorsInt(bands[3], clear, clear, colour, colour);
}

jx::Rect QVBoxLayout::computeOverscrollBand(const jx::Rect& box, int32_t axis, int32_t offset,
                                            int32_t limit) {
    const bool x = axis == kAxisX;
    const int32_t extent = x ? box.width : box.height;
    int32_t from = 0, width = 0;
    if (offset < 0) {
        width = std::min(-offset, extent);
    } else if (offset > limit) {
        width = std::min(offset - limit, extent);
        from = extent - width;
    }
    if (width <= 0) return {};
    return x ? jx::Rect{box.x + from, box.y, width, box.height}
             : jx::Rect{box.x, box.y + from, box.width, width};
}

void QVBoxLayout::computeEdgeShadowRects(const jx::Rect& box, const ScrollInfo& range, int32_t size,
                                         jx::Rect out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = jx::Rect{};
    if (box.width <= 0 || box.height <= 0 || size <= 0) return;
    auto bands = [size](int64_t mn, int64_t mx, int64_t pos, int32_t extent, int32_t& a, int32_t& b) {
        a = b = 0;
        if (!(mn < mx)) return;
        a = int32_t(std::clamp<int64_t>(std::min<int64_t>(pos - mn, size), 0, size));
        b = int32_t(std::clamp<int64_t>(std::min<int64_t>(mx - pos, size), 0, size));
        if (a + b > extent) {
            a = extent / 2;
            b = extent - a;
        }
    };
    int32_t xs, xe, ys, ye;
    bands(range.xMin, range.xMax, range.x, box.width, xs, xe);
    bands(range.yMin, range.yMax, range.y, box.height, ys, ye);
    out[0] = {box.x, box.y, xs, box.height};
    out[1] = {box.x + box.width - xe, box.y, xe, box.height};
    out[2] = {box.x + xs, box.y, box.width - xs - xe, ys};
    out[3] = {box.x + xs, box.y + box.height - ye, box.width - xs - xe, ye};
    if (ys == 0) out[2] = jx::Rect{};
    if (ye == 0) out[3] = jx::Rect{};
}

} // namespace qv
