#pragma once
// Texture and renderer-object access on the calling thread's drawing layer.
// They hide whether a drawing context and a renderer are bound: the process
// environment binds the drawing layer to its UI thread at start-up
// (setThreadDrawingLayer) and, while a renderer exists, as the renderer's
// layer (bindRendererLayer); both are cleared at shutdown.
#include <cstdint>

#include "render/drawing_layer.h"
#include "render/renderer_objects.h"

namespace qv {

// The calling thread's drawing layer, or null.
DrawingLayerI* threadDrawingLayer();
void setThreadDrawingLayer(DrawingLayerI* layer);
// The drawing layer of the bound renderer (null: no renderer).
DrawingLayerI* boundRendererLayer();
void bindRendererLayer(DrawingLayerI* layer);

constexpr uint16_t kInvalidTexture = 0xFFFF;
// Block-compressed format: width and height must be multiples of 4.
constexpr uint32_t kTextureFormatBC7 = 4;

// Textures of the calling thread's drawing context (UI thread).
uint16_t createTexture(uint16_t width, uint16_t height, const void* pixels, uint32_t format, uint32_t flags);
// size: width in the low, height in the high 32 bits.
uint16_t createTextureOfSize(uint64_t size, const void* pixels, uint32_t format, uint32_t flags);
bool releaseTexture(uint16_t handle);
struct TextureSize {
    uint16_t width = 0, height = 0;
};
TextureSize textureSize(uint16_t handle);
inline bool textureIsValid(uint16_t handle) {
    return handle != kInvalidTexture;
}
bool updateTextureRegion(uint16_t handle, int32_t x, int32_t y, int32_t width, int32_t height,
                         const void* pixels);
bool rendererSupportsFormat(uint32_t format);
// 0 without a renderer.
int32_t rendererKind();
bool renderTargetsFlipY();

// Renderer objects (UI thread). Without a bound renderer creation answers
// 0xFFFF, destruction false, and the other calls do nothing.
constexpr uint16_t kInvalidRendererHandle = 0xFFFF;
uint16_t createRenderTarget(const RenderTargetDesc& desc);
bool destroyRenderTarget(uint16_t handle);
bool resizeRenderTarget(uint16_t handle, uint32_t width, uint32_t height);
uint16_t renderTargetTexture(uint16_t handle);
// A size with a zero width or height is taken from the render target.
void drawRenderTarget(DrawList* list, uint16_t handle, RenderTargetSize size, float x, float y);
// The target's pixels as RGBA bytes, rows from the top of what was drawn
// into it (turned over on renderers whose targets are flipped); false,
// rgba emptied, when they cannot be read.
bool readRenderTarget(uint16_t handle, std::vector<uint8_t>& rgba);
uint16_t createShaderProgram(const ShaderProgramDesc& desc);
bool destroyShaderProgram(uint16_t handle);
void runShaderPass(const ShaderPassDesc& desc);
uint16_t createUniformBuffer(uint32_t size);
void updateUniformBuffer(uint16_t handle, const void* data, uint32_t size, uint32_t offset);
bool destroyUniformBuffer(uint16_t handle);
uint16_t createComputeShader(const ComputeShaderDesc& desc);
void dispatchCompute(const ComputeDispatchDesc& desc);
bool destroyComputeShader(uint16_t handle);

} // namespace qv
