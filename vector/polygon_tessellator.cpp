/*
 * Collects 2D contours into a half-edge mesh, sweeps that mesh so its faces can be told filled or
 * unfilled, and writes the filled area as boundary contours or as indexed polygons. Contours are
 * added first; tessellate then uses up the mesh whether it succeeds or fails, so every run starts
 * from newly added contours. Output arrays stay with the object until the next tessellate or
 * destroy. Failures deep in mesh work come back by longjmp through errorReturn, which both entry
 * points arm before touching the mesh. Writers that run out of memory instead return false with
 * allocationFailed_ set, and guardedRun frees the partial arrays.
 */
#include "vector/polygon_tessellator.h"

#include "vector/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace qv {

using namespace poly;

namespace {
// Zero picks the default, and anything else is forced into 16..4096: 5 gives 16, 10000 gives 4096,
// and a negative value also gives 16.
uint32_t blockSize(int32_t v, uint32_t dflt) {
    if (v == 0) return dflt;
    return uint32_t(std::clamp<int32_t>(v, 16, 4096));
}
} // namespace

// The object itself lives in memory from the caller's allocator, so it is built with placement new
// and must be ended through destroy, not delete.
PolygonTessellator* PolygonTessellator::create(const PolyAllocator& desc) {
    PolyAllocator a = desc;
    void* mem = poly::allocate(a, sizeof(PolygonTessellator));
    if (!mem) return nullptr;
    auto* t = new (mem) PolygonTessellator();
    t->allocator = a;
    t->allocator.edgeBlockSize = int32_t(blockSize(a.edgeBlockSize, 512));
    t->allocator.vertexBlockSize = int32_t(blockSize(a.vertexBlockSize, 512));
    t->allocator.faceBlockSize = int32_t(blockSize(a.faceBlockSize, 256));
    t->allocator.dictBlockSize = int32_t(blockSize(a.dictBlockSize, 512));
    t->allocator.regionBlockSize = int32_t(blockSize(a.regionBlockSize, 256));
    if (t->allocator.spareEventSlots < 9) t->allocator.spareEventSlots = 8;
    // The pool is handed the address of the member allocator, not of the local copy, so the
    // pointer stays valid for as long as the object does.
    t->regionPool = MemoryPool::create(&t->allocator, sweepRegionSize(),
                                       uint32_t(t->allocator.regionBlockSize), "Regions");
    if (!t->regionPool) {
        t->~PolygonTessellator();
        poly::release(a, mem);
        return nullptr;
    }
    return t;
}

void PolygonTessellator::destroy() {
    // The allocator is a member and ends with the destructor, so a copy is needed to release the
    // object's own memory afterwards.
    PolyAllocator a = allocator;
    // Sweep state goes first, while the region pool and the mesh still exist.
    releaseSweep(*this);
    if (regionPool) regionPool->destroy();
    if (mesh) mesh->destroy();
    freeOutputs();
    this->~PolygonTessellator();
    poly::release(a, this);
}

void PolygonTessellator::freeOutputs() {
    poly::release(allocator, outVertices_);
    poly::release(allocator, outInputIndices_);
    poly::release(allocator, outElements_);
    poly::release(allocator, outContours_);
    poly::release(allocator, outBatches_);
    // Clearing pointers and counts lets this run repeatedly: at the start of each tessellation,
    // after a failed one and from destroy.
    outVertices_ = nullptr;
    outInputIndices_ = nullptr;
    outElements_ = nullptr;
    outContours_ = nullptr;
    outBatches_ = nullptr;
    outVertexCount_ = outElementCount_ = outBatchCount_ = 0;
}

// Stride is the distance in bytes between points. An empty or null contour is ignored and does not
// count as a failure. The mesh is made on the first real contour and shared by later ones until
// tessellate takes it.
void PolygonTessellator::addContour(const void* points, uint32_t stride, uint32_t count) {
    if (count == 0 || !points) return;
    if (!mesh) {
        mesh = PolyMesh::create(&allocator);
        if (!mesh) {
            contoursDropped_ = 1;
            return;
        }
    }
    // The function that calls setjmp must still be active when the jump happens, so the jump is
    // armed here and the point loop runs in a callee.
    mesh->failure = &errorReturn;
    if (setjmp(errorReturn) != 0) {
        // A failure throws away the whole mesh, including contours added earlier. Later contours
        // may start a new mesh, but contoursDropped_ still makes the next tessellate return false.
        mesh->destroy();
        mesh = nullptr;
        contoursDropped_ = 1;
        return;
    }
    addContourPoints(points, stride, count);
}

