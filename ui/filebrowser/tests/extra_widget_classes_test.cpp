// The registration of the extra widget classes: order, value types and
// tables, a single registration however often it runs, the registrations
// other libraries add, and a path edit made from resource text driving the
// browsers of its group.
#include <gtest/gtest.h>

#include "browser_fixture.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/button_properties.h"

namespace qv::fbtest {
namespace {

// One type registered under two names, so the registry has to tell its entries apart by name and
// not by type.
class MarkerWidget : public QVWidget {
    QVOBJECT(MarkerWidget, QVWidget)
};

// The markers use different value types, 1 here and 4 for MarkerB, so a mix-up of the two shows in
// the table check as well.
void registerMarkerA(WidgetFactoryRegistry& r) {
    r.registerClass<MarkerWidget>("MarkerA", 1);
}
void registerMarkerB(WidgetFactoryRegistry& r) {
    r.registerClass<MarkerWidget>("MarkerB", 4);
}

class ExtraWidgetClassesTest : public BrowserTest {
protected:
    // The added registrations are global, not part of a registry, so without this they would turn
    // up in the tests that run afterwards.
    ~ExtraWidgetClassesTest() override { clearExtraWidgetRegistrations(); }
};

// Registers into a local registry, which keeps the entry count independent of what other tests
// registered elsewhere.
TEST_F(ExtraWidgetClassesTest, RegistersEachNameOnceInOrder) {
    // Added out of order: they still follow the six in their places.
    addExtraWidgetRegistration(ExtraWidgetClassPlace::WindowSetSelectDropdown, &registerMarkerB);
    addExtraWidgetRegistration(ExtraWidgetClassPlace::TextEditor, &registerMarkerA);
    WidgetFactoryRegistry registry;
    registerExtraWidgetClasses(registry);
    // The second run must add nothing: with six classes and two markers the count stays 8, where
    // repeated entries would raise it.
    registerExtraWidgetClasses(registry);
    struct Row {
        const char* name;
        int32_t valueType;
    } rows[] = {{"QVFileBrowser", 1},
                {"QVFileBrowserPathEdit", 1},
                {"QVFileBrowserButtonParentDir", 4},
                {"QVGridScrollContainer", 0},
                {"QVRenderScaleContainer", 0},
                {"QVRuler", 0},
                {"MarkerA", 1},
                {"MarkerB", 4}};
    // Fatal on purpose, since the loop below indexes the registry by the expected rows and must
    // not run past a shorter one.
    ASSERT_EQ(registry.entryCount(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(registry.entryAt(i).name, rows[i].name) << i;
        EXPECT_EQ(registry.entryAt(i).valueType, rows[i].valueType) << rows[i].name;
    }
    // The tables are compared by address: the path edit has to share the edit field's own table,
    // and the parent folder button the button's, rather than hold an equal copy.
    EXPECT_EQ(registry.findFactory("QVFileBrowser")->properties, fileBrowserPropertyTable());
    EXPECT_EQ(registry.findFactory("QVFileBrowserPathEdit")->properties, editFieldPropertyTable());
    EXPECT_EQ(registry.findFactory("QVFileBrowserButtonParentDir")->properties, buttonPropertyTable());
    EXPECT_EQ(registry.findFactory("QVFileBrowser")->typeId, QVFileBrowser::staticTypeId());

    // The new widget has no parent, so the test owns it and deletes it below.
    QVWidget* edit = registry.findFactory("QVFileBrowserPathEdit")->create();
    ASSERT_NE(edit, nullptr);
    // The chain runs from the root type to the widget's own type. Its length is asserted first,
    // because the loop reads both lists with the same index.
    const std::vector<const char*> chain = edit->typeNameChain();
    const std::vector<std::string> expected = {"TypedObject", "QVWidget", "QVEditFieldCustom", "QVEditField",
                                               "QVFileBrowserPathEdit"};
    ASSERT_EQ(chain.size(), expected.size());
    for (size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(chain[i], expected[i]);
    EXPECT_TRUE(edit->isOfType<QVEditFieldCustom>());
    delete edit;
}

// Two browsers under one group root, one with group-id 7 like the edit and the button, one with 8,
// so that following the edit can be told from every browser reacting.
TEST_F(ExtraWidgetClassesTest, PathEditFromResourceTextDrivesItsGroup) {
    mkdir("sub");
    // Registered without a registry argument, so that load() can make the classes from the names
    // in the text.
    registerExtraWidgetClasses();
    // Tabs give the nesting: a property stands one level below its widget, and the four children
    // are read back by index in the order written here.
    QVWidget* box = load("QVBoxLayout\n"
                         "\tis-group-root true\n"
                         "\tQVFileBrowserButtonParentDir\n\t\tgroup-id 7\n"
                         "\tQVFileBrowserPathEdit\n\t\tgroup-id 7\n"
                         "\tQVFileBrowser\n\t\tgroup-id 7\n\t\tshow-files true\n\t\tcolumns \"name size\"\n"
                         "\t\tmultiselect true\n"
                         "\tQVFileBrowser\n\t\tgroup-id 8\n");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->childCount(), 4);
    auto* up = jx::typedObjectCast<QVFileBrowserButtonParentDir>(box->getChildAt(0));
    auto* edit = jx::typedObjectCast<QVFileBrowserPathEdit>(box->getChildAt(1));
    auto* grouped = jx::typedObjectCast<QVFileBrowser>(box->getChildAt(2));
    auto* other = jx::typedObjectCast<QVFileBrowser>(box->getChildAt(3));
    ASSERT_TRUE(up && edit && grouped && other);
    EXPECT_TRUE(grouped->getShowFiles());
    // The two names in the quoted columns property come out as the visibility value 5.
    EXPECT_EQ(grouped->getColumnVisibility(), FileBrowserColumnVisibility(5));
    EXPECT_EQ(grouped->getSelectMode(), ItemSelectMode::Multi);
    // The path is typed without a closing slash. The browser and the button then report it with
    // one, while the edit keeps the text as typed, so a rewrite of the user's input would be
    // noticed.
    edit->setTextWithCaret(jx::ImmutableString(dir_ + "/sub"), true);
    EXPECT_EQ(std::string(grouped->currentPath().sv()), folder("sub")) << "followed as a folder";
    EXPECT_EQ(std::string(up->getText().sv()), folder("sub"));
    EXPECT_EQ(std::string(other->currentPath().sv()), "") << "another group";
    EXPECT_EQ(std::string(edit->getText().sv()), dir_ + "/sub") << "not echoed back";
    // This test never sets browser_, so the fixture's destructor finds no browser to take down;
    // the loaded widgets have to go here, before the temporary folder does.
    panel->deleteAllChildren();
}

} // namespace
} // namespace qv::fbtest
