/*
 * Builds a window's chrome, a title bar with label and buttons and a resize grip, out of member
 * widgets and keeps it in step with the window. A settings change goes through applyChrome; a
 * change of size or title position marks the layout dirty and goes through layoutChrome, which
 * also moves the content. Mouse events turn into edge drags, body drags, closing or maximising.
 * Maximising inside the widget tree leaves an invisible placeholder window at the old place, and
 * restoring reads position, gravity and settings back from it before deleting it.
 */
#include "ui/widgets/windows/window.h"

#include <algorithm>

#include "base/animation_manager.h"
#include "base/node_tree.h"
#include "base/process_services.h"
#include "render/draw_list.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"

namespace qv {

namespace {

constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
const QVID kClassActive("active");
const QVID kClassMaximize("maximize-btn");
const QVID kClassRestore("restore-btn");
constexpr uint32_t kStateActive = 0x400;

WidgetContext* ctx() {
    return WidgetContext::current();
}

const UIConfig* c_config() {
    WidgetContext* c = ctx();
    return c ? &c->config : nullptr;
}

// Starts a rectangle animation with an id; false while animations are instant.
bool animateRect(QVWidget* w, const jx::Rect& to, const char* id, int32_t easing, double duration) {
    AnimationManager* m = animationManagerIfAny();
    if (!m || m->instantDepth() > 0) return false;
    auto* a = new WidgetAnimationRect(w, w->getRect(), to);
    // onEvent compares this id when the animation stops; the restore id is what leads to
    // finishRestore.
    a->id = QVID(id);
    m->startAnimation(a, easing, duration);
    return true;
}

} // namespace

// Pins the size across the row to the preferred one, so the title bar is neither stretched nor
// squeezed in its thickness: the height for a horizontal title, the width for a vertical one.
void QVWindow::TitleLayout::calculatePreferredSize(PreferredSize& out, AvailableSize available) {
    QVBoxLayout::calculatePreferredSize(out, available);
    if (getAxis() == kAxisX)
        out.minHeight = out.maxHeight = out.prefHeight;
    else
        out.minWidth = out.maxWidth = out.prefWidth;
}

// Nests the parts as container, mover, layout, then label and buttons, with the grip as a direct
// child of the window added last. onEvent relies on this nesting: it looks for title bar double
// clicks on the mover and the layout, while the label takes no input.
QVWindow::QVWindow() {
    InstantAnimationScope instant;
    titleContainer.setToggle(QVToggleContainer::kDrawerTop);
    insertChild(&titleContainer, 0, nullptr, 1);
    mover.addClass(QVID("mover"));
    mover.setGravity(kAllSides);
    mover.setTarget(this);
    titleContainer.insertChild(&mover, 0, nullptr, 1);
    titleLayout.addClass(QVID("title-layout"));
    titleLayout.flags &= ~kFocusable;
    titleLayout.flags |= kIgnoreDirectInput;
    titleLayout.setGravity(kAllSides);
    titleLayout.setCrossAxisAlign(0);
    titleLayout.setCrossAxisSize(2);
    titleLayout.setDistribution(2);
    mover.insertChild(&titleLayout, 0, nullptr, 1);
    title.addClass(QVID("title"));
    title.flags |= kIgnoreInput;
    title.setGravity(kGravityLeft | kGravityRight);
    title.setTextAlignToParent(true);
    title.setSqueezable(true);
    titleLayout.insertChild(&title, 0, nullptr, 1);
    maximizeButton.addClass(kClassMaximize);
    maximizeButton.setId(QVID("QVWindow.maximize"));
    maximizeButton.flags &= ~kFocusable;
    titleLayout.insertChild(&maximizeButton, 0, nullptr, 1);
    closeButton.addClass(QVID("close-btn"));
    closeButton.setId(QVID("QVWindow.close"));
    closeButton.flags &= ~kFocusable;
    closeButton.flags |= kNoActivateOnPress;
    titleLayout.insertChild(&closeButton, 0, nullptr, 1);
    insertChild(&resizer, 0, nullptr, 1);
    // Comes last because it sets the visibility and enabled state of the parts put together above
    // from the initial settings.
    applyChrome();
}

QVWindow::~QVWindow() {
    // The placeholder sits in another widget's tree but belongs to this window. Left alone it
    // would stay there, invisible, after the window is gone.
    if (QVWindow* p = placeholder_.get()) {
        placeholder_.set(nullptr);
        if (p->parent) p->parent->removeChild(p, 0);
        delete p;
    }
    // The inner parts are members: they leave the tree before they go.
    if (resizer.parent) resizer.parent->removeChild(&resizer, 1);
    if (titleContainer.parent) titleContainer.parent->removeChild(&titleContainer, 1);
}

QVID QVWindow::getCssTypeId(QVID& out) {
    out = QVID("QVWindow");
    return out;
}

jx::ImmutableString& QVWindow::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVWindow");
    return out;
}

