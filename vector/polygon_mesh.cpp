/*
 * Keeps a planar subdivision as pairs of opposite half-edges, each half linked into a ring around
 * its origin vertex and a loop around its left face. Vertices, faces and edges also sit in
 * circular lists with a head record, and their records come from memory pools that grow by blocks.
 * The editing methods combine one primitive, exchangeRings, with making or killing vertex and face
 * records so that labels keep matching the rings. Labels are merged before the rings are exchanged
 * and new ones are made afterwards, because relabelling walks a ring as it stands. Creation
 * reports lack of memory with null, while later edits leave through fail().
 */
#include "vector/polygon_mesh.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qv::poly {

void* allocate(PolyAllocator& a, uint32_t size) {
    if (a.allocate) return a.allocate(a.context, size);
    return std::malloc(size);
}

// The choice between custom and C heap follows a.allocate, as in allocate(), so a custom block
// never reaches std::free even when no release function is given.
void release(PolyAllocator& a, void* p) {
    if (!p) return;
    if (a.allocate) {
        if (a.release) a.release(a.context, p);
        return;
    }
    std::free(p);
}

MemoryPool* MemoryPool::create(PolyAllocator* allocator, uint32_t elementSize, uint32_t bucketSize,
                               const char* name) {
    auto* pool = static_cast<MemoryPool*>(poly::allocate(*allocator, sizeof(MemoryPool)));
    if (!pool) return nullptr;
    pool->freeList = nullptr;
    pool->blocks = nullptr;
    pool->fresh = pool->freshEnd = nullptr;
    // Elements keep pointer alignment.
    pool->elementSize = (std::max<uint32_t>(elementSize, 8) + 7) & ~7u;
    pool->bucketSize = bucketSize;
    pool->name = name;
    pool->allocator = allocator;
    // The first block is taken at once, so a pool that cannot hold anything is refused here.
    if (!pool->grow()) {
        poly::release(*allocator, pool);
        return nullptr;
    }
    return pool;
}

bool MemoryPool::grow() {
    // The product is formed in 64 bits because the allocator takes a 32-bit size. With 64-byte
    // elements, a bucket of 512 and 8-byte pointers this gives 32768 + 8 = 32776 bytes.
    const uint64_t bytes = uint64_t(elementSize) * bucketSize + sizeof(void*);
    if (bytes > 0xFFFFFFFFu) return false;
    auto* block = static_cast<uint8_t*>(poly::allocate(*allocator, uint32_t(bytes)));
    if (!block) return false;
    *reinterpret_cast<void**>(block) = blocks;
    blocks = block;
    // Elements keep 8-byte alignment after the link word.
    fresh = block + sizeof(void*);
    freshEnd = fresh + size_t(bucketSize) * elementSize;
    return true;
}

// Frees whole blocks whether or not their elements were given back, so every element pointer dies
// here. The link is read before its block goes, and the pool record goes last.
void MemoryPool::destroy() {
    PolyAllocator* a = allocator;
    void* b = blocks;
    while (b) {
        void* next = *static_cast<void**>(b);
        poly::release(*a, b);
        b = next;
    }
    poly::release(*a, this);
}

namespace {
// Zero selects the default and everything else is forced into 16 to 4096: -5 gives 16 and 10000
// gives 4096.
uint32_t clampBlock(int32_t v, uint32_t dflt) {
    if (v == 0) return dflt;
    return uint32_t(std::clamp<int32_t>(v, 16, 4096));
}
} // namespace

PolyMesh* PolyMesh::create(PolyAllocator* allocator) {
    auto* m = static_cast<PolyMesh*>(poly::allocate(*allocator, sizeof(PolyMesh)));
    if (!m) return nullptr;
    // Zeroing also leaves balancedFaces off and failure null, so failure must be set before the
    // first edit that can run out of memory.
    std::memset(static_cast<void*>(m), 0, sizeof(PolyMesh));
    m->allocator = allocator;
    m->edgePool = MemoryPool::create(allocator, sizeof(EdgePair), clampBlock(allocator->edgeBlockSize, 512),
                                     "Mesh Edges");
    m->vertexPool = MemoryPool::create(allocator, sizeof(MeshVertex),
                                       clampBlock(allocator->vertexBlockSize, 512), "Mesh Vertices");
    m->facePool = MemoryPool::create(allocator, sizeof(MeshFace), clampBlock(allocator->faceBlockSize, 256),
                                     "Mesh Faces");
    if (!m->edgePool || !m->vertexPool || !m->facePool) {
        if (m->edgePool) m->edgePool->destroy();
        if (m->vertexPool) m->vertexPool->destroy();
        if (m->facePool) m->facePool->destroy();
        poly::release(*allocator, m);
        return nullptr;
    }
    // Empty lists are heads linked to themselves, which lets insertion and removal work without
    // null tests.
    m->vHead.next = m->vHead.prev = &m->vHead;
    m->vHead.outputIndex = m->vHead.inputIndex = 0xFFFF;
    m->fHead.next = m->fHead.prev = &m->fHead;
    HalfEdge* e = &m->eHead.e;
    HalfEdge* eSym = &m->eHead.eSym;
    e->next = e;
    e->twin = eSym;
    eSym->next = eSym;
    eSym->twin = e;
    return m;
}

