/*
 * Lays a line of text out as glyph records with pen positions, then draws, measures, decorates or
 * splits it into rows. Plain text goes through LineWalker one code point at a time; stretches that
 * need shaping go through shapeRun, with plain layout filling the gaps. Drawing applies the
 * baseline offset and alignment shift after layout. Unit measuring and row breaking run loops of
 * their own, so a change to LineWalker's spacing, kerning or tab rules may be needed there too.
 * Layout dereferences the font, its face and renderer, so usable() has to be checked first.
 */
#include "ui/text/text_draw.h"

#include <algorithm>
#include <cmath>

#include "base/font_registry.h"
#include "base/text_functions.h"
#include "base/ui_config.h"
#include "render/draw_list.h"
#include "ui/text/fonts/ligatures.h"
#include "ui/text/fonts/run_shaping.h"

namespace qv {

namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float roundHalf(float v) {
    return std::round(v);
}

// The text's length up to its end or its first 0 byte.
int32_t lengthOf(jx::StringView text) {
    const char* s = text.data();
    int32_t n = 0;
    while (s && n < int32_t(text.length()) && s[n] != 0) ++n;
    return n;
}

// One step of the plain layout loop, shared by drawing, measuring and the
// caret positions: glyph lookup, kerning chain, spacing, tab stops and the
// missing-glyph rules.
struct LineWalker {
    // The walker keeps references into p, so p must outlive it and must have passed usable().
    // Taking the smaller of the two origins keeps pen - tabOrigin from starting out negative,
    // where trunc in step() would round up instead of down.
    LineWalker(const TextDrawParams& p, float startX, float tabFrom)
        : p(p), font(*p.font), face(*p.font->face()) {
        kerning = face.hasKerning() && !(p.flags & kTextNoKerning);
        float units = 0;
        hasSpace = face.spaceAdvance(units);
        spaceWidth = units * font.scale();
        // Zero means no tab stops, and a tab then advances by its own glyph's width. Letter
        // spacing counts towards the stop: a space of 5, spacing of 1 and tabSize of 4 give a stop
        // every 24.
        tab = p.tabSize && hasSpace ? (spaceWidth + p.letterSpacing) * float(p.tabSize) : 0;
        tabOrigin = std::min(p.tabOrigin, tabFrom);
        pen = startX;
    }
    // In mode 2 each movement of the pen is rounded, so a pen that starts on a whole number stays
    // on one.
    bool round2() const { return p.renderMode == 2; }

    enum Step { kSkip, kGlyph };
    // Lays the code point out: kGlyph with glyphStart / glyphEnd set, or
    // kSkip (nothing emitted; the pen may have moved).
    Step step(uint32_t cp) {
        // The value 0xFFFFFFFF is not looked up and takes the same path as a code point the face
        // has no glyph for. After kGlyph the pen still stands at the glyph's start; the caller
        // must call finishGlyph() to move past it. After kSkip it must not, since glyphEnd is left
        // from an earlier glyph.
        handle = cp == 0xFFFFFFFFu ? kNoGlyph : face.lookupCodePoint(cp);
        const FaceGlyph* g = handle == kNoGlyph ? nullptr : face.glyph(handle);
        float advance = g ? float(g->advanceUnits()) * font.scale() : 0;
        // Under this flag a missing glyph, or one narrower than half a unit, moves the pen by a
        // space and emits nothing. The test comes before the tab case, so it also catches a tab
        // whose glyph is missing or that narrow.
        if ((p.flags & kTextMissingAsSpace) && hasSpace &&
            (!g || (round2() ? roundHalf(advance) : advance) < 0.5f)) {
            pen += round2() ? roundHalf(spaceWidth) : spaceWidth;
            chained = false;
            return kSkip;
        }
        if (!g) {
            chained = false;
            return kSkip;
        }
        // Spacing and kerning are added in front of the second glyph of a pair, so nothing trails
        // the last glyph of a line. In mode 2 their sum is rounded once: spacing 0.3 with kerning
        // -0.9 moves the pen by -1.
        if (chained) {
            float between = p.letterSpacing;
            if (kerning) between += float(face.renderer()->kerning(face, previousKey, g->key)) * font.scale();
            pen += round2() ? roundHalf(between) : between;
        }
        glyphStart = pen;
        whitespace = g->whitespace();
        // The added 1 skips a stop that is one unit away or less. With tab 32 and origin 0, a pen
        // at 30 goes to 32, but a pen at 31 gives trunc(32 / 32) = 1 and goes to 64. Clearing
        // chained keeps spacing and kerning from pushing the next glyph off the stop.
        if (cp == 9 && tab > 0) {
            glyphEnd = tabOrigin + tab * std::trunc((pen + 1 - tabOrigin) / tab) + tab;
            chained = false;
        } else {
            glyphEnd = pen + advance + (cp == 32 ? p.wordSpacing : 0);
            chained = true;
            previousKey = g->key;
        }
        return kGlyph;
    }
    void finishGlyph() { pen = round2() ? roundHalf(glyphEnd) : glyphEnd; }

