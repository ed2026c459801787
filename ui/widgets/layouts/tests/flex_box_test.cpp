// The flex box: line resolution, justification, cross alignment, wrapping,
// ordering, the measurement and the item value.
#include <gtest/gtest.h>

#include <random>

#include "layout_test_widgets.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/layouts/flex_box.h"

namespace qv::test {
namespace {

// Checks the flex box at three levels. The FlexLine tests feed bare FlexItem arrays to the length
// and justification functions, with ItemSpec as a short way to write an item. The FlexBoxTest
// cases build a real box from fixed-size children, lay it out and compare the child rectangles,
// which come in child order whatever the visual order. Others look at the item values kept with a
// child and at the box's own measurement, and a last one runs random boxes against general rules
// instead of exact numbers.
struct ItemSpec {
    int32_t base;
    float grow = 0, shrink = 1;
    int32_t mn = 0, mx = kUnlimitedSize;
};

// Copies each spec into a FlexItem, lets resolveFlexLengths fill in mainSize, and returns those
// sizes in the order of the specs.
std::vector<int32_t> resolve(std::vector<ItemSpec> specs, int32_t available, int32_t gap = 0) {
    std::vector<FlexItem> items;
    for (const ItemSpec& s : specs) {
        FlexItem it;
        it.baseSize = s.base;
        it.grow = s.grow;
        it.shrink = s.shrink;
        it.mainMin = s.mn;
        it.mainMax = s.mx;
        items.push_back(it);
    }
    resolveFlexLengths(items.data(), uint32_t(items.size()), available, gap);
    std::vector<int32_t> out;
    for (auto& it : items) out.push_back(it.mainSize);
    return out;
}

// The expected sizes can be worked out by hand. Three items of 100 in 250 lose 50, or 16 each with
// the rest taken from the last: 84, 84, 82. With a minimum of 90 on the middle one, the others
// share 160 as 80 each. With a maximum of 10 in 90, the others share 80 as 40 each. In 11 with one
// item held at 2, the remaining 9 splits as 4 and 5.
TEST(FlexLine, ResolvesLengthsByTheShrinkAndGrowRules) {
    struct Case {
        // More than a label for failures: the loop below compares it to choose the gap, so
        // renaming the gap case means changing both places.
        const char* what;
        std::vector<ItemSpec> items;
        int32_t available;
        std::vector<int32_t> expected;
    } cases[] = {
        {"shrink: the rounding excess comes off the last", {{100}, {100}, {100}}, 250, {84, 84, 82}},
        {"a frozen minimum leaves the weight sum", {{100}, {100, 0, 1, 90}, {100}}, 250, {80, 90, 80}},
        {"grow: the remainder goes to the last growable", {{0, 1}, {0, 1}, {0, 1}}, 10, {3, 3, 4}},
        {"a frozen maximum leaves the grow sum", {{0, 1}, {0, 1, 1, 0, 10}, {0, 1}}, 90, {40, 10, 40}},
        {"a frozen item gets none of the leftover", {{0, 1}, {0, 1}, {0, 1, 1, 0, 2}}, 11, {4, 5, 2}},
        {"no growable items keep their bases", {{20}, {30}}, 100, {20, 30}},
        {"overflow without shrinkable items", {{200, 0, 0}, {200, 0, 0}}, 100, {200, 200}},
        {"gaps count as used space", {{0, 1}, {0, 1}}, 30, {10, 10}},
    };
    for (const Case& c : cases) {
        // Only the gap case uses a gap. Its 10 pixels leave 20 of the 30, hence 10 for each item;
        // with no gap they would get 15.
        const int32_t gap = std::string(c.what) == "gaps count as used space" ? 10 : 0;
        EXPECT_EQ(resolve(c.items, c.available, gap), c.expected) << c.what;
    }
}

// Each line has 10 free pixels. Space-around with three items gives each 10 / 3 = 3, so half of
// it, 1, goes in front and the step is the gap 4 plus 3 = 7. Space-evenly divides by four slots,
// giving 2 and 2, and space-between by two, giving 5. A single item under space-between stays at
// 0, and the unknown value 7 packs at the start.
TEST(FlexLine, JustifiesByOffsetAndStep) {
    struct Case {
        int32_t justify, count, gap;
        int32_t offset, step;
    } cases[] = {
        {QVFlexBox::kJustifyStart, 3, 2, 0, 2},        {QVFlexBox::kJustifyCenter, 3, 0, 5, 0},
        {QVFlexBox::kJustifyEnd, 3, 0, 10, 0},         {QVFlexBox::kJustifySpaceBetween, 1, 0, 0, 0},
        {QVFlexBox::kJustifySpaceBetween, 3, 0, 0, 5}, {QVFlexBox::kJustifySpaceAround, 3, 4, 1, 7},
        {QVFlexBox::kJustifySpaceEvenly, 3, 0, 2, 2},  {7, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<FlexItem> items(size_t(c.count));
        for (auto& it : items) it.mainSize = 10;
        // Free space 10 after the items and their gaps.
        const int32_t available = 10 * c.count + c.gap * (c.count - 1) + 10;
        justifyFlexLine(items.data(), uint32_t(c.count), available, c.gap, c.justify);
        EXPECT_EQ(items[0].mainPos, c.offset) << c.justify << "/" << c.count;
        if (c.count > 1) {
            // Taking off the item's own 10 pixels leaves the distance between two items, the gap
            // included. A line of one item has no such distance, hence the check on the count.
            EXPECT_EQ(items[1].mainPos - items[0].mainPos - 10, c.step) << c.justify;
        }
    }
}

// `scoped` is declared before `box`, so the widget context exists before the box is built and is
// destroyed after it. Tests call layout() repeatedly with changed settings.
class FlexBoxTest : public ::testing::Test {
protected:
    ScopedWidgetContext scoped;
    QVFlexBox box;
    // New children go to the end, so the index of a rectangle in layout() equals the order of the
    // add() calls. The returned pointer lets a test set item values on the child.
    FixedChild* add(int32_t w, int32_t h, int32_t minW = 0, int32_t maxW = kUnlimitedSize) {
        auto* c = new FixedChild(w, h, minW, maxW);
        box.insertChild(c, 0, nullptr, 0);
        return c;
    }
    // The box is marked for layout between setting its rectangle and laying it out, so that a
    // second call at the same size takes up changed settings. The sizes are narrowed to uint16_t
    // and must lie within 0..65535.
    std::vector<jx::Rect> layout(int32_t w, int32_t h) {
        box.setRect({0, 0, w, h});
        box.invalidateLayout(3, false);
        box.layoutAtSize({uint16_t(w), uint16_t(h)});
        return childRects(box);
    }
};

TEST_F(FlexBoxTest, WrapsLinesAndStretchesThemOverTheCrossSpace) {
    box.setWrap(QVFlexBox::kWrap);
    box.setMainGap(10);
    box.setCrossGap(10);
    for (int i = 0; i < 8; ++i) add(100, 50);
    setFlexGrow(box.lastChild(), 1);
    const auto r = layout(350, 200);
    EXPECT_EQ(r[0], (jx::Rect{0, 0, 100, 60}));
    EXPECT_EQ(r[3], (jx::Rect{0, 70, 100, 60}));
    EXPECT_EQ(r[7], (jx::Rect{110, 140, 240, 60}));
    // At 460 four items fit, as they take 430, so there are two lines. The last item starts at 330
    // and grows to 130.
    const auto wide = layout(460, 200);
    EXPECT_EQ(wide[3].y, 0);
    EXPECT_EQ(wide[4].y, wide[7].y);
    EXPECT_EQ(wide[7].width, 130) << "the last line grows its last item";
}

TEST_F(FlexBoxTest, WrappingEdgeCases) {
    box.setWrap(QVFlexBox::kWrap);
    box.setAlignContent(QVFlexBox::kContentStart);
    add(50, 10);
    add(300, 20);
    add(50, 30);
    // 50 and 300 do not fit together in 200, and nothing fits beside the 300, so each item has its
    // own line, of height 10, 20 and 30.
    auto r = layout(200, 100);
    EXPECT_EQ(r[0], (jx::Rect{0, 0, 50, 10})) << "the wide item stands alone";
    EXPECT_EQ(r[1], (jx::Rect{0, 10, 200, 20})) << "and shrinks to the line";
    EXPECT_EQ(r[2], (jx::Rect{0, 30, 50, 30}));
    box.setWrap(QVFlexBox::kWrapReverse);
    r = layout(200, 100);
    // The lines are stacked in reverse: the 30 high one first, then the 20 high one at 30 and the
    // 10 high one at 50.
    EXPECT_EQ(r[2].y, 0) << "the last line at the cross start";
    EXPECT_EQ(r[1].y, 30);
    EXPECT_EQ(r[0].y, 50);
    // Stretch shares 7 free pixels over three lines as 3, 2, 2.
    box.setWrap(QVFlexBox::kWrap);
    box.setAlignContent(QVFlexBox::kContentStretch);
    r = layout(200, 67);
    // The heights become 10 + 3, 20 + 2 and 30 + 2, which puts the lines at 0, 13 and 35 and uses
    // up all 67 pixels.
    EXPECT_EQ(r[0].height, 13);
    EXPECT_EQ(r[1], (jx::Rect{0, 13, 200, 22}));
    EXPECT_EQ(r[2], (jx::Rect{0, 35, 50, 32}));
}

TEST_F(FlexBoxTest, CrossAlignmentDirectionAndGaps) {
    auto* a = add(40, 10);
    auto* b = add(40, 10, 0, kUnlimitedSize);
    // Set below the box height of 50, so that the result shows whether stretching obeys it.
    b->content.maxHeight = 20;
    box.setAlignItems(QVFlexBox::kItemsCenter);
    setFlexAlignSelf(b, 1); // stretch
    auto r = layout(200, 50);
    EXPECT_EQ(r[0], (jx::Rect{0, 20, 40, 10}));
    EXPECT_EQ(r[1], (jx::Rect{40, 0, 40, 50})) << "stretch ignores the maximum cross size";
    box.setDirection(QVFlexBox::kRowReverse);
    r = layout(200, 50);
    // Row-reverse counts from the right edge: 200 - 40 = 160 for the first item, then 40 less for
    // the second.
    EXPECT_EQ(r[0].x, 160) << "the first item at the end";
    EXPECT_EQ(r[1].x, 120);
    box.setDirection(QVFlexBox::kColumn);
    setFlexAlignSelf(b, 4); // end
    box.setAlignItems(QVFlexBox::kItemsStart);
    // In a column the cross axis is horizontal, so end alignment puts the second item at 100 - 40
    // = 60, while its y of 10 follows from the first item's height.
    r = layout(100, 200);
    EXPECT_EQ(r[0], (jx::Rect{0, 0, 40, 10}));
    EXPECT_EQ(r[1], (jx::Rect{60, 10, 40, 10}));
    // Gaps follow the DPI, rounded half away from zero.
    box.setDirection(QVFlexBox::kRow);
    box.setMainGap(5);
    box.setScale(1.5f, true);
    r = layout(200, 50);
    // 5 * 1.5 = 7.5 becomes 8. The negative case below tells the rounding apart from plain
    // rounding up at a half, which would turn -7.5 into -7.
    EXPECT_EQ(r[1].x - r[0].x - r[0].width, 8);
    EXPECT_EQ(scaleLayoutGap(-5, 1.5f), -8);
    EXPECT_EQ(scaleLayoutGap(3, 1.5f), 5);
    (void)a;
}

TEST_F(FlexBoxTest, OrderPlacesWithoutReorderingTheChildren) {
    auto* a = add(10, 10);
    auto* b = add(20, 10);
    auto* c = add(30, 10);
    setFlexOrder(c, -1);
    setFlexOrder(a, 1);
    // The orders are 1, 0 and -1 for a, b and c, so c comes first at 0, b after its 30 pixels, and
    // a after another 20. The rectangles are still indexed by child.
    const auto r = layout(200, 10);
    EXPECT_EQ(r[2].x, 0);
    EXPECT_EQ(r[1].x, 30);
    EXPECT_EQ(r[0].x, 50);
    EXPECT_EQ(box.firstChild(), a);
    // Orders saturate at -2048..2047 and do not wrap around.
    setFlexOrder(b, 5000);
    EXPECT_EQ(getFlexOrder(b), 2047);
    setFlexOrder(b, -5000);
    EXPECT_EQ(getFlexOrder(b), -2048);
    // Equal orders keep child order.
    setFlexOrder(a, 3);
    setFlexOrder(b, 3);
    setFlexOrder(c, 3);
    // With equal orders the widths 10, 20 and 30 put the items at 0, 10 and 30.
    const auto same = layout(200, 10);
    EXPECT_EQ(same[0].x, 0);
    EXPECT_EQ(same[1].x, 10);
    EXPECT_EQ(same[2].x, 30);
}

TEST_F(FlexBoxTest, ItemValueDefaultsAndReadding) {
    // A widget without a parent can hold item values too, which shows that they are kept with the
    // widget and not in the box.
    QVWidget loose;
    EXPECT_EQ(getFlexShrink(&loose), 1.0f);
    EXPECT_EQ(getFlexBasis(&loose), -1);
    // Grow values are limited at both ends: 300 reads back as 255.98828125, which is 65533 / 256,
    // while a negative number or a NaN reads back as 0.
    setFlexGrow(&loose, 300);
    EXPECT_EQ(getFlexGrow(&loose), 255.98828125f);
    setFlexGrow(&loose, -1);
    EXPECT_EQ(getFlexGrow(&loose), 0.0f);
    setFlexGrow(&loose, std::nanf(""));
    EXPECT_EQ(getFlexGrow(&loose), 0.0f);
    loose.parentData.setDouble(3.0);
    EXPECT_EQ(getFlexShrink(&loose), 1.0f) << "a word that is no 64-bit integer reads as the defaults";

    auto* c = add(10, 10);
    setFlexGrow(c, 2);
    // The basis is not clamped but keeps its low 16 bits: 70000 - 65536 = 4464.
    setFlexBasis(c, 70000);
    EXPECT_EQ(getFlexBasis(c), int16_t(70000 & 0xFFFF));
    // Removal clears the item value, so the grow of 2 set above is gone. The integer 0 stored by
    // hand next checks that insertion sets the defaults again whatever the child carries, shrink 1
    // included.
    box.removeChild(c, 0);
    EXPECT_TRUE(c->parentData.isNone());
    c->parentData.setInt64(0);
    box.insertChild(c, 0, nullptr, 0);
    EXPECT_EQ(getFlexGrow(c), 0.0f) << "re-added: defaults again";
    EXPECT_EQ(getFlexShrink(c), 1.0f);
    // Child setters lay the box out again.
    layout(100, 10);
    EXPECT_FALSE(box.layoutPending());
    // The setter has to reach the parent box through the child; with no pending layout the new
    // value would not show.
    setFlexGrow(c, 1);
    EXPECT_TRUE(box.layoutPending());
}

TEST_F(FlexBoxTest, MeasuresItsChildren) {
    PreferredSize ps;
    box.calculateContentPreferredSize(ps, {});
    EXPECT_EQ(ps, (PreferredSize{0, 0, kUnlimitedSize, 0, 0, 0, 0})) << "an empty box";
    box.setMainGap(10);
    add(100, 20, 30);
    add(50, 40, 20);
    // In one row the widths add up with the gap: minimum 30 + 20 + 10 = 60, preferred 100 + 50 +
    // 10 = 160. The height is that of the tallest child, 40.
    box.calculateContentPreferredSize(ps, {});
    EXPECT_EQ(ps, (PreferredSize{60, 160, kUnlimitedSize, 0, 40, kUnlimitedSize, 0}));
    box.setWrap(QVFlexBox::kWrap);
    box.calculateContentPreferredSize(ps, {});
    // A wrapping box can give each child its own line, so it only needs the larger minimum, 30,
    // and no gap. Its sizeDependency changes from 0 to 2.
    EXPECT_EQ(ps.minWidth, 30) << "the largest minimum when wrapping";
    EXPECT_EQ(ps.sizeDependency, 2);
}

TEST_F(FlexBoxTest, AWrappingMeasurementRemeasuresLinesAtTheirWidths) {
    box.setWrap(QVFlexBox::kWrap);
    box.setCrossGap(5);
    for (int i = 0; i < 2; ++i) {
        auto* t = new WrappingText;
        box.insertChild(t, 0, nullptr, 0);
        // Two items of 100 exceed the width of 150 used below, which forces the second onto its
        // own line.
        setFlexBasis(t, 100);
    }
    PreferredSize ps;
    box.calculateContentPreferredSize(ps, {150, kUnconstrained});
    // Two lines, each a text at width 100: 10 rows of 10 pixels.
    EXPECT_EQ(ps.prefHeight, 100 + 5 + 100);
    // A bounded box without wrapping measures each item at its resolved width.
    box.setWrap(QVFlexBox::kNoWrap);
    // Without wrapping both items shrink from 100 to 50. Half the width doubles the 10 rows to 20,
    // hence 200 pixels.
    box.calculateContentPreferredSize(ps, {100, kUnconstrained});
    EXPECT_EQ(ps.prefHeight, 200) << "each text at 50 wide";
}

TEST_F(FlexBoxTest, RandomBoxesKeepChildrenInsideWithoutOverlaps) {
    // The fixed seed gives the same boxes on every run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 rng(52);
    for (int round = 0; round < 200; ++round) {
        box.deleteAllChildren();
        const int32_t width = 50 + int32_t(rng() % 400);
        const int n = 1 + int(rng() % 20);
        int32_t height = 0;
        for (int i = 0; i < n; ++i) {
            const int32_t h = 1 + int32_t(rng() % 40);
            // The 3 matches the cross gap set below. Even with each item on a line of its own, the
            // lines and their gaps fit into this height, so an overflow points to the layout and
            // not to the test data.
            height += h + 3;
            // The width stays within 1..width, so a single item fits on a line without shrinking.
            auto* c = add(1 + int32_t(rng() % width), h);
            setFlexGrow(c, float(rng() % 3));
            setFlexOrder(c, int32_t(rng() % 5) - 2);
        }
        // About one round in three wraps in reverse. Every setting the loop uses is set anew, so
        // no round depends on the one before.
        box.setWrap(int32_t(rng() % 3) == 0 ? QVFlexBox::kWrapReverse : QVFlexBox::kWrap);
        box.setJustifyContent(int32_t(rng() % 6));
        box.setAlignContent(int32_t(rng() % 6));
        box.setAlignItems(int32_t(rng() % 4));
        box.setMainGap(int32_t(rng() % 4));
        box.setCrossGap(3);
        box.setDirection(int32_t(rng() % 2));
        const auto r = layout(width, height);
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_GE(r[i].x, 0) << round;
            EXPECT_GE(r[i].y, 0) << round;
            EXPECT_LE(r[i].x + r[i].width, width) << round;
            EXPECT_LE(r[i].y + r[i].height, height) << round;
            // Compares each rectangle with the earlier ones only, which covers every pair once.
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(r[i].intersects(r[j])) << round << " " << i << " " << j;
        }
    }
}

} // namespace
} // namespace qv::test
