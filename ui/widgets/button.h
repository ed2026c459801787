#pragma once
// The clickable widgets: QVButton (a push button that is also a toggle and a
// member of a radio-style group when asked) with its inner layout and
// label, QVLinkButton (a button with a link target and visited state),
// QVToggleButton (a bare on/off widget without inner parts) and QVIcon (a
// fixed-size box whose icon is one of its CSS classes). switchOffGroupMembers
// switches the other members of a value group off when one turns on.
#include <cstdint>

#include "base/message_queue.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/text/label.h"

namespace qv {

class PropertyTable;

class QVButton : public QVWidget, public MessageHandler {
    QVOBJECT(QVButton, QVWidget)

public:
    // The button's inner layout: a box on the x axis whose child changes
    // make the owning button update its label's visibility.
    class ButtonLayout : public QVBoxLayout {
        QVOBJECT(ButtonLayout, QVBoxLayout)

    public:
        explicit ButtonLayout(QVButton* owner) : QVBoxLayout(kAxisX), owner_(owner) {}
        ~ButtonLayout() override;
        void onChildAdded(QVWidget* child, InvokeInfo info) override;
        void onChildRemoving(QVWidget* child, InvokeInfo info) override;

    private:
        QVButton* owner_;
    };

    // button flags
    enum : uint8_t {
        kAutoRepeat = 1u << 0,
        kToggleMode = 1u << 1,
        kToggleOnDown = 1u << 2,
        kKeepLabel = 1u << 3,
        kToggleText = 1u << 4,
        kConsumeMove = 1u << 5,
        kOverflowTooltip = 1u << 6,
        kClickOnOnly = 1u << 7,
    };
    // extra flags
    enum : uint8_t { kGroupDragDisabled = 1u << 0 };
    // Widget states of the button family.
    enum : uint32_t {
        kStateActive = 0x1000,
        kStateLink = 0x100000,
        kStateVisited = 0x200000,
    };

    QVButton();
    ~QVButton() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onCaptureChanged(bool captured) override;
    void onInflate(const ResourceNode* node) override;
    QVWidget* getContentRoot() override { return &layout; }
    void setAxis(int32_t axis) override { layout.setAxis(axis); }
    int32_t getAxis() const override { return layout.getAxis(); }
    void setValue(int32_t value) override;
    int32_t getValue() const override;
    void setText(const jx::ImmutableString& text) override;
    jx::ImmutableString getText() const override { return label.getText(); }
    void setTextAlign(int32_t align) override { label.setTextAlign(align); }
    int32_t getTextAlign() const override { return label.getTextAlign(); }
    bool getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow = nullptr) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    void onMessageReceived(Message& message) override;

    // Toggle-mode is set or the widget has a group id.
    bool isToggleLike() const { return (buttonFlags & kToggleMode) || groupId.value != 0; }
    void setToggleMode(bool on);
    bool getToggleMode() const { return buttonFlags & kToggleMode; }
    void setToggleText(bool on);
    bool getToggleText() const { return buttonFlags & kToggleText; }
    void setAutoRepeat(bool on) { setFlag(kAutoRepeat, on); }
    bool getAutoRepeat() const { return buttonFlags & kAutoRepeat; }
    void setToggleOnDown(bool on) { setFlag(kToggleOnDown, on); }
    bool getToggleOnDown() const { return buttonFlags & kToggleOnDown; }
    void setConsumeMove(bool on) { setFlag(kConsumeMove, on); }
    bool getConsumeMove() const { return buttonFlags & kConsumeMove; }
    void setClickOnOnly(bool on) { setFlag(kClickOnOnly, on); }
    bool getClickOnOnly() const { return buttonFlags & kClickOnOnly; }
    void setOverflowTooltip(bool on) { setFlag(kOverflowTooltip, on); }
    bool getOverflowTooltip() const { return buttonFlags & kOverflowTooltip; }
    void setKeepLabel(bool on);
    void setSqueezable(bool on) { label.setSqueezable(on); }
    bool getSqueezable() const { return label.getSqueezable(); }
    // 0 horizontal, 1 up, 2 down; forwarded to the label.
    void setTextDirection(int32_t direction) {
        if (direction != label.getTextDirection()) label.setTextDirection(direction);
    }
    int32_t getTextDirection() const { return label.getTextDirection(); }
    // Whether the label shows only the text after its first newline.
    bool showsSecondLine() const { return label.getStartAtNewline(); }

    // The label is gone when keep-label is clear, its text is empty and the
    // layout holds more than the label (not counting a leaving child); else
    // visible.
    void updateLabelVisibility(const QVWidget* leaving = nullptr);

    ButtonLayout layout{this};
    QVLabel label;
    uint8_t buttonFlags = 0;
    uint8_t extraFlags = 0;

private:
    void setFlag(uint8_t bit, bool on) { buttonFlags = on ? (buttonFlags | bit) : (buttonFlags & ~bit); }
    bool isTrigger(const WidgetEvent& event) const;
    bool toggleFromTrigger();
    bool dragAcrossGroup(WidgetEvent& event);
    void updateStartAtNewline();
};

class QVLinkButton : public QVButton {
    QVOBJECT(QVLinkButton, QVButton)

public:
    QVLinkButton();
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onInflate(const ResourceNode* node) override;

    void setUri(const jx::ImmutableString& uri) { uri_ = uri; }
    jx::ImmutableString getUri() const { return uri_; }
    void setVisited(bool visited);
    bool getVisited() const { return widgetState & kStateVisited; }

private:
    jx::ImmutableString uri_;
};

// A bare on/off widget; its value is the "active" state bit.
class QVToggleButton : public QVWidget {
    QVOBJECT(QVToggleButton, QVWidget)

public:
    QVToggleButton();
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void setValue(int32_t value) override;
    int32_t getValue() const override;
    void calculatePreferredSize(PreferredSize& out, AvailableSize available) override;

    void setClickOnOnly(bool on) { clickOnOnly = on; }
    bool getClickOnOnly() const { return clickOnOnly; }

    uint8_t clickOnOnly = 0;
};

// A fixed-size box; its icon is one of its own CSS classes, which the style
// sheet draws as the background image.
class QVIcon : public QVWidget {
    QVOBJECT(QVIcon, QVWidget)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void calculatePreferredSize(PreferredSize& out, AvailableSize available) override;

    void setIcon(QVID icon);
    QVID getIcon() const { return icon_; }

private:
    QVID icon_;
};

// Minimum and maximum made equal to the preferred size in both directions.
inline void fixToPreferredSize(PreferredSize& out) {
    out.minWidth = out.maxWidth = out.prefWidth;
    out.minHeight = out.maxHeight = out.prefHeight;
}

// The label's text when the label is gone or its text is wider than its
// content rectangle (the overflow tooltip); false otherwise.
bool labelOverflowText(QVLabel& label, jx::ImmutableString& out);

// Switches the other members of the widget's value group off (see the
// definition for who counts as a member).
// The CSS type name of a class that is its class name (in its .cpp file).
#define QV_CSS_TYPE_NAMED(Class) QV_CSS_TYPE(Class, #Class)
#define QV_CSS_TYPE(Class, name)                                                                             \
    QVID Class::getCssTypeId(QVID& out) {                                                                    \
        out = QVID(name);                                                                                    \
        return out;                                                                                          \
    }                                                                                                        \
    jx::ImmutableString& Class::getCssTypeName(jx::ImmutableString& out) {                                   \
        out = jx::ImmutableString(name);                                                                     \
        return out;                                                                                          \
    }

void switchOffGroupMembers(QVWidget* widget);

} // namespace qv
