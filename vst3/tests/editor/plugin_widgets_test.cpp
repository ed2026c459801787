// The standalone widget types in the plug-in: the standalone's class names
// and type chains, gone and inert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/core/widget.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"
#include "vst3/plugin_widgets.h"

namespace {

std::vector<std::string> nameChain(const qv::QVWidget& w) {
    std::vector<std::string> out;
    for (const char* name : w.typeNameChain()) out.emplace_back(name ? name : "");
    return out;
}

TEST(PluginWidgets, TheStandaloneTypesTakeNoRoomAndDoNothing) {
    qv::WidgetFactoryRegistry registry;
    qva::registerPluginStandaloneWidgets(registry);
    const size_t count = registry.entryCount();
    qva::registerPluginStandaloneWidgets(registry);
    EXPECT_EQ(registry.entryCount(), count) << "registered once";
    for (const char* name :
         {"AudioSettingsButton", "ResourceEditorButton", "AudioInputSelect", "AudioOutputSelect"}) {
        const qv::WidgetFactoryEntry* e = registry.findFactory(name);
        ASSERT_NE(e, nullptr) << name;
        qv::QVWidget* w = e->create();
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->getVisibility(), 2) << name;
        delete w;
    }
    qv::QVWidget* button = registry.findFactory("AudioSettingsButton")->create();
    qv::WidgetEvent click(qv::kEventClick);
    click.target = button;
    EXPECT_TRUE(button->onEvent(click)) << "the click is consumed";
    delete button;
}

// Each type name makes a widget of the standalone's class: its class name,
// its chain of class names and its type id, the one it is registered with.
TEST(PluginWidgets, EachTypeIsTheStandalonesClassByNameAndChain) {
    using Chain = std::vector<std::string>;
    const Chain picker = {"TypedObject", "QVWidget", "QVButton", "QVComboBox", "AudioDeviceSelect"};
    struct Case {
        const char* name;
        Chain chain;
        const char* text;
    };
    const Case cases[] = {
        {"AudioSettingsButton",
         {"TypedObject", "QVWidget", "QVButton", "AudioSettingsButton"},
         "Audio Settings"},
        {"ResourceEditorButton", {"TypedObject", "QVWidget", "QVButton", "ResourceEditorButton"}, "Edit UI"},
        {"AudioInputSelect",
         [&] {
             Chain c = picker;
             c.push_back("AudioInputSelect");
             return c;
         }(),
         nullptr},
        {"AudioOutputSelect",
         [&] {
             Chain c = picker;
             c.push_back("AudioOutputSelect");
             return c;
         }(),
         nullptr},
    };
    qv::WidgetFactoryRegistry registry;
    qva::registerPluginStandaloneWidgets(registry);
    for (const Case& c : cases) {
        const qv::WidgetFactoryEntry* e = registry.findFactory(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        qv::QVWidget* w = e->create();
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_STREQ(w->getClassName(), c.name);
        EXPECT_EQ(nameChain(*w), c.chain) << c.name;
        EXPECT_EQ(w->getTypeId(), e->typeId) << c.name;
        if (c.text) {
            EXPECT_EQ(std::string(w->getText().sv()), c.text) << c.name;
        }
        delete w;
    }
    auto* input = static_cast<qva::AudioDeviceSelect*>(registry.findFactory("AudioInputSelect")->create());
    auto* output = static_cast<qva::AudioDeviceSelect*>(registry.findFactory("AudioOutputSelect")->create());
    EXPECT_FALSE(input->isOutput());
    EXPECT_TRUE(output->isOutput());
    EXPECT_TRUE(input->isOfTypeId(qva::AudioDeviceSelect::staticTypeId()));
    delete input;
    delete output;
}

} // namespace
