// The kit's registration: once per process, in table order, with the rows
// that libraries above the kit provide before it.
#include <gtest/gtest.h>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/dot_matrix.h"
#include "audio_ui/encoder.h"
#include "audio_ui/file_drag_handle.h"
#include "audio_ui/filter_response.h"
#include "audio_ui/fm_algorithm.h"
#include "audio_ui/hardware_key.h"
#include "audio_ui/icon_button.h"
#include "audio_ui/knob.h"
#include "audio_ui/playable_keyboard.h"
#include "audio_ui/sprite_button.h"
#include "audio_ui/waveform_plot.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_base.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"

namespace qv {
namespace {

// A class with a type id of its own, so an entry made with it cannot be mistaken for one of the
// kit's.
class FakeKitWidget : public QVWidget {
    QVOBJECT(FakeKitWidget, QVWidget)
};

QVWidget* createFake() {
    return new FakeKitWidget;
}

// The kit goes to a registry once in the process's life: a second call adds
// nothing, and a registry that replaced the first gets nothing.
TEST(AudioKitRegistration, TheKitIsRegisteredOnceEvenWhenTheRegistryIsReplaced) {
    // Safe to repeat after another test has registered the kit, because the lookups below use the
    // same process registry.
    registerAudioKitWidgets();
    WidgetFactoryRegistry& process = processWidgetFactories();
    const WidgetFactoryEntry* knob = process.findFactory("QVKnob");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->valueType, 2);
    EXPECT_EQ(knob->properties, knobPropertyTable());
    EXPECT_EQ(knob->typeId, QVKnob::staticTypeId());
    QVWidget* made = knob->create();
    ASSERT_NE(made, nullptr);
    // The cast checks the widget's real class, which the entry's type id alone does not prove.
    EXPECT_NE(jx::typedObjectCast<QVKnob>(made), nullptr);
    delete made;
    EXPECT_TRUE(processAudioKitRegistration().done());
    const size_t count = process.entryCount();
    registerAudioKitWidgets();
    EXPECT_EQ(process.entryCount(), count) << "a second call adds nothing";

    WidgetFactoryRegistry replaced;
    // What counts is the process-wide registration object, which is already done. The registry
    // passed in is not examined, so it stays empty.
    registerAudioKitWidgets(replaced);
    EXPECT_EQ(replaced.entryCount(), 0u) << "a replaced registry gets nothing";

