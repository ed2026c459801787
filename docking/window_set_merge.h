#pragma once
// Merging the live arrangement (the current set) with a stored one (the
// target) into a result set: nodes both have are kept on their live
// widgets and take the target's properties, nodes only the target has are
// new, and nodes only the live arrangement has stay as removed where they
// read well while they animate away. The merge builds trees only; it
// deletes a widget just where tidying removes the node that holds it.
#include <cstdint>
#include <vector>

#include "docking/window_set.h"
#include "docking/window_set_diff.h"

namespace qv {

class WindowTypeRegistry;

// Tree operations of the merge, on any set.
namespace window_set_ops {
// Links an unlinked node before the sibling; appended when the sibling is
// not a child of the parent.
void insertBefore(WindowSet& set, uint16_t parent, uint16_t child, uint16_t sibling);
// Both handles valid and `below` is `node` or one of its descendants.
bool isAncestorOrSelf(const WindowSet& set, uint16_t node, uint16_t below);
// The lowest node above or at both; kNone when they share none.
uint16_t commonAncestor(const WindowSet& set, uint16_t a, uint16_t b);
// Before the first child whose diffIndex is larger than the node's own.
void insertByDiffIndex(WindowSet& set, uint16_t parent, uint16_t child);
// A Layout put in the node's place, holding the node.
uint16_t wrapNodeInLayout(WindowSet& set, uint16_t node, uint32_t axis, uint32_t autoDelete);
// A Layout that takes all the node's children and becomes its only child.
uint16_t wrapChildrenInLayout(WindowSet& set, uint16_t node, uint32_t axis, uint32_t autoDelete);
// The node and its subtree go; the widget the node holds is deleted too.
void deleteNodeWithWidget(WindowSet& set, uint16_t node);
// Every node of src below its root, copied into dst below dst's root
// (dst is cleared first), with the name, id and container handles.
void copyWindowSet(WindowSet& dst, const WindowSet& src);
void resetLayoutState(WindowSetNode& n);
} // namespace window_set_ops

// Removes what the result of a merge no longer needs below the node: a
// removed and a new window of one type side by side become the kept one,
// layouts that empty themselves go, and a lone child layout is absorbed.
void tidyWindowSet(WindowSet& set, uint16_t node);
// Gives a set the shape the merge expects: the dock container and its
// content container exist, split containers hold their children in one
// layout, and the chain from the content up to the dock container is
// straight, its layouts all named "Outer".
void normaliseWindowSet(WindowSet& set);
// Every live window node without a window takes the real window of a
// removed node of its type, the first in pre-order, so that a window that
// changes its place keeps being the same object: docked windows from
// nodes in their own platform window are not taken. Types with an
// instance limit are left to the placement, which moves such a window
// and leaves a placeholder that closes with its animation in the removed
// node. Answers how many windows changed nodes.
int32_t joinTwinWindows(WindowSet& set, const WindowTypeRegistry& registry);

class WindowSetMerge {
public:
    WindowSetMerge(const WindowSet& current, const WindowSet& target, const WindowTypeRegistry& registry);

    // Whether a removed and a new window node of one type may stay apart
    // in the result, each with its own window, or the new one takes the
    // removed one's window.
    enum class TwinWindows : uint8_t { kKept, kNotKept };

    // Fills the result (cleared first) and returns the content distance.
    double buildResult(WindowSet& result, TwinWindows twins = TwinWindows::kKept);

    // The tidied and normalised copies the merge works on.
    const WindowSet& currentCopy() const { return current_; }
    const WindowSet& targetCopy() const { return target_; }

private:
    double mergeSubtree(uint16_t a, uint16_t b, uint16_t r);
    void copySubtree(const WindowSet& from, uint16_t node, uint16_t under, uint8_t flags);
    void createResultNodes(std::vector<EditRecord>& script);
    void placeRemoved(std::vector<EditRecord>& script);
    void mergeStrips();
    void orderRuns(uint16_t node);
    void finalise(uint16_t node);

    // The removed-node passes.
    double keptWeight(const std::vector<EditRecord>& script, const WindowSet& set, uint16_t n, uint16_t limit,
                      uint16_t& reported, int32_t depth) const;
    uint16_t heaviestKeptChild(const std::vector<EditRecord>& script, const WindowSet& set, uint16_t n,
                               uint16_t limit) const;
    bool staysTogether(const std::vector<EditRecord>& script, uint16_t o) const;
    void rehomeChildren(std::vector<EditRecord>& script, uint16_t a, uint16_t r, uint16_t stop,
                        bool duplicate, int32_t depth);
    void rehomeInto(std::vector<EditRecord>& script, uint16_t a, uint16_t r, uint16_t reference,
                    uint16_t stop);
    uint16_t removedCopy(EditRecord& record);
    void removedContainerPass(std::vector<EditRecord>& script);
    void regroupPass(std::vector<EditRecord>& script);
    void regroupChange(std::vector<EditRecord>& script, EditRecord& record);
    void regroupInsert(std::vector<EditRecord>& script, EditRecord& record);
    EditRecord* recordOf(std::vector<EditRecord>& script, const WindowSet& set, uint16_t h) const;
    const EditRecord* recordOf(const std::vector<EditRecord>& script, const WindowSet& set, uint16_t h) const;

    WindowSet current_;
    WindowSet target_;
    WindowSet* result_ = nullptr;
    std::vector<NodeWeights> currentWeights_, targetWeights_, resultWeights_;
    StripTree currentStrips_, targetStrips_;
    std::vector<EditRecord> script_;
    const WindowTypeRegistry& registry_;
};

} // namespace qv
