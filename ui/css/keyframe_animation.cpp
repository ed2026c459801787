// CSS keyframe animations.
#include "ui/css/keyframe_animation.h"
#include "base/c_numbers.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/logger.h"
#include "base/process_services.h"
#include "ui/core/widget.h"
#include "ui/css/transitions.h"
#include "ui/style/style_context.h"

namespace qv::css {

namespace {

constexpr uint8_t kFillForwards = 1, kFillBackwards = 2, kFillBoth = 3;
constexpr uint8_t kDirectionReverse = 1, kDirectionAlternate = 2, kDirectionAlternateReverse = 3;
constexpr uint8_t kPlayPaused = 1;

CSSAnimationInstance* gInstances = nullptr; // every live instance

bool fillsBackwards(uint8_t mode) {
    return mode == kFillBackwards || mode == kFillBoth;
}
bool fillsForwardsMode(uint8_t mode) {
    return mode == kFillForwards || mode == kFillBoth;
}

std::span<const AnimationEntry> animationsOf(const ComputedStyle* s) {
    if (!s) return {};
    if (keyframeStyleAccess.animationsOf) return keyframeStyleAccess.animationsOf(*s);
    if (!s->animations) return {};
    return {s->animations, s->animationCount};
}

bool hasName(std::span<const AnimationEntry> entries, uint32_t name) {
    for (const AnimationEntry& e : entries)
        if (e.name == name) return true;
    return false;
}

void warn(const char* format, unsigned a, unsigned b = 0) {
    char text[160];
    jx::snprintfC(text, sizeof text, format, a, b);
    threadLogger().warning(text);
}

// Takes an instance out of its owner's list and stops it.
void takeOutAndStop(CSSAnimationInstance* inst) {
    if (inst->owner) inst->owner->unlink(inst);
    AnimationManager::abortAnywhere(inst);
}

const KeyframesEntry* findBlock(const StyleSheet* sheet, const StyleContext* context, uint32_t name,
                                const StyleSheet*& where) {
    if (sheet)
        if (const KeyframesEntry* k = sheet->findKeyframes(name)) return where = sheet, k;
    if (context && keyframeStyleAccess.sheetCountOf && keyframeStyleAccess.sheetOf) {
        // The last attached block of the name wins.
        for (size_t i = keyframeStyleAccess.sheetCountOf(*context); i-- > 0;) {
            const StyleSheet* s = keyframeStyleAccess.sheetOf(*context, i);
            if (const KeyframesEntry* k = s && s != sheet ? s->findKeyframes(name) : nullptr)
                return where = s, k;
        }
    }
    return nullptr;
}

// Resolves the keyframes of a block into frames over the base style and
// picks the properties that change.
class FramePreparation {
public:
    FramePreparation(CSSAnimationInstance& inst, const ComputedStyle& base) : inst_(inst), base_(base) {}

    void run() {
        const StyleSheet& sheet = *inst_.keyframesSheet;
        const uint16_t k = inst_.keyframes->keyframeCount;
        if (k == 0) return;
        const KeyframeRecord* first = keyframe(0);
        const KeyframeRecord* last = keyframe(k - 1);
        if (!first || !last) return;
        inst_.implicitStart = first->offset > 0;
        inst_.implicitEnd = !(last->offset >= 1);
        const uint32_t count = k + inst_.implicitStart + inst_.implicitEnd;
        inst_.frames = inst_.allocator->allocateArray<ComputedStyle>(count);
        if (!inst_.frames) return;
        inst_.frameCount = uint16_t(count);
        for (uint32_t i = 0; i < count; ++i) new (&inst_.frames[i]) ComputedStyle(base_);
        const CssNode* element = inst_.widget ? &inst_.widget->styleNode : nullptr;
        currentColor_ =
            keyframeStyleAccess.currentColorOf
                ? keyframeStyleAccess.currentColorOf(inst_.context, base_, element, inst_.pseudoElement)
                : base_.color;
        for (uint16_t i = 0; i < k; ++i)
            if (const KeyframeRecord* r = keyframe(i))
                applyKeyframe(sheet, *r, inst_.frames[i + inst_.implicitStart]);
        if (animated_.test(kPropBoxShadow)) ownShadows();
        pickAnimated();
    }

private:
    const KeyframeRecord* keyframe(uint16_t i) const {
        const size_t at = size_t(inst_.keyframes->firstKeyframe) + i;
        return at < inst_.keyframesSheet->keyframes.size() ? &inst_.keyframesSheet->keyframes[at] : nullptr;
    }

