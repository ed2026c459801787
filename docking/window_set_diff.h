#pragma once
// Comparing window sets: an ordered tree edit distance (Zhang and Shasha)
// between two subtrees, node by node, and between the side strips around
// two content layouts, strip by strip, each with its edit script. Costs
// come from per-node weights: a window costs about 100, a container about
// the windows that would have to move out of it, and sibling positions
// and the registration order of window types only break ties.
#include <cstdint>
#include <vector>

#include "base/data_tree.h"
#include "docking/window_set.h"

namespace qv {

class WindowTypeRegistry;

constexpr double kDiffNever = 1e30;

struct NodeWeights {
    double cost = 0;
    double windowWeight = 0;
    double windowWeightLessMax = 0;
    double descendantCost = 0;
    double positionTerm = 0;
};

// Weights of every node of the set, indexed by handle.
void computeNodeWeights(std::vector<NodeWeights>& weights, const WindowSet& set, bool ignorePositions,
                        const WindowTypeRegistry& registry);

struct WindowSetRef {
    const WindowSet* set = nullptr;
    uint16_t handle = WindowSet::kNone;
    friend bool operator==(const WindowSetRef&, const WindowSetRef&) = default;
};

enum DiffOp : uint8_t { kDiffDelete = 0, kDiffInsert = 1, kDiffChange = 2, kDiffKeep = 3 };

struct EditRecord {
    WindowSetRef a;
    WindowSetRef b;
    WindowSetRef result;
    uint8_t op = kDiffKeep;
    uint8_t rehomed = 0;
    uint8_t regrouped = 0;
};

// A subtree as the distance sees it: its nodes in postorder (numbered
// from 1), each with its costs and the number of its leftmost leaf. The
// subtree's own root takes part as a Root that pairs only with a root.
struct DiffTree {
    struct Node {
        WindowSetRef ref;
        double cost = 0;
        double windowWeight = 0;
        double position = 0;
        uint32_t id = 0;
        WindowSetNode::Kind kind = WindowSetNode::Kind::Root;
        uint8_t split = 0;
        int32_t leftmost = 0;
    };
    // nodes[0] is unused; nodes[size()] is the root.
    std::vector<Node> nodes;
    int32_t size() const { return int32_t(nodes.size()) - 1; }

    void build(WindowSetRef root, const std::vector<NodeWeights>& weights);
    double deleteCost(int32_t i) const;
    static double relabelCost(const Node& a, const Node& b);
};

// The node-level distance between the subtrees under a and b; the script
// lists the steps in postorder, the last pairing the two roots.
double subtreeDistance(WindowSetRef a, WindowSetRef b, const std::vector<NodeWeights>& weightsA,
                       const std::vector<NodeWeights>& weightsB, std::vector<EditRecord>& script);
double subtreeDistanceOnly(WindowSetRef a, WindowSetRef b, const std::vector<NodeWeights>& weightsA,
                           const std::vector<NodeWeights>& weightsB);

// The side strips of a set: the neighbours of the chain from the content
// layout up to the dock container, under one root.
struct StripEntry {
    double cost = 0;
    uint16_t setHandle = WindowSet::kNone;
    // 0 left, 1 right, 2 top, 3 bottom of the content.
    int32_t side = 0;
};
struct StripTree {
    jx::DataTreeOf<StripEntry> tree;
    const WindowSet* set = nullptr;
};
void collectStrips(StripTree& strips, const WindowSet& set, const std::vector<NodeWeights>& weights);

struct StripEditRecord {
    uint16_t a = WindowSet::kNone; // a node of the first strip tree, or none
    uint16_t b = WindowSet::kNone;
    uint8_t op = kDiffKeep;
};
double stripDistance(const StripTree& first, const StripTree& second,
                     const std::vector<NodeWeights>& weightsA, const std::vector<NodeWeights>& weightsB,
                     std::vector<StripEditRecord>& script);

} // namespace qv
