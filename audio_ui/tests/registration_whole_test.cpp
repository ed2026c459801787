// The kit's registration as a whole: the 37 rows in the table's order with
// their value types and tables, fake providers for the rows that libraries
// above the kit fill, the TypedObject answers of the graph classes and the
// LFO graph's creation defaults.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/env_graph.h"
#include "audio_ui/filter_response.h"
#include "audio_ui/lfo_graph.h"
#include "audio_ui/playable_keyboard.h"
#include "audio_ui/wavetable_view.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/box_layout_properties.h"
#include "ui/properties/property_base.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/scroll_container.h"

namespace qv {
namespace {

// Checks the kit's registration table against a second copy of its facts in kRows. Rows the kit
// does not fill itself get FakeProvidedWidget through provideFakes(), which must run before
// registerRows() for the full table to reach a registry. Later tests make graph widgets, some
// through a registry entry or a table row, and check their type chain, what they release when
// deleted and their starting field values. Each test that registers uses a registry of its own, so
// entry counts start afresh.
class FakeProvidedWidget : public QVWidget {
    QVOBJECT(FakeProvidedWidget, QVWidget)
};

QVWidget* createProvided() {
    return new FakeProvidedWidget;
}

PropertyTable* fakeOwnTable() {
    // Built on the first call and kept for the process, so every fake row gets the same address.
    // It starts from the common widget table yet is a different object, which is what the check of
    // a kOwn row compares.
    static PropertyTable table(widgetPropertyTable());
    return &table;
}

// kOwn stands for a table this test cannot name: tableOf() gives null for it, and the row is
// checked by inequality with the common widget table instead.
enum Table { kWidget, kScroll, kBox, kButton, kOwn };

struct Row {
    int32_t valueType;
    Table table;
    // True for the nine rows that provideFakes() fills; with the 28 in kBuiltKitRows they make up
    // the 37.
    bool provided;
};

// The table's value types and the kind of table each row passes.
const Row kRows[kAudioKitRowCount] = {
    {2, kOwn, false},    {0, kScroll, true},  {0, kScroll, true},  {0, kWidget, true},  {2, kOwn, false},
    {0, kScroll, false}, {0, kWidget, false}, {2, kWidget, false}, {2, kWidget, false}, {2, kWidget, false},
    {2, kWidget, false}, {2, kWidget, false}, {2, kWidget, false}, {2, kWidget, false}, {0, kOwn, true},
    {4, kOwn, false},    {2, kOwn, false},    {2, kOwn, false},    {2, kOwn, false},    {0, kWidget, false},
    {0, kWidget, false}, {0, kWidget, false}, {0, kWidget, false}, {0, kOwn, true},     {0, kWidget, true},
    {0, kWidget, true},  {0, kWidget, true},  {0, kWidget, false}, {2, kWidget, false}, {3, kButton, false},
    {0, kBox, true},     {0, kOwn, false},    {0, kOwn, false},    {0, kWidget, false}, {3, kButton, false},
    {2, kOwn, false},    {0, kWidget, false},
};

PropertyTable* tableOf(Table t) {
    switch (t) {
    case kWidget:
        return widgetPropertyTable();
    case kScroll:
        return scrollContainerPropertyTable();
    case kBox:
        return boxLayoutPropertyTable();
    case kButton:
        return buttonPropertyTable();
    default:
        return nullptr;
    }
}

// Row numbers start at 1 while kRows and kAudioKitRowNames start at 0, hence the r - 1. The ASSERT
// returns from this function alone, so a refused row stops the filling but the calling test goes
// on and meets the gap in its own checks.
void provideFakes() {
    for (size_t r = 1; r <= kAudioKitRowCount; ++r) {
        const Row& row = kRows[r - 1];
        if (!row.provided) continue;
        // Picks the table's function, not the table. Whatever is neither kOwn, kBox nor kScroll
        // gets the widget table, which suits the provided rows because none of them is kButton.
        PropertyTable* (*table)() = row.table == kOwn      ? &fakeOwnTable
                                    : row.table == kBox    ? &boxLayoutPropertyTable
                                    : row.table == kScroll ? &scrollContainerPropertyTable
                                                           : &widgetPropertyTable;
        ASSERT_TRUE(provideAudioKitClass(r, {kAudioKitRowNames[r - 1], &createProvided,
                                             FakeProvidedWidget::staticTypeId(), row.valueType, table}));
    }
}

// The kit's own rows that are built: every one of them must be filled.
constexpr size_t kBuiltKitRows[] = {1,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 18,
                                    19, 20, 21, 22, 23, 28, 29, 30, 32, 33, 34, 35, 36, 37};
static_assert(std::size(kBuiltKitRows) == 28);

TEST(AudioKitTable, FreshRegistryTakesEveryFilledRowInOrder) {
    provideFakes();
    for (size_t r : kBuiltKitRows) EXPECT_TRUE(audioKitRow(r).filled()) << kAudioKitRowNames[r - 1];
    WidgetFactoryRegistry registry;
    AudioKitRegistration kit;
    kit.registerRows(registry);
    // Position in the registry, counted apart from the row number because an unfilled row leaves
    // no gap there. With all rows filled, row 23 is entry 22.
    size_t filled = 0;
    for (size_t r = 1; r <= kAudioKitRowCount; ++r) {
        if (!audioKitRow(r).filled()) {
            EXPECT_FALSE(kRows[r - 1].provided) << r;
            continue;
        }
        ASSERT_LT(filled, registry.entryCount());
        const WidgetFactoryEntry& e = registry.entryAt(filled++);
        EXPECT_EQ(e.name, kAudioKitRowNames[r - 1]) << "row " << r << " in table order";
        EXPECT_EQ(e.valueType, kRows[r - 1].valueType) << e.name;
        if (PropertyTable* t = tableOf(kRows[r - 1].table)) {
            EXPECT_EQ(e.properties, t) << e.name;
        }
        if (kRows[r - 1].table == kOwn) {
            EXPECT_NE(e.properties, widgetPropertyTable()) << e.name << " has a table of its own";
            EXPECT_NE(e.properties, nullptr);
        }
    }
    EXPECT_EQ(registry.entryCount(), filled);
    EXPECT_EQ(filled, kAudioKitRowCount) << "with the fakes, every row is filled";
    kit.registerRows(registry);
    EXPECT_EQ(registry.entryCount(), filled) << "a second call registers nothing";
}

// The created widget must agree with its registry entry on name and type id. No fakes are set up,
// since the kit fills these rows itself.
TEST(AudioKitTable, GraphClassesAnswerTheirTypes) {
    WidgetFactoryRegistry registry;
    AudioKitRegistration kit;
    kit.registerRows(registry);
    struct Class {
        const char* name;
        jx::TypeId id;
    } classes[] = {
        {"QVEnvGraph", QVEnvGraph::staticTypeId()},
        {"QVFilterResponse", QVFilterResponse::staticTypeId()},
        {"QVLfoGraph", QVLfoGraph::staticTypeId()},
        {"QVPlayableKeyboard", QVPlayableKeyboard::staticTypeId()},
        {"QVWavetableView", QVWavetableView::staticTypeId()},
    };
    for (const Class& c : classes) {
        const WidgetFactoryEntry* e = registry.findFactory(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->typeId, c.id);
        QVWidget* w = e->create();
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->getClassName(), c.name);
        EXPECT_EQ(w->getTypeId(), c.id);
        // The chain runs from the root class to the widget's own. A size of three shows that each
        // graph derives directly from QVWidget, and the ASSERT protects the three index reads
        // below.
        const std::vector<const char*> names = w->typeNameChain();
        ASSERT_EQ(names.size(), 3u);
        EXPECT_STREQ(names[0], "TypedObject");
        EXPECT_STREQ(names[1], "QVWidget");
        EXPECT_STREQ(names[2], c.name);
        EXPECT_EQ(w->typeIdChain(),
                  (std::vector<jx::TypeId>{jx::TypedObject::staticTypeId(), QVWidget::staticTypeId(), c.id}));
        EXPECT_TRUE(w->isOfTypeId(c.id));
        EXPECT_TRUE(w->isOfTypeId(QVWidget::staticTypeId()));
        EXPECT_TRUE(w->isOfTypeId(jx::TypedObject::staticTypeId()));
        for (const Class& other : classes)
            if (other.id != c.id) {
                EXPECT_FALSE(w->isOfTypeId(other.id)) << c.name << " " << other.name;
            }
        EXPECT_FALSE(w->isOfTypeId(FakeProvidedWidget::staticTypeId()));
        jx::ImmutableString cssType;
        QVID cssId;
        // The style name differs from getClassName(): rules written for QVWidget apply to these
        // graphs, and both the text and the id form have to say so.
        EXPECT_EQ(w->getCssTypeName(cssType).sv(), "QVWidget") << c.name << ": styled as a plain widget";
        EXPECT_EQ(w->getCssTypeId(cssId), QVID("QVWidget")) << c.name;
        delete w;
    }
}

// Callables, texts and built menus go with the widget: nothing the graphs
// were given keeps a reference once they are deleted.
TEST(AudioKitTable, GraphsReleaseWhatTheyOwn) {
    const auto token = std::make_shared<int>(0);
    const jx::ImmutableString toggle(std::string(40, 'x')), grid("Tempo Grid"), label(std::string(40, 'y')),
        sine("Sine");
    auto* env = new QVEnvGraph;
    env->valueCallback = [token](int32_t, float) {};
    env->menuToggleText = toggle;
    env->menuToggleQuery = [token] { return true; };
    env->menuItems().appendItem(new MenuItem(grid, QVID("env-grid"), 0));
    auto* lfo = new QVLfoGraph;
    lfo->changedCallback = [token](LfoPointList&) {};
    lfo->toggleLabel = label;
    lfo->menuItems().appendItem(new MenuItem(sine, QVID("lfo-radio-0"), 0));
    auto* view = new QVWavetableView;
    view->markerSnapCallback = [token](int32_t, float p) { return p; };
    // One here plus four captured copies: valueCallback, menuToggleQuery, changedCallback and
    // markerSnapCallback.
    EXPECT_EQ(token.use_count(), 5);
    // Pointers are listed because copies of the strings in the list would raise the very counts
    // being read. Two means one reference here and one in a widget or menu item.
    for (const jx::ImmutableString* s : {&toggle, &grid, &label, &sine}) EXPECT_EQ(s->refCount(), 2);
    delete env;
    delete lfo;
    delete view;
    EXPECT_EQ(token.use_count(), 1) << "a callable outlived its widget";
    for (const jx::ImmutableString* s : {&toggle, &grid, &label, &sine})
        EXPECT_EQ(s->refCount(), 1) << s->c_str() << " outlived its widget";
}

TEST(AudioKitTable, LfoGraphCreationDefaults) {
    // Goes through row 23 of the table, not a plain new, so the row's create function is covered
    // as well.
    QVWidget* made = audioKitRow(23).create();
    auto* g = jx::typedObjectCast<QVLfoGraph>(made);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ownList.count, 0);
    // Indexes count from 0, so -1 stands for none here and in the index fields checked below.
    EXPECT_EQ(g->ownList.marked, -1);
    for (const LfoPoint& p : g->ownList.points) {
        EXPECT_EQ(p.horizontalMarker, -1);
        EXPECT_EQ(p.verticalMarker, -1);
    }
    EXPECT_EQ(g->lineColour, 0xffc8c8c8u);
    // Same low 24 bits as lineColour with a top byte of 0x1e, 30 of 255, so the fill is a faint
    // version of the line's colour.
    EXPECT_EQ(g->fillColour, 0x1ec8c8c8u);
    EXPECT_EQ(g->gridColour, 0xff504040u);
    EXPECT_EQ(g->pointColour, 0xffffffffu);
    EXPECT_EQ(g->playheadColour, 0xffffffffu);
    EXPECT_FLOAT_EQ(g->lineWidth, 1.6f);
    EXPECT_EQ(g->cycles, 2);
    EXPECT_EQ(g->divisionsX, 8);
    EXPECT_EQ(g->divisionsY, 4);
    EXPECT_FLOAT_EQ(g->playheadPhase, -1.0f);
    for (float v : g->curve) EXPECT_EQ(v, 0.0f);
    for (uint8_t b : g->selection) EXPECT_EQ(b, 0);
    EXPECT_EQ(g->draggedPoint, -1);
    EXPECT_EQ(g->bentSegment, -1);
    EXPECT_EQ(g->lastDrawnCell, -1);
    EXPECT_EQ(g->falloffAnchor, -1);
    EXPECT_EQ(g->contextPoint, -1);
    EXPECT_FALSE(g->changedCallback);
    EXPECT_FALSE(g->presetChosen);
    EXPECT_TRUE(g->toggleLabel.sv().empty());
    EXPECT_EQ(g->menuItems().childCount(g->menuItems().rootIndex()), 0);
    EXPECT_FALSE(g->flags & QVWidget::kFocusable);
    delete made;
}

} // namespace
} // namespace qv