// The chrome follows the settings bits, never animated.
void QVWindow::applyChrome() {
    InstantAnimationScope instant;
    const uint32_t s = settings;
    titleContainer.setValue((s & kTitleBarOpen) ? 1 : 0);
    const bool grip = (s & kResizable) != 0;
    // The resizable bit decides whether the grip is in the tree at all. Being maximised merely
    // hides it further down, so it need not be inserted again on restoring.
    if (grip && resizer.parent != this) insertChild(&resizer, 0, nullptr, 1);
    if (!grip && resizer.parent == this) removeChild(&resizer, 1);
    closeButton.setVisibility((s & kClosable) ? kVisible : kGone);
    maximizeButton.setVisibility((s & kMaximizable) ? kVisible : kGone);
    // The mover either moves this widget or the platform window that hosts it, not both. Movable
    // by title alone gives the first, movable plus hosted by the root the second, and adding the
    // maximised or docked bit turns both off.
    const bool movableInside =
        (s & (kMovableByTitle | kMaximised | kDocked | kHostedByRoot)) == kMovableByTitle;
    const bool movesPlatform =
        (s & (kMovableByTitle | kMaximised | kDocked | kHostedByRoot)) == (kMovableByTitle | kHostedByRoot);
    mover.setEnabled(movableInside);
    mover.dragMoves = mover.dragMovesPlatform = movesPlatform;
    resizer.setVisibility((s & (kResizable | kMaximised)) == kResizable ? kVisible : kInvisible);
    resizer.setEnabled(!(s & kHostedByRoot));
    const bool maximized = (s & kMaximised) != 0;
    // The button's restore class mirrors the maximised bit. Comparing first leaves the classes
    // untouched when some other setting changed.
    if (maximized != maximizeButton.hasClass(kClassRestore)) {
        maximizeButton.removeClass(maximized ? kClassMaximize : kClassRestore);
        maximizeButton.addClass(maximized ? kClassRestore : kClassMaximize);
    }
}

void QVWindow::onSettingsChanged(uint32_t oldSettings) {
    QVBaseWindow::onSettingsChanged(oldSettings);
    applyChrome();
}

void QVWindow::setTitleBarOpen(bool open, bool immediately) {
    if (!immediately) {
        setSetting(kTitleBarOpen, open);
        return;
    }
    // Writes the bit directly instead of through setSetting, so the container's value and the
    // layout have to be brought up to date by hand below.
    settings = open ? (settings | kTitleBarOpen) : (settings & ~uint32_t(kTitleBarOpen));
    {
        InstantAnimationScope instant;
        titleContainer.setValue(open ? 1 : 0);
    }
    onContentRectChanged(getContentRect());
}

// Measures the bar's thickness: its height at the top or bottom, its width at a side. A hidden or
// detached container counts as 0, which is why a placeholder window has no title extent. The cast
// is there because measuring is not a const operation.
int32_t QVWindow::getTitleBarSize() const {
    auto& c = const_cast<QVToggleContainer&>(titleContainer);
    if (c.getVisibility() == kGone || c.parent != this) return 0;
    PreferredSize p;
    c.calculateLayoutConstraints(p, AvailableSize{});
    return (titlePosition_ == kTitleTop || titlePosition_ == kTitleBottom) ? p.prefHeight : p.prefWidth;
}

// Takes the padding and the title's side off the window, in the window's own coordinates. A window
// of 400 by 300 with a padding of 8 and a top title of 30 gives x 8, y 38, width 384, height 254.
// It uses the stored extent, so that must be refreshed first when the bar may have changed.
jx::Rect QVWindow::getContentRect() const {
    int32_t l = padding[0], t = padding[1], r = padding[2], b = padding[3];
    const int32_t e = titleExtent_;
    switch (titlePosition_) {
    case kTitleLeft:
        l += e;
        break;
    case kTitleRight:
        r += e;
        break;
    case kTitleBottom:
        b += e;
        break;
    default:
        t += e;
        break;
    }
    const jx::Rect& w = getRect();
    return {l, t, w.width - l - r, w.height - t - b};
}

