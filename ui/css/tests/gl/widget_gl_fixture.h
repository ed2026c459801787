#pragma once
// Widgets as the user sees them: a root widget with its own style context
// over the headless GL fixture, painted by the paint pass, replayed by the
// GL renderer and read back.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/gl/tests/gl_fixture.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/style/paint_props.h"

namespace qv::test {

class WidgetsOnGL : public GLTest {
protected:
    // The root's and the viewport's size, over black.
    void setUpRoot(int32_t width, int32_t height) {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        css::installStyleEngine();
        setSize(width, height);
        viewport.clearColor = 0xFF000000u;
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.setRect({0, 0, width, height});
        holder.ensureOwnContext(root);
        root.resolveStyle();
    }
    void SetUp() override { setUpRoot(400, 300); }
    void TearDown() override {
        if (holder.context) {
            root.deleteAllChildren();
            holder.detach(root);
        }
        GLTest::TearDown();
    }
    // Paints the root and captures the frame.
    void paintAndCapture() {
        list().clear();
        PaintProps props;
        root.paintRoot(list(), props);
        ASSERT_TRUE(capture());
    }

    ScopedWidgetContext scoped;
    QVWidget root;
    css::StyleContextHolder holder;
};

} // namespace qv::test
