#pragma once
// Font faces, sized fonts and the font back-end interface.
//
// A Face is one loaded face of one font file (or one installed font), made
// by a back end (FontRendererI). It keeps the face metrics per em, the table
// of glyphs that text has used so far (FaceGlyph records) with the maps from
// code points and glyph keys into it, and its Fonts, one per pixel size. A
// Font keeps the pixel metrics and one FontGlyph per record of the face's
// table: where the glyph's bitmap lies in the texture atlas.
//
// The foundation's font registry and the renderer's glyph-run replay link
// before the text library, so everything they call here is inline or
// virtual. What needs the text library (bake jobs, the pending bake list and
// the atlas of the current thread) is reached through FontServices, which
// the text library installs at start-up.
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/font_description.h"
#include "base/glyph_index_map.h"
#include "base/immutable_string.h"
#include "base/link_list.h"
#include "base/logger.h"
#include "base/ref_count_object.h"
#include "base/thread_pool.h"

namespace qv {

class Face;
class Font;
class FontRendererI;
class LigatureTables;

// Index of a FaceGlyph in its face's table, and of the FontGlyph in every
// font of the face; 0xFFFF means no glyph.
using GlyphHandle = uint16_t;
constexpr GlyphHandle kNoGlyph = 0xFFFF;

// Glyph key: glyph id in bits 0-15, face slot in bits 16-31 (0 the face's
// own font file, 1 to 32 fallback faces a back end attached).
inline uint32_t glyphIdOfKey(uint32_t key) {
    return key & 0xFFFF;
}

inline bool isWhitespaceCodePoint(uint32_t cp) {
    return (cp >= 9 && cp <= 13) || cp == 32;
}

struct FaceGlyph {
    static constexpr uint32_t kWhitespace = 0x80000000u;
    static constexpr uint32_t kAdvanceMask = 0x7FFFFFFFu;

    uint32_t key = 0;
    uint32_t codePoint = 0; // 0xFFFFFFFF for record 0, 0 when made from a key
    uint32_t advance = 0;   // design units in bits 0-30, whitespace bit 31

    uint32_t advanceUnits() const { return advance & kAdvanceMask; }
    bool whitespace() const { return (advance & kWhitespace) != 0; }
};

struct FontGlyph {
    static constexpr uint16_t kNoRegion = 0xFFFF;
    static constexpr uint16_t kSizeMask = 0x3FFF;
    static constexpr uint16_t kColour = 0x4000;     // height word: 32-bit bitmap
    static constexpr uint16_t kRasterised = 0x8000; // height word
    static constexpr uint16_t kEmpty = 0x1;         // flags: nothing to draw
    static constexpr uint16_t kQueued = 0x2;        // flags: a bake job runs

    uint16_t region = kNoRegion;
    int16_t bearingX = 0; // pen position on the baseline to the bitmap's top-left
    int16_t bearingY = 0;
    uint16_t atlasGeneration = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t flags = 0;

