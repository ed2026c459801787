/*
 * Opens and closes one content widget, keeping the content at its full length while the container
 * around it shrinks. A change of value, invert, mode or parent ends in applyToggleState, which
 * either sets the final state at once, hands the drawer to the parent box's layout animation, or
 * starts a self-animation that moves progress_ and requests a layout on every step. placeContent
 * then sizes the content and records its open length in fullSize_. A self-animated drawer derives
 * its shift and clip from fullSize_ and progress_. placeContent works only while remeasure_ is
 * set, so code that changes what the placement depends on must set that flag first.
 */
#include "ui/widgets/toggle_container.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/animation_manager.h"
#include "base/ui_config.h"
#include "render/draw_list.h"
#include "ui/core/box_layout.h"
#include "ui/core/layout_animation.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

// A full layout request: the sizes of every ancestor are measured again.
constexpr int32_t kFullLayout = 3;
// Slack added on the sides where a clip should not cut, so content may still draw past the
// container there.
constexpr int32_t kClipReach = 10000;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast because
// converting an out-of-range double to an integer is undefined.
int32_t roundAway(double v) {
    const double r = std::round(v);
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp(r, lo, hi));
}

// A negative length, as when padding exceeds the box, becomes 0; a bare cast would wrap -4 to
// 65532.
uint16_t offered(int32_t length) {
    return uint16_t(std::clamp(length, 0, kUnconstrained));
}

// A missing manager counts as instant, so applyToggleState may use the manager pointer once this
// has returned false.
bool instantNow(const AnimationManager* manager) {
    return !manager || manager->instantDepth() > 0;
}

} // namespace

// The self-animation of a drawer: moves the open fraction and lays the
// container out every frame; a completed run settles the final state.
class ToggleDrawerAnimation : public WidgetAnimationCallback {
public:
    explicit ToggleDrawerAnimation(QVToggleContainer* c)
        : WidgetAnimationCallback(c,
                                  [c](WidgetAnimationCallback*, double t) {
                                      // from_ need not be an end state: closing from 0.4 to 0
                                      // gives 0.2 at t = 0.5. An easing that passes 1 carries
                                      // progress_ beyond the range, so opening from 0 with t = 1.1
                                      // gives 1.1.
                                      c->progress_ = c->from_ + float(t) * (c->to_ - c->from_);
                                      c->invalidateLayout(kFullLayout, true);
                                  }),
          container_(c) {}
    // An aborted run settles nothing, because applyToggleState aborts the old run just before it
    // continues from the progress reached. container_ is a raw pointer, used here only while
    // target is still set.
    void onAnimationStop(bool aborted) override {
        if (!aborted && target) container_->finishDrawerAnimation();
    }

private:
    QVToggleContainer* container_;
};

QV_CSS_TYPE_NAMED(QVToggleContainer)

QVToggleContainer::QVToggleContainer() = default;

// A running animation holds this container as a raw pointer, so it has to end before the container
// goes away.
QVToggleContainer::~QVToggleContainer() {
    WidgetAnimations::abortAnimationsOf(this, nullptr);
}

uint32_t QVToggleContainer::getValueType(QVID) const {
    return 3;
}

QVBoxLayout* QVToggleContainer::parentBox() const {
    return jx::typedObjectCast<QVBoxLayout>(parent);
}

// True only for a drawer whose collapsing axis is the box's own axis: a top drawer in a vertical
// box qualifies, a left drawer in the same box animates itself.
void QVToggleContainer::updateLayoutAnimated() {
    const QVBoxLayout* box = parentBox();
    layoutAnimated_ = isDrawer(mode_) && box && (box->getAxis() == QVBoxLayout::kAxisX) == alongX(mode_);
}

// A duration of 0 or less means not set. The thread's config supplies the default, or a freshly
// built UIConfig when the thread has none.
double QVToggleContainer::effectiveDuration() const {
    if (duration_ > 0.0f) return duration_;
    const UIConfig* config = threadUIConfig();
    return config ? config->toggleContainerDefaultAnimationDuration
                  : UIConfig{}.toggleContainerDefaultAnimationDuration;
}

int32_t QVToggleContainer::effectiveEasing() const {
    if (easing_ != 0) return easing_;
    const UIConfig* config = threadUIConfig();
    return int32_t(config ? config->toggleContainerDefaultEasing : UIConfig{}.toggleContainerDefaultEasing);
}

