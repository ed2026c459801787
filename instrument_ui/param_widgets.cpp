// The parameter widgets: their "param" property, resource attribute,
// registration and the combo box's step menu.
#include "instrument_ui/param_widgets.h"

#include "audio/parameter_table.h"
#include "instrument_ui/editor_menu.h"
#include "instrument_ui/param_enum.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {

constexpr size_t kValueTextSize = 128;

template <class W> void setParam(void* widget, int64_t id) {
    // The pointer is read back as a QVWidget* before the cast down to W; casting void straight to
    // W would be wrong wherever QVWidget does not sit at the start of W. The widget must be a W,
    // as the cast does not check it.
    static_cast<W*>(static_cast<QVWidget*>(widget))->parameterId = id;
}

template <class W> int64_t getParam(void* widget) {
    return static_cast<W*>(static_cast<QVWidget*>(widget))->parameterId;
}

// The base table plus "param", built once.
template <class W> PropertyTable* paramTable(PropertyTable* base) {
    // One table exists per widget class W, and base counts only in the first call, when the static
    // is constructed.
    static PropertyTable table(base);
    static TableFillOnce filled;
    filled.run([] {
        // Static, because the table is given an address below that must stay valid after the
        // lambda returns.
        static PropertyVirtualEnum param(jx::ImmutableString("param"), &paramEnumInfo(), &setParam<W>,
                                         &getParam<W>, kNoParameter);
        param.setOwnerClassName(jx::ImmutableString(W::staticClassName()));
        table.addProperty(
            &describeProperty(param, "Parameter", "The plugin parameter bound to this widget."));
    });
    return &table;
}

// The "param" attribute: a non-empty key sets the id (an unknown key, -1).
void readParamAttribute(const ResourceNode* info, int64_t& id) {
    if (!info || !info->node || !info->logger) return;
    bool present = false;
    const jx::ImmutableString key = reader_detail::attributeText(info->node, "param", *info->logger, present);
    // An absent or empty attribute leaves id as it was. The key is looked up in the list current
    // at this moment, so the matching ParamEnumScope or registered list must be in place before
    // the widget is inflated.
    if (present && !key.sv().empty()) id = paramEnumInfo().valueOfName(key.view(), kNoParameter);
}

} // namespace

PropertyTable* paramKnobPropertyTable() {
    return paramTable<ParamKnob>(knobPropertyTable());
}

PropertyTable* paramCheckBoxPropertyTable() {
    return paramTable<ParamCheckBox>(labeledControlPropertyTable());
}

PropertyTable* paramComboBoxPropertyTable() {
    return paramTable<ParamComboBox>(buttonPropertyTable());
}

PropertyTable* ParamKnob::getProperties() {
    return paramKnobPropertyTable();
}

void ParamKnob::onInflate(const ResourceNode* node) {
    readParamAttribute(node, parameterId);
    QVKnob::onInflate(node);
}

PropertyTable* ParamCheckBox::getProperties() {
    return paramCheckBoxPropertyTable();
}

void ParamCheckBox::onInflate(const ResourceNode* node) {
    readParamAttribute(node, parameterId);
    QVCheckBox::onInflate(node);
}

ParamComboBox::ParamComboBox() : items_(std::make_unique<MenuItemSource>()) {
    flags &= ~kFocusable;
}

// Defined here because the header only forward declares MenuItemSource, and unique_ptr needs the
// whole type to delete it.
ParamComboBox::~ParamComboBox() = default;

PropertyTable* ParamComboBox::getProperties() {
    return paramComboBoxPropertyTable();
}

QVID ParamComboBox::getCssTypeId(QVID& out) {
    out = QVID("ParamComboBox");
    return out;
}

jx::ImmutableString& ParamComboBox::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("ParamComboBox");
    return out;
}

void ParamComboBox::onInflate(const ResourceNode* node) {
    readParamAttribute(node, parameterId);
    QVButton::onInflate(node);
}

void ParamComboBox::bindParameter(const qva::ParameterTable* table, uint32_t index) {
    if (!table || index >= table->count()) return;
    table_ = table;
    index_ = index;
    const qva::ParameterRow& row = table->row(index);
    minimum_ = row.minimum;
    // steps counts the intervals, not the values: a range of 0 to 10 with 5 steps gives a step of
    // 2 and the six items 0, 2, 4, 6, 8 and 10. With 0 steps the division is avoided and one item,
    // the minimum, is made.
    step_ = row.steps ? (row.maximum - row.minimum) / float(row.steps) : 1.0f;
    if (items_->childCount(items_->rootIndex()) == 0) {
        for (uint32_t i = 0; i <= row.steps; ++i) {
            char text[kValueTextSize] = {};
            table->formatValue(index, minimum_ + step_ * float(i), text, sizeof text);
            items_->appendItem(items_->rootIndex(),
                               new MenuItem(jx::ImmutableString(text), QVID(kFirstItemId + i), 0), false);
        }
    }
    // Shows a value that was set before the binding, since refreshText does nothing without a
    // table.
    refreshText();
}

void ParamComboBox::refreshText() {
    if (!table_) return;
    char text[kValueTextSize] = {};
    table_->formatValue(index_, float(value_), text, sizeof text);
    setText(jx::ImmutableString(text));
}

void ParamComboBox::setValueDouble(double value) {
    // An equal value is skipped only once there is a text: a first call with 0.0 equals the
    // initial value_, yet the button has nothing to show.
    if (value == value_ && !getText().sv().empty()) return;
    value_ = value;
    refreshText();
}

bool ParamComboBox::openMenu() {
    MenuOpenRequest request;
    request.target = this;
    request.menuId = QVID("param-combo-menu");
    request.items = items_.get();
    openEditorMenu(request);
    return true;
}

bool ParamComboBox::onEvent(WidgetEvent& event) {
    if (event.type != kEventClick) return QVButton::onEvent(event);
    // A click aimed at the button itself opens the menu whatever its refId. From another target it
    // is a menu choice when refId is kFirstItemId or more, and goes to QVButton otherwise.
    const bool fromMenu = event.target != this;
    if (event.refId < kFirstItemId) return fromMenu ? QVButton::onEvent(event) : openMenu();
    if (!fromMenu) return openMenu();
    // With minimum 0 and step 2, the id kFirstItemId + 3 gives 6, the value bindParameter
    // formatted for that item.
    value_ = double(minimum_) + double(step_) * double(event.refId - kFirstItemId);
    refreshText();
    // Sent after value_ is updated, so a listener calling getValueDouble reads the new choice.
    WidgetEvent changed(kEventChanged);
    changed.count = 0;
    QVWidget::invokeEvent(this, changed);
    return true;
}

void registerParamWidgetClasses(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("ParamKnob")) return;
    registry.registerFactory(
        "ParamKnob", []() -> QVWidget* { return new ParamKnob; }, ParamKnob::staticTypeId(), 2,
        paramKnobPropertyTable());
    registry.registerFactory(
        "ParamCheckBox", []() -> QVWidget* { return new ParamCheckBox; }, ParamCheckBox::staticTypeId(), 3,
        paramCheckBoxPropertyTable());
    registry.registerFactory(
        "ParamComboBox", []() -> QVWidget* { return new ParamComboBox; }, ParamComboBox::staticTypeId(), 2,
        paramComboBoxPropertyTable());
}

} // namespace qv
