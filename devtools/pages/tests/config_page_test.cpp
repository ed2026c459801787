// The Config page: its sections and rows in order, editors that show the
// tunables when the page is built and write them on every edit, rows that
// share a variable, ranges that clamp what is typed, and a page that can
// go while one of its editors is being edited.
#include "devtools/pages/config_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/pages/tests/pages_fixture.h"
#include "ui/core/core.h"
#include "ui/editors/easing_select.h"
#include "ui/editors/number_edit.h"
#include "ui/editors/number_slider.h"
#include "ui/lists/list_box.h"
#include "ui/text/label.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/expander.h"

namespace qv::test {
namespace {

// A row as the page shows it: the text of its label and the editor found under the id of the same
// text, or null if the row has none.
struct Row {
    std::string label;
    QVWidget* editor = nullptr;
};
// An expander's title and its labelled rows, both in page order.
struct Section {
    std::string title;
    std::vector<Row> rows;
};

// Opens the Config page and reads it back through the widget tree, so the tests find editors by
// the labels a user sees.
class ConfigPageTest : public DebugPagesTest {
protected:
    // Returns null when the page cannot be opened; the tests assert on that before they use it.
    PageConfig* open() {
        if (!openOn("Config")) return nullptr;
        return page<PageConfig>();
    }
    // Walks the tree from the main list to its expanders, then to the rows in the layout inside
    // each one. Children of another kind are passed over, and a page without the list gives an
    // empty result.
    static std::vector<Section> sectionsOf(PageConfig* page) {
        std::vector<Section> out;
        auto* list = jx::typedObjectCast<QVListBox>(page->getWidget(QVID("main_layout")));
        if (!list) return out;
        for (QVWidget* s = list->getContentRoot()->firstChild(); s; s = s->nextSibling()) {
            auto* expander = jx::typedObjectCast<QVExpander>(s);
            if (!expander) continue;
            Section section{std::string(expander->getText().sv()), {}};
            // The rows sit one level deeper, in the content of the expander's first child. An
            // expander without that child yields a section with no rows.
            QVWidget* layout = expander->getContentRoot()->firstChild();
            for (QVWidget* r = layout ? layout->getContentRoot()->firstChild() : nullptr; r;
                 r = r->nextSibling()) {
                // A row counts only if its first child is a label.
                auto* label = jx::typedObjectCast<QVLabel>(r->firstChild());
                if (!label) continue;
                const std::string text(label->getText().sv());
                // The search starts at the row, not at the page: labels such as "Wheel
                // sensitivity" occur twice with the same id, and a search from the page could not
                // tell the two editors apart.
                section.rows.push_back({text, r->getWidget(QVID(text.c_str()))});
            }
            out.push_back(section);
        }
        return out;
    }
    // Every editor of rows labelled `label`, in page order.
    static std::vector<QVWidget*> editors(PageConfig* page, const char* label) {
        std::vector<QVWidget*> out;
        for (const Section& s : sectionsOf(page))
            for (const Row& r : s.rows)
                if (r.label == label) out.push_back(r.editor);
        return out;
    }
    // Takes the first match when a label occurs more than once, and null when there is none. Tests
    // that need the later ones call editors().
    static QVWidget* editor(PageConfig* page, const char* label) {
        std::vector<QVWidget*> all = editors(page, label);
        return all.empty() ? nullptr : all[0];
    }
    // Types into a number editor as a user does: focus, Enter to edit,
    // Ctrl+A, the text, Enter to commit.
    void enterNumber(QVWidget* edit, const char* text) {
        QVWidget* field = edit;
        // A slider keeps its number field as a member, and that field has to take the focus and
        // the keys.
        if (auto* s = jx::typedObjectCast<QVNumberEditSlider>(edit)) field = &s->edit;
        QVWidget::setFocusedWidget(field, 0);
        tap(key::kEnter);
        // Selects the whole old text, so the typed text replaces it instead of being added to it.
        key(key::kA, true, kModCtrl);
        key(key::kA, false, kModCtrl);
        typeText(text);
        tap(key::kEnter);
    }
    UIConfig& config() { return ctx().config; }
};

// Pins the structure of the page: titles, their order and the number of rows in each section.
// Adding or removing a row means changing the count here.
TEST_F(ConfigPageTest, TwelveSectionsInOrderWithTheirRowsAndNoSamples) {
    EXPECT_EQ(titleOf(configPageLayoutText()), "Config");
    PageConfig* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->getClassName(), "PageConfig");
    const std::vector<Section> sections = sectionsOf(page);
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"System and Rendering", 12},
        {"Navigation and Focus", 4},
        {"Viewports", 4},
        {"Animation", 2},
        {"Window", 25},
        {"Layout", 2},
        {"Mouse, Touch and Gamepad Input", 9},
        {"Scrolling", 7},
        {"Menu", 4},
        {"Button", 2},
        {"Select dropdown", 2},
        {"Tooltip", 10},
    };
    // Asserted before the loop, which indexes sections by the positions of the expected list.
    ASSERT_EQ(sections.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sections[i].title, expected[i].first);
        EXPECT_EQ(sections[i].rows.size(), expected[i].second) << expected[i].first;
        EXPECT_NE(page->getWidget(QVID(expected[i].first.c_str())), nullptr)
            << "the section's id is its title";
        for (const Row& r : sections[i].rows) EXPECT_NE(r.editor, nullptr) << r.label;
    }
    // The trailing space belongs to the label, and so to the id under which the editor is found.
    EXPECT_EQ(sections[5].rows[0].label, "Layout gap hit width ") << "labels as they stand";
    EXPECT_EQ(sections[8].rows[2].label, "Popup bottom edge padding ??");
    EXPECT_EQ(sections.back().rows.back().label, "Show anim duration");
}

