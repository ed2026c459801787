#include "ui/text/text_select.h"

#include <gtest/gtest.h>

#include <memory>

#include "text_select_support.h"
#include "ui/core/widget_context.h"
#include "ui/text/text_select_area.h"

namespace qv {
namespace {

using test::SourceWidget;

// Three sources A, B, C stacked in an area, 100 x 20 each, 30 pixels apart.
class TextSelection : public ::testing::Test {
protected:
    void SetUp() override {
        area = std::make_unique<QVTextSelectArea>();
        area->setRect({0, 0, 200, 300});
        a = add("alpha text");
        b = add("bravo");
        c = add("charlie");
        area->collectSources();
    }
    void TearDown() override { area.reset(); }
    SourceWidget* add(const char* text, std::string display = {}) {
        auto* s = new SourceWidget(text, std::move(display));
        area->insertChild(s, 0, nullptr, 0);
        s->setRect({0, 30 * (area->childCount() - 1), 100, 20});
        s->setArea(area.get());
        return s;
    }
    // A point in root coordinates at a byte offset of a source's row.
    static WidgetPoint at(SourceWidget* s, int32_t offset) { return s->convertToRoot({offset, 5}); }
    int32_t indexOf(SourceWidget* s) {
        for (size_t i = 0; i < area->entries.size(); ++i)
            if (area->entries[i].source == s) return int32_t(i);
        return -1;
    }
    // A press in a source at an offset, as the drag starts it.
    void pressAt(SourceWidget* s, int32_t offset) {
        area->setSelectionStart(indexOf(s), s, offset, offset);
        area->setSelectionEnd(indexOf(s), s, offset);
        area->backward = 0;
    }
    void dragInto(SourceWidget* s, int32_t offset, bool backward = false) {
        area->extendTo(s, indexOf(s), backward, at(s, offset));
    }

