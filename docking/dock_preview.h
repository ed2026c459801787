#pragma once
// What a dragged dock window shows over its drop target: the five-button
// cross and the preview rectangle of the region a hovered button stands
// for.
#include <cstdint>

#include "base/message_queue.h"
#include "docking/dock_container.h"
#include "ui/lists/list_box.h"

namespace qv {

class QVDockWindow;

class QVDockSlotButtonContainer : public QVListBox, public MessageHandler {
    QVOBJECT(QVDockSlotButtonContainer, QVListBox)

public:
    QVDockSlotButtonContainer(QVDockWindow* window, QVWidget* target);
    ~QVDockSlotButtonContainer() override;

    void onScaleChanged(float oldScale) override;
    void onDie() override;
    void onMessageReceived(Message& message) override;
    // Shows the buttons whose side is in the mask; the others keep their space.
    void applyMask(uint32_t mask);

    WidgetSafePtrT<QVWidget> window;
    WidgetSafePtrT<QVWidget> target;
    // Left, top, right, bottom, middle.
    QVDockSlotButton buttons[5];

private:
    void applySpacing();
    QVListRow rows_[3];
    QVWidget corners_[4];
};

class QVDockRegionIndicator : public QVWidget {
    QVOBJECT(QVDockRegionIndicator, QVWidget)

public:
    QVDockRegionIndicator(QVWidget* root, int32_t side, QVWidget* target, uint8_t outer, QVWidget* dragged);
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool animateHide() override;
    // Places the indicator over its region of the target (nothing when the
    // target is gone or has no parent).
    void place();

    uint8_t outer = 0;
    WidgetSafePtrT<QVWidget> target;
    int32_t side = kDockMiddle;
};

// The region of a target's rectangle a drop on a side stands for: a
// quarter at an outer side, a half beside a window, all of it in the middle.
jx::Rect dockRegionRect(const jx::Rect& target, int32_t side, bool outer);

} // namespace qv
