#include "ui/text/fonts/ligatures.h"

#include <algorithm>
#include <new>

#include "base/run_loop.h"
#include "ui/text/fonts/glyph_baking.h"
#include "ui/text/fonts/run_shaping.h"

namespace qv {

namespace {

constexpr uint32_t kGsubTag = 0x47535542; // 'GSUB'

// Touched on the UI thread only.
std::vector<Face*>& pendingFaces() {
    static std::vector<Face*> list;
    return list;
}
uint32_t gRequestCounter = 0;

void completeLigatures(Face* face, uint32_t id, LigatureTables* tables) {
    std::vector<Face*>& list = pendingFaces();
    size_t i = 0;
    while (i < list.size() && !(list[i] == face && face->ligatureRequestId() == id)) ++i;
    if (i == list.size()) { // the face is gone
        delete tables;
        return;
    }
    list[i] = list.back();
    list.pop_back();
    if (tables && !tables->lookups.empty()) {
        face->setLigatureTables(tables);
        face->setLigatureState(Face::kLigaturesReady, id);
        requestTextRepaint();
        return;
    }
    delete tables;
    face->setLigatureState(Face::kLigaturesUnavailable, id);
}

// The matcher's per-call steps over the tables' buffers.
struct Matcher {
    LigatureTables& t;
    LigatureRanges& ranges;

    int32_t count() const { return int32_t(t.glyphs.size()); }

    // The target state of a glyph in a span, or -1.
    int64_t findTransition(uint32_t offset, uint16_t count, uint16_t glyph) const {
        const GlyphTransition* span = t.transitions.data() + offset;
        if (count <= 8) {
            for (uint16_t i = 0; i < count && span[i].glyph <= glyph; ++i)
                if (span[i].glyph == glyph) return span[i].targetState;
            return -1;
        }
        const GlyphTransition* end = span + count;
        const GlyphTransition* at = std::lower_bound(
            span, end, glyph, [](const GlyphTransition& g, uint16_t v) { return g.glyph < v; });
        return at != end && at->glyph == glyph ? int64_t(at->targetState) : -1;
    }
    bool better(int32_t candidate, int32_t current) const {
        const CompiledMatch& a = t.matches[size_t(candidate)];
        const CompiledMatch& b = t.matches[size_t(current)];
        return a.subtableOrdinal < b.subtableOrdinal ||
               (a.subtableOrdinal == b.subtableOrdinal && a.ruleOrdinal < b.ruleOrdinal);
    }

    int32_t walkBackward(uint32_t offset, uint16_t spanCount, int32_t c) const {
        if (c <= 0) return -1;
        int32_t pos = c - 1;
        int64_t s = findTransition(offset, spanCount, t.glyphs[uint32_t(pos)]);
        if (s < 0) return -1;
        int32_t result = t.states[size_t(s)].matchIndex;
        for (;;) {
            const CompiledState& state = t.states[size_t(s)];
            if (state.matchIndex >= 0 && (result < 0 || t.matches[size_t(state.matchIndex)].subtableOrdinal <
                                                            t.matches[size_t(result)].subtableOrdinal))
                result = state.matchIndex;
            if (pos == 0 || state.backwardCount == 0) break;
            s = findTransition(state.backwardOffset, state.backwardCount, t.glyphs[uint32_t(pos - 1)]);
            if (s < 0) break;
            --pos;
        }
        return result;
    }

    int32_t walkForward(uint32_t offset, uint16_t spanCount, int32_t c, int32_t d) const {
        if (d < 0 || d >= count()) return -1;
        const int64_t s = findTransition(offset, spanCount, t.glyphs[uint32_t(d)]);
        if (s < 0) return -1;
        const CompiledState& state = t.states[size_t(s)];
        int32_t result = state.matchIndex;
        if (state.backwardCount) {
            const int32_t b = walkBackward(state.backwardOffset, state.backwardCount, c);
            if (b >= 0 && (result < 0 || better(b, result))) result = b;
        }
        if (d + 1 < count() && state.forwardCount) {
            const int32_t deeper = walkForward(state.forwardOffset, state.forwardCount, c, d + 1);
            if (deeper >= 0 && (result < 0 || better(deeper, result))) result = deeper;
        }
        return result;
    }

