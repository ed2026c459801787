// The hardware key through the widget core: press and release with the
// modifiers, sliding off, capture loss and the "active" state bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_ui/hardware_key.h"
#include "ui/widgets/button.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Fixture with one key on the panel. Its handler logs each call as "down" or "up" followed by the
// modifier bits, so the tests compare whole call sequences.
class HardwareKeyTest : public StandardWidgetsTest {
protected:
    HardwareKeyTest() {
        key = place<QVHardwareKey>(panel, {100, 100, 40, 30});
        key->setKeyHandler(
            [](void* context, QVHardwareKey* k, bool press, uint32_t mods) {
                // The handler is a lambda without captures, so the fixture comes back through the
                // context pointer given at registration.
                auto* self = static_cast<HardwareKeyTest*>(context);
                EXPECT_EQ(k, self->key);
                self->calls.push_back((press ? "down " : "up ") + std::to_string(mods));
            },
            this);
    }
    ~HardwareKeyTest() override {
        // Taken out of the panel first, so the panel holds no pointer to a deleted key.
        panel->removeChild(key, 0);
        delete key;
    }
    bool active() const { return key->widgetState & QVButton::kStateActive; }
    QVHardwareKey* key = nullptr;
    std::vector<std::string> calls;
};

TEST_F(HardwareKeyTest, PressAndReleaseWithModifiers) {
    EXPECT_FALSE(key->flags & QVWidget::kFocusable);
    press(110, 110, 1, kModShift);
    EXPECT_TRUE(key->isPressed());
    EXPECT_TRUE(active());
    move(120, 115);
    // Each call reports the modifiers of its own event: Shift is 2 at the press and Ctrl is 1 at
    // the release.
    release(120, 115, 1, kModCtrl);
    EXPECT_EQ(calls, (std::vector<std::string>{"down 2", "up 1"}));
    EXPECT_FALSE(active());
    press(110, 110, 3);
    release(110, 110, 3);
    EXPECT_EQ(calls.size(), 2u) << "other buttons do nothing";
}

TEST_F(HardwareKeyTest, SlidingOffReleasesOnceAndComingBackDoesNotPress) {
    press(110, 110);
    // The key ends at x = 140, so the first move sends the "up". The second move outside, the
    // return and the real release add nothing.
    move(300, 110);
    move(310, 110);
    move(110, 110);
    release(110, 110);
    EXPECT_EQ(calls, (std::vector<std::string>{"down 0", "up 0"}));
    EXPECT_FALSE(key->isPressed());
}

TEST_F(HardwareKeyTest, CaptureLossAndTouch) {
    press(110, 110, 1, kModAlt);
    // Losing the capture releases the key with modifiers 0, even though it was pressed with Alt
    // (4).
    QVWidget::setCapturedWidget(nullptr, 1, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"down 4", "up 0"}));
    release(110, 110);
    EXPECT_EQ(calls.size(), 2u);
    core.postTouchDown(main, 110, 110, 5, 0);
    core.drainInputQueue();
    // A finger sliding off behaves like the mouse: the "up" comes once, and lifting the finger
    // outside stays silent.
    core.postTouchMove(main, 400, 110, 5, 0);
    core.drainInputQueue();
    core.postTouchUp(main, 400, 110, 5, 0);
    core.drainInputQueue();
    EXPECT_EQ(calls, (std::vector<std::string>{"down 4", "up 0", "down 0", "up 0"}));
}

TEST_F(HardwareKeyTest, HeldShowsActiveWithoutTellingTheHandler) {
    key->setHeld(true);
    EXPECT_TRUE(active());
    // A press and release while held still reach the handler, which accounts for the two calls;
    // setHeld itself adds none.
    press(110, 110);
    release(110, 110);
    EXPECT_TRUE(active()) << "still held";
    key->setHeld(false);
    EXPECT_FALSE(active());
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace
} // namespace qv::test
