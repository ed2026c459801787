#pragma once
// Widgets that carry a plug-in parameter by id: the knob, the check box and
// the combo box. Their "param" property shows and takes the parameter's key
// (ParamEnumInfo); the parameter binder binds them when a view opens.
#include <cstdint>
#include <memory>

#include "audio_ui/knob.h"
#include "ui/widgets/button.h"
#include "ui/widgets/check_box.h"

namespace qva {
class ParameterTable;
}

namespace qv {

class MenuItemSource;
class WidgetFactoryRegistry;

constexpr int64_t kNoParameter = -1;

class ParamKnob : public QVKnob {
    QVOBJECT(ParamKnob, QVKnob)

public:
    PropertyTable* getProperties() override;
    void onInflate(const ResourceNode* node) override;
    int64_t parameterId = kNoParameter;
};

class ParamCheckBox : public QVCheckBox {
    QVOBJECT(ParamCheckBox, QVCheckBox)

public:
    PropertyTable* getProperties() override;
    void onInflate(const ResourceNode* node) override;
    int64_t parameterId = kNoParameter;
};

// A push button showing the parameter's value text; a click opens a menu
// of the parameter's steps, and choosing one sets the value and sends one
// Changed event.
class ParamComboBox : public QVButton {
    QVOBJECT(ParamComboBox, QVButton)

public:
    // Menu item ids: kFirstItemId + step index.
    static constexpr uint32_t kFirstItemId = 0x70000000;

    ParamComboBox();
    ~ParamComboBox() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onInflate(const ResourceNode* node) override;
    void setValueDouble(double value) override;
    double getValueDouble() const override { return value_; }

    // Builds the step items on the first binding only.
    void bindParameter(const qva::ParameterTable* table, uint32_t index);
    void refreshText();
    MenuItemSource& menuItems() { return *items_; }
    const qva::ParameterTable* boundTable() const { return table_; }
    uint32_t boundIndex() const { return index_; }

    int64_t parameterId = kNoParameter;

private:
    bool openMenu();

    const qva::ParameterTable* table_ = nullptr;
    uint32_t index_ = 0;
    float minimum_ = 0.0f;
    float step_ = 1.0f;
    double value_ = 0.0;
    std::unique_ptr<MenuItemSource> items_;
};

PropertyTable* paramKnobPropertyTable();
PropertyTable* paramCheckBoxPropertyTable();
PropertyTable* paramComboBoxPropertyTable();

// Registers the three classes once (nothing when "ParamKnob" is known).
void registerParamWidgetClasses(WidgetFactoryRegistry& registry);

} // namespace qv
