// The sweep of the polygon tessellator. A vertical line moves in increasing
// x over the mesh vertices (the events). The edges it crosses are kept bottom
// to top in a dictionary of regions, one region per gap between consecutive
// edges, each with the winding number of its gap. Crossings found between
// neighbouring edges become new vertices (events in a heap); coincident
// vertices and edges are merged. When the sweep ends every face is monotone
// in x and marked filled or not under the fill rule.
#include <algorithm>
#include <cstring>

#include "vector/polygon_tessellator.h"

namespace qv::poly {

// A node of the circular list of regions. next leads upward and prev downward, and a null key
// marks the head, which is what ends the walks in insertFrom and search.
struct DictNode {
    SweepRegion* key;
    DictNode* next;
    DictNode* prev;
};

// One gap crossed by the sweep line, named by the edge above it. upperEdge runs right to left: its
// destination has been swept and its origin is still ahead. The edge points back through
// sweepRegion, and both links have to change together.
struct SweepRegion {
    HalfEdge* upperEdge;
    DictNode* dictNode;
    // Winding number of the gap below upperEdge: the count of the region above plus upperEdge's
    // winding. Under an outer region with 0, an edge of winding 1 gives 1.
    int32_t windingCount;
    int32_t filled;
    int32_t isBoundary;
    // Set when upperEdge or the upper edge of the region below has changed, so that
    // repairDirtyRegions compares this pair again.
    int32_t needsCheck;
    int32_t temporaryUpperEdge;
};

struct EdgeDictionary {
    DictNode head;
    MemoryPool* pool;
};

// Contour vertices sorted once (smallest last); crossings in a min-heap.
struct EventQueue {
    // sorted part
    MeshVertex** keys;
    // Points into keys instead of copying vertices. Sorting moves these pointers while keys stays
    // put, so an index into keys remains a valid handle and a key set to null is seen from the
    // sorted side too.
    MeshVertex*** order;
    // Entries not yet taken; the smallest is at count - 1. Removals trim null keys from the end,
    // so the last entry is a live vertex whenever count is above 0.
    uint32_t count;
    uint32_t capacity;
    // heap part: positions 1..size hold handles; handle records hold the vertex
    // and its position (or the next free handle).
    uint32_t* positions;
    // A live handle stores its heap position. A free one has a null vertex and reuses position as
    // the link to the next free handle, with 0 ending the chain.
    struct Handle {
        MeshVertex* vertex;
        uint32_t position;
    } * handles;
    uint32_t size;
    // Highest usable heap position. Both arrays have one more element than this, because positions
    // and handles count from 1.
    uint32_t heapCapacity;
    uint32_t freeHandle;
    bool initialized;
};

namespace {

// ---- measures ---------------------------------------------------------

float edgeOffset(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    // Signed vertical distance from v to the edge u-w at v's x, positive when v is above; it needs
    // u <= v <= w in sweep order. For u=(0,0), v=(1,2), w=(4,4) the edge is at y=1 there, and the
    // result is 2 + (0-4)*(1/4) = 1.
    float gapL = v->sweepX - u->sweepX;
    float gapR = w->sweepX - v->sweepX;
    if (gapL + gapR > 0) {
        // Interpolating from the nearer end keeps the factor at one half or less, which limits
        // rounding error, and gives an exact result when v shares its x with that end.
        if (gapL < gapR) return (v->sweepY - u->sweepY) + (u->sweepY - w->sweepY) * (gapL / (gapL + gapR));
        return (v->sweepY - w->sweepY) + (w->sweepY - u->sweepY) * (gapR / (gapL + gapR));
    }
    // A vertical edge has no height at a given x, so v counts as lying on it.
    return 0;
}

// Has the sign of edgeOffset but needs no division: it is that distance times the edge's width.
// The points (0,0), (1,2), (4,4) give (2-4)*1 + (2-0)*3 = 4, which is 1 times 4.
float edgeSide(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    float gapL = v->sweepX - u->sweepX;
    float gapR = w->sweepX - v->sweepX;
    if (gapL + gapR > 0) return (v->sweepY - w->sweepY) * gapL + (v->sweepY - u->sweepY) * gapR;
    return 0;
}

// The sweep order with the axes exchanged, by y and then by x; intersectEdges uses it to find the
// y coordinate.
bool transLeq(const MeshVertex* u, const MeshVertex* v) {
    return u->sweepY < v->sweepY || (u->sweepY == v->sweepY && u->sweepX <= v->sweepX);
}

// edgeOffset with the axes exchanged: the horizontal distance from v to the edge, positive when v
// is to the right. It needs u, v and w in transLeq order.
float transOffset(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    float gapL = v->sweepY - u->sweepY;
    float gapR = w->sweepY - v->sweepY;
    if (gapL + gapR > 0) {
        if (gapL < gapR) return (v->sweepX - u->sweepX) + (u->sweepX - w->sweepX) * (gapL / (gapL + gapR));
        return (v->sweepX - w->sweepX) + (w->sweepX - u->sweepX) * (gapR / (gapL + gapR));
    }
    return 0;
}

float transSide(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    float gapL = v->sweepY - u->sweepY;
    float gapR = w->sweepY - v->sweepY;
    if (gapL + gapR > 0) return (v->sweepX - w->sweepX) * gapL + (v->sweepX - u->sweepX) * gapR;
    return 0;
}

// Point between x and y, nearer to the one with the smaller weight. Weights 1 at x=0 and 3 at y=8
// give 0 + 8*(1/4) = 2. Negative weights, which rounding can produce, are raised to 0 so the
// result does not leave the interval.
float blend(float a, float x, float b, float y) {
    a = a < 0 ? 0 : a;
    b = b < 0 ? 0 : b;
    if (a <= b) {
        // With both weights 0 the division would be 0/0, so the midpoint is taken.
        if (b == 0) return (x + y) / 2;
        return x + (y - x) * (a / (a + b));
    }
    return y + (x - y) * (b / (a + b));
}

// Crossing point of the edges o1-d1 and o2-d2.
void intersectEdges(const MeshVertex* o1, const MeshVertex* d1, const MeshVertex* o2, const MeshVertex* d2,
                    MeshVertex* v) {
    // The two coordinates are found separately, each in its own order of the end points. Sorting
    // puts o1 first and each o before its d, so the overlap of the edges starts at o2. The swaps
    // affect just the local pointers.
    float z1, z2;
    if (!vertLeq(o1, d1)) std::swap(o1, d1);
    if (!vertLeq(o2, d2)) std::swap(o2, d2);
    if (!vertLeq(o1, o2)) {
        std::swap(o1, o2);
        std::swap(d1, d2);
    }
    // The edges do not overlap along x, so the middle of the space between them is used. With d1
    // at 3 and o2 at 5 this gives 4.
    if (!vertLeq(o2, d1)) {
        v->sweepX = (o2->sweepX + d1->sweepX) / 2;
    } else if (vertLeq(d1, d2)) {
        // The overlap runs from o2 to d1. The distance between the edges at each of these points
        // becomes the weight there; for crossing edges both distances have the same sign, so one
        // flip of both makes them positive.
        z1 = edgeOffset(o1, o2, d1);
        z2 = edgeOffset(o2, d1, d2);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->sweepX = blend(z1, o2->sweepX, z2, d1->sweepX);
    } else {
        // Edge 2 lies within edge 1's range, so both of its ends are measured against edge 1. They
        // fall on opposite sides at a crossing, hence the minus on the second. edgeSide suffices
        // because both values carry the same width as a factor.
        z1 = edgeSide(o1, o2, d1);
        z2 = -edgeSide(o1, d2, d1);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->sweepX = blend(z1, o2->sweepX, z2, d2->sweepX);
    }

    // The y coordinate starts with a fresh sort, because the order left by the x pass need not
    // hold along y.
    if (!transLeq(o1, d1)) std::swap(o1, d1);
    if (!transLeq(o2, d2)) std::swap(o2, d2);
    if (!transLeq(o1, o2)) {
        std::swap(o1, o2);
        std::swap(d1, d2);
    }
    if (!transLeq(o2, d1)) {
        v->sweepY = (o2->sweepY + d1->sweepY) / 2;
    } else if (transLeq(d1, d2)) {
        z1 = transOffset(o1, o2, d1);
        z2 = transOffset(o2, d1, d2);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->sweepY = blend(z1, o2->sweepY, z2, d1->sweepY);
    } else {
        z1 = transSide(o1, o2, d1);
        z2 = -transSide(o1, d2, d1);
        if (z1 + z2 < 0) {
            z1 = -z1;
            z2 = -z2;
        }
        v->sweepY = blend(z1, o2->sweepY, z2, d2->sweepY);
    }
}

// ---- sweep context ---------------------------------------------------

struct Sweep {
    PolygonTessellator& t;
    PolyMesh& mesh;
    EventQueue& q;
    EdgeDictionary& dict;

