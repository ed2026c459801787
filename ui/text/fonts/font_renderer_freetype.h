#pragma once
// FontRendererFreeType: the system font back end on FreeType and
// fontconfig. Faces come from installed families by exact family name
// (fontconfig's match counts only when it has the asked family) and from
// font files of the virtual file system (bytes in memory are read in place);
// characters a face lacks come from fallback faces fontconfig finds by
// character set, attached to the face in slots 1 to 32. Glyphs of faces
// with colour bake on a worker; the rest rasterise synchronously, and so
// does a colour glyph no job can take (in its colours, through the same
// code as the job). The configuration is loaded at the first lookup by
// name or character, which a face from a file never needs. A back end
// whose FreeType library failed gives no faces and calls neither library;
// one whose configuration failed gives faces from files only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/font_face.h"
#include "ui/text/fonts/run_shaping.h"

typedef struct _FcConfig FcConfig;
typedef struct FT_LibraryRec_* FT_Library;

namespace qv {

struct GlyphRun;

class FontRendererFreeType : public FontRendererI {
public:
    // With a configuration the back end takes a reference on it; without one
    // it loads the system configuration and fonts when it first needs them.
    explicit FontRendererFreeType(FcConfig* config = nullptr);
    ~FontRendererFreeType() override;
    FontRendererFreeType(const FontRendererFreeType&) = delete;
    FontRendererFreeType& operator=(const FontRendererFreeType&) = delete;

    bool usable() const { return library_ != nullptr; }
    // Whether the configuration was given or has been loaded; for tests.
    bool configurationLoaded() const { return configLoaded_.load(std::memory_order_acquire); }

    Face* createFaceFromFile(jx::StringView path, int32_t faceIndex, uint32_t keyWord) override;
    Face* createFaceByName(jx::StringView name, uint32_t keyWord) override;
    Font* createFont(Face& face, float size) override;
    bool rasterizeGlyph(Font& font, AsyncGlyphResult& result, FontGlyph& glyph,
                        const FaceGlyph& record) override;
    // A job for every glyph of a face (or fallback face) with colour: it
    // opens FreeType of its own on the worker over the shared font bytes and
    // renders the colour layers (COLR), or coverage for a plain glyph.
    bool createAsyncGlyphJob(AsyncGlyphJob& job, Font& font, const FaceGlyph& record) override;
    uint32_t mapCodePoint(uint32_t& key, Face& face, uint32_t codePoint) override;
    bool glyphOutline(Font& font, const FaceGlyph& record, GlyphOutlineSink& sink) override;
    bool fontTable(Face& face, uint32_t tag, std::vector<uint8_t>& out) override;
    bool loadGlyphMetrics(Face& face, FaceGlyph& record) override;
    int32_t kerning(Face& face, uint32_t leftKey, uint32_t rightKey) override;
    TextLayout* createTextLayout(Font& font, jx::StringView text) override;
    jx::ImmutableString genericFamilyName(jx::StringView generic) override;

    // Shapes bytes [0, length) of text with HarfBuzz over the face's own data
    // and its fallback faces (each cluster in the face that maps its first
    // code point). Appends records with x relative to the range's start,
    // fills clusterMap (length + 1 entries, may be null) and answers the
    // total advance in pixels; no records on failure.
    // With features, every group is shaped with them over its whole range.
    float shapeRange(Font& font, const char* text, int32_t length, GlyphRun& run, int32_t* clusterMap,
                     ShapingFeatures features = {});

    // Fallback faces a face has attached (slots 1 .. count).
    static int32_t fallbackCount(const Face& face);
    // The fallback slot the supplementary-plane cache holds for a block of
    // 256 code points from U+10000 up (0xFFFF none), and whether a slot's
    // face has colour; for tests.
    static uint16_t fallbackCacheEntry(const Face& face, uint32_t block);
    static bool fallbackHasColour(const Face& face, uint32_t slot);
    // The address FreeType reads a face's own bytes from; for tests.
    static const uint8_t* faceData(const Face& face);

private:
    // The configuration, the system's loaded on the first call (any
    // thread); null when it cannot be loaded.
    FcConfig* config();

    FcConfig* config_ = nullptr;
    std::once_flag configOnce_;
    std::atomic<bool> configLoaded_{false};
    FT_Library library_ = nullptr;
    std::vector<uint8_t> scratch_;
};

FontRendererI* makeFontRendererFreeType();

// Premultiplied blue-green-red-alpha pixels to straight red-green-blue-alpha
// (pixels of alpha 0 or 255 keep their bytes, red and blue swapped).
void unpremultiplyToRgba(const uint8_t* bgra, uint8_t* rgba, size_t pixels);
// The factor table behind it: entry a is 255 x 256 / a.
const uint16_t* unpremultiplyTable();

} // namespace qv
