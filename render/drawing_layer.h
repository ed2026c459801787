#pragma once
// The drawing layer as the process environment reaches it: the drawing
// context with its textures and the renderer's capabilities. The render
// library installs an implementation (installDrawingLayer) over its
// DrawContext and renderer; without one the environment runs with no
// drawing context, and the texture functions answer invalid handles.
#include <cstdint>

#include "render/renderer.h"
#include "render/renderer_objects.h"

namespace qv {

class DrawingLayerI {
public:
    virtual ~DrawingLayerI() = default;
    // Makes the drawing context (config null: the built-in defaults) and
    // installs the renderer with the job entry; false when it cannot.
    virtual bool create(const void* config, RendererI* renderer, SubmitJobFn submitJob, void* jobUser) = 0;
    virtual void destroy() = 0;
    // Renderer capability bits (bit 2: optional drawing features).
    virtual uint32_t rendererCapabilities() = 0;
    virtual void clearOptionalCapabilities() = 0;
    virtual bool renderTargetsFlipY() = 0;
    virtual void setFlipY(bool flip) = 0;
    virtual void recycleTessellators() = 0;
    virtual void releaseTextureCache() = 0;
    virtual void releaseAllTextures() = 0;
    virtual bool supportsFormat(uint32_t format) = 0;
    virtual int32_t rendererKind() = 0;
    // The renderer's objects beyond textures; null when it has none.
    virtual RendererObjectsI* rendererObjects() { return nullptr; }

    virtual uint16_t createTexture(uint16_t width, uint16_t height, uint32_t flags, uint32_t format,
                                   const void* pixels) = 0;
    virtual void releaseTexture(uint16_t handle) = 0;
    virtual bool getTextureSize(uint16_t handle, uint16_t& width, uint16_t& height) = 0;
    virtual bool updateTexture(uint16_t handle, int32_t x, int32_t y, int32_t width, int32_t height,
                               const void* pixels) = 0;
};

inline DrawingLayerI*& installedDrawingLayerSlot() {
    static DrawingLayerI* layer = nullptr;
    return layer;
}
inline void installDrawingLayer(DrawingLayerI* layer) {
    installedDrawingLayerSlot() = layer;
}
inline DrawingLayerI* installedDrawingLayer() {
    return installedDrawingLayerSlot();
}

} // namespace qv
