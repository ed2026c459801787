#pragma once
// Renderer objects beyond textures: render targets, shader programs,
// uniform buffers and compute shaders, addressed by 16-bit handles (index
// + 1; 0 and 0xFFFF are invalid). Creation answers a handle, destruction
// whether a live object was released. The renderer implements them; the
// free functions of render/renderer_access.h forward to it unchanged.
#include <cstdint>
#include <vector>

namespace qv {

class DrawList;

// A render target: its size, format code (0 one channel, 3 two channels,
// any other RGBA), whether it wants a stencil plane, and the sampling flags
// its texture gets in the draw context. The texture cache asks for its
// targets with the same description.
struct RenderTargetDesc {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t format = 1;
    uint8_t stencil = 0;
    uint32_t sampling = 0;
};
// A program compiled at run time from one source text that holds both
// stages; each stage is compiled with its entry renamed to the renderer's
// own entry. Blend modes: 0 opaque, 1 premultiplied over, 2 additive,
// 3 multiply by source alpha (the premultiplied flag makes it 1).
struct ShaderProgramDesc {
    const char* source = nullptr;
    uint32_t sourceLength = 0;
    const char* vertexEntry = nullptr;
    const char* pixelEntry = nullptr;
    uint8_t textureCount = 0;
    uint8_t bufferCount = 0;
    uint16_t uniformSize = 0;
    uint8_t blendMode = 0;
    uint8_t premultiplied = 0;
    uint8_t vertexResources = 0; // the vertex stage sees the textures and buffers too
};
// One full-target pass of a program; target 0 or 0xFFFF draws into the
// bound target. A clear colour of 0 clears nothing.
struct ShaderPassDesc {
    uint16_t program = 0;
    uint16_t target = 0;
    const uint16_t* textures = nullptr;
    uint8_t textureCount = 0;
    const uint16_t* buffers = nullptr;
    uint8_t bufferCount = 0;
    const void* uniforms = nullptr;
    uint16_t uniformSize = 0;
    uint8_t strip = 0; // 1: triangle strip, else triangle list
    uint32_t vertexCount = 0;
    uint32_t clearColor = 0;
};
struct ComputeShaderDesc {
    const char* source = nullptr;
    uint32_t sourceLength = 0;
    const char* entry = nullptr;
    uint8_t textureCount = 0;
    uint8_t bufferCount = 0;
};
struct ComputeDispatchDesc {
    uint16_t shader = 0;
    const uint16_t* textures = nullptr;
    uint8_t textureCount = 0;
    const uint16_t* buffers = nullptr;
    uint8_t bufferCount = 0;
    uint32_t groupsX = 1, groupsY = 1, groupsZ = 1;
};
struct RenderTargetSize {
    uint32_t width = 0, height = 0;
};

class RendererObjectsI {
public:
    virtual ~RendererObjectsI() = default;
    virtual uint16_t createRenderTarget(const RenderTargetDesc& desc) = 0;
    virtual bool destroyRenderTarget(uint16_t handle) = 0;
    virtual bool resizeRenderTarget(uint16_t handle, uint32_t width, uint32_t height) = 0;
    virtual uint16_t renderTargetTexture(uint16_t handle) = 0;
    virtual RenderTargetSize renderTargetSize(uint16_t handle) = 0;
    virtual void drawRenderTarget(DrawList* list, uint16_t handle, RenderTargetSize size, float x,
                                  float y) = 0;
    // Renders a draw list into a target at the given scale; a size with a
    // zero side is the target's. Cleared when forced or the colour is not 0.
    virtual void renderToTarget(DrawList* /*list*/, uint16_t /*handle*/, RenderTargetSize /*size*/,
                                float /*scale*/, uint32_t /*clearColor*/, bool /*forceClear*/) {}
    // The target's pixels, RGBA bytes, rows in the texture's own order;
    // false (nothing read) for an invalid handle or a renderer that cannot
    // read its targets back.
    virtual bool readRenderTarget(uint16_t /*handle*/, std::vector<uint8_t>& /*rgba*/) { return false; }
    virtual uint16_t createShaderProgram(const ShaderProgramDesc& desc) = 0;
    virtual bool destroyShaderProgram(uint16_t handle) = 0;
    virtual void runShaderPass(const ShaderPassDesc& desc) = 0;
    virtual uint16_t createUniformBuffer(uint32_t size) = 0;
    virtual void updateUniformBuffer(uint16_t handle, const void* data, uint32_t size, uint32_t offset) = 0;
    virtual bool destroyUniformBuffer(uint16_t handle) = 0;
    virtual uint16_t createComputeShader(const ComputeShaderDesc& desc) = 0;
    virtual void dispatchCompute(const ComputeDispatchDesc& desc) = 0;
    virtual bool destroyComputeShader(uint16_t handle) = 0;
};

} // namespace qv
