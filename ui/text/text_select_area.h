#pragma once
// QVTextSelectArea: a plain container that makes every text source laid
// out inside it take part in one selection across widgets. While its
// layout pass runs the area is open, so sources laid out inside it join it
// (the innermost open area wins); a press on a source or on a background
// box inside it starts a selection that follows the pointer.
#include <cstdint>

#include "ui/core/widget.h"
#include "ui/text/text_select.h"

namespace qv {

class QVTextSelectArea : public QVWidget, public TextSelectArea {
    QVOBJECT(QVTextSelectArea, QVWidget)

public:
    QVTextSelectArea();
    ~QVTextSelectArea() override;

    PropertyTable* getProperties() override;
    void onInflate(const ResourceNode* info) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onLayoutUpdated() override;
    bool onEvent(WidgetEvent& event) override;
    CursorInfo getCursor() override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    bool isOfTypeIdOrInterface(jx::TypeId id) const override;
    void* queryInterface(jx::TypeId id) override;

    QVWidget* getWidget() override { return this; }

    // "area-active": off clears the selection and detaches every source.
    void setAreaActive(bool on);
    bool getAreaActive() const { return areaActive != 0; }
};

// The type id under which widgets answer for the TextSelectArea interface.
jx::TypeId textSelectAreaInterfaceId();

// QVTextSelectArea's class table: the widget base properties and "area-active".
PropertyTable* textSelectAreaPropertyTable();

class WidgetFactoryRegistry;
// Registers "QVTextSelectArea" (value type 0).
void registerTextSelectAreaClass(WidgetFactoryRegistry& registry);

} // namespace qv