// Builds one closed loop. The first usable point becomes a lone edge spliced to its own twin, a
// loop of one vertex; each further point splits the current edge and steps onto the new part.
// Three points thus give loops of one, two and then three edges.
void PolygonTessellator::addContourPoints(const void* points, uint32_t stride, uint32_t count) {
    const auto* bytes = static_cast<const uint8_t*>(points);
    HalfEdge* e = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        float xy[2];
        // Copying the bytes allows any alignment of base and stride, and widening i first keeps
        // the offset from wrapping at 32 bits.
        std::memcpy(xy, bytes + size_t(i) * stride, sizeof(xy));
        // A point that is not finite, or too far out, cannot be ordered by the sweep.
        if (!meshCoordinatesUsable(xy[0], xy[1])) continue;
        if (!e) {
            e = mesh->addLoneEdge();
            mesh->spliceRings(e, e->twin);
        } else {
            mesh->splitEdge(e);
            e = e->nextAroundLeft;
        }
        e->origin->sweepX = xy[0];
        e->origin->sweepY = xy[1];
        // Numbers run on across contours until tessellate resets them, and skipped points take
        // none. They stop at 0xFFFE, which all further points share, so the value stays within 16
        // bits.
        e->origin->inputIndex = nextInputIndex;
        if (nextInputIndex < 0xFFFE) ++nextInputIndex;
        // The two halves carry opposite windings, so crossing the edge one way cancels crossing it
        // the other way.
        e->winding = flipContours ? -1 : 1;
        e->twin->winding = flipContours ? 1 : -1;
    }
}

bool PolygonTessellator::tessellate(int32_t rule, uint32_t outputKind, uint32_t maxPolygonVertices,
                                    uint32_t coordinatesPerVertex, const float* n) {
    freeOutputs();
    // Contours dropped by a failed allocation fail this tessellation too.
    allocationFailed_ = contoursDropped_;
    // Cleared here so that a dropped contour fails one tessellation and not those after it.
    contoursDropped_ = 0;
    // A null normal keeps the one already stored.
    if (n) std::memcpy(normal, n, sizeof(normal));
    fillRule = rule;
    nextInputIndex = 0;
    if (!mesh || allocationFailed_) {
        if (mesh) mesh->destroy();
        mesh = nullptr;
        return false;
    }
    return guardedRun(outputKind, maxPolygonVertices, std::clamp<uint32_t>(coordinatesPerVertex, 2, 3));
}

bool PolygonTessellator::guardedRun(uint32_t outputKind, uint32_t maxPolygonVertices,
                                    uint32_t coordinatesPerVertex) {
    mesh->failure = &errorReturn;
    // Must be cleared before the run, because the handler below uses it to tell a failed sweep
    // from a failed allocation.
    sweepFailed = 0;
    // After a jump only members are read, since locals changed after setjmp would have
    // indeterminate values. The sweep is released while the mesh still exists.
    if (setjmp(errorReturn) != 0) {
        releaseSweep(*this);
        freeOutputs();
        mesh->destroy();
        mesh = nullptr;
        allocationFailed_ = sweepFailed ? 0 : 1;
        return false;
    }
    const bool ok = runTessellation(outputKind, maxPolygonVertices, coordinatesPerVertex);
    mesh->destroy();
    mesh = nullptr;
    if (!ok) freeOutputs();
    return ok;
}

