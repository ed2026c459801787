// The colour widgets' tables, their resource readers, and the registration
// of every colour, gradient and easing class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "number_edit_support.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/easing_select.h"
#include "ui/editors/editors_library.h"
#include "ui/properties/property_base.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"

namespace qv::test {
namespace {

// Loads colour widgets from short resource texts, compares their property tables row by row, and
// looks up the registry entries of fourteen widget classes. The fixture constructor registers the
// classes before a test body runs, and GoogleTest builds a new fixture for each test, so the
// registration is repeated within one process. Reader tests go through read, which loads a text
// and casts the result to the expected class. Table tests build widgets directly and hand their
// tables to expectTail. The last test takes its widgets from the registered factories and deletes
// them itself.
class ColorReaderTest : public NumberEditTest {
protected:
    ColorReaderTest() { registerValueEditorWidgets(processWidgetFactories()); }
    template <class T> T* read(const std::string& text) { return jx::typedObjectCast<T>(load(text)); }
    // The colour each of the four widgets reads from "color <text>".
    std::vector<uint32_t> coloursRead(const std::string& text) {
        // The result order is button, picker, swatch, hex field. Callers compare the whole vector
        // at once, so in a failure message the position of the odd value tells which widget read
        // the text differently.
        std::vector<uint32_t> out;
        const std::string attr = "\n\tcolor " + text + "\n";
        out.push_back(read<QVColorButton>("QVColorButton" + attr)->getColor().packed());
        out.push_back(read<QVColorPicker>("QVColorPicker" + attr)->getColor().packed());
        out.push_back(read<QVColorSwatch>("QVColorSwatch" + attr)->getColor().packed());
        out.push_back(read<QVHexColorEditField>("QVHexColorEditField" + attr)->getColor().packed());
        return out;
    }
    struct Row {
        const char* key;
        const char* name;
        const char* help;
        int32_t kind;
    };
    // Checks that a table's own list holds as many rows as the base table's plus the given ones,
    // and that the given ones come last in the given order. The base rows themselves are only
    // counted, not compared.
    static void expectTail(const PropertyTable* table, const PropertyTable* base,
                           const std::vector<Row>& rows) {
        EXPECT_EQ(table->category(), 0);
        const PropertyList& list = table->ownProperties();
        // This has to be fatal: the unsigned subtraction below would wrap if the list were shorter
        // than rows. It ends only this helper, so the calling test goes on with its next table.
        ASSERT_EQ(list.size(), base->ownProperties().size() + rows.size());
        // With 10 base rows and 4 expected ones the list has 14, and the comparison starts at
        // index 10.
        const uint32_t first = list.size() - uint32_t(rows.size());
        for (uint32_t i = 0; i < rows.size(); ++i) {
            const PropertyBase* p = list.at(first + i);
            EXPECT_EQ(std::string(p->key().sv()), rows[i].key);
            EXPECT_EQ(std::string(p->displayName().sv()), rows[i].name) << rows[i].key;
            EXPECT_EQ(std::string(p->description().sv()), rows[i].help) << rows[i].key;
            EXPECT_EQ(p->kind(), rows[i].kind) << rows[i].key;
        }
    }
};

// Packed colours hold alpha in the top byte, then blue, green and red, so "#FF8800" becomes
// 0xFF0088FF. Three or four digits are doubled one by one: "#F808" reads as FF, 88, 00, 88, and
// "#FF88" as FF, FF, 88, 88 with the last pair as alpha. Without alpha digits the colour is
// opaque. Names, a missing "#" and a length of five digits give 0, which is transparent black, not
// the colour the widget had before.
TEST_F(ColorReaderTest, HexColourTextOnAllFourWidgets) {
    struct Case {
        const char* text;
        uint32_t packed;
    } cases[] = {
        {"#F80", 0xFF0088FFu},
        {"#F808", 0x880088FFu},
        {"#FF8800", 0xFF0088FFu},
        {"#ff8800", 0xFF0088FFu},
        {"#FF880080", 0x800088FFu},
        {"#FF88", 0x8888FFFFu},
        {"red", 0u},
        {"FF8800", 0u},
        {"#FF880", 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(coloursRead(c.text), std::vector<uint32_t>(4, c.packed)) << c.text;
    // A text without a color line is a different case from one with an unreadable colour: the
    // swatch stays at opaque black, 0xFF000000, where the bad texts above give 0.
    auto* kept = read<QVColorSwatch>("QVColorSwatch\n\teditable 0\n");
    EXPECT_EQ(kept->getColor().packed(), 0xFF000000u) << "no colour text keeps the colour";
}

TEST_F(ColorReaderTest, OptionsShapeEditableAndButtonAttributes) {
    // The colour carries alpha 80, but with show-opacity off the picker's hex field must show six
    // digits only.
    auto* p = read<QVColorPicker>("QVColorPicker\n\tshow-hex 1\n\tshow-opacity 0\n\tcolor #FF880080\n");
    EXPECT_EQ(p->hexField.getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(std::string(p->hexField.getText().sv()), "#FF8800");
    // The digits are formatted anew from the colour, not copied from the resource: upper-case
    // input comes out in lower case here, and in the next case the implied alpha is written out as
    // a final FF.
    auto* h =
        read<QVHexColorEditField>("QVHexColorEditField\n\tshow-alpha 0\n\tuppercase 0\n\tcolor #FF8800\n");
    EXPECT_EQ(std::string(h->getText().sv()), "#ff8800");
    h = read<QVHexColorEditField>("QVHexColorEditField\n\tshow-alpha 1\n\tuppercase 1\n\tcolor #FF8800\n");
    EXPECT_EQ(std::string(h->getText().sv()), "#FF8800FF");
    // The shape word is matched with regard to case, so "Circle" leaves the swatch as it was while
    // "circle" below takes effect. The same text shows that editable also makes the swatch
    // focusable.
    auto* s = read<QVColorSwatch>("QVColorSwatch\n\tshape Circle\n\teditable 1\n");
    EXPECT_FALSE(s->getCircle());
    EXPECT_TRUE(s->flags & QVWidget::kFocusable);
    s = read<QVColorSwatch>("QVColorSwatch\n\tshape circle\n");
    EXPECT_TRUE(s->getCircle());
    // toggle-mode is not among the four rows the table test expects after the button's base rows,
    // so this reads a general button attribute and the colour ones from the same text.
    auto* b = read<QVColorButton>("QVColorButton\n\ttoggle-mode 1\n\tshow-hex 1\n\tcolor #3366CC\n");
    EXPECT_TRUE(b->getToggleMode());
    EXPECT_TRUE(b->getShowHex());
    EXPECT_EQ(b->getColor().packed(), 0xFFCC6633u);
}

// Order matters as much as content, because expectTail compares by index. The button is measured
// against the button table and the other three against the plain widget table. Inserting or moving
// a property means changing the matching list here.
TEST_F(ColorReaderTest, TablesListTheirRowsInOrder) {
    const int32_t kColour = kPropertyColor, kBool = kPropertyBool;
    QVColorButton button;
    expectTail(
        button.getProperties(), buttonPropertyTable(),
        {{"color", "Color", "", kColour},
         {"show-opacity", "Show Opacity", "Show or hide the opacity slider in the popup picker.", kBool},
         {"show-hex", "Show Hex", "Show or hide the hex color edit field in the popup picker.", kBool},
         {"hex-uppercase", "Hex Uppercase", "Use uppercase hex digits in the hex field.", kBool}});
    QVColorPicker picker;
    // These rows have the same keys as the button's, but the help texts differ: the button's speak
    // of its popup picker.
    expectTail(picker.getProperties(), widgetPropertyTable(),
               {{"color", "Color", "", kColour},
                {"show-opacity", "Show Opacity", "Show or hide the opacity slider.", kBool},
                {"show-hex", "Show Hex", "Show or hide the hex color edit field.", kBool},
                {"hex-uppercase", "Hex Uppercase", "Use uppercase hex digits in the hex field.", kBool}});
    QVColorSwatch swatch;
    expectTail(swatch.getProperties(), widgetPropertyTable(),
               {{"color", "Color", "", kColour}, {"editable", "Editable", "", kBool}});
    QVHexColorEditField hex;
    expectTail(hex.getProperties(), widgetPropertyTable(),
               {{"color", "Color", "", kColour},
                {"uppercase", "Uppercase", "Format hex digits as uppercase (A-F) or lowercase (a-f).", kBool},
                {"show-alpha", "Show Alpha", "Include alpha channel in the hex string.", kBool}});
}

TEST_F(ColorReaderTest, RegisteredWithValueTypesAndIdentity) {
    PropertyTable* const widget = widgetPropertyTable();
    // The temporary layout is destroyed at the end of this statement. That is enough, because only
    // the table's address is compared below and the table is not read through this pointer.
    PropertyTable* const box = QVBoxLayout().getProperties();
    struct Case {
        const char* name;
        int32_t valueType;
        // Compared by address, not by content. A class listed with widget, box or the button table
        // must therefore register that very table, not an equal copy of it.
        PropertyTable* table;
    } cases[] = {
        {"QVColorSwatch", 0, colorSwatchPropertyTable()},
        {"QVColorSaturationValueSelector", 0, widget},
        {"QVColorHueSlider", 2, widget},
        {"QVColorOpacitySlider", 2, widget},
        {"QVColorPicker", 0, colorPickerPropertyTable()},
        {"QVColorButton", 0, colorButtonPropertyTable()},
        {"QVHexColorEditField", 0, hexColorEditFieldPropertyTable()},
        {"QVGradientEditor", 0, widget},
        {"QVGradientSwatch", 0, widget},
        {"QVGradientEditorPanel", 0, box},
        {"QVGradientButton", 0, buttonPropertyTable()},
        {"QVHslColorWheel", 0, widget},
        {"QVHslColorPicker", 0, box},
        {"QVEasingSelect", 4, easingSelectPropertyTable()},
    };
    const WidgetFactoryRegistry& registry = processWidgetFactories();
    for (const Case& c : cases) {
        const WidgetFactoryEntry* e = registry.findFactory(c.name);
        // Fatal, since the entry is dereferenced right after; a missing class ends the test and
        // names itself in the message.
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->valueType, c.valueType) << c.name;
        EXPECT_EQ(e->properties, c.table) << c.name;
        // The caller owns what create returns. The checks up to the delete are non-fatal, so a
        // mismatch does not skip it.
        QVWidget* w = e->create();
        jx::ImmutableString css;
        // The CSS type name, the type id and the class name must all agree with the registered
        // name; a class that inherited one of these from its base would report the base's name
        // here.
        EXPECT_EQ(std::string(w->getCssTypeName(css).sv()), c.name);
        QVID id;
        EXPECT_EQ(w->getCssTypeId(id), QVID(c.name));
        EXPECT_EQ(std::string(w->getClassName()), c.name);
        delete w;
    }
    // The type test has to accept an ancestor, QVWidget, and still refuse a class the slider does
    // not derive from.
    QVWidget* hue = registry.findFactory("QVColorHueSlider")->create();
    EXPECT_TRUE(hue->isOfTypeId(QVWidget::staticTypeId()));
    EXPECT_FALSE(hue->isOfTypeId(QVButton::staticTypeId()));
    delete hue;
}

} // namespace
} // namespace qv::test
