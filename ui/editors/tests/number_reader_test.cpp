// The number classes' property tables, their resource readers and their
// registration with the widget factory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/node_tree.h"
#include "number_edit_support.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/editors/editors_library.h"
#include "ui/editors/number_edit_properties.h"
#include "ui/editors/number_range.h"
#include "ui/editors/number_slider.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/number_limits.h"
#include "ui/properties/property_base.h"

namespace qv::test {
namespace {

class NumberReaderTest : public NumberEditTest {
protected:
    NumberReaderTest() { registerValueEditorWidgets(processWidgetFactories()); }
    template <class T> T* read(const std::string& text) { return jx::typedObjectCast<T>(load(text)); }
    struct Row {
        const char* key;
        const char* name;
        const char* help;
        int32_t kind;
    };
    // The table's own rows are the last ones, after the base table's copy.
    static void expectTail(const PropertyTable* table, const std::vector<Row>& rows) {
        const PropertyList& list = table->ownProperties();
        ASSERT_GE(list.size(), rows.size());
        const uint32_t first = list.size() - uint32_t(rows.size());
        for (uint32_t i = 0; i < rows.size(); ++i) {
            const PropertyBase* p = list.at(first + i);
            EXPECT_EQ(std::string(p->key().sv()), rows[i].key);
            EXPECT_EQ(std::string(p->displayName().sv()), rows[i].name) << rows[i].key;
            EXPECT_EQ(std::string(p->description().sv()), rows[i].help) << rows[i].key;
            EXPECT_EQ(p->kind(), rows[i].kind) << rows[i].key;
        }
    }
    static std::string valueText(QVWidget* w, const char* key) {
        const PropertyList& list = w->getProperties()->ownProperties();
        for (uint32_t i = 0; i < list.size(); ++i) {
            if (list.at(i)->key().sv() != key) continue;
            PropertyContext c;
            c.initForWidget(w, nullptr, list.at(i), 0);
            jx::ImmutableString out;
            list.at(i)->getValueText(c, out, false);
            return std::string(out.sv());
        }
        return "<none>";
    }
};

TEST_F(NumberReaderTest, TablesInRegistrationOrder) {
    const std::vector<Row> field = {
        {"clamp", "Value Clamp", "Set the min, max clamp.", kPropertyMulti},
        {"drag-range", "Drag Range", "Set the draggable range.", kPropertyMulti},
        {"drag-clamp", "Drag Clamp",
         "Stop a drag at the ends of the drag range. Off, the range only scales the drag speed.",
         kPropertyBool},
        {"digits", "Digits", "Set the number of decimal digits.", kPropertyInt},
        {"empty-value", "Empty Value", "Set a value for which no text is displayed.", kPropertyInt},
        {"format-str", "Format String", "", kPropertyString},
        {"draggable", "Draggable", "Value can be changed by dragging.", kPropertyBool},
        {"power", "Power", "Response power. 1.0 = linear, >1.0 = more precision at low end.", kPropertyFloat},
        {"speed", "Speed", "Scale the drag speed.", kPropertyFloat},
    };
    expectTail(numberEditIntPropertyTable(), field);
    std::vector<Row> floatRows = field;
    floatRows[4].kind = kPropertyFloat;
    expectTail(numberEditFloatPropertyTable(), floatRows);
    expectTail(numberEditRangeFloatPropertyTable(),
               {{"range", "Value Range", "Set the value range min, max.", kPropertyMulti},
                {"format-str", "Format String", "", kPropertyString}});
    expectTail(
        numberEditSliderPropertyTable(),
        {
            {"edit-placement", "Edit Placement", "", kPropertyEnum},
            {"clamp", "Value Clamp", "Set the min, max clamp.", kPropertyMulti},
            {"range", "Slider Range", "Set the value range of the slider.", kPropertyMulti},
            {"power", "Power",
             "Set the response of the slider. Set power to 1 for linear and power > 1 for log response.",
             kPropertyFloat},
            {"digits", "Digits", "Set the number of decimal digits.", kPropertyInt},
            {"empty-value", "Empty Value", "Set a value for which no text is displayed.", kPropertyFloat},
            {"placeholder", "Placeholder text",
             "Set the placeholder text.\nIt will be visible only when the textfield is empty.",
             kPropertyString},
            {"format-str", "Format String", "", kPropertyString},
            {"focus-select-all", "Focus Select All",
             "Set to true if all text should be selected when the widget is focused.", kPropertyBool},
            {"wheel", "Wheel", "Change the value by mouse wheel.", kPropertyBool},
        });
    EXPECT_EQ(numberEditIntPropertyTable(), QVNumberEditInt().getProperties());
    // The main value: an integer for the integer field, a number for the others.
    EXPECT_EQ(numberEditIntPropertyTable()->category(), PropertyTable::kCategoryChoice);
    for (const PropertyTable* t : {numberEditFloatPropertyTable(), numberEditSliderPropertyTable(),
                                   numberEditRangeIntPropertyTable(), numberEditRangeFloatPropertyTable()})
        EXPECT_EQ(t->category(), PropertyTable::kCategoryNumber);
    QVNumberEditInt i;
    EXPECT_EQ(valueText(&i, "empty-value"), "");
    i.setEmptyValue(-1);
    EXPECT_EQ(valueText(&i, "empty-value"), "-1");
}

// What property editors are offered for the number fields' "digits":
// -1 to 100, dragged over 0 to 6, with -1 shown as blank.
TEST_F(NumberReaderTest, DigitsLimitsOfferTheEmptyValue) {
    for (const PropertyTable* table : {numberEditIntPropertyTable(), numberEditFloatPropertyTable()}) {
        const PropertyList& list = table->ownProperties();
        uint32_t at = 0;
        while (at < list.size() && list.at(at)->key().sv() != "digits") ++at;
        ASSERT_LT(at, list.size());
        const PropertyList::Entry& entry = list[at];
        const NumberLimitsT limits = getPropertyLimits(entry.property, entry.limitsIndex);
        const PropertyContext none;
        EXPECT_EQ(limits.getMin(none), -1);
        EXPECT_EQ(limits.getMax(none), 100);
        EXPECT_EQ(limits.getDragRange(none), (std::pair<int32_t, int32_t>{0, 6}));
        EXPECT_EQ(limits.getEmptyValue(), -1);
    }
    QVNumberEditInt i;
    EXPECT_EQ(valueText(&i, "digits"), "") << "-1 is the default, shown blank";
    i.setDigits(3);
    EXPECT_EQ(valueText(&i, "digits"), "3");
}

// A bound written into a drag range the field does not have yet makes a
// range whose other bound is 0; the whole range reads as absent until then.
TEST_F(NumberReaderTest, OneBoundOfAnAbsentDragRangeMakesTheRange) {
    for (const char* bound : {"min", "max"}) {
        QVNumberEditInt f;
        const PropertyList& list = f.getProperties()->ownProperties();
        const int32_t at = list.findByName("drag-range");
        ASSERT_GE(at, 0);
        const PropertyBase* range = list.at(uint32_t(at));
        PropertyContext c;
        c.initForWidget(&f, nullptr, range, 0);
        EXPECT_TRUE(range->isDefaultValue(c)) << "no drag range yet";
        const PropertyList* parts = range->getSubProperties();
        ASSERT_NE(parts, nullptr);
        const int32_t k = parts->findByName(bound);
        ASSERT_GE(k, 0) << bound;
        const auto* part = static_cast<const PropertyMappedT<int32_t>*>(parts->at(uint32_t(k)));
        const PropertyContext sub = c.withProperty(part, 0);
        EXPECT_FALSE(part->getMappedValue(sub, false)) << bound;
        part->setMappedValue(sub, 7);
        const std::optional<QVNumberEditInt::Range> r = f.getDragRange();
        ASSERT_TRUE(r) << bound;
        EXPECT_EQ(r->min, std::string(bound) == "min" ? 7 : 0) << bound;
        EXPECT_EQ(r->max, std::string(bound) == "max" ? 7 : 0) << bound;
        EXPECT_FALSE(range->isDefaultValue(c)) << bound;
        EXPECT_EQ(part->getMappedValue(sub, false), 7) << bound;
    }
}

TEST_F(NumberReaderTest, FieldReaderLimitsAndDefaults) {
    auto* f = read<QVNumberEditFloat>("QVNumberEditFloat\n\tdigits 250\n\tspeed 0\n\tvalue 2.5\n");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getDigits(), 100);
    EXPECT_FLOAT_EQ(f->getSpeed(), 0.0001f);
    EXPECT_EQ(f->getValueDouble(), 2.5) << "the float class takes its value as a double";
    f->setSpeed(3);
    // Read again from a node without "speed": the normal speed comes back.
    QVNode* node = QVNode::create("QVNumberEditFloat");
    ASSERT_NE(node, nullptr);
    node->addChild("digits")->value().setInt(4);
    ResourceNode info;
    info.reader = &widgetsReader();
    info.target = panel;
    info.node = node;
    info.valueType = 2;
    info.logger = &threadLogger();
    f->onInflate(&info);
    delete node;
    EXPECT_EQ(f->getDigits(), 4);
    EXPECT_EQ(f->getSpeed(), 1.0f);
    auto* g = read<QVNumberEditInt>(
        "QVNumberEditInt\n\tdigits -7\n\tvalue 7\n\tclamp\n\t\tmin 0\n\t\tmax 5\n\tdrag-range\n\t\tmin 1\n"
        "\t\tmax 3\n\tformat-str %03d\n");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getDigits(), -1);
    EXPECT_EQ(g->getSpeed(), 1.0f);
    EXPECT_EQ(g->getValue(), 5) << "the int class takes its value as an int, then the clamp";
    EXPECT_EQ(textOf(g), "005");
    ASSERT_TRUE(g->getDragRange().has_value());
    EXPECT_EQ(*g->getDragRange(), (jx::Range{1, 3}));
    auto* pair = read<QVNumberEditRangeFloat>("QVNumberEditRangeFloat\n\trange\n\t\tmin 10\n\t\tmax 5\n");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->range(), (jx::RangeD{5, 5}));
}