    bool hasRegion() const { return region != kNoRegion; }
    bool rasterised() const { return (height & kRasterised) != 0; }
    bool colour() const { return (height & kColour) != 0; }
    bool empty() const { return (flags & kEmpty) != 0; }
    bool queued() const { return (flags & kQueued) != 0; }
    uint16_t pixelWidth() const { return width & kSizeMask; }
    uint16_t pixelHeight() const { return height & kSizeMask; }
};

// A rasterised glyph. Pixels from a back end's rasterizeGlyph belong to the
// back end until its next rasterisation; pixels of a bake job's result are a
// malloc'd block the receiver frees.
struct AsyncGlyphResult {
    enum : uint32_t { kCoverage = 0, kRGBA = 2 };
    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    uint32_t format = kCoverage;
    uint8_t colour = 0;
    int16_t bearingX = 0;
    int16_t bearingY = 0;
};

using AsyncGlyphJob = async::MoveOnlyFunction<AsyncGlyphResult()>;

// Receives a glyph outline in pixels at the font's size, y upwards, origin
// at the pen on the baseline; each figure starts with a move and ends with a
// close.
class GlyphOutlineSink {
public:
    virtual ~GlyphOutlineSink() = default;
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void quadTo(float cx, float cy, float x, float y) = 0;
    virtual void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
    virtual void close() = 0;
};

class TextLayout : public jx::RefCountObjectT<TextLayout> {
public:
    static void releaseRef(TextLayout* t) { jx::RefCountObjectT<TextLayout>::releaseRef(t); }
    virtual void draw() = 0;
};

// What the text library installs for the font objects (null entries: no
// bake jobs, no atlas known on this thread).
struct FontServices {
    // Queues a bake job for a glyph of a font; false when the pool refused it.
    bool (*queueBake)(Font& font, GlyphHandle handle, uint32_t codePoint, AsyncGlyphJob job) = nullptr;
    // Releases a font's atlas regions of the current generation (when the
    // calling thread has an atlas) and clears its glyphs' regions.
    void (*dropAtlasGlyphs)(Font& font) = nullptr;
    // A font is being destroyed: it leaves the pending bake list.
    void (*fontDestroyed)(Font& font) = nullptr;
    // Starts the background compile of a face's contextual alternates (the
    // face's state is 0).
    void (*requestLigatures)(Face& face) = nullptr;
    // A face is being destroyed: it leaves the pending compile list and its
    // compiled alternates are freed.
    void (*faceDestroyed)(Face& face) = nullptr;
};
inline FontServices& fontServices() {
    static FontServices services;
    return services;
}

// The font back-end interface; the registry keeps its back ends in a list.
class FontRendererI : public jx::LinkOf<FontRendererI> {
public:
    virtual ~FontRendererI() = default;
    virtual Face* createFaceFromFile(jx::StringView path, int32_t faceIndex, uint32_t keyWord) = 0;
    virtual Face* createFaceByName(jx::StringView name, uint32_t keyWord) = 0;
    // A new font of the face, stored in the face's font list.
    virtual Font* createFont(Face& face, float size) = 0;
    // Fills the result and the glyph's bearings; false when there is no bitmap.
    virtual bool rasterizeGlyph(Font& font, AsyncGlyphResult& result, FontGlyph& glyph,
                                const FaceGlyph& record) = 0;
    virtual bool createAsyncGlyphJob(AsyncGlyphJob& /*job*/, Font& /*font*/, const FaceGlyph& /*record*/) {
        return false;
    }
    // The glyph key of a code point (glyph id 0: the face has none).
    virtual uint32_t mapCodePoint(uint32_t& key, Face& face, uint32_t codePoint) = 0;
    virtual bool glyphOutline(Font& /*font*/, const FaceGlyph& /*record*/, GlyphOutlineSink& /*sink*/) {
        return false;
    }
    virtual bool fontTable(Face& /*face*/, uint32_t /*tag*/, std::vector<uint8_t>& out) {
        out.clear();
        return false;
    }
    // Sets the record's advance bits (design units).
    virtual bool loadGlyphMetrics(Face& face, FaceGlyph& record) = 0;
    virtual int32_t kerning(Face& face, uint32_t leftKey, uint32_t rightKey) = 0;
    virtual TextLayout* createTextLayout(Font& font, jx::StringView text) = 0;
    // The installed family a generic name ("sans-serif", "monospace") stands
    // for; empty when the back end cannot tell.
    virtual jx::ImmutableString genericFamilyName(jx::StringView /*generic*/) { return {}; }
};

// The makers of the two back ends the registry starts with: the system back
// end (FreeType and fontconfig) and the portable TrueType back end. The text
// library installs them; without it both slots stay empty.
struct FontBackendMakers {
    FontRendererI* (*system)() = nullptr;
    FontRendererI* (*portable)() = nullptr;
};
inline FontBackendMakers& fontBackendMakers() {
    static FontBackendMakers makers;
    return makers;
}

class Face : public jx::RefCountObjectT<Face> {
public:
    struct FontEntry {
        Font* font = nullptr; // owned; null marks a free entry
        float size = 0;       // the font's quantised size in pixels
        int64_t idleSince = -1;
    };
    static constexpr size_t kMaxRecords = 0xFFFF; // records 0 .. 65534
    static constexpr uint8_t kSpaceUnknown = 0, kSpaceKnown = 1, kSpaceMissing = 255;

    static void releaseRef(Face* f) { jx::RefCountObjectT<Face>::releaseRef(f); }