    void activate(int32_t p, uint16_t glyph, uint32_t minOrdinal) {
        if (glyph < t.firstGlyph || uint32_t(glyph - t.firstGlyph) >= t.glyphTable.size()) return;
        const GlyphLookups& e = t.glyphTable[uint32_t(glyph - t.firstGlyph)];
        for (uint32_t k = 0; k < e.count; ++k) {
            const uint32_t L = t.glyphLookupOrdinals[e.offset + k];
            if (L < minOrdinal || L >= t.lookupRanges.size()) continue;
            LigatureRange& r = t.lookupRanges[L];
            if (r.first < 0) {
                r.first = p;
                uint32_t at = 0;
                while (at < t.activeLookups.size() && t.activeLookups[at] < L) ++at;
                t.activeLookups.insert(at, L);
            }
            // A lookup that has not run yet also looks at an earlier start
            // that a substitution made.
            r.first = std::min(r.first, p);
            r.second = std::max(r.second, p + 1);
        }
    }

    void apply(int32_t matchIndex, int32_t c, uint32_t lookup) {
        const CompiledMatch& m = t.matches[size_t(matchIndex)];
        for (int32_t i = 0; i < int32_t(m.outputCount) && c + i < count(); ++i) {
            const uint16_t g = t.outputGlyphs[m.outputOffset + uint32_t(i)];
            if (g == LigatureTables::kKeep) continue;
            t.glyphs[uint32_t(c + i)] = g;
            activate(c + i, g, lookup + 1);
        }
        addAffectedRange(ranges, c + m.backtrackStart, c + m.forwardEnd);
    }

    // The match of the lookup's rules at c, or -1.
    int32_t matchAt(const LookupEntry& e, int32_t c) const {
        const int64_t s = findTransition(e.startOffset, e.startCount, t.glyphs[uint32_t(c)]);
        if (s < 0) return -1;
        const CompiledState& state = t.states[size_t(s)];
        int32_t a = state.matchIndex;
        if (state.backwardCount) {
            const int32_t b = walkBackward(state.backwardOffset, state.backwardCount, c);
            if (b >= 0 && (a < 0 || better(b, a))) a = b;
        }
        int32_t b = -1;
        if (c + 1 < count() && state.forwardCount)
            b = walkForward(state.forwardOffset, state.forwardCount, c, c + 1);
        if (b >= 0 && a >= 0 && !better(b, a)) b = a;
        return b >= 0 ? b : a;
    }

