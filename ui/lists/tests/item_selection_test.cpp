#include "ui/lists/item_selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/lists/trees/tests/test_tree_source.h"

namespace qv {
namespace {

using testing::TestTreeSource;

std::string rowsText(const SelectionRangeSet& s) {
    std::string out;
    for (const auto& r : s.ranges) {
        if (!out.empty()) out += ",";
        out += r.first == r.last ? std::to_string(r.first)
                                 : std::to_string(r.first) + "-" + std::to_string(r.last);
    }
    return out;
}

// Logs every notification as text.
struct RecordingViewer : ItemSelectionViewer {
    std::vector<std::string> log;
    bool leaveOnNotify = false;
    void selectionChanged(const SelectionRangeSet& deselected, const SelectionRangeSet& selected,
                          SelectReason reason) override {
        log.push_back(std::string(selectReasonName(reason)) + " -" + rowsText(deselected) + " +" +
                      rowsText(selected));
        if (leaveOnNotify) setSelectionSource(nullptr);
    }
    void currentItemChanged(const ItemIndex& o, const ItemIndex& n, SelectReason) override {
        log.push_back("current " + std::to_string(o.row) + ">" + std::to_string(n.row));
    }
};

struct SelectionFixture : ::testing::Test {
    TestTreeSource source;
    ItemSelectionSource model;
    RecordingViewer viewer;