bool PolygonTessellator::runTessellation(uint32_t outputKind, uint32_t maxPolygonVertices,
                                         uint32_t coordinatesPerVertex) {
    // Only the sign of the normal's z matters, and zero counts as flipped. Flipping negates y for
    // the whole sweep and writeVertex negates it back: 3 is swept as -3 and written as 3. The
    // bounds are taken after the flip, so they match the swept coordinates.
    sweepFlipped_ = normal[2] > 0 ? 0 : 1;
    bool first = true;
    for (MeshVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next) {
        if (sweepFlipped_) v->sweepY = -v->sweepY;
        if (first) {
            bounds[0] = bounds[2] = v->sweepX;
            bounds[1] = bounds[3] = v->sweepY;
            first = false;
        } else {
            bounds[0] = std::min(bounds[0], v->sweepX);
            bounds[1] = std::min(bounds[1], v->sweepY);
            bounds[2] = std::max(bounds[2], v->sweepX);
            bounds[3] = std::max(bounds[3], v->sweepY);
        }
    }
    poly::sweepMesh(*this);
    if (outputKind == kBoundaryContours) return writeBoundary(coordinatesPerVertex);
    triangulateMonotoneFaces();
    return writePolygons(outputKind, maxPolygonVertices, coordinatesPerVertex);
}

void* PolygonTessellator::outputArray(uint64_t bytes) {
    // An empty result still gets a real block, so a null return means failure and nothing else.
    if (bytes == 0) bytes = 8;
    // The size is passed on as 32 bits; without this limit a request of 0x100000010 bytes would
    // shrink to 16.
    if (bytes > 0xFFFFFFF0u) return nullptr;
    return poly::allocate(allocator, uint32_t(bytes));
}

void PolygonTessellator::writeVertex(float* out, uint32_t cpv, const MeshVertex* v) const {
    out[0] = v->sweepX;
    out[1] = sweepFlipped_ ? -v->sweepY : v->sweepY;
    if (cpv == 3) out[2] = 0.0f;
}

// ---- triangulation ------------------------------------------------------

namespace {
// Expects u, v, w in sweep order. The sign tells whether v lies above (positive) or below
// (negative) the line from u to w, scaled by the width. For (0,0), (1,1), (2,0) it gives 1*1 + 1*1
// = 2. Three points with the same x give 0.
float edgeSide(const MeshVertex* u, const MeshVertex* v, const MeshVertex* w) {
    float gapL = v->sweepX - u->sweepX;
    float gapR = w->sweepX - v->sweepX;
    if (gapL + gapR > 0) return (v->sweepY - w->sweepY) * gapL + (v->sweepY - u->sweepY) * gapR;
    return 0;
}
} // namespace

// Cuts one face, monotone in x, into triangles: the upper and lower chains
// are walked from the left end, and every vertex that sees a triangle on
// the chain it closes is cut off by a bridge.
void PolygonTessellator::triangulateFace(MeshFace* face) {
    // These loops stop with up leaving the rightmost vertex and lo, set next, arriving there; both
    // then move left along their chains. For (0,0), (1,-1), (3,0), (2,1), up starts as (3,0)-(2,1)
    // and lo as (1,-1)-(3,0). Up steps to (2,1)-(0,0), then lo cuts off the right corner with a
    // bridge between (2,1) and (1,-1), leaving one triangle.
    HalfEdge* up = face->firstEdge;
    while (vertLeq(up->destination(), up->origin)) up = up->prevAroundLeft();
    while (vertLeq(up->origin, up->destination())) up = up->nextAroundLeft;
    HalfEdge* lo = up->prevAroundLeft();
    while (up->nextAroundLeft != lo) {
        // Advances the chain whose next vertex lies further right, so vertices are handled from
        // right to left over both chains.
        if (vertLeq(up->destination(), lo->origin)) {
            // A corner is cut when the next edge already turns back left, or when the corner lies
            // on or below the line joining its neighbours, which keeps the triangle inside the
            // face. Reaching up means nothing is left to cut here.
            while (lo->nextAroundLeft != up &&
                   (edgeGoesLeft(lo->nextAroundLeft) ||
                    edgeSide(lo->origin, lo->destination(), lo->nextAroundLeft->destination()) <= 0)) {
                HalfEdge* e = mesh->bridge(lo->nextAroundLeft, lo);
                // The twin borders the part still to be cut, so the walk goes on from it.
                lo = e->twin;
            }
            lo = lo->prevAroundLeft();
        } else {
            // Mirror case for the upper chain: here the corner must lie on or above the line.
            while (lo->nextAroundLeft != up &&
                   (edgeGoesRight(up->prevAroundLeft()) ||
                    edgeSide(up->destination(), up->origin, up->prevAroundLeft()->origin) >= 0)) {
                HalfEdge* e = mesh->bridge(up, up->prevAroundLeft());
                up = e->twin;
            }
            up = up->nextAroundLeft;
        }
    }
    // Both chains now meet at the leftmost vertex. What remains is cut as a fan until three edges
    // are left.
    while (lo->nextAroundLeft->nextAroundLeft != up) {
        HalfEdge* e = mesh->bridge(lo->nextAroundLeft, lo);
        lo = e->twin;
    }
}

