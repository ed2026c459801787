#pragma once
// The half-edge mesh of the polygon tessellator: fixed-size element pools
// that draw their blocks from a PolyAllocator, the vertex, face and edge
// records, and the primitive operations every step of the sweep and the
// triangulation is built from.
//
// Every allocation failure inside a primitive leaves through the mesh's
// failure jump (set by the running tessellation), so callers never see a
// half-built result.
#include <csetjmp>
#include <cstdint>

namespace qv {

// Allocator descriptor of a tessellator. A null `allocate` means the heap.
// Block sizes of 0 take the defaults (512 edges, vertices and dictionary
// nodes, 256 faces and regions) and are clamped to 16..4096.
struct PolyAllocator {
    void* (*allocate)(void* context, uint32_t size);
    void* (*reallocate)(void* context, void* ptr, uint32_t size);
    void (*release)(void* context, void* ptr);
    void* context;
    int32_t edgeBlockSize;
    int32_t vertexBlockSize;
    int32_t faceBlockSize;
    int32_t dictBlockSize;
    int32_t regionBlockSize;
    int32_t spareEventSlots;
};

namespace poly {

void* allocate(PolyAllocator& a, uint32_t size);
void release(PolyAllocator& a, void* p);

// A pool of equal elements handed out from blocks of `bucketSize`; a free
// element's first word links to the next free one. A new block's elements
// are handed out in address order before the free list is used again; they
// are taken from the block as needed rather than linked up front, so a large
// block costs nothing until it is used.
struct MemoryPool {
    void* freeList;
    void* blocks;
    uint8_t* fresh;    // next untouched element of the newest block
    uint8_t* freshEnd; // end of the newest block
    uint32_t elementSize;
    uint32_t bucketSize;
    const char* name;
    PolyAllocator* allocator;

    static MemoryPool* create(PolyAllocator* allocator, uint32_t elementSize, uint32_t bucketSize,
                              const char* name);
    void destroy();
    bool grow();
    void* allocate() {
        if (fresh != freshEnd) {
            void* e = fresh;
            fresh += elementSize;
            return e;
        }
        if (!freeList) {
            if (!grow()) return nullptr;
            void* e = fresh;
            fresh += elementSize;
            return e;
        }
        void* e = freeList;
        freeList = *static_cast<void**>(e);
        return e;
    }
    void free(void* e) {
        *static_cast<void**>(e) = freeList;
        freeList = e;
    }
};

struct MeshVertex;
struct MeshFace;
struct SweepRegion;

struct HalfEdge {
    HalfEdge* next;
    HalfEdge* twin;
    HalfEdge* nextAroundOrigin;
    HalfEdge* nextAroundLeft;
    MeshVertex* origin;
    MeshFace* leftFace;
    SweepRegion* sweepRegion;
    int32_t winding;
    int32_t queued;

    MeshVertex* destination() const { return twin->origin; }
    MeshFace* rightFace() const { return twin->leftFace; }
    HalfEdge* prevAroundLeft() const { return nextAroundOrigin->twin; }
    HalfEdge* prevAroundOrigin() const { return twin->nextAroundLeft; }
    HalfEdge* prevAroundRight() const { return twin->nextAroundOrigin; }
    HalfEdge* nextAroundDestination() const { return prevAroundRight()->twin; }
};

// Both halves of an edge come from one pool element; the first is the
// primary half that the edge list links.
struct EdgePair {
    HalfEdge e;
    HalfEdge eSym;
};

struct MeshVertex {
    MeshVertex* next;
    MeshVertex* prev;
    HalfEdge* firstEdge;
    float sweepX;
    float sweepY;
    int32_t queueHandle;
    uint16_t outputIndex;
    uint16_t inputIndex;
};

struct MeshFace {
    MeshFace* next;
    MeshFace* prev;
    HalfEdge* firstEdge;
    uint32_t outputIndex;
    uint8_t filled;
};

// Sweep order of vertices: by x, then by y.
inline bool vertLeq(const MeshVertex* u, const MeshVertex* v) {
    return u->sweepX < v->sweepX || (u->sweepX == v->sweepX && u->sweepY <= v->sweepY);
}
inline bool vertEq(const MeshVertex* u, const MeshVertex* v) {
    return u->sweepX == v->sweepX && u->sweepY == v->sweepY;
}
inline bool edgeGoesLeft(const HalfEdge* e) {
    return vertLeq(e->destination(), e->origin);
}
inline bool edgeGoesRight(const HalfEdge* e) {
    return vertLeq(e->origin, e->destination());
}

class PolyMesh {
public:
    // Null when a pool cannot be made (nothing is left allocated then).
    static PolyMesh* create(PolyAllocator* allocator);
    void destroy();

    HalfEdge* newEdgePair(HalfEdge* before);
    HalfEdge* addLoneEdge();
    void spliceRings(HalfEdge* a, HalfEdge* b);
    void removeEdge(HalfEdge* e);
    HalfEdge* splitEdge(HalfEdge* e);
    HalfEdge* bridge(HalfEdge* a, HalfEdge* b);

    // The jump taken when an allocation fails; set by the running operation.
    std::jmp_buf* failure = nullptr;
    // While set, joining or splitting face loops relabels the shorter loop
    // (found by walking both in step) instead of always the same one; face
    // records may then trade places, so it is set only while no face pointer
    // is kept across mesh operations (the sweep's event processing).
    bool balancedFaces = false;

    MeshVertex vHead;
    MeshFace fHead;
    EdgePair eHead;
    MemoryPool* edgePool;
    MemoryPool* vertexPool;
    MemoryPool* facePool;
    PolyAllocator* allocator;

private:
    [[noreturn]] void fail();
    void makeVertex(HalfEdge* e, MeshVertex* before);
    void makeFace(HalfEdge* e, MeshFace* before);
    void killVertex(MeshVertex* v, MeshVertex* newOrigin);
    void killFace(MeshFace* f, MeshFace* newLeft);
    void joinFaces(MeshFace* fDel, MeshFace* fKeep);
    void splitFace(HalfEdge* eNewLoop, HalfEdge* eOldLoop);
    void killEdge(HalfEdge* e);
};

// Exchanges the origin rings (and the left loops) of a and b.
inline void exchangeRings(HalfEdge* a, HalfEdge* b) {
    HalfEdge* aOnext = a->nextAroundOrigin;
    HalfEdge* bOnext = b->nextAroundOrigin;
    aOnext->twin->nextAroundLeft = b;
    bOnext->twin->nextAroundLeft = a;
    a->nextAroundOrigin = bOnext;
    b->nextAroundOrigin = aOnext;
}

} // namespace poly
} // namespace qv
