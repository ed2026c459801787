#include "ui/text/fonts/font_renderer_freetype.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_COLOR_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include "base/file_path.h"
#include "base/text_functions.h"
#include "base/virtual_file_system.h"
#include "ui/text/fonts/font_file.h"
#include "ui/text/fonts/run_shaping.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

constexpr int kFallbackSlots = 32;
constexpr uint16_t kNoSlot = 0xFFFF;

// The bytes a face reads: a mapped disk file, a memory file kept open, or
// a copy read through the virtual file system. Shared by a face and
// everything made from its bytes.
struct FontBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    FontFileBytes file;
    void* mapped = nullptr;
    ~FontBytes() {
        if (mapped) munmap(mapped, size);
    }
};
using FontBytesPtr = std::shared_ptr<FontBytes>;

// A disk file mapped read-only.
FontBytesPtr mapDiskFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    FontBytesPtr bytes;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            bytes = std::make_shared<FontBytes>();
            bytes->mapped = m;
            bytes->data = static_cast<const uint8_t*>(m);
            bytes->size = size_t(st.st_size);
        }
    }
    close(fd);
    return bytes;
}

// A file of the virtual file system: in place when its bytes are in memory;
// a file on disk (the platform file system hands its path to the system as
// it is) is mapped rather than copied, as faces of installed families are.
FontBytesPtr virtualFile(jx::StringView path) {
    jx::FileHandle file;
    if (!file.open(jx::FilePath::fromView(path))) return nullptr;
    if (file.storage() == jx::FileStorage::Stream) {
        file.close();
        if (FontBytesPtr mapped = mapDiskFile(std::string(path.data(), path.length()).c_str())) return mapped;
        if (!file.open(jx::FilePath::fromView(path))) return nullptr;
    }
    auto bytes = std::make_shared<FontBytes>();
    if (!openFontFile(std::move(file), bytes->file)) return nullptr;
    bytes->data = bytes->file.data;
    bytes->size = size_t(bytes->file.size);
    return bytes;
}

int cssWeightOfCode(uint32_t code) {
    static const int kWeights[] = {400, 100, 200, 300, 350, 400, 500, 600, 700, 800, 900, 950};
    return code < 12 ? kWeights[code] : 400;
}

// The fontconfig style of a face key word: weight, slant and, for stretch
// codes 1 to 9, width.
void addStyle(FcPattern* p, uint32_t word, bool normalWidth) {
    const jx::FontDescription d{word, jx::FontDescription::kFamilyUnset, 0};
    FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(cssWeightOfCode(d.weightCode())));
    const uint32_t style = d.style();
    FcPatternAddInteger(p, FC_SLANT,
                        style == 3   ? FC_SLANT_ITALIC
                        : style == 2 ? FC_SLANT_OBLIQUE
                                     : FC_SLANT_ROMAN);
    static const int kWidths[] = {50, 63, 75, 87, 100, 113, 125, 150, 200};
    if (normalWidth)
        FcPatternAddInteger(p, FC_WIDTH, FC_WIDTH_NORMAL);
    else if (d.stretch() >= 1 && d.stretch() <= 9)
        FcPatternAddInteger(p, FC_WIDTH, kWidths[d.stretch() - 1]);
}

bool equalsAsciiCase(const char* a, jx::StringView b) {
    const size_t n = std::strlen(a);
    if (n != b.length()) return false;
    for (size_t i = 0; i < n; ++i)
        if (jx::asciiToLower(a[i]) != jx::asciiToLower(b.data()[i])) return false;
    return true;
}

struct Fallback {
    FT_Face face = nullptr;
    FontBytesPtr bytes;
    std::string file;
    int index = 0;
    double scale = 1;
};

