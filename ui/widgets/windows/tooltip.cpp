// QVTooltip: the text field, the placement beside the pointer or beside a
// rectangle, and the fades.
#include "ui/widgets/windows/tooltip.h"

#include <algorithm>

#include "base/animation_manager.h"
#include "base/font_face.h"
#include "base/ui_config.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/context_managers.h"

namespace qv {

namespace {

// Falls back to default-constructed settings while no widget context exists, so the placement and
// fade code can read the configuration without a check.
const UIConfig& config() {
    static const UIConfig kDefaults;
    const WidgetContext* c = WidgetContext::current();
    return c ? c->config : kDefaults;
}

int32_t clampSize(int32_t v) {
    return std::clamp(v, 0, 30000);
}

// Whole-pixel average character width: half the font size, 8 without a font.
int32_t averageCharWidth(QVEditField& field) {
    Font* font = field.getFont();
    if (!font || font->size() < 1.0f) return 8;
    // A size of 13 gives 6. A size between 1 and 2 would truncate to 0, and the floor of 1 keeps
    // the width limit in measure from collapsing to nothing.
    return std::max(1, int32_t(font->size() / 2.0f));
}

// Moves a box of the given size inside the root: 200 wide at x 700 in a root 800 wide ends at 600.
// A box larger than the root gets a limit of 0, so it starts at the left or top edge and runs over
// the far one.
jx::Rect clampInto(const QVWidget& root, int32_t x, int32_t y, WidgetSize size) {
    const jx::Rect& R = root.getRect();
    x = std::min(std::max(x, 0), std::max(R.width - size.width, 0));
    y = std::min(std::max(y, 0), std::max(R.height - size.height, 0));
    return {x, y, size.width, size.height};
}

} // namespace

QVTooltip::QVTooltip(QVWidget* target) : QVPopupWindow(target, 0) {
    {
        InstantAnimationScope instant;
        setSettings(kStayOnTop);
    }
    flags |= kIgnoreInput;
    field_.flags &= ~kFocusable;
    field_.flags |= kIgnoreInput;
    field_.setStyling(true);
    field_.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    field_.setReadOnly(true);
    field_.setMultiline(true);
    field_.setWrap(true);
    field_.setTightWrap(true);
    field_.setAdaptToContent(true);
}

QVTooltip::~QVTooltip() {
    if (manager) manager->forget(this);
    // The field is a member and dies before the base class does, so it has to leave the tree here
    // or the base would still hold it as a child.
    if (field_.parent) field_.parent->removeChild(&field_, 0);
}

QVID QVTooltip::getCssTypeId(QVID& out) {
    out = QVID("QVTooltip");
    return out;
}

jx::ImmutableString& QVTooltip::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVTooltip");
    return out;
}

void QVTooltip::setText(const jx::ImmutableString& text) {
    field_.setText(text);
    if (!text.empty() && field_.parent != this) {
        insertChild(&field_, 0, nullptr, 0);
        field_.setRect(getContentRect());
    } else if (text.empty() && field_.parent == this) {
        removeChild(&field_, 0);
    }
    // New text means a new size. The position is worked out again in the next layout pass that
    // finds a parent; until then the flag stays set.
    placementDirty = 1;
    invalidateLayout(3, true);
}

jx::ImmutableString QVTooltip::getText() const {
    return field_.getText();
}

void QVTooltip::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    if (field_.parent == this) field_.setRect(getContentRect());
    QVPopupWindow::layoutChildren(context, force, underTransform);
    if (placementDirty && parent) updatePlacement();
}

QVWidget* QVTooltip::targetRoot() const {
    QVWidget* t = getTarget();
    return t ? t->getRoot() : nullptr;
}

// With always set, the tooltip is taken out and inserted again even when it is already in the
// right root, which brings it back above its siblings. Without it, a tooltip in the right root
// keeps its place.
void QVTooltip::enterTargetRoot(bool always) {
    QVWidget* root = targetRoot();
    if (!root) return;
    if (!always && parent == root) return;
    if (parent) parent->removeChild(this, 0);
    adoptStyleContextOf(getTarget());
    InstantAnimationScope instant;
    root->insertChild(this, 0, nullptr, 0);
}