// Each row: the label, its editor's kind and range.
struct RangeCase {
    const char* label;
    char kind; // i int, f float, s slider, c check, e easing
    // Not read for check boxes and easing selects, whose rows hold 0 in both.
    double min, max;
};

// Samples rows of each editor kind. The cast checks the kind, and the limits are read from the
// editor itself without typing anything.
TEST_F(ConfigPageTest, EditorsCarryTheirRangesAndDigits) {
    PageConfig* page = open();
    ASSERT_NE(page, nullptr);
    const RangeCase cases[] = {
        {"Max atlas item size X", 'i', 0, 2048},
        {"Min atlas size", 'i', 32, 2048},
        {"Frame rate position", 'i', 0, 3},
        {"Dock side dock preferred size", 'i', 0, 1000},
        {"Overlay scrollbar fade delay (ms)", 'i', 0, 10000},
        {"Hide distance", 'i', 1, 1000},
        {"Wrap chars", 'i', 10, 200},
        {"DoubleClick time", 'f', 0, 3},
        {"Pagesize scroll scale", 'f', 0.001, 100},
        {"Show duration", 'f', 0.01, 120},
        {"Animation duration scale", 's', 0.01, 10},
        {"Gamepad repeat start delay", 's', 0, 4},
        {"Continuous repaint", 'c', 0, 0},
        {"Follow mouse", 'c', 0, 0},
        {"Anim easing Maximize", 'e', 0, 0},
        {"toggleContainerDefaultEasing", 'e', 0, 0},
    };
    for (const RangeCase& c : cases) {
        QVWidget* w = editor(page, c.label);
        ASSERT_NE(w, nullptr) << c.label;
        if (c.kind == 'i') {
            auto* e = jx::typedObjectCast<QVNumberEditInt>(w);
            ASSERT_NE(e, nullptr) << c.label;
            EXPECT_EQ(e->getClampMin(), int32_t(c.min)) << c.label;
            EXPECT_EQ(e->getClampMax(), int32_t(c.max)) << c.label;
        } else if (c.kind == 'f') {
            auto* e = jx::typedObjectCast<QVNumberEditFloat>(w);
            ASSERT_NE(e, nullptr) << c.label;
            // An exact comparison: a limit such as 0.001 has to be kept in double precision, since
            // the float nearest to it would differ.
            EXPECT_EQ(e->getClampMin(), c.min) << c.label;
            EXPECT_EQ(e->getClampMax(), c.max) << c.label;
            EXPECT_EQ(e->getDigits(), 3) << c.label;
        } else if (c.kind == 's') {
            auto* e = jx::typedObjectCast<QVNumberEditSlider>(w);
            ASSERT_NE(e, nullptr) << c.label;
            EXPECT_EQ(e->getClamp().min, c.min) << c.label;
            EXPECT_EQ(e->getClamp().max, c.max) << c.label;
        } else if (c.kind == 'c') {
            EXPECT_NE(jx::typedObjectCast<QVCheckBox>(w), nullptr) << c.label;
        } else {
            EXPECT_NE(jx::typedObjectCast<QVEasingSelect>(w), nullptr) << c.label;
        }
    }
    // The delay's starting value is 1, shown with all three digits.
    auto* f = jx::typedObjectCast<QVNumberEditFloat>(editor(page, "Show delay"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->getText().sv()), "1.000") << "three decimals";
}

