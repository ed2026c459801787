/*
 * Drives a text selection area through simulated pointer events and shortcuts, and checks its
 * registration and its child list. The pointer cases share a fixture with two text sources and a
 * background box between them: a press picks the start of the selection, moves extend it across
 * the sources, and a release either keeps it or, when it is empty, passes a click to the pressed
 * widget. The state on the area and the range on each source are checked between these steps, so
 * the order of press, move and release matters. The remaining cases need no pointer and create the
 * area directly or through the factory registry.
 */
#include "ui/text/text_select_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "text_select_support.h"
#include "ui/core/widget_array_based.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_base.h"
#include "ui/text/label.h"

namespace qv {
namespace {

using test::SourceWidget;

// A background box (flag 0x10, as box layouts carry) that counts its clicks.
class ClickBox : public QVWidget {
public:
    // The option flag makes a press on this box start a selection; a press on a widget without it,
    // such as the area itself, does not.
    ClickBox() { flags2 |= kSubclassOption; }
    bool onEvent(WidgetEvent& e) override {
        if (e.type != kEventClick) return QVWidget::onEvent(e);
        ++clicks;
        return true;
    }
    int32_t clicks = 0;
};

// Source A (y 0..20), a background box (20..40), source B (40..60).
class SelectAreaPointer : public ::testing::Test {
protected:
    void SetUp() override {
        // The context keeps a pointer to the member, so a test that changes frame later changes
        // the frame time the area sees.
        scope.context.frameDeltaSource = &frame;
        area = std::make_unique<QVTextSelectArea>();
        area->setRect({0, 0, 200, 300});
        a = add(new SourceWidget("alpha text"), 0);
        box = add(new ClickBox(), 20);
        b = add(new SourceWidget("bravo"), 40);
        a->setArea(area.get());
        b->setArea(area.get());
        area->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                // The target is compared so that a click meant for a child is not counted as the
                // area's own.
                if (e.type == kEventClick && e.target == area.get()) ++areaClicks;
                return false;
            },
            this);
    }
    template <class W> W* add(W* w, int32_t y) {
        area->insertChild(w, 0, nullptr, 0);
        w->setRect({0, y, 100, 20});
        return w;
    }
    void press(int32_t x, int32_t y, int32_t modifiers = 0) {
        // The first 1 is the button and the last argument marks touch; the test of refused presses
        // varies just these two.
        area->invokePointerDown({x, y}, 1, 1, modifiers, false);
    }
    void move(int32_t x, int32_t y) { area->handlePointerMove({x, y}, 0, false); }
    void release(int32_t x, int32_t y) { area->handlePointerUp({x, y}, 1, 0, false); }

    // Declared before the area so that the widget context is destroyed after it.
    ScopedWidgetContext scope;
    double frame = 1.0 / 60.0;
    test::MemoryClipboard clipboard;
    std::unique_ptr<QVTextSelectArea> area;
    SourceWidget* a = nullptr;
    SourceWidget* b = nullptr;
    ClickBox* box = nullptr;
    int32_t areaClicks = 0;
};

// The box holds no text, so the start falls back to the source above it, at position 10, the
// length of "alpha text".
TEST_F(SelectAreaPointer, PressOnBackgroundStartsInThePrecedingSource) {
    press(5, 30);
    EXPECT_TRUE(area->dragging);
    EXPECT_EQ(area->startSource, a);
    EXPECT_EQ(area->startPos, 10) << "below A's row: its end";
    EXPECT_EQ(QVWidget::getCapturedWidget(), area.get()) << "the press was replayed on the area";
    move(3, 45);
    EXPECT_EQ(area->endSource, b);
    EXPECT_EQ(b->sel, std::make_pair(0, 3));
    release(3, 45);
    EXPECT_FALSE(area->dragging);
    // The range in A runs from 10 to 10 and adds nothing, but the line break between the two
    // sources is still there.
    EXPECT_EQ(area->getSelectedText().sv(), "\nbra");
    EXPECT_EQ(box->clicks, 0) << "released far from the box";
}

// The area takes the press away from the box, so on a release without movement it has to deliver
// the click itself, exactly once.
TEST_F(SelectAreaPointer, ReleaseWithoutMovingClicksThePressedWidgetOnce) {
    press(5, 30);
    release(5, 30);
    EXPECT_EQ(box->clicks, 1);
    EXPECT_EQ(areaClicks, 0) << "the framework's own click of the release is cancelled";
    EXPECT_FALSE(area->hasSelection());
    EXPECT_EQ(area->startSource, nullptr) << "an empty selection is cleared";
}