// Drops the pools without walking the mesh, so this does not depend on the lists or rings being
// consistent after a fail().
void PolyMesh::destroy() {
    PolyAllocator* a = allocator;
    edgePool->destroy();
    vertexPool->destroy();
    facePool->destroy();
    poly::release(*a, this);
}

// Does not return, which is why callers use the new record without a further test. An edit may be
// left half done: splitEdge, for example, has already linked its edge pair when makeVertex
// allocates.
void PolyMesh::fail() {
    std::longjmp(*failure, 1);
}

HalfEdge* PolyMesh::newEdgePair(HalfEdge* eNext) {
    auto* pair = static_cast<EdgePair*>(edgePool->allocate());
    if (!pair) fail();
    HalfEdge* e = &pair->e;
    HalfEdge* eSym = &pair->eSym;
    // The list links primary halves; eNext's twin side carries the back links.
    if (eNext->twin < eNext) eNext = eNext->twin;
    // Back links run through the twins: the next of a twin is the twin half of the preceding pair.
    HalfEdge* ePrev = eNext->twin->next;
    eSym->next = ePrev;
    ePrev->twin->next = e;
    e->next = eNext;
    eNext->twin->next = eSym;

    e->twin = eSym;
    // The pair starts detached: each half is alone around its origin, and the two halves form one
    // loop. Origins and faces stay null until the caller assigns them.
    e->nextAroundOrigin = e;
    e->nextAroundLeft = eSym;
    e->origin = nullptr;
    e->leftFace = nullptr;
    e->sweepRegion = nullptr;
    e->winding = 0;
    e->queued = 0;

    eSym->twin = e;
    eSym->nextAroundOrigin = eSym;
    eSym->nextAroundLeft = e;
    eSym->origin = nullptr;
    eSym->leftFace = nullptr;
    eSym->sweepRegion = nullptr;
    eSym->winding = 0;
    eSym->queued = 0;
    return e;
}

// Inserts before vNext, so passing &vHead appends to the list. The origin ring of eOrig must
// already be in its final shape, since all of it is labelled here. The position is left at zero
// for the caller to set.
void PolyMesh::makeVertex(HalfEdge* eOrig, MeshVertex* vNext) {
    auto* v = static_cast<MeshVertex*>(vertexPool->allocate());
    if (!v) fail();
    MeshVertex* vPrev = vNext->prev;
    v->prev = vPrev;
    vPrev->next = v;
    v->next = vNext;
    vNext->prev = v;
    v->firstEdge = eOrig;
    v->sweepX = v->sweepY = 0.0f;
    v->queueHandle = 0;
    v->outputIndex = 0xFFFF;
    v->inputIndex = 0xFFFF;
    HalfEdge* e = eOrig;
    do {
        e->origin = v;
        e = e->nextAroundOrigin;
    } while (e != eOrig);
}

// The new face goes before fNext and inherits its filled flag, so splitting a filled face yields
// two filled ones. A forward walk standing at fNext does not meet it.
void PolyMesh::makeFace(HalfEdge* eOrig, MeshFace* fNext) {
    auto* f = static_cast<MeshFace*>(facePool->allocate());
    if (!f) fail();
    MeshFace* fPrev = fNext->prev;
    f->prev = fPrev;
    fPrev->next = f;
    f->next = fNext;
    fNext->prev = f;
    f->firstEdge = eOrig;
    f->outputIndex = 0xFFFF;
    f->filled = fNext->filled;
    HalfEdge* e = eOrig;
    do {
        e->leftFace = f;
        e = e->nextAroundLeft;
    } while (e != eOrig);
}

// newOrg may be null when the remaining edge is itself about to be deleted, as in removeEdge.
void PolyMesh::killVertex(MeshVertex* vDel, MeshVertex* newOrg) {
    HalfEdge* eStart = vDel->firstEdge;
    HalfEdge* e = eStart;
    do {
        e->origin = newOrg;
        e = e->nextAroundOrigin;
    } while (e != eStart);
    MeshVertex* vPrev = vDel->prev;
    MeshVertex* vNext = vDel->next;
    vNext->prev = vPrev;
    vPrev->next = vNext;
    vertexPool->free(vDel);
}

