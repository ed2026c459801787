// Parameter keys, the enumeration over the current key list and the three
// parameter widgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/parameter_table.h"
#include "audio_ui/audio_kit_registration.h"
#include "instrument_ui/editor_menu.h"
#include "instrument_ui/param_enum.h"
#include "instrument_ui/param_widgets.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_base.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Checks how parameter names turn into text keys, how those keys act as an enumeration, and how
// three widgets use it to name the parameter they show. A ParamEnumScope makes a list of rows
// current, and paramEnumInfo() then answers from that list, so the scope has to be open before a
// key is looked up. The ParamWidgetsTest fixture keeps one open over the instrument's parameters.
// The combo box tests bind a small descriptor instead, whose number of steps is known.
const qva::PluginDescriptor& instrument() {
    return ostrel::pluginDescriptor();
}

// Index 0 is the built-in none entry, so the loop starts at 1 and the result lines up with the
// rows. The names are copied into std::string so that they outlive the scope, which closes on
// return.
std::vector<std::string> keysOf(const std::vector<qva::ParameterRow>& rows) {
    ParamEnumScope scope(rows.data(), uint32_t(rows.size()));
    std::vector<std::string> out;
    const ParamEnumInfo& info = paramEnumInfo();
    for (int32_t i = 1; i < info.count(); ++i) out.emplace_back(info.nameAt(i).sv());
    return out;
}

qva::ParameterRow rowNamed(const char* name, uint32_t id) {
    qva::ParameterRow r;
    r.name = name;
    r.id = id;
    return r;
}

