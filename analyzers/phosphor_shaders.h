#pragma once
// The phosphor layer's program texts for one renderer kind: decay, beam,
// composite, brightest pixel (compute), bloom, persistence blur and screen.
#include <cstdint>

namespace qv {

enum PhosphorSource : int32_t {
    kPhosphorDecay = 0,
    kPhosphorBeam = 1,
    kPhosphorComposite = 2,
    kPhosphorBrightest = 3,
    kPhosphorBloom = 4,
    kPhosphorPersistBlur = 5,
    kPhosphorScreen = 6,
    kPhosphorSourceCount = 7
};

// The seven texts of a renderer kind, or null when the kind has none
// (only the GL renderer, kind 4, has a table).
const char* const* phosphorSources(int32_t rendererKind);

} // namespace qv
