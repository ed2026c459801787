#include "ui/text/fonts/font_renderer_stb.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "base/file_path.h"
#include "base/text_id.h"
#include "base/virtual_file_system.h"
#include "ui/text/fonts/font_file.h"
#include "ui/text/fonts/truetype_check.h"

namespace qv {
namespace {

// stb's working memory for one glyph (its vertices, points, edges and
// active-edge chunks, all returned before the glyph is done): a per-thread
// buffer taken from front to back that starts over once everything taken
// was returned. A request past its end goes to the heap, and the buffer
// grows to the most one glyph needed (up to kMostScratch) when it next
// starts over.
struct StbScratch {
    uint8_t* base = nullptr;
    size_t capacity = 0;
    size_t used = 0;
    size_t wanted = 0;
    uint32_t live = 0;
    ~StbScratch() { std::free(base); }
};
thread_local StbScratch tStbScratch;
constexpr size_t kScratchHeader = 16; // its first byte: 1 from the buffer, 0 from the heap
constexpr size_t kMostScratch = size_t(1) << 20;

void* stbScratchAllocate(size_t bytes) {
    StbScratch& s = tStbScratch;
    if (bytes > SIZE_MAX / 2) return nullptr;
    const size_t need = (bytes + kScratchHeader + 15) & ~size_t(15);
    uint8_t* p;
    if (need <= s.capacity - s.used) {
        p = s.base + s.used;
        s.used += need;
        p[0] = 1;
    } else {
        s.wanted = std::max(s.wanted, s.used + need);
        p = static_cast<uint8_t*>(std::malloc(need));
        if (!p) return nullptr;
        p[0] = 0;
    }
    ++s.live;
    return p + kScratchHeader;
}

void stbScratchFree(void* pointer) {
    if (!pointer) return;
    StbScratch& s = tStbScratch;
    uint8_t* p = static_cast<uint8_t*>(pointer) - kScratchHeader;
    if (p[0] == 0) std::free(p);
    if (--s.live != 0) return;
    s.used = 0;
    if (s.wanted > s.capacity && s.wanted <= kMostScratch) {
        std::free(s.base);
        s.base = static_cast<uint8_t*>(std::malloc(s.wanted));
        s.capacity = s.base ? s.wanted : 0;
    }
    s.wanted = 0;
}

} // namespace
} // namespace qv

// The one translation unit that holds stb_truetype. Its asserts stay out:
// every input it sees was checked, and an unknown cmap format gives 0.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#define STBTT_assert(x) ((void)0)
// stb's working memory comes from the scratch buffer above.
#define STBTT_malloc(x, u) ((void)(u), qv::stbScratchAllocate(x))
#define STBTT_free(x, u) ((void)(u), qv::stbScratchFree(x))
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wsign-compare"
#pragma clang diagnostic ignored "-Wunused-parameter"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_truetype.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qv {

namespace {
constexpr double kMaxGlyphPixels = 4096.0 * 4096.0;
// The widest and tallest glyph box drawn, in ems: real fonts' long
// ligatures, stacked marks and stretched delimiters stay within a few ems.
// The slack keeps the rounding of tiny sizes.
constexpr double kMaxGlyphEms = 16.0;
constexpr double kGlyphSlackPixels = 4.0;
} // namespace

struct FontRendererSTB::FileEntry : jx::RefCountObjectT<FileEntry> {
    FontFileBytes bytes; // in place for memory files, else read once
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint32_t key = 0;
    std::string path;
};

namespace {

stbtt__buf cffIndexBuffer(const stbtt_fontinfo& info, const truetype::CffIndex& index) {
    return stbtt__buf_range(&info.cff, int(index.offset), int(index.length));
}

class FaceSTB : public Face {
public:
    FaceSTB(FontRendererSTB* owner, uint32_t keyWord, FontRendererSTB::FileEntry* entry)
        : Face(owner, keyWord), owner_(owner), entry_(entry) {
        entry_->addRef();
    }
    ~FaceSTB() override {
        // The fonts go first: they may still release atlas regions.
        for (FontEntry& e : fonts()) {
            delete e.font;
            e.font = nullptr;
        }
        owner_->releaseFile(entry_);
    }
    const uint8_t* data() const { return entry_->data; }
    uint64_t size() const { return entry_->size; }

