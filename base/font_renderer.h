#pragma once
// Font faces, sized fonts and the font back-end interface, as the font
// family registry uses them. A back end turns a font file or an installed
// family into a Face, and a Face into a Font of one size. The registry owns
// the faces it is given and deletes them through their virtual destructor;
// faces own their sized fonts.
//
// Back ends live in the text library; the foundation only sees this
// interface. FontRendererDummy is the last resort that answers every request
// with one built-in face that draws nothing.
#include <cstdint>
#include <vector>

#include "base/glyph_cache.h"
#include "base/immutable_string.h"
#include "base/link_list.h"

namespace qv {

class FontRendererI;
class Face;

class Font {
public:
    Font() : Font(nullptr, 0) {}
    Font(Face* face, double size) : face_(face), size_(size) {}
    virtual ~Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    void addRef() { ++refCount_; }
    void release() { --refCount_; }
    int32_t refCount() const { return refCount_; }
    double size() const { return size_; }
    Face* face() const { return face_; }
    // Releases the font's glyphs from the texture atlas before it is deleted.
    virtual void dropAtlasGlyphs() {}

    // Glyph cache, indexed by glyph index (the back end sizes it); the
    // glyph-run replay reads and writes its entries.
    std::vector<GlyphCacheEntry>& glyphCache() { return glyphs_; }
    GlyphCacheEntry* glyphEntry(uint16_t glyph) { return glyph < glyphs_.size() ? &glyphs_[glyph] : nullptr; }
    // The size in quarter points: the unit in which drawing compares sizes.
    uint32_t sizeUnit() const { return size_ > 0 ? uint32_t(size_ * 4 + 0.5) : 0; }
    // Queues a background rasterisation of the glyph into the atlas of the
    // given generation: true when one is pending (queued now or before).
    virtual bool bakeGlyphAsync(uint16_t /*glyph*/, uint16_t /*generation*/) { return false; }
    // Rasterises the glyph now: fills the bitmap and sets the entry's
    // rasterised bit, bitmap size and colour flag; false when no bitmap
    // results (whitespace, or a back end that draws nothing).
    virtual bool rasterizeGlyph(uint16_t /*glyph*/, GlyphCacheEntry& /*entry*/, GlyphBitmap& /*bitmap*/) {
        return false;
    }

private:
    Face* face_;
    double size_;
    int32_t refCount_ = 0;
    std::vector<GlyphCacheEntry> glyphs_;
};

class Face {
public:
    struct SizedFont {
        Font* font = nullptr;
        int64_t idleSince = -1; // frame at which the font became unused; -1 while used
    };

    Face(FontRendererI* renderer, uint32_t key) : renderer_(renderer), key_(key) {}
    virtual ~Face() {
        for (SizedFont& s : fonts_) delete s.font;
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    void addRef() { ++refCount_; }
    void release() { --refCount_; }
    int32_t refCount() const { return refCount_; }

    // Face key: weight, style and stretch in bits 0-10, family + 1 in bits 11-26.
    uint32_t key() const { return key_; }
    void setKey(uint32_t key) { key_ = key; }
    FontRendererI* renderer() const { return renderer_; }
    uint8_t flags() const { return flags_; }
    void setFlags(uint8_t flags) { flags_ = flags; }

    std::vector<SizedFont>& fonts() { return fonts_; }
    Font* findFont(double size) const {
        for (const SizedFont& s : fonts_)
            if (s.font && s.font->size() == size) return s.font;
        return nullptr;
    }
    // The font of this face whose copy of the glyph lies in the atlas at the
    // given generation and whose size is nearest the requested one, or null.
    Font* nearestBakedFont(uint16_t glyph, double size, uint16_t generation) const {
        Font* best = nullptr;
        double bestDistance = 0;
        for (const SizedFont& s : fonts_) {
            if (!s.font) continue;
            const GlyphCacheEntry* e = s.font->glyphEntry(glyph);
            if (!e || !e->hasRegion() || e->stamp != generation) continue;
            const double d = s.font->size() > size ? s.font->size() - size : size - s.font->size();
            if (!best || d < bestDistance) best = s.font, bestDistance = d;
        }
        return best;
    }
    void addFont(Font* font) {
        for (SizedFont& s : fonts_)
            if (!s.font) {
                s = {font, -1};
                return;
            }
        fonts_.push_back({font, -1});
    }

private:
    FontRendererI* renderer_;
    uint32_t key_;
    int32_t refCount_ = 0;
    uint8_t flags_ = 0;
    std::vector<SizedFont> fonts_;
};

class FontRendererI : public jx::LinkOf<FontRendererI> {
public:
    virtual ~FontRendererI() = default;
    // A face from a font file (faceIndex selects a face of a collection), or null.
    virtual Face* createFaceFromFile(jx::StringView path, int32_t faceIndex, uint32_t key) = 0;
    // A face of an installed family, or null.
    virtual Face* createFaceByName(jx::StringView name, uint32_t key) = 0;
    // The face's font at a size in points, or null.
    virtual Font* createFont(Face& face, double size) = 0;
    // The installed family that a generic name ("sans-serif", "monospace")
    // stands for on this system; empty when the back end cannot tell.
    virtual jx::ImmutableString genericFamilyName(jx::StringView /*generic*/) { return {}; }
};

// Answers every request with its one built-in face.
class FontRendererDummy : public FontRendererI {
public:
    FontRendererDummy() : face_(this, 0) {}
    Face* createFaceFromFile(jx::StringView, int32_t, uint32_t) override { return nullptr; }
    Face* createFaceByName(jx::StringView, uint32_t) override { return nullptr; }
    Font* createFont(Face& face, double size) override { return new Font(&face, size); }
    Face& face() { return face_; }
    // Drops the dummy face's fonts.
    void reset() {
        for (Face::SizedFont& s : face_.fonts()) {
            delete s.font;
            s.font = nullptr;
        }
        face_.fonts().clear();
    }
    ~FontRendererDummy() override { reset(); }

private:
    Face face_;
};

// The makers of the two font back ends that the registry starts with: the
// system back end (FreeType and fontconfig) and the portable TrueType back
// end. The text library installs them; without it both slots stay empty.
struct FontBackendMakers {
    FontRendererI* (*system)() = nullptr;
    FontRendererI* (*portable)() = nullptr;
};
inline FontBackendMakers& fontBackendMakers() {
    static FontBackendMakers makers;
    return makers;
}

} // namespace qv
