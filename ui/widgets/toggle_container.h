#pragma once
// QVToggleContainer: holds one content widget (its first child) and shows or
// hides it as its boolean value changes. The toggle mode says what hiding
// means: nothing but ignoring input, disabling, fading to transparent, or a
// drawer that slides the content out along an edge while the container
// shrinks to nothing. A drawer collapsing along the axis of a parent box
// layout is sized by that box's layout animation (the container only clips
// and shifts its content); any other drawer animates itself.
#include <cstdint>

#include "base/logger.h"
#include "ui/core/widget.h"

namespace qv {

class QVBoxLayout;
class PropertyTable;
class QVNode;

class QVToggleContainer : public QVWidget {
    QVOBJECT(QVToggleContainer, QVWidget)

public:
    enum Toggle : int32_t {
        kNothing = 0,
        kEnabled = 1,
        kOpacity = 2,
        kDrawerLeft = 3,
        kDrawerTop = 4,
        kDrawerRight = 5,
        kDrawerBottom = 6,
    };

    QVToggleContainer();
    ~QVToggleContainer() override;
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onInflate(const ResourceNode* info) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onAddedToParent(InvokeInfo info) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    void placeChildByGravity(QVWidget* child, const ResourceNode* node) override;
    WidgetPoint getChildTranslation() const override;
    void setValue(int32_t value) override;
    int32_t getValue() const override { return value_; }
    uint32_t getValueType(QVID connectionName) const override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    void calculatePreferredSize(PreferredSize& out, AvailableSize available) override;

    bool isToggled() const { return value_ != 0; }
    void toggle() { setValue(value_ ? 0 : 1); }
    void setToggle(int32_t mode);
    int32_t getToggle() const { return mode_; }
    void setInvert(bool invert);
    bool getInvert() const { return invert_; }
    void setAnimationEasing(int32_t easing) { easing_ = easing; }
    int32_t getAnimationEasing() const { return easing_; }
    void setAnimationDuration(float seconds) { duration_ = seconds; }
    float getAnimationDuration() const { return duration_; }
    void setAlwaysClip(bool on);
    bool getAlwaysClip() const { return alwaysClip_; }
    // The open fraction (0 closed, 1 open; a self-animation may overshoot).
    double getToggleProgress() const;
    // Open: the value XOR invert.
    bool isShown() const { return (value_ != 0) != invert_; }
    bool isLayoutAnimated() const { return layoutAnimated_; }
    int32_t getFullSize() const { return fullSize_; }
    // Reads "animation-easing" (an easing's exact name) and "animation-duration".
    void readAnimationAttributes(QVNode& node, jx::Logger& logger);
    // Applies the open or closed state for the current mode.
    void applyToggleState();
    // The duration and easing an animation uses (own, else the defaults).
    double effectiveDuration() const;
    int32_t effectiveEasing() const;

    static bool isDrawer(int32_t mode) { return mode >= kDrawerLeft && mode <= kDrawerBottom; }
    static bool alongX(int32_t mode) { return mode == kDrawerLeft || mode == kDrawerRight; }

private:
    friend class ToggleDrawerAnimation;
    QVBoxLayout* parentBox() const;
    void updateLayoutAnimated();
    void placeContent();
    void placeLayoutAnimated(QVBoxLayout* box, jx::Rect& child, int32_t& length);
    void placeSelfAnimated(QVWidget* content, jx::Rect& child, int32_t& length);
    void startDrawerAnimation();
    void finishDrawerAnimation();
    // Full length along the axis with the padding at both ends, and the open part of it.
    int32_t paddedFull() const;
    int32_t openLength() const;

    float duration_ = 0.0f;
    float progress_ = 1.0f;
    float from_ = 1.0f, to_ = 0.0f;
    int32_t value_ = 1;
    int32_t fullSize_ = 0;
    int32_t easing_ = 0;
    int32_t mode_ = kDrawerTop;
    bool invert_ = false;
    bool layoutAnimated_ = false;
    bool remeasure_ = false;
    bool alwaysClip_ = false;
};

// The class table: "toggle", "invert", "animation-easing", "animation-duration", "always-clip".
PropertyTable* toggleContainerPropertyTable();

} // namespace qv
