// Concave fills go through the sweep-line polygon tessellator, which owns
// its contours and allocates from the Stroker's arena. That tessellator is
// not part of this library yet: a concave fill is counted (so the draw
// context's buffer upkeep sees it) and reports failure, drawing nothing,
// which is how a failed concave fill behaves.
#include "vector/stroker.h"

namespace qv {

void Stroker::beginConcaveFill() {
    ++concaveFillCount_;
    arenaUsed = 0;
    vertexCount = 0;
    indexCount = 0;
}

void Stroker::addContour(const MeshPoint*, uint32_t) {}

bool Stroker::finishConcaveFill(bool, MeshCallback) {
    vertexCount = 0;
    indexCount = 0;
    return false;
}

bool Stroker::finishConcaveFillAA(uint32_t, bool, MeshCallback) {
    vertexCount = 0;
    indexCount = 0;
    return false;
}

void Stroker::releaseConcaveBuffers() {
    // No polygon tessellator object is ever created here, so only the arena
    // can be held.
    polygonTessellator = nullptr;
    if (arena) allocator->reallocate(arena, 0, 16);
    arena = nullptr;
    arenaSize_ = 0;
    arenaUsed = 0;
}

} // namespace qv
