/*
 * Shares one entry among requests for the same image path, so its texture can be reused without
 * decoding again. getOrLoad() searches the table first; on a miss it registers a new entry, runs a
 * decoder and creates the texture. When the last reference goes, a registered entry releases its
 * texture and leaves the table before it is deleted. SVG entries are kept per DPI, raster ones per
 * path.
 */
#include "render/image_rep.h"

#include <new>

#include "base/file_path.h"
#include "base/text_id.h"
#include "render/image_buffer.h"

namespace qv {

namespace {

ImageRepTable::DecodeFn gDecode = nullptr;
ImageRepTable::DecodeFn gDecodeSvg = nullptr;

// Different paths can share a hash, so a key match counts only if the path agrees too.
bool hasPath(const void* rep, const void* path) {
    return jx::StringView::equals(static_cast<const ImageRep*>(rep)->path.view(),
                                  *static_cast<const jx::StringView*>(path));
}

} // namespace

void ImageRep::release() {
    if (--refCount > 0) return;
    if (table) {
        if (texture != kInvalidTexture) releaseTexture(texture);
        texture = kInvalidTexture;
        table->removeValue(key, this);
        table = nullptr;
    }
    delete this;
}

void ImageRepPtr::assign(ImageRep* rep) {
    if (rep == rep_) return;
    // The new entry is counted and stored first, because releasing the old one may delete it.
    if (rep) ++rep->refCount;
    ImageRep* old = rep_;
    rep_ = rep;
    if (old) old->release();
}

TextureSize ImageRepPtr::size() const {
    if (!rep_ || rep_->texture == kInvalidTexture) return {};
    return textureSize(rep_->texture);
}

void ImageRepTable::setDecoder(DecodeFn decode) {
    gDecode = decode;
}

ImageRepTable::DecodeFn ImageRepTable::decoder() {
    return gDecode;
}

void ImageRepTable::setSvgDecoder(DecodeFn decode) {
    gDecodeSvg = decode;
}

uint32_t ImageRepTable::pathHash(jx::StringView path) {
    return path.empty() ? 0u : jx::hashBytesFnv1a(path.data(), path.length(), jx::kFnvOffsetBasis);
}

uint32_t ImageRepTable::keyFor(jx::StringView path, uint16_t dpi) {
    const uint32_t hash = pathHash(path);
    // For SVG, hash 0x12345678 at 96 DPI becomes 0x12545678.
    return isSvgPath(path) ? hash ^ (uint32_t(dpi) << 16) : hash;
}

ImageRepPtr ImageRepTable::find(jx::StringView path, uint16_t dpi) const {
    return find(path, dpi, isSvgPath(path));
}

ImageRepPtr ImageRepTable::find(jx::StringView path, uint16_t dpi, bool svg) const {
    const uint32_t hash = pathHash(path);
    // An SVG entry's key holds its DPI; the bare hash is only a raster's.
    void* rep = findMatching(hash ^ (uint32_t(dpi) << 16), &hasPath, &path);
    // A raster entry serves every DPI, but an SVG request must not settle for it.
    if (!rep && !svg) rep = findMatching(hash, &hasPath, &path);
    return ImageRepPtr(static_cast<ImageRep*>(rep));
}

ImageRepPtr ImageRepTable::getOrLoad(const jx::ImmutableString& path, uint16_t dpi) {
    return getOrLoad(path, dpi, isSvgPath(path.view()));
}

ImageRepPtr ImageRepTable::getOrLoad(const jx::ImmutableString& path, uint16_t dpi, bool svg) {
    ImageRepPtr found = find(path.view(), dpi, svg);
    if (!found.isNull()) return found;
    ImageRep* rep = new ImageRep;
    rep->path = path;
    // The key is stored for release(); keyFor() goes by the name alone and would differ when svg
    // overrides it.
    rep->key = svg ? pathHash(path.view()) ^ (uint32_t(dpi) << 16) : pathHash(path.view());
    rep->table = add(rep->key, rep) ? this : nullptr;
    ImageRepPtr result(rep);
    ImageBuffer image;
    // A name the plain decoder takes as SVG needs no other one.
    const DecodeFn decode = svg && !isSvgPath(path.view()) ? gDecodeSvg : gDecode;
    // If decoding fails the entry stays registered, so later requests find it and do not decode
    // again while it lives.
    if (decode && decode(path.view(), dpi, image, 0, false) == 0) {
        const bool hasPixels = image.width() > 0 && image.height() > 0;
        rep->texture = createTextureOfSize(image.size(), hasPixels ? image.pixels() : nullptr, 1, 0);
    }
    return result;
}

} // namespace qv
