// The menu buttons of one group: who hands over to whom with Left and Right
// and who counts as the same group for the pointer moving across a bar.
#include <gtest/gtest.h>

#include "ui/menus/menu_group.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// bar (group root): b1, b2 (hidden), hidden { b5 }, box { empty (a group
// root without members) }, b3, b4
struct Bar {
    Bar() {
        bar.setIsGroupRoot(true);
        empty->setIsGroupRoot(true);
        for (QVWidget*& b : buttons) b = button();
        add(&bar, buttons[0]);
        add(&bar, buttons[1]);
        add(&bar, hidden);
        add(hidden, buttons[4]);
        add(&bar, box);
        add(box, empty);
        add(&bar, buttons[2]);
        add(&bar, buttons[3]);
        buttons[1]->setVisibility(QVWidget::kInvisible);
        hidden->setVisibility(QVWidget::kInvisible);
    }
    static QVWidget* button() {
        auto* b = new QVWidget;
        b->groupId = QVID("menu_button");
        return b;
    }
    static void add(QVWidget* parent, QVWidget* child) { parent->insertChild(child, 0, nullptr, 0); }
    QVWidget* b(int i) const { return buttons[i - 1]; }

    QVWidget bar;
    QVWidget* hidden = new QVWidget;
    QVWidget* box = new QVWidget;
    QVWidget* empty = new QVWidget;
    QVWidget* buttons[5] = {};
};

class MenuGroupTest : public StandardWidgetsTest {};

TEST_F(MenuGroupTest, NeighboursFollowTheGroupWalksAndPassHiddenButtons) {
    Bar t;
    struct Case {
        int from;
        bool forward, wrap;
        int to; // 0: none
    };
    const Case cases[] = {
        {1, true, false, 3},  // b2 and b5 (in a hidden box) are passed over
        {3, true, false, 4},  // the next sibling
        {4, true, false, 0},  // the end of the bar
        {4, true, true, 1},   // wraps to the first
        {4, false, false, 3}, // the previous sibling
        {1, false, false, 0}, // the start of the bar
        {1, false, true, 4},  // wraps to the last
        // Walking back, a group root that is no sibling ends the walk.
        {3, false, false, 0},
        {3, false, true, 4},
    };
    for (const Case& c : cases) {
        QVWidget* got = neighbourInGroup(t.b(c.from), c.forward, c.wrap);
        EXPECT_EQ(got, c.to ? t.b(c.to) : nullptr)
            << "from b" << c.from << (c.forward ? " forward" : " back") << (c.wrap ? " wrapping" : "");
    }
}

TEST_F(MenuGroupTest, AButtonAloneAmongHiddenOnesHasNoNeighbour) {
    Bar t;
    for (int i : {3, 4}) t.b(i)->setVisibility(QVWidget::kInvisible);
    for (bool forward : {true, false}) {
        QVWidget* got = neighbourInGroup(t.b(1), forward, true);
        EXPECT_TRUE(got == nullptr || got == t.b(1)) << forward;
    }
    EXPECT_EQ(neighbourInGroup(&t.bar, true, true), nullptr) << "the bar is in no group";
}

TEST_F(MenuGroupTest, SameGroupNeedsTheIdTheScopeAndTheRoot) {
    Bar t;
    // inner: a group root of no group holding b6; own: a group root of the
    // buttons' group holding b7.
    auto* inner = new QVWidget;
    inner->setIsGroupRoot(true);
    auto* own = new QVWidget;
    own->setIsGroupRoot(true);
    own->groupId = QVID("menu_button");
    QVWidget* b6 = Bar::button();
    QVWidget* b7 = Bar::button();
    Bar::add(&t.bar, inner);
    Bar::add(inner, b6);
    Bar::add(&t.bar, own);
    Bar::add(own, b7);
    QVWidget* stray = Bar::button();
    struct Case {
        const QVWidget* a;
        const QVWidget* b;
        bool same;
    };
    const Case cases[] = {
        {t.b(1), t.b(4), true},   {t.b(1), t.b(2), true},
        {t.b(1), t.b(5), true},                        // hidden, still of the group
        {t.b(1), b6, false},                           // another group root
        {t.b(1), b7, false},                           // b7's group is its own root's
        {t.b(1), stray, false},                        // no common root
        {t.b(1), nullptr, false}, {inner, own, false}, // no group id
    };
    for (const Case& c : cases) EXPECT_EQ(inSameMenuGroup(c.a, c.b), c.same) << &c - cases;
    delete stray;
}

} // namespace
} // namespace qv::test
