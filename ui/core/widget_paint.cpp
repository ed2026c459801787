// The paint pass: a widget's CSS box, pseudo-elements, own content,
// children and focus ring, wrapped in its position, render transform,
// opacity or effect layer and overflow clip; cached layers are replayed
// while nothing under them changed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <memory>
#include <vector>

#include "render/draw_commands.h"
#include "render/draw_list.h"
#include "render/layer_pool.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/style/css_animation_state.h"
#include "ui/style/css_box_painter.h"
#include "ui/style/style_context.h"
#include "ui/style/style_variant_set.h"

namespace qv {

namespace {

// A style's four insets in the order left, top, right, bottom.
struct StyleInsets {
    explicit StyleInsets(const css::ComputedStyle& s)
        : value{s.left, s.top, s.right, s.bottom}, percent{s.leftIsPercent != 0, s.topIsPercent != 0,
                                                           s.rightIsPercent != 0, s.bottomIsPercent != 0},
          set{s.leftSet != 0, s.topSet != 0, s.rightSet != 0, s.bottomSet != 0} {}
    // Pixels before scaling, or hundredths of the reference length where percent is true. An entry
    // has meaning only where set is true.
    float value[4];
    bool percent[4];
    bool set[4];
};

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, so a shift to the left is as long as
// the same shift to the right.
int32_t roundAway(double v) {
    return int32_t(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

uint32_t mix(uint32_t h, uint32_t v) {
    // The running hash is shifted into each step, so the order of the values matters as well as
    // the values. Overflow wraps, as unsigned arithmetic defines.
    h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h;
}

uint32_t bitsOf(float f) {
    uint32_t u;
    // Copies the bits instead of converting the number, so 1.25 and 1.5 stay distinct where a cast
    // to integer would make both 1.
    std::memcpy(&u, &f, sizeof u);
    return u;
}

void putFloat(EffectLayerParams& p, uint32_t offset, float v) {
    // The offset counts bytes, not floats, and must leave room for four bytes inside the
    // parameters.
    std::memcpy(p.parameters + offset, &v, sizeof v);
}

// Scratch styles: reused copies that running transitions and animations
// write their current values into while a widget paints. The painter that
// takes one gives it back when its widget is done.
struct ComputedStyleScratch {
    // Held by pointer, so growing the vector does not move styles already handed out.
    std::vector<std::unique_ptr<css::ComputedStyle>> records;
    // The number of records in use. Records at or past it are free to be overwritten.
    size_t index = 0;

    // The copy holds until a ScratchScope steps the index back below it. The source may be a
    // scratch record itself, since the copy goes to a different one.
    css::ComputedStyle* copyOf(const css::ComputedStyle& source) {
        while (records.size() <= index) records.push_back(std::make_unique<css::ComputedStyle>());
        css::ComputedStyle* r = records[index++].get();
        *r = source;
        return r;
    }
};

ComputedStyleScratch& scratchStyles() {
    // One unlocked pool serves all painters, so painting has to stay on one thread at a time.
    static ComputedStyleScratch scratch;
    return scratch;
}

// Steps the scratch index back to its value at construction.
class ScratchScope {
public:
    // Scopes nest with the widget tree. If a parent holds records 0 and 1, the index is 2; its
    // child may take record 2 and on leaving sets the index back to 2, so the parent's copies
    // survive while the next child reuses the child's.
    ScratchScope() : saved_(scratchStyles().index) {}
    ~ScratchScope() { scratchStyles().index = saved_; }
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;

private:
    size_t saved_;
};

// The running transitions and animations of the widget applied to a
// scratch copy of a style, or the style itself when none applies.
struct RunningStates {
    CSSTransitionState* transitions = nullptr;
    CSSAnimationState* animations = nullptr;
    bool fetched = false;

    void fetch(QVWidget* w) {
        // resolvePseudoStyles asks again for each part, while the lookup and restartPending are
        // done once per paint.
        if (fetched) return;
        fetched = true;
        if (w->flags & QVWidget::kHasTransitionState) transitions = w->getTransitionState();
        if (w->flags & QVWidget::kHasAnimationState) {
            animations = w->getAnimationState();
            if (animations) animations->restartPending();
        }
    }
    // Returns the very pointer it was given when nothing applies, and applyStatePadding relies on
    // this to tell whether something did. The variant set's style is shared, so values are written
    // to a copy. Transitions are applied after animations, so a property written by both ends with
    // the transition's value.
    const css::ComputedStyle* apply(const css::ComputedStyle* style, uint8_t part) const {
        if (!style) return nullptr;
        const bool animated = animations && animations->hasRunning() && animations->differsFrom(*style, part);
        const bool transitioned = transitions && transitions->hasStateVariant(part);
        if (!animated && !transitioned) return style;
        css::ComputedStyle* copy = scratchStyles().copyOf(*style);
        if (animated) animations->applyTo(*copy, part);
        if (transitioned) transitions->applyTo(*copy, part);
        return copy;
    }
};

// The pseudo-elements of one pass, in paint order (smaller order first,
// ::before on a tie): their boxes and content in the style's colour, the
// text colour of the props when it sets none.
void paintPseudoPass(QVWidget* w, DrawList& L, const css::ComputedStyle* before,
                     const css::ComputedStyle* after, int sign, uint32_t textColor,
                     ImageFragmentTable* images, int32_t textRenderMode) {
    const css::ComputedStyle* parts[2] = {before, after};
    // A negative sign picks z-index below 0, zero picks exactly 0 and a positive one picks above
    // 0, so a pseudo-element is painted in one of the three passes of a widget.
    auto inPass = [sign](const css::ComputedStyle* s) {
        return s && (sign < 0 ? s->zIndex < 0 : sign == 0 ? s->zIndex == 0 : s->zIndex > 0);
    };
    // With ::before at z-index 3 and ::after at 1 in the positive pass, first is 1 and the loop
    // visits 1, then 0. On a tie it stays 0.
    int first = 0;
    if (inPass(parts[0]) && inPass(parts[1]) && parts[1]->zIndex < parts[0]->zIndex) first = 1;
    for (int k = 0; k < 2; ++k) {
        const int i = (first + k) % 2;
        const css::ComputedStyle* s = parts[i];
        if (!inPass(s)) continue;
        jx::Rect r{0, 0, w->rect.width, w->rect.height};
        const bool placed = s->position == css::kPositionAbsolute || s->position == css::kPositionFixed;
        // A ::before that is not absolute or fixed gets a column at the widget's left padding and
        // not the whole box. A negative width means unset and falls back to 12: at scale 1.5 the
        // column is 18 wide.
        if (i == 0 && !placed) {
            const float width = s->width >= 0 ? s->width : 12.0f;
            r = {w->stylePaddingLeft, 0, roundAway(double(width) * w->scale), w->rect.height};
        }
        // The icon painter paints the pseudo-element's box at its own place
        // and size, then its content.
        if (!s->colorSet) {
            // The style may belong to the shared variant set, so the colour is filled in on a
            // scratch copy.
            css::ComputedStyle* coloured = scratchStyles().copyOf(*s);
            coloured->color = textColor;
            coloured->colorSet = true;
            s = coloured;
        }
        // Kept in a local because the painter receives only a view of its text.
        const jx::ImmutableString attribute =
            s->contentAttr ? w->styleNode.getAttributeText(QVID(s->contentAttr)) : jx::ImmutableString();
        css::paintCSSIcon(L, r, *s, s->color, css::ComputedStyle::resolveAlignMode(*s, w->getStyleDefaults()),
                          images, w->scale, attribute.view(), w->resolvedFont, textRenderMode);
    }
}

// Each step can be reversed, so two different inputs give two different results.
uint64_t splitmix(uint64_t z) {
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z;
}

// The one-entry cache of the walk over preceding siblings: the widget last
// computed, its context and sibling key, and the union of the states of
// the siblings before it. Each paint of a root starts it afresh.
struct SiblingStateCache {
    // Only compared with other pointers, never followed, so it may name a widget that no longer
    // exists.
    const QVWidget* widget = nullptr;
    const void* context = nullptr;
    uint64_t key = 0;
    uint32_t precedingUnion = 0;
};
SiblingStateCache siblingCache;

} // namespace

uint32_t paintCacheKey(const PaintProps& p, const jx::Rect& clip, bool intoLayer) {
    uint32_t h = 0x811C9DC5u;
    // What changes the recorded drawing has to be part of the key, or a cached layer would replay
    // an old picture. Small fields share a word: 2 shadows with the extra offset on give 2 | 1 <<
    // 8 = 258. Signed offsets pass through uint16_t first, since the sign bits of a negative one
    // would otherwise overwrite the upper half.
    const uint32_t fields[] = {
        p.textColor,
        p.secondColor,
        p.backgroundColor,
        p.decorationBits,
        p.decorationColor,
        bitsOf(p.decorationThickness),
        p.textAlign,
        uint32_t(p.textShadowCount | p.extraOffsetOn << 8),
        uint32_t(uint16_t(p.extraOffsetX) | uint32_t(uint16_t(p.extraOffsetY)) << 16),
        p.extraOffsetColor,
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
    // Only shadows in use are hashed, so leftovers past the count do not cause a new recording.
    for (uint8_t i = 0; i < p.textShadowCount; ++i) {
        const css::ShadowValue& s = p.textShadows[i];
        h = mix(h, uint32_t(uint16_t(s.offsetX)) | uint32_t(uint16_t(s.offsetY)) << 16);
        h = mix(h, s.color);
    }
    return h;
}

void QVWidget::paintRoot(DrawList& painter, PaintProps& props) {
    // States may have changed since the last paint, so a union remembered from then must not be
    // used again.
    siblingCache = {};
    // The clip is set on a copy, in the root's own coordinates, and the caller's props stay as
    // they were.
    PaintProps p = props;
    p.clip = {0, 0, rect.width, rect.height};
    p.firstChild = nullptr;
    paintWithLayerCache(painter, p);
}

void QVWidget::setLayerCached(bool on) {
    // Turning it on only sets the flag; the layer itself is allocated by the next
    // paintWithLayerCache.
    if (on) {
        flags2 |= kLayerCached;
        return;
    }
    flags2 &= ~kLayerCached;
    if (layerHandle != kNoHandle) {
        // Without a current pool there is nothing to release to, and the handle is simply
        // forgotten.
        if (LayerPool* pool = LayerPool::current()) pool->release(layerHandle);
        layerHandle = kNoHandle;
    }
}

void QVWidget::setOpacityAsLayer(bool on) {
    if (((flags2 & kOpacityAsLayer) != 0) == on) return;
    flags2 = on ? (flags2 | kOpacityAsLayer) : (flags2 & ~kOpacityAsLayer);
    if (opacity < 1) flags |= kDirty;
}

// Paints straight into the list, or records into the widget's own layer and draws that. As long as
// the key matches and neither the widget nor a descendant is dirty, the recording is replayed and
// paintBoxAndChildren does not run for this subtree.
void QVWidget::paintWithLayerCache(DrawList& L, PaintProps& P) {
    P.firstChild = nullptr;
    LayerPool* pool = LayerPool::current();
    if (!(flags2 & kLayerCached) || P.noLayerCaching || !pool) {
        paintBoxAndChildren(L, P);
        return;
    }
    // The pool can drop a layer while the widget still holds its handle, so the handle is checked
    // before each use. When no new layer can be had, the widget is painted directly.
    if (layerHandle == kNoHandle || !pool->isLive(layerHandle)) {
        layerHandle = pool->allocate(2);
        if (layerHandle == kNoHandle) {
            paintBoxAndChildren(L, P);
            return;
        }
        // Keys are 32 bits wide, so none equals this 64-bit value and a new layer is sure to be
        // recorded.
        pool->slot(layerHandle).contentKey = ~uint64_t(0);
    }
    DrawList& layer = pool->slot(layerHandle);
    // Layer lists carry layerFlags 1, set below. The flag is part of the key, so moving between a
    // layer and a plain list records the widget again.
    const bool intoLayer = L.layerFlags != 0;
    const uint32_t key = paintCacheKey(P, P.clip, intoLayer);
    if (P.rerecordLayers || (flags & (kDirty | kDirtyDescendant)) || layer.contentKey != key) {
        ++layerRecordCount;
        layer.clear();
        layer.contentKey = key;
        layer.layerFlags = 1;
        // Painted under a scaled, rotated or skewed parent, the layer's
        // painters draw as they would in a transformed list.
        layer.transformMark = L.transformMark >= 0 ? 0 : -1;
        paintBoxAndChildren(layer, P);
    }
    L.drawLayer(layerHandle);
}

uint32_t QVWidget::getStateForSiblingRules(uint64_t selectorKey) const {
    const StyleVariantSet* set = currentVariantSet();
    // A widget whose own style set has no sibling-relevant states adds nothing, whatever state it
    // is in.
    if (!set || !set->siblingStateMask()) return 0;
    // A key of 0 accepts every sibling; any other has to match this widget's selectors.
    if (selectorKey && !CssNode::inSelectorMasks(styleNode, selectorKey, selectorKey, selectorKey)) return 0;
    const uint32_t e = computeStyleState();
    return set->siblingStateMask() & (e | ((e & 0x10000u) ? uint32_t(kStateHovered) : 0u));
}

uint32_t QVWidget::computePaintStateKey(uint32_t v, const PaintProps& P, const StyleVariantSet& S) const {
    // Ancestor bits in 0x5424 are moved one place up into 0xA848, after the widget's own bits
    // there have been cleared. An ancestor bit 0x4 becomes 0xC once shifted and merged; the mask
    // of states the style cares about is applied, then the originals are dropped, leaving 0x8. The
    // key can thus tell an ancestor's state from the widget's own.
    const uint32_t b = P.ancestorStateBits;
    uint32_t key = (v & ~0xA848u) | ((v & 0x10000u) ? uint32_t(kStateHovered) : 0u) |
                   (((b | ((b & 0x5424u) << 1)) & S.parentStateMask) & ~0x5424u);
    const bool all = S.has(StyleVariantSet::kDependsOnAllPreceding);
    if (!all && !S.has(StyleVariantSet::kDependsOnPreviousSibling)) return key;
    QVWidget* previous = previousSibling();
    uint32_t bits = 0;
    if (all) {
        const void* context = WidgetContext::current();
        // Children painted in order each find the union stored by the one before, so the tenth
        // sibling combines it with the ninth's state instead of walking over nine widgets. A
        // cached entry for another widget, context or selector key leads to the full walk.
        const SiblingStateCache& c = siblingCache;
        if (previous && c.widget == previous && c.context == context && c.key == S.siblingSelectorKey) {
            bits = previous->getStateForSiblingRules(S.siblingSelectorKey) | c.precedingUnion;
        } else {
            for (QVWidget* w = previous; w; w = w->previousSibling())
                bits |= w->getStateForSiblingRules(S.siblingSelectorKey);
        }
        // Stored under this widget, ready for the next sibling to find as its previous one.
        siblingCache = {this, context, S.siblingSelectorKey, bits};
    } else if (previous) {
        bits = previous->getStateForSiblingRules(S.siblingSelectorKey);
    }
    // Bits in siblingTakenMask speak for the siblings in this key, so the widget's own bits there
    // are removed first.
    return bits | (key & ~S.siblingTakenMask);
}

void QVWidget::placeOutOfFlow(const css::ComputedStyle& s) {
    if (!parent) return;
    const double pw = parent->rect.width, ph = parent->rect.height, sc = scale;
    // Percentages refer to the parent's size and are not scaled; pixel lengths are. A negative
    // length means unset and counts as 0 unless both opposite insets are given below.
    double width = s.widthIsPercent ? s.width * 0.01 * pw : (s.width >= 0 ? s.width * sc : 0);
    double height = s.heightIsPercent ? s.height * 0.01 * ph : (s.height >= 0 ? s.height * sc : 0);
    const int32_t mt = roundAway(s.marginTop * sc), mr = roundAway(s.marginRight * sc);
    const int32_t mb = roundAway(s.marginBottom * sc), ml = roundAway(s.marginLeft * sc);
    const StyleInsets in(s);
    // With border-box the given size includes the margins, so they are taken off, down to no less
    // than 0.
    if (s.boxSizing == css::kKwBorderBox) {
        width = std::max(0.0, width - (ml + mr));
        height = std::max(0.0, height - (mt + mb));
    }
    auto inset = [&](int i, double ref) {
        return in.set[i] ? (in.percent[i] ? in.value[i] * 0.01 * ref : in.value[i] * sc) : 0.0;
    };
    const double G = inset(0, pw), H = inset(1, ph), I = inset(2, pw), J = inset(3, ph);
    // An unset width between two set insets fills the space between them: in a parent 200 wide
    // with left 10, right 20 and no margins it becomes 170.
    if (s.width < 0 && !s.widthIsPercent && in.set[0] && in.set[2])
        width = std::max(0.0, pw - G - I - (ml + mr));
    if (s.height < 0 && !s.heightIsPercent && in.set[1] && in.set[3])
        height = std::max(0.0, ph - H - J - (mt + mb));
    // The right inset positions the box only when left is not set; with both set, left decides.
    // Top and bottom work the same way.
    const double x = (in.set[0] || !in.set[2]) ? ml + G : pw - I - width - mr;
    const double y = (in.set[1] || !in.set[3]) ? mt + H : ph - J - height - mb;
    // The edges are rounded and the size is taken between them. With x 0.4 and width 10.2 the
    // edges are 0 and 11, so the width is 11, where rounding it alone would give 10. At least 1
    // remains, so rounding cannot make the box vanish.
    const jx::Rect r{roundAway(x), roundAway(y), std::max(1, roundAway(x + width) - roundAway(x)),
                     std::max(1, roundAway(y + height) - roundAway(y))};
    // This runs in every paint, so an unchanged rectangle is not set again.
    if (!(r == rect)) setRect(r);
}

// Where the widget is painted in its parent's coordinates: its layout position plus the style's
// translation and relative insets. None of this is written back to rect.
WidgetPoint QVWidget::getPaintOffset(const css::ComputedStyle* s) const {
    WidgetPoint p{rect.x, rect.y};
    if (!s) return p;
    if (s->translateX != 0) p.x += roundAway(s->translateX * scale);
    if (s->translateY != 0) p.y += roundAway(s->translateY * scale);
    if ((styleFlags & kRelativePosition) && parent) {
        const jx::Rect pc = parent->getContentRect();
        const StyleInsets in(*s);
        // Relative insets push away from the named side: right 10 at scale 2 moves the widget by
        // -20. Left wins over right and top over bottom when both are set. Percentages refer to
        // the parent's content size.
        auto len = [&](int i, double ref) {
            return roundAway(in.percent[i] ? in.value[i] * 0.01 * ref : in.value[i] * scale);
        };
        if (in.set[0])
            p.x += len(0, pc.width);
        else if (in.set[2])
            p.x -= len(2, pc.width);
        if (in.set[1])
            p.y += len(1, pc.height);
        else if (in.set[3])
            p.y -= len(3, pc.height);
    }
    return p;
}

namespace {

// The box of the widget grown by its rounded margins when it has any.
jx::Rect marginBox(const QVWidget* w, jx::EdgeInset& m) {
    // The margins go back through m for callers that need them. The box is relative to the
    // widget's origin: a widget 100 wide with margins 4 and 6 gets x -4 and width 110.
    m = (w->styleFlags & QVWidget::kHasMargins) ? w->getMargins() : jx::EdgeInset{};
    return {-m.left, -m.top, w->rect.width + m.horizontal(), w->rect.height + m.vertical()};
}

// The style's four corner radii resolved against the margin box and clamped to it.
void cornerRadii(const QVWidget* w, const css::ComputedStyle& s, const jx::Rect& box, float r[4]) {
    // Percentages refer to the shorter side, so on a box of 100 by 40 they are taken of 40.
    const float reference = float(std::min(box.width, box.height));
    const float radii[4] = {s.borderTopLeftRadius, s.borderTopRightRadius, s.borderBottomRightRadius,
                            s.borderBottomLeftRadius};
    // Reads the four percent flags as an array, so in ComputedStyle they have to stay next to each
    // other in the order of radii[].
    const uint8_t* percent = &s.borderTopLeftRadiusIsPercent;
    for (int i = 0; i < 4; ++i)
        r[i] =
            css::resolveLength(radii[i], percent[i] ? css::kUnitPercent : css::kUnitPx, reference, w->scale);
    css::clampCornerRadii(float(box.width), float(box.height), r[0], r[1], r[2], r[3]);
}

constexpr uint32_t kOutlineStroke = 16; // the outline painter's stroke flags

// A solid outline `offset` outside the box, as the CSS engine's outline
// painter strokes one (for a widget core without the engine).
void strokeSolidOutline(DrawList& L, const jx::Rect& box, const float r[4], float width, uint32_t colour,
                        float offset) {
    // Written as a negation so that a NaN width is turned away too. The top byte of the colour is
    // its alpha, and 0 would draw nothing.
    if (!(width > 0) || (colour >> 24) == 0) return;
    // A stroke is centred on its path, so the path lies half a width beyond the offset. With
    // offset 2 and width 2 it runs 3 outside the box, and the line covers the distance from 2 to
    // 4.
    const float d = offset + width / 2;
    const float x = float(box.x) - d, y = float(box.y) - d;
    const float w = float(box.width) + 2 * d, h = float(box.height) + 2 * d;
    L.beginPath();
    if (r[0] > 0 || r[1] > 0 || r[2] > 0 || r[3] > 0)
        L.roundedRectVarying(x, y, w, h, r[0] + d, r[1] + d, r[2] + d, r[3] + d);
    else
        L.rect(x, y, w, h);
    L.strokeColor(colour, width, kOutlineStroke);
}

bool drawsOwnOutline(const css::ComputedStyle& s) {
    return s.outlineWidth > 0 && s.outlineStyle != css::kKwNone && s.outlineStyle != css::kKwHidden;
}

} // namespace

// Called by the parent once its children are painted, when the widget's own BoxPaint is gone. It
// therefore finds the style again, applies running states so the ring follows an animated box, and
// works in the parent's coordinates.
void QVWidget::paintFocusRing(DrawList& L) {
    ScratchScope scratch;
    const StyleVariantSet* set = currentVariantSet();
    const css::ComputedStyle* style = nullptr;
    if (set) {
        // The key of the last paint gives the look that is on screen. A widget not painted yet has
        // none, so its key is computed from its current state.
        style = lastPaintedKeyValid() ? set->computedStyleFor(lastPaintedKey())
                                      : set->computedStyleFor(styleStateKey(computeStyleState()));
        if (!style) style = set->baseVariant();
        RunningStates running;
        running.fetch(this);
        style = running.apply(style, 0);
    }
    const css::ComputedStyle defaults;
    const css::ComputedStyle& s = style ? *style : defaults;
    const StyleDefaults& d = getStyleDefaults();
    // An outline set by the style takes the place of the ring.
    if (drawsOwnOutline(s) || d.focusBorder <= 0 || !d.focusRingOn) return;
    const WidgetPoint p = getPaintOffset(style);
    jx::EdgeInset m;
    const jx::Rect box = marginBox(this, m);
    float r[4];
    cornerRadii(this, s, box, r);
    const float width = d.focusBorder * scale, offset = d.focusBorderOffset * scale;
    L.save();
    L.translateInt(p.x, p.y);
    if (css::installedOutlinePainter) {
        css::installedOutlinePainter(L, float(box.x), float(box.y), float(box.width), float(box.height),
                                     width, d.focusBorderColor, offset, css::kKwSolid, r);
    } else {
        strokeSolidOutline(L, box, r, width, d.focusBorderColor, offset);
    }
    L.restore();
}

void QVWidget::paintChildren(DrawList& L, PaintProps& P) {
    // A child can draw beyond its rectangle, so it is skipped only when it lies further than this
    // from the clip; at scale 1.5 the distance is 144.
    const int32_t d = roundAway(scale * 96.0);
    const jx::Rect& C = P.clip;
    const jx::Rect cull{C.x - d, C.y - d, C.width + 2 * d, C.height + 2 * d};
    const WidgetPoint t = getChildTranslation();
    for (QVWidget* c = P.firstChild ? P.firstChild : firstChild(); c; c = c->nextSibling()) {
        if (c->rect.width <= 0 || c->rect.height <= 0) {
            // Nothing of it is drawn; a repaint it asked for is answered,
            // or the layout pass would find it dirty again every frame.
            c->flags &= ~(kDirty | kDirtyDescendant);
            continue;
        }
        // A fresh copy for each child, so what one child changes in its props does not reach the
        // next.
        PaintProps cp = P;
        cp.firstChild = nullptr;
        // A render transform can move the child away from its rectangle, so that rectangle cannot
        // be used for culling or clipping.
        if (P.noCulling || c->getRenderTransform()) {
            cp.clip = {0, 0, c->rect.width, c->rect.height};
        } else {
            const jx::Rect moved{c->rect.x + t.x, c->rect.y + t.y, c->rect.width, c->rect.height};
            if (!moved.intersects(cull)) continue;
            // The visible part is turned into the child's own coordinates. With a clip of 100 by
            // 100 at the origin and a child of 50 by 20 at 80,10, the cut is 20 by 20 and becomes
            // 0,0,20,20 for the child.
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
    // The ring is painted after all children, so no later sibling covers it. Only the direct
    // parent of the focused widget does this.
    if ((flags2 & kContainsFocused) && c && c->focused && c->focused->parent == this &&
        !(c->focused->flags2 & kNoDefaultFocus) && (c->focused->computeStyleState() & kStateFocusVisible))
        c->focused->paintFocusRing(L);
    if (t.x || t.y) L.translateInt(-t.x, -t.y);
}

void QVWidget::onPaint(DrawList&, PaintProps&) {}

namespace {

// One paint of a widget's box, pseudo-elements, content and children
// (QVWidget::paintBoxAndChildren), step by step. The steps open what they
// need (translation, transform, alpha, effect layer, overflow clips) and
// close() undoes it in reverse.
class BoxPaint {
public:
    BoxPaint(QVWidget& widget, DrawList& list, PaintProps& props)
        : w(widget), L(list), P(props), set(widget.currentVariantSet()),
          v(widget.computeStyleState(props.stateBits)),
          key(set ? widget.computePaintStateKey(v, props, *set) : 0),
          style(set ? set->computedStyleFor(key) : nullptr) {}

    // Until updateLook() runs this is the plain style of the variant set; afterwards it may be an
    // animated copy.
    const css::ComputedStyle* matchedStyle() const { return style; }
    void updateLook();
    void open();
    void paintBox();
    void clipOverflow();
    void resolvePseudoStyles();
    void paintContent(QVWidget* firstChild);
    void close();

private:
    void startTransitionsAndAnimations();
    void applyStatePadding(const css::ComputedStyle* matched);
    // How far shadows, the outline and blurs reach past the box.
    float layerExtent() const;
    void beginLayer();
    // Turns around the centre of the widget and leaves one save open, which the caller has to
    // restore.
    void rotate(float angle) {
        L.save();
        L.translate(w.rect.width * 0.5f, w.rect.height * 0.5f);
        L.rotateDegrees(angle);
        L.translate(-w.rect.width * 0.5f, -w.rect.height * 0.5f);
    }
    void paintPseudo(int sign) {
        paintPseudoPass(&w, L, before, after, sign, cp.textColor, set ? set->images : nullptr,
                        cp.textRenderMode);
    }
    // Transform, widget opacity and style opacity share one save, because close() restores only
    // once. It is not called after beginLayer(), since opacity then goes into the layer, so the
    // save and the layer stay properly nested.
    void saveOnce() {
        if (!saved) L.save();
        saved = true;
    }

    QVWidget& w;
    DrawList& L;
    PaintProps& P;
    // Each of set, v, key and style is initialised from the ones before it, so they have to stay
    // declared in this order.
    const StyleVariantSet* const set;
    const uint32_t v;   // the widget's state bits
    const uint32_t key; // its paint-state key in the variant set
    const css::ComputedStyle* style;
    RunningStates running;
    bool changed = false, styleChanged = false;
    const css::ComputedStyle* lastPainted = nullptr;
    WidgetPoint offset;
    const RenderTransform* transform = nullptr;
    float a = 1; // the widget's opacity (disabled included)
    float b = 1; // that times the style's
    bool saved = false, layer = false, overflowClip = false, roundedClip = false;
    jx::EdgeInset margins;
    jx::Rect box;
    PaintProps cp;
    const css::ComputedStyle* before = nullptr;
    const css::ComputedStyle* after = nullptr;
};

// Transitions, animations and the state bookkeeping of the look.
void BoxPaint::updateLook() {
    if (!set) return;
    const css::ComputedStyle* const matched = style;
    // Only the masked part of a key is stored in styleFlags, so the new key is masked before
    // comparing. On the first paint no key is valid, changed stays false and no transition starts.
    changed = w.lastPaintedKeyValid() && (key & QVWidget::kLastPaintedKeyMask) != w.lastPaintedKey();
    styleChanged = (w.flags2 & QVWidget::kStyleChangedSincePaint) != 0;
    // Read above and cleared here, so a replaced style counts as changed for one paint only.
    w.flags2 &= ~QVWidget::kStyleChangedSincePaint;
    if (changed) lastPainted = set->computedStyleFor(w.lastPaintedKey());
    startTransitionsAndAnimations();
    applyStatePadding(matched);
    if (style && changed && set->has(StyleVariantSet::kStateDependent)) {
        w.onComputedStyleChanged(style);
        w.checkStateChange(*set, w.lastPaintedKey(), key, false);
    }
}

void BoxPaint::startTransitionsAndAnimations() {
    const bool transitions = set->has(StyleVariantSet::kHasTransitions);
    const bool animations = set->has(StyleVariantSet::kHasAnimations);
    if ((w.flags & QVWidget::kHasAnimationState) && !animations) w.releaseAnimationState();
    if (!transitions && !animations) return;
    // Transitions run from the style of the last painted key to the new one, so they start only
    // when the key has changed.
    if (changed && transitions)
        css::startCSSTransitions(&w, lastPainted, style, 0, P.textColor, P.secondColor, P.decorationColor);
    // Without animation state this is a first start and previous is null. Otherwise the animations
    // are compared with the last painted style, or with the current one when only the style itself
    // was replaced.
    if (animations && (!(w.flags & QVWidget::kHasAnimationState) || changed || styleChanged)) {
        const css::ComputedStyle* previous =
            !(w.flags & QVWidget::kHasAnimationState) ? nullptr : (changed ? lastPainted : style);
        css::startCSSAnimations(&w, previous, style, 0);
    }
    // Fetched after the start calls, so states they have just created are already found in this
    // paint.
    running.fetch(&w);
    style = running.apply(style, 0);
}

// A style whose padding depends on the state (or is being animated) sets
// the widget's padding, and a change lays it out again.
void BoxPaint::applyStatePadding(const css::ComputedStyle* matched) {
    const bool applied = style != matched;
    // Padding set on the widget itself wins over the style's.
    if (!style || (w.flags2 & QVWidget::kCustomPadding) ||
        !(set->has(StyleVariantSet::kStateDependent) || (w.flags & QVWidget::kHasTransitionState) || applied))
        return;
    // The old values are kept for comparison, so a frame that leaves the padding as it was does
    // not ask for another layout.
    const int16_t old[4] = {w.padding[0], w.padding[1], w.padding[2], w.padding[3]};
    const int16_t oldLeft = w.stylePaddingLeft;
    w.applyStylePadding(*style);
    if (std::memcmp(old, w.padding, sizeof old) != 0 || oldLeft != w.stylePaddingLeft)
        w.invalidateLayout(3, true);
}

// The paint offset, the render transform, the opacity and, when the look
// needs one, the effect layer; then the props the content and children
// paint with.
void BoxPaint::open() {
    // The offset is applied outside any save, so close() takes it back by hand as its last step.
    offset = w.getPaintOffset(style);
    L.translateInt(offset.x, offset.y);
    transform = w.getRenderTransform();
    if (transform) {
        L.save();
        saved = true;
        transform->applyTo(L, w.size());
    }
    a = w.opacity;
    if (v & QVWidget::kStateDisabled) a *= w.getStyleDefaults().disabledOpacity;
    a = std::clamp(a, 0.0f, 1.0f);
    // a goes into the list on its own when there is no layer and paintBox() adds the style's part;
    // a layer takes the product once. With 0.5 for both, b is 0.25.
    b = style ? a * style->opacity : a;
    // Blurs need a layer in any case. willChange asks for one only when there is partial opacity
    // or a transform.
    if (style && (style->backdropBlur || style->filterBlur > 0 ||
                  (style->willChange && ((b > 0 && b < 1) || transform))))
        layer = true;
    if ((w.flags2 & QVWidget::kOpacityAsLayer) && b > 0 && b < 1) layer = true;
    box = marginBox(&w, margins);
    if (layer) beginLayer();
    // The content and children get this copy, so neither the state bits nor the scale added here
    // reach the caller's props.
    cp = P;
    cp.firstChild = nullptr;
    cp.stateBits |= v & 0xA848u;
    if (transform) cp.scale *= transform->scale;
    if ((w.styleFlags & QVWidget::kStatesMatterToDescendants) && set)
        cp.ancestorStateBits |= set->descendantStateMask & key;
    // Filled only if nothing above has painted a background yet. It comes before multiplyAlpha, so
    // without a layer the widget's own opacity does not fade it.
    if (!cp.backgroundPainted && (w.flags2 & QVWidget::kParentBackground) && (P.backgroundColor >> 24)) {
        L.fillRectInt(P.clip, P.backgroundColor);
        cp.backgroundPainted = 1;
    }
    if (a < 1 && !layer) {
        saveOnce();
        L.multiplyAlpha(a);
    }
}

// Measured in unscaled units, and the largest reach wins; they are not added up. An outer shadow
// with blur 8, offsets 2 and 4 and spread 1 reaches 8 + 4 + 1 = 13. Inset shadows stay inside the
// box and are left out.
float BoxPaint::layerExtent() const {
    float e = 0;
    if (!style) return e;
    for (uint8_t i = 0; i < style->boxShadowCount && style->boxShadows; ++i) {
        const css::ShadowValue& sh = style->boxShadows[i];
        if (!sh.inset)
            e = std::max(e,
                         float(sh.blur + std::max(std::abs(sh.offsetX), std::abs(sh.offsetY)) + sh.spread));
    }
    if (style->outlineWidth > 0) e = std::max(e, style->outlineWidth + style->outlineOffset);
    if (style->filterBlur > 0) e = std::max(e, 1.5f * style->filterBlur);
    if (style->backdropBlur) e = std::max(e, 0.375f * style->backdropBlur);
    return e;
}

void BoxPaint::beginLayer() {
    const float scale = w.scale, E = layerExtent() * scale;
    EffectLayerParams params{};
    // The layer's rectangle is the widget's, grown on each side by the extent and one more unit:
    // with a width of 100 and an extent of 13 it starts at -14 and is 128 wide.
    putFloat(params, 0, -(E + 1));
    putFloat(params, 4, -(E + 1));
    putFloat(params, 8, w.rect.width + 2 * E + 2);
    putFloat(params, 12, w.rect.height + 2 * E + 2);
    putFloat(params, 32, b);
    float blur = 0;
    if (style && style->backdropBlur) {
        blur = style->backdropBlur * 0.125f * scale;
        // The second rectangle is the margin box grown by 1 on each side. It is filled in only for
        // a backdrop blur.
        params.flag0 = 1;
        putFloat(params, 16, float(-margins.left - 1));
        putFloat(params, 20, float(-margins.top - 1));
        putFloat(params, 24, float(w.rect.width + margins.horizontal() + 2));
        putFloat(params, 28, float(w.rect.height + margins.vertical() + 2));
    } else {
        if (style && style->filterBlur > 0) blur = 0.5f * style->filterBlur * scale;
        // A cached layer's own list: the layer's target is reused while the
        // box painter's generation stays.
        LayerPool* pool = LayerPool::current();
        // True only while this widget is being recorded into its own cached layer; painted into
        // any other list, it gets no reuse key.
        if ((w.flags2 & QVWidget::kLayerCached) && w.layerHandle != kNoHandle && pool &&
            pool->isLive(w.layerHandle) && &pool->slot(w.layerHandle) == &L) {
            const uint64_t identity = uint64_t(reinterpret_cast<uintptr_t>(&w));
            const uint64_t z =
                (identity ^ (uint64_t(css::boxPainterCacheGeneration) << 40)) ^ 0x9E3779B97F4A7C15ull;
            // The generation is part of the hashed value, so a new generation gives a new key. The
            // lowest bit is forced on, so the key is never 0.
            const uint64_t cacheKey = splitmix(z) | 1u;
            std::memcpy(params.parameters + 40, &cacheKey, sizeof cacheKey);
            params.flag0 |= 2;
        }
    }
    putFloat(params, 36, blur);
    L.beginEffectLayer(params);
}

// The style's own opacity, the CSS box and the text props it gives the
// content; the widget's text decorations.
void BoxPaint::paintBox() {
    if (style) {
        // open() has applied the widget's opacity already, so only the style's own is added here.
        // With a layer both are in its parameters, and multiplying again would fade the box twice.
        if (style->opacity < 1 && !layer) {
            saveOnce();
            L.multiplyAlpha(style->opacity);
        }
        if (!(w.flags & QVWidget::kNoBackground))
            css::paintCSSBox(L, box, *style, 0, set ? set->images : nullptr, w.scale);
        // Changes cp and not P, so the style's text settings reach the content and children but
        // not the siblings.
        if (style->textStyleSet || style->colorSet) css::fillPaintProps(*style, cp, w.scale);
    }
    cp.backgroundPainted = 1;
    // Any of these bits makes the widget's own decoration replace the inherited one entirely,
    // colour and thickness included. The seven bits from bit 23 upwards are copied as a group.
    if (w.stateWord & (QVWidget::kUnderline | QVWidget::kOverline | QVWidget::kStrikethrough | (1u << 23))) {
        cp.decorationBits = (w.stateWord >> 23) & 0x7Fu;
        cp.decorationColor = 0;
        cp.decorationThickness = 0;
    }
}

void BoxPaint::clipOverflow() {
    if (!style || style->overflow != css::kKwHidden) return;
    // Comes after paintBox(), so the box and its outer shadows are not cut, and before the
    // pseudo-elements and content, which are. It has its own save, apart from the one saveOnce()
    // tracks.
    L.save();
    L.clipRect(0, 0, float(w.rect.width), float(w.rect.height));
    overflowClip = true;
    float r[4];
    cornerRadii(&w, *style, box, r);
    // Inner radii: less the larger of the two margins beside each corner.
    const float inner[4] = {std::max(0.0f, r[0] - float(std::max(margins.left, margins.top))),
                            std::max(0.0f, r[1] - float(std::max(margins.right, margins.top))),
                            std::max(0.0f, r[2] - float(std::max(margins.bottom, margins.right))),
                            std::max(0.0f, r[3] - float(std::max(margins.left, margins.bottom)))};
    // A corner radius of 10 between margins of 4 and 6 leaves an inner radius of 4. When all four
    // are 0, the plain rectangle clip is enough.
    if (inner[0] > 0 || inner[1] > 0 || inner[2] > 0 || inner[3] > 0) {
        L.pushClipRoundedRect(0, 0, float(w.rect.width), float(w.rect.height), inner[0], inner[1], inner[2],
                              inner[3]);
        roundedClip = true;
    }
}

// ::before and ::after with their own transitions and animations applied.
void BoxPaint::resolvePseudoStyles() {
    if (!set) return;
    // Part 1 is ::before and part 2 is ::after; part 0 stands for the widget's own box.
    const css::ComputedStyle* pseudo[2] = {set->pseudoStyleFor(1, key), set->pseudoStyleFor(2, key)};
    for (int i = 0; i < 2; ++i) {
        if (!pseudo[i]) continue;
        const uint8_t part = uint8_t(i + 1);
        const StyleVariantSet* pset = set->pseudoSet(part);
        // Needs the key of the previous paint, so this step has to run before paintContent()
        // stores the new one.
        const css::ComputedStyle* previous =
            changed ? set->pseudoStyleFor(part, w.lastPaintedKey()) : nullptr;
        if (changed)
            css::startCSSTransitions(&w, previous, pseudo[i], part, P.textColor, P.secondColor,
                                     P.decorationColor);
        if (pset && pset->has(StyleVariantSet::kHasAnimations) &&
            (!(w.flags & QVWidget::kHasAnimationState) || changed || styleChanged))
            css::startCSSAnimations(
                &w, (w.flags & QVWidget::kHasAnimationState) ? (changed ? previous : pseudo[i]) : nullptr,
                pseudo[i], part);
        running.fetch(&w);
        pseudo[i] = running.apply(pseudo[i], part);
    }
    before = pseudo[0];
    after = pseudo[1];
}

// Pseudo-elements behind, the content (turned by the style's rotation),
// pseudo-elements at zero, the look's bookkeeping, the children and the
// pseudo-elements in front.
void BoxPaint::paintContent(QVWidget* firstChild) {
    const float angle = style ? style->rotate : 0.0f;
    const bool rotated = angle != 0;
    // The rotation is opened separately for the content and the children, because the
    // pseudo-elements painted between them are not turned.
    paintPseudo(-1);
    if (rotated) rotate(angle);
    w.onPaint(L, cp);
    if (rotated) L.restore();
    paintPseudo(0);
    if (set) {
        // From here on the next paint compares its key with this one. The steps that need the old
        // key have already run.
        w.styleFlags = (w.styleFlags & ~QVWidget::kLastPaintedKeyMask) |
                       (key & QVWidget::kLastPaintedKeyMask) | QVWidget::kLastPaintedKeyValid;
        // The values have been copied into the scratch style and running is not read again after
        // this block, so finished states can go.
        if (running.transitions && !running.transitions->hasRunning()) w.releaseTransitionState();
        const bool pseudoAnimations =
            (set->pseudoSet(1) && set->pseudoSet(1)->has(StyleVariantSet::kHasAnimations)) ||
            (set->pseudoSet(2) && set->pseudoSet(2)->has(StyleVariantSet::kHasAnimations));
        // A finished animation that the style still names keeps its state. Without that state, the
        // next paint would take it for a first start and play it again.
        if (running.animations && !running.animations->hasRunning() && style && !style->animationCount &&
            !pseudoAnimations)
            w.releaseAnimationState();
    }
    if (firstChild) {
        if (rotated) rotate(angle);
        // The style's text indent also shifts the children, as a whole pixel distance that is
        // taken back afterwards.
        const int32_t indent = style ? roundAway(style->textIndent * w.scale) : 0;
        if (indent) L.translateInt(indent, 0);
        cp.firstChild = firstChild;
        w.onPaintChildren(L, cp);
        if (indent) L.translateInt(-indent, 0);
        if (rotated) L.restore();
    }
    paintPseudo(1);
}

// Undoes the steps in reverse order. The layer ends before the shared restore, because the
// transform was saved before the layer began.
void BoxPaint::close() {
    if (roundedClip) L.popClipRoundedRect();
    if (overflowClip) L.restore();
    if (layer) L.endEffectLayer();
    if (saved) L.restore();
    L.translateInt(-offset.x, -offset.y);
}

} // namespace

void QVWidget::paintBoxAndChildren(DrawList& L, PaintProps& P) {
    // Cleared before painting, so a mark set along the way, such as by the layout request in
    // applyStatePadding(), survives for the next pass. A hidden widget is cleared as well, though
    // it returns early.
    flags &= ~(kDirty | kDirtyDescendant);
    // Stands before the BoxPaint, so the scratch styles it uses stay reserved until it is gone.
    ScratchScope scratch;
    BoxPaint paint(*this, L, P);
    const css::ComputedStyle* style = paint.matchedStyle();
    // Placement comes before the size test, because it can give a size to a widget that had none.
    if ((styleFlags & kOutOfFlow) && parent && style) placeOutOfFlow(*style);
    if (getVisibility() != kVisible || !(opacity > 0) || rect.width < 1 || rect.height < 1) return;
    QVWidget* K = P.firstChild ? P.firstChild : firstChild();
    // The order is fixed: open() reads the animated style from updateLook(), paintBox() needs the
    // layer decision from open(), and clipOverflow() uses the box measured there.
    paint.updateLook();
    paint.open();
    paint.paintBox();
    paint.clipOverflow();
    paint.resolvePseudoStyles();
    paint.paintContent(K);
    paint.close();
}

} // namespace qv