void QVWindow::layoutChrome() {
    const jx::Rect& w = getRect();
    // A window without an area keeps its dirty mark, so the chrome is placed once it gets a size.
    if (!layoutDirty_ || w.width <= 0 || w.height <= 0) return;
    if (!parent) {
        // A window placed before moves its content by the whole change
        // once it is placed again.
        if (!chromePlaced_) contentRect_ = getContentRect();
        return;
    }
    // Cleared before the parts are placed, so that an invalidation raised by the work below marks
    // the layout again instead of being lost.
    layoutDirty_ = 0;
    // Must precede the call to getContentRect, which reads the extent. The clamp keeps the value
    // within the 16 bits it is stored in.
    titleExtent_ = uint16_t(std::clamp(getTitleBarSize(), 0, 65535));
    const jx::Rect old = contentRect_;
    const jx::Rect now = getContentRect();
    contentRect_ = now;
    if (!chromePlaced_ || !(old == now)) {
        const bool first = !chromePlaced_;
        chromePlaced_ = 1;
        // When a top title of 30 goes away, the content rectangle changes from y 38, height 254 to
        // y 8, height 284, so the children receive the changes 0, -30, 0 and 30. On the first
        // placement there is no earlier layout to follow, and a child that already has a rectangle
        // keeps it.
        for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
            if (c == &titleContainer || c == &resizer) continue;
            // A child without a rectangle takes the content rectangle; the
            // others follow the change of each edge their gravity holds.
            if (c->getRect() == jx::Rect{})
                c->setRect(now);
            else if (!first)
                c->adjustRectByGravity(now.x - old.x, now.y - old.y, now.width - old.width,
                                       now.height - old.height);
        }
    }
    // The bar and the grip lie inside the padding. In a window 300 high with a padding of 8, a
    // bottom title of 30 starts at 8 + 284 - 30 = 262.
    const int32_t cx = padding[0], cy = padding[1];
    const int32_t cw = w.width - padding[0] - padding[2], ch = w.height - padding[1] - padding[3];
    const int32_t t = titleExtent_;
    switch (titlePosition_) {
    case kTitleLeft:
        titleContainer.setRect({cx, cy, t, ch});
        break;
    case kTitleRight:
        titleContainer.setRect({cx + cw - t, cy, t, ch});
        break;
    case kTitleBottom:
        titleContainer.setRect({cx, cy + ch - t, cw, t});
        break;
    default:
        titleContainer.setRect({cx, cy, cw, t});
        break;
    }
    if (resizer.parent == this) {
        PreferredSize p;
        resizer.calculateLayoutConstraints(p, AvailableSize{});
        resizer.setRect({cx + cw - p.prefWidth, cy + ch - p.prefHeight, p.prefWidth, p.prefHeight});
    }
}

void QVWindow::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVBaseWindow::layoutChildren(context, force, underTransform);
    layoutChrome();
}

// The chrome layout places the content by the change of the content
// rectangle; the widget's own re-placing by gravity would move it twice.
void QVWindow::onContentRectChanged(const jx::Rect&) {
    applyBaseStyle();
    layoutDirty_ = 1;
    layoutChrome();
}

// The chrome layout places the content by the change of the content
// rectangle; the base's re-placing by gravity would move it a second time.
void QVWindow::onResized(WidgetSize) {
    layoutDirty_ = 1;
    layoutChrome();
}

int32_t QVWindow::onLayoutInvalidated(int32_t level) {
    // Levels 0 and 1 leave the chrome where it is; from 2 on it is measured and placed again in
    // the next pass.
    if (level > 1) layoutDirty_ = 1;
    return QVBaseWindow::onLayoutInvalidated(level);
}

void QVWindow::onChildAdded(QVWidget* child, InvokeInfo info) {
    QVBaseWindow::onChildAdded(child, info);
    // Brings the grip back to the end of the child list after ordinary content was added, since
    // content placed over it would cover the corner. Nothing happens when the grip is last
    // already.
    if (info == 0 && child != &resizer && resizer.parent == this && lastChild() != &resizer)
        resizer.setZOrder(0);
}

