#include "ui/text/label_text.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/font_registry.h"
#include "base/text_functions.h"
#include "render/draw_list.h"
#include "ui/style/font_feature_table.h"
#include "ui/text/fonts/run_shaping.h"

namespace qv {

namespace {

constexpr float kHalfPi = 1.57079632679489662f;
constexpr char kEllipsis[] = "...";

// Case mapping of every code point; invalid bytes are kept.
std::string mapCase(const jx::ImmutableString& text, bool upper) {
    std::string out;
    out.reserve(text.length());
    const char* s = text.data();
    const int32_t n = int32_t(text.length());
    for (int32_t pos = 0; pos < n;) {
        const int32_t start = pos;
        const uint32_t cp = decodeCodePointAt(s, pos, n);
        if (cp == 0xFFFFFFFFu) {
            out.push_back(s[start]);
            continue;
        }
        char bytes[4];
        uint32_t mapped = upper ? jx::codepointToUpper(cp) : jx::codepointToLower(cp);
        if (cp < 0x80) mapped = uint8_t(upper ? jx::asciiToUpper(char(cp)) : jx::asciiToLower(char(cp)));
        const int k = jx::utf8Encode(mapped, bytes);
        out.append(bytes, size_t(k));
    }
    return out;
}

// Calls draw at the origin of a direction's rotated frame.
template <class Draw>
void inDirection(DrawList& list, float x, float y, float lineHeight, int32_t direction, Draw draw) {
    if (direction == kTextHorizontal) {
        draw(x, y);
        return;
    }
    list.save();
    if (direction == kTextUp) {
        list.translate(x, y);
        list.rotate(-kHalfPi);
    } else {
        list.translate(x + lineHeight, y);
        list.rotate(kHalfPi);
    }
    draw(0.0f, 0.0f);
    list.restore();
}

} // namespace

jx::ImmutableString transformLabelText(const jx::ImmutableString& text, uint8_t transform) {
    if (transform == kTransformUpper || transform == kTransformLower)
        return jx::ImmutableString(jx::StringView(mapCase(text, transform == kTransformUpper)));
    if (transform != kTransformCapitalize) return text;
    std::string out(text.data(), text.length());
    for (size_t i = 0; i < out.size(); ++i) {
        const char before = i == 0 ? ' ' : out[i - 1];
        const bool start =
            i == 0 || before == '\t' || before == '\n' || before == '\f' || before == '\r' || before == ' ';
        if (start && out[i] >= 'a' && out[i] <= 'z') out[i] = char(out[i] - 'a' + 'A');
    }
    return jx::ImmutableString(jx::StringView(out));
}

void drawTextWithDirection(DrawList& list, const TextDrawParams& p, float x, float y, jx::StringView text,
                           int32_t direction) {
    if (direction == kTextHorizontal) {
        drawText(list, p, x, y, text);
        return;
    }
    TextDrawParams q = p;
    q.flags |= kTextNoCulling;
    inDirection(list, x, y, p.font ? p.font->lineHeight() : 0, direction,
                [&](float ox, float oy) { drawText(list, q, ox, oy, text); });
}

LabelText::~LabelText() {
    Font::releaseRef(font);
}

const jx::ImmutableString& LabelText::source() const {
    return transformApplies() && !text.empty() ? transformedText : text;
}

jx::StringView LabelText::shown() const {
    const jx::ImmutableString& s = source();
    const char* start =
        shownText && shownText >= s.data() && shownText <= s.data() + s.length() ? shownText : s.data();
    if (!start) return {};
    return jx::StringView(start, std::strlen(start));
}

void LabelText::setText(const jx::ImmutableString& t) {
    dropCache();
    text = t;
    applyTransform();
    shownText = source().data();
}

void LabelText::applyTransform() {
    transformedText =
        transformApplies() && !text.empty() ? transformLabelText(text, textTransform) : jx::ImmutableString();
}

bool LabelText::replaceFont(Font* f) {
    if (f == font) {
        Font::releaseRef(f);
        return false;
    }
    dropCache();
    Font::releaseRef(font);
    font = f;
    alternatesSeen = 0;
    if (shapingMode == 2 && font && font->face()) font->face()->requestLigatures();
    return true;
}

void LabelText::setFontDescription(const jx::FontDescription& description) {
    replaceFont(processFontRegistry().getFont(description, 7));
}

void LabelText::styleParams(TextDrawParams& p) const {
    p.renderMode = renderMode;
    p.letterSpacing = letterSpacing;
    p.wordSpacing = wordSpacing;
    p.shapingMode = shapingMode;
    if (!faceHandle) return;
    // The style's font features: the text is shaped with them.
    const auto [list, count] = css::FontFeatureTable::shared().lookup(faceHandle);
    p.fontFeatures = list, p.fontFeatureCount = count;
    if (count && p.shapingMode == 0) p.shapingMode = 2;
}

void LabelText::measureParams(TextDrawParams& p, int32_t flags) const {
    if (font) font->addRef();
    p.initWithFont(font, flags);
    styleParams(p);
}

void LabelText::updateLayout() {
    // A shaping mode set after the font still asks for the alternates.
    if (shapingMode == 2 && font && font->face()) font->face()->requestLigatures();
    if (shapingMode == 2 && !alternatesSeen && font && font->face() && font->face()->ligatureState() == 2) {
        alternatesSeen = 1;
        dropCache();
    }
    if (cachedHeight != 0) return;
    const jx::ImmutableString& s = source();
    shownText = s.data();
    if (!font) return;
    if (startAtNewline && s.data()) {
        const char* newline = std::strchr(s.data(), '\n');
        if (newline) shownText = newline + 1;
    }
    TextDrawParams p;
    measureParams(p, 17);
    cachedWidth = int32_t(std::ceil(measureText(p, shown())));
    const float e = textVertFit == kFitDescentAscent    ? font->ascent() - font->descent()
                    : textVertFit == kFitBaselineAscent ? font->ascent()
                                                        : font->lineHeight();
    const int32_t g = int32_t(std::round(e));
    cachedHeight = lineHeightFactor > 0 ? int32_t(std::round(lineHeightFactor * e)) : g;
    verticalOffset = (g - cachedHeight) / 2;
}

void LabelText::textOrigin(const jx::Rect& r, const jx::Rect& a, int32_t defaultAlign, int32_t& x,
                           int32_t& y) const {
    int32_t align = textAlign ? textAlign : defaultAlign ? defaultAlign : 2;
    if (ellipsisMode == kEllipsisStart && textDirection == kTextHorizontal) align = 3;
    const int32_t w = cachedWidth, h = cachedHeight;
    if (textDirection == kTextHorizontal) {
        int32_t c = a.x;
        if (align == 3) c += a.width - w;
        if (align == 2) c += (a.width - w) / 2;
        x = std::max(r.x, std::min(c, r.x + r.width - w));
        y = (r.height - h) / 2 + r.y - verticalOffset;
        return;
    }
    int32_t c = a.y;
    if (align == 3) c += a.height - w;
    if (align == 2) c += (a.height - w) / 2;
    y = std::max(r.y, std::min(c, r.y + r.height - w)) + (textDirection == kTextUp ? w : 0);
    x = (r.width - h) / 2 + r.x;
}

void LabelText::paint(DrawList& list, const jx::Rect& content, const jx::Rect& align, uint32_t colour,
                      uint32_t decorationFlags, uint32_t decorationColour, float decorationThickness,
                      int32_t defaultAlign, int32_t mode) {
    if (!font) return;
    if (mode != renderMode) renderMode = mode, dropCache();
    updateLayout();
    TextDrawParams p;
    font->addRef();
    p.initWithFontColorFlags(font, colour, 17);
    styleParams(p);
    p.setClip(content);
    p.decorationFlags = decorationFlags, p.decorationColour = decorationColour;
    p.decorationThickness = decorationThickness;
    int32_t ox = 0, oy = 0;
    textOrigin(content, align, defaultAlign, ox, oy);
    const bool horizontal = textDirection == kTextHorizontal;
    const int32_t available = horizontal ? content.width : content.height;
    const jx::StringView text = shown();
    if (available >= cachedWidth) {
        drawTextWithDirection(list, p, float(ox), float(oy), text, textDirection);
    } else {
        const float m = measureText(p, jx::StringView(kEllipsis));
        TextDrawParams q = p;
        q.flags |= kTextNoCulling;
        GlyphRun run;
        // Text with features keeps them when it is cut short.
        if (q.fontFeatureCount)
            layoutShapedRuns(run, q, 0, text, nullptr, {});
        else
            layoutGlyphRun(run, q, 0, text);
        // Without room for "..." the glyphs that fit the whole content show.
        const float limit = float(horizontal ? content.width : content.height);
        const float room = m > limit ? float(available) : std::max(0.0f, float(available) - m);
        const size_t n = run.glyphs.size();
        auto rightEnd = [&](size_t i) { return i + 1 < n ? run.glyphs[i + 1].pen : run.endX; };
        if (ellipsisMode == kEllipsisStart && horizontal) {
            size_t j = 0;
            while (j < n && run.endX - run.glyphs[j].pen > room) ++j;
            const float tail = j < n ? run.endX - run.glyphs[j].pen : 0;
            const float left = float(content.x + content.width) - tail;
            if (!(m > float(content.width)))
                drawText(list, p, left - m, float(oy), jx::StringView(kEllipsis));
            if (j < n) {
                GlyphRun rest;
                for (size_t i = j; i < n; ++i) rest.glyphs.push_back(run.glyphs[i]);
                drawGlyphRun(list, left - run.glyphs[j].pen, float(oy), p, rest);
            }
        } else {
            size_t k = 0;
            while (k < n && rightEnd(k) <= room) ++k;
            const float cut = k ? rightEnd(k - 1) : 0;
            GlyphRun head;
            head.glyphs.assign(run.glyphs.begin(), run.glyphs.begin() + long(k));
            // A vertical label that does not fit shows its first glyphs and
            // the ellipsis at the cut, inside the content, as horizontal
            // text does ("up" runs from the content's bottom upwards).
            float sx = float(ox), sy = float(oy);
            if (textDirection == kTextUp) sy = float(content.height + oy - cachedWidth);
            inDirection(list, sx, sy, font->lineHeight(), textDirection,
                        [&](float x, float y) { drawGlyphRun(list, x, y, q, head); });
            if (!(m > limit)) {
                if (horizontal)
                    drawText(list, p, sx + cut, sy, jx::StringView(kEllipsis));
                else
                    drawTextWithDirection(list, p, sx, textDirection == kTextUp ? sy - cut : sy + cut,
                                          jx::StringView(kEllipsis), textDirection);
            }
        }
    }
    if ((decorationFlags & 0xF) < 2) return;
    const float lh = font->lineHeight();
    const float u = decorationThickness > 0 ? decorationThickness : std::max(lh / 14, 1.0f);
    const uint32_t c = (decorationColour >> 24) ? decorationColour : colour;
    const float length = float(std::min(cachedWidth, available));
    const uint32_t style = (decorationFlags >> 4) & 0x7;
    const float x = float(ox), y = float(oy);
    const bool under = decorationFlags & kDecorationUnderline,
               through = decorationFlags & kDecorationLineThrough;
    const bool over = decorationFlags & kDecorationOverline;
    if (horizontal) {
        if (under) drawTextDecorationLine(list, x, y + lh, length, u, c, style);
        if (through) drawTextDecorationLine(list, x, y + lh / 2, length, u, c, style);
        if (over) drawTextDecorationLine(list, x, y, length, u, c, style);
    } else if (textDirection == kTextUp) {
        if (under) list.fillRect(x + lh, y - length, u, length, c);
        if (through) list.fillRect(x + lh / 2, y - length, u, length, c);
        if (over) list.fillRect(x, y - length, u, length, c);
    } else {
        if (under) list.fillRect(x, y, u, length, c);
        if (through) list.fillRect(x + lh / 2, y, u, length, c);
        if (over) list.fillRect(x + lh, y, u, length, c);
    }
}

} // namespace qv
