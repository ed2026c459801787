#pragma once
// The texture pages' tests share this: a draw context of their own (no
// renderer) made current, with a drawing layer so that the texture
// wrappers reach it, and a counter of the batches a viewer hears.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio_ui/tests/texture_layer.h"
#include "render/draw_context.h"
#include "ui/core/item_source.h"

namespace qv::test {

class TestDrawContext {
public:
    TestDrawContext() : context(DrawContext::create(nullptr, nullptr)), layer(context) {
        previous = DrawContext::current();
        DrawContext::setCurrent(context);
    }
    ~TestDrawContext() {
        DrawContext::setCurrent(previous);
        context->releaseAllTextures();
        context->destroy();
    }
    uint16_t make(uint16_t w, uint16_t h, uint32_t format) {
        return context->createTexture(w, h, 0, format, nullptr);
    }

    DrawContext* context;
    TextureLayer layer;
    DrawContext* previous = nullptr;
};

// Counts resets and reorders.
class BatchCounter : public ItemSourceViewer {
public:
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override { ++resets; }
    void endReset() override {}
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
    void beginInsert(const ItemIndex&, const ItemRangeList&) override {}
    void endInsert(const ItemIndex&, const ItemRangeList&) override {}
    void beginRemove(const ItemIndex&, const ItemRangeList&) override {}
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override { ++reorders; }
    void endReorder(std::span<const ItemRef>) override {}
    int resets = 0, reorders = 0;
};

} // namespace qv::test