    // Nothing is looked up before registering: a registry that already
    // knows a name still gets the row.
    WidgetFactoryRegistry knowing;
    knowing.registerFactory("QVKnob", &createFake, FakeKitWidget::staticTypeId(), 0, nullptr);
    // A separate object has not registered yet, so it adds the kit's rows although the
    // process-wide one is done.
    AudioKitRegistration fresh;
    fresh.registerRows(knowing);
    // Entry 0 is the one added by hand above. The knob is the table's first row and lands at 1, so
    // the name is now in the registry twice.
    EXPECT_EQ(knowing.entryAt(1).name, "QVKnob") << "registered without a search";
    EXPECT_EQ(knowing.entryAt(1).typeId, QVKnob::staticTypeId());
}

// Libraries above the kit fill their rows before the first registration,
// which takes every filled row in table order; a row filled after it is
// not registered by a later call.
TEST(AudioKitRegistration, OneRegistrationTakesTheRowsFilledBeforeItInTableOrder) {
    // Row 2 belongs to another name. The refusal leaves the row empty, which the steps below need,
    // since they fill it themselves.
    EXPECT_FALSE(provideAudioKitClass(
        2, {"QVSpectrogram", &createFake, FakeKitWidget::staticTypeId(), 0, &widgetPropertyTable}))
        << "a row takes only its own name";
    EXPECT_FALSE(provideAudioKitClass(38, {"QVKnob", &createFake, nullptr, 0, nullptr}));

    struct Provided {
        size_t row;
        int32_t valueType;
    };
    // Row numbers count from 1, hence the - 1 when the name table is indexed.
    const Provided before[] = {{2, 0}, {3, 0}, {4, 0}, {15, 0}};
    const Provided after[] = {{24, 0}, {25, 0}, {26, 0}, {27, 0}, {31, 0}};
    for (const Provided& p : before) {
        // Rows of libraries above the kit: empty in this program until a test fills them.
        if (audioKitRow(p.row).filled()) GTEST_SKIP() << "row " << p.row << " was filled by an earlier test";
        // The name is taken from the table because a row refuses a different one. Filled rows stay
        // filled for the whole process, so a second run of this test in the same program skips.
        ASSERT_TRUE(
            provideAudioKitClass(p.row, {kAudioKitRowNames[p.row - 1], &createFake,
                                         FakeKitWidget::staticTypeId(), p.valueType, &widgetPropertyTable}));
    }
    // A local object, so the result does not depend on the process-wide registration having run in
    // an earlier test.
    AudioKitRegistration once;
    WidgetFactoryRegistry registry;
    once.registerRows(registry);
    EXPECT_TRUE(once.done());
    // Kept to show that the late rows add nothing to this registry, and that they add exactly
    // their own number to the next one.
    const size_t count = registry.entryCount();
    for (const Provided& p : before) {
        const WidgetFactoryEntry* e = registry.findFactory(kAudioKitRowNames[p.row - 1]);
        ASSERT_NE(e, nullptr) << p.row;
        EXPECT_EQ(e->valueType, p.valueType);
        EXPECT_EQ(e->properties, widgetPropertyTable());
    }
    for (const Provided& p : after) {
        // Checked row by row, so a skip here can leave some of the later rows filled.
        if (audioKitRow(p.row).filled()) GTEST_SKIP() << "row " << p.row << " was filled by an earlier test";
        ASSERT_TRUE(
            provideAudioKitClass(p.row, {kAudioKitRowNames[p.row - 1], &createFake,
                                         FakeKitWidget::staticTypeId(), p.valueType, &widgetPropertyTable}));
    }
    // The same object as before, already done, so the call returns without looking at the newly
    // filled rows.
    once.registerRows(registry);
    EXPECT_EQ(registry.entryCount(), count) << "filled after the registration: not added";
    for (const Provided& p : after) EXPECT_EQ(registry.findFactory(kAudioKitRowNames[p.row - 1]), nullptr);

    // A registration that starts with those rows filled takes them in table order.
    WidgetFactoryRegistry fresh;
    // Being done belongs to the registration object and the filled rows to the process, so a new
    // object picks up both groups.
    AudioKitRegistration first;
    first.registerRows(fresh);
    // The earlier count plus the five rows filled late.
    EXPECT_EQ(fresh.entryCount(), count + std::size(after));
    size_t last = 0;
    for (size_t i = 0; i < fresh.entryCount(); ++i) {
        // Stays 0 when the entry's name is not in the table. The comparison below then fails,
        // because last is never negative.
        size_t row = 0;
        for (size_t r = 0; r < kAudioKitRowCount; ++r)
            if (kAudioKitRowNames[r] == fresh.entryAt(i).name) row = r + 1;
        // Strictly greater, so a row registered twice fails as well as one out of order.
        EXPECT_GT(row, last) << fresh.entryAt(i).name;
        last = row;
    }
    EXPECT_EQ(fresh.entryAt(0).name, "QVKnob");
}

// The kit's own rows beyond the knob: name, class, value type and table.
TEST(AudioKitRegistration, KitWidgetRows) {
    struct Row {
        size_t row;
        jx::TypeId typeId;
        int32_t valueType;
        PropertyTable* table;
        const char* className;
        // Whether a newly created widget can take the focus. In this list the sprite button alone
        // can.
        bool focusable;
    } rows[] = {
        {6, QVWaveformPlot::staticTypeId(), 0, scrollContainerPropertyTable(), "QVWaveformPlot", false},
        {7, QVWaveformPlotRoot::staticTypeId(), 0, widgetPropertyTable(), "QVWaveformPlotRoot", false},
        {16, QVSpriteButton::staticTypeId(), 4, spriteButtonPropertyTable(), "QVSpriteButton", true},
        {17, QVLed::staticTypeId(), 2, ledPropertyTable(), "QVLed", false},
        {21, QVFilterResponse::staticTypeId(), 0, widgetPropertyTable(), "QVFilterResponse", false},
        {28, QVPlayableKeyboard::staticTypeId(), 0, widgetPropertyTable(), "QVPlayableKeyboard", false},
        {30, QVIconButton::staticTypeId(), 3, buttonPropertyTable(), "QVIconButton", false},
        {32, QVDotMatrix::staticTypeId(), 0, dotMatrixPropertyTable(), "QVDotMatrix", false},
        {33, QVFramebufferView::staticTypeId(), 0, framebufferViewPropertyTable(), "QVFramebufferView",
         false},
        {34, QVFmAlgorithm::staticTypeId(), 0, widgetPropertyTable(), "QVFmAlgorithm", false},
        {35, QVFileDragHandle::staticTypeId(), 3, buttonPropertyTable(), "QVFileDragHandle", false},
        {36, QVEncoder::staticTypeId(), 2, encoderPropertyTable(), "QVEncoder", false},
        {37, QVHardwareKey::staticTypeId(), 0, widgetPropertyTable(), "QVHardwareKey", false},
    };
    WidgetFactoryRegistry registry;
    // A temporary is enough, because the entries live in the registry. Rows filled by other tests
    // may be in there too, which does no harm since the lookup is by name.
    AudioKitRegistration().registerRows(registry);
    for (const Row& r : rows) {
        const WidgetFactoryEntry* e = registry.findFactory(kAudioKitRowNames[r.row - 1]);
        ASSERT_NE(e, nullptr) << r.row;
        EXPECT_EQ(e->typeId, r.typeId) << r.row;
        EXPECT_EQ(e->valueType, r.valueType) << r.row;
        // Compares addresses: a class without a table of its own must share the widget, button or
        // scroll container table itself, not a copy.
        EXPECT_EQ(e->properties, r.table) << r.row;
        QVWidget* made = e->create();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassName(), r.className);
        // Reads the flag from a real instance, since the constructor sets it and the entry does
        // not hold it.
        EXPECT_EQ((made->flags & QVWidget::kFocusable) != 0, r.focusable) << r.className;
        delete made;
    }
}