TEST(ParamKeys, NamesBecomeLowerCaseWordsJoinedByDashes) {
    // A run of other characters becomes one dash, and none is kept at either end, so "  --Amp
    // Level!! " gives amp-level. The bytes of an accented letter count as such characters too. One
    // literal is split before B because B is a hexadecimal digit and would otherwise be read as
    // part of the escape.
    const std::pair<const char*, const char*> cases[] = {
        {"Tune 1", "tune-1"},
        {"Lfo Rate", "lfo-rate"},
        {"Mod 1x3", "mod-1x3"},
        {"Key Track 1", "key-track-1"},
        {"  --Amp  Level!! ", "amp-level"},
        {"\xc3\xa9\xc3\xa8", ""},
        {"A\xc3\xa9"
         "B",
         "a-b"},
        {"", ""},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(parameterKeyOf(name), key) << name;
    // A plain run of letters is cut at 124 characters, but a separator and the letter after it are
    // added together. With 123 letters placed, the dash and y bring the key to 125, and z is
    // dropped.
    EXPECT_EQ(parameterKeyOf(std::string(300, 'x').c_str()).size(), 124u);
    EXPECT_EQ(parameterKeyOf((std::string(123, 'x') + " yz").c_str()).size(), 125u) << "dash plus one letter";
}

TEST(ParamKeys, RepeatedKeysGetSuffixes) {
    const std::vector<qva::ParameterRow> rows = {rowNamed("Level", 1), rowNamed("Level", 2),
                                                 rowNamed("LEVEL", 3), rowNamed("\xc3\xa9", 4),
                                                 rowNamed("\xc3\xa8", 5)};
    // Duplicates are found on the finished key, so Level and LEVEL collide. The two accented names
    // both give an empty key, and the second still gets a suffix, which leaves just -2.
    EXPECT_EQ(keysOf(rows), (std::vector<std::string>{"level", "level-2", "level-3", "", "-2"}));
}

TEST(ParamKeys, TheInstrumentsKeys) {
    const qva::PluginDescriptor& d = instrument();
    ASSERT_EQ(d.parameterCount, 43);
    ParamEnumScope scope(d.parameters, d.parameterCount);
    const ParamEnumInfo& info = paramEnumInfo();
    // The none entry comes first, so 43 parameters give 44 entries, and entry i belongs to
    // parameters[i - 1].
    ASSERT_EQ(info.count(), 44);
    EXPECT_EQ(info.nameAt(0).sv(), "none");
    EXPECT_EQ(info.valueAt(0), -1);
    EXPECT_FALSE(info.isFlags());
    EXPECT_EQ(info.valueKind(), 3);
    for (const char* key : {"tune-1", "tune", "lfo-rate", "voice-1-level", "mod-1x3", "key-track-1",
                            "decay-switch", "amp-level", "volume", "power", "oversample"}) {
        const int32_t i = info.indexOfName(jx::StringView(key));
        ASSERT_GT(i, 0) << key;
        EXPECT_EQ(info.valueAt(i), int64_t(d.parameters[i - 1].id)) << key;
        EXPECT_EQ(info.nameOfValue(info.valueAt(i)).sv(), key);
        EXPECT_EQ(info.parseText(jx::StringView(key), -7), info.valueAt(i));
    }
    EXPECT_EQ(info.valueOfName(jx::StringView("Tune-1"), -7), -7) << "names are case-sensitive";
    EXPECT_EQ(info.nameOfValue(123456).sv(), "");
    EXPECT_EQ(paramKeyListFor(d.parameters, d.parameterCount), currentParamKeyList()) << "built once";
}

TEST(ParamKeys, ScopesNestAndRestore) {
    const std::vector<qva::ParameterRow> a = {rowNamed("Alpha", 1)},
                                         b = {rowNamed("Beta", 2), rowNamed("Gamma", 3)};
    // Earlier tests may have left a list registered, so the outer state is remembered and
    // compared, not assumed to be null.
    const ParamKeyList* outside = currentParamKeyList();
    {
        ParamEnumScope sa(a.data(), 1);
        EXPECT_EQ(paramEnumInfo().count(), 2);
        {
            ParamEnumScope sb(b.data(), 2);
            EXPECT_EQ(paramEnumInfo().count(), 3);
        }
        EXPECT_EQ(paramEnumInfo().nameAt(1).sv(), "alpha");
    }
    EXPECT_EQ(currentParamKeyList(), outside);
}

// The scope member opens before the constructor body runs, so the key list is current for whatever
// a test loads or looks up. The constructor runs again for each test on the process-wide
// factories, so registering the widget classes must tolerate repetition, as the first test below
// checks.
class ParamWidgetsTest : public StandardWidgetsTest {
protected:
    ParamWidgetsTest() {
        registerAudioKitWidgets(processWidgetFactories());
        registerParamWidgetClasses(processWidgetFactories());
        table.build(instrument());
    }
    // An unknown key gives kNoParameter, the same value as a widget without a parameter, so a
    // misspelt key can hide a mistake.
    int64_t idOf(const char* key) { return paramEnumInfo().valueOfName(jx::StringView(key), kNoParameter); }
    ParamEnumScope scope{instrument().parameters, instrument().parameterCount};
    qva::ParameterTable table;
};

TEST_F(ParamWidgetsTest, RegistersTheThreeClassesOnce) {
    WidgetFactoryRegistry registry;
    registerParamWidgetClasses(registry);
    const size_t n = registry.entryCount();
    registerParamWidgetClasses(registry);
    EXPECT_EQ(registry.entryCount(), n);
    ASSERT_EQ(n, 3u);
    const std::pair<const char*, int32_t> rows[] = {
        {"ParamKnob", 2}, {"ParamCheckBox", 3}, {"ParamComboBox", 2}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(registry.entryAt(i).name, rows[i].first);
        EXPECT_EQ(registry.entryAt(i).valueType, rows[i].second);
        QVWidget* w = registry.entryAt(i).create();
        // The property table stored with the entry has to be the one an instance reports. create()
        // hands over ownership, so the widget is deleted here.
        EXPECT_EQ(w->getProperties(), registry.entryAt(i).properties);
        delete w;
    }
}

TEST_F(ParamWidgetsTest, ResourceTextNamesParametersByKey) {
    struct Case {
        const char* text;
        const char* key; // null: no parameter
    };
    const Case cases[] = {
        {"ParamKnob\n\tparam lfo-rate\n", "lfo-rate"},         {"ParamKnob\n\tparam none\n", nullptr},
        {"ParamKnob\n\tparam no-such-key\n", nullptr},         {"ParamCheckBox\n\tparam power\n", "power"},
        {"ParamComboBox\n\tparam oversample\n", "oversample"}, {"ParamComboBox\n", nullptr},
    };
    for (const Case& c : cases) {
        QVWidget* w = load(c.text);
        ASSERT_NE(w, nullptr) << c.text;
        int64_t id = kNoParameter;
        if (auto* k = jx::typedObjectCast<ParamKnob>(w)) id = k->parameterId;
        if (auto* k = jx::typedObjectCast<ParamCheckBox>(w)) id = k->parameterId;
        if (auto* k = jx::typedObjectCast<ParamComboBox>(w)) id = k->parameterId;
        EXPECT_EQ(id, c.key ? idOf(c.key) : kNoParameter) << c.text;
        // If lfo-rate could not be looked up, both sides of the comparison would be kNoParameter
        // and it would pass without proving anything.
        ASSERT_NE(idOf("lfo-rate"), kNoParameter);
    }
}

TEST_F(ParamWidgetsTest, ParamPropertyTextIsTheKey) {
    ParamKnob knob;
    const PropertyList& own = knob.getProperties()->ownProperties();
    const PropertyBase* param = own.at(own.size() - 1);
    ASSERT_EQ(param->key().sv(), "param");
    EXPECT_EQ(param->displayName().sv(), "Parameter");
    PropertyContext pc;
    pc.initForWidget(&knob, nullptr, param, 0);
    jx::Variant v;
    v.setString(jx::ImmutableString("volume"));
    ASSERT_TRUE(param->setValueVariant(pc, v));
    EXPECT_EQ(knob.parameterId, idOf("volume"));
    jx::ImmutableString text;
    param->getValueText(pc, text, false);
    EXPECT_EQ(text.sv(), "volume");
}

// Each bound class declares "param" as its own, after its base table's rows.
TEST_F(ParamWidgetsTest, EachBoundClassOwnsItsParamProperty) {
    ParamKnob knob;
    ParamCheckBox box;
    ParamComboBox combo;
    const struct {
        QVWidget* widget;
        const char* owner;
    } rows[] = {{&knob, "ParamKnob"}, {&box, "ParamCheckBox"}, {&combo, "ParamComboBox"}};
    for (const auto& r : rows) {
        const PropertyList& own = r.widget->getProperties()->ownProperties();
        const PropertyBase* param = own.at(own.size() - 1);
        ASSERT_EQ(param->key().sv(), "param") << r.owner;
        EXPECT_EQ(param->ownerClassName().sv(), r.owner);
        EXPECT_EQ(param->displayName().sv(), "Parameter") << r.owner;
        EXPECT_EQ(param->description().sv(), "The plugin parameter bound to this widget.") << r.owner;
        EXPECT_EQ(param->kind(), kPropertyEnum) << r.owner;
        EXPECT_FALSE(param->inPlaceReadable() || param->inPlaceWritable()) << r.owner;
    }
}

// A plain TEST, because the ParamWidgetsTest fixture would hold a scope open and supply a list.
TEST(ParamEnumFallback, WithoutAListOnlyNoneIsOffered) {
    // No scope is open here, and no list is registered (an editor opened by
    // an earlier test registers one for the process).
    registerParamKeyList(nullptr, 0);
    const ParamEnumInfo& info = paramEnumInfo();
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info.nameAt(0).sv(), "none");
    EXPECT_EQ(info.valueAt(0), -1);
    EXPECT_TRUE(info.isListed(0));
}

