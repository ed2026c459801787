/*
 * Adapts the environment's drawing-layer calls to one DrawContext and one optional RendererI.
 * Creation sets both pointers and makes the context current. Later calls forward to whichever of
 * the two they need, and return a neutral result such as 0, false or kNoHandle when that pointer
 * is null. Destruction clears both, after which create can succeed again.
 */
#include "render/draw_context_layer.h"

#include "render/draw_context.h"
#include "render/texture_cache.h"

namespace qv {

bool DrawContextLayer::create(const void* config, RendererI* renderer, SubmitJobFn submitJob, void* jobUser) {
    // A second create without destroy in between fails and leaves the existing context and
    // renderer untouched.
    if (context_) return false;
    const DrawContextConfig defaults = DrawContextConfig::processDefaults();
    const auto* given = static_cast<const DrawContextConfig*>(config);
    context_ = DrawContext::create(nullptr, given ? given : &defaults);
    if (!context_) return false;
    renderer_ = renderer;
    // A null renderer is accepted: the context then gets no callbacks, and the renderer queries
    // below answer 0 or false.
    if (renderer) context_->setRendererCallbacks(makeRendererCallbacks(renderer, submitJob, jobUser));
    DrawContext::setCurrent(context_);
    return true;
}

void DrawContextLayer::destroy() {
    if (!context_) return;
    // Clears the current pointer before the context is destroyed, so DrawContext::current()
    // doesn't keep pointing at it; a different current context is left in place.
    if (DrawContext::current() == context_) DrawContext::setCurrent(nullptr);
    context_->destroy();
    context_ = nullptr;
    renderer_ = nullptr;
}

uint32_t DrawContextLayer::rendererCapabilities() {
    return renderer_ ? renderer_->supportedFeatures() : 0;
}

void DrawContextLayer::clearOptionalCapabilities() {
    if (context_) context_->clearOffscreenLayerTarget();
}

bool DrawContextLayer::renderTargetsFlipY() {
    return renderer_ && renderer_->renderTargetsFlipY();
}

void DrawContextLayer::setFlipY(bool flip) {
    if (context_) context_->setLayerTargetsFlipY(flip);
}

void DrawContextLayer::recycleTessellators() {
    if (context_) context_->nextFrame();
}

void DrawContextLayer::releaseTextureCache() {
    getRenderGlobals().releaseAll();
}

void DrawContextLayer::releaseAllTextures() {
    if (context_) context_->releaseAllTextures();
}

bool DrawContextLayer::supportsFormat(uint32_t format) {
    return renderer_ && renderer_->supportsFormat(format);
}

int32_t DrawContextLayer::rendererKind() {
    return renderer_ ? renderer_->rendererKind() : 0;
}

RendererObjectsI* DrawContextLayer::rendererObjects() {
    // The cast gives null both for a null renderer and for one that doesn't implement
    // RendererObjectsI.
    return dynamic_cast<RendererObjectsI*>(renderer_);
}

uint16_t DrawContextLayer::createTexture(uint16_t width, uint16_t height, uint32_t flags, uint32_t format,
                                         const void* pixels) {
    return context_ ? context_->createTexture(width, height, flags, format, pixels) : kNoHandle;
}

void DrawContextLayer::releaseTexture(uint16_t handle) {
    if (context_) context_->releaseTexture(handle);
}

bool DrawContextLayer::getTextureSize(uint16_t handle, uint16_t& width, uint16_t& height) {
    if (context_) return context_->getTextureSize(handle, width, height);
    // Without a context both outputs still get a value, 0xFFFF.
    width = height = 0xFFFF;
    return false;
}

bool DrawContextLayer::updateTexture(uint16_t handle, int32_t x, int32_t y, int32_t width, int32_t height,
                                     const void* pixels) {
    return context_ && context_->updateTexture(handle, x, y, width, height, pixels);
}

void installDrawContextLayer() {
    static DrawContextLayer layer;
    installDrawingLayer(&layer);
}

} // namespace qv
