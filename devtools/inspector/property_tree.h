#pragma once
// The rows of the inspector's property tree: one PropertyRow per handle of
// a DataTreeOf with 16-bit handles, and the grouping of a class's own
// properties by category or by class.
#include <cstdint>
#include <vector>

#include "base/data_tree.h"
#include "base/immutable_string.h"
#include "ui/properties/property_base.h"

namespace qv {

// One row: what it acts on and what kind of row it is. A fresh or freed
// record has a cleared target, no limits, no group and no marks.
struct PropertyRow {
    static constexpr uint16_t kNoGroup = 0xFFFF;
    static constexpr uint16_t kParentGroup = 0xFFFE;

    PropertyContext target;
    int32_t limitsIndex = -1;
    uint16_t group = kNoGroup;
    uint16_t flagIndex = 0;
    uint8_t elementMark = 0;
    uint8_t flagItemMark = 0;

    bool isGroup() const { return group != kNoGroup; }
};

// The row container. Row records live in pages (two of 16, then doubling)
// and are initialised for every handle the allocator can hand out.
class PropertyTree : public jx::DataTreeOf<PropertyRow> {
public:
    static constexpr uint16_t kNone = 0xFFFF;

    PropertyTree();
    ~PropertyTree() { destroyWithPages(); }
    PropertyTree(const PropertyTree&) = delete;
    PropertyTree& operator=(const PropertyTree&) = delete;

    // A new unlinked row with a fresh record, or kNone when 65,535 rows exist.
    uint16_t allocateRow();
    // Growing initialises the new records as fresh rows; at most 65,535.
    void resizeNodeData(uint32_t count);
    // Frees every row and allocates a new root.
    void reset();
    // Frees the row's whole subtree; the row keeps no children.
    void removeChildren(uint16_t row);
    // Frees the row with its subtree, unlinked from its parent.
    void removeNode(uint16_t row);
    void freeNode(uint16_t row);
    // The n-th child, walking from the nearer end; kNone past the end.
    uint16_t childAt(uint16_t parent, int32_t n);
    bool hasChildren(uint16_t row) const { return links(row).firstChild != kNone; }
    // Links the row under parent before sibling; appends it when sibling is
    // not an allocated row.
    void insertBefore(uint16_t parent, uint16_t row, uint16_t sibling);
    bool isRow(uint16_t h) const { return h != kNone && allocator.isUsed(h); }
    uint32_t rowCount() const { return allocator.usedCount(); }
};

struct PropertyGroup {
    jx::ImmutableString name;
    int32_t first = -1;   // sorted position of the first member
    int32_t count = 0;    // number of members
    int32_t lowest = -1;  // smallest own-list index among the members
    int32_t highest = -1; // largest own-list index among the members
};

struct PropertyGrouping {
    std::vector<int32_t> order;   // sorted position -> own-list index
    std::vector<int32_t> groupOf; // own-list index -> group index
    std::vector<PropertyGroup> groups;
    const PropertyList* list = nullptr;
    bool byClass = false;

    void clear();
    // Recomputed only for another list or after a grouping by class.
    void groupByCategory(const PropertyList* own);
    // Recomputed unless last grouped by class for the same list. The chain
    // of the target's widget class gives the first groups, most derived
    // first and "TypedObject" last.
    void groupByClass(const PropertyList* own, const PropertyContext& target);
    // Places the properties into the class groups and fills the members.
    void assignClassGroups();
};

} // namespace qv