void QVWindow::onPaintChildren(DrawList& painter, PaintProps& props) {
    // A window lower than its title bar clips what it holds.
    if (getRect().height < titleExtent_) {
        const jx::Rect& r = getRect();
        painter.save();
        painter.clipRectInt({0, 0, r.width, r.height});
        QVBaseWindow::onPaintChildren(painter, props);
        painter.restore();
        return;
    }
    QVBaseWindow::onPaintChildren(painter, props);
}

void QVWindow::calculatePreferredSize(PreferredSize& out, AvailableSize available) {
    calculateContentPreferredSize(out, available);
    const int32_t px = padding[0] + padding[2], py = padding[1] + padding[3];
    // Measuring can come before the first layout, so the extent is refreshed here too. Content of
    // 200 by 100 with a padding of 8 and a top title of 30 then asks for 216 by 146.
    titleExtent_ = uint16_t(std::clamp(getTitleBarSize(), 0, 65535));
    const bool across = titlePosition_ == kTitleLeft || titlePosition_ == kTitleRight;
    const int32_t ex = across ? titleExtent_ : 0, ey = across ? 0 : titleExtent_;
    out.minWidth += px + ex, out.prefWidth += px + ex, out.maxWidth += px + ex;
    out.minHeight += py + ey, out.prefHeight += py + ey, out.maxHeight += py + ey;
}

// Takes the largest child in each direction rather than a sum, because the children share one
// content rectangle. The title container, the grip and children that are gone do not count.
void QVWindow::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    out = PreferredSize{};
    bool any = false;
    int32_t maxW = 0, maxH = 0;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        if (c == &titleContainer || c == &resizer || c->getVisibility() == kGone) continue;
        PreferredSize cs;
        c->calculateLayoutConstraints(cs, available);
        out.minWidth = std::max(out.minWidth, cs.minWidth);
        out.prefWidth = std::max(out.prefWidth, cs.prefWidth);
        out.minHeight = std::max(out.minHeight, cs.minHeight);
        out.prefHeight = std::max(out.prefHeight, cs.prefHeight);
        maxW = std::max(maxW, cs.maxWidth);
        maxH = std::max(maxH, cs.maxHeight);
        out.sizeDependency |= cs.sizeDependency;
        any = true;
    }
    // Without content the window may grow without limit. With content the maximum is raised to the
    // preferred size if the children report less.
    out.maxWidth = any ? std::max(maxW, out.prefWidth) : kUnlimitedSize;
    out.maxHeight = any ? std::max(maxH, out.prefHeight) : kUnlimitedSize;
}

// The smallest size a resize drag allows, the same in both directions. A title of 30 with a
// padding of 8 above and below gives 46 by 46; without a title bar it is 50 design pixels at the
// window's scale.
WidgetSize QVWindow::getMinimumSize() const {
    const int32_t t = getTitleBarSize();
    if (t > 0) {
        const int32_t m = t + padding[1] + padding[3];
        return {m, m};
    }
    const int32_t m = getDpi().scaleLength(50);
    return {m, m};
}

// Computes a rectangle at the current position without applying it: mode 0 takes the preferred
// size, mode 1 the minimum, and other modes keep the current size as far as the limits allow.
jx::Rect QVWindow::getSizedRect(int32_t mode) {
    PreferredSize p;
    calculateLayoutConstraints(p, AvailableSize{});
    jx::Rect r = getRect();
    if (mode == 0) {
        r.width = p.prefWidth, r.height = p.prefHeight;
    } else if (mode == 1) {
        r.width = p.minWidth, r.height = p.minHeight;
    } else {
        r.width = std::clamp(r.width, p.minWidth, std::max(p.minWidth, p.maxWidth));
        // When one dimension depends on the other, as with wrapped text, the height limits are
        // measured again for the width just chosen. The inner max in the clamps keeps the upper
        // bound from falling below the lower one, which std::clamp does not permit.
        if (p.sizeDependency != 0) {
            calculateLayoutConstraints(
                p, AvailableSize{uint16_t(std::clamp(r.width, 0, 30000)), uint16_t(kUnconstrained)});
        }
        r.height = std::clamp(r.height, p.minHeight, std::max(p.minHeight, p.maxHeight));
    }
    return r;
}

