/*
 * Keeps the inspector's rows as linked nodes with one record per handle, and sorts a property list
 * into named groups. The tree part holds the allocator, the links and the records in step: records
 * grow with the allocator's capacity and are cleared when a row is freed. The grouping part yields
 * a sorted order, the group of each list index and the span of list indices in a group. Grouping
 * by class first lays out the class chain, then assignClassGroups fills it; grouping by category
 * finds its groups while walking the sorted order.
 */
#include "devtools/inspector/property_tree.h"

#include <algorithm>
#include <cstring>

#include "ui/core/widget.h"

namespace qv {

// ---- PropertyTree ----

PropertyTree::PropertyTree() {
    // The root is allocated first, so the capacity read on the next line already covers its
    // handle.
    root = allocator.allocate();
    resizeNodeData(allocator.capacity());
}

void PropertyTree::resizeNodeData(uint32_t count) {
    // Handle 0xFFFF means none, so the highest usable handle is 0xFFFE and 65,535 records cover
    // them all.
    if (count > 0xFFFF) count = 0xFFFF;
    if (count != nodeData.size()) nodeData.resize(count);
}

uint16_t PropertyTree::allocateRow() {
    const uint32_t capacity = allocator.capacity();
    const uint16_t h = allocator.allocate();
    if (h == kNone) return kNone;
    if (allocator.capacity() != capacity || nodeData.size() < allocator.capacity())
        resizeNodeData(allocator.capacity());
    nodeData[h] = PropertyRow{};
    return h;
}

void PropertyTree::reset() {
    allocator.reset();
    if (allocator.capacity() == 0) allocator.growTo(256);
    root = allocator.allocate();
    for (uint64_t i = 0; i < nodeData.size(); ++i) nodeData[i] = PropertyRow{};
    resizeNodeData(allocator.capacity());
}

// Leaves the links of parent and siblings as they are: removeNode unlinks beforehand,
// removeChildren resets the parent's links afterwards.
void PropertyTree::freeNode(uint16_t row) {
    if (!isRow(row)) return;
    allocator.free(row);
    nodeData[row] = PropertyRow{};
}

void PropertyTree::removeChildren(uint16_t row) {
    if (!isRow(row)) return;
    uint16_t c = links(row).firstChild;
    while (c != kNone) {
        // Read before the child is freed, as its links no longer count after that.
        const uint16_t next = links(c).nextSibling;
        removeChildren(c);
        freeNode(c);
        c = next;
    }
    Links& l = links(row);
    l.firstChild = l.lastChild = kNone;
    l.childCount = 0;
    l.childIndicesStale = false;
}

void PropertyTree::removeNode(uint16_t row) {
    if (!isRow(row)) return;
    removeChildren(row);
    if (links(row).parent != kNone) unlink(row);
    freeNode(row);
}

uint16_t PropertyTree::childAt(uint16_t parent, int32_t n) {
    if (!isRow(parent) || n < 0 || n >= links(parent).childCount) return kNone;
    const int32_t count = links(parent).childCount;
    // Walks from the nearer end: with 10 children, n = 7 starts at the last child and takes two
    // steps back, n = 5 takes five steps from the first.
    if (n > count / 2) {
        uint16_t c = links(parent).lastChild;
        for (int32_t i = count - 1; i > n; --i) c = links(c).prevSibling;
        return c;
    }
    uint16_t c = links(parent).firstChild;
    for (int32_t i = 0; i < n; ++i) c = links(c).nextSibling;
    return c;
}

// The row must be unlinked on entry, since its old links are overwritten without telling its
// former neighbours.
void PropertyTree::insertBefore(uint16_t parent, uint16_t row, uint16_t sibling) {
    if (!isRow(sibling) || links(sibling).parent != parent) {
        appendChild(parent, row);
        return;
    }
    Links& r = links(row);
    Links& s = links(sibling);
    Links& p = links(parent);
    r.parent = parent;
    r.nextSibling = sibling;
    r.prevSibling = s.prevSibling;
    if (s.prevSibling == kNone)
        p.firstChild = row;
    else
        links(s.prevSibling).nextSibling = row;
    s.prevSibling = row;
    p.childIndicesStale = true;
    ++p.childCount;
}

// ---- PropertyGrouping ----

void PropertyGrouping::clear() {
    order.clear();
    groupOf.clear();
    groups.clear();
    list = nullptr;
    byClass = false;
}

namespace {

// Byte order over the shorter length; on a common prefix the shorter first.
bool categoryBefore(const jx::ImmutableString& a, const jx::ImmutableString& b) {
    const auto av = a.sv(), bv = b.sv();
    const size_t n = std::min(av.size(), bv.size());
    // An empty string skips memcmp, whose pointers must be valid even for length zero. "Lay" sorts
    // before "Layout" by the length test below.
    const int c = n ? std::memcmp(av.data(), bv.data(), n) : 0;
    if (c != 0) return c < 0;
    return av.size() < bv.size();
}

void noteMember(PropertyGroup& g, int32_t index) {
    if (g.lowest < 0 || index < g.lowest) g.lowest = index;
    if (index > g.highest) g.highest = index;
}

} // namespace

void PropertyGrouping::groupByCategory(const PropertyList* own) {
    if (own == list && !byClass && (own || !groups.empty())) return;
    clear();
    list = own;
    const int32_t n = own ? static_cast<int32_t>(own->size()) : 0;
    order.resize(n);
    groupOf.assign(n, -1);
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    // Stability keeps list order within a category, so list indices rise inside a group;
    // appendNewGroupRows relies on that.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return categoryBefore(own->at(a)->category(), own->at(b)->category());
    });
    for (int32_t j = 0; j < n; ++j) {
        const int32_t i = order[j];
        const jx::ImmutableString& cat = own->at(i)->category();
        // Sorting puts equal categories side by side, so comparing with the last group is enough.
        // Categories B, A, B give order 1, 0, 2: A starts at 0 with one member, B at 1 with two,
        // lowest 0 and highest 2.
        if (groups.empty() || groups.back().name.sv() != cat.sv()) groups.push_back({cat, j, 0, -1, -1});
        PropertyGroup& g = groups.back();
        if (g.first < 0) g.first = j;
        ++g.count;
        noteMember(g, i);
        groupOf[i] = static_cast<int32_t>(groups.size()) - 1;
    }
}