// A four-step parameter (range 0..4) of our own.
const qva::PluginDescriptor& fourStepDescriptor() {
    // Four steps over 0 to 4 give five values, since both ends count. The array is static because
    // the descriptor keeps a pointer to it.
    static const qva::ParameterRow rows[] = {[] {
        qva::ParameterRow r = rowNamed("Mode", 7);
        r.maximum = 4;
        r.steps = 4;
        return r;
    }()};
    static const qva::PluginDescriptor d = [] {
        qva::PluginDescriptor x;
        x.parameterCount = 1;
        x.parameters = rows;
        return x;
    }();
    return d;
}

// Stands in for the editor's menu opener. The opener is a plain function, so the requests are kept
// in static storage that outlives a test; clear them before use.
struct OpenedMenus {
    static inline std::vector<MenuOpenRequest> requests;
    static bool open(const MenuOpenRequest& r) {
        requests.push_back(r);
        return true;
    }
};

TEST_F(ParamWidgetsTest, ComboBoxListsTheStepsAndChoosingSendsOneChange) {
    qva::ParameterTable steps;
    steps.build(fourStepDescriptor());
    auto* combo = place<ParamComboBox>(panel, {0, 0, 80, 20});
    combo->bindParameter(&steps, 0);
    MenuItemSource& items = combo->menuItems();
    // Four steps make five items. Item i stands for the value i and has the id kFirstItemId + i,
    // which the choice below relies on.
    ASSERT_EQ(items.childCount(items.rootIndex()), 5);
    for (int32_t i = 0; i < 5; ++i) {
        const ItemIndex at = items.childAt(i, items.rootIndex());
        char text[128];
        steps.formatValue(0, float(i), text, sizeof text);
        EXPECT_EQ(items.getItemValue(at, 0).getString().sv(), text) << i;
        EXPECT_EQ(items.getItemId(at).value, ParamComboBox::kFirstItemId + uint32_t(i));
    }
    combo->bindParameter(&table, 0);
    EXPECT_EQ(items.childCount(items.rootIndex()), 5) << "items are built on the first binding only";
    combo->bindParameter(&steps, 0);

    OpenedMenus::requests.clear();
    setEditorMenuOpener(&OpenedMenus::open);
    WidgetEvent own(kEventClick);
    own.target = combo;
    EXPECT_TRUE(combo->onEvent(own));
    ASSERT_EQ(OpenedMenus::requests.size(), 1u);
    EXPECT_EQ(OpenedMenus::requests[0].items, &items);
    EXPECT_EQ(OpenedMenus::requests[0].menuId, QVID("param-combo-menu"));
    setEditorMenuOpener(nullptr);

    // Earlier events are dropped so that the count below covers the choice alone.
    panel->events.clear();
    QVWidget menu;
    // The click above had the combo box as its target and opened the menu. A click with another
    // widget as its target is taken as a menu choice, and refId carries the item's id:
    // kFirstItemId + 2 is the third item, so the value becomes 2.
    WidgetEvent chosen(kEventClick);
    chosen.target = &menu;
    chosen.refId = ParamComboBox::kFirstItemId + 2;
    EXPECT_TRUE(combo->onEvent(chosen));
    EXPECT_EQ(combo->getValueDouble(), 2.0);
    EXPECT_EQ(changesOf(combo).size(), 1u);
    char text[128];
    steps.formatValue(0, 2.0f, text, sizeof text);
    EXPECT_EQ(combo->getText().sv(), text);
}

TEST_F(ParamWidgetsTest, ComboBoxSetValueRendersOnlyOnChangeOrEmptyText) {
    qva::ParameterTable steps;
    steps.build(fourStepDescriptor());
    auto* combo = place<ParamComboBox>(panel, {0, 0, 80, 20});
    combo->setValueDouble(0.0);
    EXPECT_EQ(combo->getText().sv(), "") << "unbound: nothing to render";
    combo->bindParameter(&steps, 0);
    const std::string shown(combo->getText().sv());
    ASSERT_FALSE(shown.empty());
    // The marker is a text that the formatting is not expected to produce, so a skipped rendering
    // can be told from a repeated one.
    combo->setText(jx::ImmutableString("mark"));
    combo->setValueDouble(0.0);
    EXPECT_EQ(combo->getText().sv(), "mark") << "the same value keeps a non-empty text";
    combo->setText(jx::ImmutableString());
    combo->setValueDouble(0.0);
    EXPECT_EQ(combo->getText().sv(), shown) << "an empty text is rendered again";
    combo->setValueDouble(3.0);
    EXPECT_NE(combo->getText().sv(), shown);
    EXPECT_TRUE(changesOf(combo).empty()) << "setValueDouble sends no event";
}

} // namespace
} // namespace qv::test
