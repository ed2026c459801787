#pragma once
// CSS keyframe animations: an "animation-name" of a widget's style runs
// the @keyframes block of that name on one of its boxes as a
// CSSAnimationInstance. At creation every keyframe is resolved into a full
// style (the widget's style with the keyframe's declarations applied) and
// the changing properties are picked; each frame interpolates them between
// the two keyframes around the progress and keeps the results, which
// CSSAnimationStateRecord::applyTo writes into the paint pass's copy of the
// style. Instances of widgets that are not shown leave their manager until
// they are shown again. UI thread only.
#include <cstdint>
#include <span>

#include "base/animation_manager.h"
#include "base/block_allocator.h"
#include "ui/css/animated_value.h"
#include "ui/css/css_state_store.h"
#include "ui/css/style_sheet.h"
#include "ui/style/css_animation_state.h"

namespace qv {
class QVWidget;
class StyleContext;
struct CssNode;
} // namespace qv

namespace qv::css {

// Where a keyframe's value comes from.
struct KeyframeValueSource {
    const StyleContext* context = nullptr;
    const StyleSheet* sheet = nullptr;
    const CssNode* element = nullptr;
    // What "currentcolor" stands for in every keyframe of the animation:
    // resolved once from the base style, never from the frame being built
    // (so the order of a keyframe's declarations does not matter).
    uint32_t currentColor = 0;
};

// Readers of what keyframe animations take from a computed style and its
// style context. Unset, the entries and their sheet come from the record's
// own `animations` and `animationSheet`, and names are looked up in that
// sheet only.
struct KeyframeStyleAccess {
    // The animation entries of a style, and the sheet their names refer to.
    std::span<const AnimationEntry> (*animationsOf)(const ComputedStyle& style) = nullptr;
    const StyleSheet* (*animationSheetOf)(const ComputedStyle& style) = nullptr;
    // The number of sheets of a style context, and one of them, in
    // attachment order (null past the end).
    size_t (*sheetCountOf)(const StyleContext& context) = nullptr;
    const StyleSheet* (*sheetOf)(const StyleContext& context, size_t index) = nullptr;
    // Applies one declaration's value of a keyframe of `sheet` to a frame
    // of the element's style the way the cascade does (var(), calc(),
    // units, currentcolor); without it the values that need no context
    // apply (colours, numbers, px and percentages) and currentcolor is the
    // element's colour.
    void (*applyValue)(const KeyframeValueSource& source, ComputedStyle& frame, uint8_t property,
                       const StyleValue& value) = nullptr;
    // The colour "currentcolor" gives in the keyframes of an element's
    // (pseudoElement 0) or its pseudo-element's animation over the base
    // style; without it the base style's colour.
    uint32_t (*currentColorOf)(const StyleContext* context, const ComputedStyle& base, const CssNode* element,
                               uint8_t pseudoElement) = nullptr;
};
inline KeyframeStyleAccess keyframeStyleAccess;

// Applies a context-free value of an animatable property.
void applyAnimatedValue(ComputedStyle& style, uint8_t property, const StyleValue& value);

class CSSAnimationInstance;

// The keyframe animations of one widget, in start order.
class CSSAnimationStateRecord final : public CSSAnimationState {
public:
    void applyTo(ComputedStyle& style, uint8_t part) const override;
    void restartPending() override;
    bool hasRunning() const override;
    bool differsFrom(const ComputedStyle& style, uint8_t part) const override;

    CSSAnimationInstance* find(uint8_t part, uint32_t name) const;
    void append(CSSAnimationInstance* instance);
    void unlink(CSSAnimationInstance* instance);
    void stopAll();
    void reset(QVWidget* w) { widget = w, first = nullptr, restartIsPending = 0; }

    QVWidget* widget = nullptr;
    CSSAnimationInstance* first = nullptr;
    uint8_t restartIsPending = 0;
};

class CSSAnimationInstance final : public AnimationObject {
    QVOBJECT(CSSAnimationInstance, AnimationObject)
public:
    static constexpr uint8_t kMaxCached = 16;

    CSSAnimationInstance();
    ~CSSAnimationInstance() override;

    void onAnimationStart() override { lastFramePair = -1; }
    void onAnimationUpdate(double progress) override { step(progress, false); }
    void onAnimationStop(bool aborted) override;
    // Runs on from pausedElapsed; false without a manager.
    bool resume();
    // One step at linear progress x over the active time; `now` skips the
    // delay test (a step computed at creation).
    void step(double x, bool now);
    void freeFrames();

    struct Applied {
        uint8_t property, kind, isPercent;
        uint32_t color;
        float number;
    };
    struct Animated {
        uint8_t property, kind;
    };

    CSSAnimationStateRecord* owner = nullptr;
    CSSAnimationInstance* next = nullptr;
    QVWidget* widget = nullptr;
    uint8_t pseudoElement = 0;
    uint32_t name = 0;
    int32_t durationMs = 0, delayMs = 0;
    uint32_t iterations = 256;
    uint8_t direction = 0, fillMode = 0, playState = 0;
    TimingFunction timing;
    const StyleSheet* keyframesSheet = nullptr;
    const KeyframesEntry* keyframes = nullptr;
    ComputedStyle* frames = nullptr;
    uint16_t frameCount = 0;
    uint8_t implicitStart = 0, implicitEnd = 0;
    ShadowValue* frameShadows = nullptr;
    Applied applied[kMaxCached] = {};
    uint8_t appliedCount = 0;
    ShadowBlend* shadowBlend = nullptr;
    jx::BlockAllocator* allocator = nullptr;
    const StyleContext* context = nullptr;
    Animated animated[kMaxCached] = {};
    uint8_t animatedCount = 0;
    double totalSeconds = 0, iterationSeconds = 0;
    uint8_t active = 0, finished = 0, iterationsDone = 0, fillsForwards = 0, paused = 0, suspended = 0;
    int32_t lastFramePair = -1;
    double lastEased = 0;
    double pausedElapsed = 0;
    AnimationManager* manager = nullptr;
    CSSAnimationInstance *prevInstance = nullptr, *nextInstance = nullptr;

private:
    double keyframeOffset(int frame) const;
    void interpolate(double eased, int from, int to);
};

using AnimationStateStore = PagedStateStore<CSSAnimationStateRecord, CSSAnimationState>;
AnimationStateStore& animationStateStore();
// The allocator of frames and blends of instances whose context has none.
jx::BlockAllocator& keyframeAllocator();

// Starts, keeps, restarts, pauses or stops the keyframe animations of one
// part of a widget for its new style (the old one may be null).
void startKeyframeAnimations(QVWidget* widget, const ComputedStyle* oldStyle, const ComputedStyle* newStyle,
                             uint8_t pseudo);
// A sheet or a style context goes away: its instances stop at once.
void stopCSSAnimationsOfSheet(const StyleSheet* sheet);
void stopCSSAnimationsOfContext(const StyleContext* context);

// Installs the stores, the starters and the stop hooks of transitions and
// keyframe animations.
void installCSSAnimations();

} // namespace qv::css
