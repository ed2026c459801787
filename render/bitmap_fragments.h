#pragma once
// Images that widgets and style sheets draw, placed either in a region of
// the texture atlas or in a texture of their own, under a 32-bit image id
// (low half an atlas region, high half a texture handle, 0xFFFF in the
// unused half). Fragment tables map a caller's key to a placed image; the
// process-wide shared store holds one placed copy of each decoded file
// (path, DPI, box and placement mode) with a reference count, so the same
// file at the same size is decoded and uploaded once.
//
// Everything here runs on the UI thread, through the calling thread's draw
// context; without one, placements fail and releases skip the GPU side.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/file_path.h" // isSvgPath
#include "base/hash_table.h"
#include "base/immutable_string.h"
#include "base/ref_count_object.h"
#include "base/shared_image_store.h"
#include "render/image_buffer.h"

namespace qv {

using ImageId = uint32_t;
constexpr ImageId kNoImage = 0xFFFFFFFFu;
inline uint16_t imageIdRegion(ImageId id) {
    return uint16_t(id & 0xFFFF);
}
inline uint16_t imageIdTexture(ImageId id) {
    return uint16_t(id >> 16);
}

// Image size: width in the low, height in the high 32 bits.
inline uint64_t packImageSize(int32_t w, int32_t h) {
    return ImageBuffer::packSize(w, h);
}
inline int32_t imageWidth(uint64_t size) {
    return int32_t(uint32_t(size));
}
inline int32_t imageHeight(uint64_t size) {
    return int32_t(uint32_t(size >> 32));
}

// Placement modes: 1 or 5 the atlas, 2 or 6 an own texture, anything else
// the atlas when the image fits the atlas item limits; 4 forbids
// compression.
enum ImagePlacement : uint32_t {
    kPlaceAutomatic = 0,
    kPlaceAtlas = 1,
    kPlaceTexture = 2,
    kPlaceUncompressed = 4,
};

// A texture flag outside the sampling bits: the renderer builds the
// texture's reduced levels from its pixels, so that the texture drawn
// smaller than it is averages its texels instead of skipping them.
constexpr uint32_t kTextureMipmaps = 0x100;
// With kTextureMipmaps: the reduced levels come with the pixels instead of
// being built from them. Level 0 (texels, or BC7 blocks) is followed at
// once by levels 1 and on as RGBA8 rows, each the next level that
// ReducedLevels builds (a compressed texture container can carry them).
constexpr uint32_t kTextureLevelsFollow = 0x200;
// With kTextureLevelsFollow on BC7 blocks: the blocks' decoded texels
// (RGBA8 rows) come between the blocks and the reduced levels, and the
// texture is made from them instead of decoding the blocks.
constexpr uint32_t kTextureTexelsFollow = 0x400;
// The flags of image textures: linear filtering between the reduced
// levels (the sampling bit 2 clear), clamped, with reduced levels.
constexpr uint32_t kImageTextureFlags = 82 | kTextureMipmaps;

// What placement needs of the image decoders and the compressed-texture
// encoder; the image library installs them (tests install fakes).
struct ImageServices {
    // 0 decoded, 1 cannot open, 2 cannot decode. box: width low, height
    // high, 0 for the natural size.
    int32_t (*decodeImageFile)(std::string_view path, uint16_t dpi, ImageBuffer& out, uint64_t box,
                               bool allowMapped) = nullptr;
    // BC7 blocks of a w x h image (multiples of 4) to RGBA rows of w x 4.
    bool (*decodeBc7Blocks)(const void* blocks, int32_t w, int32_t h, uint8_t* out) = nullptr;
    // RGBA rows to BC7 blocks; the encoded size is rounded up to whole blocks.
    bool (*encodeBC7)(const void* pixels, int32_t w, int32_t h, int32_t rowStride, uint32_t mode,
                      std::vector<uint8_t>& blocks, int32_t& encodedW, int32_t& encodedH) = nullptr;
    // 0 when compressed textures are not used, else the encoder mode.
    uint32_t (*texcompEnabled)() = nullptr;
    // Whether the renderer takes a texture format; null: the drawing layer's answer.
    bool (*rendererSupportsFormat)(uint32_t format) = nullptr;
    // Runs task(user, i) for every i below count, on worker threads and the
    // calling one, and returns when all have run; null: the caller runs them
    // in turn. The block decoder splits large images into bands through it.
    void (*forEachParallel)(uint32_t count, void (*task)(void* user, uint32_t i), void* user) = nullptr;
};
ImageServices& imageServices();

// The largest image the atlas takes, from the calling thread's UI
// configuration (0: no limit on that axis); unchanged without a UI context.
void atlasItemLimits(uint32_t& maxWidth, uint32_t& maxHeight);

uint32_t makeImageFragmentKey(std::string_view path, uint16_t dpi, int32_t box, uint32_t mode);

bool placeImage(uint64_t size, int32_t rowStride, const void* rgba, uint32_t mode, ImageId& out);
bool placeDecodedImage(const ImageBuffer& buffer, uint32_t mode, ImageId& out);
// An own uncompressed texture from tight RGBA8 rows followed at once by
// the image's reduced levels as ReducedLevels builds them (its byteSize),
// which the texture takes as they are instead of building them.
bool placeImageWithLevels(uint64_t size, const void* rgbaAndLevels, ImageId& out);
// Frees the atlas region and the texture of an image id.
void releaseImageValue(ImageId id);
// The process's shared store, freeing its images through releaseImageValue.
SharedImageStore& sharedImageStore();

class BitmapFragment : public jx::RefCountObjectT<BitmapFragment> {
public:
    BitmapFragment(uint64_t size, uint32_t key, uint32_t sharedKey, ImageId id)
        : size(size), key(key), sharedKey(sharedKey), imageId(id) {}