class FaceFreeType : public Face {
public:
    FaceFreeType(FontRendererI* owner, uint32_t keyWord, FT_Face face, FontBytesPtr bytes, std::string file,
                 int index)
        : Face(owner, keyWord), own(face), bytes(std::move(bytes)), file(std::move(file)), index(index) {
        for (uint16_t& c : cache) c = kNoSlot;
        unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
        const float u = float(unitsPerEm);
        setMetrics(float(face->ascender) / u, float(face->descender) / u, float(face->height) / u,
                   FT_HAS_KERNING(face) != 0);
    }
    ~FaceFreeType() override {
        // Fonts first: their sizes belong to the own FreeType face.
        for (FontEntry& e : fonts()) {
            delete e.font;
            e.font = nullptr;
        }
        for (hb_font_t* h : shapers)
            if (h) hb_font_destroy(h);
        for (int s = 0; s < fallbackCount; ++s) FT_Done_Face(fallbacks[s].face);
        FT_Done_Face(own);
    }
    FT_Face faceOfSlot(uint32_t slot) const {
        if (slot == 0) return own;
        return slot <= uint32_t(fallbackCount) ? fallbacks[slot - 1].face : nullptr;
    }
    // The slot of an attached face of the same file and index, or the next
    // slot (-1 when all 32 are taken). The face is closed when not kept.
    int addFallbackFace(FT_Face face, FontBytesPtr faceBytes, const std::string& path, int faceIndex) {
        if (path == file && faceIndex == index) {
            FT_Done_Face(face);
            return 0;
        }
        for (int s = 0; s < fallbackCount; ++s)
            if (fallbacks[s].file == path && fallbacks[s].index == faceIndex) {
                FT_Done_Face(face);
                return s + 1;
            }
        if (fallbackCount >= kFallbackSlots) {
            FT_Done_Face(face);
            return -1;
        }
        Fallback& f = fallbacks[fallbackCount++];
        f.face = face, f.bytes = std::move(faceBytes), f.file = path, f.index = faceIndex;
        f.scale = face->units_per_EM ? double(unitsPerEm) / face->units_per_EM : 1.0;
        if (FT_HAS_COLOR(face)) colourMask |= uint64_t(1) << fallbackCount;
        return fallbackCount;
    }
    int attachedSlot(const std::string& path, int faceIndex) const {
        for (int s = 0; s < fallbackCount; ++s)
            if (fallbacks[s].file == path && fallbacks[s].index == faceIndex) return s + 1;
        return -1;
    }

    FT_Face own;
    FontBytesPtr bytes;
    std::string file;
    int index;
    uint32_t unitsPerEm = 2048;
    Fallback fallbacks[kFallbackSlots];
    int16_t fallbackCount = 0;
    uint64_t colourMask = 0;
    uint16_t cache[4096];
    hb_font_t* shapers[kFallbackSlots + 1] = {};

    // The HarfBuzz font over a slot's own bytes, made on first use; its
    // scale is the slot's units per em.
    hb_font_t* shaper(uint32_t slot) {
        if (slot > uint32_t(fallbackCount)) return nullptr;
        if (!shapers[slot]) {
            const FontBytes& b = slot == 0 ? *bytes : *fallbacks[slot - 1].bytes;
            const int faceIndex = slot == 0 ? index : fallbacks[slot - 1].index;
            hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(b.data), unsigned(b.size),
                                             HB_MEMORY_MODE_READONLY, nullptr, nullptr);
            hb_face_t* face = hb_face_create(blob, unsigned(faceIndex));
            shapers[slot] = hb_font_create(face);
            hb_face_destroy(face);
            hb_blob_destroy(blob);
        }
        return shapers[slot];
    }
    uint32_t unitsOfSlot(uint32_t slot) const {
        FT_Face f = faceOfSlot(slot);
        return f && f->units_per_EM ? f->units_per_EM : unitsPerEm;
    }
};

// A font with a FreeType size of its own, so fonts of one face never share one.
class FontFreeType : public Font {
public:
    FontFreeType(Face* face, float size, FT_Size ftSize) : Font(face, size), ftSize(ftSize) {}
    ~FontFreeType() override {
        if (ftSize) FT_Done_Size(ftSize);
    }
    FT_Size ftSize;
};

FaceFreeType& ftFace(Face& face) {
    return static_cast<FaceFreeType&>(face);
}