void PolygonTessellator::triangulateMonotoneFaces() {
    MeshFace* next;
    for (MeshFace* f = mesh->fHead.next; f != &mesh->fHead; f = next) {
        next = f->next; // new triangles are linked before f
        // Unfilled faces stay whole, since writePolygons skips them.
        if (f->filled) triangulateFace(f);
    }
}

// ---- outputs ------------------------------------------------------------

bool PolygonTessellator::writeBoundary(uint32_t cpv) {
    // Drops every edge with the same fill state on both sides, so only edges between filled and
    // unfilled remain. The next pointer is read first because the edge may be removed.
    HalfEdge* eHead = &mesh->eHead.e;
    HalfEdge* eNext;
    for (HalfEdge* e = eHead->next; e != eHead; e = eNext) {
        eNext = e->next;
        if (e->rightFace()->filled != e->leftFace->filled)
            e->winding = e->leftFace->filled ? 1 : -1;
        else
            mesh->removeEdge(e);
    }
    uint64_t contours = 0, vertices = 0;
    for (MeshFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next) {
        if (!f->filled) continue;
        ++contours;
        HalfEdge* e = f->firstEdge;
        do {
            ++vertices;
            e = e->nextAroundLeft;
        } while (e != f->firstEdge);
    }
    // Counting in 64 bits and checking here makes the 32-bit counters below sufficient.
    if (contours > 0xFFFFFFFu || vertices > 0xFFFFFFFu) return false;
    outContours_ = static_cast<uint32_t*>(outputArray(contours * 2 * sizeof(uint32_t)));
    outVertices_ = static_cast<float*>(outputArray(vertices * cpv * sizeof(float)));
    outInputIndices_ = static_cast<uint16_t*>(outputArray(vertices * sizeof(uint16_t)));
    // Nothing is freed here; returning false makes guardedRun free whichever arrays were obtained.
    if (!outContours_ || !outVertices_ || !outInputIndices_) {
        allocationFailed_ = 1;
        return false;
    }
    uint32_t written = 0, c = 0;
    for (MeshFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next) {
        if (!f->filled) continue;
        const uint32_t start = written;
        HalfEdge* e = f->firstEdge;
        do {
            // Vertices are written per contour, so one visited by two contours appears twice.
            writeVertex(outVertices_ + size_t(written) * cpv, cpv, e->origin);
            outInputIndices_[written] = e->origin->inputIndex;
            ++written;
            e = e->nextAroundLeft;
        } while (e != f->firstEdge);
        // Each contour is a start and a count: contours of 4 and then 3 vertices give 0, 4, 4, 3.
        outContours_[2 * c] = start;
        outContours_[2 * c + 1] = written - start;
        ++c;
    }
    outVertexCount_ = written;
    outElementCount_ = c;
    return true;
}

