#pragma once
// The contextual-alternates match graph: an automaton of match nodes (the
// branching points, reading one glyph) and match states (where a rule has
// got to, with its result at the rule's end). From a glyph position the
// graph is walked forward over the input and lookahead glyphs and then
// backward over the backtrack glyphs. This file holds the data model, the
// glyph items a transition consumes, and the steps that lay one rule into
// the graph; match_graph_union.cpp merges start nodes into one per lookup.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/small_vector.h"
#include "ui/text/gsub/gsub_reader.h"

namespace qv {

// A single glyph, or the half-open range [first, end) (which cannot end at
// 65536: a source range ending at 0xFFFF becomes [first, 0xFFFF) and the
// single 0xFFFF).
struct GlyphItem {
    uint16_t first = 0;
    uint16_t end = 0; // range items only
    uint8_t isRange = 0;

    static GlyphItem single(uint16_t g) { return {g, 0, 0}; }
    // [first, end) with end <= 0xFFFF: a single item when it holds one glyph.
    static GlyphItem span(uint32_t first, uint32_t end) {
        return end == first + 1 ? single(uint16_t(first)) : GlyphItem{uint16_t(first), uint16_t(end), 1};
    }
    uint32_t last() const { return isRange ? uint32_t(end) - 1 : first; }
    bool contains(uint32_t g) const { return isRange ? g >= first && g < end : g == first; }
};

// Appends the items of the inclusive source range [first, last].
void appendSourceRange(std::vector<GlyphItem>& items, uint16_t first, uint16_t last);

// An item with the coverage index it stands for (meaningful for singles).
struct IndexedItem {
    GlyphItem item;
    uint32_t index = 0;
};

struct ItemRun {
    GlyphItem item;
    uint16_t value = 0;
    uint8_t hasValue = 0;
};

struct StepOutput {
    uint16_t glyph = 0; // the replacement, when hasSubstitute is set
    uint8_t hasSubstitute = 0;
};

struct MatchInfo {
    std::vector<StepOutput> outputs; // one per input position
    int32_t inputLength = 0;
    int32_t subtableOrdinal = 0;
    int32_t ruleOrdinal = 0;
    int32_t backtrackStart = 0; // minus the backtrack glyph count
    int32_t forwardEnd = 0;     // input plus lookahead glyph count

    // Earlier subtable first, then earlier rule; a tie is not better.
    bool betterThan(const MatchInfo& other) const {
        return subtableOrdinal < other.subtableOrdinal ||
               (subtableOrdinal == other.subtableOrdinal && ruleOrdinal < other.ruleOrdinal);
    }
};

struct SingleTransition {
    uint16_t glyph;
    uint32_t target;
};
struct RangeTransition {
    uint16_t first, end; // [first, end)
    uint32_t target;
};

struct MatchNode {
    jx::SmallVector<SingleTransition, 8> singles; // sorted by glyph, each glyph once
    std::vector<RangeTransition> ranges;          // insertion order

    void setSingle(uint16_t glyph, uint32_t state);
    // The target of a single transition, or -1.
    int64_t singleTarget(uint16_t glyph) const;
    // A transition of an item: a range is appended, a single set.
    void addTransition(const GlyphItem& item, uint32_t state);
};

struct MatchState {
    std::optional<MatchInfo> match;
    int32_t forwardNode = -1;
    int32_t backwardNode = -1;
};

// Nodes and states in chunks that double in size, so an element never moves
// once created and ids (creation order) stay valid while the graph grows.
template <class T, uint32_t First> class ChunkedStore {
public:
    uint64_t size() const { return count_; }
    uint32_t add() {
        const uint32_t id = uint32_t(count_);
        uint32_t chunk = 0, offset = 0;
        locate(id, chunk, offset);
        if (!chunks_[chunk]) chunks_[chunk].reset(new T[chunkSize(chunk)]);
        ++count_;
        return id;
    }
    T& operator[](uint32_t id) {
        uint32_t chunk = 0, offset = 0;
        locate(id, chunk, offset);
        return chunks_[chunk][offset];
    }

private:
    static uint64_t chunkSize(uint32_t chunk) { return chunk == 0 ? First : uint64_t(First) << (chunk - 1); }
    static void locate(uint32_t id, uint32_t& chunk, uint32_t& offset) {
        if (id < First) {
            chunk = 0, offset = id;
            return;
        }
        const uint32_t q = id / First; // >= 1
        chunk = 32 - uint32_t(__builtin_clz(q));
        offset = id - (First << (chunk - 1));
    }
    std::unique_ptr<T[]> chunks_[32];
    uint64_t count_ = 0;
};

constexpr uint64_t kMatchGraphLimit = 0x100000;
// The work a compile may lay into one graph: nodes, states, transitions and
// copied step outputs together. Past this or the size limit the graph stops
// growing; what it holds stays usable.
constexpr uint64_t kMatchGraphWorkLimit = 0x1000000;
constexpr int32_t kMatchGraphDepth = 512;

class MatchGraph {
public:
    uint32_t newState() {
        ++work_;
        return states_.add();
    }
    uint32_t newNode() {
        ++work_;
        return nodes_.add();
    }
    MatchState& state(uint32_t id) { return states_[id]; }
    MatchNode& node(uint32_t id) { return nodes_[id]; }
    uint64_t stateCount() const { return states_.size(); }
    uint64_t nodeCount() const { return nodes_.size(); }
    // Counts work about to be done; false once the work limit is passed.
    bool charge(uint64_t units) {
        work_ += units;
        return !spent();
    }
    uint64_t work() const { return work_; }
    // The work limit is passed: nothing more is laid into the graph.
    bool spent() const { return work_ > kMatchGraphWorkLimit; }
    // Nodes and states together have reached the size limit, or the work limit
    // is passed.
    bool full() const { return nodeCount() + stateCount() >= kMatchGraphLimit || spent(); }

