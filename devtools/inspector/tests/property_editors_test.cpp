// The property editors bound to rows of a property tree and driven through
// their editing widgets: what they show, what they write, and when they
// keep their own changes out and stay unrefreshed under the user's hands.
#include <gtest/gtest.h>

#include <map>

#include "devtools/inspector/tests/editor_fixtures.h"
#include "devtools/inspector/tests/mirror_viewer.h"
#include "devtools/inspector/tests/property_fixtures.h"
#include "ui/core/widget_event.h"

namespace qv::test {
namespace {

// Counts refreshes and configures of an editor it wraps.
class CountingString : public PropertyEditorString {
public:
    // Counts and then does the real refresh, so the editor behaves as usual.
    void refresh() override {
        ++refreshes;
        PropertyEditorString::refresh();
    }
    // Only counts. The inherited configure is not run, so editors of this type stay unconfigured.
    void configure() override { ++configures; }
    int refreshes = 0, configures = 0;
};

class CountingInteger : public PropertyEditorInteger {
public:
    void refresh() override {
        ++refreshes;
        PropertyEditorInteger::refresh();
    }
    int refreshes = 0;
};

// A viewer that asks for the value cell of every changed row again,
// offering the editor it shows there.
class CellViewer : public MirrorViewer {
public:
    using MirrorViewer::MirrorViewer;
    void itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) override {
        // The mirror is brought up to date first, then the cells are asked for in the order in
        // which the rows were announced.
        MirrorViewer::itemsChanged(parent, ranges);
        for (const auto& [first, last] : ranges.pairs())
            for (int32_t r = first; r <= last; ++r) {
                const ItemIndex i = source()->childAt(r, parent);
                // Editors are found by the text of the row's first column, so the names used in
                // one test must differ.
                const auto shown = cells.find(source()->getItemString(i, 0).c_str());
                int32_t extra = 1;
                QVWidget* offered = shown == cells.end() ? nullptr : shown->second;
                QVWidget* w = source()->createItemWidget(i, 1, offered, this, extra);
                asked.emplace_back(source()->getItemString(i, 0).c_str());
                // The source may hand back the offered editor or make a new widget. A new one is
                // shown nowhere and must be deleted here, while an offered one still belongs to
                // its panel.
                if (w != offered) delete w;
            }
    }
    std::map<std::string, QVWidget*> cells;
    std::vector<std::string> asked;
};

std::string textOf(const QVWidget& w) {
    return std::string(w.getText().sv());
}

TEST_F(EditorTest, TypeChainsNameTheFamily) {
    PropertyEditorEnumDropdown e;
    const std::vector<std::string> chain = {"TypedObject",
                                            "QVWidget",
                                            "PropertyEditorBase",
                                            "PropertyEditorMappedBaseT<MappedT>",
                                            "PropertyEditorEnumBase",
                                            "PropertyEditorEnumDropdown"};
    std::vector<std::string> got;
    for (const char* n : e.typeNameChain()) got.emplace_back(n);
    EXPECT_EQ(got, chain);
    EXPECT_TRUE(e.isOfType<PropertyEditorBase>());
    // Both instances share one name in the chain above, so only their ids tell them apart.
    EXPECT_NE(PropertyEditorMappedBaseT<bool>::staticTypeId(),
              PropertyEditorMappedBaseT<int32_t>::staticTypeId());
    PropertyEditorInteger i;
    EXPECT_STREQ(i.getClassName(), "PropertyEditorInteger");
    EXPECT_EQ(i.getTypeDepth(), 4);
}

TEST_F(EditorTest, BindingAgainToTheSameRowDoesNothing) {
    const ItemIndex i = rowNamed("label");
    auto* e = place<CountingString>(panel, {10, 10, 300, 24});
    bindTo(e, i);
    EXPECT_EQ(e->refreshes, 1);
    EXPECT_EQ(e->configures, 1);
    // Binding to the row it already has must not refresh, as that could overwrite a text being
    // edited. A bind to another row below counts again.
    bindTo(e, i);
    EXPECT_EQ(e->refreshes, 1);
    EXPECT_EQ(e->configures, 1);
    bindTo(e, rowNamed("file"));
    EXPECT_EQ(e->refreshes, 2);
}

TEST_F(EditorTest, BoolEditorsShowAndWriteTheirValue) {
    knob.lit = true;
    auto* check = editorFor<PropertyEditorBoolCheckbox>("lit");
    EXPECT_EQ(check->control.getValue(), 1);
    check->control.setValue(0);
    EXPECT_FALSE(knob.lit);
    check->control.setValue(1);
    EXPECT_TRUE(knob.lit);

    // A Bool that cannot be read shows off.
    PropertyEditorBoolToggleSwitch unbound;
    // Switched on first, so the 0 below can only come from the refresh of an editor that is bound
    // to no row.
    unbound.control.setValue(1);
    unbound.refresh();
    EXPECT_EQ(unbound.control.getValue(), 0);
}

TEST_F(EditorTest, AFreshSwitchDoesNotAnimateARefreshedOneDoes) {
    knob.armed = true;
    auto* sw = editorFor<PropertyEditorBoolToggleSwitch>("armed");
    EXPECT_EQ(sw->control.getValue(), 1);
    EXPECT_FLOAT_EQ(sw->control.position, 1.0f) << "bound with animations made instant";
    knob.armed = false;
    // The value changes at once, but the thumb keeps its old position of 1 until frames have run.
    // On the bind above it jumped straight to its end.
    sw->refresh();
    EXPECT_EQ(sw->control.getValue(), 0);
    EXPECT_FLOAT_EQ(sw->control.position, 1.0f) << "the thumb starts its slide";
    frames(0.5, 10);
    EXPECT_FLOAT_EQ(sw->control.position, 0.0f);
}

TEST_F(EditorTest, StringTypingWritesEveryKeystrokeWithoutRefresh) {
    knob.label = jx::ImmutableString("");
    const ItemIndex i = rowNamed("label");
    auto* e = place<CountingString>(panel, {10, 10, 300, 24});
    bindTo(e, i);
    focus(&e->field);
    std::vector<std::string> written;
    // Each key writes the whole text so far, not just the new character, hence "a", "ab", "abc".
    for (const char* c : {"a", "b", "c"}) {
        typeText(c);
        written.emplace_back(knob.label.c_str());
    }
    EXPECT_EQ(written, (std::vector<std::string>{"a", "ab", "abc"}));
    // The editor's own writes must not come back as a refresh, which would reset the field in the
    // middle of typing.
    EXPECT_EQ(e->refreshes, 1) << "only the bind refreshed";
    EXPECT_TRUE(e->edited);
}

TEST_F(EditorTest, AnEditedFocusedEditorIsBusyUntilFocusLeaves) {
    auto* e = editorFor<PropertyEditorString>("label");
    EXPECT_FALSE(e->isBusy());
    focus(&e->field);
    EXPECT_FALSE(e->isBusy()) << "focus alone does not make it busy";
    // Busy takes both an edit and the focus. Focus alone was not enough above, and losing it below
    // ends the state although an edit was made.
    typeText("x");
    EXPECT_TRUE(e->isBusy());
    focus(nullptr);
    EXPECT_FALSE(e->isBusy());
}

TEST_F(EditorTest, UnsetIntegerShowsTheEffectiveWidthAsPlaceholder) {
    auto* e = editorFor<PropertyEditorInteger>("width");
    // An unset width leaves the text empty, so that it cannot be taken for a value set to 77. The
    // effective width shows only as placeholder.
    EXPECT_EQ(textOf(e->field), "");
    EXPECT_EQ(std::string(e->field.getPlaceholder().sv()), "77");
    focus(&e->field);
    pressEnter(); // text editing starts
    typeText("12");
    // The second Enter commits the text. The first one only opened the field for typing.
    pressEnter();
    EXPECT_EQ(knob.width, 12);
    EXPECT_EQ(std::string(e->field.getPlaceholder().sv()), "77") << "stays behind the text";
}

TEST_F(EditorTest, IdShowsUnavailableAndWritesTheIdOfTheText) {
    // The id's text cannot be shown for this knob, so the field has a notice in its place.
    knob.tag = QVID("knob");
    auto* e = editorFor<PropertyEditorId>("tag");
    EXPECT_EQ(textOf(e->field), "(unavailable)");
    // Emptied before typing, or the new characters would join the notice.
    e->field.setText(jx::ImmutableString(""));
    focus(&e->field);
    typeText("abc");
    EXPECT_EQ(knob.tag, QVID("abc"));
    // An empty text stands for no id and writes 0. The refresh after it must therefore show an
    // empty field and not the notice.
    e->field.setText(jx::ImmutableString(""));
    EXPECT_EQ(knob.tag.value, 0u) << "clearing writes 0";
    e->refresh();
    EXPECT_EQ(textOf(e->field), "") << "an id of 0 shows an empty field";
}

TEST_F(EditorTest, EnumWithoutAnEntryForTheValueShowsNoSelection) {
    // A value without an entry must give no selection, shown as -1, and not fall back to one of
    // the four entries.
    knob.align = static_cast<TextAlign>(9);
    auto* e = editorFor<PropertyEditorEnumDropdown>("align");
    EXPECT_EQ(e->combo.getValue(), -1);
    EXPECT_EQ(e->entries.count(), 4);
    e->combo.setValue(2);
    EXPECT_EQ(knob.align, TextAlign::Center);
    knob.align = TextAlign::Right;
    e->refresh();
    EXPECT_EQ(e->combo.getValue(), 3);
}

TEST_F(EditorTest, DestroyingTheDropdownDetachesTheComboFirst) {
    auto* e = editorFor<PropertyEditorEnumDropdown>("align");
    // The combo box views the entries, and both are members of the editor. Members are destroyed
    // one after the other, so unless the link is cut first, the later one would still refer to the
    // one that has gone.
    ItemSourceViewer& viewer = e->combo;
    EXPECT_EQ(viewer.source(), &e->entries);
    panel->removeChild(e, 0);
    delete e; // under ASan: no use of the combo box after it went
}

TEST_F(EditorTest, FlagItemsAddAndRemoveTheirEntrysBits) {
    knob.gravity = Gravity::Top;
    const ItemIndex set = rowNamed("gravity");
    // The row of a flag set has one child row for each entry, and each child gets its own checkbox
    // editor.
    ASSERT_GT(source.childCount(set), 4);
    auto* none = editorFor<PropertyEditorFlagItemCheckbox>("none", set);
    auto* left = editorFor<PropertyEditorFlagItemCheckbox>("left", set);
    auto* top = editorFor<PropertyEditorFlagItemCheckbox>("top", set);
    // An entry without bits has nothing that could be missing from the value, so it counts as
    // contained in every value.
    EXPECT_EQ(none->check.getValue(), 1) << "an entry of value 0 shows checked";
    EXPECT_EQ(left->check.getValue(), 0);
    EXPECT_EQ(top->check.getValue(), 1);
    // Adds the entry's bits and keeps the others: 5 is Left and Top together. Clearing Top below
    // takes away only its own bits and leaves Left.
    left->check.setValue(1);
    EXPECT_EQ(knob.gravity, static_cast<Gravity>(5));
    top->check.setValue(0);
    EXPECT_EQ(knob.gravity, Gravity::Left);
}

TEST_F(EditorTest, NumberLimitsComeFromTheRow) {
    auto* e = editorFor<PropertyEditorFloatingPoint>("ratio");
    // The row sets no limits, so the field must neither clamp nor fix a number of digits.
    EXPECT_EQ(e->field.getDigits(), -1) << "no digits without limits";
    EXPECT_FALSE(e->field.getClampMin().has_value());
    EXPECT_FALSE(e->field.getDragClamp());
    knob.ratio = 0.25;
    e->refresh();
    EXPECT_DOUBLE_EQ(e->field.getValueDouble(), 0.25);
    e->field.setValueChecked(0.5, false, false);
    EXPECT_DOUBLE_EQ(knob.ratio, 0.5);
}

TEST_F(EditorTest, AFieldOfACompoundByValueRefreshesItsSiblingsNotItself) {
    // The gauge lives on the stack while the source shows it, so the source has to be given null
    // before the test ends.
    Gauge gauge;
    gauge.span = {2, 3};
    source.setWidget(&gauge);
    const ItemIndex span = rowNamed("Span");
    ASSERT_TRUE(span.isValid());
    auto* from = editorFor<CountingInteger>("from", span);
    auto* to = editorFor<CountingInteger>("to", span);
    // The field's property hangs below the one for the whole span, which is how a write finds the
    // value to put back.
    EXPECT_NE(to->target.property->parent(), nullptr);
    EXPECT_EQ(to->field.getValue(), 3);
    CellViewer viewer(&source, 2);
    viewer.cells = {{"from", from}, {"to", to}};
    // Writing one field reads the span {2, 3}, changes the copy to {2, 11} and hands it to the
    // setter once. The other field must come through with its old value.
    to->field.setValueChecked(11, false, false);
    EXPECT_EQ(gauge.span.to, 11);
    EXPECT_EQ(gauge.span.from, 2);
    EXPECT_EQ(gauge.spanSets, 1) << "the whole value went back through the setter";
    // Since the whole span was set, both field rows are announced, and after them the row of the
    // span itself.
    EXPECT_EQ(viewer.asked, (std::vector<std::string>{"from", "to", "Span"}));
    // One refresh came from the bind and one from the write to its sibling.
    EXPECT_EQ(from->refreshes, 2) << "the other field's row is refreshed";
    EXPECT_EQ(to->refreshes, 1) << "the writing editor holds its flag";
    source.setWidget(nullptr);
}

TEST_F(EditorTest, ADetachedFieldIsWrittenThroughTheRowPath) {
    // The nested value n is 4 and its outer neighbour k is 5. To change n, the inner value must be
    // put back into the outer one, and k must survive that.
    knob.outer = {{4}, 5};
    const ItemIndex outer = rowNamed("outer");
    const ItemIndex in = rowNamed("in", outer);
    ASSERT_TRUE(in.isValid());
    auto* n = editorFor<CountingInteger>("n", in);
    auto* k = editorFor<CountingInteger>("k", outer);
    // Guards the setup: a property that was not detached would be written another way, and the
    // rest would prove nothing.
    ASSERT_TRUE(n->target.isDetachedSubProperty());
    EXPECT_EQ(n->field.getValue(), 4);
    CellViewer viewer(&source, 2);
    viewer.cells = {{"n", n}, {"k", k}};
    n->field.setValueChecked(9, false, false);
    EXPECT_EQ(knob.outer.in.n, 9);
    EXPECT_EQ(knob.outer.k, 5);
    // The announcement climbs from the written field through its parents. The row of k is not on
    // this path and is not asked for, although its editor is on offer.
    EXPECT_EQ(viewer.asked, (std::vector<std::string>{"n", "in", "outer"}));
    EXPECT_EQ(n->refreshes, 1) << "the writing editor holds its flag";
}

} // namespace
} // namespace qv::test