    void SetUp() override {
        source.fill(source.root(), 12);
        source.fill(source.root()->kids[8].get(), 4);
        model.setSource(&source);
        viewer.setSelectionSource(&model);
    }
    ItemIndex row(int32_t r) { return source.rootIndex().childAt(r); }
    std::string selected() {
        SelectionRangeSet s;
        model.effectiveRanges(s);
        return rowsText(s);
    }
    void click(int32_t r) { model.setCurrentItem(row(r), SelectActionReplace, SelectReason::Click, false); }
    void ctrlClick(int32_t r) {
        model.setCurrentItem(row(r), SelectActionToggle, SelectReason::Click, false);
    }
    void shiftClick(int32_t r) {
        model.setCurrentItem(row(r), SelectActionNone, SelectReason::Click, true);
        SelectionRangeSet between;
        between.append(SelectionRange::fromRows(source.rootIndex(), model.anchorItem().index().row, r));
        model.selectRangeTo(between, SelectActionAdd, SelectReason::Click, true);
    }
};

TEST_F(SelectionFixture, ShiftExtensionReplacesItsPreviousStep) {
    click(5);
    shiftClick(9);
    EXPECT_EQ(selected(), "5-9");
    viewer.log.clear();
    shiftClick(2);
    EXPECT_EQ(selected(), "2-5");
    EXPECT_EQ(viewer.log, (std::vector<std::string>{"current 9>2", "SelectReasonClick -6-9 +2-4"}));
}

TEST_F(SelectionFixture, CtrlClicksThenShiftAddsToTheEarlierSelection) {
    ctrlClick(1);
    ctrlClick(3);
    shiftClick(6);
    EXPECT_EQ(selected(), "1,3-6");
    EXPECT_TRUE(model.isItemSelected(row(4)));
    EXPECT_FALSE(model.isItemSelected(row(2)));

    viewer.log.clear();
    ctrlClick(4);
    EXPECT_EQ(selected(), "1,3,5-6");
    ctrlClick(4);
    EXPECT_EQ(selected(), "1,3-6");
    EXPECT_EQ(viewer.log,
              (std::vector<std::string>{"SelectReasonClick -4 +", "current 6>4", "SelectReasonClick - +4"}))
        << "the selection is told before the current item";
}

TEST_F(SelectionFixture, InsertionShiftsTheSelectedRows) {
    click(2);
    shiftClick(6);
    viewer.log.clear();
    source.insert(source.rootIndex(), ItemRangeList{{4, 2}});
    EXPECT_EQ(selected(), "2-3,6-8");
    EXPECT_EQ(viewer.log, (std::vector<std::string>{"SelectReasonItemsInserted - +"}));
    EXPECT_NE(model.committedRanges(), nullptr);
}

TEST_F(SelectionFixture, RemovalDropsTheRemovedRows) {
    click(2);
    shiftClick(6);
    viewer.log.clear();
    source.remove(source.rootIndex(), ItemRangeList{{3, 4}});
    EXPECT_EQ(selected(), "2-4");
    EXPECT_EQ(viewer.log, (std::vector<std::string>{"SelectReasonItemsRemoved -3-4 +"}));
    EXPECT_EQ(model.firstSelectedItem().index(), row(2));

    // Ranges under a removed item go with it.
    const ItemIndex parent = row(6); // the item with children, moved up by 2
    ASSERT_EQ(source.childCount(parent), 4);
    SelectionRangeSet under;
    under.append(SelectionRange::fromRows(parent, 1, 2));
    model.selectRangeTo(under, SelectActionAdd, SelectReason::Click, false);
    viewer.log.clear();
    source.remove(source.rootIndex(), ItemRangeList{{6, 6}});
    EXPECT_EQ(selected(), "2-4");
    ASSERT_EQ(viewer.log.size(), 1u);
    EXPECT_EQ(viewer.log[0], "SelectReasonItemsRemoved -1-2 +");
}

TEST_F(SelectionFixture, TheCurrentItemMovesOffRemovedRows) {
    struct Case {
        int32_t current, first, last;
        int32_t expectOldRow; // -1: no current item
    };
    for (const Case& c : {Case{0, 0, 11, -1}, Case{0, 0, 1, 2}, Case{2, 2, 3, 1}}) {
        TestTreeSource s;
        s.fill(s.root(), 12);
        ItemSelectionSource m;
        m.setSource(&s);
        const ItemIndex expected = c.expectOldRow >= 0 ? s.rootIndex().childAt(c.expectOldRow) : ItemIndex{};
        m.setCurrentItem(s.rootIndex().childAt(c.current), SelectActionReplace, SelectReason::Key, false);
        s.remove(s.rootIndex(), ItemRangeList{{c.first, c.last}});
        EXPECT_EQ(m.currentItem().index().itemKey, expected.itemKey) << c.first << "-" << c.last;
        EXPECT_EQ(m.currentItem().index().isValid(), c.expectOldRow >= 0);
    }
}

TEST_F(SelectionFixture, SortFindsTheSelectedItemsAgain) {
    click(1);
    shiftClick(3);
    std::vector<int32_t> order(12);
    for (int i = 0; i < 12; ++i) order[i] = 11 - i;
    viewer.log.clear();
    source.reorder(source.rootIndex(), order);
    EXPECT_EQ(selected(), "8-10");
    EXPECT_EQ(viewer.log, (std::vector<std::string>{"SelectReasonItemsSorted - +"}));
}

TEST_F(SelectionFixture, ResetAndNewSourceClearQuietly) {
    click(4);
    viewer.log.clear();
    source.resetAll(5);
    EXPECT_EQ(selected(), "");
    EXPECT_FALSE(model.currentItem().index().isValid());
    EXPECT_TRUE(viewer.log.empty());

    click(2);
    TestTreeSource other;
    other.fill(other.root(), 3);
    viewer.log.clear();
    model.setSource(&other);
    EXPECT_EQ(selected(), "");
    EXPECT_FALSE(model.currentItem().index().isValid());
    EXPECT_TRUE(viewer.log.empty());
    model.setSource(&source);
}

TEST_F(SelectionFixture, QuietCallsAndModes) {
    SelectionRangeSet some;
    some.append(SelectionRange::fromRows(source.rootIndex(), 1, 2));
    EXPECT_FALSE(model.selectRangeTo(some, SelectActionNone, SelectReason::Click, true));
    EXPECT_FALSE(model.selectRangeTo(some, SelectActionNone, SelectReason::Click, false));
    EXPECT_EQ(selected(), "");
    model.clearSelection(true);
    EXPECT_TRUE(viewer.log.empty());
    EXPECT_EQ(model.changeCount(), 2u);

    EXPECT_FALSE(model.canSelectFor(&source, ItemSelectMode::None, SelectReason::Unknown));
    for (SelectReason r : {SelectReason::Key, SelectReason::Click, SelectReason::Hover})
        EXPECT_FALSE(model.canSelectFor(&source, ItemSelectMode::NoInteract, r));
    EXPECT_TRUE(model.canSelectFor(&source, ItemSelectMode::NoInteract, SelectReason::Unknown));
    EXPECT_TRUE(model.canSelectFor(&source, ItemSelectMode::Multi, SelectReason::Click));
    EXPECT_FALSE(model.canSelectFor(nullptr, ItemSelectMode::Multi, SelectReason::Click));

    click(3);
    viewer.log.clear();
    model.clearSelection(true);
    EXPECT_EQ(viewer.log, (std::vector<std::string>{"SelectReasonUnknown -3 +"}));
    EXPECT_TRUE(model.isSelectionEmpty());
}

TEST_F(SelectionFixture, AViewerMayLeaveDuringANotification) {
    RecordingViewer second, third;
    second.setSelectionSource(&model);
    third.setSelectionSource(&model);
    second.leaveOnNotify = true;
    click(1);
    EXPECT_EQ(model.viewerCount(), 2u);
    EXPECT_EQ(second.log.size(), 1u) << "it left on the selection, told before the current item";
    EXPECT_EQ(third.log.size(), 2u);
    EXPECT_EQ(second.selectionSource(), nullptr);
}

// A viewer whose owner goes on a notification (a menu that closes on a
// change of its list's current row takes the list and its selection with
// it): the model touches nothing of itself after the notification that
// destroyed it, and the viewers after that one hear nothing more.
TEST_F(SelectionFixture, AViewerMayDestroyTheModelDuringANotification) {
    struct Doomer : RecordingViewer {
        std::unique_ptr<ItemSelectionSource>* owner = nullptr;
        bool onCurrent = false;
        void selectionChanged(const SelectionRangeSet& d, const SelectionRangeSet& s,
                              SelectReason r) override {
            RecordingViewer::selectionChanged(d, s, r);
            if (owner && !onCurrent) owner->reset();
        }
        void currentItemChanged(const ItemIndex& o, const ItemIndex& n, SelectReason r) override {
            RecordingViewer::currentItemChanged(o, n, r);
            if (owner && onCurrent) owner->reset();
        }
    };
    enum Step { Click, Deselect, Removal };
    struct Case {
        const char* name;
        Step step;
        bool onCurrent;
    };
    for (const Case& c :
         {Case{"a click, on the selection", Click, false}, Case{"a click, on the current item", Click, true},
          Case{"the pointer leaving, on the selection", Deselect, false},
          Case{"a removal under the current item", Removal, true}}) {
        SCOPED_TRACE(c.name);
        auto doomed = std::make_unique<ItemSelectionSource>();
        doomed->setSource(&source);
        Doomer first;
        RecordingViewer after;
        first.setSelectionSource(doomed.get());
        after.setSelectionSource(doomed.get());
        ItemSelectionSource* m = doomed.get();
        m->setCurrentItem(row(3), SelectActionReplace, SelectReason::Key, false);
        first.owner = &doomed;
        first.onCurrent = c.onCurrent;
        after.log.clear();
        if (c.step == Click)
            m->setCurrentItem(row(5), SelectActionReplace, SelectReason::Click, false);
        else if (c.step == Deselect)
            m->setCurrentItem(ItemIndex::invalid(), SelectActionReplace, SelectReason::Hover, false);
        else
            source.remove(source.rootIndex(), ItemRangeList{{3, 3}});
        EXPECT_EQ(doomed, nullptr);
        EXPECT_EQ(first.selectionSource(), nullptr);
        EXPECT_EQ(after.selectionSource(), nullptr);
        // The selection is told before the current item: a model gone on
        // the current item had told every viewer its selection.
        for (const std::string& heard : after.log)
            EXPECT_TRUE(c.onCurrent && heard.rfind("current", 0) != 0) << heard;
    }
}

TEST_F(SelectionFixture, SourceGoneDetachesQuietly) {
    auto temp = std::make_unique<TestTreeSource>();
    temp->fill(temp->root(), 4);
    model.setSource(temp.get());
    model.setCurrentItem(temp->rootIndex().childAt(1), SelectActionReplace, SelectReason::Click, false);
    viewer.log.clear();
    temp.reset();
    EXPECT_EQ(model.source(), nullptr);
    EXPECT_TRUE(viewer.log.empty());
    EXPECT_FALSE(model.currentItem().index().isValid());
    EXPECT_EQ(viewer.selectionSource(), &model);
}

} // namespace
} // namespace qv