// The state goes to the mover and the label as well, so each can be styled for an active window.
// The class changes only when it differs from the state asked for.
void QVWindow::setActiveState(bool on) {
    QVBaseWindow::setActiveState(on);
    mover.changeState(kStateActive, on);
    title.changeState(kStateActive, on);
    if (on != hasClass(kClassActive)) {
        if (on)
            addClass(kClassActive);
        else
            removeClass(kClassActive);
    }
}

void QVWindow::setText(const jx::ImmutableString& text) {
    title.setText(text);
    QVBaseWindow::setText(text);
    WidgetContext* c = ctx();
    if (Viewport* v = getViewport(); v && c && c->viewports) c->viewports->setPlatformWindowTitle(v, text);
}

void QVWindow::setTitlePosition(int32_t position) {
    // Values outside the four sides are ignored, which also keeps the table lookup below within
    // its bounds.
    if (position == titlePosition_ || position < kTitleTop || position > kTitleBottom) return;
    titlePosition_ = position;
    static const int32_t modes[4] = {QVToggleContainer::kDrawerTop, QVToggleContainer::kDrawerLeft,
                                     QVToggleContainer::kDrawerRight, QVToggleContainer::kDrawerBottom};
    const bool vertical = position == kTitleLeft || position == kTitleRight;
    titleLayout.setAxis(vertical ? QVBoxLayout::kAxisY : QVBoxLayout::kAxisX);
    title.setTextDirection(vertical ? 2 : 0);
    title.setGravity(vertical ? (kGravityTop | kGravityBottom) : (kGravityLeft | kGravityRight));
    titleContainer.setToggle(modes[position]);
    // Marks the chrome dirty and lays it out at once, so the content moves away from the bar's new
    // side. The rectangle passed is not read.
    onContentRectChanged(contentRect_);
}

void QVWindow::onInflate(const ResourceNode* info) {
    if (info && info->node) {
        jx::Logger& logger = info->logger ? *info->logger : threadLogger();
        bool present = false;
        const jx::ImmutableString text =
            reader_detail::attributeText(info->node, "title-position", logger, present);
        static const char* const names[4] = {"top", "left", "right", "bottom"};
        int32_t position = titlePosition_;
        // A missing attribute or an unknown word leaves the position as it was. The order of the
        // names has to match the position values: "right" is the third and gives 2.
        for (int32_t i = 0; present && i < 4; ++i)
            if (text.sv() == names[i]) position = i;
        setTitlePosition(position);
    }
    QVBaseWindow::onInflate(info);
}

int32_t QVWindow::borderHitSize(bool touch) const {
    WidgetContext* c = ctx();
    const int32_t design = c ? c->config.borderHitSize.values[touch ? 1 : 0] : (touch ? 40 : 10);
    return getDpi().scaleLength(design);
}

// Returns 1 top, 2 bottom, 3 left, 4 right, 5 top left, 6 top right, 7 bottom left, 8 bottom
// right, or 0. The band reaches the hit size to both sides of a border: in a window of 400 by 300
// with a hit size of 10, the point 395, 5 gives 6. Distance along a border is not checked, so the
// point should already be known to hit the window. In a very narrow window the left edge wins over
// the right.
int32_t QVWindow::hitTestResizeEdge(WidgetPoint p, bool touch) const {
    if (!isResizable()) return 0;
    const int32_t b = borderHitSize(touch);
    const int32_t w = getRect().width, h = getRect().height;
    const bool left = p.x >= -b && p.x <= b, right = p.x >= w - b && p.x <= w + b;
    const bool top = p.y >= -b && p.y <= b, bottom = p.y >= h - b && p.y <= h + b;
    if (left) return top ? 5 : bottom ? 7 : 3;
    if (right) return top ? 6 : bottom ? 8 : 4;
    return top ? 1 : bottom ? 2 : 0;
}

int32_t QVWindow::hitTest(WidgetPoint point, bool touch) {
    if ((flags & (kIgnoreInput | kDying)) || (widgetState & kStateDisabled) || getVisibility() != kVisible ||
        !(opacity > 0.0f) || isDyingInTree(parent))
        return 0;
    // Each side reaches out by the larger of the style margin and, for a
    // resizable window, the border hit size.
    const int32_t grow = isResizable() ? borderHitSize(touch) : 0;
    const jx::EdgeInset m = (styleFlags & kHasMargins) ? getMargins() : jx::EdgeInset{};
    const int32_t left = std::max<int32_t>(m.left, grow), top = std::max<int32_t>(m.top, grow);
    const int32_t right = std::max<int32_t>(m.right, grow), bottom = std::max<int32_t>(m.bottom, grow);
    const jx::Rect& r = getRect();
    if (point.x < -left || point.y < -top || point.x >= r.width + right || point.y >= r.height + bottom)
        return 0;
    // The result tells how the window takes part: 1 normally, 2 when just the window itself can be
    // hit, 3 when it takes no direct input itself. With both flags nothing is left to hit, hence
    // 0.
    const bool direct = flags & kIgnoreDirectInput, self = flags & kHitSelfOnly;
    if (direct && self) return 0;
    if (direct) return 3;
    if (self) return 2;
    return 1;
}

