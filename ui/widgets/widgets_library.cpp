#include "ui/widgets/widgets_library.h"

#include "base/process_services.h"
#include "ui/core/box_layout.h"
#include "ui/core/item_widget.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/text/edit_field_scroll_bar.h"
#include "ui/widgets/button.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/document_tab_bar.h"
#include "ui/widgets/expander.h"
#include "ui/widgets/kinetic_scroll_record.h"
#include "ui/widgets/layouts/flex_box.h"
#include "ui/widgets/layouts/grid.h"
#include "ui/widgets/menu_cells.h"
#include "ui/widgets/scroll_bar.h"
#include "ui/widgets/scroll_container.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/spin_box.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/tab_container.h"
#include "ui/widgets/text_area_scroll.h"
#include "ui/widgets/text_area_scroll_content.h"
#include "ui/widgets/toggle_container.h"
#include "ui/widgets/windows/caption_buttons.h"
#include "ui/widgets/windows/css_root_widget.h"
#include "ui/widgets/windows/window.h"

namespace qv {

namespace {

// The edit field's inner bars are standard scroll bars.
class EditFieldScrollBar final : public EditFieldScrollBarI {
public:
    explicit EditFieldScrollBar(int32_t axis) { bar.setAxis(axis); }
    QVWidget& widget() override { return bar; }
    void setLimits(double minimum, double maximum, double visible) override {
        bar.setLimits(minimum, maximum, visible);
    }
    void setValue(double value) override { bar.setValue(value, false); }
    double value() const override { return bar.getValueDouble(); }
    QVScrollBar bar;
};

EditFieldScrollBarI* makeEditFieldScrollBar(int32_t axis) {
    return new EditFieldScrollBar(axis);
}

} // namespace

void registerStandardWidgets(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("QVButton")) return;
    // In the framework's registration order; the value types say how the
    // reader takes "value" (0 none, 1 text, 2 double, 3 bool, 4 int).
    registry.registerClass<QVGridWidget>("QVGridWidget", 0);
    registry.registerClass<QVButton>("QVButton", 3);
    registry.registerClass<QVSpinBox>("QVSpinBox", 4);
    registry.registerClass<QVLabeledControl>("QVLabeledControl", 1);
    registry.registerClass<QVScrollContainer>("QVScrollContainer", 0);
    registry.registerClass<QVTabContainer>("QVTabContainer", 4);
    registry.registerClass<QVDocumentTabBar>("QVDocumentTabBar", 0);
    registry.registerClass<QVScrollBar>("QVScrollBar", 2);
    registry.registerClass<QVSlider>("QVSlider", 2);
    registry.registerClass<QVStack>("QVStack", 0);
    if (registerComboBoxTypesHook) registerComboBoxTypesHook(registry);
    registry.registerClass<QVLinkButton>("QVLinkButton", 3);
    registry.registerClass<QVCheckBox>("QVCheckBox", 3);
    registry.registerClass<QVRadioButton>("QVRadioButton", 3);
    registry.registerClass<QVSwitch>("QVSwitch", 3);
    registry.registerClass<QVCheckmark>("QVCheckmark", 3);
    registry.registerClass<QVTextAreaScroll>("QVTextAreaScroll", 0);
    registry.registerClass<QVIcon>("QVIcon", 0);
    registry.registerClass<QVSeparator>("QVSeparator", 0);
    registry.registerClass<QVWindowButtons>("QVWindowButtons", 0);
    registry.registerClass<QVProgressSpinner>("QVProgressSpinner", 3);
    registry.registerClass<QVBox>("QVBox", 0);
    registry.registerClass<QVExpanderHeader>("QVExpanderHeader", 3);
    registry.registerClass<QVExpander>("QVExpander", 3);
    registry.registerClass<QVToggleContainer>("QVToggleContainer", 3);
    if (registerMenuButtonTypesHook) registerMenuButtonTypesHook(registry);
    registry.registerClass<QVFlexBox>("QVFlexBox", 0);
    registry.registerClass<QVGrid>("QVGrid", 0);
    registry.registerClass<QVCSSRootWidget>("QVCSSRootWidget", 0);
}

void readBoxLayoutAttributes(QVBoxLayout& box, const ResourceNode& info) {
    if (info.node) box.inflateAttributes(*info.node, info.logger ? *info.logger : threadLogger());
}

namespace {

// The image and the submenu arrow of a default item row.
QVWidget* makeItemRowIcon() {
    return new QVIcon;
}
void setItemRowIconImage(QVWidget* icon, QVID image) {
    if (auto* i = jx::typedObjectCast<QVIcon>(icon)) i->setIcon(image);
}
// The rule of a separator item: across the row, on its own vertical axis.
QVWidget* makeItemSeparator(QVWidget* reuse) {
    if (auto* separator = jx::typedObjectCast<QVSeparator>(reuse)) return separator;
    auto* separator = new QVSeparator;
    separator->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight);
    separator->setFollowParentAxis(false);
    separator->setAxis(1);
    return separator;
}

} // namespace

void installStandardWidgetTypes() {
    installWidgetCreation();
    registerWindowTypeHook = &registerWindowType;
    addStartupWidgetBatch(&registerStandardWidgets);
    QVBoxLayout::boxAttributesHook = &readBoxLayoutAttributes;
    installMenuCellMakers();
    itemRowPartMakers().icon = &makeItemRowIcon;
    itemRowPartMakers().setIconImage = &setItemRowIconImage;
    itemRowPartMakers().separator = &makeItemSeparator;
    // Every UI context's pool made from now on holds the 16 scroller records.
    KineticScrollPool::recordMaker = &makeKineticScrollRecord;
    QVWidget::installKineticScrollHooks();
    installTextAreaScrollContent();
    editFieldScrollBarMakers().make = &makeEditFieldScrollBar;
}

} // namespace qv