bool PolygonTessellator::writePolygons(uint32_t outputKind, uint32_t maxPoly, uint32_t cpv) {
    maxPoly = std::max<uint32_t>(maxPoly, 3);
    // Count the vertices of filled faces (a vertex shared by faces once).
    for (MeshVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next) v->outputIndex = 0xFFFF;
    uint64_t vertexCount = 0;
    uint32_t faceCount = 0;
    for (MeshFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next) {
        f->outputIndex = 0xFFFF;
        if (!f->filled) continue;
        ++faceCount;
        HalfEdge* e = f->firstEdge;
        do {
            // 0xFFFF means not seen yet. The 0 only marks the vertex as counted; real numbers are
            // given out later.
            if (e->origin->outputIndex == 0xFFFF) {
                e->origin->outputIndex = 0;
                ++vertexCount;
            }
            e = e->nextAroundLeft;
        } while (e != f->firstEdge);
    }
    uint32_t limit = maxBatchVertices > 0 ? uint32_t(maxBatchVertices) : 0;
    // With at most 0xFFFE vertices per batch, the highest index is 0xFFFD and cannot be mistaken
    // for padding.
    if (outputKind == kPolygons && (limit == 0 || limit > 0xFFFD)) limit = 0xFFFE;
    // A batch must hold at least one full polygon, or writePolygonBatches would retry the same
    // face forever. A limit of 2 with maxPoly 3 becomes 3.
    limit = std::max(limit, maxPoly);
    if (outputKind != kPolygons || limit >= vertexCount) {
        // One batch; its indices must fit below the 0xFFFF padding value.
        if (vertexCount > 0xFFFE || (outputKind != kPolygons && faceCount > 0xFFFE)) return false;
        // The counting pass left zeros as marks, so they are reset before real numbering.
        for (MeshVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next) v->outputIndex = 0xFFFF;
        uint32_t V = 0, F = 0;
        for (MeshFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next) {
            if (!f->filled) continue;
            HalfEdge* e = f->firstEdge;
            do {
                if (e->origin->outputIndex == 0xFFFF) e->origin->outputIndex = uint16_t(V++);
                e = e->nextAroundLeft;
            } while (e != f->firstEdge);
            // All faces are numbered before any element is written, because a neighbour may come
            // later in the list.
            f->outputIndex = F++;
        }
        // With neighbours an element is twice as long: for maxPoly 3, three vertex indices and
        // then three face numbers.
        const uint32_t perPolygon = outputKind == kPolygons ? maxPoly : 2 * maxPoly;
        outElements_ = static_cast<uint16_t*>(outputArray(uint64_t(F) * perPolygon * sizeof(uint16_t)));
        outVertices_ = static_cast<float*>(outputArray(uint64_t(V) * cpv * sizeof(float)));
        outInputIndices_ = static_cast<uint16_t*>(outputArray(uint64_t(V) * sizeof(uint16_t)));
        outBatches_ = static_cast<uint32_t*>(outputArray(4 * sizeof(uint32_t)));
        if (!outElements_ || !outVertices_ || !outInputIndices_ || !outBatches_) {
            allocationFailed_ = 1;
            return false;
        }
        for (MeshVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next) {
            // Vertices that touch no filled face were never numbered and are left out.
            if (v->outputIndex == 0xFFFF) continue;
            writeVertex(outVertices_ + size_t(v->outputIndex) * cpv, cpv, v);
            outInputIndices_[v->outputIndex] = v->inputIndex;
        }
        uint16_t* out = outElements_;
        for (MeshFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next) {
            if (!f->filled) continue;
            uint32_t k = 0;
            HalfEdge* e = f->firstEdge;
            do {
                if (k < maxPoly) out[k] = e->origin->outputIndex;
                // Entry k names the face across the edge from vertex k to the next one, or 0xFFFF
                // where that side is unfilled.
                if (outputKind != kPolygons && k < maxPoly)
                    out[maxPoly + k] =
                        e->rightFace()->filled ? uint16_t(e->rightFace()->outputIndex) : 0xFFFF;
                ++k;
                e = e->nextAroundLeft;
            } while (e != f->firstEdge);
            for (; k < maxPoly; ++k) {
                out[k] = 0xFFFF;
                if (outputKind != kPolygons) out[maxPoly + k] = 0xFFFF;
            }
            out += perPolygon;
        }
        outVertexCount_ = V;
        outElementCount_ = F;
        // A batch record holds first vertex, vertex count, first polygon and polygon count. An
        // empty result has no batch.
        outBatches_[0] = 0;
        outBatches_[1] = V;
        outBatches_[2] = 0;
        outBatches_[3] = F;
        outBatchCount_ = V ? 1 : 0;
        return true;
    }
    return writePolygonBatches(maxPoly, cpv, limit, faceCount);
}

