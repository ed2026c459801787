// The test support's UI context and recording drawing environment: what
// they make current and bind, and that each gives back what was there
// before, so that one test's environment does not reach the next.
#include <gtest/gtest.h>

#include <memory>

#include "base/animation_manager.h"
#include "base/message_queue.h"
#include "base/process_services.h"
#include "base/ui_config.h"
#include "base/wake_up.h"
#include "render/layer_pool.h"
#include "render/renderer_access.h"
#include "testing/ui_env/recording_drawing_env.h"
#include "testing/ui_env/test_ui_context.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"

namespace kmo_test {
namespace {

// Each member initialiser asks what is current at that moment, so declaring a Current takes a
// snapshot that later changes do not alter. The tests compare these pointers and do not follow
// them, so a snapshot may outlive what it points to.
struct Current {
    qv::MessageQueue* queue = qv::currentMessageQueue();
    jx::Logger* logger = &qv::threadLogger();
    const qv::UIConfig* config = qv::threadUIConfig();
    qv::AnimationManager* animations = qv::animationManagerIfAny();
    qv::WidgetContext* widgets = qv::WidgetContext::current();
    qv::LayerPool* layers = qv::LayerPool::current();
};

void expectCurrentIs(TestUIContext& c) {
    const Current now;
    EXPECT_EQ(now.queue, &c.messageQueue());
    EXPECT_EQ(now.logger, &c.logger());
    EXPECT_EQ(now.config, &c.widgets().config);
    EXPECT_EQ(now.animations, &c.animations());
    EXPECT_EQ(now.widgets, &c.widgets());
    // Only presence is checked for the layer pool; which pool it is shows in the comparison of two
    // snapshots by expectSame.
    EXPECT_NE(now.layers, nullptr);
}

void expectSame(const Current& a, const Current& b) {
    EXPECT_EQ(a.queue, b.queue);
    EXPECT_EQ(a.logger, b.logger);
    EXPECT_EQ(a.config, b.config);
    EXPECT_EQ(a.animations, b.animations);
    EXPECT_EQ(a.widgets, b.widgets);
    EXPECT_EQ(a.layers, b.layers);
}

TEST(TestUIContext, IsTheThreadsWhileItLivesAndNestedOnesGiveBackTheOuter) {
    const Current before;
    {
        TestUIContext outer;
        expectCurrentIs(outer);
        // Taken while outer is current and before inner exists: these are the pointers that the
        // end of inner has to bring back, the layer pool included.
        const Current outerState;
        {
            TestUIContext inner;
            expectCurrentIs(inner);
        }
        expectSame(Current(), outerState);
    }
    expectSame(Current(), before);
    // If an earlier test had left its logger behind, before would hold it too and the comparison
    // above would pass; comparing with the process logger catches that.
    EXPECT_EQ(&qv::threadLogger(), &qv::processLogger()) << "no logger of a context left behind";
}

TEST(TestUIContext, JoinsTheWidgetContextAndShowsAMainViewport) {
    TestUIContext c;
    qv::WidgetContext& w = c.widgets();
    EXPECT_EQ(w.viewports, &c.viewports());
    ASSERT_NE(w.core, nullptr);
    EXPECT_EQ(w.core->contexts.size(), 1u);
    EXPECT_EQ(w.styleContext, &c.styleContext());
    EXPECT_NE(w.kineticScrollPool, nullptr);
    EXPECT_NE(w.windowCloser, nullptr);
    // Set after construction, so the next check passes only if clockSource points at the live
    // field and not at a value copied earlier.
    c.animationTime = 2.5;
    EXPECT_EQ(*w.clockSource, 2.5);
    ASSERT_NE(c.mainViewport(), nullptr);
    EXPECT_EQ(c.mainViewport()->width, 1200);
    EXPECT_EQ(c.mainViewport()->height, 680);
    ASSERT_NE(c.mainViewport()->root, nullptr);
    EXPECT_EQ(c.mainViewport()->root->rect.width, 1200);
}

TEST(TestUIContext, AWidgetThatOutlivesTheContextStillReleasesItsStyleContext) {
    // Declared outside the block so that the widget is destroyed after the context.
    auto root = std::make_unique<qv::QVWidget>();
    int32_t references = 0;
    {
        TestUIContext c;
        root->resolveStyle(nullptr, nullptr, nullptr);
        ASSERT_EQ(root->styleNode.styleContext, &c.styleContext());
        // Read inside the block, because c is gone when the count is compared.
        references = c.styleContext().refCount();
    }
    EXPECT_EQ(references, 2) << "the context's and the root's";
    root.reset(); // the last reference: the style context goes (ASan watches)
}

TEST(RecordingDrawingEnv, BindsTheClockAndTheDrawingLayerAndUnbindsThem) {
    {
        RecordingDrawingEnv env;
        // Any value but 0 would do: 0.0 is what currentTime() answers once the environment is
        // gone.
        env.backend.now = 12.5;
        EXPECT_EQ(qv::currentTime(), 12.5);
        EXPECT_EQ(qv::threadDrawingLayer(), &env.layer);
        EXPECT_EQ(qv::boundRendererLayer(), &env.layer);
        // Four bytes for each of the 2 x 2 pixels.
        const uint8_t pixels[16] = {};
        const uint16_t texture = qv::createTexture(2, 2, pixels, 0, 0);
        EXPECT_NE(texture, qv::kInvalidTexture);
        // The layer keeps one size per live texture, so the release below must empty the list
        // again.
        EXPECT_EQ(env.layer.sizes.size(), 1u);
        EXPECT_EQ(qv::textureSize(texture).width, 2);
        EXPECT_TRUE(qv::releaseTexture(texture));
        EXPECT_TRUE(env.layer.sizes.empty());
    }
    EXPECT_EQ(qv::currentTime(), 0.0);
    EXPECT_EQ(qv::threadDrawingLayer(), nullptr);
    EXPECT_EQ(qv::boundRendererLayer(), nullptr);
    // With no layer bound, creating a texture has to fail with the invalid handle and not reach
    // the destroyed layer.
    EXPECT_EQ(qv::createTexture(2, 2, nullptr, 0, 0), qv::kInvalidTexture);
}

} // namespace
} // namespace kmo_test
