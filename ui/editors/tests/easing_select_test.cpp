// The easing selector: family and mode choices, the remembered mode, the
// value slot, its reader and table.
#include "ui/editors/easing_select.h"

#include <gtest/gtest.h>

#include <string>

#include "number_edit_support.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/editors/editors_library.h"
#include "ui/properties/property_base.h"

namespace qv::test {
namespace {

// Drives the easing selector through its two boxes, its setters and resource text, and checks that
// the value, both boxes and the recorded Changed events stay in step. One number holds the whole
// choice: 1 is "Step", 2 is "Linear", and from "Quad" in row 3 on it is 4 * row + mode - 8, so
// "Bounce" in row 12 with mode row 2 gives 42. The constructor registers the widget classes so
// that the texts and the registry lookup can find the selector. Tests that count changes clear the
// panel's events first, because setting up may already have recorded some.
class EasingSelectTest : public NumberEditTest {
protected:
    EasingSelectTest() { registerValueEditorWidgets(processWidgetFactories()); }
    QVEasingSelect* select() { return place<QVEasingSelect>(panel, {10, 10, 300, 24}); }
    // A user's choice in one of the two boxes: the row selected, then the
    // box's Changed event.
    static void choose(QVComboBox& box, int32_t row) {
        // The qualified call runs the base class's setValue even if the combo box overrides it.
        // The event that follows is what the selector is expected to react to.
        box.DropdownSelectItemViewer::setValue(row, false);
        WidgetEvent changed(kEventChanged);
        QVWidget::invokeEvent(&box, changed);
    }
    static bool disabled(const QVWidget& w) { return (w.widgetState & QVWidget::kStateDisabled) != 0; }
};

// Value 2 has no mode, so the mode box shows no row, which reads as -1, and is disabled. It still
// holds its four items.
TEST_F(EasingSelectTest, NewSelectorShowsLinearWithoutMode) {
    auto* s = select();
    EXPECT_EQ(s->getValue(), 2);
    EXPECT_EQ(std::string(s->family.getText().sv()), "Linear");
    EXPECT_EQ(s->mode.getSelectedRow(), -1);
    EXPECT_TRUE(disabled(s->mode));
    EXPECT_EQ(s->family.getItemCount(), 13);
    EXPECT_EQ(s->mode.getItemCount(), 4);
}

// The steps form one sequence on one selector, and their order matters: "Sine" in the last step
// can only get mode row 2 back if the selector kept it while "Step" had emptied the mode box.
TEST_F(EasingSelectTest, ChoicesFollowTheRememberedMode) {
    auto* s = select();
    panel->events.clear();
    struct Step {
        bool modeBox;
        int32_t row;
        int32_t value, modeRow;
        bool modeDisabled;
    } steps[] = {
        {false, 3, 5, 1, false},   // "Quad": Ease Out, the mode remembered at first
        {true, 2, 6, 2, false},    // "Ease In-Out"
        {false, 12, 42, 2, false}, // "Bounce" keeps Ease In-Out
        {false, 0, 1, -1, true},   // "Step" has no mode
        {false, 7, 22, 2, false},  // "Sine" brings the remembered mode back
    };
    size_t changes = 0;
    for (const Step& st : steps) {
        choose(st.modeBox ? s->mode : s->family, st.row);
        EXPECT_EQ(s->getValue(), st.value) << st.row;
        EXPECT_EQ(s->mode.getSelectedRow(), st.modeRow) << st.row;
        EXPECT_EQ(disabled(s->mode), st.modeDisabled) << st.row;
        // The counter grows before the comparison, so each choice must add exactly one change,
        // including those that also alter the mode box.
        EXPECT_EQ(changesOf(s).size(), ++changes) << st.row;
    }
}

// setEasing accepts 1 to 43 and ignores the rest as well as the value already held. setValue
// clamps first, so -3 becomes 0 and is then ignored, while 50 becomes 43 and takes effect.
TEST_F(EasingSelectTest, OutOfRangeAndEqualValuesChangeNothing) {
    auto* s = select();
    s->setValue(10);
    panel->events.clear();
    for (int32_t v : {0, 44, -3, 10}) {
        s->setEasing(v);
        EXPECT_EQ(s->getValue(), 10) << v;
    }
    s->setValue(-3);
    EXPECT_EQ(s->getValue(), 10) << "the value slot clamps to 0, which is ignored";
    // This must come before setValue(50), which records the single change expected at the end.
    EXPECT_TRUE(changesOf(s).empty());
    s->setValue(50);
    EXPECT_EQ(s->getValue(), 43) << "and above 43 to 43";
    EXPECT_EQ(changesOf(s), std::vector<int>{0});
}

TEST_F(EasingSelectTest, ResourceTextNamesTheCurve) {
    auto* s = jx::typedObjectCast<QVEasingSelect>(load("QVEasingSelect\n\teasing EaseInOutCubic\n"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getValue(), 10);
    // 10 = 4 * 4 + 2 - 8, hence family row 4 and mode row 2.
    EXPECT_EQ(s->family.getSelectedRow(), 4);
    EXPECT_EQ(s->mode.getSelectedRow(), 2);
    EXPECT_FALSE(disabled(s->mode));
    auto* linear = jx::typedObjectCast<QVEasingSelect>(load("QVEasingSelect\n\teasing Linear\n"));
    EXPECT_EQ(linear->family.getSelectedRow(), 1);
    EXPECT_EQ(linear->mode.getSelectedRow(), -1);
    EXPECT_TRUE(disabled(linear->mode));
    // "Default", a name in the wrong case and an unknown name are treated alike: the selector
    // stays at Linear and no change is reported.
    for (const char* name : {"Default", "easeInOutCubic", "Wobble"}) {
        auto* kept =
            jx::typedObjectCast<QVEasingSelect>(load(std::string("QVEasingSelect\n\teasing ") + name + "\n"));
        EXPECT_EQ(kept->getValue(), 2) << name;
        EXPECT_TRUE(changesOf(kept).empty()) << name;
    }
}

TEST_F(EasingSelectTest, TableAndRegistration) {
    QVEasingSelect s;
    const PropertyTable* table = s.getProperties();
    EXPECT_EQ(table->category(), PropertyTable::kCategoryChoice);
    // Taken from the end of the list, so the test does not depend on how many rows come before it.
    const PropertyBase* easing = table->ownProperties().at(table->ownProperties().size() - 1);
    EXPECT_EQ(std::string(easing->key().sv()), "easing");
    EXPECT_EQ(std::string(easing->displayName().sv()), "Easing");
    EXPECT_EQ(std::string(easing->description().sv()), "Easing function.");
    const WidgetFactoryEntry* e = processWidgetFactories().findFactory("QVEasingSelect");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 4);
    jx::ImmutableString css;
    EXPECT_EQ(std::string(s.getCssTypeName(css).sv()), "QVEasingSelect");
}

} // namespace
} // namespace qv::test
