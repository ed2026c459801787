/*
 * Pairs each layer handle with a draw list handle taken from the attached draw context, so
 * allocate needs a context first. Which layer draws which is not stored: invalidate reads it from
 * the command streams of the live layers and clears the dependents before the layer itself.
 * release goes through invalidate before it gives the handles back.
 */
#include "render/layer_pool.h"

#include "render/draw_context.h"

namespace qv {

namespace {
thread_local LayerPool* tlsPool = nullptr;
} // namespace

LayerPool* LayerPool::current() {
    return tlsPool;
}
void LayerPool::setCurrent(LayerPool* pool) {
    tlsPool = pool;
}

LayerPool::LayerPool(void* owner)
    : owner_(owner), handles_(kCapacity, true), slots_(new DrawList[kCapacity]) {}

uint16_t LayerPool::allocate(uint32_t listFlags) {
    if (!drawContext_ || handles_.full()) return kNoHandle;
    const uint16_t h = handles_.take();
    if (h == kNoHandle) return h;
    const uint16_t list = drawContext_->allocateList(listFlags);
    if (list == kNoHandle) {
        // The pool handle was taken first, so it goes back when the context gives no list;
        // otherwise the slot would stay taken.
        handles_.release(h);
        return kNoHandle;
    }
    DrawList& s = slots_[h];
    s.listHandle = list;
    s.saveDepth = 0;
    s.transformMark = -1;
    return h;
}

// Clearing a slot through its own DrawList::clear, with the pool's context
// as the calling thread's for the duration.
void LayerPool::clearSlot(DrawList& list) {
    DrawContext* previous = DrawContext::current();
    if (drawContext_) DrawContext::setCurrent(drawContext_);
    list.clear();
    DrawContext::setCurrent(previous);
}

bool LayerPool::streamReferences(uint16_t list, uint16_t referenced) const {
    const DrawListRecord* r = drawContext_ ? drawContext_->listRecord(list) : nullptr;
    if (!r) return false;
    CommandReader reader(*r);
    uint32_t op = 0, size = 0;
    const uint8_t* payload = nullptr;
    // Streams name list handles, not layer handles, so referenced has to be a slot's listHandle.
    while (reader.next(op, payload, size))
        if (op == kOpDrawLayer && size >= 2 && readField<uint16_t>(payload, 0) == referenced) return true;
    return false;
}

void LayerPool::invalidate(uint16_t b) {
    if (!isLive(b)) return;
    DrawList& target = slots_[b];
    // Flag value 2 marks an invalidation under way and ends the recursion when layers draw each
    // other. If C draws B and B draws A, invalidating A clears C, then B, then A.
    target.layerFlags |= 2;
    const uint16_t targetList = target.listHandle;
    for (uint16_t i = 0; i < handles_.liveCount(); ++i) {
        const uint16_t other = handles_.dense(i);
        if (other == b || !isLive(other) || (slots_[other].layerFlags & 2)) continue;
        if (targetList != kNoHandle && streamReferences(slots_[other].listHandle, targetList))
            invalidate(other);
    }
    target.layerFlags &= uint8_t(~3u);
    target.contentKey = 0;
    clearSlot(target);
}

void LayerPool::release(uint16_t a) {
    if (!isLive(a)) return;
    // Has to run while the layer is live and still has its list handle, by which invalidate finds
    // the dependents.
    invalidate(a);
    if (drawContext_) drawContext_->releaseList(slots_[a].listHandle);
    slots_[a].listHandle = kNoHandle;
    handles_.release(a);
}

void LayerPool::clearAllLists() {
    for (uint16_t i = 0; i < handles_.liveCount(); ++i) {
        const uint16_t h = handles_.dense(i);
        if (isLive(h)) clearSlot(slots_[h]);
    }
}

void LayerPool::releaseAll() {
    while (handles_.liveCount()) {
        const uint16_t h = handles_.dense(0);
        if (isLive(h)) release(h);
    }
}

} // namespace qv