    void applyKeyframe(const StyleSheet& sheet, const KeyframeRecord& r, ComputedStyle& frame) {
        const size_t end =
            std::min<size_t>(size_t(r.firstDeclaration) + r.declarationCount, sheet.declarations.size());
        for (size_t d = r.firstDeclaration; d < end; ++d) {
            const Declaration& decl = sheet.declarations[d];
            if (!isAnimatableProperty(decl.property)) continue;
            animated_.set(decl.property);
            const StyleValue& v = decl.value;
            if (decl.property == kPropBoxShadow && v.type == kValueInt) {
                const std::span<const ShadowValue> layers = sheet.shadows(uint16_t(v.payload));
                frame.boxShadows = layers.empty() ? nullptr : layers.data();
                frame.boxShadowCount = uint8_t(std::min<size_t>(layers.size(), 255));
            } else if (keyframeStyleAccess.applyValue) {
                const KeyframeValueSource source{
                    inst_.context, &sheet, inst_.widget ? &inst_.widget->styleNode : nullptr, currentColor_};
                keyframeStyleAccess.applyValue(source, frame, decl.property, v);
            } else if (v.type == kValueKeyword && v.payload == kKeywordCurrentColor) {
                applyAnimatedValue(frame, decl.property, StyleValue::color(currentColor_));
            } else {
                applyAnimatedValue(frame, decl.property, v);
            }
        }
    }

    // Frames point at copies of their first four layers of their own.
    void ownShadows() {
        shadowsOk_ = boxShadowAnimatable(base_);
        bool any = false;
        for (uint16_t i = 0; i < inst_.frameCount; ++i) {
            shadowsOk_ = shadowsOk_ && boxShadowAnimatable(inst_.frames[i]);
            any = any || inst_.frames[i].boxShadowCount > 0;
        }
        if (!any) return;
        inst_.frameShadows = inst_.allocator->allocateArray<ShadowValue>(size_t(inst_.frameCount) * 4);
        for (uint16_t i = 0; i < inst_.frameCount; ++i) {
            ComputedStyle& f = inst_.frames[i];
            ShadowValue* own = inst_.frameShadows + size_t(i) * 4;
            for (int j = 0; j < 4; ++j) new (&own[j]) ShadowValue();
            f.boxShadowCount = copyBoxShadows(f, own);
            f.boxShadows = f.boxShadowCount ? own : nullptr;
        }
    }

    bool changes(uint8_t id, uint8_t kind) const {
        if (animatedValuesDiffer(id, kind, base_, inst_.frames[0])) return true;
        for (uint16_t i = 1; i < inst_.frameCount; ++i)
            if (animatedValuesDiffer(id, kind, inst_.frames[i - 1], inst_.frames[i])) return true;
        return false;
    }

    void pickAnimated() {
        unsigned dropped = 0;
        for (uint8_t id : allAnimatableProperties()) {
            if (!animated_.test(id) || layoutDrivenForOwnBox(inst_.widget, inst_.pseudoElement, id)) continue;
            const uint8_t kind = animationValueKind(id);
            if (!changes(id, kind)) continue;
            if (id == kPropBoxShadow && !shadowsOk_) {
                warn("CSS @keyframes box-shadow has more than %u layers; not animated.", kMaxAnimatedShadows);
                continue;
            }
            if (inst_.animatedCount < CSSAnimationInstance::kMaxCached)
                inst_.animated[inst_.animatedCount++] = {id, kind};
            else
                ++dropped;
        }
        if (dropped)
            warn("CSS @keyframes animates more than %u properties; %u dropped. Raise "
                 "CSSAnimationInstance::kMaxCached if this is intentional.",
                 CSSAnimationInstance::kMaxCached, dropped);
    }

