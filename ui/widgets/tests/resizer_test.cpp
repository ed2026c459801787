// The corner grip that resizes a window.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/core/viewport_root.h"
#include "ui/widgets/resizer.h"
#include "ui/widgets/windows/window.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// A window whose own grip is a square (16 x 16 unless told) in its
// lower-right corner.
class GripWindow : public QVWindow {
public:
    void onResized(WidgetSize old) override {
        QVWindow::onResized(old);
        placeGrip();
    }
    void placeGrip() { resizer.setRect({getRect().width - grip, getRect().height - grip, grip, grip}); }
    int32_t grip = 16;
};

class ResizerTest : public StandardWidgetsTest {
protected:
    ResizerTest() {
        window = new GripWindow;
        grip = &window->resizer;
        panel->insertChild(window, 0, nullptr, 0);
        window->setRect({100, 100, 200, 150});
    }
    // A drag of the grip from inside its corner triangle.
    void drag(int32_t dx, int32_t dy) {
        press(292, 242);
        move(292 + dx / 2, 242 + dy / 2);
        move(292 + dx, 242 + dy);
        release(292 + dx, 242 + dy);
    }
    GripWindow* window = nullptr;
    QVResizer* grip = nullptr;
};

TEST_F(ResizerTest, IsStyledAsAResizer) {
    QVResizer grip;
    jx::ImmutableString name;
    QVID id;
    EXPECT_EQ(grip.getCssTypeName(name).sv(), "QVResizer");
    EXPECT_EQ(grip.getCssTypeId(id), QVID("QVResizer"));
}

TEST_F(ResizerTest, OnlyTheLowerRightTriangleTakesThePointer) {
    EXPECT_EQ(grip->getCursor().kind, QVResizer::kCursorSeResize);
    EXPECT_EQ(grip->hitTest({2, 2}, false), 0);
    EXPECT_EQ(grip->hitTest({10, 2}, false), 0); // 10 < 16 - 2 - 3
    EXPECT_NE(grip->hitTest({11, 2}, false), 0); // on the diagonal's far side
    EXPECT_NE(grip->hitTest({8, 8}, false), 0);
    EXPECT_NE(grip->hitTest({15, 15}, false), 0);
    EXPECT_FALSE(grip->flags2 & QVWidget::kParentBackground);
    // A press in the upper-left triangle leaves the window as it is.
    press(286, 236);
    move(330, 280);
    release(330, 280);
    EXPECT_EQ(window->getRect(), (jx::Rect{100, 100, 200, 150}));
}

TEST_F(ResizerTest, DragResizesKeepingThePositionAndMarksTheGesture) {
    drag(40, 30);
    EXPECT_EQ(window->getRect(), (jx::Rect{100, 100, 240, 180}));
    EXPECT_EQ(changesOf(grip), (std::vector<int>{1, 0}));
}

TEST_F(ResizerTest, NeverBelowTheMinimumSize) {
    const WidgetSize minimum = window->getMinimumSize();
    ASSERT_GT(minimum.width, 0);
    drag(-190, -140);
    EXPECT_EQ(window->getRect(), (jx::Rect{100, 100, minimum.width, minimum.height}));
}

TEST_F(ResizerTest, ResizesNothingWhileMaximisedOrDisabled) {
    // A grip larger than the window's border hit area, pressed where only
    // the grip reaches (the window's own border resizing stays out).
    window->grip = 32;
    window->placeGrip();
    auto dragInside = [this](int32_t dx, int32_t dy) {
        press(288, 238);
        move(288 + dx, 238 + dy);
        release(288 + dx, 238 + dy);
    };
    // Maximised: the window hides its grip and nothing resizes.
    window->setSetting(QVBaseWindow::kMaximised, true);
    window->placeGrip();
    EXPECT_NE(grip->getVisibility(), QVWidget::kVisible);
    dragInside(40, 30);
    EXPECT_EQ(window->getRect(), (jx::Rect{100, 100, 200, 150}));
    window->setSetting(QVBaseWindow::kMaximised, false);
    window->placeGrip(); // the chrome pass placed it at its own (empty) size
    // Shown but switched off: the grip takes the press and does nothing.
    grip->setEnabled(false);
    dragInside(40, 30);
    EXPECT_EQ(window->getRect(), (jx::Rect{100, 100, 200, 150}));
    EXPECT_EQ(changesOf(grip), (std::vector<int>{}));
    grip->setEnabled(true);
    dragInside(40, 30);
    EXPECT_EQ(window->getRect(), (jx::Rect{100, 100, 240, 180}));
    EXPECT_EQ(changesOf(grip), (std::vector<int>{1, 0}));
}

TEST_F(ResizerTest, DisablingMidResizeClosesTheGesture) {
    press(292, 242);
    move(302, 252);
    EXPECT_EQ(window->getRect().width, 210);
    grip->setEnabled(false);
    EXPECT_EQ(changesOf(grip), (std::vector<int>{1, 0}));
    move(322, 272);
    EXPECT_EQ(window->getRect().width, 210);
    release(322, 272);
    // Enabling again while nothing is captured sends nothing.
    grip->setEnabled(true);
    EXPECT_EQ(changesOf(grip), (std::vector<int>{1, 0}));
}

TEST_F(ResizerTest, APlatformWindowHandsTheResizeToThePlatform) {
    panel->removeChild(window, 0);
    root()->insertChild(window, 0, nullptr, 0);
    root()->setActiveWindow(window);
    ASSERT_TRUE(window->hasSetting(QVBaseWindow::kHostedByRoot));
    ASSERT_EQ(window->getViewport(), main);
    ASSERT_EQ(grip->getRect(), (jx::Rect{784, 584, 16, 16}));
    press(792, 592);
    move(772, 572);
    const auto begun =
        std::count(backend.calls.begin(), backend.calls.end(), "beginResize vp" + std::to_string(main->id));
    EXPECT_EQ(begun, 1);
    EXPECT_TRUE(main->resizing);
    const WidgetSize least = window->getMinimumSize();
    EXPECT_GT(least.width, 0);
    EXPECT_EQ(backend.lastResizeMinimum, (WidgetPoint{least.width, least.height}))
        << "the window's own minimum";
    EXPECT_EQ(window->getRect(), (jx::Rect{0, 0, 800, 600}));
    release(772, 572);
    EXPECT_FALSE(main->resizing);
    root()->setActiveWindow(nullptr);
    root()->removeChild(window, 0);
    delete window;
}

} // namespace
} // namespace qv::test
