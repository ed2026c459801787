// The value editors' widget types in the registration order of the
// framework batch: the number fields, then the colour editors.
#include "ui/editors/editors_library.h"

#include "ui/core/widget_factory_registry.h"
#include "ui/editors/color_picker.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/easing_select.h"
#include "ui/editors/gradient_panel.h"
#include "ui/editors/hex_color_edit.h"
#include "ui/editors/hsl_color_picker.h"
#include "ui/editors/number_dropdown.h"
#include "ui/editors/number_edit.h"
#include "ui/editors/number_range.h"
#include "ui/editors/number_slider.h"

namespace qv {

void registerValueEditorWidgets(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("QVNumberEditInt")) return;
    // Value types: 0 none, 2 double, 4 int (how the reader takes "value").
    registry.registerClass<QVNumberEditInt>("QVNumberEditInt", 4);
    registry.registerClass<QVNumberEditFloat>("QVNumberEditFloat", 2);
    registry.registerClass<QVNumberEditSlider>("QVNumberEditSlider", 2);
    registry.registerClass<QVNumberEditRangeInt>("QVNumberEditRangeInt", 0);
    registry.registerClass<QVNumberEditRangeFloat>("QVNumberEditRangeFloat", 0);
    registry.registerClass<QVNumberEditDropdown>("QVNumberEditDropdown", 2);
    // The swatch's place is among the standard widgets; that library cannot
    // name it, so it comes first in this batch.
    registry.registerClass<QVColorSwatch>("QVColorSwatch", 0);
    registry.registerClass<QVColorSaturationValueSelector>("QVColorSaturationValueSelector", 0);
    registry.registerClass<QVColorHueSlider>("QVColorHueSlider", 2);
    registry.registerClass<QVColorOpacitySlider>("QVColorOpacitySlider", 2);
    registry.registerClass<QVColorPicker>("QVColorPicker", 0);
    registry.registerClass<QVColorButton>("QVColorButton", 0);
    registry.registerClass<QVHexColorEditField>("QVHexColorEditField", 0);
    registry.registerClass<QVGradientEditor>("QVGradientEditor", 0);
    registry.registerClass<QVGradientSwatch>("QVGradientSwatch", 0);
    registry.registerClass<QVGradientEditorPanel>("QVGradientEditorPanel", 0);
    registry.registerClass<QVGradientButton>("QVGradientButton", 0);
    registry.registerClass<QVHslColorWheel>("QVHslColorWheel", 0);
    registry.registerClass<QVHslColorPicker>("QVHslColorPicker", 0);
    registry.registerClass<QVEasingSelect>("QVEasingSelect", 4);
}

void installValueEditorTypes() {
    addStartupWidgetBatch(&registerValueEditorWidgets);
}

} // namespace qv
