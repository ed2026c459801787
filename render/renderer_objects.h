#pragma once
// Renderer objects beyond textures: render targets, shader programs,
// uniform buffers and compute shaders, addressed by 16-bit handles (index
// + 1; 0 and 0xFFFF are invalid). Creation answers a handle, destruction
// whether a live object was released. The renderer implements them; the
// free functions of base/clipboard.h forward to it unchanged.
#include <cstdint>

namespace qv {

class DrawList;

struct RenderTargetDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 1;
    uint32_t flags = 0;
};
struct ShaderProgramDesc {
    const char* vertexSource = nullptr;
    const char* pixelSource = nullptr;
};
struct ShaderPassDesc {
    uint16_t program = 0;
    uint16_t target = 0;
    uint16_t uniforms = 0;
    const uint16_t* textures = nullptr;
    uint32_t textureCount = 0;
};
struct ComputeShaderDesc {
    const char* source = nullptr;
};
struct ComputeDispatchDesc {
    uint16_t shader = 0;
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