    void runLookup(uint32_t L) {
        const LookupEntry& e = t.lookups[L];
        LigatureRange& r = t.lookupRanges[L];
        if (e.isForward) {
            for (int32_t c = r.first; c < r.second;) {
                const int32_t m = c >= 0 && c < count() ? matchAt(e, c) : -1;
                if (m < 0) {
                    ++c;
                    continue;
                }
                apply(m, c, L);
                c += std::max(t.matches[size_t(m)].inputLength, 1);
                if (c >= r.second) r.second = c + 1;
            }
            return;
        }
        for (int32_t c = r.second - 1; c >= r.first;) {
            const int32_t m = c >= 0 && c < count() ? matchAt(e, c) : -1;
            if (m < 0) {
                --c;
                continue;
            }
            apply(m, c, L);
            c -= std::max(t.matches[size_t(m)].inputLength, 1);
        }
    }
};

// The glyphs of the text and each glyph's byte offset (and the length).
void mapText(LigatureTables& t, jx::StringView text, GlyphOfCodePoint glyphOf, void* context) {
    const char* s = text.data();
    const int32_t n = int32_t(text.size());
    t.glyphs.clear();
    t.byteOffsets.clear();
    for (int32_t pos = 0; pos < n;) {
        t.byteOffsets.push_back(uint32_t(pos));
        const uint8_t byte = uint8_t(s[pos]);
        if (byte >= 0x80) {
            const uint32_t cp = decodeCodePointAt(s, pos, n);
            t.glyphs.push_back(cp == 0xFFFFFFFFu ? uint16_t(0) : glyphOf(context, cp));
            continue;
        }
        int32_t& cached = t.asciiGlyphs[byte];
        if (cached < 0) cached = glyphOf(context, byte);
        t.glyphs.push_back(uint16_t(cached));
        ++pos;
    }
    t.byteOffsets.push_back(uint32_t(n));
}

uint16_t glyphOfFace(void* context, uint32_t cp) {
    Face& face = *static_cast<Face*>(context);
    uint32_t key = 0;
    if (face.renderer()) face.renderer()->mapCodePoint(key, face, cp);
    return uint16_t(glyphIdOfKey(key));
}

} // namespace

void installLigatures() {
    FontServices& s = fontServices();
    s.requestLigatures = &requestFaceLigatures;
    s.faceDestroyed = &forgetFaceLigatures;
}

void requestFaceLigatures(Face& face) {
    if (face.ligatureState() != Face::kLigaturesNone) return;
    std::vector<uint8_t> bytes;
    if (!face.renderer() || !face.renderer()->fontTable(face, kGsubTag, bytes) || bytes.empty()) {
        face.setLigatureState(Face::kLigaturesUnavailable, 0);
        return;
    }
    const uint32_t id = ++gRequestCounter;
    face.setLigatureState(Face::kLigaturesCompiling, id);
    Face* target = &face;
    const bool queued = textJobPool().enqueue([bytes = std::move(bytes), target, id]() {
        LigatureTables* tables = new (std::nothrow) LigatureTables;
        if (tables) compileLigatureTables(*tables, bytes.data(), bytes.size(), nullptr);
        async::postToUIThread([target, id, tables]() { completeLigatures(target, id, tables); });
    });
    if (!queued) {
        face.setLigatureState(Face::kLigaturesUnavailable, id);
        return;
    }
    pendingFaces().push_back(target);
}

void forgetFaceLigatures(Face& face) {
    std::vector<Face*>& list = pendingFaces();
    list.erase(std::remove(list.begin(), list.end(), &face), list.end());
    delete face.ligatureTables();
    face.setLigatureTables(nullptr);
}

size_t pendingLigatureCount() {
    return pendingFaces().size();
}

void findLigatureRanges(LigatureTables& t, jx::StringView text, GlyphOfCodePoint glyphOf, void* context,
                        LigatureRanges& ranges) {
    ranges.clear();
    if (t.lookups.empty() || t.lookupRanges.size() != t.lookups.size()) return;
    if (!t.asciiReady) {
        std::fill(std::begin(t.asciiGlyphs), std::end(t.asciiGlyphs), -1);
        t.asciiReady = 1;
    }
    mapText(t, text, glyphOf, context);
    Matcher m{t, ranges};
    t.activeLookups.clear();
    for (int32_t i = 0; i < m.count(); ++i) m.activate(i, t.glyphs[uint32_t(i)], 0);
    for (uint32_t k = 0; k < t.activeLookups.size(); ++k) m.runLookup(t.activeLookups[k]);
    for (uint32_t L : t.activeLookups) t.lookupRanges[L] = {-1, -1};
    t.activeLookups.clear();
    // Every range inside the text, in bytes: rules at the text's edges
    // reach past it.
    const int32_t glyphCount = m.count();
    size_t kept = 0;
    for (LigatureRange& r : ranges) {
        const int32_t s = std::clamp(r.first, 0, glyphCount), e = std::clamp(r.second, 0, glyphCount);
        if (e <= s) continue;
        ranges[kept++] = {int32_t(t.byteOffsets[uint32_t(s)]), int32_t(t.byteOffsets[uint32_t(e)])};
    }
    ranges.resize(kept);
}

void collectLigatureRanges(Face& face, jx::StringView text, std::vector<std::pair<int32_t, int32_t>>& out) {
    out.clear();
    LigatureTables* tables = face.ligatureTables();
    if (face.ligatureState() != Face::kLigaturesReady || !tables) return;
    static LigatureRanges result;
    result.clear();
    findLigatureRanges(*tables, text, &glyphOfFace, &face, result);
    out.insert(out.end(), result.begin(), result.end());
}

} // namespace qv
