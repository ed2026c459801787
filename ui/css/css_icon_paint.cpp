// Generated content of ::before and ::after, and the text values of a
// style handed to the paint props.
#include <cmath>
#include <cstring>

#include "base/font_registry.h"
#include "base/text_id.h"
#include "render/draw_list.h"
#include "ui/css/css_blend.h"
#include "ui/css/css_box_geometry.h"
#include "ui/css/css_box_paint.h"
#include "ui/css/css_shared_tables.h"
#include "ui/css/css_text.h"
#include "ui/style/paint_props.h"
#include "ui/style/style_defaults.h"

namespace qv::css {

namespace {

constexpr int32_t kTextLeft = 65, kTextCentre = 66, kTextRight = 68;

struct MeasureEntry {
    uint32_t key = 0;
    float width = 0;
    uint8_t valid = 0;
};
MeasureEntry gMeasureCache[32];
uint16_t gIconFamily = jx::FontDescription::kFamilyUnset;
size_t gIconFamilyCount = size_t(-1);

float roundHalfAway(float v) {
    return v >= 0 ? std::floor(v + 0.5f) : std::ceil(v - 0.5f);
}

uint32_t mix(uint32_t h, uint32_t v) {
    return (h ^ v) * 16777619u;
}

// The icon family's id while the registry's family list stays the same;
// unset when no such family is registered (the default family draws).
uint16_t iconFamily(FontRegistry& registry) {
    if (gIconFamilyCount != registry.familyCount()) {
        gIconFamilyCount = registry.familyCount();
        const uint16_t id = registry.familyIdOf("FontAwesome");
        gIconFamily = id < jx::FontDescription::kFamilyUnknown ? id : jx::FontDescription::kFamilyUnset;
    }
    return gIconFamily;
}

float measured(FontRegistry& registry, const jx::FontDescription& d, float size, float scale,
               int32_t renderMode, std::string_view text) {
    uint32_t key = 0x811c9dc5u;
    key = mix(key, uint32_t(registry.familyCount()));
    key = mix(key, d.familyId);
    key = mix(key, uint32_t(int32_t(size * 16 * scale)));
    key = mix(key, d.word);
    key = mix(key, uint32_t(renderMode));
    for (char c : text) key = mix(key, uint8_t(c));
    MeasureEntry& e = gMeasureCache[key & 31];
    if (e.valid && e.key == key) return e.width;
    TextDrawParams params;
    params.initWithFontColorFlagsMode(registry.getFont(d, 7), 0xFFFFFFFFu, kTextLeft);
    params.renderMode = renderMode;
    e = {key, measureText(params, jx::StringView(text.data(), text.size())), 1};
    return e.width;
}

float lengthOf(float value, bool percent, float base, float scale) {
    return percent ? value * 0.01f * base : value * scale;
}

// Width (step 4) or height (step 5) of the icon box.
float iconExtent(const ComputedStyle& s, bool horizontal, float boxExtent, float textExtent, bool placed,
                 bool hasText, float scale) {
    const float pref = horizontal ? s.prefWidth : s.prefHeight;
    if (pref >= 0) {
        const bool percent = horizontal ? s.widthIsPercent : s.heightIsPercent;
        return percent ? (horizontal ? s.width : s.height) * 0.01f * boxExtent : pref * scale;
    }
    if (placed && hasText) {
        const float pad = horizontal ? s.paddingLeft + s.paddingRight : s.paddingTop + s.paddingBottom;
        const float minimum = (horizontal ? s.minWidth : s.minHeight) * scale;
        const float own = horizontal ? textExtent + pad * scale : textExtent * scale + pad * scale;
        return std::max(own, minimum);
    }
    return boxExtent;
}

} // namespace

jx::FontDescription generatedContentFont(const ComputedStyle& s, const jx::FontDescription& parentFont,
                                         float scale, bool attributeText, float& size) {
    jx::FontDescription d = s.font();
    // A glyph whose own style names no family is an icon: the icon family
    // goes in before inheriting, as the parent's font (and the default
    // font behind it) always carries a family of its own.
    if (!d.hasFamily() && !attributeText) d.familyId = iconFamily(processFontRegistry());
    d.inheritUnset(parentFont);
    size = d.sizeQuarters() ? float(d.sizeQuarters()) * 0.25f : 12.0f;
    d.setSize(double(size * scale));
    return d;
}

void paintGeneratedContent(DrawList& list, const jx::Rect& box, const ComputedStyle& s, uint32_t colour,
                           int32_t alignMode, ImageFragmentTable* images, float scale,
                           jx::StringView attributeText, const jx::FontDescription& parentFont,
                           int32_t renderMode) {
    if (!s.hasContent || !(s.opacity > 0)) return;
    const bool faded = s.opacity < 1;
    if (faded) list.save(), list.multiplyAlpha(s.opacity);
    char utf8[4];
    std::string_view text;
    const bool fromAttribute = s.contentAttr != 0 && attributeText.length() > 0;
    if (fromAttribute)
        text = attributeText.sv();
    else if (s.contentCodepoint)
        text =
            std::string_view(utf8, size_t(encodeUtf8(s.contentCodepoint, reinterpret_cast<uint8_t*>(utf8))));
    FontRegistry& registry = processFontRegistry();
    float size = 12;
    const jx::FontDescription d = generatedContentFont(s, parentFont, scale, fromAttribute, size);

    const bool placed = s.position == kKwAbsolute || s.position == kKwFixed;
    const bool hasText = !text.empty();
    const float textWidth =
        hasText && placed && s.prefWidth < 0 ? measured(registry, d, size, scale, renderMode, text) : 0;
    const float bw = float(box.width), bh = float(box.height);
    const float o = iconExtent(s, true, bw, textWidth, placed, hasText, scale);
    const float t = iconExtent(s, false, bh, size, placed, hasText, scale);
    float x = float(box.x) + (bw - o) / 2, y = float(box.y) + (bh - t) / 2;
    if (placed) {
        x = (s.leftSet || !s.rightSet)
                ? float(box.x) + lengthOf(s.left, s.leftIsPercent, bw, scale)
                : float(box.x) + bw - o - lengthOf(s.right, s.rightIsPercent, bw, scale);
        y = (s.topSet || !s.bottomSet)
                ? float(box.y) + lengthOf(s.top, s.topIsPercent, bh, scale)
                : float(box.y) + bh - t - lengthOf(s.bottom, s.bottomIsPercent, bh, scale);
    }
    float dx = lengthOf(s.translateX, s.translateXIsPercent, o, scale);
    float dy = lengthOf(s.translateY, s.translateYIsPercent, t, scale);
    if (s.rotate != 0) {
        const float a = s.rotate * 3.14159265f / 180, c = std::cos(a), sn = std::sin(a);
        const float rx = dx * c - dy * sn, ry = dx * sn + dy * c;
        dx = rx, dy = ry;
    }
    const float originX = lengthOf(s.transformOriginX, s.transformOriginXIsPercent, o, scale);
    const float originY = lengthOf(s.transformOriginY, s.transformOriginYIsPercent, t, scale);
    const bool defaultOrigin = s.transformOriginXIsPercent && s.transformOriginYIsPercent &&
                               s.transformOriginX == 50 && s.transformOriginY == 50;
    const bool boxRotated = s.rotate != 0 && !defaultOrigin;
    const bool transformed = boxRotated || s.scaleX != 1 || s.scaleY != 1 || s.skewX != 0 || s.skewY != 0;
    if (transformed) {
        list.save();
        list.translate(x + dx + originX, y + dy + originY);
        if (boxRotated) list.rotateDegrees(s.rotate);
        if (s.skewX != 0 || s.skewY != 0) list.skew(s.skewX, s.skewY);
        if (s.scaleX != 1 || s.scaleY != 1) list.scale(s.scaleX, s.scaleY);
        list.translate(-(x + dx + originX), -(y + dy + originY));
    }
    const int32_t bx = int32_t(roundHalfAway(x + dx)), by = int32_t(roundHalfAway(y + dy));
    const jx::Rect iconBox{bx, by, int32_t(roundHalfAway(x + dx + o)) - bx,
                           int32_t(roundHalfAway(y + dy + t)) - by};
    ComputedStyle neutral = s;
    neutral.scaleX = neutral.scaleY = 1, neutral.skewX = neutral.skewY = 0;
    if (boxRotated) neutral.rotate = 0;
    paintCSSBox(list, iconBox, neutral, 1, images, scale);
    if (hasText) {
        const float cx = float(iconBox.x) + float(iconBox.width) / 2,
                    cy = float(iconBox.y) + float(iconBox.height) / 2;
        const bool textRotated = s.rotate != 0 && defaultOrigin;
        if (textRotated)
            list.save(), list.translate(cx, cy), list.rotateDegrees(s.rotate), list.translate(-cx, -cy);
        const int32_t flags = alignMode == 1 ? kTextLeft : alignMode == 3 ? kTextRight : kTextCentre;
        const float tx = alignMode == 1   ? float(iconBox.x)
                         : alignMode == 3 ? float(iconBox.x + iconBox.width)
                                          : cx;
        TextDrawParams params;
        params.initWithFontColorFlagsMode(registry.getFont(d, 7), colour, flags);
        params.renderMode = renderMode;
        drawText(list, params, tx, cy, jx::StringView(text.data(), text.size()));
        if (textRotated) list.restore();
    }
    if (transformed) list.restore();
    if (faded) list.restore();
}

void ComputedStyle::fillPaintProps(PaintProps& props, float /*scale*/) const {
    if (colorSet) props.textColor = filteredColor(*this, color);
    if (iconColorSet) props.secondColor = filteredColor(*this, iconColor);
    const uint32_t lines = textDecoration & 0xFu;
    if (lines != 0) {
        const uint32_t before = props.decorationBits & 0xFu;
        uint32_t word = textDecoration;
        if (lines != 1 && before != 1) word |= before & 0xEu;
        props.decorationBits = word;
        props.decorationColor = textDecorationColor;
        props.decorationThickness = textDecorationThickness;
    }
    if (textAlign == kKwLeft) props.textAlign = 1;
    if (textAlign == kKwCenter) props.textAlign = 2;
    if (textAlign == kKwRight) props.textAlign = 3;
    // Text shadows stay in unscaled pixels: text drawing scales them.
    fillTextShadowProps(*this, props);
}

} // namespace qv::css