// Modes other than drawers report 1 even while hidden. For a layout-animated drawer progress_ is
// not the measure; the box is asked, except when the container is gone.
double QVToggleContainer::getToggleProgress() const {
    if (!isDrawer(mode_)) return 1.0;
    if (!layoutAnimated_) return progress_;
    if (getVisibility() == kGone) return 0.0;
    const QVBoxLayout* box = parentBox();
    return box ? box->getChildAnimationProgress(this) : 1.0;
}

// Any nonzero value is stored as 1, so setValue(5) on an open toggle returns early and sends no
// event. The state is applied before the event, so handlers see the new one.
void QVToggleContainer::setValue(int32_t value) {
    const int32_t v = value != 0 ? 1 : 0;
    if (v == value_) return;
    value_ = v;
    applyToggleState();
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

// The stored value stays the same, so no change event is sent.
void QVToggleContainer::setInvert(bool invert) {
    if (invert == invert_) return;
    invert_ = invert;
    applyToggleState();
}

// The clip is worked out while painting and has no part in the size, so a repaint is enough.
void QVToggleContainer::setAlwaysClip(bool on) {
    if (on == alwaysClip_) return;
    alwaysClip_ = on;
    if (isDrawer(mode_)) invalidate();
}

void QVToggleContainer::setToggle(int32_t mode) {
    if (mode == mode_ || mode < kNothing || mode > kDrawerBottom) return;
    // Running animations are settled while mode_ still names the old mode, since placement reads
    // the axis from it.
    WidgetAnimations::finishAnimationsOf(this);
    if (QVBoxLayout* box = parentBox()) box->cancelChildAnimation(this);
    // Outside the drawer modes applyToggleState leaves visibility alone, so a drawer that is gone
    // has to be brought back here.
    if (isDrawer(mode_) && !isDrawer(mode) && !isShown() && getVisibility() == kGone) setVisibility(kVisible);
    mode_ = mode;
    progress_ = isShown() ? 1.0f : 0.0f;
    // Within this pair applyToggleState takes its immediate branches, so the new mode appears in
    // its final state. Each begin needs its matching end.
    beginInstantAnimations(true);
    updateLayoutAnimated();
    remeasure_ = true;
    placeContent();
    applyToggleState();
    invalidateLayout(kFullLayout, true);
    endInstantAnimations();
}

void QVToggleContainer::applyToggleState() {
    // Worked out again on each call, because the parent or its axis may have changed since the
    // last one.
    updateLayoutAnimated();
    const bool hidden = !isShown();
    flags = hidden ? (flags | kIgnoreInput) : (flags & ~kIgnoreInput);
    AnimationManager* manager = animationManagerIfAny();
    if (layoutAnimated_) {
        QVBoxLayout* box = parentBox();
        // After the cancel, control falls through to the end of the method, where the final
        // visibility is set.
        if (instantNow(manager)) {
            box->cancelChildAnimation(this);
        } else {
            if (hidden && getVisibility() == kGone) return;
            // The content is placed before the box starts to resize the container, so its open
            // length is known. The container is made visible for closing too, otherwise the
            // collapse could not be seen.
            remeasure_ = true;
            placeContent();
            setVisibility(kVisible);
            if (hidden)
                box->animateChildVisibility(this, WidgetAnimationLayout::kEndNone, effectiveEasing(),
                                            effectiveDuration());
            else
                box->showChildAnimated(this, false, effectiveEasing(), effectiveDuration());
            return;
        }
    } else if (mode_ == kNothing) {
        return;
    } else if (mode_ == kEnabled) {
        setStateBits(kStateDisabled, hidden);
        return;
    } else if (mode_ == kOpacity) {
        setOpacity(hidden ? 0.0f : 1.0f);
        return;
    } else {
        // Aborting instead of finishing keeps progress_ where it is: a close interrupted at 0.4
        // reopens from 0.4 to 1. The new run still takes the full duration.
        WidgetAnimations::abortAnimationsOf(this, nullptr);
        if (!instantNow(manager) && parent) {
            setVisibility(kVisible);
            remeasure_ = true;
            placeContent();
            from_ = progress_;
            to_ = hidden ? 0.0f : 1.0f;
            manager->startAnimation(new ToggleDrawerAnimation(this), effectiveEasing(), effectiveDuration());
            return;
        }
        progress_ = hidden ? 0.0f : 1.0f;
    }
    setVisibility(hidden ? kGone : kVisible);
    remeasure_ = true;
    placeContent();
}

// Sets progress_ to exactly 0 or 1, whatever the easing's last step left. A closed drawer ends up
// invisible, and with progress_ at 0 its preferred length scales to 0.
void QVToggleContainer::finishDrawerAnimation() {
    const bool shown = isShown();
    progress_ = shown ? 1.0f : 0.0f;
    remeasure_ = true;
    placeContent();
    setVisibility(shown ? kVisible : kInvisible);
    invalidateLayout(kFullLayout, true);
}

// The parent decides whether the box animates the drawer, so the state is applied again here,
// without animation.
void QVToggleContainer::onAddedToParent(InvokeInfo info) {
    QVWidget::onAddedToParent(info);
    if (info == 1) return;
    beginInstantAnimations(true);
    applyToggleState();
    endInstantAnimations();
}

void QVToggleContainer::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    remeasure_ = true;
    placeContent();
}

