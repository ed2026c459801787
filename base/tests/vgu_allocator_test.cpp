#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "base/vgu_allocator.h"

namespace {

TEST(DefaultAllocator, AlignsGrowsKeepsContentsAndFrees) {
    vgu::AllocatorI& a = vgu::DefaultAllocator::instance();
    for (size_t align : {0u, 8u, 16u, 64u}) {
        auto* p = static_cast<uint8_t*>(a.reallocate(nullptr, 100, align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (align > 16 ? align : 16), 0u) << align;
        for (int i = 0; i < 100; ++i) p[i] = uint8_t(i);
        p = static_cast<uint8_t*>(a.reallocate(p, 100000, align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (align > 16 ? align : 16), 0u);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], uint8_t(i));
        p = static_cast<uint8_t*>(a.reallocate(p, 10, align)); // shrinking keeps the prefix
        EXPECT_EQ(p[9], 9);
        EXPECT_EQ(a.reallocate(p, 0, align), nullptr);
    }
    EXPECT_EQ(a.reallocate(nullptr, 16, 24), nullptr) << "not a power of two";
    EXPECT_EQ(a.reallocate(nullptr, 0, 16), nullptr);
}

} // namespace
