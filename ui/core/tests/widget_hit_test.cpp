/*
 * Checks which widget a point belongs to, and two things that depend on it, the cursor and the
 * tooltip. hitTest grades a point against one widget's flags, state and margins; getWidgetAt uses
 * such answers to search a tree from the child inserted last to the first. Cursor lookup climbs
 * from a widget to its parent while the widgets ask to inherit. Tooltips live in a process-wide
 * store outside the widgets, and the hash table test covers growth and removal.
 */
#include <gtest/gtest.h>

#include "base/open_hash_table.h"
#include "style_fakes.h"
#include "test_widgets.h"
#include "ui/core/tooltip_store.h"

namespace qv::test {
namespace {

class WidgetHitTest : public WidgetTest {
protected:
    // The parent owns the new widget, and the returned pointer is only for use in the test. The
    // order of calls matters: a widget added later lies above its earlier siblings.
    QVWidget* add(QVWidget& parent, jx::Rect r) {
        auto* w = new QVWidget();
        parent.insertChild(w, 0, nullptr, 0);
        w->setRect(r);
        return w;
    }
};

TEST_F(WidgetHitTest, AnswersFollowTheFlags) {
    QVWidget w;
    w.setRect({0, 0, 10, 10});
    // The answers are codes, not booleans: 0 is a miss, 1 an ordinary hit, 2 a hit for the widget
    // itself without its children, and 3 a hit meant only for its children. Asking for both 2 and
    // 3 leaves nothing to hit and gives 0. The right edge is outside, so x = 10 misses a width of
    // 10.
    struct Case {
        uint32_t flags;
        WidgetPoint p;
        int32_t answer;
    };
    const Case cases[] = {
        {0, {5, 5}, 1},
        {0, {10, 5}, 0},
        {0, {-1, 5}, 0},
        {QVWidget::kIgnoreDirectInput, {5, 5}, 3},
        {QVWidget::kHitSelfOnly, {5, 5}, 2},
        {QVWidget::kIgnoreDirectInput | QVWidget::kHitSelfOnly, {5, 5}, 0},
        {QVWidget::kIgnoreInput, {5, 5}, 0},
    };
    for (const Case& c : cases) {
        // Replaces just the three flags under test and keeps whatever else the widget has set.
        w.flags =
            (w.flags & ~(QVWidget::kIgnoreDirectInput | QVWidget::kHitSelfOnly | QVWidget::kIgnoreInput)) |
            c.flags;
        EXPECT_EQ(w.hitTest(c.p, false), c.answer) << c.flags;
    }
    w.flags &= ~(QVWidget::kIgnoreDirectInput | QVWidget::kHitSelfOnly | QVWidget::kIgnoreInput);
    w.widgetState |= QVWidget::kStateDisabled;
    EXPECT_EQ(w.hitTest({5, 5}, false), 0);
    // Each condition is undone before the next one is tried, so every 0 has a single cause.
    w.widgetState = 0;
    w.setOpacity(0.0f);
    EXPECT_EQ(w.hitTest({5, 5}, false), 0);
    w.setOpacity(1.0f);
    w.setVisibility(QVWidget::kInvisible);
    EXPECT_EQ(w.hitTest({5, 5}, false), 0);
}

TEST_F(WidgetHitTest, StyleMarginsGrowTheHitArea) {
    StyleContext context;
    OneLook look;
    QVWidget w;
    w.styleNode.styleContext = &context;
    w.styleNode.styleVariants = &look;
    w.setRect({0, 0, 40, 20});
    // top, right, bottom, left; a negative margin shrinks the area.
    look.style.marginTop = 2;
    look.style.marginRight = 5;
    look.style.marginBottom = -3;
    look.style.marginLeft = 5;
    // With a width of 40 and side margins of 5, x may run from -5 to 44. With a height of 20, a
    // top margin of 2 and a bottom margin of -3, y runs from -2 to 16, so (10, 17) is inside the
    // plain rectangle but outside the grown one.
    struct Case {
        WidgetPoint p;
        int32_t plain, withMargins;
    };
    const Case cases[] = {
        {{-3, 10}, 0, 1}, {{42, 10}, 0, 1}, {{-5, 10}, 0, 1}, {{44, 10}, 0, 1}, {{-6, 10}, 0, 0},
        {{45, 10}, 0, 0}, {{10, -2}, 0, 1}, {{10, -3}, 0, 0}, {{10, 16}, 1, 1}, {{10, 17}, 1, 0},
    };
    for (const Case& c : cases) {
        // The same style is in place for both checks. Margins count only while kHasMargins is set;
        // without the flag the plain rectangle decides.
        w.styleFlags &= ~QVWidget::kHasMargins;
        EXPECT_EQ(w.hitTest(c.p, false), c.plain) << c.p.x << "," << c.p.y;
        w.styleFlags |= QVWidget::kHasMargins;
        EXPECT_EQ(w.hitTest(c.p, false), c.withMargins) << c.p.x << "," << c.p.y;
    }
    unstyle(w);
}

TEST_F(WidgetHitTest, SearchHonoursPassThroughSelfOnlyAndClamping) {
    QVWidget root;
    root.setRect({0, 0, 100, 100});
    QVWidget* below = add(root, {0, 0, 100, 100});
    // Covers the first child completely, so any answer of below means that the search went past
    // this one.
    QVWidget* over = add(root, {0, 0, 100, 100});
    over->flags |= QVWidget::kIgnoreDirectInput;
    QVWidget* grandchild = add(*over, {10, 10, 20, 20});
    // Empty area of the pass-through child reaches the sibling below it.
    EXPECT_EQ(root.getWidgetAt(50, 50, true, nullptr), below);
    // Passing through applies to the widget's own area only; its children are still found.
    EXPECT_EQ(root.getWidgetAt(15, 15, true, nullptr), grandchild);

    // Swaps one flag for the other in a single step, since the two together would make the widget
    // unhittable.
    over->flags = (over->flags & ~QVWidget::kIgnoreDirectInput) | QVWidget::kHitSelfOnly;
    EXPECT_EQ(root.getWidgetAt(15, 15, true, nullptr), over);
    // The excluded widget is treated as absent, and the search goes on to the sibling beneath it.
    // This finds what lies under a widget without hiding it first.
    EXPECT_EQ(root.getWidgetAt(15, 15, true, over), below); // excluded

    // A row whose cells are shorter than the row.
    QVWidget row;
    row.setRect({0, 0, 100, 30});
    // Pulls the y of a point into the child's own band before testing it. The cells cover y from
    // 10 to 19, so 2 and 28 both count as inside, while x alone chooses the cell.
    row.flags |= QVWidget::kClampChildHitY;
    QVWidget* cellA = add(row, {0, 10, 50, 10});
    QVWidget* cellB = add(row, {50, 10, 50, 10});
    EXPECT_EQ(row.getWidgetAt(60, 2, true, nullptr), cellB);
    EXPECT_EQ(row.getWidgetAt(10, 28, true, nullptr), cellA);
    row.flags &= ~QVWidget::kClampChildHitY;
    // Without the flag the strip above the cells belongs to no child, and the row itself is not
    // offered as the answer.
    EXPECT_EQ(row.getWidgetAt(60, 2, true, nullptr), nullptr);

    // A dying parent answers nothing.
    over->flags |= QVWidget::kDying;
    EXPECT_EQ(over->getWidgetAt(15, 15, true, nullptr), nullptr);
    over->flags &= ~QVWidget::kDying;
}

TEST_F(WidgetHitTest, ARotatedChildIsHitOnlyInsideItsRectangle) {
    QVWidget root;
    root.setRect({0, 0, 200, 200});
    QVWidget* bar = add(root, {50, 90, 100, 20}); // centre (100, 100)
    RenderTransform t;
    t.rotation = 90.0f;
    // The upright bar covers about x 90 to 110 and y 50 to 150. (100, 60) lies outside the
    // unrotated rectangle but hits, and (60, 100) lies inside it but misses, so the point must be
    // mapped back through the transform first.
    bar->setRenderTransform(t);
    // Rotated by 90 degrees about its centre the bar stands upright.
    EXPECT_EQ(root.getWidgetAt(100, 60, true, nullptr), bar);
    EXPECT_EQ(root.getWidgetAt(100, 140, true, nullptr), bar);
    EXPECT_EQ(root.getWidgetAt(60, 100, true, nullptr), nullptr);
    EXPECT_EQ(root.getWidgetAt(140, 100, true, nullptr), nullptr);
}

// Gives a fixed cursor kind, so the number that comes back shows which widget in the chain
// answered.
class CursorWidget : public QVWidget {
public:
    explicit CursorWidget(int32_t k) : kind(k) {}
    CursorInfo getCursor() override { return {kind, nullptr}; }
    int32_t kind;
};

TEST_F(WidgetHitTest, CursorsResolveThroughInheritingWidgetsAndHaveTheirNames) {
    CursorWidget parent(10);
    CursorWidget child(5);
    parent.insertChild(&child, 0, nullptr, 0);
    EXPECT_EQ(QVWidget::resolveCursor(&child).kind, 5);
    child.flags2 |= QVWidget::kInheritCursor;
    EXPECT_EQ(QVWidget::resolveCursor(&child).kind, 10);
    parent.flags2 |= QVWidget::kInheritCursor;
    // When every widget up to the top inherits, nobody is left to answer and the kind falls back
    // to 0, named "default" below.
    EXPECT_EQ(QVWidget::resolveCursor(&child).kind, 0);
    // Both widgets are on the stack, so the parent must let go of the child before either is
    // destroyed.
    parent.removeChild(&child, 0);

    // The position in this list is the cursor kind, so the order is part of the contract: kind 5
    // is "pointer" and kind 10 is "text".
    const char* expected[36] = {
        "default",     "auto",       "none",       "context-menu", "help",        "pointer",
        "progress",    "wait",       "cell",       "crosshair",    "text",        "vertical-text",
        "alias",       "copy",       "move",       "no-drop",      "not-allowed", "grab",
        "grabbing",    "e-resize",   "n-resize",   "ne-resize",    "nw-resize",   "s-resize",
        "se-resize",   "sw-resize",  "w-resize",   "ew-resize",    "ns-resize",   "nesw-resize",
        "nwse-resize", "col-resize", "row-resize", "all-scroll",   "zoom-in",     "zoom-out"};
    for (int i = 0; i < 36; ++i) EXPECT_STREQ(cursorKindName(i), expected[i]) << i;
    // One past each end gives null instead of reading outside the table.
    EXPECT_EQ(cursorKindName(36), nullptr);
    EXPECT_EQ(cursorKindName(-1), nullptr);
}

TEST_F(WidgetHitTest, TooltipsAreKeptOutsideTheWidget) {
    TooltipStore& store = TooltipStore::process();
    // The store is shared by the whole process and may already hold entries, so the test compares
    // with this count and not with 0.
    const size_t before = store.count();
    QVWidget plain;
    QVWidget::setTooltip(&plain, jx::ImmutableString()); // nothing to remove
    EXPECT_FALSE(plain.flags2 & QVWidget::kHasTooltip);
    EXPECT_EQ(store.count(), before);
    {
        QVWidget w;
        QVWidget::setTooltip(&w, "first");
        // Replaces the first text under the same widget, which is why the count rises by one and
        // not by two.
        QVWidget::setTooltip(&w, "second");
        jx::ImmutableString out;
        EXPECT_TRUE(w.getTooltipText(out));
        EXPECT_EQ(out.sv(), "second");
        EXPECT_EQ(store.count(), before + 1);
    }
    // The destroyed widget's entry is gone.
    EXPECT_EQ(store.count(), before);
    jx::ImmutableString out;
    EXPECT_FALSE(plain.getTooltipText(out));
}

TEST(TooltipTable, GrowsAtThreeQuartersAndDeletesByBackwardShift) {
    jx::OpenHashTableT<uint16_t> table(256);
    // Fills 192 of 256 slots with keys 64 apart, all different and none of them 0.
    for (uint64_t k = 0; k < 192; ++k) ASSERT_TRUE(table.insert(k * 64 + 8, uint16_t(k)));
    EXPECT_EQ(table.capacity(), 256u); // 192 = 3/4 reached, the next insert rebuilds first
    // 5000 is beyond the 192 numbers used above, so this is a new key and needs a slot of its own.
    ASSERT_TRUE(table.insert(5000 * 64 + 8, 999));
    EXPECT_EQ(table.capacity(), 512u);
    // Growing changes the slot of many keys, since the position depends on the capacity; each one
    // must be found again with its value.
    for (uint64_t k = 0; k < 192; ++k) EXPECT_EQ(table.findValue(k * 64 + 8), uint16_t(k));

    // Keys sharing a home slot sit in a run; removing the first keeps the others found.
    jx::OpenHashTableT<uint16_t> small(16);
    std::vector<uint64_t> same;
    // The home slot is the hash modulo the capacity of 16. The loop collects three keys that share
    // it, and its upper limit keeps it from running on if the hash never repeats a slot.
    const uint64_t home = jx::OpenHashTableT<uint16_t>::hash(1) % 16;
    for (uint64_t k = 1; same.size() < 3 && k < 100000; ++k)
        if (jx::OpenHashTableT<uint16_t>::hash(k) % 16 == home) same.push_back(k);
    ASSERT_EQ(same.size(), 3u);
    for (size_t i = 0; i < same.size(); ++i) ASSERT_TRUE(small.insert(same[i], uint16_t(i)));
    // remove takes a slot number, not a key, so the key is looked up first. Simply emptying the
    // home slot would end the search for the other two keys there, so the entries behind it have
    // to move up.
    ASSERT_TRUE(small.remove(uint64_t(small.findSlot(same[0]))));
    EXPECT_EQ(small.findValue(same[1]), 1);
    EXPECT_EQ(small.findValue(same[2]), 2);
    // The run moved back: the home slot holds the second key now.
    EXPECT_EQ(small.keyAt(home), same[1]);
    EXPECT_EQ(small.count(), 2u);
}

} // namespace
} // namespace qv::test
