#include "docking/dock_preview.h"

#include "base/animation_manager.h"
#include "base/easing.h"
#include "docking/dock_config.h"
#include "docking/dock_window.h"
#include "ui/core/widget_animation.h"

namespace qv {

jx::Rect dockRegionRect(const jx::Rect& t, int32_t side, bool outer) {
    const int32_t x = t.x, y = t.y, w = t.width, h = t.height;
    if (outer) {
        switch (side) {
        case kDockLeft:
            return {x, y, w / 4, h};
        case kDockRight:
            return {x + 3 * w / 4, y, w / 4, h};
        case kDockTop:
            return {x, y, w, h / 4};
        case kDockBottom:
            return {x, y + 3 * h / 4, w, h / 4};
        default:
            return t;
        }
    }
    switch (side) {
    case kDockLeft:
        return {x, y, w / 2, h};
    case kDockRight:
        return {x + w / 2, y, w - w / 2, h};
    case kDockTop:
        return {x, y, w, h / 2};
    case kDockBottom:
        return {x, y + h / 2, w, h - h / 2};
    default:
        return t;
    }
}

// ---- the cross ----

namespace {

struct CrossButton {
    const char* id;
    uint32_t side;
};
constexpr CrossButton kCross[5] = {{"dock_button_left", kDockLeft},
                                   {"dock_button_top", kDockTop},
                                   {"dock_button_right", kDockRight},
                                   {"dock_button_bottom", kDockBottom},
                                   {"dock_button_middle", kDockMiddle}};

} // namespace

QVDockSlotButtonContainer::QVDockSlotButtonContainer(QVDockWindow* dragged, QVWidget* dropTarget) {
    addClass(QVID("dock-slot-buttons"));
    window.set(dragged);
    target.set(dropTarget);
    for (int i = 0; i < 5; ++i) {
        buttons[i].setId(QVID(kCross[i].id));
        buttons[i].side = kCross[i].side;
        buttons[i].target.set(dropTarget);
        buttons[i].outer = 0;
        // The theme may size them; without one they are squares of 32.
        LayoutParams size;
        size.minWidth = size.prefWidth = size.maxWidth = 32;
        size.minHeight = size.prefHeight = size.maxHeight = 32;
        buttons[i].setLayoutParams(size);
    }
    // [corner, top, corner], [left, middle, right], [corner, bottom, corner].
    QVWidget* cells[3][3] = {{&corners_[0], &buttons[1], &corners_[1]},
                             {&buttons[0], &buttons[4], &buttons[2]},
                             {&corners_[2], &buttons[3], &corners_[3]}};
    for (int r = 0; r < 3; ++r) {
        for (QVWidget* cell : cells[r]) rows_[r].insertChild(cell, 0, nullptr, 0);
        getContentRoot()->insertChild(&rows_[r], 0, nullptr, 0);
    }
    setColumnDistribution(LayoutDistribution::Preferred);
    const ScrollAxisOptions axis{ScrollbarMode(2),  AlignContent(1), AdaptContent(0),
                                 AdaptToContent(7), false,           false};
    setScrollAxisX(axis);
    setScrollAxisY(axis);
    applySpacing();
}

QVDockSlotButtonContainer::~QVDockSlotButtonContainer() {
    deleteAllMessages();
    for (QVListRow& row : rows_) {
        while (QVWidget* cell = row.firstChild()) row.removeChild(cell, 1);
        if (row.parent) row.parent->removeChild(&row, 1);
    }
}

void QVDockSlotButtonContainer::applySpacing() {
    const int32_t spacing = dockLength(this, 5);
    setRowSpacing(spacing);
    setColumnSpacing(spacing);
}

void QVDockSlotButtonContainer::onScaleChanged(float oldScale) {
    QVListBox::onScaleChanged(oldScale);
    applySpacing();
}

void QVDockSlotButtonContainer::onDie() {
    window.set(nullptr);
    target.set(nullptr);
    deleteAllMessages();
    QVListBox::onDie();
}

void QVDockSlotButtonContainer::onMessageReceived(Message&) {
    invalidate();
}

void QVDockSlotButtonContainer::applyMask(uint32_t mask) {
    for (QVDockSlotButton& button : buttons)
        button.setVisibility((button.side & mask) ? kVisible : kInvisible);
}

// ---- the preview rectangle ----

QVDockRegionIndicator::QVDockRegionIndicator(QVWidget* root, int32_t regionSide, QVWidget* regionTarget,
                                             uint8_t isOuter, QVWidget* dragged)
    : outer(isOuter), side(regionSide) {
    addClass(QVID("preview"));
    flags |= kIgnoreInput;
    target.set(regionTarget);
    if (!root) return;
    if (dragged && dragged->parent == root)
        root->insertChild(this, 1, dragged, 0);
    else
        root->insertChild(this, 1, nullptr, 0);
    place();
    if (AnimationManager* manager = animationManagerIfAny())
        manager->startAnimation(new WidgetAnimationOpacity(this, 0.001f, 1.0f, false),
                                int32_t(jx::Easing::SmoothStep),
                                dockConfig().windowAnimDurationDockRectFadeIn);
}

QVID QVDockRegionIndicator::getCssTypeId(QVID& out) {
    out = QVID("QVDockSlotButton");
    return out;
}

jx::ImmutableString& QVDockRegionIndicator::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVDockSlotButton");
    return out;
}

void QVDockRegionIndicator::place() {
    QVWidget* t = target.get();
    if (!t || !t->parent || !parent) return;
    // A child of the root: root coordinates are the parent's.
    setRect(dockRegionRect(t->getRectInRoot(), side, outer != 0));
}

bool QVDockRegionIndicator::animateHide() {
    AnimationManager* manager = animationManagerIfAny();
    if (!manager || !parent) return false;
    WidgetAnimations::finishAnimationsOf(this);
    manager->startAnimation(new WidgetAnimationOpacity(this, opacity, 0.001f, true),
                            int32_t(jx::Easing::SmoothStep), dockConfig().windowAnimDurationDockRectFadeOut);
    return true;
}

} // namespace qv
