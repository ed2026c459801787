/*
 * Sizes, places and fades the layers that lie over the analyzers. A layer holds one reveal number
 * from 0 to 1; setReveal either jumps it or starts an animation whose callbacks feed applyReveal,
 * which turns the number into opacity and a transform. An overlay arranges its rows through
 * measure, which serves both its preferred size and placeRows, so the size it asks for and the
 * places it hands out follow one grid. The stage's placeLayers drives the layout, and a card layer
 * outside the stage copies the stage's root rectangle before its own layers are placed.
 */
#include "analyzers/analyzer_stage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyzers/plot_layer_support.h"
#include "base/font_face.h"
#include "render/draw_list.h"
#include "ui/style/paint_props.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

// Stays within the 16-bit fields of AvailableSize. Passed as both dimensions, it measures a widget
// as if space hardly mattered.
constexpr int32_t kMeasureLimit = 30000;

PreferredSize preferredOf(QVWidget* w, int32_t width, int32_t height) {
    PreferredSize p;
    AvailableSize a;
    // The clamp comes before the narrowing cast: a height of -1 becomes 0, where the bare cast
    // would turn it into 65535.
    a.width = uint16_t(std::clamp(width, 0, kMeasureLimit));
    a.height = uint16_t(std::clamp(height, 0, kMeasureLimit));
    w->calculateLayoutConstraints(p, a);
    return p;
}

// The footer is a child like the rows, so it has to be told apart by pointer. measure and
// placeRows must agree on what counts as a row, or the cells would not match the grid, so both ask
// here.
bool isRow(const QVWidget* child, const QVWidget* footer) {
    return child != footer && child->getVisibility() != 2;
}

// Answers 0 when the widget has no font; the slide of a layer and the stage's margin then vanish.
float fontSizeOf(QVWidget* w) {
    HeldFont font;
    font.adopt(w->getFont());
    return font.get() ? font.get()->size() : 0.0f;
}

} // namespace

// ---- QVAnalyzerLayer ----

QVAnalyzerLayer::QVAnalyzerLayer() {
    setOpacity(0.0f);
    setOpacityAsLayer(true);
}

void QVAnalyzerLayer::applyReveal(float x) {
    const float r = std::clamp(x, 0.0f, 1.0f);
    reveal_ = r;
    // A reveal above 0 never drops below an opacity of 0.001, so 0.0004 gives 0.001 while exactly
    // 0 gives 0. A layer that has begun to show thus stays distinct from a hidden one.
    setOpacity(r > 0.0f ? std::max(r, 0.001f) : 0.0f);
    if (fixed) return;
    RenderTransform t;
    // Halfway, at r = 0.5, the scale is about 0.96, and with a font size of 20 the layer sits 6
    // above its final place. At r = 1 both terms vanish and the transform is the identity.
    t.scale = 1.0f - kHiddenShrink * (1.0f - r);
    t.rotation = 0.0f;
    t.translateX = 0.0f;
    t.translateY = -0.6f * fontSizeOf(this) * (1.0f - r);
    t.originX = originX;
    t.originY = originY;
    setRenderTransform(t);
}

void QVAnalyzerLayer::stopRevealAnimation() {
    WidgetAnimations::abortAnimationsOf(this, LayerRevealAnimation::staticTypeId());
}

// Turning round in mid-flight is allowed: the current reveal is read first, the running animation
// is stopped, and the new one starts from that value, so the layer does not jump.
void QVAnalyzerLayer::setReveal(bool shown, bool animated) {
    const float c = reveal_;
    stopRevealAnimation();
    applyReveal(c);
    const float d = shown ? 1.0f : 0.0f;
    AnimationManager* manager = animationManagerIfAny();
    // Without an animation manager the end state is set directly, so a layer still shows or hides
    // when nothing can animate it.
    if (!animated || c == d || !manager) {
        applyReveal(d);
        return;
    }
    // The time shrinks with the distance left, which keeps the average speed the same. Hiding from
    // a reveal of 0.5 takes 0.5 x 0.14 = 0.07 seconds.
    const double span = std::fabs(double(d) - double(c));
    if (shown)
        manager->startAnimation(new LayerRevealAnimation(this, c, d), kRevealEasing, span * kRevealSeconds);
    else
        manager->startAnimation(new LayerRevealAnimation(this, c, d), kHideEasing, span * kHideSeconds);
}

