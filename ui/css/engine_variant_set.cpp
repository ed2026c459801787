// Variant sets: relevant state bits, the slots and the variant analysis.
#include "ui/css/engine_variant_set.h"

#include <atomic>
#include <bit>

#include "base/logger.h"
#include "base/process_services.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

// Holds one computed style for each combination of the state bits an element reacts to, and sums
// up how those styles differ. setRelevantStateBits() sizes the table and must come first,
// setVariant() fills it, and analyzeVariants() then compares the variants with variant 0 and
// condenses the result into marks. The first four variants are stored inline; the others live in
// slots borrowed from the style context, to which releaseExtension() returns them. The sets for
// before and after are analysed along with their owner.
EngineVariantSet::EngineVariantSet(EngineStyleContext* owner) : context(owner) {
    if (owner) images = owner->imageTable();
}

namespace {

// exchange() lets just the first caller log, so the warning appears once per process, whatever the
// number of widgets or threads.
std::atomic<bool> gTooManyStatesWarned{false};
// parent-focused, parent-pressed, parent-selected, parent-active and
// parent-hovered.
constexpr uint32_t kParentStateBits = 0xA848u;

bool transitionsTouchFont(const ComputedStyle& s) {
    for (uint8_t i = 0; i < s.transitionCount; ++i)
        if (s.transitions[i].property == 52 || s.transitions[i].property == kPropertyAll) return true;
    return false;
}

// A missing sheet or name counts as no. The index checks end the search at the end of the arrays
// rather than reading past them.
bool keyframesSetFontSize(uint32_t name, const StyleSheet* sheet) {
    if (!sheet) return false;
    const KeyframesEntry* k = sheet->findKeyframes(name);
    if (!k) return false;
    for (uint32_t i = 0; i < k->keyframeCount; ++i) {
        const size_t f = size_t(k->firstKeyframe) + i;
        if (f >= sheet->keyframes.size()) return false;
        const KeyframeRecord& r = sheet->keyframes[f];
        for (uint32_t d = 0; d < r.declarationCount; ++d) {
            const size_t at = size_t(r.firstDeclaration) + d;
            if (at >= sheet->declarations.size()) break;
            if (sheet->declarations[at].property == 52) return true;
        }
    }
    return false;
}

bool animationsTouchFont(const ComputedStyle& s, const EngineStyleContext* owner) {
    for (uint8_t i = 0; i < s.animationCount; ++i) {
        const uint32_t name = s.animations[i].name;
        if (!name) continue;
        // The style's own animation sheet decides first. If it lacks the name, the context's
        // sheets are searched from last to first, and the first one that defines the name settles
        // it; same-named keyframes in earlier sheets are not looked at.
        if (s.animationSheet && s.animationSheet->findKeyframes(name)) {
            if (keyframesSetFontSize(name, s.animationSheet)) return true;
            continue;
        }
        if (!owner) continue;
        const auto& list = owner->sheetList();
        for (size_t k = list.size(); k-- > 0;)
            if (list[k].sheet && list[k].sheet->findKeyframes(name)) {
                if (keyframesSetFontSize(name, list[k].sheet)) return true;
                break;
            }
    }
    return false;
}

// Callers pass the address of one field to compare several that follow it. This relies on those
// fields being adjacent floats in ComputedStyle, so moving one there would break the comparison
// without any compile error.
bool sameFloats(const float* a, const float* b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool textMetricsDiffer(const ComputedStyle& a, const ComputedStyle& b) {
    return a.letterSpacing != b.letterSpacing || a.wordSpacing != b.wordSpacing ||
           a.lineHeight != b.lineHeight || a.textIndent != b.textIndent ||
           a.textTransform != b.textTransform || a.fontFeatures != b.fontFeatures ||
           a.fontFeatureCount != b.fontFeatureCount || a.letterSpacingSet != b.letterSpacingSet ||
           a.wordSpacingSet != b.wordSpacingSet || a.lineHeightSet != b.lineHeightSet ||
           a.textTransformSet != b.textTransformSet;
}

// Kept apart from layoutDiffers() because a size difference also sets a flag of its own.
bool sizesDiffer(const ComputedStyle& a, const ComputedStyle& b) {
    return a.prefWidth != b.prefWidth || a.prefHeight != b.prefHeight ||
           !sameFloats(&a.minWidth, &b.minWidth, 4) || a.rowGap != b.rowGap || a.columnGap != b.columnGap ||
           a.rowGapSet != b.rowGapSet || a.columnGapSet != b.columnGapSet || a.boxSizing != b.boxSizing;
}

bool layoutDiffers(const ComputedStyle& a, const ComputedStyle& b) {
    return !sameFloats(&a.paddingLeft, &b.paddingLeft, 8) ||
           !sameFloats(&a.borderTopWidth, &b.borderTopWidth, 4) || sizesDiffer(a, b) ||
           textMetricsDiffer(a, b) || a.textAlign != b.textAlign;
}

// The width that counts for layout: a fixed width on generated content that stays in the flow. An
// absolute box 12 wide counts as 0, so showing or hiding it is no layout change.
float effectiveBeforeWidth(const ComputedStyle& s) {
    const bool placed = s.position == kKwAbsolute || s.position == kKwFixed;
    return (s.hasContent && s.prefWidth >= 0 && !s.widthIsPercent && !placed) ? s.prefWidth : 0;
}

} // namespace

void EngineVariantSet::setRelevantStateBits(uint32_t bits) {
    relevantMask = bits;
    bitCount = 0;
    dependentStateBits = 0;
    // The check is on the full mask, as bitCount never goes above the limit.
    if (std::popcount(bits) > int(kMaxRelevantBits) && !gTooManyStatesWarned.exchange(true))
        threadLogger().warning(jx::StringView(
            "CSS: a widget matches more state pseudo-classes than the per-element variant limit "
            "(kMaxRelevantBits); excess states will share styling. Reduce distinct state selectors on the "
            "widget, or raise the limit."));
    // Gathers the bit numbers from the lowest up, so the highest ones are dropped when there are
    // too many. Bits 1 and 3 give bitNumbers 1, 3 and four variants; a third bit gives eight, four
    // of them in slots.
    for (uint8_t bit = 0; bit < 32 && bitCount < kMaxRelevantBits; ++bit)
        if (bits >> bit & 1u) bitNumbers[bitCount++] = bit;
    variantCount = uint8_t(1u << bitCount);
    // The old slots were sized for the previous count, so they go back before new ones are
    // requested.
    releaseExtension(context);
    if (variantCount > 4) {
        slots_ = context ? context->allocVariantSlots(size_t(variantCount) - 4) : nullptr;
        // Without slots only the four inline variants remain, which two bits can address. The
        // higher bits then no longer select a style.
        if (!slots_) {
            bitCount = 2;
            variantCount = 4;
        }
    }
    extension = slots_;
}

void EngineVariantSet::setVariant(uint32_t index, const ComputedStyle* style) {
    if (index >= 16) return;
    if (index < 4) {
        variants[index] = style;
        return;
    }
    // An index beyond the current count is ignored, so nothing is written past the allocated
    // slots.
    if (slots_ && index < variantCount) slots_[index - 4] = style;
}

const ComputedStyle* EngineVariantSet::variantAt(uint32_t index) const {
    if (index < 4) return variants[index];
    return (slots_ && index < variantCount) ? slots_[index - 4] : nullptr;
}

// The slots belong to the context that allocated them, so that same context must be passed in.
// Calling this again is harmless, since the pointer is cleared.
void EngineVariantSet::releaseExtension(EngineStyleContext* owner) {
    if (!slots_) return;
    if (owner) owner->freeVariantSlots(slots_);
    slots_ = nullptr;
    extension = nullptr;
}

// Starts over from the kShared flags, so it can be repeated after the variants change. isPseudo
// marks the nested call for a before or after set, which leaves out the box comparisons.
void EngineVariantSet::analyzeVariants(EngineStyleContext* owner, bool isPseudo) {
    diffFlags &= kShared;
    fontDiffers = fontSizeAnimated = false;
    pseudoStateBits = 0;
    const ComputedStyle* base = variants[0];
    for (uint32_t k = 0; k < variantCount; ++k) {
        const ComputedStyle* s = variantAt(k);
        if (!s) continue;
        if (s->transitionCount) diffFlags |= kDiffTransitions;
        if (s->animationCount) diffFlags |= kDiffAnimations;
        // Variants that share one style object with the base cannot differ, so they are skipped.
        // Without a base, only transitions and animations are collected.
        if (k > 0 && base && s != base) {
            if (!isPseudo) {
                // Testing the flag first saves the comparison once a difference is known.
                if (!(diffFlags & kDiffLayout) && layoutDiffers(*s, *base)) diffFlags |= kDiffLayout;
                if (!(diffFlags & kDiffMargins) && !sameFloats(&s->marginLeft, &base->marginLeft, 4))
                    diffFlags |= kDiffMargins;
                if (!(diffFlags & kDiffBorderWidths) &&
                    !sameFloats(&s->borderTopWidth, &base->borderTopWidth, 4))
                    diffFlags |= kDiffBorderWidths;
                if (!(diffFlags & kDiffSizes) && sizesDiffer(*s, *base)) diffFlags |= kDiffSizes;
            }
            if (s->fontBits != base->fontBits || s->fontFamily != base->fontFamily) fontDiffers = true;
            if (textMetricsDiffer(*s, *base)) diffFlags |= kDiffTextMetrics;
        }
        if (!fontSizeAnimated && (transitionsTouchFont(*s) || animationsTouchFont(*s, owner)))
            fontSizeAnimated = true;
    }
    // Merges what the pseudo-element sets found. Their nested analysis must run first, because the
    // flags read below are its results.
    for (EngineVariantSet* pseudo : {beforeSet, afterSet}) {
        if (!pseudo) continue;
        pseudo->analyzeVariants(owner, true);
        diffFlags |= pseudo->diffFlags & (kDiffTransitions | kDiffAnimations | kDiffTextMetrics);
        fontSizeAnimated |= pseudo->fontSizeAnimated;
        fontDiffers |= pseudo->fontDiffers;
        // Box differences are not examined inside a pseudo set, so the width of the before content
        // is compared here. If it is 0 in the base and 12 in another variant, the owner's layout
        // depends on state.
        if (pseudo == beforeSet && !(diffFlags & kDiffLayout) && pseudo->variants[0]) {
            const float w = effectiveBeforeWidth(*pseudo->variants[0]);
            for (uint32_t k = 1; k < pseudo->variantCount; ++k)
                if (const ComputedStyle* v = pseudo->variantAt(k); v && effectiveBeforeWidth(*v) != w)
                    diffFlags |= kDiffLayout;
        }
        // Kept separate from relevantMask, because these bits do not select among this set's own
        // variants.
        pseudoStateBits |= pseudo->relevantMask;
        foreignStateBits |= pseudo->foreignStateBits;
    }
    // The summary marks the widget core reads.
    marks = 0;
    if (diffFlags & kDiffTransitions) marks |= kHasTransitions;
    if (diffFlags & kDiffAnimations) marks |= kHasAnimations;
    if (diffFlags & kDiffLayout) marks |= kLayoutStateDependent;
    if (diffFlags & kDiffMargins) marks |= kHasMargins;
    if (diffFlags & kDiffBorderWidths) marks |= kHasBorderWidths;
    // A widget whose own styles ignore state still depends on it when one of its pseudo-elements
    // does.
    if (relevantMask || pseudoStateBits) marks |= kStateDependent;
    // Parent-state bits come from the ancestors' states at paint time.
    parentStateMask = (relevantMask | pseudoStateBits) & kParentStateBits;
    before = beforeSet;
    after = afterSet;
}

} // namespace qv::css