    CSSAnimationInstance& inst_;
    const ComputedStyle& base_;
    std::bitset<128> animated_;
    bool shadowsOk_ = true;
    uint32_t currentColor_ = 0;
};

// Starts a created instance the way its entry asks.
void launch(CSSAnimationInstance& inst) {
    if (inst.animatedCount == 0) {
        inst.finished = 1;
        inst.freeFrames();
        return;
    }
    if (inst.playState == kPlayPaused) {
        inst.paused = 1;
        inst.pausedElapsed = -inst.delayMs * 0.001;
        inst.step(0.0, true);
        return;
    }
    if (inst.durationMs <= 0 && inst.delayMs <= 0) return inst.step(1.0, true);
    AnimationManager* m = animationManagerForWidget(inst.widget);
    if (!m) {
        // Suspended until a paint finds a manager (restartPending resumes it).
        inst.suspended = 1;
        inst.pausedElapsed = inst.durationMs > 0 ? -inst.delayMs * 0.001 : 0.0;
        inst.owner->restartIsPending = 1;
        return;
    }
    inst.manager = m;
    if (inst.durationMs > 0)
        m->startAnimation(&inst, kTimingVariantLinear, inst.totalSeconds, AnimationManager::kStartAfterDelay,
                          inst.delayMs * 0.001);
    else
        m->startAnimation(&inst, kTimingVariantLinear, inst.delayMs * 0.001, AnimationManager::kStartNow, 0);
}

void createInstance(QVWidget* widget, CSSAnimationStateRecord& state, uint8_t pseudo, const AnimationEntry& e,
                    const ComputedStyle& base) {
    if (e.name == 0 || (e.duration <= 0 && !fillsForwardsMode(e.fillMode))) return;
    const StyleContext* context = widget->styleNode.styleContext;
    if (!context) return;
    const StyleSheet* sheet = keyframeStyleAccess.animationSheetOf
                                  ? keyframeStyleAccess.animationSheetOf(base)
                                  : base.animationSheet;
    const StyleSheet* where = nullptr;
    const KeyframesEntry* block = findBlock(sheet, context, e.name, where);
    if (!block || block->keyframeCount == 0) return;
    auto* inst = new CSSAnimationInstance();
    inst->widget = widget, inst->pseudoElement = pseudo, inst->name = e.name;
    inst->durationMs = e.duration, inst->delayMs = e.delay, inst->iterations = e.iterations;
    inst->direction = e.direction, inst->fillMode = e.fillMode, inst->playState = e.playState;
    inst->timing = e.timing;
    inst->keyframesSheet = where, inst->keyframes = block;
    inst->allocator = &keyframeAllocator(), inst->context = context;
    FramePreparation(*inst, base).run();
    const bool infinite = e.iterations == kIterationInfinite;
    if (e.duration > 0) {
        inst->iterationSeconds = e.duration * 0.001;
        inst->totalSeconds = infinite ? 1e9 : double(e.iterations) * double(e.duration) * 0.00000390625;
        inst->fillsForwards = fillsForwardsMode(e.fillMode) && !infinite;
    } else {
        inst->fillsForwards = fillsForwardsMode(e.fillMode);
    }
    state.append(inst);
    launch(*inst);
}

void setPaused(CSSAnimationInstance& inst, bool pause) {
    if (pause == bool(inst.paused)) return;
    if (pause) {
        inst.paused = 1;
        if (inst.suspended) {
            inst.suspended = 0;
            return;
        }
        if (inst.manager && inst.isRunning()) {
            inst.pausedElapsed = inst.manager->now() - inst.startTime();
            unlinkFromManager(&inst);
        }
        return;
    }
    inst.paused = 0;
    if (!inst.finished && !inst.resume()) {
        inst.suspended = 1;
        if (inst.owner) inst.owner->restartIsPending = 1;
    }
}

// Whether an animated widget is on screen: no hidden or fully transparent
// widget on its way up, and its topmost ancestor is not a subtree taken
// out of its tree (one that was added to a parent once and has none now).
bool isShownForAnimation(const QVWidget& widget) {
    if (!widget.isVisibleInTree()) return false;
    const QVWidget* top = &widget;
    while (top->parent) top = top->parent;
    return !(top->flags2 & QVWidget::kWasAdded);
}

} // namespace

// ---- values without a context ----

void applyAnimatedValue(ComputedStyle& style, uint8_t property, const StyleValue& v) {
    const uint8_t kind = animationValueKind(property);
    if (kind == kAnimatedColor && v.type == kValueColor) {
        setColorProperty(style, property, v.payload);
    } else if (kind == kAnimatedNumber && (v.type == kValueInt || v.type == kValueFloat) &&
               (v.unit == kUnitNone || v.unit == kUnitPx || v.unit == kUnitPercent)) {
        setNumberProperty(style, property, v.type == kValueInt ? float(v.asInt()) : v.asFloat());
        setPercentFlag(style, property, v.unit == kUnitPercent);
    }
}

// ---- the state ----

void CSSAnimationStateRecord::applyTo(ComputedStyle& style, uint8_t part) const {
    for (const CSSAnimationInstance* i = first; i; i = i->next) {
        if (i->pseudoElement != part || !i->active) continue;
        for (uint8_t k = 0; k < i->appliedCount; ++k) {
            const CSSAnimationInstance::Applied& a = i->applied[k];
            if (a.kind == kAnimatedColor) {
                setColorProperty(style, a.property, a.color);
            } else if (a.kind == kAnimatedNumber) {
                setNumberProperty(style, a.property, a.number);
                setPercentFlag(style, a.property, a.isPercent);
            } else if (a.kind == kAnimatedShadows && i->shadowBlend && i->shadowBlend->currentCount > 0) {
                style.boxShadows = i->shadowBlend->current;
                style.boxShadowCount = i->shadowBlend->currentCount;
            }
        }
    }
}

bool CSSAnimationStateRecord::differsFrom(const ComputedStyle& style, uint8_t part) const {
    for (const CSSAnimationInstance* i = first; i; i = i->next) {
        if (i->pseudoElement != part || !i->active) continue;
        for (uint8_t k = 0; k < i->appliedCount; ++k) {
            const CSSAnimationInstance::Applied& a = i->applied[k];
            if (a.kind == kAnimatedColor && colorPropertyDiffers(style, a.property, a.color)) return true;
            if (a.kind == kAnimatedNumber && numberPropertyDiffers(style, a.property, a.number, a.isPercent))
                return true;
            if (a.kind == kAnimatedShadows && i->shadowBlend) {
                const ShadowBlend& b = *i->shadowBlend;
                if (b.currentCount != style.boxShadowCount || !style.boxShadows) return true;
                if (!sameShadowLayers(b.current, style.boxShadows, b.currentCount)) return true;
            }
        }
    }
    return false;
}

bool CSSAnimationStateRecord::hasRunning() const {
    for (const CSSAnimationInstance* i = first; i; i = i->next)
        if (i->animatedCount > 0) return true;
    return false;
}

void CSSAnimationStateRecord::restartPending() {
    if (!restartIsPending) return;
    restartIsPending = 0;
    for (CSSAnimationInstance* i = first; i; i = i->next) {
        if (!i->suspended) continue;
        if (i->paused || i->finished) {
            i->suspended = 0;
        } else if (i->resume()) {
            i->suspended = 0;
        } else {
            restartIsPending = 1; // still no manager: try again at the next paint
        }
    }
}

CSSAnimationInstance* CSSAnimationStateRecord::find(uint8_t part, uint32_t name) const {
    for (CSSAnimationInstance* i = first; i; i = i->next)
        if (i->pseudoElement == part && i->name == name) return i;
    return nullptr;
}

void CSSAnimationStateRecord::append(CSSAnimationInstance* inst) {
    CSSAnimationInstance** at = &first;
    while (*at) at = &(*at)->next;
    *at = inst;
    inst->next = nullptr;
    inst->owner = this;
}

void CSSAnimationStateRecord::unlink(CSSAnimationInstance* inst) {
    for (CSSAnimationInstance** at = &first; *at; at = &(*at)->next)
        if (*at == inst) {
            *at = inst->next;
            inst->next = nullptr;
            inst->owner = nullptr;
            return;
        }
}

void CSSAnimationStateRecord::stopAll() {
    // The widget may be going away: its instances no longer touch it.
    while (CSSAnimationInstance* i = first) {
        i->widget = nullptr;
        takeOutAndStop(i);
    }
}

// ---- the instance ----

CSSAnimationInstance::CSSAnimationInstance() {
    nextInstance = gInstances;
    if (gInstances) gInstances->prevInstance = this;
    gInstances = this;
}

CSSAnimationInstance::~CSSAnimationInstance() {
    if (prevInstance)
        prevInstance->nextInstance = nextInstance;
    else
        gInstances = nextInstance;
    if (nextInstance) nextInstance->prevInstance = prevInstance;
    if (owner) owner->unlink(this);
    freeFrames();
    if (shadowBlend && allocator) allocator->free(shadowBlend);
}

void CSSAnimationInstance::freeFrames() {
    if (!allocator) return;
    if (frames) allocator->free(frames);
    if (frameShadows) allocator->free(frameShadows);
    frames = nullptr, frameShadows = nullptr, frameCount = 0;
}

bool CSSAnimationInstance::resume() {
    AnimationManager* m = animationManagerForWidget(widget);
    if (!m) return false;
    manager = m;
    // Starting pausedElapsed seconds in the past runs on from there.
    m->startAnimation(this, kTimingVariantLinear, totalSeconds, AnimationManager::kStartAfterDelay,
                      -pausedElapsed);
    return true;
}

void CSSAnimationInstance::onAnimationStop(bool) {
    if (paused || suspended) return;
    if (widget) widget->invalidate();
    if (owner && !(fillsForwards && iterationsDone)) owner->unlink(this);
}

double CSSAnimationInstance::keyframeOffset(int frame) const {
    const int k = frame - implicitStart;
    if (keyframes && k >= 0 && k < keyframes->keyframeCount)
        return keyframesSheet->keyframes[size_t(keyframes->firstKeyframe) + size_t(k)].offset;
    return frame == 0 ? 0.0 : 1.0;
}

void CSSAnimationInstance::step(double x, bool now) {
    if (!keyframes || frameCount == 0 || finished) return;
    if (widget && !isShownForAnimation(*widget)) {
        if (!suspended && !paused) {
            suspended = 1;
            pausedElapsed = manager ? manager->now() - startTime() : 0.0;
            unlinkFromManager(this);
            if (owner) owner->restartIsPending = 1;
        }
        return;
    }
    if (!now && manager && manager->now() < startTime()) {
        if (!fillsBackwards(fillMode)) {
            active = 0, appliedCount = 0;
            return;
        }
    }
    active = 1;
    // The position within the current iteration.
    double f;
    uint32_t n;
    if (iterationSeconds > 0) {
        // At the end the iteration count itself, not a product that may
        // round below it and miss the end of a finite animation.
        const bool finite = iterations != kIterationInfinite;
        const double e = finite && x >= 1 ? iterations / 256.0 : x * totalSeconds / iterationSeconds;
        n = uint32_t(std::min(std::floor(e), 4294967295.0));
        f = e - std::floor(e);
        if (finite && e >= iterations / 256.0) {
            iterationsDone = finished = 1;
            const double h = (iterations % 256) / 256.0;
            n = iterations / 256;
            if (h == 0 && n > 0) --n;
            f = h > 0 ? h : 1.0;
            if (iterations == 0) n = 0, f = 0;
            if (!fillsForwardsMode(fillMode)) {
                active = 0, appliedCount = 0;
            }
        }
    } else {
        if (x < 1) {
            active = 0, appliedCount = 0;
            return;
        }
        finished = iterationsDone = 1;
        n = 0, f = 1;
    }
    if (direction == kDirectionReverse || (direction == kDirectionAlternate && n % 2 == 1) ||
        (direction == kDirectionAlternateReverse && n % 2 == 0))
        f = 1 - f;
    const int F = frameCount;
    int i = 0;
    while (i < F && !(f <= keyframeOffset(i))) ++i;
    if (i < F && f == keyframeOffset(i))
        while (i + 1 < F && keyframeOffset(i + 1) == keyframeOffset(i)) ++i;
    const int from = i == 0 ? 0 : i - 1;
    int to = i == F ? F - 1 : i;
    if (from == to && std::max(i, 1) < F) to = std::max(i, 1);
    const double of = keyframeOffset(from), ot = keyframeOffset(to);
    const double local = of < ot ? std::clamp((f - of) / (ot - of), 0.0, 1.0) : 1.0;
    const int kf = from - implicitStart;
    const KeyframeRecord* rec =
        kf >= 0 && kf < keyframes->keyframeCount
            ? &keyframesSheet->keyframes[size_t(keyframes->firstKeyframe) + size_t(kf)]
            : nullptr;
    const double eased = evaluateTimingFunction(rec && rec->hasTiming ? rec->timing : timing, local);
    const int32_t pair = from * 65536 + to;
    if (!iterationsDone && pair == lastFramePair && eased == lastEased) return;
    lastFramePair = pair, lastEased = eased;
    if (active) interpolate(eased, from, to);
    if (widget) widget->invalidate();
    if (iterationsDone && fillsForwards) {
        unlinkFromManager(this);
        freeFrames();
    }
}

void CSSAnimationInstance::interpolate(double eased, int from, int to) {
    const ComputedStyle& A = frames[from];
    const ComputedStyle& B = frames[to];
    appliedCount = 0;
    for (uint8_t k = 0; k < animatedCount && appliedCount < kMaxCached; ++k) {
        const uint8_t id = animated[k].property, kind = animated[k].kind;
        Applied out{id, kind, 0, 0, 0};
        if (kind == kAnimatedColor) {
            const uint32_t a = getColorProperty(A, id), b = getColorProperty(B, id);
            if (a == b)
                out.color = a;
            else
                interpolateColor(out.color, a, b, eased);
        } else if (kind == kAnimatedNumber) {
            double a = getNumberProperty(A, id), b = getNumberProperty(B, id);
            const bool pa = getPercentFlag(A, id), pb = getPercentFlag(B, id);
            out.isPercent = pa;
            if (pa != pb) {
                const float basis = percentBasisFor(widget, pseudoElement, id, B);
                if (basis > 0) {
                    if (pa) a *= 0.01 * basis;
                    if (pb) b *= 0.01 * basis;
                    out.isPercent = 0;
                } else {
                    out.isPercent = pb;
                }
            }
            out.number = a == b ? float(a) : float(a + eased * (b - a));
        } else if (kind == kAnimatedShadows) {
            if (!shadowBlend) {
                shadowBlend =
                    new (allocator->allocate(sizeof(ShadowBlend), alignof(ShadowBlend))) ShadowBlend();
            }
            if (shadowBlend->fromFrame != from || shadowBlend->toFrame != to) {
                shadowBlend->fromCount = copyBoxShadows(A, shadowBlend->from);
                shadowBlend->toCount = copyBoxShadows(B, shadowBlend->to);
                shadowBlend->fromFrame = int16_t(from), shadowBlend->toFrame = int16_t(to);
            }
            shadowBlend->interpolate(eased);
        }
        applied[appliedCount++] = out;
    }
}

// ---- starting and stopping ----

AnimationStateStore& animationStateStore() {
    keyframeAllocator(); // made first so that it outlives the store, which frees frames into it
    static AnimationStateStore store;
    return store;
}

jx::BlockAllocator& keyframeAllocator() {
    static jx::BlockAllocator allocator(16384);
    return allocator;
}

void startKeyframeAnimations(QVWidget* widget, const ComputedStyle* oldStyle, const ComputedStyle* newStyle,
                             uint8_t pseudo) {
    if (!widget || !newStyle) return;
    const std::span<const AnimationEntry> oldEntries = animationsOf(oldStyle),
                                          newEntries = animationsOf(newStyle);
    if (oldEntries.empty() && newEntries.empty() && !widget->getAnimationState()) return;
    auto* state = static_cast<CSSAnimationStateRecord*>(widget->getOrCreateAnimationState());
    if (!state) return;
    for (CSSAnimationInstance *i = state->first, *next; i; i = next) {
        next = i->next;
        if (i->pseudoElement == pseudo && !hasName(newEntries, i->name)) takeOutAndStop(i);
    }
    for (const AnimationEntry& e : newEntries) {
        if (e.name == 0) continue;
        CSSAnimationInstance* i = state->find(pseudo, e.name);
        if (!i) {
            if (!hasName(oldEntries, e.name)) createInstance(widget, *state, pseudo, e, *newStyle);
        } else if (i->animatedCount == 0) {
            takeOutAndStop(i);
            createInstance(widget, *state, pseudo, e, *newStyle);
        }
    }
    for (const AnimationEntry& e : newEntries)
        if (CSSAnimationInstance* i = e.name ? state->find(pseudo, e.name) : nullptr)
            setPaused(*i, e.playState == kPlayPaused);
}

void stopCSSAnimationsOfSheet(const StyleSheet* sheet) {
    for (CSSAnimationInstance *i = gInstances, *next; i; i = next) {
        next = i->nextInstance;
        if (i->keyframesSheet != sheet) continue;
        i->keyframesSheet = nullptr, i->keyframes = nullptr, i->finished = 1;
        takeOutAndStop(i);
    }
}

void stopCSSAnimationsOfContext(const StyleContext* context) {
    for (CSSAnimationInstance *i = gInstances, *next; i; i = next) {
        next = i->nextInstance;
        if (i->context != context) continue;
        i->freeFrames();
        i->keyframesSheet = nullptr, i->keyframes = nullptr, i->context = nullptr, i->finished = 1;
        takeOutAndStop(i);
    }
}

void installCSSAnimations() {
    installCSSTransitions();
    CSSAnimationStateStore::installed() = &animationStateStore();
    installedAnimationStarter = &startKeyframeAnimations;
    StyleContext::destroyedHook = &stopCSSAnimationsOfContext;
}

} // namespace qv::css