// The tunables are changed before the page is opened, because the editors take their values while
// the page is built. Each value differs from the one the editor would otherwise show, except where
// a row checks an untouched setting.
TEST_F(ConfigPageTest, EditorsShowTheTunablesWhenThePageIsBuilt) {
    config().minAtlasSize = 300;
    config().tooltipShowDelay = 2.5;
    config().showFrameRate = 1;
    // Index 1 is the touch threshold and index 0 the mouse one, which is left alone and has to
    // show its own 10 below.
    config().undockThreshold[1] = 33;
    config().windowAnimEasingDock = 9;
    core.continuousRepaint = true;
    PageConfig* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(editor(page, "Min atlas size")->getValue(), 300);
    EXPECT_DOUBLE_EQ(editor(page, "Show delay")->getValueDouble(), 2.5);
    EXPECT_EQ(editor(page, "Show frame rate")->getValue(), 1);
    EXPECT_EQ(editor(page, "Undock touch threshold")->getValue(), 33);
    EXPECT_EQ(editor(page, "Undock mouse threshold")->getValue(), 10);
    EXPECT_EQ(editor(page, "windowAnimEasingDock")->getValue(), 9);
    EXPECT_EQ(editor(page, "Continuous repaint")->getValue(), 1);
    EXPECT_EQ(editor(page, "Vertical sync")->getValue(), 1) << "vertical sync starts on";
    EXPECT_EQ(editor(page, "Cache drawlists")->getValue(), 1);
}

// Goes through real typing where a range matters, so the clamp of the editor and the write of the
// binding are tested together.
TEST_F(ConfigPageTest, AnEditChangesTheTunableAtOnceWithinItsRange) {
    PageConfig* page = open();
    ASSERT_NE(page, nullptr);
    // Below the minimum of 32, so 32 is stored; 5000 in the next edit is above the maximum and
    // stores 2048.
    enterNumber(editor(page, "Min atlas size"), "0");
    EXPECT_EQ(config().minAtlasSize, 32);
    enterNumber(editor(page, "Max atlas item size X"), "5000");
    EXPECT_EQ(config().maxAtlasItemWidth, 2048);
    enterNumber(editor(page, "Drag touch threshold"), "17");
    EXPECT_EQ(config().dragThreshold[1], 17);
    // The mouse entry of the same array keeps its 5, so the touch row writes its own element
    // alone.
    EXPECT_EQ(config().dragThreshold[0], 5);
    enterNumber(editor(page, "Menu open delay (s)"), "1.25");
    EXPECT_DOUBLE_EQ(config().menuOpenDelay, 1.25);
    enterNumber(editor(page, "Animation duration scale"), "2.5");
    EXPECT_DOUBLE_EQ(config().animationDurationScale, 2.5);
    // A select has no text to type, so its value is set directly; that also has to reach the
    // tunable.
    editor(page, "Anim easing Restore")->setValue(int32_t(jx::Easing::EaseInQuad));
    EXPECT_EQ(config().animEasingRestore, uint32_t(jx::Easing::EaseInQuad));
}

// Two rows in different places are bound to one field. A change in either has to reach the field
// and the other box, so both directions are tried.
TEST_F(ConfigPageTest, EnableViewportsStandsTwiceAndBothBoxesFollowTheOneField) {
    PageConfig* page = open();
    ASSERT_NE(page, nullptr);
    const std::vector<QVWidget*> boxes = editors(page, "Enable viewports");
    ASSERT_EQ(boxes.size(), 2u);
    clickOn(boxes[0]);
    EXPECT_EQ(config().enableViewports, 1);
    EXPECT_EQ(boxes[0]->getValue(), 1);
    EXPECT_EQ(boxes[1]->getValue(), 1) << "the other box is checked at once";
    // The second box is changed from code instead of by a click, and the binding has to follow in
    // the same way.
    boxes[1]->setValue(0);
    EXPECT_EQ(config().enableViewports, 0);
    EXPECT_EQ(boxes[0]->getValue(), 0);
}

