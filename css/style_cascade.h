#pragma once
// The cascade's per-context state: the record and node stores, the
// sharing table and the fallback node.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "css/computed_style.h"
#include "css/style_engine.h"

namespace qv::css {

class EngineStyleContext;
class EngineVariantSet;

// What makes two elements' matches equal: the parent element, type, id,
// classes and the structural facts the rules can see.
struct SharingKey {
    const void* parent = nullptr;
    uint32_t type = 0, id = 0;
    uint32_t classes[8] = {};
    uint32_t position = 0;
    friend bool operator==(const SharingKey&, const SharingKey&) = default;
};
struct SharingKeyHash {
    size_t operator()(const SharingKey& k) const;
};

struct CascadeState {
    static constexpr uint32_t kMaxHandles = 65535;
    std::vector<std::unique_ptr<ComputedStyle>> freeRecords;
    std::vector<std::unique_ptr<EngineVariantSet>> freeNodes;
    uint32_t liveRecords = 0, liveNodes = 0;
    std::unordered_map<SharingKey, EngineVariantSet*, SharingKeyHash> sharing;
    std::unique_ptr<ComputedStyle> fallbackRecord;
    std::unique_ptr<EngineVariantSet> fallbackNode;
    // Scratch of the element update.
    std::vector<MatchedRule> matched;
    std::vector<const MatchedRule*> own, before, after;
    ~CascadeState();
};

std::unique_ptr<CascadeState> makeCascadeState();
// Empties the sharing table, giving back the references it held.
void dropSharedNodes(EngineStyleContext& context, CascadeState& state);

} // namespace qv::css