CursorInfo QVWindow::getCursor() {
    // Edges 1..8: "n-resize", "s-resize", "w-resize", "e-resize",
    // "nw-resize", "ne-resize", "sw-resize", "se-resize".
    static const int32_t kinds[9] = {0, 20, 23, 26, 19, 22, 21, 25, 24};
    if (!isResizable()) return QVBaseWindow::getCursor();
    int32_t edge = 0;
    // During a drag the edge from the press is kept, so the cursor does not change when the
    // pointer leaves the border band, for instance at the minimum size.
    if (getCapturedWidget() == this)
        edge = resizeEdge_;
    else if (getHoveredWidget() == this)
        if (WidgetContext* c = ctx())
            edge = hitTestResizeEdge(convertFromRoot(c->pointerPositionInRoot), false);
    if (edge == 0) return QVBaseWindow::getCursor();
    return {kinds[edge], nullptr};
}

bool QVWindow::animateHide() {
    // A maximised window that closes has no place to return to, so its placeholder goes now. The
    // pointer is cleared first, and onDie then finds nothing left to delete.
    if (isMaximized() && placeholder_) {
        InstantAnimationScope instant;
        QVWindow* p = placeholder_.get();
        placeholder_.set(nullptr);
        p->removeAndDelete();
    }
    return QVBaseWindow::animateHide();
}

void QVWindow::onDie() {
    if (QVWindow* p = placeholder_.get()) {
        InstantAnimationScope instant;
        placeholder_.set(nullptr);
        p->removeAndDelete();
    }
    QVBaseWindow::onDie();
}

bool QVWindow::handleResizeDrag(const WidgetEvent& e) {
    const WidgetSize min = getMinimumSize();
    const jx::Rect now = getRect();
    // The event position is relative to the window, which itself moves while the left or top edge
    // is dragged. Adding the current origin gives parent coordinates, the same as those stored at
    // the press.
    const int32_t dx = now.x + e.x - pressPointer_.x, dy = now.y + e.y - pressPointer_.y;
    // Starts from the rectangle at the press on each move, so clamping in one step does not add up
    // over the drag.
    jx::Rect r = pressRect_;
    const int32_t right = r.x + r.width, bottom = r.y + r.height;
    const int32_t edge = resizeEdge_;
    if (edge == 3 || edge == 5 || edge == 7) {
        // The right side stays fixed. With x 100, width 300 and a minimum of 46, a drag of 280
        // stops at x 354 instead of 380, and the width is 46.
        r.x = std::min(r.x + dx, right - min.width);
        r.width = right - r.x;
    }
    if (edge == 4 || edge == 6 || edge == 8) r.width += dx;
    if (edge == 1 || edge == 5 || edge == 6) {
        r.y = std::min(r.y + dy, bottom - min.height);
        r.height = bottom - r.y;
    }
    if (edge == 2 || edge == 7 || edge == 8) r.height += dy;
    r.width = std::max(r.width, min.width);
    r.height = std::max(r.height, min.height);
    setWindowRect(r);
    return true;
}

bool QVWindow::handleBodyDrag(const WidgetEvent& e) {
    QVWidget* captured = getCapturedWidget();
    // Needs bit 0x200 set and bit 0x800 clear. The capture may lie on a child, so the window can
    // be dragged by its content; a capture on the window itself with an edge held is a resize
    // instead.
    if ((settings & 0xA00) != 0x200 || !captured || (captured == this && resizeEdge_)) return false;
    if (!isAncestorOf(this, captured)) return false;
    const WidgetPoint origin = getDragOrigin();
    jx::Rect r = getRect();
    int32_t x = r.x + e.x - origin.x, y = r.y + e.y - origin.y;
    if (parent) {
        // Keeps the grabbed point inside the parent, not the whole window. Grabbed at 50 in a
        // parent 800 wide, x may run from -50 to 750.
        x = std::clamp(x, -origin.x, std::max(-origin.x, parent->getRect().width - origin.x));
        y = std::clamp(y, -origin.y, std::max(-origin.y, parent->getRect().height - origin.y));
    }
    setRect({x, y, r.width, r.height});
    return true;
}

