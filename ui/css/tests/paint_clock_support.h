#pragma once
// What a test that paints animated widgets needs: a widget context, a
// drawing context, a layer pool, a draw list and an animation manager on a
// clock the test advances by hand.
#include "base/animation_manager.h"
#include "render/layer_pool.h"
#include "render/tests/recording_renderer.h"
#include "ui/core/widget_context.h"

namespace qv::test {

struct PaintClock {
    PaintClock() : pool(nullptr) {
        list.listHandle = draw.context->allocateList(0);
        pool.attachContext(draw.context);
        LayerPool::setCurrent(&pool);
        setCurrentAnimationManager(&manager);
    }
    ~PaintClock() {
        setCurrentAnimationManager(nullptr);
        pool.releaseAll();
        LayerPool::setCurrent(nullptr);
    }
    // The clock moves on, the manager steps and the list is emptied.
    void advance(double seconds) {
        clock += seconds;
        manager.update();
        list.clear();
    }

    ScopedWidgetContext scoped;
    ContextFixture draw;
    LayerPool pool;
    DrawList list;
    double clock = 0;
    AnimationManager manager{&clock};
};

} // namespace qv::test