void PropertyGrouping::groupByClass(const PropertyList* own, const PropertyContext& target) {
    if (byClass && own == list && own) return;
    groups.clear();
    order.clear();
    groupOf.clear();
    byClass = true;
    list = own;
    if (target.kind > 0 && target.widget) {
        const auto* w = static_cast<const QVWidget*>(target.widget);
        const char* names[32];
        const int32_t depth = std::min<int32_t>(w->getTypeDepth(), 31);
        // The array holds 32 names, enough for depths up to 31; a deeper chain is fetched as a
        // vector and its first 32 names are copied.
        if (w->getTypeDepth() < 32) {
            w->getTypeNameChain(names);
        } else {
            std::vector<const char*> all = w->typeNameChain();
            std::copy(all.begin(), all.begin() + 32, names);
        }
        for (int32_t k = depth; k >= 0; --k) groups.push_back({jx::ImmutableString(names[k]), -1, 0, -1, -1});
    }
    assignClassGroups();
}

void PropertyGrouping::assignClassGroups() {
    const int32_t n = list ? static_cast<int32_t>(list->size()) : 0;
    order.resize(n);
    groupOf.assign(n, -1);
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    // The search starts at the last group and then at the group of the previous property, going
    // towards the front first and to the end only when that fails.
    int32_t cursor = static_cast<int32_t>(groups.size()) - 1;
    for (int32_t i = 0; i < n; ++i) {
        const auto owner = list->at(i)->ownerClassName().sv();
        int32_t found = -1;
        for (int32_t g = cursor; g >= 0 && found < 0; --g)
            if (groups[g].name.sv() == owner) found = g;
        for (int32_t g = std::max(cursor, 0); g < static_cast<int32_t>(groups.size()) && found < 0; ++g)
            if (groups[g].name.sv() == owner) found = g;
        // An owner class outside the chain gets its own group at the end.
        if (found < 0) {
            groups.push_back({list->at(i)->ownerClassName(), -1, 0, -1, -1});
            found = static_cast<int32_t>(groups.size()) - 1;
        }
        cursor = found;
        groupOf[i] = found;
        noteMember(groups[found], i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return groupOf[a] < groupOf[b]; });
    for (int32_t p = 0; p < n; ++p) {
        PropertyGroup& g = groups[groupOf[order[p]]];
        if (g.first < 0) g.first = p;
        ++g.count;
    }
    int32_t c = 0;
    for (PropertyGroup& g : groups) {
        // An empty group starts where the previous one ends: counts 2, 0, 3 give starts 0, 2, 2.
        if (g.count == 0) {
            g.first = c;
            g.count = 0;
        }
        c = g.first + g.count;
    }
    for (int32_t g = static_cast<int32_t>(groups.size()) - 2; g >= 0; --g) {
        if (groups[g].count != 0) continue;
        const PropertyGroup& next = groups[g + 1];
        // An empty group gets the index just past its successor's members, so retargetGrouped can
        // compare it with keep. If the next group ends at index 4, this one gets 5, and so does
        // another empty one before it. An empty last group stays at -1.
        groups[g].lowest = groups[g].highest = next.highest + (next.count > 0 ? 1 : 0);
    }
}

} // namespace qv
