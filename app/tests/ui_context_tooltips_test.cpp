// The UI context's tooltip manager: attached with the context to its own
// widget context and queue, its per-frame check on the context's frame.
#include <gtest/gtest.h>

#include "app/process_env.h"
#include "app/ui_context.h"
#include "process_test_support.h"
#include "ui/core/viewport_root.h"
#include "ui/widgets/windows/tooltip.h"

namespace {

TEST(UIContextTooltips, TheContextsManagerShowsATooltipAndItsFrameCheckHidesIt) {
    kmo_test::InitializedEnv e;
    qv::UIContext* context = e.env.allocateUIContextSlot();
    qv::setCurrentUIContext(context);
    qv::Viewport* viewport = context->viewports().getActiveViewport();
    viewport->visible = true;
    auto* probe = new qv::QVWidget();
    viewport->root->getContentRoot()->insertChild(probe, 0, nullptr, 0);
    probe->setRect({10, 10, 100, 40});
    qv::QVWidget::setTooltip(probe, jx::ImmutableString::fromStaticCString("Hello"));
    context->attach();
    qv::TooltipManager& tooltips = context->tooltips();
    EXPECT_EQ(qv::TooltipManager::of(&context->widgets()), &tooltips);

    auto frameAt = [&](double t) {
        e.backend.now = t;
        qv::processInputQueue(e.env);
    };
    frameAt(1.0);
    e.env.core().postPointerMove(viewport, 50, 30, 0);
    frameAt(1.0);
    ASSERT_EQ(context->widgets().hovered, probe);
    frameAt(1.9);
    EXPECT_EQ(tooltips.currentTooltip(), nullptr);
    frameAt(2.0);
    ASSERT_NE(tooltips.currentTooltip(), nullptr) << "after the show delay, on the context's queue";
    EXPECT_EQ(tooltips.currentTooltip()->getTarget(), probe);
    // The probe moves away from the still pointer: the per-frame check
    // schedules the hide.
    probe->setRect({300, 300, 100, 40});
    frameAt(2.1);
    frameAt(2.3);
    frameAt(2.4);
    EXPECT_EQ(tooltips.currentTooltip(), nullptr);
    context->detach();
    EXPECT_EQ(qv::TooltipManager::of(&context->widgets()), nullptr);
    qv::setCurrentUIContext(nullptr);
}

} // namespace