TEST_F(NumberReaderTest, SliderReaderPlacementsAndInnerParts) {
    auto* s = read<QVNumberEditSlider>("QVNumberEditSlider\n\tedit-placement overlay\n\tpower 2\n\twheel "
                                       "false\n\teditfield\n\t\tdigits 3\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getEditPlacement(), 2);
    EXPECT_EQ(s->slider.getPower(), 2);
    EXPECT_FALSE(s->getWheel());
    EXPECT_EQ(s->edit.getDigits(), 3) << "a node under editfield reaches the field's reader";
    auto* t = read<QVNumberEditSlider>("QVNumberEditSlider\n\tedit-placement sideways\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getEditPlacement(), 1) << "an unknown name keeps the placement";
    std::vector<std::string> targets;
    for (const InflateTargetBase* target : numberEditSliderPropertyTable()->inflateTargets())
        targets.emplace_back(target->name().sv());
    EXPECT_EQ(targets, (std::vector<std::string>{"layout", "slider", "editfield"}));
}

TEST_F(NumberReaderTest, RegisteredNamesAndValueTypes) {
    const WidgetFactoryRegistry& registry = processWidgetFactories();
    const std::pair<const char*, int32_t> rows[] = {
        {"QVNumberEditInt", 4},      {"QVNumberEditFloat", 2},      {"QVNumberEditSlider", 2},
        {"QVNumberEditRangeInt", 0}, {"QVNumberEditRangeFloat", 0},
    };
    const WidgetFactoryEntry* previous = nullptr;
    for (const auto& [name, valueType] : rows) {
        const WidgetFactoryEntry* e = registry.findFactory(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->valueType, valueType) << name;
        if (previous) {
            EXPECT_EQ(e, previous + 1) << "registered in order";
        }
        previous = e;
    }
}

} // namespace
} // namespace qv::test