void QVAnalyzerLayer::jumpReveal(float r) {
    stopRevealAnimation();
    applyReveal(reveal_);
    applyReveal(r);
}

// ---- LayerRevealAnimation ----

LayerRevealAnimation::LayerRevealAnimation(QVAnalyzerLayer* layer, float start, float end)
    : WidgetAnimationObject(layer), from(start), to(end) {}

void LayerRevealAnimation::onAnimationStart() {
    if (target) static_cast<QVAnalyzerLayer*>(target)->applyReveal(from);
}

// Computes from + progress x (to - from) with one rounding: a quarter of the way from 1 to 0 gives
// 0.75.
void LayerRevealAnimation::onAnimationUpdate(double progress) {
    if (target)
        static_cast<QVAnalyzerLayer*>(target)->applyReveal(std::fma(float(progress), to - from, from));
}

// An aborted run leaves the reveal where it stands, because setReveal or jumpReveal takes over
// from there. A finished run lands exactly on its end value.
void LayerRevealAnimation::onAnimationStop(bool aborted) {
    if (target && !aborted) static_cast<QVAnalyzerLayer*>(target)->applyReveal(to);
}

// ---- QVAnalyzerOverlay ----

QVID QVAnalyzerOverlay::getCssTypeId(QVID& out) {
    out = QVID("QVAnalyzerOverlay");
    return out;
}

jx::ImmutableString& QVAnalyzerOverlay::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVAnalyzerOverlay");
    return out;
}

// Fits the rows into columns for a content height of h. With h = 100, a footer of 20 and seven
// rows of height 20, four rows fit, so the grid has two columns of four and three rows and is 80
// high.
OverlayGrid QVAnalyzerOverlay::measure(int32_t h) {
    OverlayGrid g;
    {
        HeldFont font;
        font.adopt(getFont());
        if (font.get()) {
            TextDrawParams p;
            initLayerText(p, font.get(), 0xFF000000u);
            // The space between columns is as wide as two blanks in the overlay's own font, so it
            // grows with the text; with no font it stays 0.
            g.gap = int32_t(std::ceil(measureText(p, jx::StringView("  "))));
        }
    }
    int32_t firstWidth = 0;
    // A footer without children takes no height, and placeRows then leaves its rectangle alone.
    if (footer && footer->firstChild()) {
        const PreferredSize f = preferredOf(footer, kMeasureLimit, kMeasureLimit);
        g.footerHeight = f.prefHeight;
        firstWidth = f.prefWidth;
    }
    std::vector<PreferredSize> rows;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        if (!isRow(c, footer)) continue;
        rows.push_back(preferredOf(c, kMeasureLimit, kMeasureLimit));
        g.rowHeight = std::max(g.rowHeight, rows.back().prefHeight);
    }
    // Keeps the division below away from a row height of 0. rowsPerColumn keeps its default of 1
    // here, which placeRows needs as a nonzero loop step.
    if (rows.empty() || g.rowHeight <= 0) {
        g.totalHeight = g.footerHeight;
        return g;
    }
    const int32_t count = int32_t(rows.size());
    const int32_t fit = (h - g.footerHeight) / g.rowHeight;
    // At least one row goes into a column even when the height is too small for it; the panel then
    // becomes a single line of rows, and the loops still advance.
    g.rowsPerColumn = fit <= 0 ? 1 : std::min(count, fit);
    int32_t sum = 0, columns = 0;
    for (int32_t i = 0; i < count; i += g.rowsPerColumn, ++columns) {
        int32_t widest = 0;
        for (int32_t k = i; k < std::min(count, i + g.rowsPerColumn); ++k)
            widest = std::max(widest, rows[size_t(k)].prefWidth);
        sum += widest;
    }
    // Gaps lie between columns only, so three columns have two. A footer wider than the grid sets
    // the width instead.
    g.width = std::max(firstWidth, sum + (columns - 1) * g.gap);
    g.gridHeight = g.rowHeight * g.rowsPerColumn;
    g.totalHeight = g.gridHeight + g.footerHeight;
    return g;
}

