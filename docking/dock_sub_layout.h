#pragma once
// The dock layouts: nested box layouts whose leaves are docked windows and
// dock tab groups. Side layouts (one per outer side a window was docked
// at) go when their last child goes; split layouts, made to place a child
// across a layout's axis, go when empty and give their place to their
// only child when one is left.
#include <cstdint>

#include "ui/core/box_layout.h"

namespace qv {

class QVDockContainer;

enum DockSide : uint32_t {
    kDockLeft = 1,
    kDockRight = 2,
    kDockTop = 4,
    kDockBottom = 8,
    kDockMiddle = 16,
};

class QVDockSubLayout : public QVBoxLayout {
    QVOBJECT(QVDockSubLayout, QVBoxLayout)

public:
    enum AutoDelete : int32_t { kNever = 0, kZero = 1, kOne = 2 };

    QVDockSubLayout();

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void addChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) override;
    void onChildRemoved(QVWidget* child, InvokeInfo info) override;
    bool animateHide() override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    // Removes a side or split layout that has nothing left to hold, or
    // hands a split layout's place to its only child.
    void collapseIfRedundant();

    int32_t autoDelete = kNever;

private:
    void dissolveContainerWindow(QVWidget* window, int32_t relation, QVWidget* reference, InvokeInfo info);
    void replaceBySingleChild();
};

QVDockSubLayout* createDockSubLayout(int32_t autoDelete);

bool isDockSubLayout(const QVWidget* widget);
QVDockSubLayout* parentDockSubLayout(const QVWidget* widget);
QVDockSubLayout* nearestDockSubLayout(QVWidget* widget);
QVDockContainer* nearestDockContainer(QVWidget* widget);
QVDockSubLayout* outermostDockLayout(QVWidget* widget);

// Grows the widget in through its box parent's layout animation, unless
// animations are instant.
void animateInIfAllowed(QVWidget* widget);
// Collapses the widget in its box parent and deletes it, unless it is
// already collapsing there.
void animateOutToGone(QVWidget* widget);
// The hide of a child of a dock layout: it collapses while the layout keeps
// a live child, else a side or split layout inside another is deleted.
// False when the parent is no dock layout (the caller hides it its own way).
bool hideInDockLayout(QVWidget* widget);
// Whether the box's layout animation collapses (removing) the child.
bool isCollapsingIn(const QVBoxLayout* box, const QVWidget* child);

// Fades a dock layout in or out; a container's main layout that faded out
// returns the container to its constructed shape.
void fadeDockLayout(QVWidget* widget, bool visible);
// Fades the widget and its dock layout ancestors in.
void revealDockLayoutChain(QVWidget* widget);

} // namespace qv