    // Whether stb may read the glyph's outline (truetype::checkGlyph). The
    // data never changes, so each glyph is checked once; the verdicts are
    // atomic because a face may be read from several threads.
    bool glyphReadable(uint32_t id) {
        if (id >= checked.numGlyphs) return false;
        std::atomic<uint8_t>& verdict = verdicts_[id];
        uint8_t v = verdict.load(std::memory_order_relaxed);
        if (v == 0) {
            v = truetype::checkGlyph(data(), size(), checked, id) ? 1 : 2;
            verdict.store(v, std::memory_order_relaxed);
        }
        return v == 1;
    }
    // stb's font info for one glyph's outline: a CID-keyed CFF glyph's
    // carries the local subroutines of the glyph's own font dict.
    stbtt_fontinfo glyphInfo(uint32_t id) const {
        stbtt_fontinfo glyph = info;
        if (checked.cffParts.fdSelect != 0)
            glyph.subrs = cffIndexBuffer(info, truetype::cffLocalSubrs(data(), checked, id));
        return glyph;
    }
    void setChecked(const truetype::CheckedFont& font) {
        checked = font;
        verdicts_ = std::make_unique<std::atomic<uint8_t>[]>(font.numGlyphs);
    }

    stbtt_fontinfo info{};
    truetype::CheckedFont checked;

private:
    std::unique_ptr<std::atomic<uint8_t>[]> verdicts_; // 0 unknown, 1 readable, 2 not
    FontRendererSTB* owner_;
    FontRendererSTB::FileEntry* entry_;
};

FaceSTB& stbFace(Face& face) {
    return static_cast<FaceSTB&>(face);
}

// Glyph ids at or above the glyph count are glyph 0.
uint32_t glyphIdOf(const FaceSTB& face, uint32_t key) {
    const uint32_t id = glyphIdOfKey(key);
    return id < face.checked.numGlyphs ? id : 0;
}

// stb's own initialisation reads a CFF font through a buffer it sizes as
// 512 MB from the table's start and walks its INDEXes unchecked; CFF fonts
// are initialised here instead, with the parts truetype::checkFont checked
// (every buffer inside the table). stb's lookup of a CID-keyed glyph's font
// dict stays unused: FaceSTB::glyphInfo hands it each glyph's subroutines.
bool initCffFont(stbtt_fontinfo& info, const uint8_t* data, uint32_t start, const truetype::CheckedFont& f) {
    info = stbtt_fontinfo{};
    info.data = const_cast<unsigned char*>(data);
    info.fontstart = int(start);
    info.loca = int(f.loca.offset), info.head = int(f.head.offset), info.glyf = 0;
    info.hhea = int(f.hhea.offset), info.hmtx = int(f.hmtx.offset);
    info.kern = f.kern.found ? int(f.kern.offset) : 0;
    info.gpos = f.gpos.found ? int(f.gpos.offset) : 0;
    info.fontdicts = stbtt__new_buf(nullptr, 0);
    info.fdselect = stbtt__new_buf(nullptr, 0);
    info.cff = stbtt__new_buf(data + f.cff.offset, f.cff.length);
    const truetype::CffParts& parts = f.cffParts;
    if (parts.charStrings.length == 0) return false; // not checked
    info.charstrings = cffIndexBuffer(info, parts.charStrings);
    info.gsubrs = cffIndexBuffer(info, parts.globalSubrs);
    info.subrs = cffIndexBuffer(info, parts.localSubrs);
    info.numGlyphs = f.numGlyphs;
    info.svg = -1;
    info.index_map = int(f.indexMap);
    info.indexToLocFormat = f.indexToLocFormat;
    return true;
}

} // namespace

FontRendererSTB::~FontRendererSTB() {
    for (auto& e : files_) delete e.second;
    files_.clear();
    std::free(scratch_);
}

