// The value editors' widget types in the registration order of the
// framework batch.
#include "ui/editors/editors_library.h"

#include "ui/core/widget_factory_registry.h"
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
}

void installValueEditorTypes() {
    addStartupWidgetBatch(&registerValueEditorWidgets);
}

} // namespace qv
