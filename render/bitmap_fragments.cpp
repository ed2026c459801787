#include "render/bitmap_fragments.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/text_id.h"
#include "render/bitmap_cache_hook.h"
#include "render/draw_context.h"
#include "render/renderer_access.h"

namespace qv {

namespace {

bool supportsFormat(uint32_t format) {
    const ImageServices& s = imageServices();
    return s.rendererSupportsFormat ? s.rendererSupportsFormat(format) : rendererSupportsFormat(format);
}

bool fitsAtlas(int32_t w, int32_t h) {
    uint32_t limitX = 128, limitY = 128;
    atlasItemLimits(limitX, limitY);
    return (limitX == 0 || uint32_t(w) <= limitX) && (limitY == 0 || uint32_t(h) <= limitY);
}

bool toAtlas(uint32_t mode, int32_t w, int32_t h) {
    if (mode == 1 || mode == 5) return true;
    if (mode == 2 || mode == 6) return false;
    return fitsAtlas(w, h);
}

} // namespace

ImageServices& imageServices() {
    static ImageServices services;
    return services;
}

uint32_t makeImageFragmentKey(std::string_view path, uint16_t dpi, int32_t box, uint32_t mode) {
    const bool svg = isSvgPath(path);
    char text[1100];
    const int length =
        std::snprintf(text, sizeof text, "%u|%d|%u|%.*s", svg ? unsigned(dpi) : 0u, svg ? box : 0,
                      unsigned(mode), int(path.size() > 0x7FFFFFFF ? 0x7FFFFFFF : path.size()), path.data());
    if (length <= 0) return 0;
    return QVID(std::string_view(text, std::min<size_t>(size_t(length), sizeof text - 1))).value;
}

bool placeImage(uint64_t size, int32_t rowStride, const void* rgba, uint32_t mode, ImageId& out) {
    out = kNoImage;
    DrawContext* dc = DrawContext::current();
    const int32_t w = imageWidth(size), h = imageHeight(size);
    if (!dc || !rgba || w <= 0 || h <= 0 || rowStride < w * 4) return false;
    if (toAtlas(mode, w, h)) {
        int32_t x = 0, y = 0;
        const uint16_t region = dc->atlas().allocateRegion(w, h, 1, 1, kAtlasCompactAndGrow, x, y);
        if (region == 0xFFFF) return false; // no fall-back to a texture
        dc->atlas().uploadRegion(region, rowStride, rgba, kAtlasRGBA, false);
        out = 0xFFFF0000u | region;
        return true;
    }
    if (w > 0xFFFF || h > 0xFFFF) return false;
    const ImageServices& s = imageServices();
    uint16_t texture = 0xFFFF;
    if (!(mode & kPlaceUncompressed) && s.texcompEnabled && s.encodeBC7)
        if (const uint32_t encoder = s.texcompEnabled()) {
            std::vector<uint8_t> blocks;
            int32_t ew = 0, eh = 0;
            if (s.encodeBC7(rgba, w, h, rowStride, encoder, blocks, ew, eh) && ew > 0 && eh > 0 &&
                ew <= 0xFFFF && eh <= 0xFFFF && blocks.size() >= size_t(ew) * size_t(eh))
                texture = dc->createTexture(uint16_t(ew), uint16_t(eh), kImageTextureFlags, kTextureBC7,
                                            blocks.data());
        }
    if (texture == 0xFFFF) {
        // Texture rows are packed at width x 4 bytes.
        std::vector<uint8_t> packed;
        const void* pixels = rgba;
        if (rowStride != w * 4) {
            packed.resize(size_t(w) * size_t(h) * 4);
            for (int32_t row = 0; row < h; ++row)
                std::memcpy(packed.data() + size_t(row) * w * 4,
                            static_cast<const uint8_t*>(rgba) + size_t(row) * size_t(rowStride),
                            size_t(w) * 4);
            pixels = packed.data();
        }
        texture = dc->createTexture(uint16_t(w), uint16_t(h), kImageTextureFlags, kTextureRGBA8, pixels);
    }
    if (texture == 0xFFFF) return false;
    out = uint32_t(texture) << 16 | 0xFFFFu;
    return true;
}

bool placeImageWithLevels(uint64_t size, const void* rgbaAndLevels, ImageId& out) {
    out = kNoImage;
    DrawContext* dc = DrawContext::current();
    const int32_t w = imageWidth(size), h = imageHeight(size);
    if (!dc || !rgbaAndLevels || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return false;
    const uint16_t texture = dc->createTexture(
        uint16_t(w), uint16_t(h), kImageTextureFlags | kTextureLevelsFollow, kTextureRGBA8, rgbaAndLevels);
    if (texture == 0xFFFF) return false;
    out = uint32_t(texture) << 16 | 0xFFFFu;
    return true;
}

bool placeDecodedImage(const ImageBuffer& buffer, uint32_t mode, ImageId& out) {
    out = kNoImage;
    const int32_t w = buffer.width(), h = buffer.height();
    if (buffer.format() != ImageBuffer::kFormatBC7)
        return placeImage(buffer.size(), w * 4, buffer.pixels(), mode, out);
    if (w <= 0 || h <= 0 || !buffer.pixels()) return false;
    const int32_t rw = (w + 3) & ~3, rh = (h + 3) & ~3;
    const bool atlas = toAtlas(mode, w, h);
    if (!atlas && !(mode & kPlaceUncompressed) && supportsFormat(kTextureBC7) && rw <= 0xFFFF &&
        rh <= 0xFFFF) {
        DrawContext* dc = DrawContext::current();
        const uint32_t flags = kImageTextureFlags | (buffer.levelsFollow() ? kTextureLevelsFollow : 0) |
                               (buffer.texelsFollow() ? kTextureTexelsFollow : 0);
        const uint16_t texture =
            dc ? dc->createTexture(uint16_t(rw), uint16_t(rh), flags, kTextureBC7, buffer.pixels())
               : uint16_t(0xFFFF);
        if (texture != 0xFFFF) {
            out = uint32_t(texture) << 16 | 0xFFFFu;
            return true;
        }
    }
    const ImageServices& s = imageServices();
    if (!s.decodeBc7Blocks) return false;
    // Every byte is written by the decoder: the buffer is not cleared first.
    std::unique_ptr<uint8_t[]> rgba(new (std::nothrow) uint8_t[size_t(rw) * size_t(rh) * 4]);
    if (!rgba || !s.decodeBc7Blocks(buffer.pixels(), rw, rh, rgba.get())) return false;
    if (rw != w)
        for (int32_t row = 1; row < h; ++row)
            std::memmove(rgba.get() + size_t(row) * w * 4, rgba.get() + size_t(row) * rw * 4, size_t(w) * 4);
    return placeImage(buffer.size(), w * 4, rgba.get(), mode | kPlaceUncompressed, out);
}

void releaseImageValue(ImageId id) {
    DrawContext* dc = DrawContext::current();
    if (!dc) return;
    if (imageIdRegion(id) != 0xFFFF) dc->atlas().releaseRegion(imageIdRegion(id));
    if (imageIdTexture(id) != 0xFFFF) dc->releaseTexture(imageIdTexture(id));
}

SharedImageStore& sharedImageStore() {
    SharedImageStore::setReleaseImage(&releaseImageValue);
    return SharedImageStore::process();
}

// Fragments.

void BitmapFragment::releaseImage() {
    if (sharedKey) {
        sharedImageStore().release(sharedKey);
        return;
    }
    releaseImageValue(imageId);
}

ImageFragmentTable::~ImageFragmentTable() {
    BitmapCacheHook::forgetOwner(this);
}

BitmapFragment* ImageFragmentTable::find(uint32_t key) {
    if (BitmapFragment* f = lookup(key)) return f;
    return miss_ ? miss_(missUser_, key) : nullptr;
}

bool ImageFragmentTable::acquireOrDecodeShared(uint32_t sharedKey, std::string_view path, uint16_t dpi,
                                               uint32_t mode, int32_t box, ImageId& id, uint64_t& size) {
    SharedImageStore& store = sharedImageStore();
    if (const SharedImageStore::Entry* e = store.acquire(sharedKey)) {
        id = e->imageId;
        size = e->size;
        return true;
    }
    const ImageServices& s = imageServices();
    if (!s.decodeImageFile) return false;
    ImageBuffer decoded;
    const uint64_t fit = box >= 1 ? packImageSize(box, box) : 0;
    if (s.decodeImageFile(path, dpi, decoded, fit, true) != 0) return false;
    if (!placeDecodedImage(decoded, mode, id)) return false;
    size = decoded.size();
    if (!store.addEntry(sharedKey, id, size)) {
        releaseImageValue(id);
        return false;
    }
    return true;
}

BitmapFragment* ImageFragmentTable::addFragment(uint32_t key, uint32_t sharedKey, ImageId id, uint64_t size) {
    auto* f = new (std::nothrow) BitmapFragment(size, key, sharedKey, id);
    if (!f || !table_.add(key, f)) {
        delete f;
        if (sharedKey) sharedImageStore().release(sharedKey);
        return nullptr;
    }
    return f;
}

BitmapFragment* ImageFragmentTable::getOrDecodeFile(uint32_t key, std::string_view path, uint16_t dpi,
                                                    uint32_t mode) {
    return getOrRender(key, path, dpi, mode, 0);
}

BitmapFragment* ImageFragmentTable::getOrRender(uint32_t key, std::string_view path, uint16_t dpi,
                                                uint32_t mode, int32_t box) {
    if (BitmapFragment* f = lookup(key)) return f;
    const uint32_t shared = makeImageFragmentKey(path, dpi, box, mode);
    ImageId id = kNoImage;
    uint64_t size = 0;
    if (!acquireOrDecodeShared(shared, path, dpi, mode, box, id, size)) return nullptr;
    return noteSource(addFragment(key, shared, id, size), path, dpi, mode, box);
}

BitmapFragment* ImageFragmentTable::getOrRerender(uint32_t key, std::string_view path, uint16_t dpi,
                                                  uint32_t mode, int32_t box) {
    const uint32_t shared = makeImageFragmentKey(path, dpi, box, mode);
    BitmapFragment* old = lookup(key);
    if (old && old->sharedKey == shared) return old;
    ImageId id = kNoImage;
    uint64_t size = 0;
    if (!acquireOrDecodeShared(shared, path, dpi, mode, box, id, size)) return nullptr; // the old one stays
    if (old) remove(old);
    return noteSource(addFragment(key, shared, id, size), path, dpi, mode, box);
}

BitmapFragment* ImageFragmentTable::getOrAddDecoded(uint32_t key, std::string_view path, uint16_t dpi,
                                                    uint32_t mode, int32_t box, const ImageBuffer& decoded) {
    if (BitmapFragment* f = lookup(key)) return f;
    const uint32_t shared = makeImageFragmentKey(path, dpi, box, mode);
    SharedImageStore& store = sharedImageStore();
    if (const SharedImageStore::Entry* e = store.acquire(shared))
        return noteSource(addFragment(key, shared, e->imageId, e->size), path, dpi, mode, box);
    ImageId id = kNoImage;
    if (!placeDecodedImage(decoded, mode, id)) return nullptr;
    if (!store.addEntry(shared, id, decoded.size())) {
        releaseImageValue(id);
        return nullptr;
    }
    return noteSource(addFragment(key, shared, id, decoded.size()), path, dpi, mode, box);
}

BitmapFragment* ImageFragmentTable::noteSource(BitmapFragment* f, std::string_view path, uint16_t dpi,
                                               uint32_t mode, int32_t box) {
    if (!f || !isSvgPath(path)) return f;
    f->vectorPath = jx::ImmutableString(path);
    f->vectorDpi = dpi;
    f->vectorBox = box;
    f->vectorMode = mode;
    return f;
}

BitmapFragment* ImageFragmentTable::addFromPixels(uint32_t key, uint64_t size, int32_t rowStride,
                                                  const void* rgba, uint32_t mode) {
    ImageId id = kNoImage;
    if (!placeImage(size, rowStride, rgba, mode, id)) return nullptr;
    BitmapFragment* f = addFragment(key, 0, id, size);
    if (!f) releaseImageValue(id);
    return f;
}

void ImageFragmentTable::remove(BitmapFragment* fragment) {
    if (!fragment) return;
    fragment->releaseImage();
    // The key may also name newer fragments (adding does not replace):
    // unlink exactly this one and put the others back in their order.
    std::vector<BitmapFragment*> newer;
    while (BitmapFragment* f = table_.remove(fragment->key)) {
        if (f == fragment) break;
        newer.push_back(f);
    }
    for (size_t i = newer.size(); i-- > 0;) table_.add(newer[i]->key, newer[i]);
    delete fragment;
}

int32_t ImageFragmentTable::rerasterizeAll(uint16_t dpi) {
    std::vector<BitmapFragment*> vectors;
    jx::HashTableOf<BitmapFragment>::Iterator it(table_);
    while (BitmapFragment* f = it.next())
        if (!f->vectorPath.empty()) vectors.push_back(f);
    int32_t changed = 0;
    for (BitmapFragment* f : vectors)
        if (rerasterize(*f, dpi)) ++changed;
    return changed;
}

bool ImageFragmentTable::rerasterize(BitmapFragment& f, uint16_t dpi) {
    if (dpi == 0 || f.vectorDpi == 0 || dpi == f.vectorDpi) return false;
    int32_t box = 0;
    if (f.vectorBox > 0)
        box =
            int32_t(std::clamp<int64_t>(std::llround(double(f.vectorBox) * dpi / f.vectorDpi), 1, INT32_MAX));
    const uint32_t shared = makeImageFragmentKey(f.vectorPath.sv(), dpi, box, f.vectorMode);
    ImageId id = kNoImage;
    uint64_t size = 0;
    if (!acquireOrDecodeShared(shared, f.vectorPath.sv(), dpi, f.vectorMode, box, id, size)) return false;
    f.releaseImage();
    f.sharedKey = shared;
    f.imageId = id;
    f.size = size;
    f.vectorDpi = dpi;
    f.vectorBox = box;
    return true;
}

void ImageFragmentTable::releaseAll() {
    if (table_.isEmpty()) return;
    jx::HashTableOf<BitmapFragment>::Iterator it(table_);
    while (BitmapFragment* f = it.next()) f->releaseImage();
    table_.clear();
}

void ImageFragmentTable::dropUnshared() {
    std::vector<BitmapFragment*> unshared;
    jx::HashTableOf<BitmapFragment>::Iterator it(table_);
    while (BitmapFragment* f = it.next())
        if (f->sharedKey == 0) unshared.push_back(f);
    for (BitmapFragment* f : unshared) remove(f);
}

bool ImageFragmentTable::readPixels(uint32_t key, std::vector<uint32_t>& pixels, uint64_t& size) {
    BitmapFragment* f = lookup(key);
    if (!f) return false;
    const int32_t w = imageWidth(f->size), h = imageHeight(f->size);
    if (w <= 0 || h <= 0) return false;
    DrawContext* dc = DrawContext::current();
    const uint16_t region = imageIdRegion(f->imageId);
    if (dc && region != 0xFFFF && dc->atlas().regionPixel(region, 0, 0)) {
        pixels.resize(size_t(w) * size_t(h));
        for (int32_t row = 0; row < h; ++row) {
            const uint32_t* src = dc->atlas().regionPixel(region, 0, row);
            if (!src) return false;
            std::memcpy(pixels.data() + size_t(row) * w, src, size_t(w) * 4);
        }
        size = f->size;
        return true;
    }
    if (!loader_) return false;
    ImageBuffer buffer;
    if (!loader_(loaderUser_, key, buffer) || buffer.width() <= 0 || buffer.height() <= 0 || !buffer.pixels())
        return false;
    pixels.resize(size_t(buffer.width()) * size_t(buffer.height()));
    std::memcpy(pixels.data(), buffer.pixels(), pixels.size() * 4);
    size = buffer.size();
    return true;
}

} // namespace qv