    Face(FontRendererI* renderer, uint32_t keyWord) : renderer_(renderer) {
        description_.word = keyWord;
        for (uint16_t& v : codePointTable_) v = kNoGlyph;
        for (uint16_t& v : keyTable_) v = kNoGlyph;
        glyphs_.push_back({0, 0xFFFFFFFFu, 0});
    }
    inline ~Face() override;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // The face key: style fields in bits 0-10, family id + 1 in bits 11-26.
    uint32_t key() const { return description_.word; }
    void setKey(uint32_t key) { description_.word = key; }
    const jx::FontDescription& description() const { return description_; }
    FontRendererI* renderer() const { return renderer_; }
    uint8_t familyFlag() const { return familyFlag_; }
    void setFamilyFlag(uint8_t flag) { familyFlag_ = flag; }

    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return lineHeight_; }
    bool hasKerning() const { return hasKerning_ != 0; }
    void setMetrics(float ascent, float descent, float lineHeight, bool kerning) {
        ascent_ = ascent, descent_ = descent, lineHeight_ = lineHeight, hasKerning_ = kerning;
    }
    // Contextual alternates: state 0 not requested, 1 compiling, 2 ready,
    // 255 unavailable; the compiled tables are owned by the face and freed
    // through the text library's services.
    static constexpr uint8_t kLigaturesNone = 0, kLigaturesCompiling = 1, kLigaturesReady = 2,
                             kLigaturesUnavailable = 255;
    uint8_t ligatureState() const { return ligatureState_; }
    uint32_t ligatureRequestId() const { return ligatureRequestId_; }
    LigatureTables* ligatureTables() const { return ligatureTables_; }
    void setLigatureState(uint8_t state, uint32_t requestId) {
        ligatureState_ = state, ligatureRequestId_ = requestId;
    }
    // Takes the compiled tables (the previous ones are the caller's to free).
    void setLigatureTables(LigatureTables* tables) { ligatureTables_ = tables; }
    // Starts the compile once per face (UI thread); without the text
    // library the alternates are unavailable.
    void requestLigatures() {
        if (ligatureState_ != kLigaturesNone) return;
        if (FontServices& s = fontServices(); s.requestLigatures)
            s.requestLigatures(*this);
        else
            ligatureState_ = kLigaturesUnavailable;
    }

    // Glyph table.
    size_t glyphCount() const { return glyphs_.size(); }
    const FaceGlyph* glyph(GlyphHandle h) const { return h < glyphs_.size() ? &glyphs_[h] : nullptr; }
    FaceGlyph* glyph(GlyphHandle h) { return h < glyphs_.size() ? &glyphs_[h] : nullptr; }
    // The record of a code point already mapped, or 0xFFFF.
    GlyphHandle mappedCodePoint(uint32_t cp) const {
        return cp >= 32 && cp <= 126 ? codePointTable_[cp - 32] : codePointMap_.find(cp);
    }
    GlyphHandle mappedKey(uint32_t key) const { return key < 97 ? keyTable_[key] : keyMap_.find(key); }
    // The record of a code point, made on first use (record 0 when the face
    // cannot show it; 0xFFFF when the table is full).
    inline GlyphHandle glyphForCodePoint(uint32_t cp);
    // The record of a code point through the direct table and map first.
    GlyphHandle lookupCodePoint(uint32_t cp) {
        const GlyphHandle h = mappedCodePoint(cp);
        return h != kNoGlyph || cp == 0xFFFFFFFFu ? h : glyphForCodePoint(cp);
    }
    // A record for a glyph key that shaping produced.
    inline GlyphHandle addGlyphForKey(uint32_t key);
    // Makes sure the space has a record; false when the face has none.
    inline bool spaceAdvance(float& units);

    // Fonts.
    std::vector<FontEntry>& fonts() { return fonts_; }
    const std::vector<FontEntry>& fonts() const { return fonts_; }
    inline void addFont(Font* font);
    inline Font* findFontOfSize(float size) const;
    inline Font* nearestBakedFont(GlyphHandle h, float size, uint16_t generation) const;

private:
    bool fullTable() {
        if (glyphs_.size() < kMaxRecords) return false;
        if (!tableFullLogged_) {
            tableFullLogged_ = true;
            jx::reportError("Font face glyph table is full (%zu records); further glyphs are missing\n",
                            kMaxRecords);
        }
        return true;
    }
    void mapCodePointTo(uint32_t cp, GlyphHandle h) {
        if (cp >= 32 && cp <= 126)
            codePointTable_[cp - 32] = h;
        else
            codePointMap_.insert(cp, h);
    }
    void mapKeyTo(uint32_t key, GlyphHandle h) {
        if (key < 97)
            keyTable_[key] = h;
        else
            keyMap_.insert(key, h);
    }

