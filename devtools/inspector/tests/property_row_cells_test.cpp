// The editor registry and the property rows' cells: which editor a row
// gets, when an offered widget is reused, the text cells' tooltips and the
// row widgets' classes and heights.
#include <gtest/gtest.h>

#include "devtools/inspector/file_color_editors.h"
#include "devtools/inspector/property_text_cell.h"
#include "devtools/inspector/tests/editor_fixtures.h"
#include "devtools/inspector/tests/property_fixtures.h"

namespace qv::test {
namespace {

class RowCellsTest : public EditorTest {
protected:
    // The cell of a row in a column the way a viewer asks for it.
    QVWidget* cell(const ItemIndex& i, int32_t column, QVWidget* offered = nullptr) {
        span = 1;
        QVWidget* w = source.createItemWidget(i, column, offered, nullptr, span);
        if (w && w != offered) made.emplace_back(w);
        return w;
    }
    const PropertyRow& record(const ItemIndex& i) { return source.rows().data(source.rowOf(i).handle); }
    static std::string tooltipOf(QVWidget* w) {
        jx::ImmutableString out;
        return w->getTooltipText(out) ? std::string(out.sv()) : std::string("(none)");
    }
    int32_t span = 1;
    std::vector<std::unique_ptr<QVWidget>> made;
};

TEST_F(RowCellsTest, EditorsByKindAndHint) {
    struct Case {
        const char* row;
        const char* editor;
    };
    const Case cases[] = {
        {"lit", "PropertyEditorBoolCheckbox"},
        {"armed", "PropertyEditorBoolToggleSwitch"},
        {"latched", "PropertyEditorBoolCheckbox"}, // hint 4 + 512 is not 512
        {"label", "PropertyEditorString"},
        {"file", "PropertyEditorFile"},
        {"tag", "PropertyEditorId"},
        {"steps", "PropertyEditorInteger"},
        {"ratio", "PropertyEditorFloatingPoint"},
        {"tint", "PropertyEditorColor"},
        {"align", "PropertyEditorEnumDropdown"},
        {"gravity", "QVPropertyTextFieldMultiline"}, // a whole flag set
        {"note", "QVPropertyTextFieldMultiline"},    // hint 0x400
    };
    for (const Case& c : cases) {
        QVWidget* w = cell(rowNamed(c.row), 1);
        ASSERT_NE(w, nullptr) << c.row;
        EXPECT_STREQ(w->getClassName(), c.editor) << c.row;
    }
    const ItemIndex set = rowNamed("gravity");
    for (int32_t r = 0; r < source.childCount(set); ++r)
        EXPECT_STREQ(cell(source.childAt(r, set), 1)->getClassName(), "PropertyEditorFlagItemCheckbox");
}

TEST_F(RowCellsTest, KeyedBeatsHintedBeatsPlain) {
    PropertyEditorDb db;
    const PropertyRow& armed = record(rowNamed("armed")); // Bool, hint 512, key "armed"
    struct Reg {
        uint32_t hint;
        const char* key;
    };
    struct Case {
        std::vector<Reg> regs;
        int32_t chosen; // index into regs, -1 none
    };
    const Case cases[] = {
        {{{0, ""}, {0, ""}}, 0},
        {{{0, ""}, {512, ""}}, 1},
        {{{512, ""}, {0, ""}}, 0},
        {{{0, "armed"}, {512, ""}}, 0},
        {{{512, ""}, {0, "armed"}}, 1},
        {{{0, "armed"}, {512, "armed"}}, 1},
        {{{512, "armed"}, {0, "armed"}}, 0},
        {{{4, ""}, {0, "other"}}, -1},
        {{{4, ""}, {0, ""}}, 1},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        PropertyEditorDb d;
        std::vector<char> ids(cases[k].regs.size());
        for (size_t i = 0; i < cases[k].regs.size(); ++i)
            d.registerEditorType(kPropertyBool, &ids[i],
                                 PropertyEditorDb::makeFactory<PropertyEditorBoolCheckbox>(),
                                 jx::ImmutableString(cases[k].regs[i].key), cases[k].regs[i].hint);
        const EditorRegistration* r = d.findRegistration(&armed);
        const jx::TypeId want = cases[k].chosen < 0 ? nullptr : &ids[size_t(cases[k].chosen)];
        EXPECT_EQ(r ? r->editorType : nullptr, want) << "case " << k;
    }
    EXPECT_EQ(db.findRegistration(nullptr), nullptr);
}

TEST_F(RowCellsTest, AnEnumEditorIsReusedOnlyForItsProperty) {
    QVWidget* align = cell(rowNamed("align"), 1);
    EXPECT_EQ(cell(rowNamed("align"), 1, align), align);
    QVWidget* facing = cell(rowNamed("facing"), 1, align);
    EXPECT_NE(facing, align);
    EXPECT_STREQ(facing->getClassName(), "PropertyEditorEnumDropdown");
    EXPECT_EQ(static_cast<PropertyEditorEnumDropdown*>(facing)->combo.getValue(), 3);
}

TEST_F(RowCellsTest, AReusedEditorTakesTheRowAndRefreshesUnlessBusy) {
    const ItemIndex i = rowNamed("label");
    auto* e = static_cast<PropertyEditorString*>(cell(i, 1));
    knob.label = jx::ImmutableString("fresh");
    e->rowHandle = PropertyTree::kNone;
    e->rowNumber = -7;
    EXPECT_EQ(cell(i, 1, e), e);
    EXPECT_EQ(e->rowHandle, source.rowOf(i).handle);
    EXPECT_EQ(e->rowNumber, i.row);
    EXPECT_EQ(std::string(e->field.getText().sv()), "fresh");

    // Edited and focused: left alone; once focus left it is refreshed.
    focus(&e->field);
    e->field.setText(jx::ImmutableString("typed"));
    knob.label = jx::ImmutableString("elsewhere");
    cell(i, 1, e);
    EXPECT_EQ(std::string(e->field.getText().sv()), "typed");
    focus(nullptr);
    cell(i, 1, e);
    EXPECT_EQ(std::string(e->field.getText().sv()), "elsewhere");
}

TEST_F(RowCellsTest, AReusedEditorReloadsLimitsOfAnotherLimitsIndex) {
    const ItemIndex i = rowNamed("steps");
    auto* e = jx::typedObjectCast<PropertyEditorInteger>(cell(i, 1));
    ASSERT_NE(e, nullptr);
    const auto clamp = e->field.getClamp();
    EXPECT_EQ(clamp.min, std::optional<int32_t>(-3));
    EXPECT_EQ(clamp.max, std::optional<int32_t>(40));
    EXPECT_EQ(e->field.getDragRange(), std::optional<jx::RangeT<int32_t>>(jx::RangeT<int32_t>{0, 20}));
    EXPECT_EQ(e->field.getEmptyValue(), std::optional<int32_t>(7));
    EXPECT_EQ(e->field.getDigits(), 1);
    e->field.setClamp({});
    EXPECT_EQ(cell(i, 1, e), e);
    EXPECT_FALSE(e->field.getClampMin().has_value()) << "the same limits index: not reloaded";
    e->limitsIndex = -1;
    EXPECT_EQ(cell(i, 1, e), e);
    EXPECT_EQ(e->field.getClampMin(), std::optional<int32_t>(-3));
    EXPECT_EQ(e->limitsIndex, record(i).limitsIndex);
}

TEST_F(RowCellsTest, ArrayRowsShowTextTheirElementsEditors) {
    Gauge gauge;
    gauge.values = {4, 5};
    source.setWidget(&gauge);
    const ItemIndex values = rowNamed("Values");
    ASSERT_TRUE(values.isValid());
    QVWidget* w = cell(values, 1);
    EXPECT_STREQ(w->getClassName(), "QVPropertyTextFieldMultiline");
    EXPECT_EQ(std::string(w->getText().sv()), "");
    ASSERT_EQ(source.childCount(values), 2);
    auto* element = jx::typedObjectCast<PropertyEditorInteger>(cell(source.childAt(1, values), 1));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->field.getValue(), 5);
    source.setWidget(nullptr);
}

TEST_F(RowCellsTest, NameCellTooltips) {
    QVWidget* described = cell(rowNamed("caption"), 0);
    EXPECT_EQ(tooltipOf(described), "The text beside the knob.\n<hr>\nkeyword: caption");
    QVPropertyTextFieldMultiline plain;
    const std::string fallback = tooltipOf(&plain);
    EXPECT_EQ(tooltipOf(cell(rowNamed("lit"), 0)), fallback) << "a key alone falls back";

    // Recycled into a group row's name cell: no tooltip of its own.
    source.setGroupingMode(kGroupingClass);
    const ItemIndex group = source.childAt(0, source.rootIndex());
    ASSERT_TRUE(record(group).isGroup());
    EXPECT_EQ(cell(group, 0, described), described);
    EXPECT_EQ(tooltipOf(described), fallback);
    EXPECT_EQ(span, 0) << "a group's name spans the row";
}

TEST_F(RowCellsTest, RowWidgetClassesAndHeights) {
    Gauge gauge;
    gauge.entries = {{jx::ImmutableString("a"), 1}};
    source.setGroupingMode(kGroupingClass);
    source.setWidget(&gauge);
    const ItemIndex group = rowNamed("Gauge");
    ASSERT_TRUE(group.isValid());
    const ItemIndex entries = rowNamed("Entries", group);
    const ItemIndex entry = source.childAt(0, entries);
    const ItemIndex name = source.childAt(0, entry);
    ASSERT_TRUE(name.isValid());
    QVWidget w;
    auto classes = [&](const ItemIndex& i) {
        w.addClass(QVID("level1"));
        source.updateItemWidget(0, i, &w, nullptr);
        std::string out;
        for (const char* c : {"property", "group", "level1", "level2", "level3"})
            if (w.hasClass(QVID(c))) out += std::string(out.empty() ? "" : " ") + c;
        return out;
    };
    EXPECT_EQ(classes(group), "property group");
    EXPECT_TRUE(!w.getLayoutParams() || *w.getLayoutParams() == LayoutParams{});
    EXPECT_EQ(classes(entry), "property level3");
    EXPECT_EQ(classes(name), "property");
    ASSERT_NE(w.getLayoutParams(), nullptr);
    const LayoutParams lp = *w.getLayoutParams();
    EXPECT_EQ(lp.minHeight, 29);
    EXPECT_EQ(lp.prefHeight, 29);
    EXPECT_EQ(lp.maxHeight, 29);
    EXPECT_EQ(lp.minWidth, kUnsetLength);
    EXPECT_EQ(lp.maxWidth, kUnsetLength);
    EXPECT_NE(w.flags2 & QVWidget::kParentBackground, 0u);
    source.setWidget(nullptr);
}

} // namespace
} // namespace qv::test
