// Small boxes lay out without heap memory: a flex box of 16 children and a
// grid of 8 x 2 tracks, with every allocation counted (operator new is
// replaced here and malloc, calloc and realloc are wrapped at link time)
// while their layout pass and measurement run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "ui/core/widget_context.h"
#include "ui/widgets/layouts/flex_box.h"
#include "ui/widgets/layouts/grid.h"

// The replaced operators pair with malloc and free on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
thread_local bool gCounting = false;
long gAllocations = 0;
} // namespace

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t n);
void* __wrap_malloc(size_t n) {
    if (gCounting) ++gAllocations;
    return __real_malloc(n);
}
void* __wrap_calloc(size_t n, size_t size) {
    if (gCounting) ++gAllocations;
    return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, size_t n) {
    if (gCounting) ++gAllocations;
    return __real_realloc(p, n);
}
}

void* operator new(std::size_t n) {
    void* p = __wrap_malloc(n ? n : 1);
    if (!p) std::abort();
    return p;
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return __wrap_malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return __wrap_malloc(n ? n : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace qv {
namespace {

struct Tile : QVWidget {
    PreferredSize content;
    Tile(int32_t w, int32_t h) { content = {0, w, kUnlimitedSize, 0, h, kUnlimitedSize, 0}; }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize) override { out = content; }
};

template <class F> long allocationsDuring(F&& f) {
    gAllocations = 0;
    gCounting = true;
    f();
    gCounting = false;
    return gAllocations;
}

TEST(LayoutAllocation, SmallBoxesLayOutWithoutHeapMemory) {
    ScopedWidgetContext scoped;
    QVFlexBox box;
    box.setWrap(QVFlexBox::kWrap);
    box.setMainGap(3);
    for (int i = 0; i < 16; ++i) {
        auto* t = new Tile(30 + i, 20);
        box.insertChild(t, 0, nullptr, 0);
        setFlexGrow(t, float(i % 2));
    }
    box.setRect({0, 0, 200, 400});
    // The first pass fills the children's size caches; count the ones after.
    box.layoutAtSize({200, 400});
    EXPECT_EQ(allocationsDuring([&] {
                  box.invalidateLayout(3, false);
                  box.layoutAtSize({200, 400});
                  PreferredSize ps;
                  box.calculateContentPreferredSize(ps, {200, kUnconstrained});
              }),
              0);
    EXPECT_GT(allocationsDuring([] { delete new Tile(1, 1); }), 0) << "the counting sees allocations";

    QVGrid grid;
    grid.setTemplateColumns("repeat(8, minmax(auto, 1fr))");
    grid.setTemplateRows("auto auto");
    grid.setColumnGap(2);
    for (int i = 0; i < 16; ++i) grid.insertChild(new Tile(10 + i, 10), 0, nullptr, 0);
    grid.setRect({0, 0, 300, 100});
    grid.layoutAtSize({300, 100});
    EXPECT_EQ(allocationsDuring([&] {
                  grid.invalidateLayout(3, false);
                  grid.layoutAtSize({300, 100});
                  PreferredSize ps;
                  grid.calculateContentPreferredSize(ps, {});
              }),
              0);
}

} // namespace
} // namespace qv