    int32_t depth = 0; // nesting of merges and copies

private:
    ChunkedStore<MatchState, 512> states_;
    ChunkedStore<MatchNode, 256> nodes_;
    uint64_t work_ = 0;
};

// Items of a coverage with their coverage index. With perGlyph every glyph
// of a format 2 range record is a single item with its own index.
std::vector<IndexedItem> coverageItems(const Coverage& coverage, bool perGlyph);
std::vector<GlyphItem> classItems(const ClassDef& classes, uint16_t value);
std::vector<GlyphItem> coverageGlyphItems(const Coverage& coverage);
// An item split into runs of equal class (or substitute); glyphs without
// one form runs without value.
std::vector<ItemRun> splitByClass(const ClassDef& classes, const GlyphItem& item);
std::vector<ItemRun> splitBySubstitute(const SingleSubst& subst, const GlyphItem& item);

// Where a rule has got to: a state and the step outputs collected so far.
struct FrontierEntry {
    uint32_t state;
    std::vector<StepOutput> outputs;
};
using Frontier = std::vector<FrontierEntry>;

// One input glyph (or range) from node at a position, with the single
// substitution the rule's lookups give it; appends {state, output} pairs.
void addInputStep(MatchGraph& graph, uint32_t node, const std::vector<SequenceLookup>& ruleLookups,
                  const std::vector<GsubLookup>& lookups, uint32_t position, const GlyphItem& item,
                  std::vector<std::pair<uint32_t, StepOutput>>& results);
void stepInput(MatchGraph& graph, Frontier& frontier, const std::vector<GlyphItem>& items, uint32_t position,
               const std::vector<SequenceLookup>& ruleLookups, const std::vector<GsubLookup>& lookups);
void stepForward(MatchGraph& graph, Frontier& frontier, const std::vector<GlyphItem>& items);
void stepBackward(MatchGraph& graph, Frontier& frontier, const std::vector<GlyphItem>& items);
// Every frontier state gets the rule's match with its own outputs.
void finishRule(MatchGraph& graph, const Frontier& frontier, const MatchInfo& info);

// The union of start nodes into a new node (match_graph_union.cpp).
uint32_t unionNodes(MatchGraph& graph, const std::vector<uint32_t>& startNodes);
using MergeVisited = std::unordered_set<uint64_t>;
void mergeNodes(MatchGraph& graph, uint32_t a, uint32_t b, MergeVisited& visited);
void mergeStates(MatchGraph& graph, uint32_t a, uint32_t b, MergeVisited& visited);
using CloneMemo = std::unordered_map<uint32_t, uint32_t>;
uint32_t cloneState(MatchGraph& graph, uint32_t s, CloneMemo& memo);
uint32_t cloneNode(MatchGraph& graph, uint32_t n, CloneMemo& memo);
// A copy through this thread's memo, emptied first.
uint32_t freshCopy(MatchGraph& graph, uint32_t s);

struct ItemSplit {
    std::vector<GlyphItem> onlyFirst, onlySecond;
    std::optional<GlyphItem> common;
};
ItemSplit splitItems(const GlyphItem& a, const GlyphItem& b);
ItemSplit splitItemByGlyph(uint16_t glyph, const GlyphItem& range);

} // namespace qv