// The FreeType face of a key at the font's size; null for an invalid slot.
FT_Face sizedFace(Font& font, uint32_t key) {
    FaceFreeType& f = ftFace(*font.face());
    FT_Face face = f.faceOfSlot(key >> 16);
    if (!face) return nullptr;
    if (face == f.own) {
        FT_Activate_Size(static_cast<FontFreeType&>(font).ftSize);
    } else if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(font.size() * 64)), 72, 72) != 0) {
        return nullptr;
    }
    return face;
}

class LayoutFreeType : public TextLayout {
public:
    LayoutFreeType(Font& font, jx::StringView text) : font_(&font), text_(text.data(), text.length()) {
        font_->addRef();
    }
    ~LayoutFreeType() override { Font::releaseRef(font_); }
    // Maps every code point (attaching fallback faces) and grows the font's
    // glyph vector; draws nothing.
    void draw() override {
        Face& face = *font_->face();
        const int32_t n = int32_t(text_.size());
        for (int32_t pos = 0; pos < n;) {
            const uint32_t cp = decodeCodePointAt(text_.data(), pos, n);
            uint32_t key = 0;
            if (cp != 0xFFFFFFFFu) face.renderer()->mapCodePoint(key, face, cp);
        }
        font_->growGlyphs();
    }

private:
    Font* font_;
    std::string text_;
};

struct OutlineForward {
    GlyphOutlineSink* sink;
    bool open = false;
};

} // namespace

FontRendererFreeType::FontRendererFreeType(FcConfig* config) {
    if (config) {
        config_ = FcConfigReference(config);
        std::call_once(configOnce_, [] {});
        configLoaded_.store(true, std::memory_order_release);
    }
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
}

// Reading the system's configuration and font caches takes milliseconds; a
// program whose first frame draws only faces from files never waits for it.
FcConfig* FontRendererFreeType::config() {
    std::call_once(configOnce_, [this] {
        config_ = FcInitLoadConfigAndFonts();
        configLoaded_.store(true, std::memory_order_release);
    });
    return config_;
}

FontRendererFreeType::~FontRendererFreeType() {
    if (library_) FT_Done_FreeType(library_);
    if (config_) FcConfigDestroy(config_);
}

