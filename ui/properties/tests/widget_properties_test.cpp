/*
 * Checks the base widget's property table end to end: which rows it lists, how rows read and write
 * a widget, and which forms of value they refuse. The tests pick a row by name, wrap widget and
 * row in a context, push a Variant or a typed value through the row, then look at the widget's own
 * fields and read the value back. Reads come in two forms, the widget's own value and the one in
 * effect, chosen by a display argument. Compound rows are exercised whole and also field by field.
 * Every test runs inside a widget context that the fixture keeps open.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/variant.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/properties/box_layout_properties.h"
#include "ui/properties/compound_values.h"
#include "ui/properties/property_view.h"
#include "ui/properties/widget_properties.h"

using namespace qv;

namespace {

// A widget that keeps what the base class ignores, with a chosen value type.
struct Gadget : QVWidget {
    // The default type 0 makes none of the three value rows apply; a test that cares which of them
    // applies passes a jx::kVariant code instead.
    explicit Gadget(uint32_t type = 0) : valueType(type) {}
    uint32_t valueType;
    int32_t value = 0;
    double valueDouble = 0;
    jx::ImmutableString text;
    int32_t align = 0, axis = 0;
    // Gives the same answer for whatever id is asked. The value rows decide from it whether they
    // apply, so one constructor argument switches a Gadget between int, double and bool.
    uint32_t getValueType(QVID) const override { return valueType; }
    // The value-bool row also writes through here, with true arriving as 1. Doubles have a
    // separate store, so writing one leaves the other as it was.
    void setValue(int32_t v) override { value = v; }
    int32_t getValue() const override { return value; }
    void setValueDouble(double v) override { valueDouble = v; }
    double getValueDouble() const override { return valueDouble; }
    void setText(const jx::ImmutableString& t) override { text = t; }
    jx::ImmutableString getText() const override { return text; }
    void setTextAlign(int32_t a) override { align = a; }
    int32_t getTextAlign() const override { return align; }
    void setAxis(int32_t a) override { axis = a; }
    int32_t getAxis() const override { return axis; }
};

struct WidgetTable : ::testing::Test {
    // Must stay the first member: members are built in order, so the context exists before the
    // table is asked for below. Widgets declared in a test body are destroyed before the fixture,
    // and so before this context.
    ScopedWidgetContext scoped;
    // A reference to the table's own list, not a copy, which is what lets a test compare row
    // pointers between two tables.
    const PropertyList& rows = widgetPropertyTable()->ownProperties();

    // A missing name is reported without stopping the test. Row 0 then stands in, so the caller
    // still gets a valid reference, and the checks that follow run against the wrong row: read the
    // name in the first failure before the later ones.
    const PropertyBase& row(const char* name) {
        const int32_t i = rows.findByName(jx::StringView(name));
        EXPECT_GE(i, 0) << name;
        return *rows.at(uint32_t(i < 0 ? 0 : i));
    }
    // A context is tied to one widget and one row, so it is built afresh for each access and has
    // to name the same row the call is made on.
    static PropertyContext at(QVWidget* w, const PropertyBase& p) {
        PropertyContext c;
        c.initForWidget(w, nullptr, &p, 0);
        return c;
    }
    std::string text(QVWidget* w, const char* name, bool display = false) {
        const PropertyBase& p = row(name);
        jx::ImmutableString out;
        p.getValueText(at(w, p), out, display);
        // Copies the characters out, because the string they are read from is a local that ends
        // with this call.
        return std::string(out.sv());
    }
    bool write(QVWidget* w, const char* name, const jx::Variant& v) {
        return row(name).setValueVariant(at(w, row(name)), v);
    }
    // Numbers travel as numbers ("#" marks one), everything else as text.
    bool writeText(QVWidget* w, const char* name, const char* value) {
        jx::Variant v;
        // "#0.25" travels as the double 0.25, while "0.25" without the mark would travel as text.
        // An empty value has no first character to match and so goes as an empty string.
        if (value[0] == '#')
            v.setDouble(std::atof(value + 1));
        else
            v.setString(jx::ImmutableString(value));
        return write(w, name, v);
    }
    template <class T> T valueOf(QVWidget* w, const char* name, bool display = false) {
        // The row fills this through a bare pointer, so T has to be the row's own value type; the
        // compiler cannot catch a mismatch. It starts value-initialised, so a failed read gives
        // zeros or the type's defaults rather than garbage.
        T out{};
        EXPECT_TRUE(row(name).getValueInto(at(w, row(name)), &out, display, false)) << name;
        return out;
    }
};

// Builds the array form that the padding and rect rows take. The order of the arguments is kept
// and matters, since those rows give each position its own meaning.
jx::Variant numbers(std::initializer_list<int32_t> values) {
    jx::Variant v(jx::kVariantArray);
    for (int32_t d : values) v.getArray()->addNew()->setInt(d);
    return v;
}

} // namespace

TEST_F(WidgetTable, RowsInOrderWithKeysKindsAndDisplayNames) {
    struct Row {
        const char* name;
        // Equal to the name except for the three value rows, which share the key "value" and
        // differ only in kind. That is why rows are looked up by name in these tests: the key
        // alone would not tell those three apart.
        const char* key;
        int32_t kind;
        const char* displayName;
    };
    // Position counts as much as content, because the loop below compares by index. A new row has
    // to be entered here at the same place as in the table, or the entries after it fail as well.
    const Row expected[] = {
        {"id", "id", kPropertyId, "ID"},
        {"group-id", "group-id", kPropertyId, "Group ID"},
        {"connection", "connection", kPropertyMulti, "Connection"},
        {"value", "value", kPropertyInt, "Value"},
        {"value-double", "value", kPropertyFloat, "Value"},
        {"value-bool", "value", kPropertyBool, "Value"},
        {"is-group-root", "is-group-root", kPropertyBool, "Group Root"},
        {"focusable", "focusable", kPropertyBool, "Focusable"},
        {"key-click", "key-click", kPropertyBool, "Key Click"},
        {"want-long-click", "want-long-click", kPropertyBool, "Long-Click"},
        {"ignore-input", "ignore-input", kPropertyBool, "Ignore Input"},
        {"inherit-mouse-cursor", "inherit-mouse-cursor", kPropertyBool, "Inherit Mouse Cursor"},
        {"ignore-direct-input", "ignore-direct-input", kPropertyBool, "Ignore Direct Input"},
        {"no-child-input", "no-child-input", kPropertyBool, "No Input to Children"},
        {"no-background", "no-background", kPropertyBool, "Paint No Background"},
        {"no-default-focus", "no-default-focus", kPropertyBool, "No Default Focus"},
        {"no-key-focus", "no-key-focus", kPropertyBool, "No Key Focus"},
        {"no-key-focus-children", "no-key-focus-children", kPropertyBool, "No Key Focus Children"},
        {"parent-background", "parent-background", kPropertyBool, "Paint Parent Background"},
        {"opacity", "opacity", kPropertyFloat, "Opacity"},
        {"text", "text", kPropertyString, "Text"},
        {"text-align", "text-align", kPropertyEnum, "Text Align"},
        {"axis", "axis", kPropertyEnum, "Axis"},
        {"gravity", "gravity", kPropertyFlags, "Gravity"},
        {"visibility", "visibility", kPropertyEnum, "Visibility"},
        {"state", "state", kPropertyFlags, "State"},
        {"tooltip", "tooltip", kPropertyString, "Tooltip"},
        {"css-class", "css-class", kPropertyString, "CSS Class"},
        {"font", "font", kPropertyMulti, "Font"},
        {"inherit-font", "inherit-font", kPropertyBool, "Inherit Font"},
        {"lp", "lp", kPropertyMulti, "Layout Params"},
        {"padding", "padding", kPropertyMulti, "Padding"},
        {"render-transform", "render-transform", kPropertyMulti, "Render Transform"},
        {"rect", "rect", kPropertyMulti, "Rect"},
    };
    // Has to stop the test on a mismatch: the loop runs to the table's size and indexes expected
    // with it, so a longer table would read past the end of the array.
    ASSERT_EQ(rows.size(), std::size(expected));
    EXPECT_EQ(widgetPropertyTable()->category(), PropertyTable::kCategoryNone);
    for (uint32_t i = 0; i < rows.size(); ++i) {
        const PropertyBase* p = rows.at(i);
        const Row& r = expected[i];
        EXPECT_EQ(p->name(), r.name) << i;
        EXPECT_EQ(p->key(), r.key) << r.name;
        EXPECT_EQ(p->kind(), r.kind) << r.name;
        EXPECT_EQ(p->displayName(), r.displayName) << r.name;
        EXPECT_EQ(p->ownerClassName(), "QVWidget") << r.name;
        EXPECT_FALSE(p->description().empty()) << r.name;
        EXPECT_FALSE(p->isChildLayout() || p->isList()) << r.name;
    }
    EXPECT_EQ(row("id").description(),
              "ID reference for this widget. Use to retrieve the widget with getWidget or QVSafeGetByID.");
    // Hints are compared as whole words, so an extra bit on one of these rows fails just as a
    // missing one does.
    EXPECT_EQ(row("value-bool").hints(), uint32_t(kHintToggleSwitch));
    EXPECT_EQ(row("font").hints(), 0x22u);
    EXPECT_EQ(row("rect").hints(), 0x50u);
    EXPECT_EQ(row("padding").hints(), 0x10u);
    EXPECT_EQ(row("connection").hints(), 0x40u);
    EXPECT_TRUE(widgetPropertyTable()->childLayoutProperties().empty());
    // The compounds list their values' fields.
    EXPECT_EQ(row("padding").getSubProperties()->size(), 4u);
    EXPECT_EQ(row("font").getSubProperties()->size(), 7u);
    EXPECT_EQ(row("connection").getSubProperties()->size(), 2u);
}

TEST_F(WidgetTable, DerivedTablesStartWithTheBaseRows) {
    const PropertyList& box = boxLayoutPropertyTable()->ownProperties();
    // Stops the test early because the lines below index the box table up to and including
    // rows.size(). With 34 base rows, indexes 0 to 33 are shared and "spacing" is expected at 34.
    ASSERT_GE(box.size(), rows.size() + 1);
    // Compares pointers, not contents: the derived table has to hold the very same row objects, so
    // an equal copy of a base row would fail.
    for (uint32_t i = 0; i < rows.size(); ++i) EXPECT_EQ(box.at(i), rows.at(i)) << i;
    EXPECT_EQ(box.at(rows.size())->name(), "spacing");
}

// The table declares no defaults: a fresh widget's values are values (the
// inspector shows them, text and Variant output write them); only the
// pooled records a fresh widget lacks read as absent.
TEST_F(WidgetTable, AFreshWidgetReadsItsValuesAndEditorsShowEffectiveValues) {
    // A plain QVWidget rather than a Gadget, so the values read are the base class's own answers
    // with nothing overridden.
    QVWidget w;
    // The rows that are not compound. The six kPropertyMulti rows are covered further down, either
    // as absent or through typed reads.
    const char* const scalars[] = {"id",
                                   "group-id",
                                   "value",
                                   "value-double",
                                   "value-bool",
                                   "is-group-root",
                                   "focusable",
                                   "key-click",
                                   "want-long-click",
                                   "ignore-input",
                                   "inherit-mouse-cursor",
                                   "ignore-direct-input",
                                   "no-child-input",
                                   "no-background",
                                   "no-default-focus",
                                   "no-key-focus",
                                   "no-key-focus-children",
                                   "parent-background",
                                   "opacity",
                                   "text",
                                   "text-align",
                                   "axis",
                                   "gravity",
                                   "visibility",
                                   "state",
                                   "tooltip",
                                   "css-class",
                                   "inherit-font"};
    for (const char* name : scalars) EXPECT_FALSE(row(name).isDefaultValue(at(&w, row(name)))) << name;
    // Not everything starts at zero or false: opacity starts at 1, and inherit-font reads true
    // because the flag behind it is a negative one, kNoInheritFont, which is still clear.
    const std::pair<const char*, const char*> shown[] = {{"id", "0"},
                                                         {"value", "0"},
                                                         {"focusable", "false"},
                                                         {"opacity", "1"},
                                                         {"visibility", "visible"},
                                                         {"inherit-font", "true"},
                                                         {"text", ""},
                                                         {"axis", "x"}};
    for (const auto& [name, value] : shown) EXPECT_EQ(text(&w, name), value) << name;
    for (const char* absent : {"lp", "padding", "render-transform"})
        EXPECT_TRUE(row(absent).isDefaultValue(at(&w, row(absent)))) << absent;
    EXPECT_EQ(valueOf<WidgetConnectionInfo>(&w, "connection"), WidgetConnectionInfo{});
    // The same row counted as absent just above. Asked for the value in effect, it still succeeds
    // and gives an inset of zeros, so an editor has something to show.
    EXPECT_EQ(valueOf<jx::EdgeInset>(&w, "padding", true), jx::EdgeInset{}) << "padding in effect";
    EXPECT_EQ(valueOf<jx::Rect>(&w, "rect"), jx::Rect{});
    const FontStyleHelper font = valueOf<FontStyleHelper>(&w, "font");
    // A size of 0 means that the widget sets none of its own, not that its text has no height.
    EXPECT_EQ(font.size, 0.0f);
    EXPECT_EQ(font.family, 0xFFFF) << "unset: inherited";
    // The cast is unchecked and holds only while the row's kind is kPropertyFloat, as the first
    // test requires.
    const auto& opacity = static_cast<const PropertyT<float>&>(row("opacity"));
    EXPECT_EQ(opacity.limits().min, 0.0f);
    EXPECT_EQ(opacity.limits().max, 1.0f);
    EXPECT_EQ(opacity.limits().digits, 3);
}

TEST_F(WidgetTable, ScalarRowsWriteTheirTargets) {
    // One widget serves the whole loop, so the writes pile up in order. The checks after the loop
    // depend on this to show that later flag writes did not disturb earlier ones.
    Gadget w;
    struct Case {
        const char* name;
        const char* written;
        // An empty string here skips the comparison of the text read back; check still runs.
        const char* readBack;
        bool (*check)(const Gadget&);
    };
    // Each check looks at the widget itself, so a row that stored its value elsewhere would fail
    // even if it read back correctly. Gravity shows how words combine: "left right" sets two bits
    // that together give 3. The inherit-font row is inverted, so writing false is what sets
    // kNoInheritFont. Opacity uses 0.25 because it is exact in binary and can be compared with ==.
    const Case cases[] = {
        {"group-id", "radio", "", [](const Gadget& g) { return g.groupId == QVID("radio"); }},
        {"is-group-root", "true", "true",
         [](const Gadget& g) { return (g.flags & QVWidget::kIsGroupRoot) != 0; }},
        {"focusable", "true", "true", [](const Gadget& g) { return (g.flags & QVWidget::kFocusable) != 0; }},
        {"key-click", "true", "true",
         [](const Gadget& g) { return (g.flags & QVWidget::kClickOnCommitKey) != 0; }},
        {"want-long-click", "true", "true",
         [](const Gadget& g) { return (g.flags & QVWidget::kWantLongClick) != 0; }},
        {"ignore-input", "true", "true",
         [](const Gadget& g) { return (g.flags & QVWidget::kIgnoreInput) != 0; }},
        {"inherit-mouse-cursor", "true", "true",
         [](const Gadget& g) { return (g.flags2 & QVWidget::kInheritCursor) != 0; }},
        {"ignore-direct-input", "true", "true",
         [](const Gadget& g) { return (g.flags & QVWidget::kIgnoreDirectInput) != 0; }},
        {"no-child-input", "true", "true",
         [](const Gadget& g) { return (g.flags & QVWidget::kHitSelfOnly) != 0; }},
        {"no-background", "true", "true",
         [](const Gadget& g) { return (g.flags & QVWidget::kNoBackground) != 0; }},
        {"no-default-focus", "true", "true",
         [](const Gadget& g) { return (g.flags2 & QVWidget::kNoDefaultFocus) != 0; }},
        {"no-key-focus", "true", "true",
         [](const Gadget& g) { return (g.flags2 & QVWidget::kSkipInNavigation) != 0; }},
        {"no-key-focus-children", "true", "true",
         [](const Gadget& g) { return (g.flags2 & QVWidget::kNavigationLeaf) != 0; }},
        {"parent-background", "true", "true",
         [](const Gadget& g) { return (g.flags2 & QVWidget::kParentBackground) != 0; }},
        {"opacity", "#0.25", "0.25", [](const Gadget& g) { return g.opacity == 0.25f; }},
        {"text", "Hello", "Hello", [](const Gadget& g) { return g.text == "Hello"; }},
        {"text-align", "right", "right", [](const Gadget& g) { return g.align == 3; }},
        {"axis", "y", "y", [](const Gadget& g) { return g.axis == 1; }},
        {"gravity", "left right", "left right", [](const Gadget& g) { return g.getGravity() == 3u; }},
        {"visibility", "gone", "gone", [](const Gadget& g) { return g.getVisibility() == QVWidget::kGone; }},
        {"state", "disabled", "disabled",
         [](const Gadget& g) { return g.widgetState == QVWidget::kStateDisabled; }},
        {"tooltip", "Tip", "Tip",
         [](const Gadget& g) { return QVWidget::getTooltip(const_cast<Gadget*>(&g)) == "Tip"; }},
        {"css-class", "a b", "a b", [](const Gadget& g) { return g.hasClass(QVID("b")); }},
        {"inherit-font", "false", "false",
         [](const Gadget& g) { return (g.flags2 & QVWidget::kNoInheritFont) != 0; }},
    };
    for (const Case& c : cases) {
        // A refused write ends the test, since the checks after the loop need the bits set by the
        // earlier cases.
        ASSERT_TRUE(writeText(&w, c.name, c.written)) << c.name;
        EXPECT_TRUE(c.check(w)) << c.name;
        if (*c.readBack) {
            EXPECT_EQ(text(&w, c.name), c.readBack) << c.name;
        }
    }
    // The flags share their words: every bit above is still set.
    EXPECT_EQ(w.flags & QVWidget::kFocusable, uint32_t(QVWidget::kFocusable));
    EXPECT_EQ(w.flags2 & QVWidget::kParentBackground, uint32_t(QVWidget::kParentBackground));
    EXPECT_FALSE(writeText(&w, "gravity", "sideways"));
    EXPECT_EQ(w.getGravity(), 3u) << "an unknown word changes nothing";
    // The other direction: writing false has to clear one bit while kIgnoreInput, set during the
    // loop in the same word, stays.
    EXPECT_TRUE(writeText(&w, "focusable", "false"));
    EXPECT_EQ(w.flags & QVWidget::kFocusable, 0u);
    EXPECT_EQ(w.flags & QVWidget::kIgnoreInput, uint32_t(QVWidget::kIgnoreInput)) << "only its own bit";
}

TEST_F(WidgetTable, IdsAreAlsoTheCssId) {
    QVWidget w;
    // One write has to reach two fields, the widget's id and the id in its style node. They are
    // checked together after setting and after clearing, since style matching would go astray if
    // they drifted apart.
    ASSERT_TRUE(writeText(&w, "id", "okButton"));
    EXPECT_EQ(w.id, QVID("okButton"));
    EXPECT_EQ(w.styleNode.cssId, QVID("okButton"));
    // A number is no form of an id, so the row must report failure and leave the old id in place.
    jx::Variant wrong;
    wrong.setDouble(2.5);
    EXPECT_FALSE(write(&w, "id", wrong));
    EXPECT_EQ(w.id, QVID("okButton")) << "a refused value never clears the id";
    ASSERT_TRUE(writeText(&w, "id", ""));
    EXPECT_EQ(w.id, QVID());
    EXPECT_EQ(w.styleNode.cssId, QVID());
}

TEST_F(WidgetTable, EachValueRowAppliesToItsValueType) {
    struct Case {
        uint32_t type;
        bool intRow, doubleRow, boolRow;
    };
    // At most one of the three rows applies to a given type, so an inspector does not offer the
    // same value twice. Type 0 and a string value match none of them.
    const Case cases[] = {
        {0, false, false, false},
        {jx::kVariantInt, true, false, false},
        {jx::kVariantDouble, false, true, false},
        {jx::kVariantBool, false, false, true},
        {jx::kVariantString, false, false, false},
    };
    for (const Case& c : cases) {
        Gadget g(c.type);
        EXPECT_EQ(row("value").isApplicable(at(&g, row("value"))), c.intRow) << c.type;
        EXPECT_EQ(row("value-double").isApplicable(at(&g, row("value-double"))), c.doubleRow) << c.type;
        EXPECT_EQ(row("value-bool").isApplicable(at(&g, row("value-bool"))), c.boolRow) << c.type;
    }
    // A bool value is kept in the int store: true is written as 1 and read back from there as
    // "true".
    Gadget g(jx::kVariantBool);
    jx::Variant on;
    on.setBool(true);
    ASSERT_TRUE(write(&g, "value-bool", on));
    EXPECT_EQ(g.value, 1);
    EXPECT_EQ(text(&g, "value-bool"), "true");
    // The widget's type is still bool, yet the write succeeds. Applicability is an answer for
    // callers to act on, not a check made by the write itself.
    ASSERT_TRUE(writeText(&g, "value-double", "#2.5"));
    EXPECT_EQ(g.valueDouble, 2.5);
}

TEST_F(WidgetTable, FontWritesTheDescriptionAndDecorationAndShowsTheFontInUse) {
    // Three levels are needed: the parent sets a font, the child only passes it on, and the
    // grandchild shows whether the flag travels through a widget with no font of its own. Nothing
    // in the test deletes the two children, so the tree is relied on for their release.
    QVWidget parent;
    auto* child = new QVWidget();
    parent.insertChild(child, 0, nullptr, 0);
    auto* grandchild = new QVWidget();
    child->insertChild(grandchild, 0, nullptr, 0);

    FontStyleHelper style;
    style.size = 20.3f;
    style.bold = true;
    style.underline = true;
    row("font").setValueFrom(at(&parent, row("font")), &style);
    // 20.3 * 4 is 81.2, which is cut to 81 quarters; reading back gives 81 / 4 = 20.25, the size
    // expected below.
    EXPECT_EQ(parent.fontDescription.sizeQuarters(), 81u) << "quarter units, truncated";
    EXPECT_EQ(parent.fontDescription.weightCode(), 8u);
    EXPECT_EQ(parent.fontDescription.style(), jx::FontDescription::kStyleNormal);
    // Decoration is kept in the widget's state word, apart from the font description that holds
    // size, weight and style. The font row has to write both and merge them again on reading.
    EXPECT_TRUE(parent.stateWord & QVWidget::kUnderline);
    const FontStyleHelper read = valueOf<FontStyleHelper>(&parent, "font");
    EXPECT_EQ(read.size, 20.25f);
    EXPECT_TRUE(read.bold && read.underline && !read.italic && !read.overline);
    // The children now inherit the parent's font.
    EXPECT_TRUE(child->flags2 & QVWidget::kInheritsAncestorFont);
    EXPECT_TRUE(grandchild->flags2 & QVWidget::kInheritsAncestorFont);
    EXPECT_EQ(valueOf<FontStyleHelper>(child, "font").size, 0.0f) << "the child's own font stays unset";
    // With display set, the same row resolves through the ancestors, so the child shows the
    // parent's 20.25 and bold although its own size reads 0.
    const FontStyleHelper inUse = valueOf<FontStyleHelper>(child, "font", true);
    EXPECT_EQ(inUse.size, 20.25f);
    EXPECT_TRUE(inUse.bold);

    // A child that stops inheriting cuts its own subtree off.
    ASSERT_TRUE(writeText(child, "inherit-font", "false"));
    EXPECT_EQ(text(child, "inherit-font"), "false");
    // The grandchild loses the flag because the child was its only way to the parent's font and
    // has none of its own to offer. Turning inheritance back on has to restore the flag down the
    // subtree, not just on the child.
    EXPECT_FALSE(grandchild->flags2 & QVWidget::kInheritsAncestorFont);
    ASSERT_TRUE(writeText(child, "inherit-font", "true"));
    EXPECT_TRUE(grandchild->flags2 & QVWidget::kInheritsAncestorFont);

    // Clearing the parent's own font withdraws the inheritance again.
    parent.setFontDescription(jx::FontDescription{});
    EXPECT_FALSE(child->flags2 & QVWidget::kInheritsAncestorFont);
    EXPECT_FALSE(grandchild->flags2 & QVWidget::kInheritsAncestorFont);
}

// The font in effect reads the resolved description as it is: at a scale
// of 1.5 a 12 px font is in effect at 18 px, and nothing divides it back.
TEST_F(WidgetTable, TheFontInEffectIsTheResolvedDescriptionsSize) {
    QVWidget w;
    jx::FontDescription own;
    own.setSize(12);
    w.setFontDescription(own);
    // With these scales the products are 12, 18 and 24, all exact, so the sizes can be compared
    // with plain equality.
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        w.setScale(scale, true);
        const FontStyleHelper inUse = valueOf<FontStyleHelper>(&w, "font", true);
        EXPECT_EQ(inUse.size, 12.0f * scale) << scale;
        EXPECT_EQ(valueOf<FontStyleHelper>(&w, "font").size, 12.0f) << "its own stays the design size";
    }
}

TEST_F(WidgetTable, PaddingLayoutConnectionAndTransformWrites) {
    Gadget w(jx::kVariantInt);
    // The array order is top, right, bottom, left. Four different numbers are used so that two
    // swapped sides cannot go unnoticed.
    ASSERT_TRUE(write(&w, "padding", numbers({1, 2, 3, 4})));
    const jx::EdgeInset e = valueOf<jx::EdgeInset>(&w, "padding");
    EXPECT_EQ(e.top, 1);
    EXPECT_EQ(e.right, 2);
    EXPECT_EQ(e.bottom, 3);
    EXPECT_EQ(e.left, 4);
    // The array has to have exactly the four sides here: three numbers are refused as a whole, and
    // no side is changed in part.
    EXPECT_FALSE(write(&w, "padding", numbers({1, 2, 3})));
    EXPECT_EQ(valueOf<jx::EdgeInset>(&w, "padding"), e) << "a refused form keeps the padding";
    for (const char* text : {"5", "5 6", "5 6 7 8"}) {
        jx::Variant v;
        v.setString(jx::ImmutableString(text));
        EXPECT_FALSE(write(&w, "padding", v)) << "a text is refused, whatever it says: " << text;
        EXPECT_EQ(valueOf<jx::EdgeInset>(&w, "padding"), e) << text;
    }

    // Only the widths are set. The heights stay unset on purpose, so the display read below can
    // show that an unset length is replaced by a computed one while 40 comes through unchanged.
    LayoutParams lp;
    lp.minWidth = lp.prefWidth = lp.maxWidth = 40;
    row("lp").setValueFrom(at(&w, row("lp")), &lp);
    // Stops the test if the record was not created, because the next line dereferences it. The
    // render transform below is guarded the same way.
    ASSERT_NE(w.getLayoutParams(), nullptr);
    EXPECT_EQ(w.getLayoutParams()->prefWidth, 40);
    const LayoutParams shown = valueOf<LayoutParams>(&w, "lp", true);
    EXPECT_EQ(shown.prefWidth, 40);
    EXPECT_NE(shown.prefHeight, kUnsetLength) << "unset lengths shown as computed";

    // Although the row is compound, a plain text is accepted and taken as the connection's name.
    ASSERT_TRUE(writeText(&w, "connection", "volume"));
    const WidgetConnectionInfo c = valueOf<WidgetConnectionInfo>(&w, "connection");
    EXPECT_EQ(c.name, QVID("volume"));
    EXPECT_TRUE(c.global) << "without a group root the value lives in the global group";

    RenderTransform t;
    t.rotation = 90;
    row("render-transform").setValueFrom(at(&w, row("render-transform")), &t);
    ASSERT_NE(w.getRenderTransform(), nullptr);
    EXPECT_EQ(w.getRenderTransform()->rotation, 90.0f);
}

TEST_F(WidgetTable, RectTravelsAsItsAnchors) {
    QVWidget parent;
    parent.setRect({0, 0, 200, 100});
    auto* child = new QVWidget();
    parent.insertChild(child, 0, nullptr, 0);
    // Gravity has to come before the rect, because it decides what the rect's numbers mean.
    // Anchored left and right, the third number is the distance from the parent's right edge.
    ASSERT_TRUE(writeText(child, "gravity", "left right"));
    ASSERT_TRUE(write(child, "rect", numbers({10, 0, 20, 30})));
    // The parent is 200 wide, so the width becomes 200 - 10 - 20 = 170. There is no vertical
    // anchoring, so 0 and 30 are taken directly as y and height.
    EXPECT_EQ(child->getRect(), (jx::Rect{10, 0, 170, 30}));
    jx::Variant back;
    // Reading has to undo the same step, 200 - 10 - 170 = 20, or writing a value back unchanged
    // would resize the widget.
    row("rect").getValueVariant(at(child, row("rect")), back, false);
    ASSERT_NE(back.getArray(), nullptr);
    ASSERT_EQ(back.getArray()->count(), 4);
    EXPECT_EQ(back.getArray()->get(0)->getInt(), 10);
    EXPECT_EQ(back.getArray()->get(2)->getInt(), 20) << "the right anchor, not the width";
    EXPECT_EQ(back.getArray()->get(3)->getInt(), 30);
}

TEST_F(WidgetTable, FieldsOfTheCompoundRowsWriteThroughTheWidgetSetters) {
    QVWidget parent;
    parent.setRect({0, 0, 200, 100});
    auto* w = new QVWidget();
    parent.insertChild(w, 0, nullptr, 0);
    // Finds a field in a compound row and derives its context from the compound's own. The field
    // therefore stays tied to the widget: writing it changes that widget's whole value with one
    // field replaced, not a loose copy.
    auto field = [&](const char* compound, const char* name) {
        const PropertyBase& c = row(compound);
        const PropertyList* list = c.getSubProperties();
        const int32_t i = list ? list->findByName(jx::StringView(name)) : -1;
        EXPECT_GE(i, 0) << compound << "." << name;
        return std::pair<const PropertyBase*, PropertyContext>(
            list->at(uint32_t(i)), at(w, c).withProperty(list->at(uint32_t(i)), 0));
    };
    jx::Variant five;
    five.setInt(5);
    // A field of a padding the widget does not have yet starts from zero.
    auto [left, leftAt] = field("padding", "left");
    ASSERT_TRUE(left->setValueVariant(leftAt, five));
    EXPECT_TRUE(w->flags2 & QVWidget::kCustomPadding);
    // The widget's array starts with left, unlike the Variant form, which starts with top, so the
    // two orders must not be mixed.
    EXPECT_EQ(w->padding[0], 5);
    EXPECT_EQ(w->padding[1] + w->padding[2] + w->padding[3], 0);

    jx::Variant size;
    size.setDouble(18.5);
    auto [fontSize, sizeAt] = field("font", "size");
    ASSERT_TRUE(fontSize->setValueVariant(sizeAt, size));
    // 18.5 * 4 is exactly 74, so nothing is cut off here.
    EXPECT_EQ(w->fontDescription.sizeQuarters(), 74u);
    jx::Variant on;
    on.setBool(true);
    // Overline lives in the state word and the size in the description, so writing this field has
    // to carry the size along; a write starting from an empty font would reset it.
    auto [overline, overlineAt] = field("font", "overline");
    ASSERT_TRUE(overline->setValueVariant(overlineAt, on));
    EXPECT_TRUE(w->stateWord & QVWidget::kOverline);
    EXPECT_EQ(w->fontDescription.sizeQuarters(), 74u) << "the other fields stay";

    auto [x, xAt] = field("rect", "x");
    ASSERT_TRUE(x->setValueVariant(xAt, five));
    EXPECT_EQ(w->getRect().x, 5);

    auto [name, nameAt] = field("connection", "name");
    jx::Variant level;
    level.setString(jx::ImmutableString("level"));
    ASSERT_TRUE(name->setValueVariant(nameAt, level));
    EXPECT_EQ(w->getConnectionName(), QVID("level"));
}
