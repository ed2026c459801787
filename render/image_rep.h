#pragma once
// Shared images held as renderer textures: one ImageRep per file (and per
// DPI for SVG files), found in the process's ImageRepTable by a 32-bit key
// made from the path, and held by widgets through ImageRepPtr. UI thread
// only: the count is a plain integer and the table is not locked.
//
// Keys: pathHash (FNV-1a of the path, 0 for an empty one), XOR (dpi << 16)
// for SVG files. Different paths can share a key, so an entry answers only
// a lookup of its own path, and entries of one key sit side by side.
//
// The table decodes through a hook the image library installs; without it
// every load fails like a missing file.
#include <cstdint>

#include "base/hash_table.h"
#include "base/immutable_string.h"
#include "render/renderer_access.h"

namespace qv {

class ImageBuffer;
class ImageRepTable;

struct ImageRep {
    jx::ImmutableString path;
    ImageRepTable* table = nullptr; // null once the table is destroyed
    int32_t refCount = 0;
    uint32_t key = 0;
    uint16_t texture = kInvalidTexture;

    // One reference less; the last frees the texture, leaves the table and
    // deletes the entry.
    void release();
};

class ImageRepPtr {
public:
    ImageRepPtr() = default;
    // Takes one more reference of the entry (which may be null).
    explicit ImageRepPtr(ImageRep* rep) { assign(rep); }
    ImageRepPtr(const ImageRepPtr& other) { assign(other.rep_); }
    ImageRepPtr& operator=(const ImageRepPtr& other) {
        assign(other.rep_);
        return *this;
    }
    ~ImageRepPtr() {
        if (rep_) rep_->release();
    }

    void assign(ImageRep* rep);
    bool isNull() const { return rep_ == nullptr; }
    ImageRep* get() const { return rep_; }
    ImageRep* operator->() const { return rep_; }
    uint16_t texture() const { return rep_ ? rep_->texture : kInvalidTexture; }
    // The texture's size; (0, 0) when empty or without a texture.
    TextureSize size() const;

private:
    ImageRep* rep_ = nullptr;
};

class ImageRepTable : public jx::HashTableOf<ImageRep> {
public:
    // decodeImageFile's shape: 0 decoded, 1 unreadable, 2 undecodable.
    using DecodeFn = int32_t (*)(jx::StringView path, uint16_t dpi, ImageBuffer& image, uint64_t maxSize,
                                 bool keepCompressed);
    static void setDecoder(DecodeFn decode);
    static DecodeFn decoder();
    // The decoder of entries loaded as SVG whatever their name's case.
    static void setSvgDecoder(DecodeFn decode);

    static uint32_t pathHash(jx::StringView path);
    // The key a new entry of the path gets.
    static uint32_t keyFor(jx::StringView path, uint16_t dpi);

    // The entry of the path at the DPI with one more reference, or empty.
    ImageRepPtr find(jx::StringView path, uint16_t dpi) const;
    // find, or a new entry loaded now (RGBA texture, flags 0). Never empty:
    // a file that cannot be loaded gives an entry without a texture.
    ImageRepPtr getOrLoad(const jx::ImmutableString& path, uint16_t dpi);
    // The same with the kind given: an SVG entry is keyed by its DPI and
    // loaded as SVG even when its name does not end in exactly ".svg".
    ImageRepPtr find(jx::StringView path, uint16_t dpi, bool svg) const;
    ImageRepPtr getOrLoad(const jx::ImmutableString& path, uint16_t dpi, bool svg);

    // Frees every entry's texture; the entries stay (shutdown).
    void releaseTextures() {
        Iterator it(*this);
        while (ImageRep* rep = it.next()) {
            if (rep->texture != kInvalidTexture) releaseTexture(rep->texture);
            rep->texture = kInvalidTexture;
        }
    }
    // Frees the textures, detaches every entry (their last release then only
    // deletes them) and empties the table.
    void destroy() {
        releaseTextures();
        Iterator it(*this);
        while (ImageRep* rep = it.next()) rep->table = nullptr;
        removeAll(false);
    }
};

} // namespace qv