    // The jump skips everything between here and the setjmp, so memory that must be released
    // afterwards has to be reachable from t before a failing call is made.
    [[noreturn]] void fail() { std::longjmp(t.errorReturn, 1); }

    void* allocate(uint32_t size) {
        void* p = poly::allocate(t.allocator, size);
        if (!p) fail();
        return p;
    }

    // ---- event queue ----
    void floatDown(uint32_t curr) {
        // Sinks the handle at curr. It is held aside while smaller children move up into the hole,
        // and is written once at its final place. Each move also updates the handle's position,
        // which heapRemove depends on.
        uint32_t hCurr = q.positions[curr];
        for (;;) {
            uint32_t child = curr << 1;
            // The right child is looked at only if it exists, which is when child is below size.
            if (child < q.size &&
                vertLeq(q.handles[q.positions[child + 1]].vertex, q.handles[q.positions[child]].vertex))
                ++child;
            if (child > q.size || vertLeq(q.handles[hCurr].vertex, q.handles[q.positions[child]].vertex)) {
                q.positions[curr] = hCurr;
                q.handles[hCurr].position = curr;
                break;
            }
            uint32_t hChild = q.positions[child];
            q.positions[curr] = hChild;
            q.handles[hChild].position = curr;
            curr = child;
        }
    }
    void floatUp(uint32_t curr) {
        // Raises the handle at curr by moving larger parents down. A parent of 0 means the root
        // has been reached.
        uint32_t hCurr = q.positions[curr];
        for (;;) {
            uint32_t parent = curr >> 1;
            uint32_t hParent = q.positions[parent];
            if (parent == 0 || vertLeq(q.handles[hParent].vertex, q.handles[hCurr].vertex)) {
                q.positions[curr] = hCurr;
                q.handles[hCurr].position = curr;
                break;
            }
            q.positions[curr] = hParent;
            q.handles[hParent].position = curr;
            curr = parent;
        }
    }

    template <class T> T* growArray(T* old, uint32_t oldCount, uint32_t newCount) {
        const uint64_t bytes = uint64_t(newCount) * sizeof(T);
        // The size is computed in 64 bits so the product cannot wrap before the test. A newCount
        // below oldCount means that doubling the capacity overflowed.
        if (newCount < oldCount || bytes > 0xFFFFFFF0u) fail();
        // The new block is obtained before the old one is released. If this jumps out, the queue
        // still points at the old array and releaseSweep can free it.
        auto* p = static_cast<T*>(allocate(uint32_t(bytes)));
        std::memcpy(p, old, size_t(oldCount) * sizeof(T));
        poly::release(t.allocator, old);
        return p;
    }

    // A full heap grows by doubling; its arrays are copied because the
    // tessellator's allocator may offer no reallocation.
    int32_t insertEvent(MeshVertex* v) {
        uint32_t curr = ++q.size;
        if (curr > q.heapCapacity) {
            uint32_t cap = q.heapCapacity * 2;
            // Doubling from 8 to 16 takes both arrays from 9 to 17 elements. The capacity is
            // changed after both are replaced, as it gives the old length for each copy.
            q.positions = growArray(q.positions, q.heapCapacity + 1, cap + 1);
            q.handles = growArray(q.handles, q.heapCapacity + 1, cap + 1);
            q.heapCapacity = cap;
        }
        uint32_t h;
        if (q.freeHandle == 0) {
            // With no free handle, the live ones are exactly 1 to size - 1, so the new size is
            // itself an unused number.
            h = curr;
        } else {
            h = q.freeHandle;
            q.freeHandle = q.handles[h].position;
        }
        q.positions[curr] = h;
        q.handles[h].position = curr;
        q.handles[h].vertex = v;
        floatUp(curr);
        // Heap handles are positive and those of sorted vertices negative; removeEvent tells them
        // apart by the sign.
        return int32_t(h);
    }

    MeshVertex* heapMinimum() const { return q.handles[q.positions[1]].vertex; }

    // The last leaf takes the root's place and then sinks. The extracted handle joins the free
    // list after the position update, since with one element both writes hit the same record and
    // the free link has to survive.
    MeshVertex* heapExtractMin() {
        uint32_t hMin = q.positions[1];
        MeshVertex* min = q.handles[hMin].vertex;
        if (q.size > 0) {
            q.positions[1] = q.positions[q.size];
            q.handles[q.positions[1]].position = 1;
            q.handles[hMin].vertex = nullptr;
            q.handles[hMin].position = q.freeHandle;
            q.freeHandle = hMin;
            if (--q.size > 0) floatDown(1);
        }
        return min;
    }

