#pragma once
// The drawing layer of the process environment over a DrawContext and a
// RendererI: the environment creates the context through it at start-up,
// reaches textures through it and tears it down at shutdown, without
// depending on the render library itself.
#include "render/drawing_layer.h"

namespace qv {

class DrawContext;

class DrawContextLayer final : public DrawingLayerI {
public:
    bool create(const void* config, RendererI* renderer, SubmitJobFn submitJob, void* jobUser) override;
    void destroy() override;
    uint32_t rendererCapabilities() override;
    void clearOptionalCapabilities() override;
    bool renderTargetsFlipY() override;
    void setFlipY(bool flip) override;
    // The first frame boundary of the new context (it recycles the worker
    // tessellators, sets up the atlas page texture and publishes the
    // statistics).
    void recycleTessellators() override;
    void releaseTextureCache() override;
    void releaseAllTextures() override;
    bool supportsFormat(uint32_t format) override;
    int32_t rendererKind() override;
    // The renderer's objects when the renderer offers them.
    RendererObjectsI* rendererObjects() override;
    uint16_t createTexture(uint16_t width, uint16_t height, uint32_t flags, uint32_t format,
                           const void* pixels) override;
    void releaseTexture(uint16_t handle) override;
    bool getTextureSize(uint16_t handle, uint16_t& width, uint16_t& height) override;
    bool updateTexture(uint16_t handle, int32_t x, int32_t y, int32_t width, int32_t height,
                       const void* pixels) override;

    DrawContext* context() const { return context_; }

private:
    DrawContext* context_ = nullptr;
    RendererI* renderer_ = nullptr;
};

// Installs the process's one DrawContextLayer as the environment's drawing
// layer (call before the environment initialises).
void installDrawContextLayer();

} // namespace qv