    uint8_t familyFlag_ = 1;
    std::vector<FontEntry> fonts_;
    uint16_t codePointTable_[95];
    GlyphIndexMap codePointMap_;
    uint16_t keyTable_[97];
    GlyphIndexMap keyMap_;
    std::vector<FaceGlyph> glyphs_;
    float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
    uint8_t hasKerning_ = 0;
    jx::FontDescription description_;
    FontRendererI* renderer_;
    float spaceAdvance_ = 0;
    uint8_t spaceState_ = kSpaceUnknown;
    uint8_t ligatureState_ = kLigaturesNone;
    uint32_t ligatureRequestId_ = 0;
    LigatureTables* ligatureTables_ = nullptr;
    bool tableFullLogged_ = false;
};

class Font : public jx::RefCountObjectT<Font> {
public:
    static void releaseRef(Font* f) { jx::RefCountObjectT<Font>::releaseRef(f); }

    // Takes a reference on the face; the size is clamped to 0 .. 16383.75
    // and kept in whole quarter pixels (truncated).
    Font(Face* face, float size) : face_(face) {
        if (face_) {
            face_->addRef();
            description_.word = face_->key() & jx::FontDescription::kFaceBitsMask;
        }
        description_.setSize(double(size));
        hasKerning_ = face_ && face_->hasKerning();
    }
    ~Font() override {
        if (FontServices& s = fontServices(); s.fontDestroyed) s.fontDestroyed(*this);
        if (!glyphs_.empty()) dropAtlasGlyphs();
        Face::releaseRef(face_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The draw list's hold on the font.
    void release() { decrementRef(); }
    // Never reused, unlike the font's address: caches of shaped runs key by it.
    uint64_t serial() const { return serial_; }

    Face* face() const { return face_; }
    const jx::FontDescription& description() const { return description_; }
    uint32_t sizeQuarters() const { return description_.sizeQuarters(); }
    float size() const { return float(description_.sizeQuarters()) * 0.25f; }
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return lineHeight_; }
    float scale() const { return scale_; }
    bool hasKerning() const { return hasKerning_ != 0; }
    void setMetrics(float ascent, float descent, float lineHeight, float scale) {
        ascent_ = ascent, descent_ = descent, lineHeight_ = lineHeight, scale_ = scale;
    }
    // max(factor, 0.1) x line height, at least 1.
    float scaledLineHeight(float factor) const {
        const float h = (factor > 0.1f ? factor : 0.1f) * lineHeight_;
        return h < 1 ? 1 : h;
    }

    std::vector<FontGlyph>& glyphs() { return glyphs_; }
    FontGlyph* glyph(GlyphHandle h) { return h < glyphs_.size() ? &glyphs_[h] : nullptr; }
    // Grows the glyph vector to the face's table length.
    void growGlyphs() {
        if (face_ && glyphs_.size() < face_->glyphCount()) glyphs_.resize(face_->glyphCount());
    }
    GlyphHandle glyphOfKey(uint32_t key) {
        const GlyphHandle h = face_ ? face_->mappedKey(key) : kNoGlyph;
        if (h != kNoGlyph) growGlyphs();
        return h;
    }

    // Queues a background bake of the glyph: true when one is queued (now or
    // before), false when the caller rasterises it itself.
    inline bool bakeGlyphAsync(GlyphHandle h, uint16_t generation);
    // Rasterises the glyph now through the back end; whitespace is marked
    // rasterised and empty without a bitmap.
    inline bool rasterizeGlyph(AsyncGlyphResult& result, FontGlyph& glyph, const FaceGlyph& record);
    // Releases the atlas regions (of the current generation, where this
    // thread has an atlas) and clears every glyph's region and rasterised bit.
    void dropAtlasGlyphs() {
        if (FontServices& s = fontServices(); s.dropAtlasGlyphs) {
            s.dropAtlasGlyphs(*this);
            return;
        }
        for (FontGlyph& g : glyphs_)
            if (g.hasRegion()) g.region = FontGlyph::kNoRegion, g.height &= uint16_t(~FontGlyph::kRasterised);
    }

private:
    static uint64_t nextSerial() {
        static std::atomic<uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }

    Face* face_;
    std::vector<FontGlyph> glyphs_;
    jx::FontDescription description_;
    float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
    float scale_ = 1.0f;
    uint8_t hasKerning_ = 0;
    uint64_t serial_ = nextSerial();
};

Face::~Face() {
    if (FontServices& s = fontServices(); s.faceDestroyed) s.faceDestroyed(*this);
    for (FontEntry& e : fonts_) delete e.font;
    fonts_.clear();
    codePointMap_.release();
    keyMap_.release();
    renderer_ = nullptr;
}

GlyphHandle Face::glyphForCodePoint(uint32_t cp) {
    if (cp == 0xFFFFFFFFu || !renderer_) return kNoGlyph;
    uint32_t key = 0;
    renderer_->mapCodePoint(key, *this, cp);
    const bool ws = isWhitespaceCodePoint(cp);
    if (glyphIdOfKey(key) != 0 || ws) {
        GlyphHandle h = mappedKey(key);
        if (h != kNoGlyph && h < glyphs_.size()) {
            FaceGlyph& g = glyphs_[h];
            g.advance = (g.advance & FaceGlyph::kAdvanceMask) | (ws ? FaceGlyph::kWhitespace : 0);
            mapCodePointTo(cp, h);
            return h;
        }
        if (fullTable()) return kNoGlyph;
        h = GlyphHandle(glyphs_.size());
        glyphs_.push_back({key, cp, ws ? FaceGlyph::kWhitespace : 0});
        mapCodePointTo(cp, h);
        mapKeyTo(key, h);
        renderer_->loadGlyphMetrics(*this, glyphs_.back());
        return h;
    }
    mapCodePointTo(cp, 0);
    if (glyphs_[0].advanceUnits() == 0) renderer_->loadGlyphMetrics(*this, glyphs_[0]);
    return 0;
}

GlyphHandle Face::addGlyphForKey(uint32_t key) {
    if (fullTable()) return kNoGlyph;
    const GlyphHandle h = GlyphHandle(glyphs_.size());
    glyphs_.push_back({key, 0, 0});
    mapKeyTo(key, h);
    return h;
}

bool Face::spaceAdvance(float& units) {
    if (spaceState_ == kSpaceUnknown) {
        GlyphHandle h = mappedCodePoint(32);
        if (h == kNoGlyph) h = glyphForCodePoint(32);
        if (h == kNoGlyph) {
            spaceState_ = kSpaceMissing;
        } else {
            spaceAdvance_ = float(glyphs_[h].advanceUnits());
            spaceState_ = kSpaceKnown;
        }
    }
    units = spaceAdvance_;
    return spaceState_ == kSpaceKnown;
}

void Face::addFont(Font* font) {
    if (!font) return;
    for (FontEntry& e : fonts_)
        if (!e.font) {
            e = {font, font->size(), -1};
            return;
        }
    fonts_.push_back({font, font->size(), -1});
}

Font* Face::findFontOfSize(float size) const {
    for (const FontEntry& e : fonts_) {
        const float d = e.size > size ? e.size - size : size - e.size;
        if (e.font && d < 1.1920929e-7f) return e.font;
    }
    return nullptr;
}

Font* Face::nearestBakedFont(GlyphHandle h, float size, uint16_t generation) const {
    Font* best = nullptr;
    float bestDistance = 0;
    for (const FontEntry& e : fonts_) {
        if (!e.font) continue;
        const FontGlyph* g = e.font->glyph(h);
        if (!g || !g->rasterised() || g->empty() || !g->hasRegion() || g->atlasGeneration != generation)
            continue;
        const float d = e.size > size ? e.size - size : size - e.size;
        if (!best || d < bestDistance) best = e.font, bestDistance = d;
    }
    return best;
}

bool Font::bakeGlyphAsync(GlyphHandle h, uint16_t generation) {
    FontGlyph* g = glyph(h);
    if (!g) return false;
    if (g->queued()) return true;
    if (g->empty() || (g->rasterised() && g->atlasGeneration == generation)) return false;
    const FaceGlyph* record = face_ ? face_->glyph(h) : nullptr;
    FontServices& s = fontServices();
    if (!record || record->whitespace() || !s.queueBake || !face_->renderer()) return false;
    AsyncGlyphJob job;
    if (!face_->renderer()->createAsyncGlyphJob(job, *this, *record)) return false;
    const uint32_t codePoint = record->codePoint;
    if (!s.queueBake(*this, h, codePoint, std::move(job))) return false;
    g->flags |= FontGlyph::kQueued;
    return true;
}

bool Font::rasterizeGlyph(AsyncGlyphResult& result, FontGlyph& glyph, const FaceGlyph& record) {
    if (isWhitespaceCodePoint(record.codePoint)) {
        glyph.height |= FontGlyph::kRasterised;
        glyph.flags |= FontGlyph::kEmpty;
        result = AsyncGlyphResult{};
        return true;
    }
    return face_ && face_->renderer() && face_->renderer()->rasterizeGlyph(*this, result, glyph, record);
}

} // namespace qv
