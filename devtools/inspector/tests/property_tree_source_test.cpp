// The property tree: rows and grouping, value access, retargeting, and a
// viewer that mirrors every notification staying in step with the source.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/logger.h"
#include "base/process_services.h"
#include "devtools/inspector/property_tree_source.h"
#include "devtools/inspector/tests/mirror_viewer.h"
#include "devtools/inspector/tests/property_fixtures.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_context.h"
#include "ui/properties/class_tables.h"
#include "ui/properties/number_limits.h"

namespace qv::test {
namespace {

class PropertyTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        rack.addChild(&gauge, 0, nullptr, 0);
        rack.addChild(&gauge2, 0, nullptr, 0);
        rack.slots[&gauge] = 7;
        gauge.entries = {{jx::ImmutableString("a"), 1}, {jx::ImmutableString("b"), 2}};
        gauge.level = 2.5f;
        gauge2.level = 9.0f;
    }
    void TearDown() override {
        source.setWidget(nullptr);
        rack.removeChild(&gauge, 0);
        rack.removeChild(&gauge2, 0);
    }
    std::string text(const ItemIndex& i, int32_t column = 0) {
        return source.getItemString(i, column).c_str();
    }
    // The child of parent whose first column reads name.
    ItemIndex child(const ItemIndex& parent, const std::string& name) {
        for (int32_t r = 0; r < source.childCount(parent); ++r) {
            const ItemIndex c = source.childAt(r, parent);
            if (text(c) == name) return c;
        }
        return {};
    }
    ItemIndex at(std::initializer_list<const char*> names) {
        ItemIndex i = source.rootIndex();
        for (const char* n : names) {
            i = child(i, n);
            if (!i.isValid()) return {};
        }
        return i;
    }
    std::vector<std::string> topTexts() {
        std::vector<std::string> out;
        for (int32_t r = 0; r < source.childCount(source.rootIndex()); ++r)
            out.push_back(text(source.childAt(r, source.rootIndex())));
        return out;
    }
    void show(QVWidget* w, int32_t mode) {
        source.setGroupingMode(mode);
        source.setWidget(w);
    }

    ScopedWidgetContext scoped;
    Rack rack;
    Gauge gauge, gauge2;
    PropertyTreeItemSource source;
};

// ---- rows ----

TEST_F(PropertyTreeTest, ClassHierarchyGroupsAndTheParentGroup) {
    Dial dial;
    show(&dial, kGroupingClass);
    const std::vector<std::string> chain = {"Dial", "Middle", "Gauge", "QVWidget", "TypedObject"};
    EXPECT_EQ(topTexts(), chain) << "no Parent group without a layout container";
    const ItemIndex middle = at({"Middle"});
    EXPECT_EQ(source.childCount(middle), 0);
    EXPECT_EQ(source.getItemFlags(middle), 0x620u);
    EXPECT_EQ(source.getItemFlags(at({"TypedObject"})), 0x620u);
    EXPECT_EQ(source.getItemFlags(at({"Gauge"})), 0x600u);
    EXPECT_TRUE(at({"Dial", "Turns"}).isValid());

    source.setWidget(&gauge);
    EXPECT_EQ(topTexts(), (std::vector<std::string>{"Parent", "Gauge", "QVWidget", "TypedObject"}));
    EXPECT_EQ(source.getItemFlags(at({"Parent"})), 0x600u);
    EXPECT_EQ(text(at({"Parent", "Slot"}), 1), "7");

    // A container whose class gives nothing: no Parent group, no rows.
    Shelf shelf;
    Gauge lone;
    shelf.addChild(&lone, 0, nullptr, 0);
    source.setWidget(&lone);
    EXPECT_EQ(topTexts().front(), "Gauge");
    source.setGroupingMode(kGroupingFlat);
    EXPECT_NE(topTexts().front(), "Slot");
    shelf.removeChild(&lone, 0);

    // Flat: the child-layout rows come first.
    source.setWidget(&gauge);
    EXPECT_EQ(topTexts().front(), "Slot");
    EXPECT_EQ(source.getColumnCount(), 2);
    ColumnInfo c;
    source.describeColumn(0, c);
    EXPECT_STREQ(c.name.c_str(), "Name");
    source.describeColumn(1, c);
    EXPECT_STREQ(c.name.c_str(), "Value");
}

