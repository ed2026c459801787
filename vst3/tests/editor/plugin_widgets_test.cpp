// The standalone widget types in the plug-in: gone and inert.
#include <gtest/gtest.h>

#include "ui/core/widget.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_factory_registry.h"
#include "vst3/plugin_widgets.h"

namespace {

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

} // namespace