    // The last leaf fills the hole. It may come from another branch of the tree, so it can be too
    // small or too large for the place; comparing it with the parent decides the direction.
    void heapRemove(uint32_t hCurr) {
        uint32_t curr = q.handles[hCurr].position;
        q.positions[curr] = q.positions[q.size];
        q.handles[q.positions[curr]].position = curr;
        // If the removed handle was itself the last leaf, curr now exceeds size and there is
        // nothing to restore.
        if (curr <= --q.size) {
            if (curr <= 1 ||
                vertLeq(q.handles[q.positions[curr >> 1]].vertex, q.handles[q.positions[curr]].vertex))
                floatDown(curr);
            else
                floatUp(curr);
        }
        q.handles[hCurr].vertex = nullptr;
        q.handles[hCurr].position = q.freeHandle;
        q.freeHandle = hCurr;
    }

    // Smaller of the two queue parts, without removing it; null when both are empty. The heap wins
    // ties, and extractMin makes the same choice, so the vertex seen here is the one taken next.
    MeshVertex* minimum() const {
        if (q.count == 0) return q.size == 0 ? nullptr : heapMinimum();
        MeshVertex* sortMin = *q.order[q.count - 1];
        if (q.size != 0) {
            MeshVertex* heapMin = heapMinimum();
            if (vertLeq(heapMin, sortMin)) return heapMin;
        }
        return sortMin;
    }

    MeshVertex* extractMin() {
        if (q.count == 0) return q.size == 0 ? nullptr : heapExtractMin();
        MeshVertex* sortMin = *q.order[q.count - 1];
        if (q.size != 0) {
            MeshVertex* heapMin = heapMinimum();
            if (vertLeq(heapMin, sortMin)) return heapExtractMin();
        }
        // Steps over the taken entry and any keys below it that removeEvent has set to null, so
        // that the last entry is live again.
        do {
            --q.count;
        } while (q.count > 0 && *q.order[q.count - 1] == nullptr);
        return sortMin;
    }

    void removeEvent(int32_t handle) {
        if (handle > 0) {
            heapRemove(uint32_t(handle));
            return;
        }
        // Undoes the encoding of initQueue: handle -1 is index 0 and -4 is index 3.
        uint32_t index = uint32_t(-1 - handle);
        // The entry cannot be cut out of the middle of order, so it is emptied and skipped when it
        // reaches the end.
        q.keys[index] = nullptr;
        while (q.count > 0 && *q.order[q.count - 1] == nullptr) --q.count;
    }

    void initQueue(uint32_t vertexCount) {
        uint32_t spare = uint32_t(std::max(t.allocator.spareEventSlots, 8));
        uint64_t cap64 = uint64_t(vertexCount) + spare;
        if (cap64 > 0x0FFFFFFFu) fail();
        uint32_t cap = uint32_t(cap64);
        // The extra 8 bytes keep the request above zero for a mesh without vertices.
        q.keys = static_cast<MeshVertex**>(allocate(uint32_t(sizeof(MeshVertex*) * vertexCount + 8)));
        q.order = static_cast<MeshVertex***>(allocate(uint32_t(sizeof(MeshVertex**) * vertexCount + 8)));
        q.capacity = vertexCount;
        q.heapCapacity = cap;
        q.positions = static_cast<uint32_t*>(allocate(uint32_t(sizeof(uint32_t) * (cap + 1))));
        q.handles =
            static_cast<EventQueue::Handle*>(allocate(uint32_t(sizeof(EventQueue::Handle) * (cap + 1))));
        q.size = 0;
        q.freeHandle = 0;
        q.positions[1] = 1;
        q.handles[1].vertex = nullptr;
        q.handles[1].position = 1;
        q.count = 0;
        // Each vertex keeps its slot in keys as a negative handle, so that spliceOrigins can later
        // withdraw its event when two vertices merge.
        for (MeshVertex* v = mesh.vHead.next; v != &mesh.vHead; v = v->next) {
            q.keys[q.count] = v;
            v->queueHandle = -1 - int32_t(q.count);
            ++q.count;
        }
        for (uint32_t i = 0; i < q.count; ++i) q.order[i] = &q.keys[i];
        sortEvents();
        q.initialized = true;
    }

    // Quicksort of the order array, largest first, so that the smallest
    // vertex is taken from the end. The larger part of each partition is
    // pushed and the smaller one handled next, so the stack never holds more
    // than log2 of the count.
    void sortEvents() {
        if (q.count < 2) return;
        struct Range {
            MeshVertex*** p;
            MeshVertex*** r;
        } stack[50];
        uint32_t top = 0;
        // A fixed seed makes the pivots, and so the order of equal vertices, repeat from run to
        // run.
        uint32_t seed = 2016473283u;
        MeshVertex*** p = q.order;
        MeshVertex*** r = q.order + q.count - 1;
        // vertLeq holds for equal vertices, so negating it with swapped roles gives strict
        // comparisons. Both scans therefore stop at a vertex equal to the pivot.
        auto gt = [](MeshVertex* a, MeshVertex* b) { return !vertLeq(a, b); };
        auto lt = [](MeshVertex* a, MeshVertex* b) { return !vertLeq(b, a); };
        for (;;) {
            // Ranges of 12 or more are partitioned; up to 11 entries go to the insertion sort
            // below.
            while (r > p + 10) {
                seed = seed * 1539415821u + 1u;
                // A pivot from a varying place avoids the quadratic case that a fixed end would
                // give on input already in order.
                MeshVertex*** i = p + seed % uint32_t(r - p + 1);
                MeshVertex** piv = *i;
                *i = *p;
                *p = piv;
                i = p - 1;
                MeshVertex*** j = r + 1;
                do {
                    do {
                        ++i;
                    } while (gt(**i, *piv));
                    do {
                        --j;
                    } while (lt(**j, *piv));
                    std::swap(*i, *j);
                } while (i < j);
                std::swap(*i, *j); // the last exchange was one too many
                if (i - p < r - j) {
                    stack[top++] = {j + 1, r};
                    r = i - 1;
                } else {
                    stack[top++] = {p, i - 1};
                    p = j + 1;
                }
            }
            for (MeshVertex*** i = p + 1; i <= r; ++i) {
                MeshVertex** piv = *i;
                MeshVertex*** j = i;
                // Smaller vertices shift towards the end, which leaves the range in descending
                // order.
                for (; j > p && lt(**(j - 1), *piv); --j) *j = *(j - 1);
                *j = piv;
            }
            if (top == 0) break;
            --top;
            p = stack[top].p;
            r = stack[top].r;
        }
    }