    const TextDrawParams& p;
    Font& font;
    Face& face;
    bool kerning = false, hasSpace = false, chained = false, whitespace = false;
    float spaceWidth = 0, tab = 0, tabOrigin = 0, pen = 0;
    float glyphStart = 0, glyphEnd = 0;
    // Meaningful only while chained is true.
    uint32_t previousKey = 0;
    GlyphHandle handle = kNoGlyph;
};

// Bytes of 0x80 and above do not match, so the scan does not split multi-byte characters here.
bool isSpaceByte(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The longest word piece shaped as one range: what the shaped-run cache holds.
constexpr int32_t kFeaturePieceBytes = 40;

// Text with feature settings is shaped word by word: each run of non-space
// bytes, cut at the stop offsets and into pieces of at most 40 bytes, a
// piece never ending inside a cluster of several code points. Linear in
// the text, the clusters and the stops.
void collectFeatureRanges(jx::StringView text, const std::vector<int32_t>& stopOffsets,
                          std::vector<std::pair<int32_t, int32_t>>& ranges) {
    const char* s = text.data();
    const int32_t n = int32_t(text.length());
    std::vector<std::pair<int32_t, int32_t>> clusters;
    // The cluster search is skipped for pure ASCII. The walk below advances through clusters once
    // and so relies on them being in ascending order; the stops are sorted here for the same
    // reason.
    if (std::any_of(s, s + n, [](char c) { return uint8_t(c) >= 0x80; })) findComplexClusters(text, clusters);
    std::vector<int32_t> stops(stopOffsets);
    std::sort(stops.begin(), stops.end());
    size_t cluster = 0, stop = 0;
    for (int32_t pos = 0; pos < n;) {
        while (pos < n && isSpaceByte(s[pos])) ++pos;
        int32_t start = pos;
        while (pos < n && !isSpaceByte(s[pos])) {
            while (cluster < clusters.size() && clusters[cluster].second <= pos) ++cluster;
            while (stop < stops.size() && stops[stop] < pos) ++stop;
            // True strictly inside a cluster; a cut right at its first byte is allowed.
            const bool inCluster = cluster < clusters.size() && clusters[cluster].first < pos;
            const bool atStop = stop < stops.size() && stops[stop] == pos;
            int32_t next = pos;
            decodeCodePointAt(s, next, n);
            // A stop cuts wherever it falls, while the length limit waits for the end of a
            // cluster, so a cluster across the limit makes a longer piece. A word of 100 ASCII
            // bytes becomes 0-40, 40-80 and 80-100, because at byte 40 the next byte would make
            // 41.
            if (pos > start && (atStop || (next - start > kFeaturePieceBytes && !inCluster))) {
                ranges.emplace_back(start, pos);
                start = pos;
            }
            pos = next;
        }
        if (pos > start) ranges.emplace_back(start, pos);
    }
}

// Guards the pointer chain that the layout and measuring code dereferences without further checks.
bool usable(const TextDrawParams& p) {
    return p.font && p.font->face() && p.font->face()->renderer();
}

} // namespace

// Maps the configured value to the mode used in layout: 1 gives 0, 2 gives 1, and other values or
// no configuration give 2. Mode 0 keeps fractional positions, mode 1 rounds the recorded positions
// but not the pen, and mode 2 rounds the pen itself.
int32_t currentTextRenderMode() {
    const UIConfig* config = threadUIConfig();
    if (!config) return 2;
    switch (config->textRenderMode) {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        return 2;
    }
}

// Assignment releases the font held before, so font must already have a defined value when this
// body runs.
TextDrawParams::TextDrawParams(const TextDrawParams& o) {
    *this = o;
}

TextDrawParams& TextDrawParams::operator=(const TextDrawParams& o) {
    if (this == &o) return *this;
    // The new reference is taken before the old one is given up. If both objects share one font,
    // the other order could drop its count to zero in between.
    if (o.font) o.font->addRef();
    Font::releaseRef(font);
    font = o.font;
    // Members are copied by hand, so a new one has to be added here or the layout functions that
    // work on a copy of their parameters will miss it.
    std::copy(o.clip, o.clip + 4, clip);
    letterSpacing = o.letterSpacing, wordSpacing = o.wordSpacing, lineHeightFactor = o.lineHeightFactor;
    tabOrigin = o.tabOrigin, flags = o.flags, colour = o.colour, renderMode = o.renderMode;
    tabSize = o.tabSize, shapingMode = o.shapingMode, fontFeatures = o.fontFeatures,
    fontFeatureCount = o.fontFeatureCount;
    decorationFlags = o.decorationFlags, decorationColour = o.decorationColour;
    decorationThickness = o.decorationThickness;
    return *this;
}

TextDrawParams::~TextDrawParams() {
    Font::releaseRef(font);
}

void TextDrawParams::reset() {
    *this = TextDrawParams(); // gives the held font's reference back
}

void TextDrawParams::initWithFont(Font* f, int32_t flagBits) {
    initWithFontColorFlags(f, 0xFF000000u, flagBits);
}

void TextDrawParams::initWithFontColorFlags(Font* f, uint32_t c, int32_t flagBits) {
    reset();
    // If f is the font held until now, reset() gives up the old reference and the one passed in
    // keeps the font alive.
    font = f; // the caller's reference moves in
    colour = c;
    flags = flagBits;
}

// Unlike initWithFont, this takes a reference of its own and the caller keeps theirs. Colour and
// flags stay at their defaults.
void TextDrawParams::initWithFont2(Font* f) {
    reset();
    if (f) f->addRef();
    font = f;
}

void TextDrawParams::initWithFontColorFlagsMode(Font* f, uint32_t c, int32_t flagBits) {
    initWithFontColorFlags(f, c, flagBits);
    // Must follow the call above, whose reset() would overwrite the mode.
    renderMode = currentTextRenderMode();
}

void TextDrawParams::initWithFamily(uint16_t familyId, float size, uint32_t c, int32_t flagBits) {
    jx::FontDescription d;
    d.familyId = familyId;
    // There is no addRef here: the registry's result is taken over together with its reference, as
    // initWithFontColorFlags expects.
    initWithFontColorFlags(processFontRegistry().getFontOfFamily(d.key(), size, 7), c, flagBits);
}

void TextDrawParams::setClip(const jx::RectT<int32_t>& r) {
    // The last two entries are a width and a height, not edges; the right edge is clip[0] +
    // clip[2].
    clip[0] = float(r.x), clip[1] = float(r.y), clip[2] = float(r.width), clip[3] = float(r.height);
}

// Returns what to add to y to reach the baseline. The flags are tested in order and the first
// match wins. With ascent 12, descent -4 and line height 20 at factor 1, the 4 units left over are
// split evenly: top gives 12 + 2 = 14, bottom gives -4 - 2 = -6, and middle gives 4. The factor is
// held to at least 0.1 and the line to at least 1.
float baselineOffset(int32_t flags, const Font* font, float factor) {
    if (!font || (flags & kTextBaseline)) return 0;
    const float l = std::max(std::max(factor, 0.1f) * font->lineHeight(), 1.0f);
    const float a = font->ascent(), d = font->descent();
    if (flags & kTextTop) return a + (l - a + d) / 2;
    if (flags & kTextAscentTop) return a;
    if (flags & kTextMiddle) return (a + d) / 2;
    if (flags & kTextDescentBottom) return d;
    if (flags & kTextBottom) return d - (l - a + d) / 2;
    return 0;
}

float TextDrawParams::baselineOffset() const {
    // The qualifier is needed because the member of the same name hides the free function.
    return qv::baselineOffset(flags, font, lineHeightFactor);
}

// Appends to run, so caret indices count from the glyphs this call adds. caretMap needs
// text.length() + 1 entries and is left untouched when the font is not usable. byteRange stays -1,
// -1 if no glyph is recorded; otherwise it runs from 0 to the end of the last byte laid out.
void layoutGlyphRun(GlyphRun& run, const TextDrawParams& p, float startX, jx::StringView text,
                    int32_t* caretMap, int32_t* byteRange) {
    run.endX = startX;
    if (byteRange) byteRange[0] = byteRange[1] = -1;
    if (!usable(p)) return;
    const char* s = text.data();
    const int32_t n = int32_t(text.length());
    LineWalker w(p, startX, startX);
    // Centred and right-aligned text is shifted only after layout, so its positions cannot be
    // compared with the clip yet.
    const bool culling = !(p.flags & (kTextCentre | kTextRight | kTextNoCulling));
    const float ascent = p.font->ascent();
    const size_t first = run.glyphs.size();
    int32_t filled = 0, pos = 0;
    while (pos < n && s[pos] != 0) {
        const uint32_t cp = decodeCodePointAt(s, pos, n);
        const bool firstSeen = byteRange && byteRange[0] == 0;
        if (w.step(cp) == LineWalker::kSkip) {
            if (firstSeen) byteRange[1] = pos;
            continue;
        }
        // Stopping here leaves endX at the point reached, not at the end of the text. Callers that
        // need the full advance must set kTextNoCulling. The ascent serves as a margin for glyphs
        // that reach beyond their advance.
        if (culling && w.pen > p.clip[0] + p.clip[2] + ascent) break;
        if (!culling || w.glyphEnd >= p.clip[0] - ascent) {
            // Mode 1 rounds the record but not the pen, so errors do not add up: advances of 7.4
            // record 0, 7 and 15, where mode 2 would reach 0, 7 and 14.
            const float x = p.renderMode == 1 ? std::round(w.glyphStart) : w.glyphStart;
            // Whitespace keeps a record without a glyph, so carets and positions still have an
            // entry for it.
            run.glyphs.push_back({x, w.whitespace ? kNoGlyph : w.handle, 0});
            // Bytes that made no record are given to the next glyph recorded. For "a", a missing
            // three-byte character and "b", the map is 0, 1, 1, 1, 1 and finally 2 for the end.
            if (caretMap)
                for (; filled < pos; ++filled) caretMap[filled] = int32_t(run.glyphs.size() - 1 - first);
            if (byteRange) byteRange[0] = 0;
        }
        if (byteRange && byteRange[0] == 0) byteRange[1] = pos;
        w.finishGlyph();
    }
    run.endX = w.pen;
    if (caretMap) {
        const int32_t count = int32_t(run.glyphs.size() - first);
        // Bytes after the last recorded glyph, including those past a 0 byte or the clip edge,
        // point to that glyph, or to 0 if there is none.
        for (; filled < n; ++filled) caretMap[filled] = std::max(count - 1, 0);
        caretMap[n] = count;
    }
    p.font->growGlyphs();
}

// The sort must be stable: ligature ranges are collected before clusters, so of two ranges with
// the same start the ligature is tried first, and once it is laid out the other is skipped as
// overlapping.
void orderShapingRanges(std::vector<std::pair<int32_t, int32_t>>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Alternates between shaped ranges and plain layout of the gaps, moving one pen through both.
// Stops are byte offsets that no shaped range may span: with features the words are cut there,
// otherwise a range with a stop inside is laid out plainly.
void layoutShapedRuns(GlyphRun& run, const TextDrawParams& p, float startX, jx::StringView text,
                      int32_t* caretMap, const std::vector<int32_t>& stops) {
    const int32_t n = lengthOf(text);
    if (p.shapingMode == 0 || n == 0 || !usable(p)) {
        layoutGlyphRun(run, p, startX, text, caretMap);
        return;
    }
    // One list for every call, reused (UI thread only).
    static std::vector<std::pair<int32_t, int32_t>> ranges;
    ranges.clear();
    const jx::StringView whole(text.data(), size_t(n));
    // Feature settings apply to every word; the shaper then also does what
    // the contextual alternates and the clusters would need.
    const ShapingFeatures features{p.fontFeatures, p.fontFeatures ? p.fontFeatureCount : uint8_t(0)};
    if (features.count) {
        collectFeatureRanges(whole, stops, ranges);
    } else {
        // Ligatures need shapingMode 2, while complex clusters are looked for in each non-zero
        // mode.
        if (p.shapingMode == 2 && p.font->face()->ligatureState() == 2)
            collectLigatureRanges(*p.font->face(), whole, ranges);
        if (std::any_of(text.data(), text.data() + n, [](char c) { return uint8_t(c) >= 0x80; }))
            findComplexClusters(whole, ranges);
    }
    if (ranges.empty()) {
        layoutGlyphRun(run, p, startX, text, caretMap);
        return;
    }
    orderShapingRanges(ranges);
    TextDrawParams q = p;
    // Each piece starts where the one before ended, so a piece cut short at the clip edge would
    // put the following ones in the wrong place.
    q.flags |= kTextNoCulling;
    const size_t first = run.glyphs.size();
    float pen = startX;
    int32_t done = 0;
    // Plain layout of [from, to) at the pen, its caret entries offset by the
    // glyphs laid out before it.
    auto plain = [&](int32_t from, int32_t to) {
        if (to <= from) return;
        const size_t before = run.glyphs.size() - first;
        // The extra entry takes the end-of-text caret that layoutGlyphRun writes; it is not
        // copied, as the next piece or the final line supplies it.
        std::vector<int32_t> local(caretMap ? size_t(to - from + 1) : 0);
        layoutGlyphRun(run, q, pen, jx::StringView(text.data() + from, size_t(to - from)),
                       caretMap ? local.data() : nullptr);
        pen = run.endX;
        if (caretMap)
            for (int32_t i = from; i < to; ++i) caretMap[i] = int32_t(before) + local[size_t(i - from)];
    };
    for (const auto& range : ranges) {
        const int32_t s = std::max(range.first, 0), e = std::min(range.second, n);
        // Without features a single byte has nothing to combine with. A range that starts before
        // done overlaps one already laid out, and its bytes would appear twice.
        if (e - s < (features.count ? 1 : 2) || s < done) continue;
        // Stops exactly at either edge are fine. A skipped range leaves done alone, so its bytes
        // go into the next plain piece.
        if (std::any_of(stops.begin(), stops.end(), [&](int32_t o) { return o > s && o < e; })) continue;
        plain(done, s);
        GlyphRun shaped;
        std::vector<int32_t> clusters(caretMap ? size_t(e - s + 1) : 0);
        // A copy, so that the pen is still in place for the plain fallback if shaping fails.
        float shapedPen = pen;
        const size_t before = run.glyphs.size() - first;
        if (shapeRun(*p.font, whole, s, e, p.renderMode, shapedPen, shaped,
                     caretMap ? clusters.data() : nullptr, features) > 0) {
            // Shaped positions count from the start of the range, hence the added pen; cluster
            // indices are offset by before in the same way.
            for (const GlyphRecord& g : shaped.glyphs) run.glyphs.push_back({pen + g.pen, g.glyph, 0});
            if (caretMap)
                for (int32_t i = s; i < e; ++i) caretMap[i] = int32_t(before) + clusters[size_t(i - s)];
            pen = shapedPen;
            run.endX = pen;
        } else {
            plain(s, e);
        }
        done = e;
    }
    plain(done, n);
    run.endX = pen;
    if (caretMap) caretMap[n] = int32_t(run.glyphs.size() - first);
}

// Expects a run laid out relative to x, and applies no alignment shift.
void drawGlyphRun(DrawList& list, float x, float y, const TextDrawParams& p, const GlyphRun& run) {
    if (!p.font || run.glyphs.empty()) return;
    list.drawGlyphs(x, y + p.baselineOffset(), p.font, run.glyphs.data(), uint32_t(run.glyphs.size()),
                    p.colour);
}

// A whole-number shift keeps glyphs that were rounded in layout on whole positions. A centred
// advance of 51 gives -26. Right wins if both flags are set.
float alignmentShift(int32_t flags, float advance) {
    if (flags & kTextRight) return -roundHalf(advance);
    if (flags & kTextCentre) return -roundHalf(advance / 2);
    return 0;
}

void drawText(DrawList& list, const TextDrawParams& p, float x, float y, jx::StringView text) {
    if (!usable(p)) return;
    const float baseline = y + p.baselineOffset();
    const float lh = p.font->lineHeight();
    // Leaves before any layout when the line lies entirely above or below the clip, allowing one
    // line height on either side of the baseline.
    if (baseline + lh < p.clip[1] || baseline - lh > p.clip[1] + p.clip[3]) return;
    GlyphRun run;
    run.glyphs.reserve(text.length());
    if (p.shapingMode)
        layoutShapedRuns(run, p, x, text, nullptr, {});
    else
        layoutGlyphRun(run, p, x, text);
    if (run.glyphs.empty()) return;
    // The advance is complete whenever it matters: culling can shorten it only for left-aligned
    // text, whose shift is 0.
    const float dx = alignmentShift(p.flags, run.endX - x);
    // The glyph positions already contain x, so just the shift is passed.
    list.drawGlyphs(dx, baseline, p.font, run.glyphs.data(), uint32_t(run.glyphs.size()), p.colour);
}

// Returns the advance and fills box with x, y, width and height. For plain text the box spans the
// non-whitespace glyphs and follows the alignment; with a shaping mode it starts at x and covers
// the whole advance.
float measureTextInRect(const TextDrawParams& p, float x, float y, jx::StringView text, float box[4]) {
    box[0] = box[1] = box[2] = box[3] = 0;
    if (!usable(p)) return 0;
    const float top = y + p.baselineOffset() - p.font->ascent();
    if (p.shapingMode) {
        GlyphRun run;
        layoutShapedRuns(run, p, x, text, nullptr, {});
        box[0] = x, box[1] = top, box[2] = run.endX - x, box[3] = p.font->lineHeight();
        return run.endX - x;
    }
    const char* s = text.data();
    const int32_t n = int32_t(text.length());
    LineWalker w(p, x, x);
    // Both edges start at x, so the width cannot be negative and leading spaces stay inside the
    // box.
    float inkLeft = x, inkRight = x;
    for (int32_t pos = 0; pos < n && s[pos] != 0;) {
        if (w.step(decodeCodePointAt(s, pos, n)) == LineWalker::kSkip) continue;
        if (!w.whitespace) inkLeft = std::min(inkLeft, w.glyphStart);
        w.finishGlyph();
        if (!w.whitespace) inkRight = std::max(inkRight, w.pen);
    }
    const float advance = w.pen - x;
    // Two glyphs of 6 and a trailing space of 3 at x = 0 return 15 with a box 12 wide. Right
    // alignment moves that box to -15..-3, so the trailing space still takes up room.
    const float shift = (p.flags & kTextRight) ? advance : (p.flags & kTextCentre) ? advance / 2 : 0;
    inkLeft -= shift, inkRight -= shift;
    box[0] = inkLeft, box[1] = top, box[2] = inkRight - inkLeft, box[3] = p.font->lineHeight();
    return advance;
}

float measureText(const TextDrawParams& p, jx::StringView text) {
    float box[4];
    return measureTextInRect(p, 0, 0, text, box);
}

float TextDrawParams::measureInRect(jx::StringView text, float box[4]) const {
    return measureTextInRect(*this, 0, 0, text, box);
}

int32_t TextDrawParams::measureRect(const TextDrawParams& p, float x, float y, jx::StringView text,
                                    jx::RectT<int32_t>& out) {
    float b[4];
    const float advance = measureTextInRect(p, x, y, text, b);
    out.x = int32_t(roundHalf(b[0]));
    out.y = int32_t(roundHalf(b[1]));
    // The edges are rounded rather than the width: a box at 0.4 that is 10.3 wide ends at 10.7,
    // giving 0 to 11, so the width is 11 and not 10.
    out.width = int32_t(roundHalf(b[0] + b[2])) - out.x;
    out.height = int32_t(roundHalf(b[1] + b[3])) - out.y;
    return int32_t(roundHalf(advance));
}

int32_t TextDrawParams::measureStringRect(const TextDrawParams& p, jx::StringView text,
                                          jx::RectT<int32_t>& out) {
    return measureRect(p, 0, 0, text, out);
}

namespace {

// Per-byte positions of text shaped with features: each byte at the x of
// the glyph its cluster made (so the bytes of a ligature share one), the
// bytes after the text at the run's end.
float shapedPositions(const TextDrawParams& p, jx::StringView text, float* positions) {
    const int32_t n = int32_t(text.length()), laid = lengthOf(text);
    GlyphRun run;
    std::vector<int32_t> caret(size_t(laid) + 1, 0);
    // Cutting the text at its first 0 byte beforehand makes the plain and shaped paths both fill
    // exactly laid + 1 caret entries.
    layoutShapedRuns(run, p, 0, jx::StringView(text.data(), size_t(laid)), caret.data(), {});
    for (int32_t i = 0; i < laid; ++i) {
        const size_t g = size_t(caret[size_t(i)]);
        positions[i] = g < run.glyphs.size() ? run.glyphs[g].pen : run.endX;
    }
    for (int32_t i = laid; i <= n; ++i) positions[i] = run.endX;
    return run.endX;
}

} // namespace

// positions needs text.length() + 1 entries. Bytes of one code point share its start, and those
// from a 0 byte on get the end. Mode 1 rounds the stored values but not the returned advance.
float glyphPositions(const TextDrawParams& p, jx::StringView text, float* positions) {
    const int32_t n = int32_t(text.length());
    if (!usable(p)) {
        for (int32_t i = 0; i <= n; ++i) positions[i] = 0;
        return 0;
    }
    const char* s = text.data();
    const bool mode1 = p.renderMode == 1;
    TextDrawParams q = p;
    q.tabOrigin = 0; // tab stops from 0
    // Only feature settings lead to the shaper here; ligatures and clusters of the other shaping
    // modes are positioned glyph by glyph.
    if (q.shapingMode && q.fontFeatures && q.fontFeatureCount) return shapedPositions(q, text, positions);
    LineWalker w(q, 0, 0);
    int32_t pos = 0;
    while (pos < n && s[pos] != 0) {
        const int32_t start = pos;
        const uint32_t cp = decodeCodePointAt(s, pos, n);
        // Saved because a skipped code point may still move the pen in step(), and its bytes
        // belong at the place before that move.
        const float before = w.pen;
        const bool laid = w.step(cp) == LineWalker::kGlyph;
        const float at = laid ? w.glyphStart : before;
        for (int32_t i = start; i < pos; ++i) positions[i] = mode1 ? std::round(at) : at;
        if (laid) w.finishGlyph();
    }
    for (int32_t i = pos; i < n; ++i) positions[i] = mode1 ? std::round(w.pen) : w.pen;
    positions[n] = mode1 ? std::round(w.pen) : w.pen;
    return w.pen;
}

// Works in font units, so pixel values are divided by the scale: at scale 0.5 a letter spacing of
// 1 adds 2 units. Word spacing, kTextMissingAsSpace and rounding play no part. The count leaves
// out line feeds, carriage returns and missing glyphs, but includes tabs.
float measureTextUnits(const TextDrawParams& p, jx::StringView text, int32_t* glyphCount) {
    if (glyphCount) *glyphCount = 0;
    if (!usable(p)) return 0;
    Face& face = *p.font->face();
    const float scale = p.font->scale();
    // Written this way round so that NaN is rejected along with zero and negative scales, before
    // the divisions below.
    if (!(scale > 0)) return 0;
    const bool kerning = face.hasKerning() && !(p.flags & kTextNoKerning);
    float spaceUnits = 0;
    const bool hasSpace = face.spaceAdvance(spaceUnits);
    const float d = (p.letterSpacing / scale + spaceUnits) * float(p.tabSize);
    const char* s = text.data();
    const int32_t n = int32_t(text.length());
    float pen = 0;
    bool chained = false;
    uint32_t previous = 0;
    for (int32_t pos = 0; pos < n && s[pos] != 0;) {
        const uint32_t cp = decodeCodePointAt(s, pos, n);
        if (cp == 10 || cp == 13) {
            chained = false;
            continue;
        }
        const GlyphHandle h = cp == 0xFFFFFFFFu ? kNoGlyph : face.lookupCodePoint(cp);
        const FaceGlyph* g = h == kNoGlyph ? nullptr : face.glyph(h);
        if (!g) {
            chained = false;
            continue;
        }
        if (glyphCount) ++*glyphCount;
        if (chained)
            pen += (kerning ? float(face.renderer()->kerning(face, previous, g->key)) : 0) +
                   p.letterSpacing / scale;
        // A tab stop only where the tab width is positive; otherwise the tab
        // takes its own advance, as the line layout does.
        if (cp == 9 && p.tabSize && hasSpace && d > 0) {
            // The same stop rule as in LineWalker, with its one pixel expressed as 1 / scale
            // units.
            pen = d * std::trunc((pen + 1 / scale) / d) + d;
            chained = false;
            continue;
        }
        pen += float(g->advanceUnits());
        chained = true;
        previous = g->key;
    }
    return pen;
}

namespace {

enum class CharClass { Space, Newline, Cjk, Other };

// next is the offset after cp. The no-break space counts as Space, so a row may break at it.
CharClass classOf(uint32_t cp, const char* s, int32_t next, int32_t n) {
    if (cp == 9 || cp == 11 || cp == 12 || cp == 32 || cp == 0xA0) return CharClass::Space;
    if (cp == 10 || cp == 0x85) return CharClass::Newline;
    // A carriage return followed by a line feed is demoted to a space, so that the pair does not
    // end two rows.
    if (cp == 13) return next < n && s[next] == '\n' ? CharClass::Space : CharClass::Newline;
    if ((cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
        (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xAC00 && cp <= 0xD7AF))
        return CharClass::Cjk;
    return CharClass::Other;
}

// The state of the row breaker (positions are byte offsets, -1 for none).
struct RowBreaker {
    const char* s;
    TextRow* rows;
    int32_t max;
    int32_t count = 0;
    int32_t rowStart = -1, rowEnd = -1;
    float rowStartX = 0, rowWidth = 0, rowMinX = 0, rowMaxX = 0;
    int32_t breakEnd = -1;
    float breakWidth = 0, breakMaxX = 0;
    int32_t wordStart = -1;
    float wordStartX = 0, wordMinX = 0;

    const char* at(int32_t pos) const { return pos < 0 ? nullptr : s + pos; }
    // True means the array is full and the caller must return at once, as a further call would
    // write past its end.
    bool emit(int32_t start, int32_t end, int32_t next, float width, float minX, float maxX) {
        rows[count++] = {at(start), at(end), s + next, width, minX, maxX};
        return count >= max;
    }
    // x is the pen before spacing and kerning and gx the pen after them, so rowMinX holds what
    // they moved the first glyph by.
    void open(int32_t pos, int32_t next, float x, float gx, float nx) {
        rowStart = pos, rowEnd = next, rowStartX = x;
        rowWidth = rowMaxX = nx - x;
        rowMinX = wordMinX = gx - x;
        wordStart = breakEnd = rowStart;
        wordStartX = x;
        breakWidth = breakMaxX = 0;
    }
};

} // namespace

// rows must hold maxRows entries. The pen is not reset between rows, so tab stops count from the
// start of the text. Word spacing and position rounding are not applied here.
int32_t breakTextRows(const TextDrawParams& p, jx::StringView text, float breakWidth, TextRow* rows,
                      int32_t maxRows) {
    // The text ends at its length or its first 0 byte, found as the rows are
    // laid: a caller breaking a long line a few rows at a time must not pay
    // for a scan of the whole rest each time.
    const char* s = text.data();
    const int32_t n = s ? int32_t(text.length()) : 0;
    if (n == 0 || s[0] == 0 || maxRows <= 0 || !usable(p)) return 0;
    Face& face = *p.font->face();
    const float scale = p.font->scale();
    const bool kerning = face.hasKerning() && !(p.flags & (kTextNoKerning | kTextRowsNoKerning));
    float spaceUnits = 0;
    const bool hasSpace = face.spaceAdvance(spaceUnits);
    const float tab = p.tabSize && hasSpace ? (spaceUnits * scale + p.letterSpacing) * float(p.tabSize) : 0;
    RowBreaker b{s, rows, maxRows};
    float pen = 0;
    bool chained = false;
    uint32_t previousKey = 0;
    CharClass previous = CharClass::Space;
    int32_t pos = 0;
    while (pos < n && s[pos] != 0) {
        const int32_t here = pos;
        const uint32_t cp = decodeCodePointAt(s, pos, n);
        const GlyphHandle h = cp == 0xFFFFFFFFu ? kNoGlyph : face.lookupCodePoint(cp);
        const FaceGlyph* g = h == kNoGlyph ? nullptr : face.glyph(h);
        CharClass cls = classOf(cp, s, pos, n);
        // A missing glyph takes no width, and the next word glyph is then treated as the start of
        // a new word.
        if (!g) {
            previous = CharClass::Space;
            chained = false;
            continue;
        }
        const bool zeroWidthCr = cp == 13 && cls == CharClass::Space;
        const float x = pen;
        if (chained)
            pen += p.letterSpacing +
                   (kerning ? float(face.renderer()->kerning(face, previousKey, g->key)) * scale : 0);
        const float gx = pen;
        if (cp == 9 && tab > 0)
            pen = tab * std::trunc((pen + 1) / tab) + tab;
        else if (!zeroWidthCr)
            pen += float(g->advanceUnits()) * scale;
        const float nx = pen;
        chained = cp != 9;
        previousKey = g->key;
        if (cls == CharClass::Newline) {
            // With no row open this yields an empty row. For "a" and two line feeds, the rows are
            // bytes 0-1 and then 2-2.
            if (b.emit(b.rowStart >= 0 ? b.rowStart : here, b.rowEnd >= 0 ? b.rowEnd : here, pos, b.rowWidth,
                       b.rowMinX, b.rowMaxX))
                return b.count;
            b.breakEnd = b.rowStart;
            b.rowStart = b.rowEnd = -1;
            b.rowWidth = b.rowMinX = b.rowMaxX = 0;
            previous = cls;
            continue;
        }
        const bool word = cls == CharClass::Other || cls == CharClass::Cjk;
        if (b.rowStart < 0) {
            // A row's first glyph is accepted without a width check, so rows advance even when
            // breakWidth is narrower than one glyph. With the flag set, leading spaces open no
            // row.
            if (word || !(p.flags & kTextSkipLeadingSpaces)) b.open(here, pos, x, gx, nx);
            previous = cls;
            continue;
        }
        // Measured from the row's start, including this glyph.
        const float nextWidth = nx - b.rowStartX;
        const bool prevWord = previous == CharClass::Other || previous == CharClass::Cjk;
        // Word ends and starts, with the row's values before this glyph.
        if ((prevWord && cls == CharClass::Space) || cls == CharClass::Cjk)
            b.breakEnd = here, b.breakWidth = b.rowWidth, b.breakMaxX = b.rowMaxX;
        if ((!prevWord && word) || cls == CharClass::Cjk)
            b.wordStart = here, b.wordStartX = x, b.wordMinX = gx - x;
        if (word) {
            b.rowEnd = pos;
            b.rowMaxX = nextWidth;
        }
        // Just word glyphs can overflow a row; trailing spaces may hang past the width.
        if (word && nextWidth > breakWidth) {
            if (b.breakEnd == b.rowStart) {
                // One word longer than the row: end it before this glyph.
                if (b.emit(b.rowStart, here, here, x - b.rowStartX, b.rowMinX, b.rowMaxX)) return b.count;
                b.open(here, pos, x, gx, nx);
            } else {
                // With glyphs 10 wide and breakWidth 35, "ab cd" overflows at c: the row ends at
                // byte 2 with width 20, and the next starts at byte 3 with c's width of 10. The
                // space belongs to neither.
                if (b.emit(b.rowStart, b.breakEnd, b.wordStart, b.breakWidth, b.rowMinX, b.breakMaxX))
                    return b.count;
                b.rowStart = b.wordStart, b.rowStartX = b.wordStartX;
                b.rowWidth = b.rowMaxX = nx - b.wordStartX;
                b.rowMinX = b.wordMinX;
                b.rowEnd = pos;
            }
            b.breakEnd = b.rowStart;
            b.breakWidth = b.breakMaxX = 0;
        } else {
            b.rowWidth = nextWidth;
        }
        previous = cls;
    }
    // An open last row is reported only if this call has emitted no other. Otherwise the caller
    // resumes from the last row's next pointer.
    if (b.rowStart >= 0 && b.count > 0) return b.count;
    // Reached without an open row, this writes null start and end pointers, with next at the place
    // where reading stopped.
    b.emit(b.rowStart, b.rowEnd, pos, b.rowWidth, b.rowMinX, b.rowMaxX);
    return b.count;
}

void drawTextDecorationLine(DrawList& list, float x, float y, float width, float t, uint32_t colour,
                            uint32_t style) {
    const float cy = y + t / 2;
    switch (style) {
    case kDecorSolid:
        list.fillRect(x, y, width, t, colour);
        break;
    case kDecorDouble: {
        // Both bars are at least 1 thick with a gap of at least 1, so thin lines grow: t = 5 gives
        // bars at 0-2 and 3-5, while t = 1 gives 0-1 and 2-3.
        const float m = std::max(0.4f * t, 1.0f);
        list.fillRect(x, y, width, m, colour);
        list.fillRect(x, y + m + std::max(t - 2 * m, 1.0f), width, m, colour);
        break;
    }
    case kDecorDotted:
    case kDecorDashed:
        list.beginPath();
        list.moveTo(x, cy);
        list.lineTo(x + width, cy);
        if (style == kDecorDotted)
            list.strokeColorDashed(colour, t, 0x15, 2 * t, 0.4f, 0);
        else
            list.strokeColorDashed(colour, t, 0x10, 6 * t, 0.5f, 0);
        break;
    case kDecorWavy:
        list.beginPath();
        list.moveTo(x, cy);
        // A zigzag in steps of 3 * t, the last one shortened to end at width: t = 2 over 10 gives
        // steps of 6 and 4. With t at or below 0, r would not grow, so the loop leaves after one
        // step.
        for (float r = 0; r < width; r += 3 * t) {
            const float seg = std::min(width - r, 3 * t);
            list.lineTo(x + r + seg / 2, cy + 1.5f * t);
            list.lineTo(x + r + seg, cy - 1.5f * t);
            if (t <= 0) break;
        }
        list.strokeColor(colour, t / 2, 0x10);
        break;
    default:
        break;
    }
}

void drawTextDecorations(DrawList& list, float x, float y, const TextDrawParams& p, const GlyphRun& run) {
    const uint32_t lines = p.decorationFlags & 0xF;
    // The low four bits choose the lines, and a value of 0 or 1 draws nothing. The style sits in
    // the next three bits.
    if (lines <= 1 || run.glyphs.empty() || !usable(p)) return;
    const Font& f = *p.font;
    const float t = p.decorationThickness > 0 ? p.decorationThickness
                                              : roundHalf(std::max((f.ascent() - f.descent()) / 18, 1.0f));
    // A colour whose top byte is zero counts as unset and falls back to the text colour.
    const uint32_t colour = (p.decorationColour >> 24) ? p.decorationColour : p.colour;
    const uint32_t style = (p.decorationFlags >> 4) & 0x7;
    const GlyphRecord& last = run.glyphs.back();
    float lastEnd = last.pen;
    // The line ends after the last glyph's own advance. A trailing whitespace record has no glyph,
    // so the line stops where that whitespace begins.
    if (last.glyph != kNoGlyph)
        if (const FaceGlyph* g = f.face()->glyph(last.glyph)) lastEnd += float(g->advanceUnits()) * f.scale();
    const float x0 = x + run.glyphs.front().pen, width = x + lastEnd - x0;
    const float base = y + p.baselineOffset();
    // Descent is negative, so subtracting it moves down. With a baseline at 100, ascent 12 and
    // descent -4, the underline starts at 103, the line-through at 94 and the overline at 88.
    if (lines & kDecorationUnderline)
        drawTextDecorationLine(list, x0, roundHalf(base - 0.75f * f.descent()), width, t, colour, style);
    if (lines & kDecorationLineThrough)
        drawTextDecorationLine(list, x0, roundHalf(base - f.ascent() / 2), width, t, colour, style);
    if (lines & kDecorationOverline)
        drawTextDecorationLine(list, x0, roundHalf(base - f.ascent()), width, t, colour, style);
}

} // namespace qv
