#pragma once
// QVTooltip: the small popup that shows a widget's tooltip text, placed
// beside the pointer (or beside a rectangle) inside the target's root. The
// text sits in a read-only edit field with inline markup; the field is a
// child only while the text is not empty. The tooltip manager of the UI
// context creates, moves and closes tooltips; a widget may hand one of its
// own to the manager (attached mode).
#include <cstdint>

#include "ui/text/edit_field.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv {

class TooltipManager;

class QVTooltip : public QVPopupWindow {
    QVOBJECT(QVTooltip, QVPopupWindow)

public:
    explicit QVTooltip(QVWidget* target);
    ~QVTooltip() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void setText(const jx::ImmutableString& text) override;
    jx::ImmutableString getText() const override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    bool animateShow() override;
    bool animateHide() override;

    // Adds the tooltip to the target's root beside a pointer position (root
    // coordinates); false without a target.
    virtual bool showAtPointer(WidgetPoint position);
    // The rectangle the tooltip takes beside a pointer position; empty
    // without a root.
    virtual jx::Rect placeAtPointer(WidgetPoint position);
    // Beside a rectangle of root coordinates: side 1 prefers above, any
    // other below; a negative gap takes the configured default.
    bool showAtRect(const jx::Rect& rect, int32_t side, int32_t gap);
    jx::Rect placeAtRect(const jx::Rect& rect, int32_t side, int32_t gap);
    void updatePlacement();

    QVEditField& textField() { return field_; }
    bool hasTextField() const { return field_.parent == this; }

    WidgetPoint pointer;
    jx::Rect anchorRect;
    TooltipManager* manager = nullptr;
    int32_t gap = -1;
    int32_t side = 2;
    uint8_t placedAtRect = 0;
    uint8_t anchored = 0;
    uint8_t followWhileAttached = 0;
    uint8_t attached = 0;
    uint8_t placementDirty = 0;

private:
    // The root the tooltip goes into: the target's.
    QVWidget* targetRoot() const;
    // Moves the tooltip into the target's root as its last child.
    void enterTargetRoot(bool always);
    // The preferred size under the width and height limits of the root.
    WidgetSize measure(const QVWidget& root, int32_t offsetX);
    // The SmoothStep opacity fade; false while animations are instant or in
    // a platform window of its own.
    bool fade(bool opening);

    QVEditField field_;
};

} // namespace qv