    // ---- dictionary and regions ----
    // The two bounding regions hold every other region between them, so a
    // region with no neighbour where one must be means the order of the
    // dictionary broke down: the sweep ends as a failed fill.
    SweepRegion* regionAbove(SweepRegion* r) { return present(r->dictNode->next->key); }
    SweepRegion* regionBelow(SweepRegion* r) { return present(r->dictNode->prev->key); }
    SweepRegion* present(SweepRegion* r) {
        // A null key means the walk has run onto the dictionary's head.
        if (!r) broken();
        return r;
    }
    // The flag is set before the jump, which separates this failure from a failed allocation
    // leaving by the same route.
    [[noreturn]] void broken() {
        t.sweepFailed = 1;
        fail();
    }

    // True when a's edge is at or below b's at the current vertex. Both edges have to reach across
    // the sweep line there. The vertex's height above each edge is compared: 3 above a and 1 above
    // b puts a lower.
    bool compareRegions(SweepRegion* a, SweepRegion* b) const {
        MeshVertex* v = t.currentVertex;
        HalfEdge* e1 = a->upperEdge;
        HalfEdge* e2 = b->upperEdge;
        if (e1->destination() == v) {
            if (e2->destination() == v) {
                // Both edges start at the current vertex, so their heights are equal there and the
                // slopes decide. The nearer right end is tested against the other edge, which
                // still spans that x.
                if (vertLeq(e1->origin, e2->origin))
                    return edgeSide(e2->destination(), e1->origin, e2->origin) <= 0;
                return edgeSide(e1->destination(), e2->origin, e1->origin) >= 0;
            }
            return edgeSide(e2->destination(), v, e2->origin) <= 0;
        }
        if (e2->destination() == v) return edgeSide(e1->destination(), v, e1->origin) >= 0;
        float t1 = edgeOffset(e1->destination(), v, e1->origin);
        float t2 = edgeOffset(e2->destination(), v, e2->origin);
        return t1 >= t2;
    }

    // Walks down from node to the first edge at or below the new one and links key just above it.
    // Starting at the region above keeps the walk short; starting at the head begins at the top.
    DictNode* insertFrom(DictNode* node, SweepRegion* key) {
        do {
            node = node->prev;
        } while (node->key != nullptr && !compareRegions(node->key, key));
        auto* n = static_cast<DictNode*>(dict.pool->allocate());
        if (!n) fail();
        n->key = key;
        n->next = node->next;
        node->next->prev = n;
        n->prev = node;
        node->next = n;
        return n;
    }

    // Walks up from the bottom and returns the first region whose edge is at or above key's, or
    // the head, with its null key, if there is none.
    DictNode* search(SweepRegion* key) {
        DictNode* node = &dict.head;
        do {
            node = node->next;
        } while (node->key != nullptr && !compareRegions(key, node->key));
        return node;
    }

    void removeNode(DictNode* n) {
        n->next->prev = n->prev;
        n->prev->next = n->next;
        dict.pool->free(n);
    }

    // Pool memory is not cleared and may still hold a free-list link, so the caller has to fill
    // every field.
    SweepRegion* newRegion() {
        auto* r = static_cast<SweepRegion*>(t.regionPool->allocate());
        if (!r) fail();
        return r;
    }

    SweepRegion* insertRegionBelow(SweepRegion* above, HalfEdge* e) {
        SweepRegion* r = newRegion();
        r->upperEdge = e;
        // The winding stays at 0 until the caller computes it, since it depends on regions above
        // that may still be changing.
        r->windingCount = 0;
        r->filled = 0;
        r->needsCheck = 0;
        r->temporaryUpperEdge = 0;
        r->isBoundary = 0;
        r->dictNode = insertFrom(above->dictNode, r);
        e->sweepRegion = r;
        return r;
    }

    // Takes the region out of the dictionary but leaves the edge in the mesh. The edge's link is
    // cleared because processEvent takes a non-null one as a live region. A caller that also
    // deletes the edge must do so after this call.
    void removeRegion(SweepRegion* r) {
        r->upperEdge->sweepRegion = nullptr;
        removeNode(r->dictNode);
        t.regionPool->free(r);
    }

    // The region keeps its place in the dictionary, so e has to fit between the same neighbours as
    // the edge it replaces. The callers here use it for temporary edges.
    void replaceUpperEdge(SweepRegion* r, HalfEdge* e) {
        mesh.removeEdge(r->upperEdge);
        r->temporaryUpperEdge = 0;
        r->upperEdge = e;
        e->sweepRegion = r;
    }

    // The gap below an edge running right to left is on its left, so that face receives the
    // region's fill flag before the region goes away.
    void closeRegion(SweepRegion* r) {
        HalfEdge* e = r->upperEdge;
        MeshFace* f = e->leftFace;
        f->filled = uint8_t(r->filled);
        f->firstEdge = e;
        removeRegion(r);
    }

    // Climbs past the edges that end at the same right vertex and returns the first region whose
    // upper edge does not.
    SweepRegion* firstRegionAboveVertex(SweepRegion* r) {
        MeshVertex* o = r->upperEdge->origin;
        do {
            r = regionAbove(r);
        } while (r->upperEdge->origin == o);
        // A temporary edge just above has been waiting for a vertex like this one. It is replaced
        // by a bridge to this vertex, which then counts among the edges ending here, so the result
        // is one region higher.
        if (r->temporaryUpperEdge) {
            HalfEdge* e = mesh.bridge(regionBelow(r)->upperEdge->twin, r->upperEdge->nextAroundLeft);
            replaceUpperEdge(r, e);
            r = regionAbove(r);
        }
        return r;
    }

    SweepRegion* firstRegionAboveDestination(SweepRegion* r) {
        MeshVertex* d = r->upperEdge->destination();
        do {
            r = regionAbove(r);
        } while (r->upperEdge->destination() == d);
        return r;
    }

    // The region above must have its count already. Under a region with 1, an edge of winding -1
    // gives 0.
    void computeWinding(SweepRegion* r) {
        r->windingCount = regionAbove(r)->windingCount + r->upperEdge->winding;
        r->filled = windingIsInside(t.fillRule, r->windingCount);
    }

    static void addWinding(HalfEdge* dst, HalfEdge* src) {
        dst->winding += src->winding;
        dst->twin->winding += src->twin->winding;
    }

