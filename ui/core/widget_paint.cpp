// The paint pass: a widget's CSS box, pseudo-elements, own content,
// children and focus ring, wrapped in its position, render transform,
// opacity or effect layer and overflow clip; cached layers are replayed
// while nothing under them changed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "css/css_box_painter.h"
#include "css/style_context.h"
#include "css/style_variant_set.h"
#include "render/draw_commands.h"
#include "render/draw_list.h"
#include "render/layer_pool.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {

int32_t roundAway(double v) {
    return int32_t(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

uint32_t mix(uint32_t h, uint32_t v) {
    h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h;
}

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

void putFloat(EffectLayerParams& p, uint32_t offset, float v) {
    std::memcpy(p.parameters + offset, &v, sizeof v);
}

// The pseudo-elements of one pass, in paint order (smaller order first, ::before on a tie).
void paintPseudoPass(QVWidget* w, DrawList& L, const css::ComputedStyle* before,
                     const css::ComputedStyle* after, int sign) {
    const css::ComputedStyle* parts[2] = {before, after};
    auto inPass = [sign](const css::ComputedStyle* s) {
        return s && (sign < 0 ? s->pseudoOrder < 0 : sign == 0 ? s->pseudoOrder == 0 : s->pseudoOrder > 0);
    };
    int first = 0;
    if (inPass(parts[0]) && inPass(parts[1]) && parts[1]->pseudoOrder < parts[0]->pseudoOrder) first = 1;
    for (int k = 0; k < 2; ++k) {
        const int i = (first + k) % 2;
        const css::ComputedStyle* s = parts[i];
        if (!inPass(s)) continue;
        jx::Rect r{0, 0, w->rect.width, w->rect.height};
        if (i == 0) {
            const float width = s->width >= 0 ? s->width : 12.0f;
            r = {w->stylePaddingLeft, 0, roundAway(double(width) * w->scale), w->rect.height};
        }
        css::paintCSSBox(L, r, *s, i + 1, w->scale);
    }
}

} // namespace

uint32_t paintCacheKey(const PaintProps& p, const jx::Rect& clip, bool intoLayer) {
    uint32_t h = 0x811C9DC5u;
    const uint32_t fields[] = {
        p.textColor,
        p.secondColor,
        p.backgroundColor,
        p.decorationBits,
        p.decorationColor,
        bitsOf(p.decorationThickness),
        p.textAlign,
        p.textShadow,
        bitsOf(p.scale),
        uint32_t(p.textRenderMode),
        p.stateBits,
        p.ancestorStateBits,
        uint32_t(p.noCulling | p.backgroundPainted << 8 | p.noLayerCaching << 16 | p.rerecordLayers << 24),
        uint32_t(clip.x),
        uint32_t(clip.y),
        uint32_t(clip.width),
        uint32_t(clip.height),
        intoLayer ? 1u : 0u};
    for (uint32_t v : fields) h = mix(h, v);
    return h;
}

void QVWidget::paintRoot(DrawList& painter, PaintProps& props) {
    PaintProps p = props;
    p.clip = {0, 0, rect.width, rect.height};
    p.firstChild = nullptr;
    paintWithLayerCache(painter, p);
}

void QVWidget::setLayerCached(bool on) {
    if (on) {
        flags2 |= kLayerCached;
        return;
    }
    flags2 &= ~kLayerCached;
    if (layerHandle != kNoHandle) {
        if (LayerPool* pool = LayerPool::current()) pool->release(layerHandle);
        layerHandle = kNoHandle;
    }
}

void QVWidget::setOpacityAsLayer(bool on) {
    if (((flags2 & kOpacityAsLayer) != 0) == on) return;
    flags2 = on ? (flags2 | kOpacityAsLayer) : (flags2 & ~kOpacityAsLayer);
    if (opacity < 1) flags |= kDirty;
}

void QVWidget::paintWithLayerCache(DrawList& L, PaintProps& P) {
    P.firstChild = nullptr;
    LayerPool* pool = LayerPool::current();
    if (!(flags2 & kLayerCached) || P.noLayerCaching || !pool) {
        paintBoxAndChildren(L, P);
        return;
    }
    if (layerHandle == kNoHandle || !pool->isLive(layerHandle)) {
        layerHandle = pool->allocate(2);
        if (layerHandle == kNoHandle) {
            paintBoxAndChildren(L, P);
            return;
        }
        pool->slot(layerHandle).contentKey = ~uint64_t(0);
    }
    DrawList& layer = pool->slot(layerHandle);
    const bool intoLayer = L.layerFlags != 0;
    const uint32_t key = paintCacheKey(P, P.clip, intoLayer);
    if (P.rerecordLayers || (flags & (kDirty | kDirtyDescendant)) || layer.contentKey != key) {
        ++layerRecordCount;
        layer.clear();
        layer.contentKey = key;
        layer.layerFlags = 1;
        paintBoxAndChildren(layer, P);
    }
    L.drawLayer(layerHandle);
}

void QVWidget::placeOutOfFlow(const css::ComputedStyle& s) {
    if (!parent) return;
    const double pw = parent->rect.width, ph = parent->rect.height, sc = scale;
    double width = s.widthPercent ? s.width * 0.01 * pw : (s.width >= 0 ? s.width * sc : 0);
    double height = s.heightPercent ? s.height * 0.01 * ph : (s.height >= 0 ? s.height * sc : 0);
    // Margins are top, right, bottom, left in the style.
    const int32_t mt = roundAway(s.margins[0] * sc), mr = roundAway(s.margins[1] * sc);
    const int32_t mb = roundAway(s.margins[2] * sc), ml = roundAway(s.margins[3] * sc);
    if (s.borderBox) {
        width = std::max(0.0, width - (ml + mr));
        height = std::max(0.0, height - (mt + mb));
    }
    auto inset = [&](int i, double ref) {
        return s.insetSet[i] ? (s.insetPercent[i] ? s.insets[i] * 0.01 * ref : s.insets[i] * sc) : 0.0;
    };
    const double G = inset(0, pw), H = inset(1, ph), I = inset(2, pw), J = inset(3, ph);
    if (s.width < 0 && !s.widthPercent && s.insetSet[0] && s.insetSet[2])
        width = std::max(0.0, pw - G - I - (ml + mr));
    if (s.height < 0 && !s.heightPercent && s.insetSet[1] && s.insetSet[3])
        height = std::max(0.0, ph - H - J - (mt + mb));
    const double x = (s.insetSet[0] || !s.insetSet[2]) ? ml + G : pw - I - width - mr;
    const double y = (s.insetSet[1] || !s.insetSet[3]) ? mt + H : ph - J - height - mb;
    const jx::Rect r{roundAway(x), roundAway(y), std::max(1, roundAway(x + width) - roundAway(x)),
                     std::max(1, roundAway(y + height) - roundAway(y))};
    if (!(r == rect)) setRect(r);
}

WidgetPoint QVWidget::getPaintOffset(const css::ComputedStyle* s) const {
    WidgetPoint p{rect.x, rect.y};
    if (!s) return p;
    if (s->translateX != 0) p.x += roundAway(s->translateX * scale);
    if (s->translateY != 0) p.y += roundAway(s->translateY * scale);
    if ((styleFlags & kRelativePosition) && parent) {
        const jx::Rect pc = parent->getContentRect();
        auto len = [&](int i, double ref) {
            return roundAway(s->insetPercent[i] ? s->insets[i] * 0.01 * ref : s->insets[i] * scale);
        };
        if (s->insetSet[0])
            p.x += len(0, pc.width);
        else if (s->insetSet[2])
            p.x -= len(2, pc.width);
        if (s->insetSet[1])
            p.y += len(1, pc.height);
        else if (s->insetSet[3])
            p.y -= len(3, pc.height);
    }
    return p;
}

void QVWidget::paintFocusRing(DrawList& L) {
    const StyleDefaults& d = getStyleDefaults();
    if (d.focusBorder <= 0) return;
    const WidgetPoint p = getPaintOffset(getComputedStyle());
    const jx::Rect box = (styleFlags & kHasMargins) ? jx::Rect{-getMargins().left, -getMargins().top,
                                                               rect.width + getMargins().horizontal(),
                                                               rect.height + getMargins().vertical()}
                                                    : jx::Rect{0, 0, rect.width, rect.height};
    L.save();
    L.translateInt(p.x, p.y);
    L.strokeRectInt(box, focusRingColor, d.focusBorder * scale);
    L.restore();
}

void QVWidget::paintChildren(DrawList& L, PaintProps& P) {
    const int32_t d = roundAway(scale * 96.0);
    const jx::Rect& C = P.clip;
    const jx::Rect cull{C.x - d, C.y - d, C.width + 2 * d, C.height + 2 * d};
    const WidgetPoint t = getChildTranslation();
    for (QVWidget* c = P.firstChild ? P.firstChild : firstChild(); c; c = c->nextSibling()) {
        if (c->rect.width <= 0 || c->rect.height <= 0) continue;
        PaintProps cp = P;
        cp.firstChild = nullptr;
        if (P.noCulling || c->getRenderTransform()) {
            cp.clip = {0, 0, c->rect.width, c->rect.height};
        } else {
            const jx::Rect moved{c->rect.x + t.x, c->rect.y + t.y, c->rect.width, c->rect.height};
            if (!moved.intersects(cull)) continue;
            const jx::Rect cut = C.intersect(moved);
            cp.clip = {cut.x - moved.x, cut.y - moved.y, cut.width, cut.height};
        }
        c->paintWithLayerCache(L, cp);
    }
}

void QVWidget::onPaintChildren(DrawList& L, PaintProps& P) {
    const WidgetPoint t = getChildTranslation();
    if (t.x || t.y) L.translateInt(t.x, t.y);
    paintChildren(L, P);
    WidgetContext* c = WidgetContext::current();
    if ((flags2 & kContainsFocused) && c && c->focused && c->focused->parent == this &&
        !(c->focused->flags2 & kNoDefaultFocus) && (c->focused->computeStyleState() & kStateFocusVisible))
        c->focused->paintFocusRing(L);
    if (t.x || t.y) L.translateInt(-t.x, -t.y);
}

void QVWidget::onPaint(DrawList&, PaintProps&) {}

void QVWidget::paintBoxAndChildren(DrawList& L, PaintProps& P) {
    flags &= ~(kDirty | kDirtyDescendant);
    const StyleContext* context = styleNode.styleContext;
    const StyleVariantSet* set = context ? styleNode.styleVariants : nullptr;
    const uint32_t v = computeStyleState(P.stateBits);
    const uint32_t key =
        set ? styleStateKey(
                  v | ((P.ancestorStateBits | ((P.ancestorStateBits & 0x5424u) << 1)) & ~0x5424u & 0xA848u))
            : 0;
    const css::ComputedStyle* style = set ? set->computedStyleFor(key) : nullptr;
    if ((styleFlags & kOutOfFlow) && parent && style) placeOutOfFlow(*style);
    if (getVisibility() != kVisible || !(opacity > 0) || rect.width < 1 || rect.height < 1) return;
    QVWidget* K = P.firstChild ? P.firstChild : firstChild();
    if (set && style) {
        const bool changed = lastPaintedKeyValid() && (key & kLastPaintedKeyMask) != lastPaintedKey();
        flags2 &= ~kStyleChangedSincePaint;
        if (changed) onComputedStyleChanged(style);
    }

    const WidgetPoint p = getPaintOffset(style);
    L.translateInt(p.x, p.y);
    bool saved = false;
    const RenderTransform* transform = getRenderTransform();
    if (transform) {
        L.save();
        saved = true;
        transform->applyTo(L, size());
    }
    float a = opacity;
    if (v & kStateDisabled) a *= getStyleDefaults().disabledOpacity;
    a = std::clamp(a, 0.0f, 1.0f);
    const float b = style ? a * style->opacity : a;
    bool layer = false;
    if (style && (style->backdropBlur || style->filterBlur > 0 ||
                  (style->willChange && ((b > 0 && b < 1) || transform))))
        layer = true;
    if ((flags2 & kOpacityAsLayer) && b > 0 && b < 1) layer = true;
    if (layer) {
        float e = 0;
        if (style) {
            if (style->filterBlur > 0) e = std::max(e, 1.5f * style->filterBlur);
            if (style->backdropBlur) e = std::max(e, 0.375f * style->backdropBlur);
        }
        const float E = e * scale;
        EffectLayerParams params{};
        putFloat(params, 0, -(E + 1));
        putFloat(params, 4, -(E + 1));
        putFloat(params, 8, rect.width + 2 * E + 2);
        putFloat(params, 12, rect.height + 2 * E + 2);
        putFloat(params, 32, b);
        float blur = 0;
        if (style && style->backdropBlur) {
            blur = style->backdropBlur * 0.125f * scale;
            params.flag0 = 1;
        } else if (style && style->filterBlur > 0) {
            blur = 0.5f * style->filterBlur * scale;
        }
        putFloat(params, 36, blur);
        L.beginEffectLayer(params);
    }
    PaintProps cp = P;
    cp.firstChild = nullptr;
    cp.stateBits |= v & 0xA848u;
    if (transform) cp.scale *= transform->scale;
    if (!cp.backgroundPainted && (flags2 & kParentBackground) && (P.backgroundColor >> 24)) {
        L.fillRectInt(P.clip, P.backgroundColor);
        cp.backgroundPainted = 1;
    }
    if (a < 1 && !layer) {
        if (!saved) L.save();
        saved = true;
        L.multiplyAlpha(a);
    }
    const css::ComputedStyle* before = nullptr;
    const css::ComputedStyle* after = nullptr;
    bool overflowClip = false;
    if (style) {
        if (style->opacity < 1 && !layer) {
            if (!saved) L.save();
            saved = true;
            L.multiplyAlpha(style->opacity);
        }
        jx::Rect box{0, 0, rect.width, rect.height};
        if (styleFlags & kHasMargins) {
            const jx::EdgeInset m = getMargins();
            box = {-m.left, -m.top, rect.width + m.horizontal(), rect.height + m.vertical()};
        }
        if (!(flags & kNoBackground)) css::paintCSSBox(L, box, *style, 0, scale);
        if (style->overflowHidden) {
            L.save();
            L.clipRect(0, 0, float(rect.width), float(rect.height));
            overflowClip = true;
        }
        before = set->pseudoStyleFor(1, key);
        after = set->pseudoStyleFor(2, key);
    }
    cp.backgroundPainted = 1;
    if (stateWord & (kUnderline | kOverline | kStrikethrough | (1u << 23))) {
        cp.decorationBits = (stateWord >> 23) & 0x7Fu;
        cp.decorationColor = 0;
        cp.decorationThickness = 0;
    }
    const float angle = style ? style->transformAngle : 0.0f;
    auto rotate = [&](bool on) {
        if (!on) return;
        L.save();
        L.translate(rect.width * 0.5f, rect.height * 0.5f);
        L.rotateDegrees(angle);
        L.translate(-rect.width * 0.5f, -rect.height * 0.5f);
    };
    paintPseudoPass(this, L, before, after, -1);
    rotate(angle != 0);
    onPaint(L, cp);
    if (angle != 0) L.restore();
    paintPseudoPass(this, L, before, after, 0);
    if (set) {
        styleFlags = (styleFlags & ~kLastPaintedKeyMask) | (key & kLastPaintedKeyMask) | kLastPaintedKeyValid;
    }
    if (K) {
        rotate(angle != 0);
        const int32_t indent = style ? roundAway(style->textIndent * scale) : 0;
        if (indent) L.translateInt(indent, 0);
        cp.firstChild = K;
        onPaintChildren(L, cp);
        if (indent) L.translateInt(-indent, 0);
        if (angle != 0) L.restore();
    }
    paintPseudoPass(this, L, before, after, 1);
    if (overflowClip) L.restore();
    if (layer) L.endEffectLayer();
    if (saved) L.restore();
    L.translateInt(-p.x, -p.y);
}

} // namespace qv
