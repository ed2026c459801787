#pragma once
// The engine's style node: the variant set of one element (or of one of
// its pseudo-elements) with the records it holds, its relevant state bits
// and the analysis the widget core reads as summary marks.
#include <cstdint>

#include "ui/style/style_variant_set.h"

namespace qv::css {

class EngineStyleContext;

class EngineVariantSet : public StyleVariantSet {
public:
    // Difference flags of the analysis.
    enum : uint8_t {
        kDiffTransitions = 0x01,
        kDiffAnimations = 0x02,
        kDiffLayout = 0x04,
        kDiffMargins = 0x08,
        kDiffTextMetrics = 0x10,
        kDiffSizes = 0x20,
        kShared = 0x40,
        kDiffBorderWidths = 0x80,
    };
    static constexpr uint32_t kMaxRelevantBits = 4;

    EngineVariantSet() = default;
    explicit EngineVariantSet(EngineStyleContext* owner);

    // Keeps the bits, takes the lowest four as variant bits and sizes the
    // extension (two bits and four variants without an owning context).
    void setRelevantStateBits(uint32_t bits);
    void setVariant(uint32_t index, const ComputedStyle* style);
    const ComputedStyle* variantAt(uint32_t index) const;
    void releaseExtension(EngineStyleContext* owner);
    // The difference flags, font flags and the pseudo-element sets' bits,
    // and the widget core's summary marks from them.
    void analyzeVariants(EngineStyleContext* owner, bool isPseudo);

    EngineStyleContext* context = nullptr;
    uint32_t pseudoStateBits = 0;
    uint32_t foreignStateBits = 0;
    uint32_t dependentStateBits = 0;
    uint8_t variantCount = 1;
    uint8_t diffFlags = 0;
    bool fontDiffers = false;
    bool fontSizeAnimated = false;
    int32_t refCount = 0;
    // The node's handle in its context's node store (0xFFFF: none).
    uint16_t handle = 0xFFFF;
    uint32_t creationGeneration = 0;
    // The element's chain state when the node was made.
    uint32_t chainState = 0;
    EngineVariantSet* beforeSet = nullptr;
    EngineVariantSet* afterSet = nullptr;

private:
    const ComputedStyle** slots_ = nullptr;
};

} // namespace qv::css