Face* FontRendererFreeType::createFaceByName(jx::StringView name, uint32_t keyWord) {
    FcConfig* fc = usable() && !name.empty() ? config() : nullptr;
    if (!fc) return nullptr;
    const std::string family(name.data(), name.length());
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    addStyle(pattern, keyWord, false);
    FcConfigSubstitute(fc, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(fc, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;
    bool named = false;
    FcChar8* s = nullptr;
    for (int i = 0; !named && FcPatternGetString(match, FC_FAMILY, i, &s) == FcResultMatch; ++i)
        named = equalsAsciiCase(reinterpret_cast<const char*>(s), name);
    FcChar8* file = nullptr;
    int index = 0;
    Face* face = nullptr;
    if (named && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        const std::string path(reinterpret_cast<const char*>(file));
        if (FontBytesPtr bytes = mapDiskFile(path.c_str())) {
            FT_Face ft = nullptr;
            if (FT_New_Memory_Face(library_, bytes->data, FT_Long(bytes->size), index, &ft) == 0) {
                jx::FontDescription d{keyWord, jx::FontDescription::kFamilyUnset, 0};
                d.fillDefaults();
                face = new FaceFreeType(this, d.word, ft, bytes, path, index);
            }
        }
    }
    FcPatternDestroy(match);
    return face;
}

Face* FontRendererFreeType::createFaceFromFile(jx::StringView path, int32_t faceIndex, uint32_t keyWord) {
    if (!usable()) return nullptr;
    FontBytesPtr bytes = virtualFile(path);
    if (!bytes) return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(library_, bytes->data, FT_Long(bytes->size), faceIndex, &ft) != 0) return nullptr;
    if (!FT_IS_SCALABLE(ft)) {
        FT_Done_Face(ft);
        return nullptr;
    }
    jx::FontDescription d{keyWord, jx::FontDescription::kFamilyUnset, 0};
    d.fillDefaults();
    return new FaceFreeType(this, d.word, ft, std::move(bytes), std::string(path.data(), path.length()),
                            faceIndex);
}

Font* FontRendererFreeType::createFont(Face& face, float size) {
    FaceFreeType& f = ftFace(face);
    FT_Size ftSize = nullptr;
    if (FT_New_Size(f.own, &ftSize) != 0) ftSize = nullptr;
    auto* font = new FontFreeType(&face, size, ftSize);
    const float s = font->size();
    if (ftSize) {
        FT_Activate_Size(ftSize);
        FT_Set_Char_Size(f.own, 0, FT_F26Dot6(std::lround(s * 64)), 72, 72);
    }
    const float ascent = std::round(face.ascent() * s), descent = std::round(face.descent() * s);
    font->setMetrics(ascent, descent, std::round(face.lineHeight() * s), s / float(f.unitsPerEm));
    face.addFont(font);
    return font;
}

uint32_t FontRendererFreeType::mapCodePoint(uint32_t& key, Face& face, uint32_t cp) {
    key = 0;
    FaceFreeType& f = ftFace(face);
    if (const FT_UInt g = FT_Get_Char_Index(f.own, cp)) return key = g;
    const bool supplementary = cp >= 0x10000 && cp <= 0x10FFFF;
    if (supplementary) {
        const uint16_t slot = f.cache[(cp - 0x10000) >> 8];
        if (slot != kNoSlot && slot >= 1 && slot <= uint32_t(f.fallbackCount))
            if (const FT_UInt g = FT_Get_Char_Index(f.fallbacks[slot - 1].face, cp))
                return key = g | uint32_t(slot) << 16;
    }
    FcConfig* fc = cp <= 0x10FFFF && usable() ? config() : nullptr;
    if (!fc) return key;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, cp);
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    addStyle(pattern, face.key(), true);
    FcConfigSubstitute(fc, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(fc, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(chars);
    for (int i = 0; sorted && i < sorted->nfont && key == 0; ++i) {
        FcPattern* candidate = sorted->fonts[i];
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &has) != FcResultMatch ||
            !FcCharSetHasChar(has, cp))
            continue;
        if (FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
        const std::string path(reinterpret_cast<const char*>(file));
        int slot = f.attachedSlot(path, index);
        if (slot < 0) {
            FontBytesPtr bytes = mapDiskFile(path.c_str());
            FT_Face ft = nullptr;
            if (!bytes || FT_New_Memory_Face(library_, bytes->data, FT_Long(bytes->size), index, &ft) != 0)
                continue;
            if (FT_Get_Char_Index(ft, cp) == 0) {
                FT_Done_Face(ft);
                continue;
            }
            slot = f.addFallbackFace(ft, bytes, path, index);
            if (slot < 0) break; // every slot is taken
        }
        FT_Face chosen = f.faceOfSlot(uint32_t(slot));
        const FT_UInt g = chosen ? FT_Get_Char_Index(chosen, cp) : 0;
        if (g == 0) continue;
        key = g | uint32_t(slot) << 16;
        if (supplementary && slot > 0 && (f.colourMask >> slot) & 1)
            f.cache[(cp - 0x10000) >> 8] = uint16_t(slot);
    }
    if (sorted) FcFontSetDestroy(sorted);
    return key;
}

bool FontRendererFreeType::loadGlyphMetrics(Face& face, FaceGlyph& record) {
    FaceFreeType& f = ftFace(face);
    const uint32_t slot = record.key >> 16;
    FT_Face ft = f.faceOfSlot(slot);
    if (!ft) return false;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(ft, record.key & 0xFFFF, FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
    uint32_t units = advance > 0 ? uint32_t(advance) : 0;
    if (slot != 0) units = uint32_t(std::floor(f.fallbacks[slot - 1].scale * double(units) + 0.5));
    record.advance = (record.advance & FaceGlyph::kWhitespace) | (units & FaceGlyph::kAdvanceMask);
    return true;
}

int32_t FontRendererFreeType::kerning(Face& face, uint32_t leftKey, uint32_t rightKey) {
    FT_Face ft = ftFace(face).faceOfSlot(leftKey >> 16);
    if (!ft || !FT_HAS_KERNING(ft)) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(ft, leftKey & 0xFFFF, rightKey & 0xFFFF, FT_KERNING_UNSCALED, &k) != 0) return 0;
    return int32_t(k.x);
}

bool FontRendererFreeType::fontTable(Face& face, uint32_t tag, std::vector<uint8_t>& out) {
    out.clear();
    FT_Face ft = ftFace(face).own;
    FT_ULong length = 0;
    if (!ft || FT_Load_Sfnt_Table(ft, tag, 0, nullptr, &length) != 0 || length == 0) return false;
    out.resize(length);
    if (FT_Load_Sfnt_Table(ft, tag, 0, out.data(), &length) != 0) {
        out.clear();
        return false;
    }
    return true;
}

bool FontRendererFreeType::glyphOutline(Font& font, const FaceGlyph& record, GlyphOutlineSink& sink) {
    if ((record.key & 0xFFFF) == 0xFFFF || !font.face()) return false;
    FT_Face ft = sizedFace(font, record.key);
    if (!ft || FT_Load_Glyph(ft, record.key & 0xFFFF, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    OutlineForward forward{&sink};
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* u) {
        auto* f = static_cast<OutlineForward*>(u);
        if (f->open) f->sink->close();
        f->sink->moveTo(float(to->x) / 64, float(to->y) / 64);
        f->open = true;
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        static_cast<OutlineForward*>(u)->sink->lineTo(float(to->x) / 64, float(to->y) / 64);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
        static_cast<OutlineForward*>(u)->sink->quadTo(float(c->x) / 64, float(c->y) / 64, float(to->x) / 64,
                                                      float(to->y) / 64);
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* a, const FT_Vector* b, const FT_Vector* to, void* u) {
        static_cast<OutlineForward*>(u)->sink->cubicTo(float(a->x) / 64, float(a->y) / 64, float(b->x) / 64,
                                                       float(b->y) / 64, float(to->x) / 64,
                                                       float(to->y) / 64);
        return 0;
    };
    const bool ok = FT_Outline_Decompose(&ft->glyph->outline, &funcs, &forward) == 0;
    if (forward.open) sink.close();
    return ok;
}

namespace {

// Copies the bitmap FreeType rendered into a glyph slot to room the caller
// gives (room(pixels, bytes a pixel) answers a buffer of at least that many
// bytes, null when it has none): coverage as one byte a pixel, colour (premultiplied
// blue-green-red-alpha) as straight red-green-blue-alpha. False when the
// slot holds no pixels of either kind or there is no room.
template <class Room>
bool takeGlyphBitmap(const FT_GlyphSlotRec& slot, AsyncGlyphResult& result, Room&& room) {
    const FT_Bitmap& b = slot.bitmap;
    const bool colour = b.pixel_mode == FT_PIXEL_MODE_BGRA;
    if (b.width == 0 || b.rows == 0 || !b.buffer || (!colour && b.pixel_mode != FT_PIXEL_MODE_GRAY))
        return false;
    const size_t bpp = colour ? 4 : 1;
    uint8_t* pixels = room(size_t(b.width) * b.rows, bpp);
    if (!pixels) return false;
    for (unsigned y = 0; y < b.rows; ++y) {
        const unsigned char* row = b.pitch >= 0 ? b.buffer + size_t(y) * size_t(b.pitch)
                                                : b.buffer + size_t(b.rows - 1 - y) * size_t(-b.pitch);
        uint8_t* dst = pixels + size_t(y) * b.width * bpp;
        if (colour)
            unpremultiplyToRgba(row, dst, b.width);
        else
            std::memcpy(dst, row, b.width);
    }
    result = AsyncGlyphResult{};
    result.pixels = pixels;
    result.width = b.width;
    result.height = b.rows;
    result.stride = uint32_t(b.width * bpp);
    result.format = colour ? AsyncGlyphResult::kRGBA : AsyncGlyphResult::kCoverage;
    result.colour = colour ? 1 : 0;
    result.bearingX = int16_t(slot.bitmap_left);
    result.bearingY = int16_t(-slot.bitmap_top);
    return true;
}

// The most pixels a glyph of a face's size may cover: sixteen ems and 256
// pixels a side, 16 Mi pixels in all, and the most colour layers one glyph
// may draw. A font's outline, bitmap or layers can ask for a glyph of
// gigabytes, or for minutes of rendering, which FreeType would spend
// before we see the result.
constexpr int64_t kMostGlyphPixels = int64_t(1) << 24;
constexpr int32_t kMostColourLayers = 1024;

// The pixel box a loaded glyph's slot covers, empty for other formats.
FT_BBox slotBox(const FT_GlyphSlotRec& slot) {
    FT_BBox box{0, 0, 0, 0};
    if (slot.format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Get_CBox(&slot.outline, &box);
        box = FT_BBox{box.xMin / 64 - 1, box.yMin / 64 - 1, box.xMax / 64 + 1, box.yMax / 64 + 1};
    } else if (slot.format == FT_GLYPH_FORMAT_BITMAP) {
        box = FT_BBox{slot.bitmap_left, slot.bitmap_top - FT_Pos(slot.bitmap.rows),
                      slot.bitmap_left + FT_Pos(slot.bitmap.width), slot.bitmap_top};
    }
    return box;
}

bool boxFitsSize(const FT_BBox& box, const FT_Size size) {
    const int64_t em = size ? std::max<int64_t>(size->metrics.x_ppem, size->metrics.y_ppem) : 0;
    const int64_t side = 16 * em + 256;
    const int64_t width = int64_t(box.xMax) - int64_t(box.xMin);
    const int64_t height = int64_t(box.yMax) - int64_t(box.yMin);
    return width <= side && height <= side && width * height <= kMostGlyphPixels;
}

// Whether a colour glyph's layers, each loaded as its outline, fit its
// size together (FreeType renders their union), and are not too many.
bool colourLayersFit(FT_Face face, uint32_t glyphId) {
    FT_LayerIterator layers{};
    FT_UInt layerGlyph = 0, colour = 0;
    FT_BBox all{0, 0, 0, 0};
    int32_t count = 0;
    while (FT_Get_Color_Glyph_Layer(face, glyphId, &layerGlyph, &colour, &layers)) {
        if (++count > kMostColourLayers || FT_Load_Glyph(face, layerGlyph, FT_LOAD_NO_HINTING) != 0)
            return false;
        const FT_BBox box = slotBox(*face->glyph);
        if (!boxFitsSize(box, face->size)) return false;
        all = count == 1 ? box
                         : FT_BBox{std::min(all.xMin, box.xMin), std::min(all.yMin, box.yMin),
                                   std::max(all.xMax, box.xMax), std::max(all.yMax, box.yMax)};
    }
    return boxFitsSize(all, face->size);
}

// Loads and renders a glyph of a sized face: the colour layers (COLR) or
// colour bitmap when the face has colour, else grey-scale coverage. A
// glyph larger than its size can need is refused unrendered.
bool renderGlyphSlot(FT_Face face, uint32_t glyphId) {
    const bool colour = FT_HAS_COLOR(face);
    if (colour && !colourLayersFit(face, glyphId)) return false;
    const FT_Int32 load = FT_LOAD_NO_HINTING | (colour ? FT_LOAD_COLOR : 0);
    return FT_Load_Glyph(face, glyphId, load) == 0 && boxFitsSize(slotBox(*face->glyph), face->size) &&
           FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0 &&
           boxFitsSize(slotBox(*face->glyph), face->size);
}

} // namespace

// On the UI thread, into the reused scratch buffer: coverage grows it to
// twice the need once a glyph's pixels reach its size, colour to twice its
// four bytes a pixel once they pass it, so that a line of similar glyphs does
// not reallocate. A colour glyph rasterised here (the bake pool is shut down,
// or its bitmap lost its atlas region) is drawn in its colours, as a bake job
// would have drawn it.
bool FontRendererFreeType::rasterizeGlyph(Font& font, AsyncGlyphResult& result, FontGlyph& glyph,
                                          const FaceGlyph& record) {
    if (!font.face()) return false;
    FT_Face ft = sizedFace(font, record.key);
    if (!ft || !renderGlyphSlot(ft, record.key & 0xFFFF)) return false;
    const bool ok = takeGlyphBitmap(*ft->glyph, result, [&](size_t area, size_t bpp) {
        const bool grow = bpp == 1 ? area >= scratch_.size() : scratch_.size() < 4 * area;
        if (grow) scratch_.resize(std::max<size_t>(4096, (bpp == 1 ? 2 : 8) * area));
        return scratch_.data();
    });
    if (!ok) return false;
    glyph.bearingX = result.bearingX;
    glyph.bearingY = result.bearingY;
    return true;
}

const uint16_t* unpremultiplyTable() {
    static const auto* table = [] {
        auto* t = new uint16_t[256];
        t[0] = 0;
        // 65280 / a rounded to the nearest.
        for (int a = 1; a < 256; ++a) t[a] = uint16_t((a / 2 + 0xFF00) / a);
        return t;
    }();
    return table;
}

void unpremultiplyToRgba(const uint8_t* in, uint8_t* out, size_t pixels) {
    const uint16_t* table = unpremultiplyTable();
    for (size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
        const uint8_t b = in[0], g = in[1], r = in[2], a = in[3];
        if (a == 0 || a == 255) {
            out[0] = r, out[1] = g, out[2] = b, out[3] = a;
            continue;
        }
        const uint32_t f = table[a];
        auto scaled = [&](uint8_t v) { return uint8_t(std::min<uint32_t>(255, (v * f + 128) >> 8)); };
        out[0] = scaled(r), out[1] = scaled(g), out[2] = scaled(b), out[3] = a;
    }
}

namespace {

// Runs on a pool worker: FreeType objects are never shared between
// threads, so the job opens its own library and face over the bytes.
AsyncGlyphResult renderColourGlyph(const FontBytesPtr& bytes, int faceIndex, float size, uint32_t glyphId) {
    AsyncGlyphResult result;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return result;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes->data, FT_Long(bytes->size), faceIndex, &face) == 0) {
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72) == 0 &&
            renderGlyphSlot(face, glyphId))
            takeGlyphBitmap(*face->glyph, result, [](size_t area, size_t bpp) {
                return static_cast<uint8_t*>(std::malloc(area * bpp));
            });
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return result;
}

} // namespace

