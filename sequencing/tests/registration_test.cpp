// The sequencing rows of the kit: creatable by type name with their tables,
// the step grid's four properties, and its attributes from resource text.
#include <gtest/gtest.h>

#include "seq_fixture.h"
#include "sequencing/note_grid.h"
#include "sequencing/piano_roll.h"
#include "sequencing/step_grid.h"
#include "sequencing/step_value_lane.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_base.h"
#include "ui/properties/property_view.h"

namespace qv::test {
namespace {

// Checks that the four sequencing widgets can be created by type name from a new registry and
// carry the right property tables, class names and defaults. provideSequencingKitClasses has to
// run before registerRows, which then copies the filled rows into the local registry. The step
// grid has a table of its own that extends the widget table, while the other three share the
// widget table itself. A second test loads a grid from resource text and follows its attributes
// into an attached model.
TEST(SequencingRegistration, RowsReachAFreshRegistry) {
    provideSequencingKitClasses();
    WidgetFactoryRegistry registry;
    AudioKitRegistration().registerRows(registry);
    const WidgetFactoryEntry* grid = registry.findFactory("QVStepGrid");
    const WidgetFactoryEntry* lane = registry.findFactory("QVStepValueLane");
    const WidgetFactoryEntry* notes = registry.findFactory("QVNoteGrid");
    ASSERT_TRUE(grid && lane && notes);
    EXPECT_EQ(grid->valueType, 0);
    EXPECT_EQ(lane->valueType, 0);
    EXPECT_EQ(notes->valueType, 0);
    EXPECT_EQ(grid->properties, registerStepGridProperties());
    EXPECT_EQ(lane->properties, widgetPropertyTable());
    EXPECT_EQ(notes->properties, widgetPropertyTable());
    const WidgetFactoryEntry* roll = registry.findFactory("QVPianoRoll");
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->valueType, 0);
    EXPECT_EQ(roll->properties, widgetPropertyTable());

    const PropertyTable& table = *grid->properties;
    const PropertyTable& base = *widgetPropertyTable();
    // The grid's table repeats the base rows and appends four. The loop below compares the row
    // pointers, so the base rows must be the same objects in the same order.
    ASSERT_EQ(table.ownProperties().size(), base.ownProperties().size() + 4);
    for (uint32_t i = 0; i < base.ownProperties().size(); ++i)
        EXPECT_EQ(table.ownProperties().at(i), base.ownProperties().at(i)) << "QVWidget's rows first";
    const struct {
        const char* key;
        const char* display;
        int32_t kind;
    } rows[] = {{"octave-wrap", "Octave Wrap", kPropertyBool},
                {"rows-per-octave", "Rows Per Octave", kPropertyInt},
                {"draw-ratchet", "Draw Ratchet", kPropertyBool},
                {"draw-spread", "Draw Spread", kPropertyBool}};
    for (uint32_t i = 0; i < 4; ++i) {
        // The appended rows start right after the base rows, so the index is the base size plus i,
        // in the order of the list above.
        const PropertyBase* p = table.ownProperties().at(base.ownProperties().size() + i);
        EXPECT_EQ(p->key().sv(), rows[i].key);
        EXPECT_EQ(p->displayName().sv(), rows[i].display);
        EXPECT_EQ(p->kind(), rows[i].kind);
        EXPECT_EQ(p->ownerClassName().sv(), "QVStepGrid");
    }

    struct Made {
        const WidgetFactoryEntry* entry;
        const char* name;
        jx::TypeId type;
    } made[] = {{grid, "QVStepGrid", QVStepGrid::staticTypeId()},
                {lane, "QVStepValueLane", QVStepValueLane::staticTypeId()},
                {notes, "QVNoteGrid", QVNoteGrid::staticTypeId()},
                {roll, "QVPianoRoll", QVPianoRoll::staticTypeId()}};
    for (const Made& m : made) {
        QVWidget* w = m.entry->create();
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->getClassName(), m.name);
        EXPECT_TRUE(w->isOfTypeId(m.type));
        EXPECT_TRUE(w->isOfType<QVWidget>());
        jx::ImmutableString css;
        EXPECT_EQ(w->getCssTypeName(css).sv(), m.name);
        QVID id;
        EXPECT_EQ(w->getCssTypeId(id), QVID(m.name));
        // create hands over a widget that has no parent here, so the test has to delete it.
        delete w;
    }
    // Reads the defaults from an object built directly, with no factory or resource text that
    // could have set them.
    QVStepGrid fresh;
    EXPECT_FALSE(fresh.octaveWrap());
    EXPECT_EQ(fresh.rowsPerOctave(), 0);
    EXPECT_TRUE(fresh.drawRatchet());
    EXPECT_TRUE(fresh.drawSpread());
    EXPECT_TRUE(fresh.flags & QVWidget::kFocusable);
    QVStepValueLane lonely;
    EXPECT_FALSE(lonely.flags & QVWidget::kFocusable);
}

class SequencingResourceText : public SequencingTest {};

TEST_F(SequencingResourceText, AttributesReachTheAttachedModel) {
    // The cast gives null when the text produced another type. draw-ratchet is left out of the
    // text on purpose for the check below, which expects it to keep its default of true.
    auto* grid = jx::typedObjectCast<QVStepGrid>(
        load("QVStepGrid\n\tid steps\n\trows-per-octave 12\n\toctave-wrap true\n\tdraw-spread false\n"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowsPerOctave(), 12);
    EXPECT_TRUE(grid->octaveWrap());
    EXPECT_FALSE(grid->drawSpread());
    EXPECT_TRUE(grid->drawRatchet());
    seq::StepEditModel model(16, 12);
    // Gives the model a value other than the grid's 12, so the check shows the direction:
    // attaching writes the grid's settings into the model and does not read the model's 7.
    model.rowsPerOctave = 7;
    grid->setModel(&model);
    EXPECT_EQ(model.rowsPerOctave, 12);
    EXPECT_EQ(model.octaveWrap, 1);
    grid->setOctaveWrap(false);
    EXPECT_EQ(model.octaveWrap, 0) << "a later setting follows into the model";
    // Detaches the model before it goes out of scope at the end of the test, because the loaded
    // grid lives on and would keep a pointer to it.
    grid->setModel(nullptr);
}

} // namespace
} // namespace qv::test