// Several batches of at most `limit` vertices. Faces are taken in list
// order; a face that does not fit closes the batch and starts the next one,
// so vertices shared across a border are written once per batch. The first
// pass counts, the second writes.
bool PolygonTessellator::writePolygonBatches(uint32_t maxPoly, uint32_t cpv, uint32_t limit,
                                             uint32_t faceCount) {
    // Holds the open batch's vertices in index order, so list[i] has outputIndex i.
    auto** list = static_cast<MeshVertex**>(outputArray(uint64_t(limit) * sizeof(MeshVertex*)));
    if (!list) {
        allocationFailed_ = 1;
        return false;
    }
    uint64_t totalVertices = 0;
    uint32_t batchCount = 0;
    // Both passes must split faces identically, since the second fills arrays sized by the first.
    for (int pass = 0; pass < 2; ++pass) {
        const bool write = pass == 1;
        for (MeshVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next) v->outputIndex = 0xFFFF;
        uint32_t listCount = 0, batchPolygons = 0, firstPolygon = 0, batch = 0;
        uint64_t firstVertex = 0;
        uint16_t* out = outElements_;
        auto closeBatch = [&]() {
            if (write) {
                for (uint32_t i = 0; i < listCount; ++i) {
                    writeVertex(outVertices_ + size_t(firstVertex + i) * cpv, cpv, list[i]);
                    outInputIndices_[firstVertex + i] = list[i]->inputIndex;
                }
                uint32_t* rec = outBatches_ + 4 * batch;
                rec[0] = uint32_t(firstVertex);
                rec[1] = listCount;
                rec[2] = firstPolygon;
                rec[3] = batchPolygons;
            }
            // Forgetting only this batch's vertices lets the next one number from 0 without
            // walking the whole mesh.
            for (uint32_t i = 0; i < listCount; ++i) list[i]->outputIndex = 0xFFFF;
            firstVertex += listCount;
            firstPolygon += batchPolygons;
            ++batch;
            listCount = 0;
            batchPolygons = 0;
        };
        for (MeshFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next) {
            if (!f->filled) continue;
            // Tries the face in the open batch and, if it does not fit, again in an empty one.
            // With limit 4 and triangles A-B-C and C-D-E, D takes the fourth place and E has none;
            // D is taken back, the batch closes with 3 vertices, and C-D-E starts the next one
            // with C written again.
            for (;;) {
                const uint32_t k0 = listCount;
                bool fits = true;
                HalfEdge* e = f->firstEdge;
                do {
                    if (e->origin->outputIndex == 0xFFFF) {
                        if (listCount == limit) {
                            fits = false;
                            break;
                        }
                        e->origin->outputIndex = uint16_t(listCount);
                        list[listCount++] = e->origin;
                    }
                    e = e->nextAroundLeft;
                } while (e != f->firstEdge);
                if (fits) break;
                // Takes back the vertices this face had added, so the closed batch contains none
                // that its polygons do not use.
                for (uint32_t i = k0; i < listCount; ++i) list[i]->outputIndex = 0xFFFF;
                listCount = k0;
                closeBatch();
            }
            if (write) {
                uint32_t k = 0;
                HalfEdge* e = f->firstEdge;
                do {
                    // Indices count from the start of their batch; the record's first vertex must
                    // be added to reach the shared vertex array.
                    if (k < maxPoly) out[k] = e->origin->outputIndex;
                    ++k;
                    e = e->nextAroundLeft;
                } while (e != f->firstEdge);
                for (; k < maxPoly; ++k) out[k] = 0xFFFF;
                out += maxPoly;
            }
            ++batchPolygons;
        }
        // The last batch is still open when the faces run out.
        if (listCount > 0) closeBatch();
        if (!write) {
            totalVertices = firstVertex;
            batchCount = batch;
            if (totalVertices > 0xFFFFFFFu) return false;
            outElements_ =
                static_cast<uint16_t*>(outputArray(uint64_t(faceCount) * maxPoly * sizeof(uint16_t)));
            outVertices_ = static_cast<float*>(outputArray(totalVertices * cpv * sizeof(float)));
            outInputIndices_ = static_cast<uint16_t*>(outputArray(totalVertices * sizeof(uint16_t)));
            outBatches_ = static_cast<uint32_t*>(outputArray(uint64_t(batchCount) * 4 * sizeof(uint32_t)));
            if (!outElements_ || !outVertices_ || !outInputIndices_ || !outBatches_) {
                poly::release(allocator, list);
                allocationFailed_ = 1;
                return false;
            }
        }
    }
    poly::release(allocator, list);
    outVertexCount_ = uint32_t(totalVertices);
    outElementCount_ = faceCount;
    outBatchCount_ = batchCount;
    return true;
}

} // namespace qv