bool FontRendererFreeType::createAsyncGlyphJob(AsyncGlyphJob& job, Font& font, const FaceGlyph& record) {
    if (!font.face()) return false;
    FaceFreeType& f = ftFace(*font.face());
    const uint32_t slot = record.key >> 16;
    FT_Face face = f.faceOfSlot(slot);
    if (!face || !FT_HAS_COLOR(face)) return false;
    FontBytesPtr bytes = slot == 0 ? f.bytes : f.fallbacks[slot - 1].bytes;
    const int index = slot == 0 ? f.index : f.fallbacks[slot - 1].index;
    const float size = font.size();
    const uint32_t glyphId = record.key & 0xFFFF;
    job = [bytes, index, size, glyphId]() { return renderColourGlyph(bytes, index, size, glyphId); };
    return true;
}

TextLayout* FontRendererFreeType::createTextLayout(Font& font, jx::StringView text) {
    if (text.empty() || !font.face()) return nullptr;
    return new LayoutFreeType(font, text);
}

jx::ImmutableString FontRendererFreeType::genericFamilyName(jx::StringView generic) {
    FcConfig* fc = usable() && !generic.empty() ? config() : nullptr;
    if (!fc) return {};
    const std::string name(generic.data(), generic.length());
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!pattern) return {};
    FcConfigSubstitute(fc, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(fc, pattern, &result);
    FcPatternDestroy(pattern);
    jx::ImmutableString family;
    FcChar8* s = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch)
        family = jx::ImmutableString(reinterpret_cast<const char*>(s));
    if (match) FcPatternDestroy(match);
    return family;
}