bool QVWindow::onEvent(WidgetEvent& e) {
    if (isDyingInTree(this)) return false;
    switch (e.type) {
    case kEventShortcut:
        if (e.refId == QVID("close").value && !(settings & kDocked)) {
            close();
            return true;
        }
        break;
    case kEventMouseDown:
        // An even count makes the second and fourth press of a series toggle the state. The press
        // is consumed even when the window cannot be maximised.
        if ((e.target == &mover || e.target == &titleLayout) && e.count % 2 == 0 && e.button == 1) {
            if (settings & kMaximizable) {
                setMaximized(!isMaximized());
                // Without this the mover would still hold the pointer and could go on dragging the
                // window after it changed size.
                releaseCaptureIfHeld(e.target);
            }
            return true;
        }
        // An edge found here is held until the button is released, and the rectangle and pointer
        // stored with it are the fixed base for handleResizeDrag. A press away from the edges
        // falls through to the body drag.
        if (e.button == 1 && isResizable() && getCapturedWidget() == this) {
            resizeEdge_ = hitTestResizeEdge({e.x, e.y}, e.touch != 0);
            pressRect_ = getRect();
            pressPointer_ = {pressRect_.x + e.x, pressRect_.y + e.y};
            if (resizeEdge_) return true;
        }
        bodyDrag_ = (settings & 0x200) && e.button == 1;
        break;
    case kEventMouseUp:
        bodyDrag_ = false;
        if (e.button == 1 && resizeEdge_) {
            resizeEdge_ = 0;
            return true;
        }
        break;
    case kEventMouseMove:
        if (isResizable() && getCapturedWidget() == this && resizeEdge_) return handleResizeDrag(e);
        if (handleBodyDrag(e)) return true;
        break;
    case kEventAnimationStop: {
        auto& stop = static_cast<WidgetEventAnimationStop&>(e);
        auto* a = jx::typedObjectCast<WidgetAnimationObject>(stop.animation);
        if (e.target != this || !a) break;
        // An animated restore is completed here, once the window has reached the placeholder's
        // rectangle; without an animation, restore calls finishRestore itself.
        if (a->id == QVID(kRestoreAnimation)) finishRestore();
        return a->id == QVID(kRestoreAnimation) || a->id == QVID(kMaximizeAnimation);
    }
    default:
        break;
    }
    // Events that target the close button end here whatever their type, but only a click closes.
    if (e.target == &closeButton) {
        if (e.type == kEventClick) close();
        return true;
    }
    if (e.target == &maximizeButton) {
        if (e.type == kEventClick) {
            setMaximized(!isMaximized());
            // Maximising or restoring moves the button away from under the pointer, so the hover
            // is dropped rather than left on it.
            setHoveredWidget(nullptr, false);
        }
        return true;
    }
    return false;
}

void QVWindow::setMaximized(bool on) {
    WidgetContext* c = ctx();
    // A window with a viewport leaves the resizing to the platform and just records the bit; no
    // placeholder is made.
    if (Viewport* v = getViewport(); v && c && c->viewports) {
        c->viewports->setPlatformWindowState(v, on ? 2 : 0);
        setSetting(kMaximised, on);
        return;
    }
    if (on == isMaximized()) return;
    if (on)
        maximize();
    else
        restore();
}

