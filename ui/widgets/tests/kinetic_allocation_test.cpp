// Scrolling allocates nothing: the real-time guard counts this thread's
// allocations only around a drag, a fling with its bounce and an animated
// scroll of a container through its pooled scroller (the records live in
// the pool, made once).
#include <gtest/gtest.h>

#include <memory>

#include "testing/rt_guard/rt_guard.h"
#include "ui/widgets/kinetic_scroll_record.h"
#include "ui/widgets/scroll_container.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

class KineticAllocationTest : public AnimatedWidgetsTest {
protected:
    KineticAllocationTest() {
        saved_ = QVWidget::scrollInstantMode;
        QVWidget::scrollInstantMode = false;
        pool = std::make_unique<KineticScrollPool>();
        ctx().kineticScrollPool = pool.get();
        sc = new QVScrollContainer;
        sc->hBar.setLayoutParams({kUnsetLength, kUnsetLength, kUnsetLength, kUnsetLength, 10, kUnsetLength});
        sc->vBar.setLayoutParams({kUnsetLength, 10, kUnsetLength, kUnsetLength, kUnsetLength, kUnsetLength});
        auto* content = new QVWidget;
        content->setLayoutParams({kUnsetLength, 290, kUnsetLength, kUnsetLength, 2000, kUnsetLength});
        sc->root.insertChild(content, 0, nullptr, 0);
        panel->insertChild(sc, 0, nullptr, 0);
        sc->setRect({0, 0, 300, 200});
        sc->runPendingLayout();
        clock.now = 10.0;
    }
    ~KineticAllocationTest() override {
        pool->releaseAll();
        ctx().kineticScrollPool = nullptr;
        QVWidget::scrollInstantMode = saved_;
    }
    // A drag that goes on past the top edge (a rubber band) released into
    // its bounce, a drag flung into the bottom edge, and an animated
    // scroll, each run to its end.
    void scrollCycle() {
        sc->scrollTo({0, 0}, true);
        KineticScroller* k = QVWidget::getKineticScroller(sc);
        ASSERT_NE(k, nullptr);
        for (int i = 0; i < 10; ++i) {
            clock.now += 0.01;
            k->dragBy({0, i < 3 ? 40 : -30}, 0);
        }
        k->fling(0.8);
        runFrames();
        k = QVWidget::getKineticScroller(sc);
        ASSERT_NE(k, nullptr);
        k->beginDrag();
        for (int i = 0; i < 3; ++i) {
            clock.now += 0.01;
            k->dragBy({0, 40}, 0);
        }
        k->fling(0.8);
        runFrames();
        k = QVWidget::getKineticScroller(sc);
        ASSERT_NE(k, nullptr);
        k->animateScrollBy(0, -300, true, 1.0, 1.0);
        runFrames();
    }
    void runFrames() {
        for (int i = 0; i < 600 && pool->activeCount(); ++i) {
            clock.now += 1.0 / 60.0;
            pool->update(1.0 / 60.0);
        }
    }
    std::unique_ptr<KineticScrollPool> pool;
    QVScrollContainer* sc = nullptr;
    bool saved_ = false;
};

TEST_F(KineticAllocationTest, DraggingFlingingAndAnimatingAllocateNothing) {
    scrollCycle(); // the first run may make what is kept (bars' state, caches)
    const int64_t before = sc->getScrollInfo().y;
    kmo_test::rt::Counts counts;
    {
        kmo_test::rt::ArmedScope armed;
        scrollCycle();
        counts = kmo_test::rt::counts();
    }
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(sc->getScrollInfo().y, before) << "the same cycle, the same end";
    EXPECT_EQ(pool->activeCount(), 0);
}

} // namespace
} // namespace qv::test
