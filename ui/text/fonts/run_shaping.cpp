#include "ui/text/fonts/run_shaping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text_functions.h"
#include "ui/text/fonts/font_renderer_freetype.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

bool isRegionalIndicator(uint32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// What may follow a zero width joiner inside one cluster.
bool joinsAfterZwj(uint32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || c == 0x2139 || (c >= 0x2194 && c <= 0x21AA) ||
           (c >= 0x2300 && c <= 0x23FF) || c == 0x24C2 || (c >= 0x2600 && c <= 0x27BF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || isCombiningMark(c);
}

} // namespace

uint32_t decodeCodePointAt(const char* s, int32_t& pos, int32_t n) {
    const char* c = s + pos;
    const uint32_t cp = jx::utf8Decode(c, s + n);
    if (c == s + pos) {
        ++pos;
        return 0xFFFFFFFFu;
    }
    pos = int32_t(c - s);
    return cp;
}

bool isCombiningMark(uint32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489) || (c >= 0x591 && c <= 0x5BD) ||
           (c >= 0x610 && c <= 0x61A) || (c >= 0x64B && c <= 0x65F) || c == 0x670 ||
           (c >= 0x6D6 && c <= 0x6DC) || (c >= 0xE31 && c <= 0xE3A) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || c == 0x200D || (c >= 0x20D0 && c <= 0x20FF) || c == 0xFE0E ||
           c == 0xFE0F || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF);
}

void findComplexClusters(jx::StringView text, std::vector<std::pair<int32_t, int32_t>>& ranges) {
    const char* s = text.data();
    const int32_t n = int32_t(text.length());
    int32_t pos = 0;
    while (pos < n) {
        const int32_t start = pos;
        uint32_t prev = decodeCodePointAt(s, pos, n);
        bool riPending = isRegionalIndicator(prev);
        int32_t codePoints = 1;
        while (pos < n) {
            int32_t next = pos;
            const uint32_t c = decodeCodePointAt(s, next, n);
            const bool continues = prev == 0x200D
                                       ? joinsAfterZwj(c)
                                       : isCombiningMark(c) || (riPending && isRegionalIndicator(c));
            if (!continues) break;
            riPending = isRegionalIndicator(c) && !riPending;
            prev = c;
            pos = next;
            ++codePoints;
        }
        if (codePoints > 1) ranges.emplace_back(start, pos);
    }
}

namespace {

constexpr int kCacheEntries = 256;
constexpr int32_t kCachedBytes = 40;
constexpr int32_t kCachedGlyphs = 32;
constexpr int32_t kMaxUtf16Units = 48;

// One shaped run of up to 40 bytes and 32 glyphs. Entries are keyed by the
// font's serial, which no later font reuses (an address can be), and by the
// feature settings it was shaped with (compared whole, not by address).
struct CachedRun {
    uint64_t hash = 0; // 0: empty
    uint8_t bytes[kCachedBytes];
    uint8_t length = 0;
    uint64_t font = 0;
    uint8_t featureCount = 0;
    css::FontFeatureRecord features[kCachedFeatures];
    float advance = 0;
    uint8_t count = 0;
    uint8_t hasCaret = 0;
    struct Glyph {
        float x;
        uint16_t glyph;
        uint8_t cluster;
    } glyphs[kCachedGlyphs];
};

CachedRun* cache() {
    static CachedRun* entries = new CachedRun[kCacheEntries]();
    return entries;
}
uint32_t gShapedMisses = 0;

// Runs without features hash their font and bytes alone; features are
// folded in after the bytes.
uint64_t runHash(uint64_t serial, const char* s, int32_t n, ShapingFeatures f) {
    uint64_t h = (0xcbf29ce484222325ull ^ serial) * 0x100000001b3ull;
    for (int32_t i = 0; i < n; ++i) h = (h ^ uint8_t(s[i])) * 0x100000001b3ull;
    for (uint8_t i = 0; i < f.count; ++i) {
        h = (h ^ f.list[i].tag) * 0x100000001b3ull;
        h = (h ^ uint32_t(f.list[i].value)) * 0x100000001b3ull;
    }
    return h ? h : 1;
}

bool sameFeatures(const CachedRun& e, ShapingFeatures f) {
    if (e.featureCount != f.count) return false;
    for (uint8_t i = 0; i < f.count; ++i)
        if (e.features[i].tag != f.list[i].tag || e.features[i].value != f.list[i].value) return false;
    return true;
}

bool sameKey(const CachedRun& e, uint64_t hash, uint64_t font, const char* s, int32_t n, ShapingFeatures f) {
    return e.hash == hash && e.font == font && e.length == n && std::memcmp(e.bytes, s, size_t(n)) == 0 &&
           sameFeatures(e, f);
}

int32_t utf16Units(const char* s, int32_t n) {
    int32_t units = 0;
    for (int32_t pos = 0; pos < n;) {
        const uint32_t cp = decodeCodePointAt(s, pos, n);
        if (cp == 0xFFFFFFFFu) return -1;
        units += cp > 0xFFFF ? 2 : 1;
    }
    return units;
}

} // namespace

