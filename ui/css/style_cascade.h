#pragma once
// The cascade's per-context state: the record and node stores, the
// sharing table and the fallback node.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/css/engine_variant_set.h"
#include "ui/css/handle_store.h"
#include "ui/css/id_hash_map.h"
#include "ui/css/style_engine.h"
#include "ui/style/computed_style.h"

namespace qv::css {

class EngineStyleContext;
class EngineVariantSet;

struct CascadeState {
    // The computed styles and the style nodes of the context, 256 slots
    // each from the start.
    HandleStore<ComputedStyle> styleRecords{HandleStore<ComputedStyle>::kFirstSegment};
    HandleStore<EngineVariantSet> styleNodes{HandleStore<EngineVariantSet>::kFirstSegment};
    // Nodes by sharing key: elements with equal keys match the same rules
    // under the same ancestors and siblings.
    std::unordered_map<uint64_t, EngineVariantSet*> sharing;
    // Keys whose styles used an inherited current colour (filter bits of
    // key & 63, then the set).
    uint64_t colourDependentFilter = 0;
    IdHashMap<uint64_t, uint8_t> colourDependent;
    // The current colour tracking of the element being cascaded: whether
    // an inherited colour was used, which, and whether two differed.
    bool usedInheritedColour = false;
    bool inheritedColoursDiffer = false;
    uint32_t inheritedColour = 0;
    // The sibling scan cache: the parent, the index and the name bits of
    // the previous siblings of the last walk.
    const CssNode* scanParent = nullptr;
    const CssNode* scanNode = nullptr;
    uint32_t scanIndex = 0;
    uint64_t scanBits = 0;
    std::unique_ptr<ComputedStyle> fallbackRecord;
    std::unique_ptr<EngineVariantSet> fallbackNode;
    // Scratch of the element update.
    std::vector<MatchedRule> matched;
    std::vector<const MatchedRule*> own, before, after;
    ~CascadeState();
};

std::unique_ptr<CascadeState> makeCascadeState();
// Empties the sharing table and the colour-dependent key set; with
// `release`, the nodes the table held lose their shared mark and the
// table's reference (shutdown empties the stores whole instead).
void dropSharedNodes(EngineStyleContext& context, CascadeState& state, bool release = true);
// Records an inherited current colour the cascade used.
void noteInheritedColour(CascadeState& state, uint32_t colour);

} // namespace qv::css