TEST_F(SelectAreaPointer, SourceHandsItsPressOverAndShiftExtends) {
    press(2, 5);
    EXPECT_TRUE(a->handedOver);
    move(6, 5);
    release(6, 5);
    // Positions 2 to 6 of "alpha text", with the end excluded, are "pha ".
    EXPECT_EQ(area->getSelectedText().sv(), "pha ");
    // Shift keeps the old start at position 2 in A and only moves the end. A is then selected up
    // to its end at 10 and B up to 3.
    press(3, 45, kModShift);
    EXPECT_TRUE(b->handedOver);
    release(3, 45);
    EXPECT_EQ(a->sel, std::make_pair(2, 10));
    EXPECT_EQ(b->sel, std::make_pair(0, 3));
    EXPECT_EQ(area->getSelectedText().sv(), "pha text\nbra");
    const char* copyId = "copy";
    WidgetEvent shortcut(kEventShortcut);
    shortcut.refId = QVID(copyId).value;
    // The shortcut arrives with a source as its target, yet the copied text spans both sources.
    shortcut.target = b;
    EXPECT_TRUE(area->handleEvent(shortcut));
    EXPECT_EQ(clipboard.text, "pha text\nbra");
}

// The drag runs from B up to A, but each source still gets its range from low to high and the text
// comes out in reading order: A from 4 to 10, then B from 0 to 3.
TEST_F(SelectAreaPointer, DragBackwardAboveTheStart) {
    press(3, 45);
    move(4, 5);
    EXPECT_TRUE(area->backward);
    EXPECT_EQ(b->sel, std::make_pair(0, 3));
    EXPECT_EQ(a->sel, std::make_pair(4, 10));
    release(4, 5);
    EXPECT_EQ(area->getSelectedText().sv(), "a text\nbra");
}

TEST_F(SelectAreaPointer, PressesTheAreaDoesNotTake) {
    area->invokePointerDown({150, 200}, 1, 1, 0, false); // the area itself: no flag 0x10
    EXPECT_FALSE(area->dragging);
    release(150, 200);
    area->invokePointerDown({5, 30}, 3, 1, 0, false); // another button
    EXPECT_FALSE(area->dragging);
    area->handlePointerUp({5, 30}, 3, 0, false);
    area->invokePointerDown({5, 30}, 1, 1, 0, true); // touch
    EXPECT_FALSE(area->dragging);
}

TEST_F(SelectAreaPointer, ShortcutSelectAll) {
    WidgetEvent e(kEventShortcut);
    e.refId = QVID("selectall").value;
    // The target holds no text itself; selecting everything still covers both sources, and the box
    // between them adds neither text nor an extra line.
    e.target = box;
    EXPECT_TRUE(area->handleEvent(e));
    EXPECT_EQ(area->getSelectedText().sv(), "alpha text\nbravo");
}

TEST_F(SelectAreaPointer, DragStepEndsWhenTheSourcesLeave) {
    press(2, 5);
    move(6, 5);
    area->pushActive(true);
    ASSERT_EQ(innermostOpenTextSelectArea(), area.get());
    // Only A leaves, but both ends of the selection lie in it, so the next drag step has nothing
    // to hold on to and must end the drag. It also has to take the area off the list of open ones,
    // although B is still attached.
    a->leaveArea();
    area->updateDragSelection();
    EXPECT_FALSE(area->dragging);
    EXPECT_EQ(innermostOpenTextSelectArea(), nullptr);
    EXPECT_EQ(area->getCursor().kind, QVWidget().getCursor().kind);
}

TEST_F(SelectAreaPointer, TextCursorWhileDragging) {
    press(5, 30);
    EXPECT_EQ(area->getCursor().kind, 10);
}

struct SpeedCase {
    int32_t pos, min, max, dpi, speed;
};

// The speed is 50 * (d / 48)^2 for a distance d outside the range, scaled to 96 dpi. At 148, d is
// 48 and gives 50; at 196, d is 96 and gives 200; at 172 with 144 dpi, 72 pixels scale back to 48
// and give 50. One pixel outside still moves by 1, the sign tells the side, and both limits count
// as inside.
TEST_F(SelectAreaPointer, AutoScrollSpeedGrowsWithTheSquareOfTheDistance) {
    const SpeedCase cases[] = {
        {148, 0, 100, 96, 50}, {101, 0, 100, 96, 1}, {-48, 0, 100, 96, -50}, {-1, 0, 100, 96, -1},
        {50, 0, 100, 96, 0},   {100, 0, 100, 96, 0}, {172, 0, 100, 144, 50}, {196, 0, 100, 96, 200},
    };
    for (const SpeedCase& c : cases)
        EXPECT_EQ(area->autoScrollSpeed(c.pos, c.min, c.max, c.dpi), c.speed) << c.pos << " " << c.dpi;
    frame = 1.0 / 30.0;
    // A frame twice as long moves twice as far: 50 at 60 frames a second and 100 at 30 are both
    // 3000 a second.
    EXPECT_EQ(area->autoScrollSpeed(148, 0, 100, 96), 100) << "frame-rate independent";
}

