#pragma once
// QVExpander: a collapsible section, a header button above (or beside) a
// toggle container in a box layout. Clicking the header opens or closes the
// container; children written inside an expander in resource text become
// the container's content. QVExpanderHeader is the header button: fixed
// across its own layout's axis.
#include <cstdint>

#include "ui/core/box_layout.h"
#include "ui/widgets/button.h"
#include "ui/widgets/toggle_container.h"

namespace qv {

class QVExpanderHeader : public QVButton {
    QVOBJECT(QVExpanderHeader, QVButton)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
};

class QVExpander : public QVWidget {
    QVOBJECT(QVExpander, QVWidget)

public:
    QVExpander();
    ~QVExpander() override;
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onResized(WidgetSize oldSize) override;
    void onInflate(const ResourceNode* info) override;
    QVWidget* getContentRoot() override { return &container; }
    void setAxis(int32_t axis) override;
    int32_t getAxis() const override { return sectionLayout.getAxis(); }
    void setValue(int32_t value) override;
    int32_t getValue() const override { return container.getValue(); }
    void setText(const jx::ImmutableString& text) override { header.setText(text); }
    jx::ImmutableString getText() const override { return header.getText(); }
    uint32_t getValueType(QVID connectionName) const override;

    void setReverseOrder(bool on);
    bool getReverseOrder() const { return sectionLayout.getReverseOrder(); }
    void setMoveContent(bool on);
    bool getMoveContent() const { return moveContent; }
    // The drawer edge from the section's axis, reverse order and move content.
    void updateToggleMode();

    QVBoxLayout sectionLayout{QVBoxLayout::kAxisY};
    QVExpanderHeader header;
    QVToggleContainer container;
    bool moveContent = true;
};

// The expander's class table: "animation-easing", "animation-duration",
// "reverse-order", "move-content".
PropertyTable* expanderPropertyTable();

} // namespace qv
