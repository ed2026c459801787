#pragma once
// LayerPool: 512 draw lists addressed by layer handles. Invalidating a
// layer clears it and, through the opcode 78 references in the other
// layers' streams, every layer that draws it.
#include <cstdint>
#include <memory>

#include "render/draw_list.h"
#include "render/handle_set.h"

namespace qv {

class DrawContext;

class LayerPool {
public:
    static constexpr uint16_t kCapacity = 512;

    explicit LayerPool(void* owner);
    LayerPool(const LayerPool&) = delete;
    LayerPool& operator=(const LayerPool&) = delete;

    // The calling thread's pool (the current UI context's).
    static LayerPool* current();
    static void setCurrent(LayerPool* pool);

    void attachContext(DrawContext* context) { drawContext_ = context; }
    void detachContext() { drawContext_ = nullptr; }
    DrawContext* drawContext() const { return drawContext_; }

    uint16_t allocate(uint32_t listFlags);
    void release(uint16_t layer);
    void invalidate(uint16_t layer);
    void clearAllLists();
    void releaseAll();

    bool isLive(uint16_t layer) const { return layer != kNoHandle && handles_.isLive(layer); }
    DrawList& slot(uint16_t layer) { return slots_[layer]; }
    uint16_t liveCount() const { return handles_.liveCount(); }
    void* owner() const { return owner_; }

private:
    void clearSlot(DrawList& list);
    bool streamReferences(uint16_t list, uint16_t referenced) const;

    void* owner_;
    DrawContext* drawContext_ = nullptr;
    HandleSet handles_;
    std::unique_ptr<DrawList[]> slots_;
};

} // namespace qv