TEST(SelectAreaWidget, PreferredSizeWithoutChildren) {
    ScopedWidgetContext scope;
    QVTextSelectArea area;
    PreferredSize s;
    area.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.prefWidth, 100);
    EXPECT_EQ(s.prefHeight, 100);
    EXPECT_EQ(s.minWidth, 0);
    EXPECT_EQ(s.maxWidth, 10000);
    // The preferred size follows the scale, 100 * 1.5 = 150.
    area.scale = 1.5f;
    area.calculateContentPreferredSize(s, {});
    EXPECT_EQ(s.prefWidth, 150);
    EXPECT_EQ(s.prefHeight, 150);
    EXPECT_EQ(area.getGravity(), 15u);
}

TEST(SelectAreaWidget, TableRegistrationAndInterface) {
    ScopedWidgetContext scope;
    PropertyTable* table = textSelectAreaPropertyTable();
    const auto& own = table->ownProperties();
    ASSERT_FALSE(own.empty());
    // Taken as the last own property, so one registered after it would make this fail.
    EXPECT_EQ(own[own.size() - 1].property->key().sv(), "area-active");
    EXPECT_EQ(own[own.size() - 1].property->displayName().sv(), "Area Active");

    WidgetFactoryRegistry registry;
    registerTextSelectAreaClass(registry);
    const WidgetFactoryEntry* e = registry.findFactory("QVTextSelectArea");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 0);
    EXPECT_EQ(e->properties, table);
    QVWidget* w = e->create();
    EXPECT_TRUE(w->isOfTypeIdOrInterface(textSelectAreaInterfaceId()));
    auto* area = static_cast<TextSelectArea*>(w->queryInterface(textSelectAreaInterfaceId()));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getWidget(), w);
    EXPECT_TRUE(area->areaActive);
    PropertyContext at;
    at.initForWidget(w, nullptr, nullptr, 0);
    const PropertyBase* active = own[own.size() - 1].property;
    // The new area already has areaActive set, but without a declared default even that first
    // value does not count as the default.
    EXPECT_FALSE(active->isDefaultValue(at.withProperty(active, 0))) << "no declared default";
    // The caller owns the widget that create returns.
    delete w;
}

// The area carries the container mark 0x2 of the second flag word, which
// the child-array mirror shares: the tree's operations on its children
// must still treat it as a plain widget.
TEST(SelectAreaWidget, CarriesTheContainerMarkAndKeepsAPlainChildList) {
    ScopedWidgetContext scope;
    WidgetFactoryRegistry registry;
    registerTextSelectAreaClass(registry);
    std::unique_ptr<QVWidget> w(registry.findFactory("QVTextSelectArea")->create());
    EXPECT_EQ(w->flags2 & 0x2u, 0x2u);
    EXPECT_EQ(w->getGravity(), 15u);
    EXPECT_EQ(QVWidgetArrayBased::mirrorOf(w.get()), nullptr);
    auto children = [&] {
        std::vector<QVWidget*> out;
        for (QVWidget* c = w->firstChild(); c; c = c->nextSibling()) out.push_back(c);
        return out;
    };
    QVWidget *a = new QVWidget, *b = new QVWidget, *c = new QVWidget, *d = new QVWidget;
    w->insertChild(a, 0, nullptr, 0);
    w->insertChild(b, 0, nullptr, 0);
    // Inserted relative to a, so c lands directly after it and ahead of b, which was added
    // earlier.
    w->insertChild(c, 1, a, 0);
    EXPECT_EQ(children(), (std::vector<QVWidget*>{a, c, b}));
    w->replaceChild(d, b, 0);
    // A replaced or removed child is detached but not destroyed, so the test deletes b here and a
    // below. The c and d that remain go with deleteAllChildren.
    delete b;
    EXPECT_EQ(children(), (std::vector<QVWidget*>{a, c, d}));
    w->removeChild(a, 0);
    delete a;
    EXPECT_EQ(children(), (std::vector<QVWidget*>{c, d}));
    w->deleteAllChildren();
    EXPECT_TRUE(children().empty());
    EXPECT_EQ(w->flags2 & 0x2u, 0x2u) << "kept through the child updates";
}

TEST(SelectAreaWidget, TheTextLibrarysBatchRegistersInOrder) {
    WidgetFactoryRegistry registry;
    registerTextWidgetClasses(registry);
    std::vector<std::string_view> names;
    for (size_t i = 0; i < registry.entryCount(); ++i) names.push_back(registry.entryAt(i).name);
    const auto label = std::find(names.begin(), names.end(), "QVLabel");
    const auto area = std::find(names.begin(), names.end(), "QVTextSelectArea");
    ASSERT_NE(area, names.end());
    // Were QVLabel not registered, label would be the end iterator and this comparison would fail
    // too, so no separate check is needed.
    EXPECT_LT(label, area);
}

} // namespace
} // namespace qv