WidgetSize QVTooltip::measure(const QVWidget& root, int32_t offsetX) {
    const jx::Rect& R = root.getRect();
    const int32_t c = averageCharWidth(field_);
    // With a root 1000 wide, an offset of 10, 7 pixels per character and a wrap limit of 60
    // characters, the limit is min(980, 420) = 420. In a root 60 wide the floor of 8 characters
    // gives 56.
    int32_t maxW = std::min(std::max(R.width - 2 * offsetX, 8 * c), config().tooltipWrapChars * c);
    // Brings the limits into 0 to 30000, so the casts to uint16_t below cannot wrap.
    maxW = clampSize(maxW);
    const int32_t maxH = clampSize(R.height);
    PreferredSize p;
    calculateLayoutConstraints(p, AvailableSize{uint16_t(maxW), uint16_t(maxH)});
    return {std::min({R.width, p.prefWidth, maxW}), std::min(R.height, p.prefHeight)};
}

jx::Rect QVTooltip::placeAtPointer(WidgetPoint p) {
    QVWidget* root = targetRoot();
    if (!root) return {};
    const DpiScale dpi = root->getDpi();
    const int32_t ox = dpi.scaleLength(config().tooltipMargin[0]);
    const int32_t oy = dpi.scaleLength(config().tooltipMargin[1]);
    const WidgetSize s = measure(*root, ox);
    const int32_t H = root->getRect().height;
    // Goes above only when the tooltip does not fit below and there is more room above. In a root
    // 600 high with a margin of 20, a pointer at y 560 leaves 20 below, so a tooltip 50 high goes
    // to y 490.
    const bool above = H - oy - p.y < s.height && H - oy - p.y < p.y - oy;
    return clampInto(*root, p.x + ox, above ? p.y - oy - s.height : p.y + oy, s);
}

jx::Rect QVTooltip::placeAtRect(const jx::Rect& r, int32_t preferredSide, int32_t requestedGap) {
    QVWidget* root = targetRoot();
    if (!root) return {};
    const DpiScale dpi = root->getDpi();
    const int32_t ox = dpi.scaleLength(config().tooltipMargin[0]);
    const int32_t g = dpi.scaleLength(requestedGap < 0 ? config().tooltipAnchorGap : requestedGap);
    const WidgetSize s = measure(*root, ox);
    const int32_t spaceAbove = r.y - g;
    const int32_t spaceBelow = root->getRect().height - r.y - r.height - g;
    bool below;
    // A tie in room stays on the preferred side. With side 1, a gap of 4 and a rectangle at y 40,
    // 20 high, only 36 pixels are free above; a tooltip 50 high goes below to y 64 if there is
    // more room there.
    if (preferredSide == 1)
        below = spaceAbove < s.height && spaceAbove < spaceBelow;
    else
        below = spaceBelow >= s.height || spaceBelow >= spaceAbove;
    return clampInto(*root, r.x, below ? r.y + r.height + g : r.y - g - s.height, s);
}

bool QVTooltip::showAtPointer(WidgetPoint position) {
    pointer = position;
    placedAtRect = 0;
    if (!getTarget()) return false;
    enterTargetRoot(true);
    updatePlacement();
    animateShow();
    return true;
}

bool QVTooltip::showAtRect(const jx::Rect& rect, int32_t preferredSide, int32_t requestedGap) {
    if (!targetRoot()) return false;
    enterTargetRoot(false);
    // The request is stored, not just used, because a later text change places the tooltip again
    // from these values.
    anchorRect = rect;
    side = preferredSide;
    gap = requestedGap;
    placedAtRect = 1;
    updatePlacement();
    animateShow();
    return true;
}

void QVTooltip::updatePlacement() {
    // Cleared before the rectangle is set, so a layout pass started by that change does not place
    // the tooltip again.
    placementDirty = 0;
    if (!parent) return;
    setRectInMargins(placedAtRect ? placeAtRect(anchorRect, side, gap) : placeAtPointer(pointer));
}

bool QVTooltip::fade(bool opening) {
    AnimationManager* m = animationManagerIfAny();
    if (!m || m->instantDepth() > 0 || ownViewport()) return false;
    // Ends a fade still running on this tooltip, so that opening and closing do not both drive the
    // opacity.
    WidgetAnimations::abortAnimationsOf(this, WidgetAnimationOpacity::staticTypeId());
    auto* a = opening ? new WidgetAnimationOpacity(this, 0.001f, 1.0f, false)
                      : new WidgetAnimationOpacity(this, 1.0f, 0.001f, true);
    m->startAnimation(a, 3, config().tooltipAnimDuration);
    return true;
}

bool QVTooltip::animateShow() {
    return fade(true);
}

bool QVTooltip::animateHide() {
    return fade(false);
}

} // namespace qv