TEST(AudioKitRegistration, OwnTablesHoldTheirKeys) {
    // The key is the name written in resource text, as with time-format, and name is the label
    // shown for it. filter-nearest and integer-scale are listed for two tables because each table
    // must hold its own.
    struct Key {
        PropertyTable* table;
        const char* key;
        const char* name;
    } keys[] = {
        {spriteButtonPropertyTable(), "toggle", "Toggle"},
        {ledPropertyTable(), "lit-threshold", "Lit Threshold"},
        {ledPropertyTable(), "glow-gain", "Glow Gain"},
        {encoderPropertyTable(), "dips-per-detent", "Dips Per Detent"},
        {encoderPropertyTable(), "detents-per-turn", "Detents Per Turn"},
        {dotMatrixPropertyTable(), "filter-nearest", "Filter Nearest"},
        {dotMatrixPropertyTable(), "integer-scale", "Integer Scale"},
        {framebufferViewPropertyTable(), "filter-nearest", "Filter Nearest"},
        {framebufferViewPropertyTable(), "integer-scale", "Integer Scale"},
    };
    for (const Key& k : keys) {
        // Searches the table's own list, so a key that the class merely inherits would not be
        // found.
        const PropertyList& own = k.table->ownProperties();
        const PropertyBase* found = nullptr;
        for (uint32_t i = 0; i < own.size(); ++i)
            if (own.at(i)->key() == jx::ImmutableString(k.key)) found = own.at(i);
        // Stops here when the key is missing, because the next line reads through the pointer.
        ASSERT_NE(found, nullptr) << k.key;
        EXPECT_EQ(found->displayName(), jx::ImmutableString(k.name)) << k.key;
    }
}

} // namespace
} // namespace qv