    // Gives the image back: the shared entry loses a reference, or an own
    // image is freed.
    void releaseImage();

    uint64_t size;
    uint32_t key;
    uint32_t sharedKey; // 0: the fragment owns its image
    ImageId imageId;
    // How a vector image was rendered (the path stays empty for any other
    // image), so that it can be rendered again at another DPI.
    jx::ImmutableString vectorPath;
    uint16_t vectorDpi = 0;
    int32_t vectorBox = 0;
    uint32_t vectorMode = 0;
};

class ImageFragmentTable {
public:
    using MissHook = BitmapFragment* (*)(void* user, uint32_t key);
    using PixelLoader = bool (*)(void* user, uint32_t key, ImageBuffer& out);

    ImageFragmentTable() = default;
    ImageFragmentTable(const ImageFragmentTable&) = delete;
    ImageFragmentTable& operator=(const ImageFragmentTable&) = delete;
    // Leaves the bitmap cache, then deletes the fragments without
    // releasing their images (owners call releaseAll first).
    ~ImageFragmentTable();

    void setMissHook(MissHook hook, void* user) { miss_ = hook, missUser_ = user; }
    void setPixelLoader(PixelLoader loader, void* user) { loader_ = loader, loaderUser_ = user; }

    // The fragment of a key; a key the table does not hold goes to the miss
    // hook (the resolver).
    BitmapFragment* find(uint32_t key);
    // The held fragment of a key, without asking the resolver.
    BitmapFragment* held(uint32_t key) const { return lookup(key); }
    BitmapFragment* getOrDecodeFile(uint32_t key, std::string_view path, uint16_t dpi, uint32_t mode);
    BitmapFragment* getOrRender(uint32_t key, std::string_view path, uint16_t dpi, uint32_t mode,
                                int32_t box);
    BitmapFragment* getOrRerender(uint32_t key, std::string_view path, uint16_t dpi, uint32_t mode,
                                  int32_t box);
    BitmapFragment* getOrAddDecoded(uint32_t key, std::string_view path, uint16_t dpi, uint32_t mode,
                                    int32_t box, const ImageBuffer& decoded);
    BitmapFragment* addFromPixels(uint32_t key, uint64_t size, int32_t rowStride, const void* rgba,
                                  uint32_t mode);
    bool acquireOrDecodeShared(uint32_t sharedKey, std::string_view path, uint16_t dpi, uint32_t mode,
                               int32_t box, ImageId& id, uint64_t& size);
    BitmapFragment* addFragment(uint32_t key, uint32_t sharedKey, ImageId id, uint64_t size);
    void remove(BitmapFragment* fragment);
    // Renders every vector fragment again at the DPI, its box in proportion
    // (round half away from zero), through the shared store like
    // getOrRender. The fragments are collected first and changed in place,
    // so a holder's fragment shows the new raster; one whose raster cannot
    // be made keeps the old one, and one already at the DPI is left alone.
    // Answers how many changed.
    int32_t rerasterizeAll(uint16_t dpi);
    void releaseAll();
    void dropUnshared();
    bool readPixels(uint32_t key, std::vector<uint32_t>& pixels, uint64_t& size);
    uint32_t count() const { return table_.count(); }

private:
    BitmapFragment* lookup(uint32_t key) const { return table_.get(key); }
    // Keeps how a fragment of an SVG path was rendered; other paths keep nothing.
    static BitmapFragment* noteSource(BitmapFragment* f, std::string_view path, uint16_t dpi, uint32_t mode,
                                      int32_t box);
    bool rerasterize(BitmapFragment& fragment, uint16_t dpi);

    jx::HashTableAutoDeleteOf<BitmapFragment> table_;
    MissHook miss_ = nullptr;
    void* missUser_ = nullptr;
    PixelLoader loader_ = nullptr;
    void* loaderUser_ = nullptr;
};

} // namespace qv