FontRendererSTB::FileEntry* FontRendererSTB::acquireFile(jx::StringView path) {
    const jx::FilePath filePath = jx::FilePath::fromView(path);
    const uint32_t key = ::QVID(filePath.view()).value;
    const auto range = files_.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->path == filePath.view().sv()) {
            it->second->addRef();
            return it->second;
        }
    auto entry = std::make_unique<FileEntry>();
    if (!openFontFile(filePath.view(), entry->bytes)) return nullptr;
    entry->data = entry->bytes.data;
    entry->size = entry->bytes.size;
    entry->key = key;
    entry->path = std::string(filePath.view().sv());
    entry->addRef();
    FileEntry* raw = entry.release();
    files_.emplace(key, raw);
    return raw;
}

void FontRendererSTB::releaseFile(FileEntry* entry) {
    if (!entry || entry->decrementRef() != 0) return;
    const auto range = files_.equal_range(entry->key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == entry) {
            files_.erase(it);
            break;
        }
    delete entry;
}

Face* FontRendererSTB::createFaceFromFile(jx::StringView path, int32_t faceIndex, uint32_t keyWord) {
    FileEntry* entry = acquireFile(path);
    if (!entry) return nullptr;
    truetype::CheckedFont checked;
    const int64_t offset = entry->size >= 12 ? truetype::faceOffset(entry->data, entry->size, faceIndex) : -1;
    if (offset < 0 || !truetype::checkFont(entry->data, entry->size, uint32_t(offset), checked)) {
        releaseFile(entry);
        return nullptr;
    }
    stbtt_fontinfo info{};
    const bool initialised = checked.cff.found ? initCffFont(info, entry->data, uint32_t(offset), checked)
                                               : stbtt_InitFont(&info, entry->data, int(offset)) != 0;
    if (!initialised) {
        releaseFile(entry);
        return nullptr;
    }
    if (!checked.kernUsable) info.kern = 0;
    if (!checked.gposUsable) info.gpos = 0;
    info.numGlyphs = checked.numGlyphs;

    jx::FontDescription d;
    d.word = keyWord;
    d.fillDefaults();
    auto* face = new FaceSTB(this, d.word, entry);
    face->info = info;
    face->setChecked(checked);
    const float units = float(checked.unitsPerEm);
    face->setMetrics(float(checked.ascender) / units, float(checked.descender) / units,
                     float(int32_t(checked.ascender) - checked.descender + checked.lineGap) / units,
                     checked.horizontalKerning);
    releaseFile(entry); // the face keeps its own reference
    return face;
}

Font* FontRendererSTB::createFont(Face& face, float size) {
    auto* font = new Font(&face, size);
    const float s = font->size();
    font->setMetrics(s * face.ascent(), s * face.descent(), s * face.lineHeight(),
                     s / float(stbFace(face).checked.unitsPerEm));
    face.addFont(font);
    return font;
}

