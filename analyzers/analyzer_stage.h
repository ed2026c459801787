#pragma once
// The analyzer view's stage: the three analyzers fill it, and above them
// sit layers whose reveal (0 hidden .. 1 shown) drives their opacity and a
// small scale-and-slide transform. An overlay layer is a settings panel: a
// grid of equal-height rows in columns that fit the stage's height, with
// an optional footer under the grid, placed at the stage's top-right
// corner.
#include <cstdint>

#include "base/animation_manager.h"
#include "ui/core/widget.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_listener.h"
#include "ui/css/style_context_holder.h"

namespace qv {

class QVAnalyzerLayer : public QVWidget {
    QVOBJECT(QVAnalyzerLayer, QVWidget)

public:
    static constexpr double kRevealSeconds = 0.22;
    static constexpr double kHideSeconds = 0.14;
    static constexpr int32_t kRevealEasing = 9; // ease-out cubic
    static constexpr int32_t kHideEasing = 4;   // ease-in quad
    // 1 - 0.92, as the float the transform scale is computed from.
    static constexpr float kHiddenShrink = 0.07999998f;

    QVAnalyzerLayer();

    // Sets the reveal at once: opacity max(r, 0.001) for r > 0 (else 0);
    // unless fixed, scale 1 - 0.08 (1 - r) and a lift of 0.6 font sizes
    // x (1 - r) about the transform origin.
    void applyReveal(float r);
    // Moves towards shown (1) or hidden (0), animated when asked.
    void setReveal(bool shown, bool animated);
    // Stops a running reveal and sets r at once.
    void jumpReveal(float r);
    float reveal() const { return reveal_; }

    float originX = 0.5f, originY = 0.5f;
    bool fixed = false;

private:
    void stopRevealAnimation();
    float reveal_ = 0.0f;
};

class LayerRevealAnimation : public WidgetAnimationObject {
    QVOBJECT(LayerRevealAnimation, WidgetAnimationObject)

public:
    LayerRevealAnimation(QVAnalyzerLayer* layer, float from, float to);
    void onAnimationStart() override;
    void onAnimationUpdate(double progress) override;
    void onAnimationStop(bool aborted) override;
    float from = 0, to = 0;
};

struct OverlayGrid {
    int32_t rowsPerColumn = 1;
    int32_t rowHeight = 0;
    int32_t gap = 0;
    int32_t footerHeight = 0;
    int32_t gridHeight = 0;
    int32_t width = 0;
    int32_t totalHeight = 0;
};

class QVAnalyzerOverlay : public QVAnalyzerLayer {
    QVOBJECT(QVAnalyzerOverlay, QVAnalyzerLayer)

public:
    // The panel background's style colour (default black at alpha 216). The
    // stage has always read it by the id; the name is one whose id it is, so
    // that a style sheet can set it.
    static constexpr QVID kBackgroundId{0x7CFDA737u};
    static constexpr const char* kBackgroundName = "--analyzer-overlay-background-htdmepm";
    static_assert(QVID(kBackgroundName) == kBackgroundId);
    static constexpr uint32_t kDefaultBackground = 0xD8000000u;

    QVAnalyzerOverlay() = default;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    void onResized(WidgetSize oldSize) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;

    // The grid for an available content height.
    OverlayGrid measure(int32_t availableHeight);
    // Places the footer and the rows in the content rectangle.
    void placeRows();

    QVWidget* footer = nullptr;
    uint32_t background = kDefaultBackground;

private:
    int64_t styleGeneration_ = 0;
    int64_t seenGeneration_ = -1;
    uint32_t seenColours_[2] = {0, 0};
};

class QVAnalyzerStage : public QVWidget {
    QVOBJECT(QVAnalyzerStage, QVWidget)

public:
    QVAnalyzerStage() = default;

    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    void onResized(WidgetSize oldSize) override;
    // The analyzers get the content rectangle; overlays their preferred
    // size in the top-right corner inset by half a font size; other
    // layers the content rectangle. A card layer that carries layers
    // first takes the stage's place in root coordinates, and its layers
    // get its content rectangle.
    void placeLayers();

    // The card layer that carries layers above the window's root, if any.
    WidgetSafePtrT<QVWidget> cardLayer;
};

// Carries a stage's layers above the window's root (the view's detached
// cards). It is styled by the context of the card that opened it.
class QVAnalyzerCardLayer : public QVWidget {
    QVOBJECT(QVAnalyzerCardLayer, QVWidget)

public:
    QVAnalyzerCardLayer(QVAnalyzerStage* stage, QVWidget* owner);

    // Adopts the card's style context and roots its own styling; under
    // the default context it roots nothing.
    void adoptContextOf(QVWidget* card);
    bool resolveStyle(const css::ComputedStyle* inheritedStyle, const jx::FontDescription* inheritedFont,
                      const TextValues* inheritedText) override;
    void onStyleResolved() override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    QVWidget* getContentRoot() override;

    // Takes the stage's rectangle in root coordinates, in the parent's.
    void followStage();

    css::StyleContextHolder styleHolder;
    WidgetSafePtrT<QVAnalyzerStage> stage;
    WidgetSafePtrT<QVWidget> owner;
    // The stage's place in root coordinates when last followed.
    jx::Rect stageRect{};
};

} // namespace qv
