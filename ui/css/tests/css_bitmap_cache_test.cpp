/*
 * Exercises the cache of blended background composites together with its two forms of slot
 * protection. A draw list that used a composite pins its slot until the list is cleared, and a
 * frame stamp keeps a slot that was used in the current frame. Composites live in the image table
 * passed in, which is also recorded as the slot's owner. Many checks therefore depend on the exact
 * order of clear(), nextFrame() and lookups.
 */
#include "ui/css/css_bitmap_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/bitmap_fragments.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/tests/recording_renderer.h"
#include "ui/css/css_blend.h"
#include "ui/style/computed_style.h"

namespace qv {
namespace {

constexpr uint32_t kImageKey = 77;

// Installs its own cache as the global instance, which the static forgetOwner() relies on. The
// images are released while that instance is still set, and the pointer is cleared last so that it
// does not dangle into the next test.
struct CacheFixture : test::ContextFixture {
    CacheFixture() {
        CSSBitmapCache::instance() = &cache;
        std::vector<uint32_t> px(16, 0xFF3080C0u);
        // Four by four pixels with a row stride of 16 bytes, four per pixel.
        EXPECT_NE(images.addFromPixels(kImageKey, packImageSize(4, 4), 16, px.data(), 1), nullptr);
    }
    ~CacheFixture() {
        images.releaseAll();
        CSSBitmapCache::instance() = nullptr;
    }
    // The background colour is part of what tells composites apart, so different colours here
    // occupy different slots.
    css::ComputedStyle blended(uint32_t colour) {
        css::ComputedStyle s;
        s.backgroundColor = colour;
        s.backgroundImage = kImageKey;
        s.backgroundBlendModes = css::kBlendMultiply;
        return s;
    }
    CSSBitmapCache cache;
    ImageFragmentTable images;
};

TEST(CSSBitmapCache, CompositeIsCachedAndCounted) {
    CacheFixture f;
    DrawList list;
    list.listHandle = f.context->allocateList(0);
    const css::ComputedStyle s = f.blended(0xFFFFFFFFu);
    BitmapFragment* frag = f.cache.getBlendedBackground(s, &f.images, &list);
    ASSERT_NE(frag, nullptr);
    EXPECT_EQ(imageWidth(frag->size), 4);
    std::vector<uint32_t> px;
    uint64_t size = 0;
    // The composite is an ordinary entry of the image table and can be read back by its key.
    ASSERT_TRUE(f.images.readPixels(frag->key, px, size));
    EXPECT_EQ(px[0], 0xFF3080C0u) << "multiply over white is the image";
    // The second lookup returns the same fragment and adds no second use for the same list.
    EXPECT_EQ(f.cache.getBlendedBackground(s, &f.images, &list), frag);
    EXPECT_EQ(f.cache.uses[0], 1u) << "one use per list";
    EXPECT_EQ(list.bitmapCacheUses, 1u);
    list.clear();
    EXPECT_EQ(f.cache.uses[0], 0u);

    css::ComputedStyle none = s;
    none.backgroundBlendModes = 0;
    EXPECT_EQ(f.cache.getBlendedBackground(none, &f.images, nullptr), nullptr);
    css::ComputedStyle missing = s;
    missing.backgroundImage = 999;
    EXPECT_EQ(f.cache.getBlendedBackground(missing, &f.images, nullptr), nullptr) << "still loading";
    // An image that is not there yet must not be remembered as a failure, or it would stay
    // unblended after loading.
    EXPECT_EQ(f.cache.failedCount, 0u);
    EXPECT_EQ(f.cache.getBlendedBackground(s, nullptr, nullptr), nullptr);
}

TEST(CSSBitmapCache, PinnedSlotsAreNeverEvictedAndOldFramesAre) {
    CacheFixture f;
    std::vector<DrawList> lists(16);
    for (uint32_t i = 0; i < 16; ++i) {
        lists[i].listHandle = f.context->allocateList(0);
        ASSERT_NE(f.cache.getBlendedBackground(f.blended(0xFF000000u + i), &f.images, &lists[i]), nullptr)
            << i;
    }
    const css::ComputedStyle extra = f.blended(0xFF0000FFu);
    // Moving to the next frame makes the stamps old, so the pins alone must cause the refusal that
    // follows.
    f.context->nextFrame();
    EXPECT_EQ(f.cache.getBlendedBackground(extra, &f.images, nullptr), nullptr) << "every slot is pinned";
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(f.cache.slots[i].key != 0, true);
    // Clearing drops the pins; from here on only the stamps protect the slots.
    for (DrawList& l : lists) l.clear();
    // Cleared lists, but the same frame as a stamp: a composite used this
    // frame is kept.
    for (uint32_t i = 0; i < 16; ++i)
        f.cache.getBlendedBackground(f.blended(0xFF000000u + i), &f.images, nullptr);
    EXPECT_EQ(f.cache.getBlendedBackground(extra, &f.images, nullptr), nullptr);
    f.context->nextFrame();
    f.cache.getBlendedBackground(f.blended(0xFF000000u), &f.images, nullptr); // slot 0 is fresh again
    BitmapFragment* made = f.cache.getBlendedBackground(extra, &f.images, nullptr);
    ASSERT_NE(made, nullptr) << "a later frame blends it";
    // Slot 0 was stamped again in this frame, so slot 1 is the oldest one left to evict.
    EXPECT_EQ(f.cache.slots[1].key, made->key) << "the least recently stamped slot of an earlier frame";
    EXPECT_EQ(f.cache.slots[0].owner, &f.images);
}

TEST(CSSBitmapCache, ForgetOwnerAndFailures) {
    CacheFixture f;
    ASSERT_NE(f.cache.getBlendedBackground(f.blended(0xFFFFFFFFu), &f.images, nullptr), nullptr);
    f.cache.markFailed(5, &f.images);
    // Marking the same key and owner again must not add an entry, hence a count of 2 after three
    // calls.
    f.cache.markFailed(5, &f.images);
    // The owner is compared as a plain address, so the cache's own address serves as a second,
    // different owner.
    f.cache.markFailed(6, &f.cache);
    EXPECT_EQ(f.cache.failedCount, 2u);
    CSSBitmapCache::forgetOwner(&f.images);
    EXPECT_EQ(f.cache.slots[0].owner, nullptr);
    ASSERT_EQ(f.cache.failedCount, 1u);
    // Key 6 moves to the front, so the list stays dense after the entry for key 5 is removed.
    EXPECT_EQ(f.cache.failed[0].key, 6u);
    // With the one left over, 41 distinct failures meet a list of 16 entries.
    for (uint32_t k = 0; k < 40; ++k) f.cache.markFailed(100 + k, &f.images);
    EXPECT_EQ(f.cache.failedCount, 16u) << "a full list overwrites entries";
}

} // namespace
} // namespace qv