    ScopedWidgetContext scope;
    test::MemoryClipboard clipboard;
    std::unique_ptr<QVTextSelectArea> area;
    SourceWidget* a = nullptr;
    SourceWidget* b = nullptr;
    SourceWidget* c = nullptr;
};

TEST_F(TextSelection, ForwardAcrossThreeSourcesAndBackIntoTheMiddle) {
    pressAt(a, 3);
    dragInto(c, 2);
    EXPECT_EQ(a->sel, std::make_pair(3, 10));
    EXPECT_EQ(b->sel, std::make_pair(0, 5));
    EXPECT_EQ(c->sel, std::make_pair(0, 2));
    EXPECT_EQ(area->getSelectedText().sv(), "ha text\nbravo\nch");
    EXPECT_TRUE(area->copy());
    EXPECT_EQ(clipboard.text, "ha text\nbravo\nch");

    dragInto(b, 4);
    EXPECT_EQ(c->sel, std::make_pair(-1, -1)) << "leaving C clears it";
    EXPECT_EQ(b->sel, std::make_pair(0, 4));
    EXPECT_EQ(a->sel, std::make_pair(3, 10));
    EXPECT_EQ(area->getSelectedText().sv(), "ha text\nbrav");
}

TEST_F(TextSelection, BackwardAboveTheStartSource) {
    pressAt(b, 2);
    dragInto(a, 6, true);
    EXPECT_EQ(b->sel, std::make_pair(0, 2)) << "the start source keeps 0 .. anchorEnd";
    EXPECT_EQ(a->sel, std::make_pair(6, 10)) << "the end source runs from the pointer to its end";
    EXPECT_EQ(c->sel, std::make_pair(-1, -1));
    EXPECT_EQ(area->getSelectedText().sv(), "text\nbr");
}

TEST_F(TextSelection, OneSourceRangeFollowsThePointerBothWays) {
    pressAt(b, 2);
    dragInto(b, 4);
    EXPECT_EQ(b->sel, std::make_pair(2, 4));
    EXPECT_EQ(area->endPos, 4);
    dragInto(b, 0);
    EXPECT_EQ(b->sel, std::make_pair(0, 2));
    EXPECT_EQ(area->endPos, 0);
    EXPECT_EQ(area->getSelectedText().sv(), "br");
}

TEST_F(TextSelection, PressAndReleaseAtOneOffsetCopiesNothing) {
    clipboard.text = "kept";
    pressAt(a, 3);
    dragInto(a, 3);
    EXPECT_FALSE(area->hasSelection());
    EXPECT_TRUE(area->getSelectedText().empty());
    EXPECT_FALSE(area->copy());
    EXPECT_FALSE(a->areaCopy()) << "the field falls back to its own copy";
    EXPECT_EQ(clipboard.text, "kept");
    EXPECT_EQ(clipboard.writes, 0);
}

TEST_F(TextSelection, EndSourceLeavingEmptiesTheText) {
    pressAt(a, 3);
    dragInto(c, 2);
    c->leaveArea();
    EXPECT_EQ(area->endSource, nullptr);
    EXPECT_EQ(area->entries[2].source, nullptr);
    EXPECT_TRUE(area->getSelectedText().empty());
    EXPECT_EQ(area->sources.count(), 2);
}

TEST_F(TextSelection, SelectAllWithoutEligibleSourcesAsksNoSource) {
    for (SourceWidget* s : {a, b, c}) s->setVisibility(QVWidget::kInvisible);
    pressAt(a, 1);
    EXPECT_FALSE(area->selectAll());
    EXPECT_FALSE(a->areaSelectAll()) << "the source selects its own text instead";
    for (SourceWidget* s : {a, b, c}) EXPECT_EQ(s->selectAllCalls, 0);
    EXPECT_TRUE(area->entries.empty());
    EXPECT_EQ(area->startSource, a) << "start and end are kept";
    EXPECT_EQ(area->startPos, 1);
}

TEST_F(TextSelection, HiddenAndDisabledSourcesGiveNoTextButHearSelectAllAndClear) {
    b->setVisibility(QVWidget::kInvisible);
    c->widgetState |= QVWidget::kStateDisabled;
    EXPECT_TRUE(area->selectAll());
    ASSERT_EQ(area->entries.size(), 1u);
    EXPECT_EQ(area->getSelectedText().sv(), "alpha text");
    EXPECT_EQ(b->selectAllCalls, 1);
    EXPECT_EQ(c->selectAllCalls, 1);
    area->clearSelection();
    EXPECT_EQ(b->clearCalls, 1);
    EXPECT_EQ(c->clearCalls, 1);
    EXPECT_FALSE(area->hasSelection());
}

TEST_F(TextSelection, SelectAllAcrossVisibleSources) {
    EXPECT_TRUE(a->areaSelectAll());
    EXPECT_EQ(area->getSelectedText().sv(), "alpha text\nbravo\ncharlie");
    EXPECT_TRUE(b->areaClearSelection());
    EXPECT_TRUE(area->getSelectedText().empty());
}

TEST_F(TextSelection, OffsetsIndexTheTextTheSourceShows) {
    // A formatted source: its offsets index the display text, not the raw one.
    SourceWidget* f = add("\x1b[31mred\x1b[0m words", "red words");
    area->collectSources();
    pressAt(f, 4);
    dragInto(f, 9);
    EXPECT_EQ(area->getSelectedText().sv(), "words");
    pressAt(c, 5);
    dragInto(f, 3);
    EXPECT_EQ(area->getSelectedText().sv(), "ie\nred");
}

TEST_F(TextSelection, TreeOrderNotJoiningOrder) {
    SourceWidget* first = new SourceWidget("zero");
    area->insertChild(first, 0, a, 0); // before A in the tree, joined last
    first->setRect({0, 200, 100, 20});
    first->setArea(area.get());
    area->collectSources();
    ASSERT_EQ(area->entries.size(), 4u);
    EXPECT_EQ(area->entries[0].source, first);
    EXPECT_EQ(area->entries[3].source, c);
}

TEST_F(TextSelection, NoAreaMeansEveryCallFallsBack) {
    SourceWidget lone("x");
    EXPECT_FALSE(lone.areaSelectAll());
    EXPECT_FALSE(lone.areaCopy());
    EXPECT_FALSE(lone.areaClearSelection());
    EXPECT_FALSE(lone.notifySelection(0, false));
    EXPECT_FALSE(lone.attachToOpenArea());
}

TEST_F(TextSelection, AreaRefusingThePressIsReported) {
    // Nothing holds the pointer capture: the area does not take the press.
    EXPECT_FALSE(a->notifySelection(2, false));
    ++area->busy;
    EXPECT_FALSE(a->notifySelection(2, false)) << "busy";
    --area->busy;
    EXPECT_FALSE(area->dragging);
}

TEST_F(TextSelection, DestroyingTheAreaDetachesEverySource) {
    SourceWidget outside("elsewhere"); // registered, but not one of the area's children
    outside.setArea(area.get());
    pressAt(a, 0);
    dragInto(b, 2);
    area.reset();
    EXPECT_EQ(outside.area, nullptr);
}

TEST_F(TextSelection, SourcesJoinTheInnermostOpenArea) {
    auto* inner = new QVTextSelectArea();
    area->insertChild(inner, 0, nullptr, 0);
    inner->setRect({0, 100, 200, 100});
    auto* s = new SourceWidget("inner");
    inner->insertChild(s, 0, nullptr, 0);
    s->setRect({0, 0, 100, 20});
    area->invalidateLayout(3, true);
    area->layoutWindowTree();
    EXPECT_EQ(s->area, inner);
    EXPECT_TRUE(scope.context.textSelectSources.empty()) << "every area closes after its pass";

    inner->setAreaActive(false);
    EXPECT_EQ(s->area, nullptr);
    area->invalidateLayout(3, true);
    area->layoutWindowTree();
    EXPECT_EQ(s->area, area.get()) << "the next enclosing open area";

    area->setAreaActive(false);
    area->invalidateLayout(3, true);
    area->layoutWindowTree();
    EXPECT_EQ(s->area, nullptr);
}

TEST_F(TextSelection, AreaActiveOffClearsThenDetaches) {
    pressAt(a, 1);
    dragInto(b, 3);
    ASSERT_TRUE(area->hasSelection());
    area->setAreaActive(false);
    EXPECT_FALSE(area->hasSelection());
    for (SourceWidget* s : {a, b, c}) {
        EXPECT_EQ(s->sel, std::make_pair(-1, -1));
        EXPECT_EQ(s->area, nullptr);
    }
}

} // namespace
} // namespace qv