void PolyMesh::killFace(MeshFace* fDel, MeshFace* newLface) {
    HalfEdge* eStart = fDel->firstEdge;
    HalfEdge* e = eStart;
    do {
        e->leftFace = newLface;
        e = e->nextAroundLeft;
    } while (e != eStart);
    MeshFace* fPrev = fDel->prev;
    MeshFace* fNext = fDel->next;
    fNext->prev = fPrev;
    fPrev->next = fNext;
    facePool->free(fDel);
}

namespace {
// Whether the loop through a is not longer than the loop through b.
bool loopNotLonger(HalfEdge* a, HalfEdge* b) {
    // Both loops are walked in step, so the cost follows the shorter one: 3 edges against 100 ends
    // after 3 steps. Equal lengths give true because a is tested first.
    HalfEdge* x = a;
    HalfEdge* y = b;
    for (;;) {
        x = x->nextAroundLeft;
        if (x == a) return true;
        y = y->nextAroundLeft;
        if (y == b) return false;
    }
}

void relabelLoop(HalfEdge* start, MeshFace* f) {
    HalfEdge* e = start;
    do {
        e->leftFace = f;
        e = e->nextAroundLeft;
    } while (e != start);
}

void unlinkFace(MeshFace* f) {
    f->prev->next = f->next;
    f->next->prev = f->prev;
}

void linkFaceBefore(MeshFace* f, MeshFace* fNext) {
    MeshFace* fPrev = fNext->prev;
    f->prev = fPrev;
    fPrev->next = f;
    f->next = fNext;
    fNext->prev = f;
}
} // namespace

// fDel's loop is taken into fKeep. With balanced faces the shorter loop is
// relabelled; when that is fKeep's, fDel's record takes fKeep's place and
// attributes and fKeep's record is freed.
void PolyMesh::joinFaces(MeshFace* fDel, MeshFace* fKeep) {
    if (!balancedFaces || loopNotLonger(fDel->firstEdge, fKeep->firstEdge)) {
        killFace(fDel, fKeep);
        return;
    }
    // fDel's loop already has the right label, so only fKeep's is walked. Afterwards fKeep is
    // freed and fDel stands in for it, so callers must fetch the face again from an edge, as
    // spliceRings and bridge do.
    relabelLoop(fKeep->firstEdge, fDel);
    fDel->filled = fKeep->filled;
    fDel->firstEdge = fKeep->firstEdge;
    fDel->outputIndex = fKeep->outputIndex;
    unlinkFace(fDel);
    linkFaceBefore(fDel, fKeep);
    unlinkFace(fKeep);
    facePool->free(fKeep);
}

// A loop was split in two, both still labelled with the old face: a new
// face goes to eNewLoop's loop and the old one keeps eOldLoop's (with
// balanced faces, whichever loop is shorter is the one relabelled).
void PolyMesh::splitFace(HalfEdge* eNewLoop, HalfEdge* eOldLoop) {
    MeshFace* old = eOldLoop->leftFace;
    // Which record ends up on which loop depends on the lengths when faces are balanced, so a face
    // pointer held across a split may describe either part.
    if (!balancedFaces || loopNotLonger(eNewLoop, eOldLoop)) {
        makeFace(eNewLoop, old);
        old->firstEdge = eOldLoop;
        return;
    }
    auto* f = static_cast<MeshFace*>(facePool->allocate());
    if (!f) fail();
    linkFaceBefore(f, old);
    f->outputIndex = 0xFFFF;
    f->filled = old->filled;
    f->firstEdge = eOldLoop;
    relabelLoop(eOldLoop, f);
    old->firstEdge = eNewLoop;
}

void PolyMesh::killEdge(HalfEdge* eDel) {
    // The primary half has the lower address and starts the EdgePair, which the cast below relies
    // on. Only the edge list is updated; the edge must already be out of its rings.
    if (eDel->twin < eDel) eDel = eDel->twin;
    HalfEdge* eNext = eDel->next;
    HalfEdge* ePrev = eDel->twin->next;
    eNext->twin->next = ePrev;
    ePrev->twin->next = eNext;
    edgePool->free(reinterpret_cast<EdgePair*>(eDel));
}

// Yields two vertices and a single face, whose loop runs along one half and back along the other.
HalfEdge* PolyMesh::addLoneEdge() {
    HalfEdge* e = newEdgePair(&eHead.e);
    makeVertex(e, &vHead);
    makeVertex(e->twin, &vHead);
    makeFace(e, &fHead);
    return e;
}