uint32_t shapedRunMisses() {
    return gShapedMisses;
}

int32_t shapeRun(Font& font, jx::StringView text, int32_t start, int32_t end, int32_t renderMode, float& pen,
                 GlyphRun& run, int32_t* clusterMap, ShapingFeatures features) {
    if (!features.list) features.count = 0;
    run.glyphs.clear();
    run.endX = 0;
    const char* s = text.data() + start;
    const int32_t n = end - start;
    if (n <= 0 || !font.face()) return 0;
    auto* backEnd = dynamic_cast<FontRendererFreeType*>(font.face()->renderer());
    if (!backEnd) return 0; // only the system back end shapes
    const auto snap = [&](float x) { return renderMode != 0 ? std::round(x + pen) - pen : x; };
    const uint64_t serial = font.serial();
    const bool cacheable = n <= kCachedBytes && features.count <= kCachedFeatures;
    const uint64_t hash = cacheable ? runHash(serial, s, n, features) : 0;
    CachedRun* entries = cache();
    if (hash)
        for (int i = 0; i < 8; ++i) {
            const CachedRun& e = entries[(hash + uint64_t(i)) % kCacheEntries];
            if (e.hash == 0) break;
            if (!sameKey(e, hash, serial, s, n, features)) continue;
            if (clusterMap && !e.hasCaret) break;
            for (int g = 0; g < e.count; ++g)
                run.glyphs.push_back({snap(e.glyphs[g].x), e.glyphs[g].glyph, 0});
            if (clusterMap) {
                for (int32_t b = 0; b <= n; ++b) clusterMap[b] = 0;
                for (int g = 0; g < e.count; ++g) {
                    const int32_t to = g + 1 < e.count ? e.glyphs[g + 1].cluster : n;
                    for (int32_t b = e.glyphs[g].cluster; b < to && b < n; ++b) clusterMap[b] = g;
                }
                clusterMap[n] = e.count;
            }
            pen += e.advance;
            if (renderMode == 2) pen = std::round(pen);
            return e.count;
        }
    const int32_t units = utf16Units(s, n);
    if (units < 0 || units > kMaxUtf16Units) return 0;
    ++gShapedMisses;
    std::vector<int32_t> clusters(size_t(n) + 1, 0);
    const float advance = backEnd->shapeRange(font, s, n, run, clusters.data(), features);
    if (run.glyphs.empty()) return 0;
    const int32_t count = int32_t(run.glyphs.size());
    if (hash && count <= kCachedGlyphs) {
        for (int i = 0; i < 8; ++i) {
            CachedRun& e = entries[(hash + uint64_t(i)) % kCacheEntries];
            if (e.hash != 0 && !sameKey(e, hash, serial, s, n, features)) continue;
            e.hash = hash, e.font = serial, e.length = uint8_t(n), e.advance = advance;
            e.featureCount = features.count;
            std::copy(features.list, features.list + features.count, e.features);
            std::memcpy(e.bytes, s, size_t(n));
            e.count = uint8_t(count), e.hasCaret = clusterMap != nullptr;
            // A glyph's cluster start: the first byte whose glyph it is.
            for (int g = 0; g < count; ++g) {
                int32_t startByte = 0;
                while (startByte < n && clusters[size_t(startByte)] != g) ++startByte;
                e.glyphs[g] = {run.glyphs[size_t(g)].pen, run.glyphs[size_t(g)].glyph,
                               uint8_t(std::min(startByte, 255))};
            }
            break;
        }
    }
    for (GlyphRecord& g : run.glyphs) g.pen = snap(g.pen);
    if (clusterMap) std::memcpy(clusterMap, clusters.data(), sizeof(int32_t) * (size_t(n) + 1));
    pen += advance;
    if (renderMode == 2) pen = std::round(pen);
    return count;
}

} // namespace qv
