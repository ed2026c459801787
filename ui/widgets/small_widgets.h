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
    // It places its children itself.
    bool isLayoutContainer(QVWidget*) override { return true; }
    // Fills its parent on every side.
    QVStack();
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
    // A line that takes no input, classed by its axis from the start.
    QVSeparator();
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
    // Follows its parent's size on every side.
    QVBackdrop();
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onAddedToParent(InvokeInfo info) override;
    bool animateShow() override;
    bool animateHide() override;
};

// A turning progress indicator: while spinning its box and children are
// painted rotated about its centre; its style's image is what turns.
class QVProgressSpinner : public QVWidget {
    QVOBJECT(QVProgressSpinner, QVWidget)

public:
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onInflate(const ResourceNode* node) override;
    void setValue(int32_t value) override;
    int32_t getValue() const override { return spinning_ ? 1 : 0; }
    void paintBoxAndChildren(DrawList& painter, PaintProps& props) override;

    void setSpeed(float speed) { speed_ = speed; }
    float getSpeed() const { return speed_; }
    float getAngle() const { return angle_; }
    // Turns the angle by the time since the last step (radians, modulo 2 pi).
    void advance(double now);

private:
    float angle_ = 0.0f;
    float speed_ = 1.0f;
    bool spinning_ = false;
    double lastStep_ = -1.0;
};

PropertyTable* progressSpinnerPropertyTable();

} // namespace qv
