#pragma once
// FontRendererSTB: the portable TrueType back end on stb_truetype. It opens
// faces from font files only (no installed fonts, no fallback, no colour
// glyphs, no font tables, no text layouts), shares each file's bytes among
// the faces made from it through a file table, and rasterises grey-scale
// bitmaps synchronously. Every structure stb reads is checked against the
// data's length first (truetype_check.h), so damaged files give no face or
// glyphs without outlines instead of reads out of bounds.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/font_face.h"

namespace qv {

class FontRendererSTB : public FontRendererI {
public:
    struct FileEntry;

    FontRendererSTB() = default;
    ~FontRendererSTB() override;
    FontRendererSTB(const FontRendererSTB&) = delete;
    FontRendererSTB& operator=(const FontRendererSTB&) = delete;

    Face* createFaceFromFile(jx::StringView path, int32_t faceIndex, uint32_t keyWord) override;
    Face* createFaceByName(jx::StringView, uint32_t) override { return nullptr; }
    Font* createFont(Face& face, float size) override;
    bool rasterizeGlyph(Font& font, AsyncGlyphResult& result, FontGlyph& glyph,
                        const FaceGlyph& record) override;
    uint32_t mapCodePoint(uint32_t& key, Face& face, uint32_t codePoint) override;
    bool glyphOutline(Font& font, const FaceGlyph& record, GlyphOutlineSink& sink) override;
    bool loadGlyphMetrics(Face& face, FaceGlyph& record) override;
    int32_t kerning(Face& face, uint32_t leftKey, uint32_t rightKey) override;
    TextLayout* createTextLayout(Font&, jx::StringView) override { return nullptr; }

    // Files in the table (each shared by the faces made from it).
    size_t fileCount() const { return files_.size(); }
    // Drops a face's hold on its file; the last one removes the entry.
    void releaseFile(FileEntry* entry);

private:
    FileEntry* acquireFile(jx::StringView path);

    // Keyed by the FNV-1a hash of the path; the entry keeps the path, so
    // two paths of one hash stay two files.
    std::unordered_multimap<uint32_t, FileEntry*> files_;
    uint8_t* scratch_ = nullptr;
    size_t scratchCapacity_ = 0;
};

// The maker that fontBackendMakers().portable takes.
FontRendererI* makeFontRendererSTB();

} // namespace qv