// Only levels above 1 discard the placement; a lower one leaves the content's rectangle as it was.
int32_t QVToggleContainer::onLayoutInvalidated(int32_t level) {
    if (level > 1) remeasure_ = true;
    return QVWidget::onLayoutInvalidated(level);
}

// The content gets its rectangle before the base class lays out what is inside it.
void QVToggleContainer::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    placeContent();
    QVWidget::layoutChildren(context, force, underTransform);
}

void QVToggleContainer::placeChildByGravity(QVWidget* child, const ResourceNode*) {
    if (child) child->setRectInMargins(getContentRect());
}

// With an empty rectangle remeasure_ stays set, so the work waits for a layout that has room, and
// fullSize_ keeps its last length while the drawer is closed.
void QVToggleContainer::placeContent() {
    if (!remeasure_ || rect.width <= 0 || rect.height <= 0) return;
    remeasure_ = false;
    QVWidget* content = firstChild();
    if (!content) {
        fullSize_ = 0;
        return;
    }
    jx::Rect r = getContentRect();
    // A reference into r: the helpers lengthen the content's rectangle by writing to it, and the
    // other side stays as it is.
    int32_t& length = alongX(mode_) ? r.width : r.height;
    if (isDrawer(mode_)) {
        QVBoxLayout* box = layoutAnimated_ ? parentBox() : nullptr;
        if (box)
            placeLayoutAnimated(box, r, length);
        else if (layoutAnimated_)
            fullSize_ = length;
        else
            placeSelfAnimated(content, r, length);
    }
    content->setRectInMargins(r);
}

void QVToggleContainer::placeLayoutAnimated(QVBoxLayout* box, jx::Rect&, int32_t& length) {
    const int32_t contentLength = length;
    if (fullSize_ <= 0 && box->layoutAnimation) {
        const WidgetAnimationLayout::State s = box->layoutAnimation->getChildState(this);
        if (s.targetExtent != WidgetAnimationLayout::kNoTarget) {
            const int32_t pad = alongX(mode_) ? padding[0] + padding[2] : padding[1] + padding[3];
            const int32_t target = roundAway(s.targetExtent) - pad - box->getEffectiveSpacing();
            if (target > 0 && target > contentLength) fullSize_ = target;
        }
    }
    const double p = box->getChildAnimationProgress(this);
    const bool moving = std::fabs(p - 1.0) >= 1e-10;
    if (moving && p >= 1.0)
        length = std::max(contentLength, roundAway(fullSize_ * p));
    else if (moving && fullSize_ >= contentLength)
        length = fullSize_;
    else
        fullSize_ = contentLength;
}

// Measures the content without a limit along the axis and keeps it at least as long as the
// container: preferred 80 in 30 gives 80. At progress 1.1 the content stretches to 88 while
// fullSize_ stays 80; storing 88 would make the next frame multiply an already stretched length.
void QVToggleContainer::placeSelfAnimated(QVWidget* content, jx::Rect& r, int32_t& length) {
    AvailableSize offer;
    if (alongX(mode_))
        offer = {uint16_t(kUnconstrained), offered(r.height)};
    else
        offer = {offered(r.width), uint16_t(kUnconstrained)};
    PreferredSize size;
    content->calculateLayoutConstraints(size, offer);
    const int32_t preferred = alongX(mode_) ? size.prefWidth : size.prefHeight;
    length = std::max(preferred, length);
    if (progress_ > 1.0f) {
        length = std::max(length, roundAway(std::max(preferred, fullSize_) * double(progress_)));
        fullSize_ = std::max(preferred, fullSize_);
    } else {
        fullSize_ = length;
    }
}

int32_t QVToggleContainer::paddedFull() const {
    const int32_t pad = alongX(mode_) ? padding[0] + padding[2] : padding[1] + padding[3];
    return pad + fullSize_;
}

