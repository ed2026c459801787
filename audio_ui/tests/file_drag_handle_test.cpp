// The file drag handle through the widget core: clicks below the drag
// threshold, one provider call per press past it, the threshold's DPI
// scaling, refusals and the absolute path handed to the drag starter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_ui/file_drag_handle.h"
#include "base/file_drag.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

class FileDragHandleTest : public StandardWidgetsTest {
protected:
    // Both callbacks are lambdas without captures and reach the fixture through the context
    // pointer registered beside them. The provider's result and path come from answerTrue and
    // answer, so a test changes the behaviour by setting these fields.
    FileDragHandleTest() {
        handle = place<QVFileDragHandle>(panel, {100, 100, 60, 30});
        handle->setProvider(
            [](void* context, jx::ImmutableString& path) {
                auto* self = static_cast<FileDragHandleTest*>(context);
                ++self->asked;
                EXPECT_TRUE(path.empty()) << "asked with an empty path";
                path = jx::ImmutableString(self->answer);
                return self->answerTrue;
            },
            this);
        installFileDragStarter(
            [](void* user, const std::vector<jx::ImmutableString>& paths, void* source) {
                auto* self = static_cast<FileDragHandleTest*>(user);
                for (const jx::ImmutableString& p : paths) self->dragged.emplace_back(p.sv());
                self->source = source;
                return true;
            },
            this);
    }
    ~FileDragHandleTest() override {
        // The starter is registered globally and holds a pointer to this fixture. It must be
        // removed here, or a later drag would call into a destroyed object.
        installFileDragStarter(nullptr, nullptr);
        panel->removeChild(handle, 0);
        delete handle;
    }
    // Counts clicks as they arrive at the panel, and just those sent by the handle.
    int clicks() const { return panel->countFrom(kEventClick, handle); }

    QVFileDragHandle* handle = nullptr;
    int asked = 0;
    std::string answer = "/tmp/take.wav";
    bool answerTrue = true;
    std::vector<std::string> dragged;
    void* source = nullptr;
};

TEST_F(FileDragHandleTest, ShortMoveStillClicks) {
    EXPECT_FALSE(handle->flags & QVWidget::kFocusable);
    EXPECT_STREQ(handle->getClassName(), "QVFileDragHandle");
    jx::ImmutableString css;
    // The CSS type differs from the class name, so style rules for buttons apply to the handle.
    EXPECT_EQ(handle->getCssTypeName(css).sv(), "QVButton");
    press(110, 110);
    EXPECT_TRUE(handle->isArmed());
    // 3 x 3 = 9 stays below the limit of 16, so the press remains a click and the provider is not
    // asked.
    move(113, 110);
    release(113, 110);
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(handle->isArmed());
}

TEST_F(FileDragHandleTest, PastTheThresholdAsksOncePerPress) {
    press(110, 110);
    move(113, 114); // 3 x 3 + 4 x 4 = 25 > 16
    move(140, 115);
    move(300, 300);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(handle->dragStarted());
    EXPECT_EQ(dragged, (std::vector<std::string>{"/tmp/take.wav"}));
    // The handle passes itself as the source of the drag.
    EXPECT_EQ(source, handle);
    release(300, 300);
    EXPECT_FALSE(handle->dragStarted());
    press(110, 110);
    // 5 x 5 = 25 passes the limit. The release before has reset the gesture, which is what lets
    // the provider be asked again.
    move(115, 110);
    release(115, 110);
    EXPECT_EQ(asked, 2) << "a new press, a new drag";
}

TEST_F(FileDragHandleTest, ThresholdIsScaledToTheDpi) {
    handle->scale = 2.0f;
    press(110, 110);
    // The limit grows with the scale, 4 x 2 = 8 pixels, and must be exceeded: 64 is not more than
    // 64, while 9 pixels give 81.
    move(118, 110);
    EXPECT_EQ(asked, 0) << "8 device pixels at 192 DPI";
    move(119, 110);
    EXPECT_EQ(asked, 1);
    release(119, 110);
}

TEST_F(FileDragHandleTest, RefusalsDragNothingAndKeepTheGesture) {
    answerTrue = false;
    press(110, 110);
    move(120, 110);
    // A second move after the refusal must not ask again. The total of 2 below counts one question
    // per press, not per move.
    move(130, 110);
    release(130, 110);
    answerTrue = true;
    // The second kind of refusal: the provider agrees but leaves the path empty.
    answer.clear();
    press(110, 110);
    move(120, 110);
    release(120, 110);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dragged.empty());
    installFileDragStarter(nullptr, nullptr);
    answer = "/tmp/take.wav";
    press(110, 110);
    move(120, 110);
    release(120, 110);
    EXPECT_EQ(asked, 3) << "without a back end the provider is asked and nothing happens";
    EXPECT_TRUE(dragged.empty());
}

TEST_F(FileDragHandleTest, RelativePathIsMadeAbsolute) {
    answer = "renders/take.wav";
    press(110, 110);
    move(120, 110);
    release(120, 110);
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(dragged[0].front(), '/');
    EXPECT_GT(dragged[0].size(), answer.size());
    // Checks the start and the end of the path alone, so the test works from any current
    // directory.
    EXPECT_EQ(dragged[0].substr(dragged[0].size() - answer.size()), answer);
}

TEST_F(FileDragHandleTest, CaptureLossEndsTheGesture) {
    press(110, 110);
    move(120, 110);
    ASSERT_TRUE(handle->dragStarted());
    // Losing the capture must clear both the armed state and the started drag, as a release would;
    // the late release that follows then finds nothing to finish.
    QVWidget::releaseCaptureIfHeld(handle);
    EXPECT_FALSE(handle->isArmed());
    EXPECT_FALSE(handle->dragStarted());
    release(120, 110);
    EXPECT_EQ(asked, 1);
}

TEST(FileDragStarter, NeedsAStarterAndPaths) {
    // Relies on no starter being installed at this point, which is why every user of the global
    // removes its own.
    EXPECT_FALSE(startFileDrag({jx::ImmutableString("/a")}, nullptr));
    int calls = 0;
    installFileDragStarter(
        [](void* user, const std::vector<jx::ImmutableString>&, void*) {
            ++*static_cast<int*>(user);
            return false;
        },
        &calls);
    // An empty list is refused before the starter is reached, so calls counts the next attempt
    // alone.
    EXPECT_FALSE(startFileDrag({}, nullptr));
    EXPECT_FALSE(startFileDrag({jx::ImmutableString("/a")}, nullptr)) << "the back end refused";
    EXPECT_EQ(calls, 1);
    // The starter holds the address of the local counter, so it has to go before the function
    // returns.
    installFileDragStarter(nullptr, nullptr);
}

} // namespace
} // namespace qv::test