void QVWindow::maximize() {
    setSetting(kMaximised, true);
    // A placeholder can still exist when the window is maximised again during the restore
    // animation, because only finishRestore removes it.
    if (QVWindow* old = placeholder_.get()) {
        placeholder_.set(nullptr);
        InstantAnimationScope instant;
        old->removeAndDelete();
    }
    // Without a parent there is no place to keep, so just the setting changes, and restore later
    // finds no placeholder.
    if (!parent) return;
    // The placeholder takes over the window's preferred size, gravity, rectangle and docked and
    // centred bits, so the old parent lays it out as it would the window. It is invisible and
    // ignores input.
    auto* p = new QVWindow;
    p->titleContainer.setVisibility(kGone);
    PreferredSize pref;
    calculateLayoutConstraints(pref, AvailableSize{});
    LayoutParams lp;
    lp.prefWidth = pref.prefWidth, lp.prefHeight = pref.prefHeight;
    p->setLayoutParams(lp);
    p->setGravity(getGravity());
    p->flags |= kIgnoreInput;
    p->settings = settings & (kDocked | kCentred);
    // The settings were assigned directly, so the chrome has to be updated by hand.
    p->applyChrome();
    p->mover.setEnabled(mover.isEnabled());
    p->setVisibility(kInvisible);
    p->setRect(getRect());
    placeholder_.set(p);
    QVWidget* root = getRoot();
    {
        InstantAnimationScope instant;
        if (parent == root) {
            root->insertChild(p, 0, this, 1);
        } else {
            // Must be computed while the window is still in its old parent. Setting it again after
            // the move lets the animation start where the window was seen.
            const jx::Rect inRoot = getScrolledRectIn(this, root, false);
            parent->replaceChild(p, this, 0);
            // Into the root itself, above everything (not its content root).
            root->insertChild(this, 0, nullptr, 0);
            setRect(inRoot);
        }
    }
    mover.setEnabled(false);
    // Held on all sides, the window keeps filling the root when the root changes size.
    setGravity(kAllSides);
    const UIConfig* config = c_config();
    if (!config || !animateRect(this, root->getContentRect(), kMaximizeAnimation,
                                int32_t(config->animEasingMaximize), config->animDurationMaximize))
        setRect(root->getContentRect());
    updateZOrder();
}

void QVWindow::restore() {
    setSetting(kMaximised, false);
    QVWindow* p = placeholder_.get();
    if (!p) return;
    QVWidget* root = getRoot();
    // Read from the placeholder as it is now, not as it was when maximised, so layout changes made
    // meanwhile in the old parent are respected.
    const jx::Rect target = getScrolledRectIn(p, root, false);
    const UIConfig* config = c_config();
    if (!config || !animateRect(this, target, kRestoreAnimation, int32_t(config->animEasingRestore),
                                config->animDurationRestore)) {
        setRect(target);
        finishRestore();
    }
}

// Puts the window back into the placeholder's slot and takes over its settings and gravity. It
// returns at once when the placeholder is gone, so a second call changes nothing.
void QVWindow::finishRestore() {
    QVWindow* p = placeholder_.get();
    if (!p) return;
    InstantAnimationScope instant;
    // Both bits are cleared first, so that one gained while maximised does not survive next to
    // those the placeholder kept.
    setSetting(kDocked | kCentred, false);
    setSetting(p->settings & (kDocked | kCentred), true);
    setGravity(p->getGravity());
    // Copied before the placeholder is deleted. It is in the coordinates of the placeholder's
    // parent, so it is applied only after the window is back there.
    const jx::Rect rect = p->getRect();
    // The parents differ when maximising moved the window into the root; otherwise it never left
    // its parent and needs no swap.
    if (p->parent && p->parent != parent) {
        if (parent) parent->removeChild(this, 0);
        p->parent->replaceChild(this, p, 0);
    }
    placeholder_.set(nullptr);
    p->removeAndDelete();
    setRect(rect);
    // Maximising disabled the mover by hand; this sets it again from the settings.
    applyChrome();
    activateWindowOf(this, kActivateRestoreFocus, 0);
}

void QVWindow::visitChildWindows(QVWidget* newParent) {
    forEachOwnedWindow(this, [newParent](QVBaseWindow* w) {
        // Windows with a viewport of their own, docked ones and dying ones stay where they are,
        // and their own child windows are not visited from here.
        if (w->viewportId != kNoViewport || (w->settings & kDocked) || (w->flags & kDying)) return;
        // Goes down first, so the windows owned by this one are moved before it is itself.
        if (w->parent && !isDyingInTree(w->parent))
            if (auto* win = jx::typedObjectCast<QVWindow>(w)) win->visitChildWindows(newParent);
        InstantAnimationScope instant;
        if (w->parent) w->parent->removeChild(w, 0);
        newParent->addChild(w, 0, nullptr, 0);
        // Follows the insertion, since the window's place among its new siblings has to be worked
        // out in the new parent.
        w->updateZOrder();
    });
}

void registerWindowType(WidgetFactoryRegistry& registry) {
    registry.registerClass<QVWindow>("QVWindow", 0);
}

} // namespace qv