// With a padded length of 100, progress 0.25 gives 25 and an overshoot of 1.1 gives 110.
int32_t QVToggleContainer::openLength() const {
    return roundAway(double(progress_) * paddedFull());
}

WidgetPoint QVToggleContainer::getChildTranslation() const {
    const QVWidget* content = firstChild();
    if (!content || !isDrawer(mode_)) return {};
    // Left and top drawers line up the far edges: content 100 wide in a box of 40 moves by -60.
    // Right and bottom ones need no shift, since the clip cuts their far end.
    if (layoutAnimated_) {
        const jx::Rect r = getContentRect(), c = content->getRect();
        if (mode_ == kDrawerLeft) return {std::min(r.x + r.width - (c.x + c.width), 0), 0};
        if (mode_ == kDrawerTop) return {0, std::min(r.y + r.height - (c.y + c.height), 0)};
        return {};
    }
    // With 25 of 100 open, a left drawer shifts by -75; the minimum with 0 stops an overshoot from
    // pulling it off its edge.
    const int32_t full = paddedFull(), m = openLength();
    switch (mode_) {
    case kDrawerLeft:
        return {std::min(m - full, 0), 0};
    case kDrawerTop:
        return {0, std::min(m - full, 0)};
    case kDrawerRight:
        return {rect.width - m, 0};
    default:
        return {0, rect.height - m};
    }
}

void QVToggleContainer::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget* content = firstChild();
    if (!isDrawer(mode_) || !content) {
        QVWidget::calculateContentPreferredSize(out, available);
        return;
    }
    // The unlimited marker passes unchanged; taking padding off it would turn it into an ordinary
    // length.
    const auto across = [](uint16_t offer, int32_t pad) {
        return offer >= kUnconstrained ? uint16_t(kUnconstrained) : offered(int32_t(offer) - pad);
    };
    AvailableSize offer;
    if (alongX(mode_))
        offer = {uint16_t(kUnconstrained), across(available.height, padding[1] + padding[3])};
    else
        offer = {across(available.width, padding[0] + padding[2]), uint16_t(kUnconstrained)};
    content->calculateLayoutConstraints(out, offer);
}

// The minimum and maximum shrink along with the preferred length, so neither holds a closing
// drawer open: 100 at progress 0.25 becomes 25. A layout-animated drawer is not scaled, as its box
// already sizes it.
void QVToggleContainer::calculatePreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget::calculatePreferredSize(out, available);
    if (layoutAnimated_ || !isDrawer(mode_)) return;
    const double p = progress_;
    const auto scale = [p](int32_t& v) { v = roundAway(v * p); };
    if (alongX(mode_)) {
        scale(out.minWidth), scale(out.prefWidth), scale(out.maxWidth);
    } else {
        scale(out.minHeight), scale(out.prefHeight), scale(out.maxHeight);
    }
}

void QVToggleContainer::onPaintChildren(DrawList& painter, PaintProps& props) {
    QVWidget* content = firstChild();
    if (!isDrawer(mode_) || !content) {
        QVWidget::onPaintChildren(painter, props);
        return;
    }
    const bool x = alongX(mode_);
    jx::Rect clip;
    bool clipped = false;
    if (!layoutAnimated_) {
        const int32_t full = paddedFull(), m = openLength(), length = x ? rect.width : rect.height;
        clipped = alwaysClip_ || progress_ != 1.0f || length < full;
        // The clip cuts only at the edge the drawer slides behind. For a right drawer of length
        // 100 with 25 open it starts at -9925 and is 10025 long, so it ends at exactly 100.
        const int32_t start = (mode_ == kDrawerLeft || mode_ == kDrawerTop) ? 0 : length - m - kClipReach;
        const int32_t cross = x ? rect.height : rect.width;
        clip = x ? jx::Rect{start, -kClipReach, m + kClipReach, cross + 2 * kClipReach}
                 : jx::Rect{-kClipReach, start, cross + 2 * kClipReach, m + kClipReach};
    } else {
        // Here both ends along the axis are cut, and only the cross direction stays open.
        const jx::Rect r = getContentRect(), c = content->getRect();
        clipped = alwaysClip_ || (x ? r.width < c.width : r.height < c.height);
        clip = x ? jx::Rect{r.x, r.y - kClipReach, r.width, r.height + 2 * kClipReach}
                 : jx::Rect{r.x - kClipReach, r.y, r.width + 2 * kClipReach, r.height};
    }
    painter.save();
    if (clipped) painter.clipRectInt(clip);
    QVWidget::onPaintChildren(painter, props);
    painter.restore();
}

} // namespace qv