// The width depends on the height offered: less height means fewer rows per column, hence more
// columns and a wider panel.
void QVAnalyzerOverlay::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    const OverlayGrid g = measure(available.height);
    out.minWidth = out.prefWidth = g.width;
    out.minHeight = out.prefHeight = g.totalHeight;
    out.maxWidth = out.maxHeight = 10000;
    out.sizeDependency = 1;
}

void QVAnalyzerOverlay::onResized(WidgetSize oldSize) {
    QVAnalyzerLayer::onResized(oldSize);
    placeRows();
}

void QVAnalyzerOverlay::placeRows() {
    const jx::Rect content = getContentRect();
    const OverlayGrid g = measure(content.height);
    if (footer && g.footerHeight > 0)
        footer->setRect({content.x, content.y + g.gridHeight, content.width, g.footerHeight});
    std::vector<QVWidget*> rows;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        if (isRow(c, footer)) rows.push_back(c);
    int32_t x = content.x;
    const int32_t count = int32_t(rows.size());
    for (int32_t i = 0; i < count; i += g.rowsPerColumn) {
        const int32_t end = std::min(count, i + g.rowsPerColumn);
        // Each column is as wide as its own widest row, the same rule by which measure summed the
        // width, and every row in it is stretched to that width.
        int32_t widest = 0;
        for (int32_t k = i; k < end; ++k)
            widest = std::max(widest, preferredOf(rows[size_t(k)], kMeasureLimit, kMeasureLimit).prefWidth);
        for (int32_t k = i; k < end; ++k)
            rows[size_t(k)]->setRect({x, content.y + g.rowHeight * (k - i), widest, g.rowHeight});
        x += widest + g.gap;
    }
}

bool QVAnalyzerOverlay::onComputedStyleChanged(const css::ComputedStyle* style) {
    const bool changed = QVAnalyzerLayer::onComputedStyleChanged(style);
    // Marks the cached background as stale; the lookup itself waits for the next paint.
    ++styleGeneration_;
    return changed;
}

void QVAnalyzerOverlay::onPaint(DrawList& painter, PaintProps& props) {
    QVAnalyzerLayer::onPaint(painter, props);
    // The style lookup is repeated only after a style change or when one of the two paint colours
    // differs. seenGeneration_ starts at -1 and styleGeneration_ at 0, so the first paint does
    // look it up.
    if (seenGeneration_ != styleGeneration_ || seenColours_[0] != props.textColor ||
        seenColours_[1] != props.secondColor) {
        seenGeneration_ = styleGeneration_;
        seenColours_[0] = props.textColor;
        seenColours_[1] = props.secondColor;
        background = getStyleLengthById(kBackgroundId, kDefaultBackground);
    }
    painter.fillRect(0.0f, 0.0f, float(rect.width), float(rect.height), background);
}

// ---- QVAnalyzerStage ----

void QVAnalyzerStage::calculateContentPreferredSize(PreferredSize& out, AvailableSize) {
    // The stage asks for no room of its own and lives with what its parent gives it.
    out.minWidth = out.prefWidth = out.minHeight = out.prefHeight = 0;
    out.maxWidth = out.maxHeight = 10000;
}

void QVAnalyzerStage::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    placeLayers();
}