    // Closes regions downward from first while their upper edges end at the same vertex, and
    // returns the lowest such edge. last stays open; a null last runs until an edge ends
    // elsewhere.
    HalfEdge* closeRegionsEndingAt(SweepRegion* first, SweepRegion* last) {
        SweepRegion* prev = first;
        HalfEdge* ePrev = first->upperEdge;
        while (prev != last) {
            prev->temporaryUpperEdge = 0;
            SweepRegion* r = regionBelow(prev);
            HalfEdge* e = r->upperEdge;
            // This edge ends elsewhere. A temporary one is rebuilt to end at the vertex and the
            // walk goes on; an ordinary one is the lower limit.
            if (e->origin != ePrev->origin) {
                if (!r->temporaryUpperEdge) {
                    closeRegion(prev);
                    break;
                }
                e = mesh.bridge(ePrev->prevAroundLeft(), e->twin);
                replaceUpperEdge(r, e);
            }
            // The ring of edges around the vertex must follow the dictionary's order. Merged
            // vertices can bring them in a different order, so e is taken out and put back right
            // after ePrev.
            if (ePrev->nextAroundOrigin != e) {
                mesh.spliceRings(e->prevAroundOrigin(), e);
                mesh.spliceRings(ePrev, e);
            }
            // Closing waits until the ring is in order, because the splices can change which face
            // lies left of the edge.
            closeRegion(prev);
            ePrev = r->upperEdge;
            prev = r;
        }
        return ePrev;
    }

    // Adds the right-going edges from first up to but excluding last below up, then sets windings
    // from top to bottom. topLeft is the highest edge arriving from the left, or null if none
    // does. Passing first equal to last inserts the whole ring.
    void insertRightEdges(SweepRegion* up, HalfEdge* first, HalfEdge* last, HalfEdge* topLeft, bool cleanUp) {
        HalfEdge* e = first;
        do {
            insertRegionBelow(up, e->twin);
            e = e->nextAroundOrigin;
        } while (e != last);
        if (!topLeft) topLeft = regionBelow(up)->upperEdge->prevAroundRight();
        SweepRegion* prev = up;
        HalfEdge* ePrev = topLeft;
        bool firstTime = true;
        for (;;) {
            SweepRegion* r = regionBelow(prev);
            e = r->upperEdge->twin;
            if (e->origin != ePrev->origin) break;
            if (e->nextAroundOrigin != ePrev) {
                mesh.spliceRings(e->prevAroundOrigin(), e);
                mesh.spliceRings(ePrev->prevAroundOrigin(), e);
            }
            // e is the twin of the region's upper edge and has the opposite winding, so
            // subtracting it matches computeWinding: 0 above and -1 on e give 1.
            r->windingCount = prev->windingCount - e->winding;
            r->filled = windingIsInside(t.fillRule, r->windingCount);
            prev->needsCheck = 1;
            // Two new neighbours may leave the vertex in the same direction. Once spliceOrigins
            // has joined them, they coincide, so the lower edge takes both windings and the upper
            // one goes. The first pass is skipped because up's edge does not start at this vertex.
            if (!firstTime && spliceOrigins(prev)) {
                addWinding(e, ePrev);
                removeRegion(prev);
                mesh.removeEdge(ePrev);
            }
            firstTime = false;
            prev = r;
            ePrev = e;
        }
        prev->needsCheck = 1;
        // processEndVertex passes false because it has to mark its edge as temporary before any
        // repair looks at it.
        if (cleanUp) repairDirtyRegions(prev);
    }

    // Checks the order of two neighbours at the nearer of their right ends. If that end lies on or
    // beyond the other edge, the other edge is split there and both are joined. Returns false when
    // the order was right already.
    bool spliceOrigins(SweepRegion* up) {
        SweepRegion* lo = regionBelow(up);
        HalfEdge* eUp = up->upperEdge;
        HalfEdge* eLo = lo->upperEdge;
        if (vertLeq(eUp->origin, eLo->origin)) {
            if (edgeSide(eLo->destination(), eUp->origin, eLo->origin) > 0) return false;
            if (!vertEq(eUp->origin, eLo->origin)) {
                mesh.splitEdge(eLo->twin);
                mesh.spliceRings(eUp, eLo->prevAroundOrigin());
                up->needsCheck = lo->needsCheck = 1;
            } else if (eUp->origin != eLo->origin) {
                // Two separate vertices lie at one place and both may be queued. The event is
                // withdrawn before the splice, while the vertex that holds the handle still
                // exists.
                removeEvent(eUp->origin->queueHandle);
                mesh.spliceRings(eLo->prevAroundOrigin(), eUp);
            }
        } else {
            if (edgeSide(eUp->destination(), eLo->origin, eUp->origin) < 0) return false;
            // The upper edge of up is also the lower edge of the region above, so both pairs need
            // another look.
            regionAbove(up)->needsCheck = up->needsCheck = 1;
            mesh.splitEdge(eUp->twin);
            mesh.spliceRings(eLo->prevAroundOrigin(), eUp);
        }
        return true;
    }

    // Counterpart of spliceOrigins for the left ends: the one further right is tested against the
    // other edge, and that edge is split there if the order is wrong.
    bool spliceDestinations(SweepRegion* up) {
        SweepRegion* lo = regionBelow(up);
        HalfEdge* eUp = up->upperEdge;
        HalfEdge* eLo = lo->upperEdge;
        if (vertLeq(eUp->destination(), eLo->destination())) {
            if (edgeSide(eUp->destination(), eLo->destination(), eUp->origin) < 0) return false;
            regionAbove(up)->needsCheck = up->needsCheck = 1;
            HalfEdge* e = mesh.splitEdge(eUp);
            mesh.spliceRings(eLo->twin, e);
            // The piece cut off lies left of the sweep line, where no open region will close it
            // later, so it gets its fill flag here.
            e->leftFace->filled = uint8_t(up->filled);
        } else {
            if (edgeSide(eLo->destination(), eUp->destination(), eLo->origin) > 0) return false;
            up->needsCheck = lo->needsCheck = 1;
            HalfEdge* e = mesh.splitEdge(eLo);
            mesh.spliceRings(eUp->nextAroundLeft, eLo->twin);
            e->rightFace()->filled = uint8_t(up->filled);
        }
        return true;
    }

