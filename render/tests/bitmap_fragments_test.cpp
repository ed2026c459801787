/*
 * Tests how images are placed in the atlas or in textures of their own, and how fragment tables
 * share them through one reference-counted store. The fixture plugs fake decoders into the image
 * services, so a file name alone decides size, format and pixels, and counters show whether a
 * decode took place. Most tests then go through two tables, a and b, and compare image ids,
 * reference counts and the number of live regions or deleted textures. The fakes keep their state
 * in statics, which the fixture's constructor puts back to a known start.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/text_id.h"
#include "render/bitmap_cache_hook.h"
#include "render/bitmap_fragments.h"
#include "render/draw_context.h"
#include "render/tests/recording_renderer.h"

namespace qv {
namespace {

// Decoders that know a few files by name: "WxH.png" decodes to RGBA pixels
// whose value is their index + 1, "WxH.bc7" to BC7 blocks, "*.svg" to the
// box (or 10 x 10); everything else fails.
struct FakeImages {
    // Counts attempts, including those for names the fake does not know, so a test can tell a
    // shared image from one decoded again.
    static inline int decodes = 0;
    static inline int blockDecodes = 0;
    // Size passed to the latest block decode. The fixture does not reset it, so it means something
    // only after a decode in the same test.
    static inline int32_t blockW = 0, blockH = 0;
    // Read through a service callback at each call, so a test can switch compression on halfway.
    static inline uint32_t texcomp = 0;
    static inline bool bc7Textures = false;

    // Returns 0 on success and 1 on failure. The DPI argument is ignored; for vector files the box
    // alone sets the size.
    static int32_t decode(std::string_view path, uint16_t, ImageBuffer& out, uint64_t box, bool) {
        ++decodes;
        int w = 0, h = 0;
        char ext[8] = {};
        const std::string p(path);
        if (p.size() > 4 && p.substr(p.size() - 4) == ".svg") {
            w = box ? imageWidth(box) : 10;
            h = box ? imageHeight(box) : 10;
            std::strcpy(ext, "png");
        } else if (std::sscanf(p.c_str(), "%dx%d.%3s", &w, &h, ext) != 3) {
            return 1;
        }
        if (std::string(ext) == "bc7") {
            // BC7 stores 4 x 4 blocks of 16 bytes, one byte per pixel of the rounded size. A 10 x
            // 6 file gets 12 x 8 = 96 bytes, while the buffer still reports 10 x 6.
            const int32_t rw = (w + 3) & ~3, rh = (h + 3) & ~3;
            void* blocks = std::malloc(size_t(rw) * rh);
            std::memset(blocks, 0x5A, size_t(rw) * rh);
            out.adoptPixels(packImageSize(w, h), blocks, ImageBuffer::kFormatBC7);
            return 0;
        }
        auto* px = static_cast<uint32_t*>(std::malloc(size_t(w) * h * 4));
        // Starting at 1 keeps the first pixel apart from zeroed memory; the last pixel of a 2 x 2
        // file is 4.
        for (int i = 0; i < w * h; ++i) px[i] = uint32_t(i + 1);
        out.adoptPixels(packImageSize(w, h), px, ImageBuffer::kFormatRGBA8);
        return 0;
    }
    // Ignores the blocks and writes each pixel's own position, y * 100 + x, so a test can tell
    // where a pixel came from after rows have been moved.
    static bool decodeBlocks(const void*, int32_t w, int32_t h, uint8_t* out) {
        ++blockDecodes;
        blockW = w, blockH = h;
        auto* px = reinterpret_cast<uint32_t*>(out);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) px[y * w + x] = uint32_t(y * 100 + x);
        return true;
    }
    static bool encode(const void*, int32_t w, int32_t h, int32_t, uint32_t, std::vector<uint8_t>& blocks,
                       int32_t& ew, int32_t& eh) {
        // Rounds up to whole blocks as an encoder must: 130 x 66 comes back as 132 x 68. The block
        // contents do not matter to the tests.
        ew = (w + 3) & ~3, eh = (h + 3) & ~3;
        blocks.assign(size_t(ew) * eh, 0);
        return true;
    }
};

struct FragmentFixture : test::ContextFixture {
    FragmentFixture() {
        ImageServices& s = imageServices();
        s.decodeImageFile = &FakeImages::decode;
        s.decodeBc7Blocks = &FakeImages::decodeBlocks;
        s.encodeBC7 = &FakeImages::encode;
        s.texcompEnabled = [] { return FakeImages::texcomp; };
        // Every format but BC7 is always accepted; BC7 follows the switch.
        s.rendererSupportsFormat = [](uint32_t f) { return f != kTextureBC7 || FakeImages::bc7Textures; };
        FakeImages::decodes = FakeImages::blockDecodes = 0;
        FakeImages::texcomp = 0;
        FakeImages::bc7Textures = false;
    }
    // Tables give up their references first, then the store drops its textures, all while the
    // context of the base class still exists. Resetting the services last keeps the fakes out of
    // later tests.
    ~FragmentFixture() {
        a.releaseAll();
        b.releaseAll();
        sharedImageStore().releaseAllTextures();
        imageServices() = ImageServices{};
    }
    // Only for images with a texture of their own: an atlas image has no entry to look up, and the
    // pointer is dereferenced unchecked.
    const TextureEntry& texture(ImageId id) { return *context->textureEntry(imageIdTexture(id)); }
    // Two tables over the one shared store, standing for two independent holders of the same
    // image.
    ImageFragmentTable a, b;
};

// The hashed text is DPI, box, mode and path. DPI and box are written as 0 for raster files, whose
// pixels they cannot change, and the suffix test is case sensitive, so "a.SVG" counts as raster.
TEST(BitmapFragments, SharedKeysHashWhatChangesThePixels) {
    EXPECT_EQ(makeImageFragmentKey("a.png", 144, 32, 0), QVID("0|0|0|a.png").value);
    EXPECT_EQ(makeImageFragmentKey("a.svg", 144, 32, 0), QVID("144|32|0|a.svg").value);
    EXPECT_EQ(makeImageFragmentKey("a.SVG", 144, 32, 5), QVID("0|0|5|a.SVG").value);
    EXPECT_TRUE(isSvgPath("x.y.svg"));
    EXPECT_FALSE(isSvgPath("a.svgz"));
    // Very long paths hash only what fits the 1100-byte text.
    const std::string longPath(3000, 'p');
    EXPECT_EQ(makeImageFragmentKey(longPath, 0, 0, 0), makeImageFragmentKey(longPath + "tail", 0, 0, 0));
}

TEST(BitmapFragments, PlacementFollowsModeAndAtlasLimits) {
    FragmentFixture f;
    // Large enough for every size below, including 66 rows at a stride of 200 pixels.
    std::vector<uint32_t> px(200 * 128, 0xFF00FF00);
    struct Case {
        int32_t w, h;
        uint32_t mode;
        bool atlas;
    };
    // The cases pin the limits: 128 x 128 still goes to the atlas in mode 0, mode 1 lets 200 x 100
    // in, and modes 2 and 6 keep even a 16 x 16 image out.
    for (const Case& c : {Case{200, 100, 0, false}, Case{200, 100, 1, true}, Case{128, 128, 0, true},
                          Case{16, 16, 2, false}, Case{16, 16, 6, false}, Case{129, 10, 4, false}}) {
        ImageId id = 0;
        ASSERT_TRUE(placeImage(packImageSize(c.w, c.h), c.w * 4, px.data(), c.mode, id)) << c.w << "x" << c.h;
        // An id names either an atlas region or a texture, and 0xFFFF marks the half that is not
        // used.
        EXPECT_EQ(imageIdRegion(id) != 0xFFFF, c.atlas) << c.w << "x" << c.h << " mode " << c.mode;
        EXPECT_EQ(imageIdTexture(id) != 0xFFFF, !c.atlas);
        if (!c.atlas) {
            EXPECT_EQ(f.texture(id).format, uint32_t(kTextureRGBA8));
            EXPECT_EQ(f.texture(id).flags, kImageTextureFlags);
        }
        releaseImageValue(id);
    }
    EXPECT_EQ(f.context->liveTextureCount(), 1u) << "only the atlas page texture is left";

    // With compression on, own textures are BC7 at whole blocks unless the
    // mode forbids it.
    FakeImages::texcomp = 1;
    ImageId id = 0;
    // The stride of 800 bytes is wider than the 130 * 4 = 520 bytes of a row, so the rows have to
    // be picked out of a larger image.
    ASSERT_TRUE(placeImage(packImageSize(130, 66), 200 * 4, px.data(), 0, id));
    EXPECT_EQ(f.texture(id).format, uint32_t(kTextureBC7));
    EXPECT_EQ(f.texture(id).width, 132);
    EXPECT_EQ(f.texture(id).height, 68);
    releaseImageValue(id);
    ASSERT_TRUE(placeImage(packImageSize(130, 66), 200 * 4, px.data(), 6, id));
    EXPECT_EQ(f.texture(id).format, uint32_t(kTextureRGBA8));
    releaseImageValue(id);

    // A failed placement also clears the id, which still holds the value released just before.
    EXPECT_FALSE(placeImage(packImageSize(0, 10), 0, px.data(), 0, id));
    EXPECT_EQ(id, kNoImage);
    EXPECT_FALSE(placeImage(packImageSize(10, 10), 8, px.data(), 0, id)) << "row stride below width x 4";
}

TEST(BitmapFragments, CompressedFilesDecodeToWholeBlocksForTheAtlas) {
    FragmentFixture f;
    BitmapFragment* frag = f.a.getOrRender(1, "10x6.bc7", 96, 0, 0);
    ASSERT_NE(frag, nullptr);
    EXPECT_EQ(FakeImages::blockW, 12);
    EXPECT_EQ(FakeImages::blockH, 8);
    EXPECT_EQ(imageWidth(frag->size), 10);
    const uint16_t region = imageIdRegion(frag->imageId);
    // The loop below samples the first and last column. Had the rows kept their 12 pixel pitch,
    // pixel (0, 1) would show 10, the value of column 10 in row 0, instead of 100.
    ASSERT_NE(region, 0xFFFF);
    // Rows moved together from 12 to 10 pixels before the upload.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; x += 9)
            EXPECT_EQ(*f.context->atlas().regionPixel(region, x, y), uint32_t(y * 100 + x));

    // Too large for the atlas: a BC7 texture straight from the blocks when
    // the renderer takes them, else decoded and placed uncompressed.
    FakeImages::bc7Textures = true;
    frag = f.a.getOrRender(2, "202x102.bc7", 96, 0, 0);
    ASSERT_NE(frag, nullptr);
    EXPECT_EQ(f.texture(frag->imageId).format, uint32_t(kTextureBC7));
    EXPECT_EQ(f.texture(frag->imageId).width, 204);
    // Still the one decode from the 10 x 6 file, which shows that the blocks went to the texture
    // untouched.
    EXPECT_EQ(FakeImages::blockDecodes, 1);
    FakeImages::bc7Textures = false;
    FakeImages::texcomp = 1;
    // One row taller than the file before, so the name gives a new key and the store cannot answer
    // with the BC7 texture.
    frag = f.a.getOrRender(3, "202x103.bc7", 96, 0, 0);
    ASSERT_NE(frag, nullptr);
    EXPECT_EQ(f.texture(frag->imageId).format, uint32_t(kTextureRGBA8)) << "not compressed a second time";
    EXPECT_EQ(f.texture(frag->imageId).width, 202);
}

TEST(BitmapFragments, SharedImageIsDecodedOnceAndFreedOnce) {
    FragmentFixture f;
    const uint16_t regionsBefore = f.context->atlas().liveCount();
    BitmapFragment* x = f.a.getOrRender(7, "20x20.png", 96, 0, 32);
    BitmapFragment* y = f.b.getOrRender(9, "20x20.png", 144, 0, 16); // DPI and box do not matter for PNG
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(x->imageId, y->imageId);
    EXPECT_EQ(FakeImages::decodes, 1);
    // Built with x's DPI and box, yet it also finds y's reference, since neither is part of a
    // PNG's key.
    const uint32_t shared = makeImageFragmentKey("20x20.png", 96, 32, 0);
    EXPECT_EQ(sharedImageStore().getRefCount(shared), 2);
    // Key 7 is already in the table, so the different path is never looked at.
    EXPECT_EQ(f.a.getOrRender(7, "other.png", 96, 0, 0), x) << "the caller's key is looked up first";
    EXPECT_EQ(f.context->atlas().liveCount(), regionsBefore + 1);
    f.a.remove(x);
    // The region stays because b still holds a reference.
    EXPECT_EQ(f.context->atlas().liveCount(), regionsBefore + 1);
    f.b.releaseAll();
    EXPECT_EQ(f.context->atlas().liveCount(), regionsBefore) << "the region goes with the last reference";
    EXPECT_EQ(sharedImageStore().getRefCount(shared), 0);
    sharedImageStore().release(shared); // unknown keys are ignored

    // The same for a texture: deleted once.
    x = f.a.getOrRender(1, "300x20.png", 96, 0, 0);
    y = f.b.getOrRender(1, "300x20.png", 96, 0, 0);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // Taken after both fragments exist, so the difference counts only what the two releases
    // delete.
    const size_t deletes = f.renderer.deleted.size();
    f.a.releaseAll();
    f.b.releaseAll();
    EXPECT_EQ(f.renderer.deleted.size(), deletes + 1);
}

TEST(BitmapFragments, RerenderReplacesOnlyWhenTheKeyChanges) {
    FragmentFixture f;
    BitmapFragment* svg = f.a.getOrRerender(1, "icon.svg", 96, 0, 24);
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(f.a.getOrRerender(1, "icon.svg", 96, 0, 24), svg);
    const uint32_t oldKey = svg->sharedKey;
    // A second holder keeps the old raster alive, so the count can be seen going from 2 to 1
    // instead of the entry vanishing.
    f.b.getOrRender(1, "icon.svg", 96, 0, 24);
    EXPECT_EQ(sharedImageStore().getRefCount(oldKey), 2);
    BitmapFragment* bigger = f.a.getOrRerender(1, "icon.svg", 96, 0, 48);
    ASSERT_NE(bigger, nullptr);
    EXPECT_NE(bigger->sharedKey, oldKey);
    EXPECT_EQ(imageWidth(bigger->size), 48);
    EXPECT_EQ(sharedImageStore().getRefCount(oldKey), 1) << "the old entry lost one reference";
    // The new fragment took the place of the old one under key 1 and was not added beside it.
    EXPECT_EQ(f.a.count(), 1u);

    BitmapFragment* png = f.a.getOrRerender(2, "8x8.png", 96, 0, 24);
    EXPECT_EQ(f.a.getOrRerender(2, "8x8.png", 96, 0, 48), png)
        << "the box is not part of a raster file's key";

    // A failed replacement keeps the previous fragment.
    EXPECT_EQ(f.a.getOrRerender(2, "missing.png", 96, 0, 0), nullptr);
    EXPECT_EQ(f.a.find(2), png);
}

// A new DPI renders vector fragments again where they are: a holder's
// fragment shows the new raster, raster files and own pixels stay.
TEST(BitmapFragments, VectorFragmentsAreRenderedAgainInPlaceAtANewDpi) {
    // One fragment of each kind: vector, raster file and own pixels. Only the first may change
    // with the DPI.
    FragmentFixture f;
    BitmapFragment* icon = f.a.getOrRender(1, "icon.svg", 96, 0, 24);
    BitmapFragment* raster = f.a.getOrRender(2, "8x8.png", 96, 0, 0);
    std::vector<uint32_t> px(4, 0xFF00FF00u);
    BitmapFragment* own = f.a.addFromPixels(3, packImageSize(2, 2), 8, px.data(), 0);
    ASSERT_TRUE(icon && raster && own);
    const uint32_t oldKey = icon->sharedKey;
    const ImageId rasterId = raster->imageId, ownId = own->imageId;
    const int decodes = FakeImages::decodes;

    // The return value counts fragments rendered again. The box grows with the DPI: 24 at 96
    // becomes 24 * 192 / 96 = 48.
    EXPECT_EQ(f.a.rerasterizeAll(192), 1);
    EXPECT_EQ(f.a.find(1), icon) << "changed in place";
    EXPECT_EQ(imageWidth(icon->size), 48);
    EXPECT_EQ(imageHeight(icon->size), 48);
    EXPECT_EQ(icon->sharedKey, makeImageFragmentKey("icon.svg", 192, 48, 0));
    EXPECT_EQ(sharedImageStore().getRefCount(oldKey), 0) << "the old raster was given back";
    EXPECT_EQ(FakeImages::decodes, decodes + 1);
    EXPECT_EQ(raster->imageId, rasterId);
    EXPECT_EQ(own->imageId, ownId);

    // At the same DPI nothing is done again.
    EXPECT_EQ(f.a.rerasterizeAll(192), 0);
    EXPECT_EQ(FakeImages::decodes, decodes + 1);

    // A raster of the new size another table holds is shared, not decoded.
    BitmapFragment* other = f.b.getOrRender(9, "icon.svg", 288, 0, 72);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(f.a.rerasterizeAll(288), 1);
    EXPECT_EQ(FakeImages::decodes, decodes + 2);
    EXPECT_EQ(icon->imageId, other->imageId);
    EXPECT_EQ(sharedImageStore().getRefCount(icon->sharedKey), 2);

    // A raster that cannot be made leaves the fragment as it was.
    const ImageId before = icon->imageId;
    // Without a decoder no raster can be made, so the call returns 0 and the fragment keeps its id
    // and its size of 72.
    imageServices().decodeImageFile = nullptr;
    EXPECT_EQ(f.a.rerasterizeAll(96), 0);
    EXPECT_EQ(icon->imageId, before);
    EXPECT_EQ(imageWidth(icon->size), 72);
}

TEST(BitmapFragments, OwnImagesDropReadBackAndMisses) {
    FragmentFixture f;
    std::vector<uint32_t> px(4 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(0xAB000000 + i);
    BitmapFragment* own = f.a.addFromPixels(5, packImageSize(4, 3), 16, px.data(), 0);
    ASSERT_NE(own, nullptr);
    // Own pixels have no file behind them, and a shared key of 0 marks that.
    EXPECT_EQ(own->sharedKey, 0u);
    // Wider than the atlas limit, so the pixels sit in a texture and cannot be read back without a
    // loader.
    f.a.getOrRender(6, "200x8.png", 96, 0, 0);

    std::vector<uint32_t> back;
    uint64_t size = 0;
    ASSERT_TRUE(f.a.readPixels(5, back, size));
    EXPECT_EQ(size, packImageSize(4, 3));
    EXPECT_EQ(back, px);
    EXPECT_FALSE(f.a.readPixels(6, back, size)) << "an own texture without a pixel loader";
    // The loader ignores the key and always supplies a 2 x 2 image. Getting that size back for a
    // 200 x 8 fragment shows the pixels came from the loader.
    f.a.setPixelLoader([](void*, uint32_t,
                          ImageBuffer& out) { return FakeImages::decode("2x2.png", 96, out, 0, false) == 0; },
                       nullptr);
    ASSERT_TRUE(f.a.readPixels(6, back, size));
    EXPECT_EQ(size, packImageSize(2, 2));
    EXPECT_EQ(back[3], 4u);
    EXPECT_FALSE(f.a.readPixels(99, back, size));

    const uint16_t regions = f.context->atlas().liveCount();
    // Drops key 5, which was made from pixels, and keeps key 6, which came from a file through the
    // store. One atlas region is freed.
    f.a.dropUnshared();
    EXPECT_EQ(f.a.find(5), nullptr);
    EXPECT_NE(f.a.find(6), nullptr);
    EXPECT_EQ(f.context->atlas().liveCount(), regions - 1);

    // Two fragments under one key: the newer is found; removing the older
    // leaves the newer in place.
    BitmapFragment* older = f.a.addFromPixels(8, packImageSize(4, 3), 16, px.data(), 0);
    BitmapFragment* newer = f.a.addFromPixels(8, packImageSize(4, 3), 16, px.data(), 0);
    EXPECT_EQ(f.a.find(8), newer);
    f.a.remove(older);
    EXPECT_EQ(f.a.find(8), newer);
    f.a.remove(newer);
    EXPECT_EQ(f.a.find(8), nullptr);

    // Static because the hook is a lambda without captures, which can read a static but not a
    // local.
    static BitmapFragment* answered = nullptr;
    f.a.setMissHook([](void*, uint32_t key) { return key == 42 ? answered : nullptr; }, nullptr);
    // Set after the hook is installed, which works because the hook reads it at each call. Key 6
    // is found in the table itself, while 42 exists only through the hook.
    answered = f.a.find(6);
    EXPECT_EQ(f.a.find(42), answered);
    EXPECT_EQ(f.a.find(43), nullptr);
}

// Runs without the fixture: an empty table needs no drawing context to report its end to the cache
// hook.
TEST(BitmapFragments, DestroyedTableLeavesTheBitmapCache) {
    static const void* seen = nullptr;
    BitmapCacheHook cache;
    cache.forgetOwnerFn = [](BitmapCacheHook*, const void* t) { seen = t; };
    BitmapCacheHook::instance() = &cache;
    const void* address = nullptr;
    {
        // The inner scope ends the table's life while the hook is still installed, so its
        // destructor can report to it.
        ImageFragmentTable t;
        address = &t;
    }
    // Cleared before the local cache goes away, so tables destroyed later do not reach a dead
    // object.
    BitmapCacheHook::instance() = nullptr;
    // Only the addresses are compared; the table itself no longer exists.
    EXPECT_EQ(seen, address);
}

} // namespace
} // namespace qv
