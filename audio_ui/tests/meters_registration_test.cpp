// The registration rows of the readouts and small controls, and the time
// display read from resource text.
#include <gtest/gtest.h>

#include <string>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/level_meters.h"
#include "audio_ui/meter_scale.h"
#include "audio_ui/time_display.h"
#include "audio_ui/value_chip.h"
#include "audio_ui/volume_slider.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// One expected registration. Row numbers count from 1, so row 5 is the fifth name of the kit's
// table.
struct Row {
    size_t row;
    const char* name;
    // Held as a function and called at the comparison, so the check is that the entry points at
    // the same table object, not at an equal one.
    PropertyTable* (*table)();
    jx::TypeId typeId;
};

TEST(MetersRegistration, RowsWithValueTypesAndTables) {
    const Row rows[] = {
        {5, "QVTimeDisplay", &timeDisplayPropertyTable, QVTimeDisplay::staticTypeId()},
        {8, "QVVolumeSlider", &widgetPropertyTable, QVVolumeSlider::staticTypeId()},
        {9, "QVVolumeMeter", &widgetPropertyTable, QVVolumeMeter::staticTypeId()},
        {10, "QVKnobControl", &widgetPropertyTable, QVKnobControl::staticTypeId()},
        {11, "QVHorizontalPlaybackMeter", &widgetPropertyTable, QVHorizontalPlaybackMeter::staticTypeId()},
        {12, "QVVerticalPlaybackMeter", &widgetPropertyTable, QVVerticalPlaybackMeter::staticTypeId()},
        {13, "QVMeterScale", &widgetPropertyTable, QVMeterScale::staticTypeId()},
        {14, "QVNeedleMeter", &widgetPropertyTable, QVNeedleMeter::staticTypeId()},
        {29, "QVValueChip", &widgetPropertyTable, QVValueChip::staticTypeId()},
    };
    WidgetFactoryRegistry registry;
    // A registration object of the test's own fills a local registry, so the outcome does not
    // depend on whether the process-wide registration has already run.
    AudioKitRegistration kit;
    kit.registerRows(registry);
    for (const Row& r : rows) {
        EXPECT_EQ(audioKitRow(r.row).name, r.name);
        const WidgetFactoryEntry* e = registry.findFactory(r.name);
        ASSERT_NE(e, nullptr) << r.name;
        EXPECT_EQ(e->valueType, 2) << r.name;
        EXPECT_EQ(e->properties, r.table()) << r.name;
        EXPECT_EQ(e->typeId, r.typeId) << r.name;
        QVWidget* made = e->create();
        ASSERT_NE(made, nullptr);
        // Creates a widget as well, because an entry could carry the right type id and still be
        // paired with another class's create function.
        EXPECT_EQ(made->getTypeId(), r.typeId);
        // The created widget has no parent here, so the test deletes it.
        delete made;
    }
    const PropertyList& own = timeDisplayPropertyTable()->ownProperties();
    bool found = false;
    // The |= keeps an earlier match while the loop runs on to the end of the list.
    for (uint32_t i = 0; i < own.size(); ++i) found |= own.at(i)->name().sv() == "time-format";
    EXPECT_TRUE(found) << "the label's table plus the format";
}

class TimeDisplayText : public StandardWidgetsTest {
protected:
    // Runs before each test of the fixture, but the kit registers once per process, so the later
    // calls add nothing.
    void SetUp() override { registerAudioKitWidgets(processWidgetFactories()); }
};

TEST_F(TimeDisplayText, ValueAndFormatAttributes) {
    auto* d = jx::typedObjectCast<QVTimeDisplay>(load("QVTimeDisplay\n\tvalue 90.5\n"));
    ASSERT_NE(d, nullptr);
    EXPECT_DOUBLE_EQ(d->getTime(), 90.5) << "taken as a double";
    // 90.5 seconds split into 1 minute, 30 seconds and 500 milliseconds.
    EXPECT_EQ(std::string(d->getText().sv()), "01:30.500");
    // A name that matches no format is no load error: the widget is still created and its format
    // is MSms.
    d = jx::typedObjectCast<QVTimeDisplay>(load("QVTimeDisplay\n\ttime-format hms\n"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getFormat(), TimeDisplayFormat::MSms) << "names are exact";
    // Sms has no minutes field, so 2 seconds read 02.000 rather than 00:02.000.
    d = jx::typedObjectCast<QVTimeDisplay>(load("QVTimeDisplay\n\ttime-format Sms\n\tvalue 2\n"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d->getText().sv()), "02.000");
}

} // namespace
} // namespace qv::test