    // Looks for a crossing of up's upper edge and the one below. True means the current event was
    // redone and repaired in here, so regions held by the caller may be gone; false is also
    // returned after an ordinary crossing was added.
    bool resolveIntersection(SweepRegion* up) {
        SweepRegion* lo = regionBelow(up);
        HalfEdge* eUp = up->upperEdge;
        HalfEdge* eLo = lo->upperEdge;
        MeshVertex* orgUp = eUp->origin;
        MeshVertex* orgLo = eLo->origin;
        MeshVertex* dstUp = eUp->destination();
        MeshVertex* dstLo = eLo->destination();
        MeshVertex* v = t.currentVertex;
        if (orgUp == orgLo) return false;
        float tMinUp = std::min(orgUp->sweepY, dstUp->sweepY);
        float tMaxLo = std::max(orgLo->sweepY, dstLo->sweepY);
        // Cheap exit: if the upper edge spans y 5 to 7 and the lower one 1 to 4, then 5 > 4 and
        // they cannot meet.
        if (tMinUp > tMaxLo) return false;
        // If the two are still in order at the nearer right end, they do not cross before it.
        if (vertLeq(orgUp, orgLo)) {
            if (edgeSide(dstLo, orgUp, orgLo) > 0) return false;
        } else {
            if (edgeSide(dstUp, orgLo, orgUp) < 0) return false;
        }
        MeshVertex p;
        intersectEdges(dstUp, orgUp, dstLo, orgLo, &p);
        // Rounding can place the crossing behind the sweep line, where the events are done; it is
        // moved to the current vertex.
        if (vertLeq(&p, v)) {
            p.sweepX = v->sweepX;
            p.sweepY = v->sweepY;
        }
        // The crossing may not lie beyond the nearer right end either, since one edge has stopped
        // there.
        MeshVertex* orgMin = vertLeq(orgUp, orgLo) ? orgUp : orgLo;
        if (vertLeq(orgMin, &p)) {
            p.sweepX = orgMin->sweepX;
            p.sweepY = orgMin->sweepY;
        }
        if (vertEq(&p, orgUp) || vertEq(&p, orgLo)) {
            spliceOrigins(up);
            return false;
        }
        if ((!vertEq(dstUp, v) && edgeSide(dstUp, v, &p) >= 0) ||
            (!vertEq(dstLo, v) && edgeSide(dstLo, v, &p) <= 0)) {
            // The crossing lies left of the sweep line: one right end is the
            // current event.
            if (dstLo == v) {
                // The upper edge is made to pass through the current vertex, where the lower edge
                // starts. The edges arriving there are then closed and the departing ones inserted
                // again, this time with the new pieces included.
                mesh.splitEdge(eUp->twin);
                mesh.spliceRings(eLo->twin, eUp);
                SweepRegion* top = firstRegionAboveVertex(up);
                SweepRegion* r = regionBelow(top);
                HalfEdge* e = r->upperEdge;
                closeRegionsEndingAt(r, lo);
                insertRightEdges(top, e->prevAroundOrigin(), e, e, true);
                return true;
            }
            if (dstUp == v) {
                mesh.splitEdge(eLo->twin);
                mesh.spliceRings(eUp->nextAroundLeft, eLo->prevAroundOrigin());
                SweepRegion* lo2 = up;
                SweepRegion* top = firstRegionAboveDestination(up);
                HalfEdge* e = regionBelow(top)->upperEdge->prevAroundRight();
                // The region takes over the piece of the lower edge that now ends at the current
                // vertex, so the closing walk treats it as one more edge arriving from the left.
                lo2->upperEdge = eLo->prevAroundOrigin();
                HalfEdge* b = closeRegionsEndingAt(lo2, nullptr);
                insertRightEdges(top, b->nextAroundOrigin, eUp->prevAroundRight(), e, true);
                return true;
            }
            // Neither edge starts at the current vertex, but one would pass it on the wrong side.
            // It is bent to go through the vertex; processEndVertex recognises this by comparing
            // positions and merges the two.
            if (edgeSide(dstUp, v, &p) >= 0) {
                regionAbove(up)->needsCheck = up->needsCheck = 1;
                mesh.splitEdge(eUp->twin);
                eUp->origin->sweepX = v->sweepX;
                eUp->origin->sweepY = v->sweepY;
            }
            if (edgeSide(dstLo, v, &p) <= 0) {
                up->needsCheck = lo->needsCheck = 1;
                mesh.splitEdge(eLo->twin);
                eLo->origin->sweepX = v->sweepX;
                eLo->origin->sweepY = v->sweepY;
            }
            return false;
        }
        // The general case: a new vertex at the crossing, entering the queue.
        mesh.splitEdge(eUp->twin);
        mesh.splitEdge(eLo->twin);
        mesh.spliceRings(eLo->prevAroundOrigin(), eUp);
        eUp->origin->sweepX = p.sweepX;
        eUp->origin->sweepY = p.sweepY;
        eUp->origin->inputIndex = 0xFFFF;
        // The handle is kept in the vertex so that a later merge can withdraw the event.
        eUp->origin->queueHandle = insertEvent(eUp->origin);
        regionAbove(up)->needsCheck = up->needsCheck = lo->needsCheck = 1;
        return false;
    }

    // Compares neighbouring edges, from the lowest marked region upward, until the order holds
    // again. Each fix may mark further regions, which are then picked up by the same loop.
    void repairDirtyRegions(SweepRegion* up) {
        SweepRegion* lo = regionBelow(up);
        for (;;) {
            while (lo->needsCheck) {
                up = lo;
                lo = regionBelow(lo);
            }
            if (!up->needsCheck) {
                lo = up;
                // Reads the link directly because regionAbove treats running off the top as a
                // failure, whereas here it just ends the work.
                up = up->dictNode->next->key;
                if (up == nullptr || !up->needsCheck) return;
            }
            // Cleared before the checks, since they may mark this region again.
            up->needsCheck = 0;
            HalfEdge* eUp = up->upperEdge;
            HalfEdge* eLo = lo->upperEdge;
            if (eUp->destination() != eLo->destination()) {
                if (spliceDestinations(up)) {
                    // A temporary edge has served its purpose once a left end has been joined to
                    // it, so it is dropped and the neighbours are fetched anew.
                    if (lo->temporaryUpperEdge) {
                        removeRegion(lo);
                        mesh.removeEdge(eLo);
                        lo = regionBelow(up);
                        eLo = lo->upperEdge;
                    } else if (up->temporaryUpperEdge) {
                        removeRegion(up);
                        mesh.removeEdge(eUp);
                        up = regionAbove(lo);
                        eUp = up->upperEdge;
                    }
                }
            }
            if (eUp->origin != eLo->origin) {
                // resolveIntersection may fall back on the current vertex as the meeting point.
                // Here it is tried when one edge starts there and neither is temporary; otherwise
                // just the right ends are compared.
                if (eUp->destination() != eLo->destination() && !up->temporaryUpperEdge &&
                    !lo->temporaryUpperEdge &&
                    (eUp->destination() == t.currentVertex || eLo->destination() == t.currentVertex)) {
                    if (resolveIntersection(up)) return;
                } else {
                    spliceOrigins(up);
                }
            }
            // Both ends are shared, so the edges are duplicates: the lower one takes the sum of
            // the windings and the upper one is removed.
            if (eUp->origin == eLo->origin && eUp->destination() == eLo->destination()) {
                addWinding(eLo, eUp);
                removeRegion(up);
                mesh.removeEdge(eUp);
                up = regionAbove(lo);
            }
        }
    }