// Different origins are merged into eOrg's, while a shared origin is split and eDst's part gets a
// new vertex; faces are joined or split by the same test. Splicing two lone edges turns 4 vertices
// and 2 faces into 3 vertices and 1 face.
void PolyMesh::spliceRings(HalfEdge* eOrg, HalfEdge* eDst) {
    if (eOrg == eDst) return;
    bool joiningLoops = false;
    bool joiningVertices = false;
    if (eDst->origin != eOrg->origin) {
        joiningVertices = true;
        killVertex(eDst->origin, eOrg->origin);
    }
    if (eDst->leftFace != eOrg->leftFace) {
        joiningLoops = true;
        joinFaces(eDst->leftFace, eOrg->leftFace);
    }
    exchangeRings(eDst, eOrg);
    if (!joiningVertices) {
        makeVertex(eDst, eOrg->origin);
        // The old vertex may have pointed at an edge that now belongs to the new one.
        eOrg->origin->firstEdge = eOrg;
    }
    if (!joiningLoops) splitFace(eDst, eOrg);
}

// Detaches the origin end first, then the destination end. Differing faces on the two sides become
// one, while an edge with the same face on both sides may split that loop, which needs a new face
// and can therefore fail(). Removing a lone edge takes both its vertices and its face with it.
void PolyMesh::removeEdge(HalfEdge* eDel) {
    HalfEdge* eDelSym = eDel->twin;
    bool joiningLoops = false;
    if (eDel->leftFace != eDel->rightFace()) {
        joiningLoops = true;
        killFace(eDel->leftFace, eDel->rightFace());
    }
    if (eDel->nextAroundOrigin == eDel) {
        killVertex(eDel->origin, nullptr);
    } else {
        // The face and the vertex must stop referring to eDel before it leaves the ring, or they
        // would keep a pointer to a freed edge.
        eDel->rightFace()->firstEdge = eDel->prevAroundOrigin();
        eDel->origin->firstEdge = eDel->nextAroundOrigin;
        exchangeRings(eDel, eDel->prevAroundOrigin());
        if (!joiningLoops) makeFace(eDel, eDel->leftFace);
    }
    if (eDelSym->nextAroundOrigin == eDelSym) {
        killVertex(eDelSym->origin, nullptr);
        killFace(eDelSym->leftFace, nullptr);
    } else {
        eDel->leftFace->firstEdge = eDelSym->prevAroundOrigin();
        eDelSym->origin->firstEdge = eDelSym->nextAroundOrigin;
        exchangeRings(eDelSym, eDelSym->prevAroundOrigin());
    }
    killEdge(eDel);
}

// Turns A->B into A->N and N->B: eOrg now ends at the new vertex N and the returned edge continues
// to B. Both halves copy their windings, but N has no position yet.
HalfEdge* PolyMesh::splitEdge(HalfEdge* eOrg) {
    // A new edge from eOrg's destination, then the split moves eOrg's end.
    HalfEdge* eNew0 = newEdgePair(eOrg);
    HalfEdge* eNew0Sym = eNew0->twin;
    exchangeRings(eNew0, eOrg->nextAroundLeft);
    eNew0->origin = eOrg->destination();
    makeVertex(eNew0Sym, eNew0->origin);
    eNew0->leftFace = eNew0Sym->leftFace = eOrg->leftFace;

    HalfEdge* eNew = eNew0->twin;
    exchangeRings(eOrg->twin, eOrg->twin->prevAroundOrigin());
    exchangeRings(eOrg->twin, eNew);
    eOrg->twin->origin = eNew->origin;
    // The old destination may have named eOrg's twin as its first edge, and that half now starts
    // at the new vertex.
    eNew->destination()->firstEdge = eNew->twin;
    eNew->twin->leftFace = eOrg->rightFace();
    eNew->winding = eOrg->winding;
    eNew->twin->winding = eOrg->twin->winding;
    return eNew;
}

// Connects eOrg's destination to eDst's origin. Within one face this cuts the loop: in a quad A B
// C D, with eOrg A->B and eDst D->A, the new edge B->D closes the triangle A B D on its left and
// leaves B C D on the other side. Between two faces it joins them instead.
HalfEdge* PolyMesh::bridge(HalfEdge* eOrg, HalfEdge* eDst) {
    HalfEdge* eNew = newEdgePair(eOrg);
    HalfEdge* eNewSym = eNew->twin;
    bool joiningLoops = false;
    if (eDst->leftFace != eOrg->leftFace) {
        joiningLoops = true;
        joinFaces(eDst->leftFace, eOrg->leftFace);
    }
    exchangeRings(eNew, eOrg->nextAroundLeft);
    exchangeRings(eNewSym, eDst);
    eNew->origin = eOrg->destination();
    eNewSym->origin = eDst->origin;
    eNew->leftFace = eNewSym->leftFace = eOrg->leftFace;
    eOrg->leftFace->firstEdge = eNewSym;
    if (!joiningLoops) splitFace(eNew, eNewSym);
    return eNew;
}

} // namespace qv::poly