uint32_t FontRendererSTB::mapCodePoint(uint32_t& key, Face& face, uint32_t cp) {
    key = 0;
    const bool mapped =
        (cp >= 1 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    if (mapped) {
        FaceSTB& f = stbFace(face);
        const int id = stbtt_FindGlyphIndex(&f.info, int(cp));
        key = id > 0 && id < f.checked.numGlyphs ? uint32_t(id) : 0;
    }
    return key;
}

bool FontRendererSTB::loadGlyphMetrics(Face& face, FaceGlyph& record) {
    FaceSTB& f = stbFace(face);
    const uint32_t id = glyphIdOf(f, record.key);
    const uint32_t metric = id < f.checked.longMetrics ? id : f.checked.longMetrics - 1u;
    const int16_t advance = truetype::s16(f.data() + f.checked.hmtx.offset + 4 * uint64_t(metric));
    record.advance = (record.advance & FaceGlyph::kWhitespace) | uint32_t(advance < 0 ? 0 : advance);
    return true;
}

int32_t FontRendererSTB::kerning(Face& face, uint32_t leftKey, uint32_t rightKey) {
    FaceSTB& f = stbFace(face);
    if (!f.info.gpos && !f.info.kern) return 0;
    return stbtt_GetGlyphKernAdvance(&f.info, int(glyphIdOf(f, leftKey)), int(glyphIdOf(f, rightKey)));
}

bool FontRendererSTB::glyphOutline(Font& font, const FaceGlyph& record, GlyphOutlineSink& sink) {
    if (glyphIdOfKey(record.key) == 0xFFFF || !font.face()) return false;
    FaceSTB& f = stbFace(*font.face());
    const uint32_t id = glyphIdOf(f, record.key);
    if (!f.glyphReadable(id)) return false;
    const stbtt_fontinfo info = f.glyphInfo(id);
    stbtt_vertex* v = nullptr;
    const int n = stbtt_GetGlyphShape(&info, int(id), &v);
    if (n < 0) return false;
    const float s = font.scale();
    bool open = false;
    for (int i = 0; i < n; ++i) {
        const stbtt_vertex& p = v[i];
        switch (p.type) {
        case STBTT_vmove:
            if (open) sink.close();
            sink.moveTo(p.x * s, p.y * s);
            open = true;
            break;
        case STBTT_vline:
            sink.lineTo(p.x * s, p.y * s);
            break;
        case STBTT_vcurve:
            sink.quadTo(p.cx * s, p.cy * s, p.x * s, p.y * s);
            break;
        case STBTT_vcubic:
            sink.cubicTo(p.cx * s, p.cy * s, p.cx1 * s, p.cy1 * s, p.x * s, p.y * s);
            break;
        default:
            break;
        }
    }
    if (open) sink.close();
    stbtt_FreeShape(&info, v);
    return true;
}

bool FontRendererSTB::rasterizeGlyph(Font& font, AsyncGlyphResult& result, FontGlyph& glyph,
                                     const FaceGlyph& record) {
    if (!font.face()) return false;
    FaceSTB& f = stbFace(*font.face());
    const uint32_t id = glyphIdOf(f, record.key);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!f.glyphReadable(id)) return false;
    const stbtt_fontinfo info = f.glyphInfo(id);
    if (f.checked.glyf.found) {
        int16_t box[4];
        truetype::readableGlyphBox(f.data(), f.checked, id, box);
        x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    } else if (!stbtt_GetGlyphBox(&info, int(id), &x0, &y0, &x1, &y1)) {
        return false;
    }
    const float s = font.scale();
    const double left = std::floor(x0 * s), top = std::floor(-y1 * s);
    const double width = std::ceil(x1 * s) - left, height = std::ceil(-y0 * s) - top;
    // A glyph record holds 14-bit sizes, no atlas page takes a bitmap of
    // more than 4096 x 4096 pixels, and no glyph spans kMaxGlyphEms: a
    // lying glyph box costs no more.
    const double most = kMaxGlyphEms * double(font.size()) + kGlyphSlackPixels;
    if (!(width > 0) || !(height > 0) || width > FontGlyph::kSizeMask || height > FontGlyph::kSizeMask ||
        width > most || height > most || width * height > double(INT_MAX) || width * height > kMaxGlyphPixels)
        return false;
    const size_t bytes = size_t(width) * size_t(height);
    if (bytes > scratchCapacity_) {
        auto* grown = static_cast<uint8_t*>(std::realloc(scratch_, bytes));
        if (!grown) return false;
        scratch_ = grown;
        scratchCapacity_ = bytes;
    }
    // What stbtt_MakeGlyphBitmap does, without working out the box again:
    // left and top are the same floors of the same float products.
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(&info, int(id), &vertices);
    stbtt__bitmap bitmap{int(width), int(height), int(width), scratch_};
    stbtt_Rasterize(&bitmap, 0.35f, vertices, count, s, s, 0.0f, 0.0f, int(left), int(top), 1, info.userdata);
    stbtt_FreeShape(&info, vertices);
    result = AsyncGlyphResult{};
    result.pixels = scratch_;
    result.width = uint32_t(width);
    result.height = uint32_t(height);
    result.stride = uint32_t(width);
    result.bearingX = int16_t(left);
    result.bearingY = int16_t(top);
    glyph.bearingX = result.bearingX;
    glyph.bearingY = result.bearingY;
    return true;
}

FontRendererI* makeFontRendererSTB() {
    return new FontRendererSTB();
}

} // namespace qv