    void processEvent(MeshVertex* v) {
        t.currentVertex = v;
        HalfEdge* e = v->firstEdge;
        // Looks for an edge that arrives from the left, recognised by its region. A full turn
        // without one means that everything at v goes to the right.
        while (e->sweepRegion == nullptr) {
            e = e->nextAroundOrigin;
            if (e == v->firstEdge) {
                processStartVertex(v);
                return;
            }
        }
        SweepRegion* up = firstRegionAboveVertex(e->sweepRegion);
        SweepRegion* r = regionBelow(up);
        HalfEdge* topLeft = r->upperEdge;
        HalfEdge* bottomLeft = closeRegionsEndingAt(r, nullptr);
        // Nothing lies between the lowest and the highest arriving edge in the ring, so no edge
        // leaves to the right.
        if (bottomLeft->nextAroundOrigin == topLeft)
            processEndVertex(up, bottomLeft);
        else
            insertRightEdges(up, bottomLeft->nextAroundOrigin, topLeft, topLeft, true);
    }

    void processEndVertex(SweepRegion* up, HalfEdge* bottomLeft) {
        HalfEdge* topLeft = bottomLeft->nextAroundOrigin;
        SweepRegion* lo = regionBelow(up);
        HalfEdge* eUp = up->upperEdge;
        HalfEdge* eLo = lo->upperEdge;
        bool degenerate = false;
        // With the arriving edges gone, eUp and eLo are neighbours for the first time and may
        // cross. This can also bend one of them through the current vertex, which the next two
        // tests pick up.
        if (eUp->destination() != eLo->destination()) resolveIntersection(up);
        if (vertEq(eUp->origin, t.currentVertex)) {
            mesh.spliceRings(topLeft->prevAroundOrigin(), eUp);
            up = firstRegionAboveVertex(up);
            topLeft = regionBelow(up)->upperEdge;
            closeRegionsEndingAt(regionBelow(up), lo);
            degenerate = true;
        }
        if (vertEq(eLo->origin, t.currentVertex)) {
            mesh.spliceRings(bottomLeft, eLo->prevAroundOrigin());
            bottomLeft = closeRegionsEndingAt(lo, nullptr);
            degenerate = true;
        }
        if (degenerate) {
            insertRightEdges(up, bottomLeft->nextAroundOrigin, topLeft, topLeft, true);
            return;
        }
        // The vertex is tied to the nearer of the two right ends, which keeps the faces above and
        // below monotone. With ends at x=5 and x=8 the bridge goes to the one at 5.
        HalfEdge* target = vertLeq(eLo->origin, eUp->origin) ? eLo->prevAroundOrigin() : eUp;
        HalfEdge* eNew = mesh.bridge(bottomLeft->prevAroundLeft(), target);
        insertRightEdges(up, eNew, eNew->nextAroundOrigin, eNew->nextAroundOrigin, false);
        eNew->twin->sweepRegion->temporaryUpperEdge = 1;
        repairDirtyRegions(up);
    }

    void processVertexOnEdge(SweepRegion* up, MeshVertex* v) {
        HalfEdge* e = up->upperEdge;
        if (vertEq(e->origin, v)) {
            // e's origin is still queued: the two merge when it is taken.
            mesh.spliceRings(e, v->firstEdge);
            return;
        }
        // v is inside the edge. After the split v has an edge arriving from the left and goes
        // through processEvent as usual. If the edge was temporary, its part beyond v has no
        // further use and is removed.
        if (!vertEq(e->destination(), v)) {
            mesh.splitEdge(e->twin);
            if (up->temporaryUpperEdge) {
                mesh.removeEdge(e->nextAroundOrigin);
                up->temporaryUpperEdge = 0;
            }
            mesh.spliceRings(v->firstEdge, e);
            processEvent(v);
            return;
        }
        // v coincides with the edge's left end, a vertex already swept. Its edges are joined to
        // that vertex's ring and inserted among those already leaving there.
        up = firstRegionAboveDestination(up);
        SweepRegion* r = regionBelow(up);
        HalfEdge* topRight = r->upperEdge->twin;
        HalfEdge* topLeft = topRight->nextAroundOrigin;
        HalfEdge* last = topLeft;
        if (r->temporaryUpperEdge) {
            removeRegion(r);
            mesh.removeEdge(topRight);
            topRight = topLeft->prevAroundOrigin();
        }
        mesh.spliceRings(v->firstEdge, topRight);
        if (!edgeGoesLeft(topLeft)) topLeft = nullptr;
        insertRightEdges(up, topRight->nextAroundOrigin, last, topLeft, true);
    }

    void processStartVertex(MeshVertex* v) {
        // A search key on the stack; compareRegions reads nothing but upperEdge. That edge starts
        // at v, so the search finds the lowest edge at or above v.
        SweepRegion key;
        key.upperEdge = v->firstEdge->twin;
        SweepRegion* up = present(search(&key)->key);
        SweepRegion* lo = regionBelow(up);
        HalfEdge* eUp = up->upperEdge;
        HalfEdge* eLo = lo->upperEdge;
        if (edgeSide(eUp->destination(), v, eUp->origin) == 0) {
            processVertexOnEdge(up, v);
            return;
        }
        // Of the two left ends bounding this gap the one further right is nearest to v, and a
        // bridge to it splits the face into monotone parts.
        SweepRegion* r = vertLeq(eLo->destination(), eUp->destination()) ? up : lo;
        // A gap that is not filled needs no bridge, unless a temporary edge is waiting to be
        // replaced.
        if (up->filled || r->temporaryUpperEdge) {
            HalfEdge* eNew;
            if (r == up)
                eNew = mesh.bridge(v->firstEdge->twin, eUp->nextAroundLeft);
            else
                eNew = mesh.bridge(eLo->nextAroundDestination(), v->firstEdge)->twin;
            if (r->temporaryUpperEdge)
                replaceUpperEdge(r, eNew);
            else
                computeWinding(insertRegionBelow(up, eNew));
            processEvent(v);
        } else {
            insertRightEdges(up, v->firstEdge, v->firstEdge, nullptr, true);
        }
    }

