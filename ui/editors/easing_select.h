#pragma once
// QVEasingSelect: picks one of the easing curves with two combo boxes, a
// family ("Step", "Linear", "SmoothStep", "Quad" ... "Bounce") and, for the
// families with variants, a mode ("Ease In" ... "Ease Out-In"). The mode
// last chosen is remembered for the next family. Every change of the
// value is one final Changed event.
#include <cstdint>

#include "base/easing.h"
#include "ui/core/box_layout.h"
#include "ui/menus/combo_box.h"

namespace qv {

class PropertyTable;

class QVEasingSelect : public QVBoxLayout {
    QVOBJECT(QVEasingSelect, QVBoxLayout)

public:
    QVEasingSelect();
    ~QVEasingSelect() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onInflate(const ResourceNode* node) override;
    void setValue(int32_t value) override;
    int32_t getValue() const override { return easing; }
    uint32_t getValueType(QVID) const override { return 4; }
    void setTextAlign(int32_t align) override;
    int32_t getTextAlign() const override { return mode.getTextAlign(); }

    // Values outside 1..43 and the current value are ignored.
    void setEasing(int32_t value);
    void setEasingValue(jx::Easing value) { setEasing(int32_t(value)); }
    jx::Easing getEasing() const { return jx::Easing(easing); }

    QVComboBox family;
    QVComboBox mode;
    int32_t easing = 0;
    int32_t rememberedMode = 1;
};

PropertyTable* easingSelectPropertyTable();

} // namespace qv