TEST_F(PropertyTreeTest, ChildLayoutValueIsEmptyWithoutAContainer) {
    source.setGroupingMode(kGroupingFlat);
    const WidgetPropertyScope scope = getWidgetPropertyScope(&gauge);
    PropertyContext t = scope.target;
    t.layoutContainer = nullptr;
    source.setProperties(scope.ownProperties, scope.childLayoutProperties, t, kGroupingFlat);
    const ItemIndex slot = at({"Slot"});
    ASSERT_TRUE(slot.isValid());
    EXPECT_TRUE(source.getItemValue(slot, 1).isNone());
    // Nor do the flag rows below a child-layout flag set ask the container.
    const ItemIndex anchor = at({"Anchor"});
    ASSERT_GT(source.childCount(anchor), 0);
    const int32_t before = Rack::readsWithoutRack;
    for (int32_t r = 0; r < source.childCount(anchor); ++r)
        EXPECT_TRUE(source.getItemValue(source.childAt(r, anchor), 1).isNone());
    // Reads and writes through the row are refused.
    int32_t value = 3;
    PropertyTransferGet get{&value, false};
    EXPECT_FALSE(source.accessRowValue(source.rowOf(slot), kTransferGet, &get));
    EXPECT_FALSE(source.accessRowValue(source.rowOf(slot), kTransferSet, &value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(Rack::readsWithoutRack, before);
}

TEST_F(PropertyTreeTest, CategoryGroupsSortTheEmptyCategoryFirst) {
    show(&gauge, kGroupingCategory);
    const std::vector<std::string> top = topTexts();
    ASSERT_GE(top.size(), 4u);
    EXPECT_EQ(top[0], "Parent");
    EXPECT_EQ(top[1], "") << "properties without a category come first";
    EXPECT_TRUE(child(source.childAt(1, source.rootIndex()), "Span").isValid());
    EXPECT_TRUE(at({"Data", "Entries"}).isValid());
    EXPECT_TRUE(at({"Meter", "Level"}).isValid());
    const auto& groups = source.grouping().groups;
    for (size_t i = 1; i < groups.size(); ++i) EXPECT_LT(groups[i - 1].name.sv(), groups[i].name.sv());
}

TEST_F(PropertyTreeTest, ArraysElementsFlagsAndKinds) {
    show(&gauge, kGroupingFlat);
    const ItemIndex values = at({"Values"});
    EXPECT_FALSE(source.hasChildren(values));
    EXPECT_TRUE(source.getItemValue(values, 1).isNone());
    EXPECT_EQ(source.getItemString(values, 0).sv(), "Values");

    const ItemIndex entries = at({"Entries"});
    ASSERT_EQ(source.childCount(entries), 2);
    EXPECT_EQ(text(source.childAt(0, entries)), "entry [0]");
    EXPECT_EQ(text(at({"Entries", "entry [1]", "name"}), 1), "b");
    EXPECT_EQ(text(at({"Entries", "entry [1]", "weight"}), 1), "2");

    gauge.gravity = Gravity::Left;
    const ItemIndex gravity = at({"Mount"});
    ASSERT_GT(source.childCount(gravity), 0);
    EXPECT_EQ(source.getItemFlags(child(gravity, "none")), 0x40u);
    EXPECT_EQ(source.getItemFlags(child(gravity, "left-right")), 0x40u);
    EXPECT_EQ(source.getItemFlags(child(gravity, "left")), 0u);
    EXPECT_EQ(text(child(gravity, "left"), 1), "true");
    EXPECT_EQ(text(child(gravity, "right"), 1), "");

    // The value cell hands the variant over as it is.
    EXPECT_EQ(source.getItemValue(at({"Level"}), 1).type(), jx::kVariantDouble);
    EXPECT_EQ(PropertyTreeItemSource::kindName(kPropertyInt, true), std::string("[] Int "));
    for (int32_t k = 0; k <= kPropertyMulti; ++k)
        EXPECT_STREQ(PropertyTreeItemSource::kindName(k, false), propertyKindName(k));
    EXPECT_STREQ(PropertyTreeItemSource::kindName(10, false), "");
}

TEST_F(PropertyTreeTest, NotApplicableRowsAreHidden) {
    Sibling sibling;
    show(&sibling, kGroupingFlat);
    struct Case {
        const char* row;
        uint32_t flags;
    };
    for (const Case c : {Case{"Notches", 0u}, Case{"Never", 0x40u}, Case{"Hinted", 0x40u},
                         Case{"Unshown", 0x40u}, Case{"Always", 0u}}) {
        SCOPED_TRACE(c.row);
        const ItemIndex i = at({c.row});
        ASSERT_TRUE(i.isValid());
        EXPECT_EQ(source.getItemFlags(i), c.flags);
    }
}

TEST_F(PropertyTreeTest, ElementWithoutItemNameAndHiddenRows) {
    show(&gauge, kGroupingFlat);
    gauge.values = {4, 5};
    source.setWidget(&gauge2);
    source.setWidget(&gauge);
    const ItemIndex values = at({"Values"});
    ASSERT_EQ(source.childCount(values), 2);
    EXPECT_EQ(text(source.childAt(1, values)), "item [1]");
    EXPECT_EQ(text(source.childAt(1, values), 1), "5");
    EXPECT_EQ(source.getItemString(values, 2).sv(), "[] Int ");
}

TEST_F(PropertyTreeTest, DeletingTheWidgetEmptiesTheTree) {
    auto* g = new Gauge();
    show(g, kGroupingClass);
    MirrorViewer viewer(&source, 2);
    delete g;
    EXPECT_EQ(viewer.resets, 1);
    EXPECT_EQ(source.childCount(source.rootIndex()), 0);
    EXPECT_EQ(source.target().widget, nullptr);
    viewer.expectInStep();
    source.setWidget(&gauge);
    EXPECT_EQ(viewer.resets, 2);
    viewer.expectInStep();
    viewer.clearCounts();
    source.setGroupingMode(kGroupingClass);
    EXPECT_EQ(viewer.resets, 0);
    PropertyTreeItemSource empty;
    empty.setGroupingMode(kGroupingCategory);
    EXPECT_EQ(empty.groupingMode(), kGroupingCategory);
    EXPECT_EQ(empty.childCount(empty.rootIndex()), 0);
}

// ---- value access ----

TEST_F(PropertyTreeTest, TransferValueByOperation) {
    const PropertyBase* level = ownProperty(Gauge::table(), "level");
    PropertyContext t;
    t.initForWidget(&gauge, &rack, level, 0);
    double d = -1;
    PropertyTransferGet get{&d, false};
    EXPECT_TRUE(level->transferValue(t, kTransferGet, &get));
    EXPECT_EQ(d, 2.5);
    gauge.levelValid = false;
    d = -1;
    EXPECT_FALSE(level->transferValue(t, kTransferGet, &get));
    EXPECT_EQ(d, -1) << "the destination is left untouched";
    gauge.levelValid = true;
    const double nine = 9;
    EXPECT_TRUE(level->transferValue(t, kTransferSet, const_cast<double*>(&nine)));
    EXPECT_EQ(gauge.level, 9.0f);
    int32_t count = 0;
    EXPECT_TRUE(level->transferValue(t, kTransferCount, &count));
    EXPECT_EQ(count, 1);
    jx::Variant v;
    EXPECT_TRUE(level->transferValue(t, kTransferToVariant, &v));
    EXPECT_EQ(v.type(), jx::kVariantDouble);
    d = -1;
    for (int32_t op : {-1, 5, 99}) EXPECT_FALSE(level->transferValue(t, op, &get));
    EXPECT_EQ(d, -1);

    // Multi: no typed value, but a variant.
    const PropertyBase* pos = ownProperty(Gauge::table(), "pos");
    t.bind(pos, 0);
    Pt p;
    PropertyTransferGet getPt{&p, false};
    EXPECT_FALSE(pos->transferValue(t, kTransferGet, &getPt));
    EXPECT_FALSE(pos->transferValue(t, kTransferSet, &p));
    EXPECT_TRUE(pos->transferValue(t, kTransferToVariant, &v));
}

TEST_F(PropertyTreeTest, CompoundFieldsReadAndWriteThroughTheRows) {
    show(&gauge, kGroupingFlat);
    MirrorViewer viewer(&source, 2);
    // A field reached by address.
    const PropertyRowRef x = source.rowOf(at({"Position", "x"}));
    ASSERT_NE(x.handle, PropertyTreeItemSource::kNone);
    const double three = 3;
    EXPECT_TRUE(source.accessRowValue(x, kTransferSet, const_cast<double*>(&three)));
    EXPECT_EQ(gauge.pos.x, 3.0f);
    double got = 0;
    PropertyTransferGet get{&got, false};
    EXPECT_TRUE(source.accessRowValue(x, kTransferGet, &get));
    EXPECT_EQ(got, 3.0);
    source.notifyRowValueChanged(x, 0);
    // A field of a compound handed out by value: the whole value goes back.
    const PropertyRowRef to = source.rowOf(at({"Span", "to"}));
    const int32_t eleven = 11;
    EXPECT_TRUE(source.accessRowValue(to, kTransferSet, const_cast<int32_t*>(&eleven)));
    EXPECT_EQ(gauge.span.to, 11);
    EXPECT_EQ(gauge.spanSets, 1);
    jx::Variant v;
    EXPECT_TRUE(source.accessRowValue(to, kTransferToVariant, &v));
    EXPECT_EQ(v.getInt(), 11);
    // An element's field, in place.
    const PropertyRowRef w = source.rowOf(at({"Entries", "entry [0]", "weight"}));
    const int32_t five = 5;
    EXPECT_TRUE(source.accessRowValue(w, kTransferSet, const_cast<int32_t*>(&five)));
    EXPECT_EQ(gauge.entries[0].weight, 5);

    // Notifications after a write.
    viewer.clearCounts();
    gauge.flags &= ~QVWidget::kDirty;
    source.notifyRowValueChanged(source.rowOf(at({"Level"})), 0);
    EXPECT_TRUE(gauge.flags & QVWidget::kDirty) << "the widget repaints";
    EXPECT_EQ(viewer.changes, 0) << "a top-level row notifies nothing";
    source.notifyRowValueChanged(to, 0);
    EXPECT_EQ(viewer.changes, 2);
    EXPECT_EQ(viewer.changedRows, 3) << "both fields and the compound row";
    viewer.clearCounts();
    source.notifyRowValueChanged(w, 0);
    EXPECT_EQ(viewer.changedRows, 2 + 1 + 1) << "fields, the element row, the array row";
    viewer.expectInStep();

    NumberLimitsT limits;
    limits.min.setInt(4);
    source.getRowLimits(limits, {&source.rows(), 0xFFFF});
    // Every field back to its default (the padding between them is no value).
    const auto fields = [](const NumberLimitsT& l) {
        return std::make_tuple(l.min.bits, l.hasMin, l.max.bits, l.hasMax, l.dragLow, l.dragHigh,
                               l.hasDragRange, l.emptyValue.bits, l.hasEmptyValue, l.digits, l.hasDigits,
                               l.minProvider, l.maxProvider, l.dragRangeProvider);
    };
    EXPECT_TRUE(fields(limits) == fields(NumberLimitsT{}));
}

// ---- retargeting ----

TEST_F(PropertyTreeTest, SameClassOnlyChangesRows) {
    for (int32_t mode : {kGroupingFlat, kGroupingCategory, kGroupingClass}) {
        SCOPED_TRACE(mode);
        show(&gauge, mode);
        MirrorViewer viewer(&source, 2);
        const uint64_t built = source.rowsBuilt();
        source.setWidget(&gauge2);
        EXPECT_EQ(viewer.resets, 0);
        EXPECT_EQ(source.rowsBuilt() - built, uint64_t(viewer.insertedNodes)) << "every new row is announced";
        EXPECT_EQ(viewer.insertedRows, 0) << "gauge2 has no entries: nothing to rebuild";
        EXPECT_GT(viewer.changes, 0);
        viewer.expectInStep();
        viewer.clearCounts();
        source.setWidget(&gauge2);
        EXPECT_EQ(viewer.changes + viewer.structural(), 0) << "the same widget again sends nothing";
        source.setWidget(&gauge);
    }
    gauge2.entries = gauge.entries;
    show(&gauge, kGroupingFlat);
    MirrorViewer viewer(&source, 2);
    source.setWidget(&gauge2);
    EXPECT_EQ(viewer.structural(), 2) << "the emptied and the rebuilt element rows of Entries";
    EXPECT_EQ(text(at({"Level"}), 1), "9");
    viewer.expectInStep();
}

TEST_F(PropertyTreeTest, SubclassSwitchKeepsTheBaseGroups) {
    Dial dial;
    dial.entries = gauge.entries;
    rack.addChild(&dial, 0, nullptr, 0);
    show(&gauge, kGroupingClass);
    MirrorViewer viewer(&source, 2);
    const PropertyRowRef gaugeGroup = source.rowOf(at({"Gauge"}));
    const int32_t gaugeRows = source.childCount(at({"Gauge"}));
    const uint64_t before = source.rowsBuilt();
    source.setWidget(&dial);
    EXPECT_EQ(viewer.resets, 0);
    EXPECT_EQ(viewer.removedRows, 2) << "only the element rows of Entries go";
    // Built: the Dial and Middle group rows with Dial's one row, and the two
    // entries (each with its two fields) that the array refresh rebuilds.
    EXPECT_EQ(source.rowsBuilt() - before, 3u + 2u * 3u);
    EXPECT_EQ(viewer.insertedNodes, 3 + 2 * 3);
    EXPECT_EQ(topTexts(),
              (std::vector<std::string>{"Parent", "Dial", "Middle", "Gauge", "QVWidget", "TypedObject"}));
    EXPECT_EQ(source.rowOf(at({"Gauge"})).handle, gaugeGroup.handle) << "the base group row stays";
    EXPECT_EQ(source.childCount(at({"Gauge"})), gaugeRows);
    viewer.expectInStep();
    source.setWidget(&gauge);
    EXPECT_EQ(viewer.resets, 0);
    EXPECT_EQ(topTexts(), (std::vector<std::string>{"Parent", "Gauge", "QVWidget", "TypedObject"}));
    viewer.expectInStep();

    // A subclass that shares its base's very table: only its empty group comes.
    Middle middle;
    rack.addChild(&middle, 0, nullptr, 0);
    viewer.clearCounts();
    source.setWidget(&middle);
    EXPECT_EQ(viewer.resets, 0);
    EXPECT_EQ(viewer.removedRows, 2) << "only the element rows of Entries go";
    EXPECT_EQ(topTexts(), (std::vector<std::string>{"Parent", "Middle", "Gauge", "QVWidget", "TypedObject"}));
    EXPECT_EQ(source.getItemFlags(at({"Middle"})), 0x620u);
    EXPECT_EQ(source.rowOf(at({"Gauge"})).handle, gaugeGroup.handle);
    viewer.expectInStep();
    source.setWidget(&gauge);
    EXPECT_EQ(topTexts(), (std::vector<std::string>{"Parent", "Gauge", "QVWidget", "TypedObject"}));
    viewer.expectInStep();
    rack.removeChild(&middle, 0);
    rack.removeChild(&dial, 0);
}

TEST_F(PropertyTreeTest, ResetsAndRemovedParentRows) {
    Loner loner;
    Shelf shelf;
    Gauge other;
    shelf.addChild(&other, 0, nullptr, 0);
    for (int32_t mode : {kGroupingFlat, kGroupingClass}) {
        SCOPED_TRACE(mode);
        show(&gauge, mode);
        MirrorViewer viewer(&source, 2);
        source.setWidget(&loner);
        EXPECT_EQ(viewer.resets, 1) << "nothing shared: a full reset";
        viewer.expectInStep();
        source.setWidget(&gauge);
        viewer.clearCounts();
        source.setWidget(&other);
        EXPECT_EQ(viewer.resets, 0);
        EXPECT_GT(viewer.removes, 0);
        if (mode == kGroupingFlat)
            EXPECT_NE(topTexts().front(), "Slot");
        else
            EXPECT_EQ(topTexts().front(), "Gauge");
        viewer.expectInStep();
        // Mode and widget at once: a full reset.
        viewer.clearCounts();
        const WidgetPropertyScope s = getWidgetPropertyScope(&gauge);
        source.setProperties(s.ownProperties, s.childLayoutProperties, s.target, kGroupingCategory);
        EXPECT_EQ(viewer.resets, 1);
        viewer.expectInStep();
    }
    shelf.removeChild(&other, 0);
}

TEST_F(PropertyTreeTest, ArraysOfOtherLengthAreRebuiltAndNoOldAddressStays) {
    gauge2.entries = {
        {jx::ImmutableString("x"), 1}, {jx::ImmutableString("y"), 2}, {jx::ImmutableString("z"), 3}};
    for (int32_t mode : {kGroupingFlat, kGroupingClass}) {
        show(&gauge, mode);
        MirrorViewer viewer(&source, 2);
        source.setWidget(&gauge2);
        const ItemIndex entries = mode == kGroupingFlat ? at({"Entries"}) : at({"Gauge", "Entries"});
        EXPECT_EQ(source.childCount(entries), 3);
        EXPECT_EQ(text(child(child(entries, "entry [2]"), "name"), 1), "z");
        viewer.expectInStep();
        const auto* lo = reinterpret_cast<const char*>(&gauge);
        PropertyTree& rows = source.rows();
        for (uint16_t i = 0; i < rows.rowCount(); ++i) {
            const uint16_t h = rows.allocator.handleAt(i);
            const auto* o = static_cast<const char*>(rows.data(h).target.subValue);
            EXPECT_FALSE(o >= lo && o < lo + sizeof(Gauge))
                << "row " << h << " keeps the old widget's address";
            EXPECT_NE(rows.data(h).target.widget, &gauge);
        }
        source.setWidget(&gauge);
    }
}

// ---- mended faults ----

TEST_F(PropertyTreeTest, AFullTreeListsWhatFitsAndWarnsOnce) {
    jx::Logger logger(jx::ImmutableString("test"), jx::kLogInfo);
    struct Capture : jx::LogSink {
        Capture() : LogSink(jx::kLogWarning) {}
        void write(const jx::LogRecord& r) override { texts.emplace_back(r.text.c_str()); }
        int64_t count() const { return static_cast<int64_t>(texts.size()); }
        std::vector<std::string> texts;
    } sink;
    logger.addSink(&sink, false);
    setThreadLogger(&logger);
    gauge.values.assign(70000, 1);
    show(&gauge, kGroupingFlat);
    MirrorViewer viewer(&source, 1);
    EXPECT_EQ(source.rows().rowCount(), 65535u);
    EXPECT_EQ(source.openBatchCount(), 0u);
    ASSERT_EQ(sink.count(), 1);
    EXPECT_NE(sink.texts[0].find("property tree full: 65535 rows;"), std::string::npos) << sink.texts[0];
    // A refresh of the full tree stays balanced too.
    gauge2.values.assign(70000, 2);
    source.setWidget(&gauge2);
    EXPECT_EQ(source.openBatchCount(), 0u);
    EXPECT_EQ(sink.count(), 2);
    viewer.expectInStep();
    setThreadLogger(nullptr);
    logger.removeSink(&sink);
}

TEST_F(PropertyTreeTest, ASharedLaterDescriptorKeepsOnlyTheCommonPart) {
    Left left;
    Right right;
    right.shared = 42;
    show(&left, kGroupingFlat);
    MirrorViewer viewer(&source, 2);
    source.setWidget(&right);
    EXPECT_FALSE(at({"a"}).isValid()) << "a row of the old class stays";
    EXPECT_TRUE(at({"b"}).isValid());
    EXPECT_EQ(text(at({"shared"}), 1), "42");
    EXPECT_EQ(viewer.resets, 0);
    EXPECT_EQ(viewer.removedRows, 2);
    EXPECT_EQ(viewer.insertedRows, 2);
    viewer.expectInStep();

    // Grouped: the old class's group goes whole, the owner of the shared
    // descriptor comes back as a group of its own after the chain.
    for (int32_t mode : {kGroupingCategory, kGroupingClass}) {
        SCOPED_TRACE(mode);
        show(&left, mode);
        MirrorViewer grouped(&source, 2);
        source.setWidget(&right);
        EXPECT_EQ(grouped.resets, 0);
        grouped.expectInStep();
        const ItemIndex home = mode == kGroupingClass ? at({"Right"}) : source.childAt(0, source.rootIndex());
        EXPECT_FALSE(child(home, "a").isValid()) << "a row of the old class stays";
        EXPECT_TRUE(child(home, "b").isValid());
        const ItemIndex shared = mode == kGroupingClass ? at({"Shared", "shared"}) : child(home, "shared");
        EXPECT_EQ(text(shared, 1), "42");
        if (mode == kGroupingClass) {
            EXPECT_FALSE(at({"Left"}).isValid());
            EXPECT_EQ(topTexts().back(), "Shared");
        }
        source.setWidget(&left);
        EXPECT_EQ(grouped.resets, 0);
        grouped.expectInStep();
    }
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The framework's own tables, installed as at start-up: box layouts in a
// box layout and a plain widget beside them, in every mode.
TEST(PropertyTreeRealTables, BoxLayoutsAndAPlainWidgetStayInStep) {
    installPropertyTables();
    ScopedWidgetContext scoped;
    QVBoxLayout parent{QVBoxLayout::kAxisY};
    QVBoxLayout a, b;
    QVWidget plain;
    for (QVWidget* w : {static_cast<QVWidget*>(&a), static_cast<QVWidget*>(&b), &plain})
        parent.addChild(w, 0, nullptr, 0);
    PropertyTreeItemSource source;
    const auto top = [&source](int32_t r) {
        return std::string(source.getItemString(source.childAt(r, source.rootIndex()), 0).c_str());
    };
    for (int32_t mode : {kGroupingFlat, kGroupingCategory, kGroupingClass}) {
        SCOPED_TRACE(mode);
        source.setGroupingMode(mode);
        source.setWidget(&a);
        MirrorViewer viewer(&source, 2);
        // A box gives its children no properties: no Parent group.
        ASSERT_GT(source.childCount(source.rootIndex()), 0);
        EXPECT_NE(top(0), "Parent");
        if (mode == kGroupingCategory) {
            EXPECT_EQ(top(0), "") << "no property of the tables has a category";
            EXPECT_EQ(source.childCount(source.childAt(0, source.rootIndex())),
                      int32_t(a.getProperties()->ownProperties().size()));
        }
        if (mode == kGroupingClass) {
            EXPECT_EQ(top(0), "QVBoxLayout");
        }
        source.setWidget(&b);
        EXPECT_EQ(viewer.resets, 0);
        viewer.expectInStep();
        source.setWidget(&plain);
        EXPECT_EQ(viewer.resets, 0) << "the box's table starts with the widget's";
        if (mode == kGroupingClass) {
            EXPECT_EQ(top(0), "QVWidget");
        }
        viewer.expectInStep();
        source.setWidget(&a);
        EXPECT_EQ(viewer.resets, 0);
        viewer.expectInStep();
        source.setWidget(nullptr);
        EXPECT_EQ(source.childCount(source.rootIndex()), 0);
        viewer.expectInStep();
    }
    for (QVWidget* w : {static_cast<QVWidget*>(&a), static_cast<QVWidget*>(&b), &plain})
        parent.removeChild(w, 0);
}

} // namespace
} // namespace qv::test
