#pragma once
// Small standard widgets: QVBox (a styled box), QVStack (children stacked
// on the whole content), QVSeparator (a rule that follows its parent's
// axis) and QVBackdrop (a fading cover of its parent).
#include <cstdint>

#include "ui/core/widget.h"

namespace qv {

class QVBox : public QVWidget {
    QVOBJECT(QVBox, QVWidget)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
};

class QVStack : public QVWidget {
    QVOBJECT(QVStack, QVWidget)

public:
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

private:
    void placeChildren();
    bool layoutPending_ = false;
};

class QVSeparator : public QVWidget {
    QVOBJECT(QVSeparator, QVWidget)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onAddedToParent(InvokeInfo info) override;
    void setAxis(int32_t axis) override;
    int32_t getAxis() const override;

    void setFollowParentAxis(bool follow);
    // Class "y" on a vertical axis, "x" on a horizontal one.
    void updateAxisClass();

private:
    // bit 0 own axis, bit 1 follow the parent's axis
    uint8_t axisFlags_ = 2;
};

class QVBackdrop : public QVWidget {
    QVOBJECT(QVBackdrop, QVWidget)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onAddedToParent(InvokeInfo info) override;
    bool animateShow() override;
    bool animateHide() override;
};

} // namespace qv