    void addBoundingEdge(float x0, float x1, float y) {
        SweepRegion* r = newRegion();
        HalfEdge* e = mesh.addLoneEdge();
        e->origin->sweepX = x1;
        e->origin->sweepY = y;
        e->destination()->sweepX = x0;
        e->destination()->sweepY = y;
        // Inserting compares edges at the current vertex, and no event has set one yet, so the new
        // edge's own left end serves.
        t.currentVertex = e->destination();
        r->upperEdge = e;
        r->windingCount = 0;
        r->filled = 0;
        r->needsCheck = 0;
        r->temporaryUpperEdge = 0;
        r->isBoundary = 1;
        r->dictNode = insertFrom(&dict.head, r);
        e->sweepRegion = r;
    }

    void removeDegenerateEdges() {
        HalfEdge* eHead = &mesh.eHead.e;
        HalfEdge* eNext;
        for (HalfEdge* e = eHead->next; e != eHead; e = eNext) {
            // The successor is saved now because e may be deleted; the steps below move it on if
            // it names an edge about to go.
            eNext = e->next;
            HalfEdge* eLnext = e->nextAroundLeft;
            // An edge of zero length is removed while its loop has other edges to hold it; shorter
            // loops are left to the next test.
            if (vertEq(e->origin, e->destination()) && e->nextAroundLeft->nextAroundLeft != e) {
                mesh.spliceRings(eLnext, e);
                mesh.removeEdge(e);
                e = eLnext;
                eLnext = e->nextAroundLeft;
            }
            // What remains is a loop of one or two edges, which encloses nothing.
            if (eLnext->nextAroundLeft == e) {
                if (eLnext != e) {
                    if (eLnext == eNext || eLnext == eNext->twin) eNext = eNext->next;
                    mesh.removeEdge(eLnext);
                }
                if (e == eNext || e == eNext->twin) eNext = eNext->next;
                mesh.removeEdge(e);
            }
        }
    }

    void removeDegenerateFaces() {
        MeshFace* fNext;
        for (MeshFace* f = mesh.fHead.next; f != &mesh.fHead; f = fNext) {
            fNext = f->next;
            HalfEdge* e = f->firstEdge;
            if (e->nextAroundLeft->nextAroundLeft == e) {
                // The two edges of the face lie on each other. The other one takes the winding
                // before e is deleted, so the total across them is kept.
                addWinding(e->nextAroundOrigin, e);
                mesh.removeEdge(e);
            }
        }
    }

    // Degenerate edges go first because removing them can delete vertices, which must not be
    // counted or queued. The two bounding edges have to be in place before the first event, as
    // each event expects a region above and below it.
    void run() {
        removeDegenerateEdges();
        uint32_t vertexCount = 0;
        for (MeshVertex* v = mesh.vHead.next; v != &mesh.vHead; v = v->next) ++vertexCount;
        initQueue(vertexCount);

        std::memset(&dict.head, 0, sizeof(dict.head));
        dict.head.next = dict.head.prev = &dict.head;
        dict.pool = MemoryPool::create(
            &t.allocator, sizeof(DictNode),
            t.allocator.dictBlockSize == 0 ? 512u : uint32_t(std::clamp(t.allocator.dictBlockSize, 16, 4096)),
            "Dict");
        if (!dict.pool) fail();

        // The margin is the input's own size plus 0.01, so it stays above zero for flat input. An
        // x range of 0 to 10 gives bounding edges from -10.01 to 20.01.
        const float w = (t.bounds[2] - t.bounds[0]) + 0.01f;
        const float h = (t.bounds[3] - t.bounds[1]) + 0.01f;
        const float x0 = t.bounds[0] - w, x1 = t.bounds[2] + w;
        addBoundingEdge(x0, x1, t.bounds[1] - h);
        addBoundingEdge(x0, x1, t.bounds[3] + h);

        mesh.balancedFaces = true;
        while (MeshVertex* v = extractMin()) {
            // Vertices at the same place are merged into v before it is processed, so that all
            // their edges are handled as one event.
            for (;;) {
                MeshVertex* other = minimum();
                if (!other || !vertEq(other, v)) break;
                other = extractMin();
                mesh.spliceRings(v->firstEdge, other->firstEdge);
            }
            processEvent(v);
        }

        mesh.balancedFaces = false;
        t.currentVertex = present(dict.head.next->key)->upperEdge->origin;
        while (SweepRegion* r = dict.head.next->key) removeRegion(r);
        removeDegenerateFaces();
    }
};

} // namespace

// Tells whether a gap with winding n is filled. For n = 2, rule 0 says no, while rules 1, 2, 4 and
// 5 say yes; for n = -2, rules 1, 3 and 4 do. An unknown rule fills nothing.
bool windingIsInside(int32_t rule, int32_t n) {
    switch (rule) {
    case 0:
        return (n & 1) != 0;
    case 1:
        return n != 0;
    case 2:
        return n > 0;
    case 3:
        return n < 0;
    case 4:
        return n >= 2 || n <= -2;
    case 5:
        return n > 1;
    default:
        return false;
    }
}

// Gives the element size for a region pool to code that cannot see the struct.
uint32_t sweepRegionSize() {
    return sizeof(SweepRegion);
}

// Also handles a sweep that stopped halfway, where the dictionary may have no pool yet. The
// pointers are set to null, so a second call does nothing. Regions belong to t.regionPool and are
// left alone.
void releaseSweep(PolygonTessellator& t) {
    if (EventQueue* q = t.eventQueue) {
        poly::release(t.allocator, q->keys);
        poly::release(t.allocator, q->order);
        poly::release(t.allocator, q->positions);
        poly::release(t.allocator, q->handles);
        poly::release(t.allocator, q);
        t.eventQueue = nullptr;
    }
    if (EdgeDictionary* d = t.dictionary) {
        if (d->pool) d->pool->destroy();
        poly::release(t.allocator, d);
        t.dictionary = nullptr;
    }
}

void sweepMesh(PolygonTessellator& t) {
    auto* q = static_cast<EventQueue*>(poly::allocate(t.allocator, sizeof(EventQueue)));
    if (!q) std::longjmp(t.errorReturn, 1);
    // Cleared before being stored in t, so that releaseSweep finds null for arrays that were not
    // allocated yet.
    std::memset(static_cast<void*>(q), 0, sizeof(EventQueue));
    t.eventQueue = q;
    auto* d = static_cast<EdgeDictionary*>(poly::allocate(t.allocator, sizeof(EdgeDictionary)));
    if (!d) std::longjmp(t.errorReturn, 1);
    std::memset(static_cast<void*>(d), 0, sizeof(EdgeDictionary));
    t.dictionary = d;
    Sweep s{t, *t.mesh, *q, *d};
    s.run();
    // A failed sweep jumps past this call and leaves both structures reachable from t.
    releaseSweep(t);
}

} // namespace qv::poly