void QVAnalyzerStage::placeLayers() {
    if (auto* carrier = static_cast<QVAnalyzerCardLayer*>(cardLayer.get())) {
        // The carrier has to move first, because its layers are given its content rectangle on the
        // next lines.
        carrier->followStage();
        for (QVWidget* c = carrier->firstChild(); c; c = c->nextSibling())
            if (c->isOfTypeId(QVAnalyzerLayer::staticTypeId())) c->setRect(carrier->getContentRect());
    }
    const jx::Rect r = getContentRect();
    // Half a font size, rounded up: a font size of 15 gives a margin of 8.
    const int32_t m = int32_t(std::ceil(fontSizeOf(this) * 0.5f));
    const int32_t w = std::max(r.width - 2 * m, 0), h = std::max(r.height - 2 * m, 0);
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        if (!c->isOfTypeId(QVAnalyzerLayer::staticTypeId())) {
            c->setRect(r);
        } else if (c->isOfTypeId(QVAnalyzerOverlay::staticTypeId())) {
            c->onLayoutInvalidated(2);
            const PreferredSize p = preferredOf(c, w, h);
            const int32_t ow = std::min(p.prefWidth, w), oh = std::min(p.prefHeight, h);
            // Right-aligned inside the margin: with a content width of 400 at x = 0, a margin of 8
            // and an overlay 100 wide, x is 292. The lower bound matters when the stage is
            // narrower than its two margins.
            c->setRect({std::max(r.x + r.width - m - ow, r.x + m), r.y + m, ow, oh});
            // Called directly as well as from onResized, so rows whose own sizes changed are moved
            // even if the overlay's rectangle stays the same.
            static_cast<QVAnalyzerOverlay*>(c)->placeRows();
        } else {
            c->setRect(r);
        }
    }
}

} // namespace qv

namespace qv {

// ---- QVAnalyzerCardLayer ----

QVAnalyzerCardLayer::QVAnalyzerCardLayer(QVAnalyzerStage* stage_, QVWidget* owner_)
    : stage(stage_), owner(owner_) {}

// A null card, or one under the default context, releases a context held from an earlier card, so
// the layer can be reused for cards with different styles.
void QVAnalyzerCardLayer::adoptContextOf(QVWidget* card) {
    StyleContext* c = card ? card->styleNode.styleContext : nullptr;
    if (c && c != QVWidget::defaultStyleContext()) {
        flags2 |= kOwnStyleContext;
        styleHolder.setContext(*this, c);
    } else if (styleHolder.context) {
        styleHolder.detach(*this);
        flags2 &= ~kOwnStyleContext;
    }
}

bool QVAnalyzerCardLayer::resolveStyle(const css::ComputedStyle* inheritedStyle,
                                       const jx::FontDescription* inheritedFont,
                                       const TextValues* inheritedText) {
    // The holder is brought up to date before the base class resolves the style that depends on
    // it.
    styleHolder.refresh(*this);
    return QVWidget::resolveStyle(inheritedStyle, inheritedFont, inheritedText);
}

void QVAnalyzerCardLayer::onStyleResolved() {
    // The theme of the held context only; the widget hook is for the
    // window's own root.
    styleHolder.updateThemeSettings(*this);
}

// Answers the stage while it is alive, and the layer itself once the stage is gone.
QVWidget* QVAnalyzerCardLayer::getContentRoot() {
    QVWidget* s = stage.get();
    return s ? s : this;
}

void QVAnalyzerCardLayer::followStage() {
    QVAnalyzerStage* s = stage.get();
    if (!s) return;
    stageRect = s->getRectInRoot();
    jx::Rect r = stageRect;
    if (parent) {
        const jx::Rect p = parent->getRectInRoot();
        // Changes root coordinates into the parent's: a stage at x = 300 under a parent at x = 40
        // is placed at 260. stageRect keeps the root values, which layoutChildren compares later.
        r.x -= p.x;
        r.y -= p.y;
    }
    setRect(r);
}

void QVAnalyzerCardLayer::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVWidget::layoutChildren(context, force, underTransform);
    QVAnalyzerStage* s = stage.get();
    if (!s) return;
    bool revealing = false;
    for (QVWidget* c = firstChild(); c && !revealing; c = c->nextSibling())
        revealing = WidgetAnimations::findAnimation(c, LayerRevealAnimation::staticTypeId()) != nullptr;
    // While a layer is being revealed, a stage that has moved pulls its layers along. placeLayers
    // updates stageRect through followStage, so the next pass does nothing until the stage moves
    // again.
    if (revealing && !(s->getRectInRoot() == stageRect)) s->placeLayers();
}

} // namespace qv
