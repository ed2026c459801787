// CSS transitions.
#include "ui/css/transitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "ui/core/widget.h"

namespace qv::css {

namespace {

// Free lists of recycled memory; never returned to the heap.
struct FreeNode {
    FreeNode* next;
};
// The free counts are the lengths of the two lists. The heap counts only rise, so heap less free
// is the number of blocks in use. Nothing here locks, so all use must stay on one thread.
struct Pools {
    FreeNode* transitions = nullptr;
    FreeNode* blends = nullptr;
    uint32_t freeTransitions = 0, freeBlends = 0, heapTransitions = 0, heapBlends = 0;
};
Pools gPools;

// A recycled block is handed out without a look at its size, so each list may hold blocks for one
// type only.
void* takeFrom(FreeNode*& list, uint32_t& freeCount, uint32_t& heapCount, size_t size) {
    if (FreeNode* n = list) {
        list = n->next;
        --freeCount;
        return n;
    }
    ++heapCount;
    // The block must be large enough for the link that giveTo() later writes into it.
    return ::operator new(std::max(size, sizeof(FreeNode)));
}
// The link overwrites the first bytes of the block, so the object in it must already be destroyed.
void giveTo(FreeNode*& list, uint32_t& freeCount, void* memory) {
    FreeNode* n = static_cast<FreeNode*>(memory);
    n->next = list;
    list = n;
    ++freeCount;
}

ShadowBlend* newBlend() {
    void* m = takeFrom(gPools.blends, gPools.freeBlends, gPools.heapBlends, sizeof(ShadowBlend));
    return new (m) ShadowBlend();
}
void deleteBlend(ShadowBlend* b) {
    if (!b) return;
    b->~ShadowBlend();
    giveTo(gPools.blends, gPools.freeBlends, b);
}

// The range checks below rely on ids 8 to 11 and 96 to 99 being consecutive.
constexpr uint8_t kPropMinWidth = 8, kPropMaxHeight = 11, kPropTop = 96, kPropBottom = 99;
constexpr uint8_t kPropWidth = 100, kPropHeight = 101, kPropColor = 50, kPropDecorationColor = 69;
constexpr uint8_t kPropIconColor = 77, kPropOriginX = 86, kPropOriginY = 87;
// The properties a "transform" entry stands for.
constexpr uint8_t kTransformParts[] = {74, 82, 83, 84, 85, 88, 89};

bool isTransformPart(uint8_t id) {
    return std::find(std::begin(kTransformParts), std::end(kTransformParts), id) != std::end(kTransformParts);
}

void invalidateFor(QVWidget* w, uint8_t property) {
    if (!w) return;
    if (property == kPropFontSize)
        w->invalidateStyle();
    else
        w->invalidate();
}

// The colour a transition of a text colour starts from or goes to.
uint32_t shownColor(const ComputedStyle& s, uint8_t id, const FallbackColors& fb) {
    // The lookup wants a mutable style, but the fields are only read here.
    const AnimatedFields f = animatedFieldsOf(const_cast<ComputedStyle&>(s), id);
    if (id == kPropColor || id == kPropIconColor) {
        const uint32_t fallback = id == kPropColor ? fb.text : fb.icon;
        // A colour counts only when the style sets it itself; otherwise the fallback is what the
        // user sees, and so what the transition must start from or end at.
        return f.color && f.ownFlag && *f.ownFlag ? *f.color : fallback;
    }
    if (id == kPropDecorationColor)
        return f.color && f.decorationLine && *f.decorationLine ? *f.color : fb.decoration;
    return getColorField(f);
}

bool transitionValuesDiffer(uint8_t id, uint8_t kind, const ComputedStyle& a, const ComputedStyle& b,
                            const FallbackColors& fb) {
    // Colours are compared as shown: an unset text colour whose fallback is red does not differ
    // from an explicit red, and no transition starts.
    if (kind == kAnimatedColor) return shownColor(a, id, fb) != shownColor(b, id, fb);
    return animatedValuesDiffer(id, kind, a, b);
}

// The properties that differ between two styles, for "all" entries; kept
// for the last (old, new, fallbacks) triple, compared byte for byte.
static_assert(std::is_trivially_copyable_v<ComputedStyle>);
// The styles are held as raw bytes, so pointers inside them are compared as addresses and never
// followed.
struct ChangeCache {
    alignas(ComputedStyle) unsigned char oldBytes[sizeof(ComputedStyle)];
    alignas(ComputedStyle) unsigned char newBytes[sizeof(ComputedStyle)];
    FallbackColors fallbacks;
    bool valid = false;
    uint8_t ids[64];
    uint8_t count = 0;
};
ChangeCache gChanges;

// The result can point into the shared cache. It holds until a later call refills that cache, so a
// loop over it must not call this again with other styles.
std::span<const uint8_t> changedProperties(const ComputedStyle& a, const ComputedStyle& b,
                                           const FallbackColors& fb) {
    ChangeCache& c = gChanges;
    if (c.valid && c.fallbacks == fb && std::memcmp(c.oldBytes, &a, sizeof a) == 0 &&
        std::memcmp(c.newBytes, &b, sizeof b) == 0)
        return {c.ids, c.count};
    // The early return below leaves the ids half filled, so the entry must already be marked
    // invalid.
    c.valid = false;
    c.count = 0;
    for (uint8_t id : allAnimatableProperties()) {
        if (!transitionValuesDiffer(id, animationValueKind(id), a, b, fb)) continue;
        // With more than 64 differences the full property list is returned uncached. That costs
        // time only, since startOrRetarget() drops properties that do not differ.
        if (c.count == sizeof c.ids) return allAnimatableProperties();
        c.ids[c.count++] = id;
    }
    std::memcpy(c.oldBytes, &a, sizeof a);
    std::memcpy(c.newBytes, &b, sizeof b);
    c.fallbacks = fb;
    c.valid = true;
    return {c.ids, c.count};
}

bool stylesEqual(const ComputedStyle& a, const ComputedStyle& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Holds references to the arguments of one startCSSTransitions() call and must not outlive it.
struct StartContext {
    QVWidget* widget;
    CSSTransitionStateRecord& state;
    uint8_t pseudo;
    const ComputedStyle& oldStyle;
    const ComputedStyle& newStyle;
    const FallbackColors& fallbacks;
};

// A found transition that runs into the value it started from is a
// reversal: the way back is shortened by how far the way there got.
// Answers the factor, 1 for no reversal, 0 or less to cancel.
double reversalFactor(const CSSTransitionAnimation& t) {
    // A first run turned back at progress 0.25 gives 0.25, so the way back takes a quarter of the
    // time. If that run is itself turned back at 0.4, the factor is 0.25 * 0.4 + 0.75 = 0.85. A
    // first run that has made no progress gives 0, which cancels.
    const double p = t.hasProgress ? t.lastProgress : 0.0;
    const double rf = t.reverseFactor;
    return std::min(std::fabs(rf * p + (1.0 - rf)), 1.0);
}

void setNumbers(const StartContext& c, CSSTransitionAnimation& t, bool existed, bool reversal, uint8_t id) {
    const float oldNumber = getNumberProperty(c.oldStyle, id), newNumber = getNumberProperty(c.newStyle, id);
    const uint8_t oldPct = getPercentFlag(c.oldStyle, id), newPct = getPercentFlag(c.newStyle, id);
    if (reversal) {
        // The old target is read before it is overwritten below. For 0 to 100 turned back at 40,
        // this stores 100, so a second turn towards 100 is again seen as a reversal.
        t.reverseFromNumber = t.lastTarget, t.reverseFromIsPercent = t.lastTargetIsPercent;
    } else if (!existed) {
        t.reverseFromNumber = oldNumber, t.reverseFromIsPercent = oldPct;
    } else if (numbersDiffer(t.lastTarget, newNumber) || t.lastTargetIsPercent != newPct) {
        // A new target midway makes the value shown now the one to reverse to. If the target is
        // unchanged, the earlier value stays.
        t.reverseFromNumber = t.currentNumber, t.reverseFromIsPercent = t.currentIsPercent;
    }
    // The target is remembered in the style's own unit, while toNumber may be converted below;
    // later styles are compared with the former.
    t.lastTarget = newNumber, t.lastTargetIsPercent = newPct;
    const float start = existed ? t.currentNumber : oldNumber;
    const uint8_t startPct = existed ? t.currentIsPercent : oldPct;
    t.toNumber = newNumber;
    t.currentIsPercent = startPct;
    t.currentNumber = t.fromNumber = start;
    if (startPct == newPct) return;
    // A percentage and a length cannot be blended directly, so the percentage side is turned into
    // a length. With a basis of 200, a start of 50% and a target of 30 run from 100 to 30.
    const float basis = percentBasisFor(c.widget, c.pseudo, id, c.newStyle);
    if (basis < 0) return;
    if (startPct) t.fromNumber = start * 0.01f * basis;
    if (newPct) t.toNumber = newNumber * 0.01f * basis;
    t.currentNumber = t.fromNumber;
    t.currentIsPercent = 0;
}

void setShadows(const StartContext& c, CSSTransitionAnimation& t, bool existed) {
    if (!t.shadows) t.shadows = newBlend();
    ShadowBlend& b = *t.shadows;
    if (existed) {
        // A running blend goes on from the shadows on display, so they must be saved before
        // current is reset below.
        std::copy(b.current, b.current + kMaxAnimatedShadows, b.from);
        b.fromCount = b.currentCount;
    } else {
        b.fromCount = copyBoxShadows(c.oldStyle, b.from);
    }
    b.toCount = copyBoxShadows(c.newStyle, b.to);
    // Until the first update, applyTo() shows current, so it has to equal the start.
    std::copy(b.from, b.from + kMaxAnimatedShadows, b.current);
    b.currentCount = b.fromCount;
}

void startTransition(const StartContext& c, CSSTransitionAnimation& t, const TransitionEntry& entry,
                     double factor) {
    const int32_t duration = std::max(entry.duration, 0);
    t.timing = entry.timing;
    int32_t curve = entry.timing.kind == kTimingEasing ? entry.timing.timingVariant : kTimingVariantLinear;
    double length = duration, delay = 0;
    // Without a duration, the delay becomes the length of a single jump-end step. With a delay of
    // 200 ms the old value holds for 200 ms and then the new one appears.
    if (duration == 0) {
        t.timing.kind = kTimingSteps, t.timing.jumpTerm = kJumpEnd, t.timing.stepCount = 1;
        length = entry.delay;
        curve = kTimingVariantLinear;
    } else {
        // A negative delay skips into the curve and shrinks with a reversal, while a positive one
        // is waited in full. With factor 0.5, a 400 ms duration and a -100 ms delay become 0.2 s
        // and -0.05 s.
        delay = entry.delay * 0.001 * (entry.delay < 0 ? factor : 1.0);
    }
    AnimationManager* m = animationManagerForWidget(c.widget);
    if (!m) {
        // Nothing would ever step it: the new value shows at once.
        c.state.cancel(c.pseudo, t.property);
        // The cancel has unlinked and aborted t, so it must not be touched after this.
        return;
    }
    t.manager = m;
    m->startAnimation(&t, curve, factor * length * 0.001, AnimationManager::kStartAfterDelay, delay);
}

// Brings one property to its new value: it leaves things alone, cancels, starts a transition or
// redirects the running one. A redirected object keeps its place in the state's list and goes on
// from its current value.
void startOrRetarget(const StartContext& c, uint8_t id, const TransitionEntry& entry) {
    const uint8_t kind = animationValueKind(id);
    if (layoutDrivenForOwnBox(c.widget, c.pseudo, id)) return;
    if (!transitionValuesDiffer(id, kind, c.oldStyle, c.newStyle, c.fallbacks)) return;
    const int32_t duration = std::max(entry.duration, 0);
    // The sum is taken in 64 bits so that large values cannot overflow. A duration of 200 with a
    // delay of -200 gives 0, leaving nothing to run.
    if (int64_t(duration) + entry.delay < 1) return c.state.cancel(c.pseudo, id);
    if (kind == kAnimatedShadows && (!boxShadowAnimatable(c.oldStyle) || !boxShadowAnimatable(c.newStyle)))
        return c.state.cancel(c.pseudo, id);
    const uint32_t oldColor = shownColor(c.oldStyle, id, c.fallbacks);
    const uint32_t newColor = shownColor(c.newStyle, id, c.fallbacks);
    const float newNumber = getNumberProperty(c.newStyle, id);
    const uint8_t newPct = getPercentFlag(c.newStyle, id);

    CSSTransitionAnimation* t = c.state.find(c.pseudo, id);
    const bool existed = t != nullptr;
    bool reversal = false;
    double factor = 1.0;
    if (t) {
        if (kind == kAnimatedColor) {
            // The target is already on display, so there is nothing left to animate.
            if (newColor == t->currentColor) return c.state.cancel(c.pseudo, id);
            reversal = newColor == t->reverseFromColor;
        } else if (kind == kAnimatedNumber) {
            if (newNumber == t->currentNumber && newPct == t->currentIsPercent)
                return c.state.cancel(c.pseudo, id);
            reversal = newNumber == t->reverseFromNumber && newPct == t->reverseFromIsPercent;
        }
        if (reversal) {
            // Must be read before reverseFactor is replaced below, as it builds on the factor of
            // the run being turned back.
            factor = reversalFactor(*t);
            // Written as a negation so that NaN cancels as well.
            if (!(factor > 0)) return c.state.cancel(c.pseudo, id);
        }
        // The object is off its manager's list while its fields change; startTransition()
        // registers it again.
        unlinkFromManager(t);
    } else {
        t = new CSSTransitionAnimation();
        t->owner = &c.state, t->property = id, t->kind = kind, t->pseudoElement = c.pseudo;
    }
    t->reverseFactor = float(factor);
    if (kind == kAnimatedColor) {
        // On a reversal the old target becomes the colour to reverse to, so this must come before
        // toColor is overwritten. Red to blue turned back to red stores blue here.
        t->reverseFromColor = reversal ? t->toColor : existed ? t->currentColor : oldColor;
        t->fromColor = existed ? t->currentColor : oldColor;
        t->toColor = newColor;
        t->currentColor = t->fromColor;
    } else if (kind == kAnimatedNumber) {
        setNumbers(c, *t, existed, reversal, id);
    } else if (kind == kAnimatedShadows) {
        setShadows(c, *t, existed);
    }
    // The comma keeps both assignments under the condition. Linking has to come before
    // startTransition(), whose cancel finds the object through this list.
    if (!existed) t->next = c.state.first, c.state.first = t;
    startTransition(c, *t, entry, factor);
}

// Tells whether the style's transition list still covers a property, by its own id, by "all", or
// by "transform" for one of its parts.
bool entriesKeep(const ComputedStyle& s, uint8_t id) {
    for (uint8_t i = 0; i < s.transitionCount; ++i) {
        const uint8_t p = s.transitions[i].property;
        if (p == id || p == kPropertyAll || (p == kPropTransform && isTransformPart(id))) return true;
    }
    return false;
}

} // namespace

// ---- helpers ----

bool layoutDrivenForOwnBox(const QVWidget* w, uint8_t pseudo, uint8_t id) {
    // Generated parts are exempt; the rules below concern only the widget's own box.
    if (pseudo != 0) return false;
    if ((id >= kPropMinWidth && id <= kPropMaxHeight) || id == kPropWidth || id == kPropHeight) return true;
    if (id < kPropTop || id > kPropBottom) return false;
    const ComputedStyle* base = w ? w->getComputedStyleForState(0) : nullptr;
    // Offsets can be animated only on a relatively positioned widget. Without a widget or base
    // style they count as driven by layout.
    return !base || base->position != kPositionRelative;
}

AnimationManager* animationManagerForWidget(const QVWidget* widget) {
    // An installed source is asked first; if it has no manager for the widget, the shared one is
    // used, which may be null too.
    if (widgetAnimationManagerSource)
        if (AnimationManager* m = widgetAnimationManagerSource(widget)) return m;
    return animationManagerIfAny();
}

void unlinkFromManager(AnimationObject* a) {
    jx::Link& link = *static_cast<jx::LinkOf<AnimationObject>*>(a);
    // An object in no list has a null list pointer, so unlinking twice does nothing.
    if (link.list) link.list->remove(&link);
}

// Answers the length that 100% stands for, in unscaled style units, or -1 when there is none.
float percentBasisFor(const QVWidget* w, uint8_t pseudo, uint8_t id, const ComputedStyle& style) {
    if (!w) return -1;
    float width = float(w->rect.width), height = float(w->rect.height);
    if (pseudo == 0) {
        const jx::EdgeInset b = w->getScaledBorderWidths();
        width += float(b.left + b.right), height += float(b.top + b.bottom);
    } else if (pseudo == 1 && style.position != kPositionAbsolute && style.position != kPositionFixed) {
        // A zero width fails the test at the end, so horizontal percentages of this part have no
        // basis unless it is absolute or fixed.
        width = 0;
    }
    float basis = -1;
    if (id >= 26 && id <= 29) {
        basis = pseudo == 0 ? std::min(width, height) : -1;
    } else if (id == kPropOriginX || id == kPropOriginY) {
        basis = pseudo == 0 ? (id == kPropOriginX ? width : height) : -1;
    } else if (id >= kPropTop && id <= kPropBottom) {
        const bool vertical = id == kPropTop || id == kPropBottom;
        if (pseudo != 0) {
            basis = vertical ? height : width;
        } else if (w->parent) {
            // The widget's own offsets are measured against the parent's content box; without a
            // parent the basis stays -1.
            const jx::Rect r = w->parent->getContentRect();
            basis = float(vertical ? r.height : r.width);
        }
    } else if (id == kPropWidth || id == kPropHeight) {
        basis = pseudo != 0 ? (id == kPropWidth ? width : height) : -1;
    }
    // Empty boxes are refused here along with the unset -1.
    if (!(basis > 0)) return -1;
    // Widget rectangles are in scaled pixels but style lengths are not: 300 pixels at scale 1.5
    // give a basis of 200.
    return basis / w->scale;
}

// ---- the state ----

bool CSSTransitionStateRecord::hasStateVariant(uint8_t part) const {
    for (const CSSTransitionAnimation* t = first; t; t = t->next)
        if (t->pseudoElement == part) return true;
    return false;
}

// Lays the current values over a style. Those of other parts are passed over.
void CSSTransitionStateRecord::applyTo(ComputedStyle& style, uint8_t part) const {
    for (const CSSTransitionAnimation* t = first; t; t = t->next) {
        if (t->pseudoElement != part) continue;
        if (t->kind == kAnimatedColor) {
            setColorProperty(style, t->property, t->currentColor);
        } else if (t->kind == kAnimatedNumber) {
            setNumberProperty(style, t->property, t->currentNumber);
            // The flag goes with the number, since a transition may run in lengths where the style
            // has a percentage.
            setPercentFlag(style, t->property, t->currentIsPercent);
        } else if (t->kind == kAnimatedShadows && t->shadows) {
            // The style borrows the blend's array. It must not be used after the transition is
            // gone, and its contents change with each update.
            style.boxShadows = t->shadows->current;
            style.boxShadowCount = t->shadows->currentCount;
        }
    }
}

CSSTransitionAnimation* CSSTransitionStateRecord::find(uint8_t part, uint8_t property) const {
    for (CSSTransitionAnimation* t = first; t; t = t->next)
        if (t->pseudoElement == part && t->property == property) return t;
    return nullptr;
}

void CSSTransitionStateRecord::unlink(CSSTransitionAnimation* t) {
    // Walking the addresses of the links lets the first element be removed like any other.
    for (CSSTransitionAnimation** at = &first; *at; at = &(*at)->next)
        if (*at == t) {
            *at = t->next;
            t->next = nullptr;
            // Unlinking does not free the object. Clearing the owner keeps its stop handler and
            // destructor from reaching back into this list.
            t->owner = nullptr;
            return;
        }
}

void CSSTransitionStateRecord::cancel(uint8_t part, uint8_t property) {
    CSSTransitionAnimation* t = find(part, property);
    if (!t) return;
    // Unlinking first makes onAnimationStop() return at its owner check if the abort calls it.
    unlink(t);
    AnimationManager::abortAnywhere(t);
    // With the owner cleared, the object can no longer reach the widget, so a font size has to ask
    // for its restyle here.
    if (property == kPropFontSize && widget) widget->invalidateStyle();
}

void CSSTransitionStateRecord::cancelPart(uint8_t part) {
    CSSTransitionAnimation* t = first;
    while (t) {
        // Read in advance, because cancel() clears the link.
        CSSTransitionAnimation* next = t->next;
        if (t->pseudoElement == part) cancel(part, t->property);
        t = next;
    }
}

void CSSTransitionStateRecord::stopAll() {
    // Taking the head anew each round holds up even if an abort changes the list, and unlinking it
    // first ensures progress.
    while (CSSTransitionAnimation* t = first) {
        unlink(t);
        AnimationManager::abortAnywhere(t);
    }
}

// ---- the animation object ----

void* CSSTransitionAnimation::operator new(size_t size) {
    return takeFrom(gPools.transitions, gPools.freeTransitions, gPools.heapTransitions, size);
}
void CSSTransitionAnimation::operator delete(void* memory) {
    if (memory) giveTo(gPools.transitions, gPools.freeTransitions, memory);
}

CSSTransitionAnimation::~CSSTransitionAnimation() {
    // If the object is destroyed while still listed, this keeps the state from holding a dangling
    // pointer.
    if (owner) owner->unlink(this);
    deleteBlend(shadows);
}

void CSSTransitionAnimation::onAnimationUpdate(double x) {
    const bool delayed = manager && manager->now() < startTime();
    // The delay needs its own case: a step-start timing answers 1 even at x = 0 and would show the
    // end value too early.
    const double b = delayed ? 0.0 : evaluateTransitionTiming(timing, x);
    // Between two steps the progress stays the same, so no redraw is asked for. The first update
    // gets through regardless.
    if (hasProgress && (b == lastProgress || std::isnan(b) || std::isnan(lastProgress))) return;
    hasProgress = 1;
    lastProgress = b;
    if (kind == kAnimatedColor) {
        interpolateColor(currentColor, fromColor, toColor, b);
    } else if (kind == kAnimatedNumber) {
        // From 10 to 30 at 0.25 gives 15. A cubic curve can leave 0..1, and the value then
        // overshoots its ends.
        currentNumber = float(double(fromNumber) + b * (double(toNumber) - double(fromNumber)));
    } else if (kind == kAnimatedShadows && shadows) {
        shadows->interpolate(b);
    }
    invalidateFor(owner ? owner->widget : nullptr, property);
}

void CSSTransitionAnimation::onAnimationStop(bool) {
    if (!owner) return;
    // Must come before unlink(), which clears the owner. Once unlinked, applyTo() no longer covers
    // the style's own value.
    if (owner->widget) owner->widget->invalidate();
    owner->unlink(this);
}

// ---- starting ----

TransitionStateStore& transitionStateStore() {
    static TransitionStateStore store;
    return store;
}

TransitionPoolCounts transitionPoolCounts() {
    return {gPools.freeTransitions, gPools.freeBlends, gPools.heapTransitions, gPools.heapBlends};
}

// Runs when a widget or one of its parts moves from one computed style to another. It first
// cancels transitions that the new style no longer lists, then walks the new entries and lets
// startOrRetarget() decide for each property.
void startCSSTransitions(QVWidget* widget, const ComputedStyle* oldStyle, const ComputedStyle* newStyle,
                         uint8_t pseudo, const FallbackColors& fallbacks) {
    if (!widget || !oldStyle || !newStyle) return;
    auto* existing = static_cast<CSSTransitionStateRecord*>(widget->getTransitionState());
    if (newStyle->transitionCount == 0 || !newStyle->transitions) {
        // A style without transitions also ends those still running for this part.
        if (existing) existing->cancelPart(pseudo);
        return;
    }
    if (existing) {
        CSSTransitionAnimation* t = existing->first;
        while (t) {
            CSSTransitionAnimation* next = t->next;
            if (t->pseudoElement == pseudo && !entriesKeep(*newStyle, t->property))
                existing->cancel(pseudo, t->property);
            t = next;
        }
    }
    // The record is created only here, so a widget whose styles list no transitions never gets one
    // through this call.
    auto* state = static_cast<CSSTransitionStateRecord*>(widget->getOrCreateTransitionState());
    if (!state) return;
    const StartContext c{widget, *state, pseudo, *oldStyle, *newStyle, fallbacks};
    // Entries are taken in order. With "all" followed by a colour entry, the second restarts what
    // the first began, so the later timing wins.
    for (uint8_t i = 0; i < newStyle->transitionCount; ++i) {
        const TransitionEntry& e = newStyle->transitions[i];
        if (e.property == kPropertyAll) {
            if (stylesEqual(*oldStyle, *newStyle)) continue;
            for (uint8_t id : changedProperties(*oldStyle, *newStyle, fallbacks)) startOrRetarget(c, id, e);
        } else if (e.property == kPropTransform) {
            for (uint8_t id : kTransformParts) startOrRetarget(c, id, e);
        } else if (isAnimatableProperty(e.property)) {
            startOrRetarget(c, e.property, e);
        }
    }
}

// Must run before widgets can have transitions: it sets both the store for their state and the
// starter called on a style change.
void installCSSTransitions() {
    CSSTransitionStateStore::installed() = &transitionStateStore();
    installedTransitionStarter = [](QVWidget* w, const ComputedStyle* o, const ComputedStyle* n, uint8_t part,
                                    uint32_t text, uint32_t icon, uint32_t decoration) {
        startCSSTransitions(w, o, n, part, FallbackColors{text, icon, decoration});
    };
}

} // namespace qv::css