// Sharing goes by variable and not by label. The two tooltip rows have different labels and one
// variable, while the two wheel rows have one label and separate variables.
TEST_F(ConfigPageTest, TooltipFadeRowsFollowEachOtherAndWheelRowsDoNot) {
    PageConfig* page = open();
    ASSERT_NE(page, nullptr);
    QVWidget* die = editor(page, "Die anim duration");
    QVWidget* show = editor(page, "Show anim duration");
    enterNumber(die, "0.75");
    EXPECT_DOUBLE_EQ(config().tooltipAnimDuration, 0.75);
    EXPECT_DOUBLE_EQ(show->getValueDouble(), 0.75);
    enterNumber(show, "1.5");
    EXPECT_DOUBLE_EQ(die->getValueDouble(), 1.5);

    const std::vector<QVWidget*> wheels = editors(page, "Wheel sensitivity");
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0]->id, wheels[1]->id) << "rows with one label share an id";
    enterNumber(wheels[0], "3");
    EXPECT_DOUBLE_EQ(config().wheelSensitivity, 3.0);
    // The dropdown's own sensitivity keeps 0.5 although the row with the same label and id was
    // just set to 3.
    EXPECT_DOUBLE_EQ(config().selectDropdownWheelSensitivity, 0.5);
    EXPECT_DOUBLE_EQ(wheels[1]->getValueDouble(), 0.5);
}

// Some rows edit the core's flags and others the context's settings. The frame rate row also has
// to repaint the viewport, which is watched through needsRepaint.
TEST_F(ConfigPageTest, CheckBoxesEditTheCoresFlagsAndTheFrameCounter) {
    PageConfig* page = open();
    ASSERT_NE(page, nullptr);
    // Vertical sync starts on, so the first click turns it off and the second turns it back on.
    clickOn(editor(page, "Vertical sync"));
    EXPECT_FALSE(core.verticalSync);
    clickOn(editor(page, "Vertical sync"));
    EXPECT_TRUE(core.verticalSync);
    clickOn(editor(page, "Continuous repaint"));
    EXPECT_TRUE(core.continuousRepaint);
    // What the frame step reads to draw the frame counter in its corner;
    // every viewport repaints, so the counter shows with the next frame.
    main->needsRepaint = false;
    clickOn(editor(page, "Show frame rate"));
    EXPECT_EQ(config().showFrameRate, 1);
    EXPECT_TRUE(main->needsRepaint);
    main->needsRepaint = false;
    // needsRepaint was cleared just above, so a repaint of the viewport caused by this row would
    // show as true.
    clickOn(editor(page, "Vertical sync"));
    EXPECT_FALSE(main->needsRepaint) << "other rows repaint their editor only";
    enterNumber(editor(page, "Frame rate position"), "3");
    EXPECT_EQ(config().frameRatePosition, 3);
    // Positions run from 0 to 3; typing 7 is clamped to 3, the value already stored.
    enterNumber(editor(page, "Frame rate position"), "7");
    EXPECT_EQ(config().frameRatePosition, 3) << "four corners";
}

// The page goes while an editor holds typed text: the commit that focus
// loss makes while the editors are deleted reaches no binding and no
// destroyed list.
TEST_F(ConfigPageTest, ThePageGoesWithAnEditorFocusedMidEdit) {
    PageConfig* page = open();
    ASSERT_NE(page, nullptr);
    QVWidget* edit = editor(page, "Frame rate inset X");
    QVWidget::setFocusedWidget(edit, 0);
    // Enter starts the edit. The text typed next stays uncommitted, which is the state this test
    // needs.
    tap(key::kEnter);
    typeText("42");
    // Confirms that the editor still holds the focus; otherwise the deletion below would not meet
    // an unfinished edit.
    ASSERT_EQ(QVWidget::getFocusedWidget(), edit);
    delete page;
    // The inset keeps 0: had a binding still been in place during the deletion, the commit would
    // have stored 42.
    EXPECT_EQ(config().frameRateInsetX, 0) << "the bindings went first";
    // The editor is gone by now. The pointer is compared as an address and must not be
    // dereferenced.
    EXPECT_NE(QVWidget::getFocusedWidget(), edit);
}

} // namespace
} // namespace qv::test