float FontRendererFreeType::shapeRange(Font& font, const char* text, int32_t length, GlyphRun& run,
                                       int32_t* clusterMap, ShapingFeatures features) {
    if (!font.face() || length <= 0) return 0;
    Face& face = *font.face();
    FaceFreeType& f = ftFace(face);
    // Groups of consecutive code points shaped by one face: a cluster goes
    // to the face that maps its first code point; marks and joined code
    // points stay with the cluster before them.
    struct Group {
        int32_t start, end;
        uint32_t slot;
    };
    std::vector<Group> groups;
    uint32_t previous = 0;
    for (int32_t pos = 0; pos < length;) {
        const int32_t start = pos;
        const uint32_t cp = decodeCodePointAt(text, pos, length);
        const bool joined = !groups.empty() && (isCombiningMark(cp) || previous == 0x200D);
        previous = cp;
        if (joined) {
            groups.back().end = pos;
            continue;
        }
        uint32_t key = 0;
        if (cp != 0xFFFFFFFFu) mapCodePoint(key, face, cp);
        const uint32_t slot = key ? key >> 16 : 0;
        if (!groups.empty() && groups.back().slot == slot)
            groups.back().end = pos;
        else
            groups.push_back({start, pos, slot});
    }
    std::vector<hb_feature_t> settings(features.list ? features.count : 0);
    for (size_t i = 0; i < settings.size(); ++i)
        settings[i] = {features.list[i].tag, uint32_t(features.list[i].value), HB_FEATURE_GLOBAL_START,
                       HB_FEATURE_GLOBAL_END};
    hb_buffer_t* buffer = hb_buffer_create();
    const size_t first = run.glyphs.size();
    std::vector<int32_t> clusters;
    float pen = 0;
    for (const Group& g : groups) {
        hb_font_t* shaper = f.shaper(g.slot);
        if (!shaper) continue;
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, text, length, unsigned(g.start), g.end - g.start);
        hb_buffer_set_language(buffer, hb_language_from_string("en-us", -1));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(shaper, buffer, settings.data(), unsigned(settings.size()));
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
        const float scale = font.size() / float(f.unitsOfSlot(g.slot));
        for (unsigned i = 0; i < count; ++i) {
            const uint32_t id = info[i].codepoint;
            GlyphHandle h = 0; // glyph 0 of any face is the own face's record 0
            if (id != 0) {
                const uint32_t key = (id & 0xFFFF) | g.slot << 16;
                h = font.glyphOfKey(key);
                if (h == kNoGlyph) {
                    h = face.addGlyphForKey(key);
                    if (FaceGlyph* record = face.glyph(h)) loadGlyphMetrics(face, *record);
                    font.growGlyphs();
                }
            }
            run.glyphs.push_back({pen + float(position[i].x_offset) * scale, h, 0});
            clusters.push_back(int32_t(info[i].cluster));
            pen += float(position[i].x_advance) * scale;
        }
    }
    hb_buffer_destroy(buffer);
    font.growGlyphs();
    run.endX = pen;
    if (clusterMap) {
        // Bytes from a glyph's cluster start up to the next glyph's belong to it.
        const int32_t n = int32_t(run.glyphs.size() - first);
        for (int32_t b = 0; b <= length; ++b) clusterMap[b] = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t to = i + 1 < n ? clusters[size_t(i + 1)] : length;
            for (int32_t b = std::max(clusters[size_t(i)], 0); b < to && b < length; ++b) clusterMap[b] = i;
        }
        clusterMap[length] = n;
    }
    return pen;
}

int32_t FontRendererFreeType::fallbackCount(const Face& face) {
    return static_cast<const FaceFreeType&>(face).fallbackCount;
}

uint16_t FontRendererFreeType::fallbackCacheEntry(const Face& face, uint32_t block) {
    return block < 4096 ? static_cast<const FaceFreeType&>(face).cache[block] : kNoSlot;
}

bool FontRendererFreeType::fallbackHasColour(const Face& face, uint32_t slot) {
    return slot < 64 && ((static_cast<const FaceFreeType&>(face).colourMask >> slot) & 1);
}

const uint8_t* FontRendererFreeType::faceData(const Face& face) {
    const FaceFreeType& f = static_cast<const FaceFreeType&>(face);
    return f.own && f.own->stream ? f.own->stream->base : nullptr;
}

FontRendererI* makeFontRendererFreeType() {
    return new FontRendererFreeType();
}

} // namespace qv
