/*
 * Checks the edit field's property table, its factory registration, and how attributes in resource
 * text reach a field. The first two tests look at the table and at a registry directly; the
 * fixture tests load text through read(). Each read() deletes root's children before it loads a
 * new field, so a pointer from an earlier call must not be used after the next one.
 */
#include <gtest/gtest.h>

#include <string>

#include "edit_field_support.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/property_base.h"
#include "ui/properties/property_detail.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"

namespace qv {
namespace {

TEST(EditFieldTable, EighteenKeysWithNamesAndNoDefaults) {
    PropertyTable* table = editFieldPropertyTable();
    // Keys and names run in parallel, in the table's order. The index is used again below: entry
    // 13 is virtual-width.
    const char* keys[] = {"multiline",        "hide-scrollbar",   "wheel-zoom",  "no-menu",
                          "clear-button",     "styling",          "readonly",    "wrap",
                          "whitespace",       "adapt-to-content", "tight-wrap",  "focus-select-all",
                          "overflow-fadeout", "virtual-width",    "placeholder", "type",
                          "line-spacing",     "use-select-area"};
    const char* names[] = {
        "Multi-Line", "Hide Scrollbar",   "Mouse Wheel Zoom",    "No Context Menu", "Clear Button",
        "Styling",    "Read Only",        "Text Wrap",           "Whitespace",      "Adapt to Content Size",
        "Tight Wrap", "Focus Select All", "Paint Fadeout",       "Virtual Width",   "Placeholder Text",
        "Edit Type",  "Line Spacing",     "Use Text Select Area"};
    const auto& own = table->ownProperties();
    ASSERT_GE(own.size(), 18u);
    // The edit field's own entries are the last 18, so entries ahead of them do not matter. With
    // 20 entries the comparison starts at index 2.
    const size_t first = own.size() - 18;
    for (size_t i = 0; i < 18; ++i) {
        const PropertyBase* p = own[first + i].property;
        EXPECT_EQ(std::string(p->key().sv()), keys[i]);
        EXPECT_EQ(std::string(p->displayName().sv()), names[i]);
        EXPECT_EQ(std::string(p->ownerClassName().sv()), "QVEditFieldCustom");
        EXPECT_FALSE(p->description().empty()) << keys[i];
    }
    EXPECT_EQ(own[first + 13].property->hints(), 0x10u) << "virtual-width";
    EXPECT_EQ(std::string(own[first + 0].property->description().sv()),
              "Allow multiple lines. Also toggles wrapping.");
    // The cast succeeds only if the property holds an int32_t; it must be checked before width is
    // dereferenced.
    const auto* width = dynamic_cast<const PropertyT<int32_t>*>(own[first + 13].property);
    ASSERT_NE(width, nullptr);
    EXPECT_FALSE(width->defaultValue().has_value()) << "the table declares no defaults";
    EXPECT_EQ(table->category(), PropertyTable::kCategoryText);
    EXPECT_EQ(table->inflateTargets().size(), 1u);
}

TEST(EditFieldTable, RegisteredInTheFrameworkOrderWithTextValues) {
    // A local registry starts empty, so the positions checked below come from this one call and
    // the process's registry is untouched.
    WidgetFactoryRegistry registry;
    registerTextWidgetClasses(registry);
    const WidgetFactoryEntry* e = registry.findFactory("QVEditField");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 1);
    EXPECT_EQ(e->properties, editFieldPropertyTable());
    EXPECT_EQ(e->typeId, QVEditField::staticTypeId());
    EXPECT_EQ(registry.entryAt(0).name, "QVEditField") << "before the label, as in the framework's order";
    EXPECT_EQ(registry.entryAt(1).name, "QVLabel");
    QVWidget* w = e->create();
    QVID id;
    EXPECT_EQ(w->getCssTypeId(id), QVID("QVEditField"));
    EXPECT_STREQ(w->getClassName(), "QVEditField");
    // The created widget was never inserted into a parent, so the test deletes it itself.
    delete w;
    QVEditFieldCustom custom;
    EXPECT_EQ(custom.getCssTypeId(id), QVID("QVEditFieldCustom"));
}

// Resource text read into edit fields in a UI context.
class EditFieldReader : public test::EditFieldReaderTest {};

TEST_F(EditFieldReader, VirtualWidthIsALengthText) {
    // A bare number is scaled, 300 x 1.5 = 450, while px is taken as it stands. Text that is no
    // length leaves 250, the same value as without the attribute, and that default is not scaled.
    root.setScale(1.5f, true);
    EXPECT_EQ(read("\tvirtual-width 300\n")->getVirtualWidth(), 450);
    EXPECT_EQ(read("\tvirtual-width 300px\n")->getVirtualWidth(), 300);
    EXPECT_EQ(read("\tvirtual-width wide\n")->getVirtualWidth(), 250);
    EXPECT_EQ(read("\tmultiline 1\n")->getVirtualWidth(), 250) << "absent keeps the default";
}

TEST_F(EditFieldReader, EnumerationsMatchTheirNamesExactly) {
    QVEditField* f = read("\ttype password\n\twhitespace boundary\n");
    EXPECT_EQ(f->getEditType(), kEditTypePassword);
    EXPECT_TRUE(f->hasClass(QVID("edit-type-password")));
    EXPECT_EQ(f->getWhitespaceMode(), kWhitespaceBoundary);
    // This is a new field, so the values below are not left over from the first read. The capitals
    // in Password and All match no name, and both settings stay at text and none.
    f = read("\ttype Password\n\twhitespace All\n");
    EXPECT_EQ(f->getEditType(), kEditTypeText);
    EXPECT_EQ(f->getWhitespaceMode(), kWhitespaceNone);
}

TEST_F(EditFieldReader, NoInlineWidgetsFromResourceText) {
    // Styling is switched on here, so the tag could have been taken as markup; the checks show
    // that it makes no child widget and stays in the text.
    QVEditField* f = read("\tstyling 1\n\ttext <widget QVWidget>x\n");
    EXPECT_FALSE(f->getInlineWidgets());
    EXPECT_EQ(f->scrollRoot.childCount(), 0) << "the tag shows as text";
    EXPECT_NE(f->getText().sv().find("<widget"), std::string_view::npos);
}

} // namespace
} // namespace qv
