// Render targets, run-time programs, storage buffers and compute shaders.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/gl/renderer_gl.h"

namespace qv {

namespace {

// Render-target storage by format code. The accumulation code (16A) is a
// float red channel: summed values above 1 survive additive and
// multiplying blends, and sampling gives (r, 0, 0, 1).
void targetFormat(uint32_t format, GLint& internal, GLenum& layout, GLenum& type) {
    type = GL_UNSIGNED_BYTE;
    if (format == kTexture16A) {
        internal = GL_R32F;
        layout = GL_RED;
        type = GL_FLOAT;
        return;
    }
    internal = format == kTextureA8 ? GL_R8 : format == kTexture16B ? GL_RG8 : GL_RGBA8;
    layout = format == kTextureA8 ? GL_RED : format == kTexture16B ? GL_RG : GL_RGBA;
}

} // namespace

void RendererGL::bindTexture(GLuint unit, GLuint name) {
    gl_.ActiveTexture(GL_TEXTURE0 + unit);
    gl_.BindTexture(GL_TEXTURE_2D, name);
}

bool RendererGL::makeTargetTexture(uint16_t width, uint16_t height, uint32_t format, gl::Texture*& texture,
                                   GLuint& framebuffer, bool windowOrder) {
    GLint internal;
    GLenum layout, type;
    targetFormat(format, internal, layout, type);
    // The driver picks the storage that matches the layout of the (absent)
    // pixels; the texture still reads and draws as RGBA8.
    if (windowOrder && format == kTextureRGBA8) {
        internal = GL_RGBA;
        layout = GL_BGRA;
    }
    GLuint name = 0;
    gl_.GenTextures(1, &name);
    if (!name) return false;
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, name);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (format == kTextureA8) {
        // One coverage channel reads as alpha, as the one-channel textures do.
        const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        gl_.TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    while (gl_.GetError() != GL_NO_ERROR) {
    }
    gl_.TexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, layout, type, nullptr);
    const bool stored = gl_.GetError() == GL_NO_ERROR;
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    boundTexture_ = 0;
    GLuint fbo = 0;
    if (stored) gl_.GenFramebuffers(1, &fbo);
    bool complete = false;
    if (fbo) {
        GLint previous = 0;
        gl_.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl_.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    }
    if (!complete) {
        if (fbo) gl_.DeleteFramebuffers(1, &fbo);
        gl_.DeleteTextures(1, &name);
        return false;
    }
    texture = new gl::Texture;
    texture->name = name;
    texture->format = format;
    texture->width = width;
    texture->height = height;
    framebuffer = fbo;
    return true;
}

uint16_t RendererGL::createRenderTarget(const RenderTargetDesc& desc) {
    DrawContext* context = DrawContext::current();
    if (!ready_ || desc.width == 0 || desc.height == 0 || !context) return 0xFFFF;
    gl::RenderTargetRecord r;
    if (!makeTargetTexture(desc.width, desc.height, desc.format, r.texture, r.framebuffer)) return 0xFFFF;
    r.textureHandle = context->registerTexture(desc.sampling, desc.format, r.texture);
    if (r.textureHandle == 0xFFFF) {
        gl_.DeleteFramebuffers(1, &r.framebuffer);
        gl_.DeleteTextures(1, &r.texture->name);
        delete r.texture;
        return 0xFFFF;
    }
    auto* entry = const_cast<TextureEntry*>(context->textureEntry(r.textureHandle));
    entry->width = desc.width;
    entry->height = desc.height;
    r.width = desc.width;
    r.height = desc.height;
    r.format = desc.format;
    r.stencil = desc.stencil;
    r.sampling = desc.sampling;
    const uint16_t handle = targets_.add(r);
    if (handle == 0xFFFF) {
        context->releaseTexture(r.textureHandle);
        gl_.DeleteFramebuffers(1, &r.framebuffer);
        gl_.DeleteTextures(1, &r.texture->name);
        delete r.texture;
    }
    return handle;
}

bool RendererGL::destroyRenderTarget(uint16_t handle) {
    gl::RenderTargetRecord* r = targets_.find(handle);
    if (!r || !r->texture) return false;
    if (DrawContext* context = DrawContext::current()) context->releaseTexture(r->textureHandle);
    if (ready_) {
        gl_.DeleteFramebuffers(1, &r->framebuffer);
        gl_.DeleteTextures(1, &r->texture->name);
    }
    delete r->texture;
    boundTexture_ = 0;
    targets_.remove(handle);
    return true;
}

bool RendererGL::resizeRenderTarget(uint16_t handle, uint32_t width, uint32_t height) {
    gl::RenderTargetRecord* r = targets_.find(handle);
    if (!r || !r->texture || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return false;
    if (width == r->width && height == r->height) return true;
    gl::Texture* texture = nullptr;
    GLuint framebuffer = 0;
    if (!makeTargetTexture(uint16_t(width), uint16_t(height), r->format, texture, framebuffer)) return false;
    gl_.DeleteFramebuffers(1, &r->framebuffer);
    gl_.DeleteTextures(1, &r->texture->name);
    delete r->texture;
    r->texture = texture;
    r->framebuffer = framebuffer;
    r->width = uint16_t(width);
    r->height = uint16_t(height);
    if (DrawContext* context = DrawContext::current())
        if (auto* entry = const_cast<TextureEntry*>(context->textureEntry(r->textureHandle))) {
            entry->gpuTexture = texture;
            entry->width = r->width;
            entry->height = r->height;
        }
    boundTexture_ = 0;
    return true;
}

RenderTargetSize RendererGL::renderTargetSize(uint16_t handle) {
    gl::RenderTargetRecord* r = targets_.find(handle);
    return r && r->texture ? RenderTargetSize{r->width, r->height} : RenderTargetSize{};
}

uint16_t RendererGL::renderTargetTexture(uint16_t handle) {
    gl::RenderTargetRecord* r = targets_.find(handle);
    return r && r->texture ? r->textureHandle : 0xFFFF;
}

GLuint RendererGL::renderTargetFramebuffer(uint16_t handle) {
    gl::RenderTargetRecord* r = targets_.find(handle);
    return r ? r->framebuffer : 0;
}

void RendererGL::readTargetPixels(const gl::RenderTargetRecord& r, GLenum layout, GLenum type, void* out) {
    GLint previous = 0;
    gl_.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, r.framebuffer);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.ReadPixels(0, 0, r.width, r.height, layout, type, out);
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
}

bool RendererGL::readRenderTarget(uint16_t handle, std::vector<uint8_t>& rgba) {
    gl::RenderTargetRecord* r = targets_.find(handle);
    if (!ready_ || !r || !r->framebuffer) return false;
    rgba.assign(size_t(r->width) * r->height * 4, 0);
    readTargetPixels(*r, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return true;
}

bool RendererGL::readRenderTargetFloat(uint16_t handle, std::vector<float>& values) {
    gl::RenderTargetRecord* r = targets_.find(handle);
    if (!ready_ || !r || !r->framebuffer || r->format != kTexture16A) return false;
    values.assign(size_t(r->width) * r->height, 0.0f);
    readTargetPixels(*r, GL_RED, GL_FLOAT, values.data());
    return true;
}

void RendererGL::renderList(uint16_t list, int32_t width, int32_t height, float scale) {
    DrawContext* context = DrawContext::current();
    if (!context) return;
    setDefaultState(width, height);
    context->beginViewportFrame(uint16_t(width), uint16_t(height), scale);
    context->replayList(list);
    context->endViewportFrame();
}

void RendererGL::renderToTarget(DrawList* list, uint16_t handle, RenderTargetSize size, float scale,
                                uint32_t clearColor, bool forceClear) {
    gl::RenderTargetRecord* r = targets_.find(handle);
    if (!list || !ready_ || !r || !r->framebuffer) return;
    if (size.width < 1 || size.height < 1) size = {r->width, r->height};
    if (r->texture) r->texture->version = gl::newTextureVersion();
    // A target's frame is its own, drawn whole, even inside a viewport's.
    gl::ViewportRecord* damaged = damageTarget_;
    damageTarget_ = nullptr;
    const SavedState saved = saveState();
    gl_.BindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
    gl_.Viewport(0, 0, GLsizei(size.width), GLsizei(size.height));
    if (forceClear || clearColor != 0) {
        clearTarget(clearColor);
    }
    setOrthoProjection(0, 0, float(size.width), float(size.height));
    pixelDirty_ = true;
    renderList(list->listHandle, int32_t(size.width), int32_t(size.height), scale);
    restoreState(saved);
    resetBoundState();
    damageTarget_ = damaged;
}

void RendererGL::drawRenderTarget(DrawList* list, uint16_t handle, RenderTargetSize size, float, float) {
    renderToTarget(list, handle, size, 1.0f, 0, false);
}

void RendererGL::createProgramStates() {
    if (programStates_) return;
    for (int i = 0; i < 2; ++i) {
        gl_.GenSamplers(1, &programSamplers_[i]);
        const GLint wrap = i == 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        gl_.SamplerParameteri(programSamplers_[i], GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl_.SamplerParameteri(programSamplers_[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.SamplerParameteri(programSamplers_[i], GL_TEXTURE_WRAP_S, wrap);
        gl_.SamplerParameteri(programSamplers_[i], GL_TEXTURE_WRAP_T, wrap);
        gl_.SamplerParameteri(programSamplers_[i], GL_TEXTURE_WRAP_R, wrap);
        gl_.SamplerParameterf(programSamplers_[i], GL_TEXTURE_MAX_LOD, FLT_MAX);
    }
    programStates_ = true;
}

namespace {

// The text of one stage: the version, the stage's define, the entry renamed
// to main, then the caller's source.
std::string stageText(int32_t version, const char* stage, const char* entry, const char* source,
                      uint32_t length) {
    std::string text = version >= 43
                           ? "#version 430 core\n"
                           : "#version 330 core\n#extension GL_ARB_shading_language_420pack : enable\n";
    text += "#define ";
    text += stage;
    text += " 1\n";
    if (entry && *entry && std::strcmp(entry, "main") != 0) {
        text += "#define ";
        text += entry;
        text += " main\n";
    }
    text.append(source, length);
    return text;
}

} // namespace

uint16_t RendererGL::createShaderProgram(const ShaderProgramDesc& d) {
    if (!ready_ || !d.source || d.sourceLength == 0) return 0xFFFF;
    if (d.bufferCount > 0) {
        // Storage buffers need 4.3, and every stage that reads them needs
        // as many storage blocks as the program declares.
        if (!compute_ || d.bufferCount > maxFragmentStorage_ ||
            (d.vertexResources && d.bufferCount > maxVertexStorage_))
            return 0xFFFF;
    }
    const int32_t version = glVersion();
    const std::string vs = stageText(version, "VERTEX_STAGE", d.vertexEntry, d.source, d.sourceLength);
    const std::string fs = stageText(version, "PIXEL_STAGE", d.pixelEntry, d.source, d.sourceLength);
    const GLuint program = compileProgram(vs.c_str(), fs.c_str(), "program");
    if (!program) return 0xFFFF;
    gl::ProgramRecord r;
    r.program = program;
    if (d.uniformSize != 0) {
        GLint blocks = 0;
        gl_.GetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        if (blocks == 1) gl_.UniformBlockBinding(program, 0, 0);
        gl_.GenBuffers(1, &r.uniformBuffer);
        if (!r.uniformBuffer) {
            gl_.DeleteProgram(program);
            return 0xFFFF;
        }
        gl_.BindBuffer(GL_UNIFORM_BUFFER, r.uniformBuffer);
        gl_.BufferData(GL_UNIFORM_BUFFER, (d.uniformSize + 15) & ~15, nullptr, GL_DYNAMIC_DRAW);
        gl_.BindBuffer(GL_UNIFORM_BUFFER, 0);
    }
    createProgramStates();
    r.uniformSize = d.uniformSize;
    r.textureCount = d.textureCount;
    r.bufferCount = d.bufferCount;
    r.blendMode = d.premultiplied ? 1 : d.blendMode;
    r.vertexResources = d.vertexResources;
    const uint16_t handle = programs_.add(r);
    if (handle == 0xFFFF) {
        gl_.DeleteProgram(program);
        if (r.uniformBuffer) gl_.DeleteBuffers(1, &r.uniformBuffer);
    }
    return handle;
}

bool RendererGL::destroyShaderProgram(uint16_t handle) {
    gl::ProgramRecord* r = programs_.find(handle);
    if (!r || !r->program) return false;
    if (ready_) {
        gl_.DeleteProgram(r->program);
        if (r->uniformBuffer) gl_.DeleteBuffers(1, &r->uniformBuffer);
    }
    programs_.remove(handle);
    return true;
}

void RendererGL::runShaderPass(const ShaderPassDesc& d) {
    gl::ProgramRecord* p = programs_.find(d.program);
    if (!ready_ || !p || !p->program) return;
    const SavedState saved = saveState();
    bool draw = true;
    if (d.target != 0 && d.target != 0xFFFF) {
        gl::RenderTargetRecord* t = targets_.find(d.target);
        if (!t || !t->framebuffer) {
            draw = false;
        } else {
            if (t->texture) t->texture->version = gl::newTextureVersion();
            gl_.BindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
            gl_.Viewport(0, 0, t->width, t->height);
            gl_.Scissor(0, 0, t->width, t->height);
            if (d.clearColor != 0) clearTarget(d.clearColor);
        }
    }
    if (draw) {
        gl_.Disable(GL_SCISSOR_TEST);
        gl_.BindVertexArray(emptyArray_);
        gl_.UseProgram(p->program);
        switch (p->blendMode) {
        case 1:
            gl_.Enable(GL_BLEND);
            gl_.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case 2:
            gl_.Enable(GL_BLEND);
            gl_.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
            break;
        case 3:
            gl_.Enable(GL_BLEND);
            gl_.BlendFuncSeparate(GL_ZERO, GL_SRC_ALPHA, GL_ZERO, GL_SRC_ALPHA);
            break;
        default:
            gl_.Disable(GL_BLEND);
        }
        gl_.BlendEquation(GL_FUNC_ADD);
        // Texture i on unit i (clamped) and 8 + i (wrapped); storage
        // buffers bind after the program's textures.
        const uint32_t textures = std::min<uint32_t>({d.textureCount, p->textureCount, 8});
        for (uint32_t i = 0; i < textures; ++i) {
            const GLuint name = d.textures ? textureName(d.textures[i]) : 0;
            bindTexture(i, name);
            gl_.BindSampler(i, programSamplers_[0]);
            bindTexture(8 + i, name);
            gl_.BindSampler(8 + i, programSamplers_[1]);
        }
        const uint32_t buffers = std::min<uint32_t>(
            {d.bufferCount, p->bufferCount, uint32_t(8 - std::min<uint32_t>(p->textureCount, 8))});
        for (uint32_t i = 0; i < buffers; ++i) {
            gl::StorageRecord* s = d.buffers ? storage_.find(d.buffers[i]) : nullptr;
            gl_.BindBufferBase(GL_SHADER_STORAGE_BUFFER, p->textureCount + i, s ? s->buffer : 0);
        }
        if (p->uniformBuffer && d.uniforms && d.uniformSize) {
            gl_.BindBuffer(GL_UNIFORM_BUFFER, p->uniformBuffer);
            const GLsizeiptr capacity = (p->uniformSize + 15) & ~15;
            gl_.BufferData(GL_UNIFORM_BUFFER, capacity, nullptr, GL_DYNAMIC_DRAW);
            gl_.BufferSubData(GL_UNIFORM_BUFFER, 0, std::min<GLsizeiptr>(d.uniformSize, capacity),
                              d.uniforms);
            gl_.BindBufferBase(GL_UNIFORM_BUFFER, 0, p->uniformBuffer);
        }
        gl_.DrawArrays(d.strip == 1 ? GL_TRIANGLE_STRIP : GL_TRIANGLES, 0, GLsizei(d.vertexCount));
        for (uint32_t i = 0; i < textures; ++i) {
            bindTexture(i, 0);
            gl_.BindSampler(i, 0);
            bindTexture(8 + i, 0);
            gl_.BindSampler(8 + i, 0);
        }
        for (uint32_t i = 0; i < buffers; ++i)
            gl_.BindBufferBase(GL_SHADER_STORAGE_BUFFER, p->textureCount + i, 0);
        gl_.ActiveTexture(GL_TEXTURE0);
        gl_.Enable(GL_SCISSOR_TEST);
        gl_.Enable(GL_BLEND);
        gl_.BindVertexArray(vertexArray_);
    }
    restoreState(saved);
    resetBoundState();
    vertexDirty_ = pixelDirty_ = true;
}

uint16_t RendererGL::createUniformBuffer(uint32_t size) {
    if (!ready_ || size == 0 || size > 0xFFFFFFFCu) return 0xFFFF;
    size = (size + 3) & ~3u;
    gl::StorageRecord r;
    gl_.GenBuffers(1, &r.buffer);
    if (!r.buffer) return 0xFFFF;
    const GLenum target = compute_ ? GL_SHADER_STORAGE_BUFFER : GL_ARRAY_BUFFER;
    while (gl_.GetError() != GL_NO_ERROR) {
    }
    gl_.BindBuffer(target, r.buffer);
    gl_.BufferData(target, size, nullptr, GL_DYNAMIC_DRAW);
    gl_.BindBuffer(target, 0);
    if (gl_.GetError() != GL_NO_ERROR) {
        gl_.DeleteBuffers(1, &r.buffer);
        return 0xFFFF;
    }
    r.size = size;
    const uint16_t handle = storage_.add(r);
    if (handle == 0xFFFF) gl_.DeleteBuffers(1, &r.buffer);
    return handle;
}

void RendererGL::updateUniformBuffer(uint16_t handle, const void* data, uint32_t length, uint32_t offset) {
    gl::StorageRecord* r = storage_.find(handle);
    if (!ready_ || !data || length == 0 || !r || !r->buffer || offset >= r->size) return;
    const uint32_t count = std::min(length, r->size - offset);
    gl_.BindBuffer(GL_ARRAY_BUFFER, r->buffer);
    gl_.BufferSubData(GL_ARRAY_BUFFER, offset, count, data);
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
    boundPage_ = nullptr;
}

bool RendererGL::readStorageBuffer(uint16_t handle, uint32_t offset, void* out, uint32_t length) {
    gl::StorageRecord* r = storage_.find(handle);
    if (!ready_ || !r || !r->buffer || !out || offset > r->size || length > r->size - offset) return false;
    gl_.BindBuffer(GL_ARRAY_BUFFER, r->buffer);
    gl_.GetBufferSubData(GL_ARRAY_BUFFER, offset, length, out);
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
    boundPage_ = nullptr;
    return true;
}

bool RendererGL::destroyUniformBuffer(uint16_t handle) {
    gl::StorageRecord* r = storage_.find(handle);
    if (!r || !r->buffer) return false;
    if (ready_) gl_.DeleteBuffers(1, &r->buffer);
    storage_.remove(handle);
    return true;
}

uint16_t RendererGL::createComputeShader(const ComputeShaderDesc& d) {
    if (!ready_ || !compute_ || refuseCompute_ || !d.source || d.sourceLength == 0) return 0xFFFF;
    if (d.bufferCount > maxComputeStorage_) return 0xFFFF;
    const std::string text = stageText(glVersion(), "COMPUTE_STAGE", d.entry, d.source, d.sourceLength);
    const char* parts[] = {text.c_str()};
    const GLuint shader = compileStage(GL_COMPUTE_SHADER, parts, 1);
    if (!shader) return 0xFFFF;
    const GLuint program = gl_.CreateProgram();
    gl_.AttachShader(program, shader);
    gl_.LinkProgram(program);
    gl_.DeleteShader(shader);
    GLint ok = 0;
    gl_.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl_.GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        debugLine("shader compile failed: %s\n", log);
        gl_.DeleteProgram(program);
        return 0xFFFF;
    }
    const uint16_t handle = compute_shaders_.add({program, d.textureCount, d.bufferCount});
    if (handle == 0xFFFF) gl_.DeleteProgram(program);
    return handle;
}

bool RendererGL::destroyComputeShader(uint16_t handle) {
    gl::ComputeRecord* r = compute_shaders_.find(handle);
    if (!r || !r->program) return false;
    if (ready_) gl_.DeleteProgram(r->program);
    compute_shaders_.remove(handle);
    return true;
}

void RendererGL::dispatchCompute(const ComputeDispatchDesc& d) {
    gl::ComputeRecord* c = compute_shaders_.find(d.shader);
    if (!ready_ || !compute_ || !c || !c->program) return;
    gl_.UseProgram(c->program);
    const uint32_t textures = std::min<uint32_t>({d.textureCount, c->textureCount, 8});
    for (uint32_t i = 0; i < textures; ++i) {
        bindTexture(i, d.textures ? textureName(d.textures[i]) : 0);
    }
    const uint32_t buffers = std::min<uint32_t>({d.bufferCount, c->bufferCount, 8});
    for (uint32_t i = 0; i < buffers; ++i) {
        gl::StorageRecord* s = d.buffers ? storage_.find(d.buffers[i]) : nullptr;
        gl_.BindBufferBase(GL_SHADER_STORAGE_BUFFER, i, s ? s->buffer : 0);
    }
    gl_.DispatchCompute(d.groupsX, d.groupsY, d.groupsZ);
    gl_.MemoryBarrier(GL_ALL_BARRIER_BITS);
    for (uint32_t i = 0; i < textures; ++i) bindTexture(i, 0);
    for (uint32_t i = 0; i < buffers; ++i) gl_.BindBufferBase(GL_SHADER_STORAGE_BUFFER, i, 0);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.UseProgram(0);
    resetBoundState();
}

void RendererGL::releaseObjects() {
    DrawContext* context = DrawContext::current();
    for (uint16_t i = 0; i < targets_.records.size(); ++i) {
        gl::RenderTargetRecord& r = targets_.records[i];
        if (!r.texture) continue;
        if (context) context->releaseTexture(r.textureHandle);
        gl_.DeleteFramebuffers(1, &r.framebuffer);
        gl_.DeleteTextures(1, &r.texture->name);
        delete r.texture;
        r = {};
    }
    for (gl::ProgramRecord& r : programs_.records) {
        if (r.program) gl_.DeleteProgram(r.program);
        if (r.uniformBuffer) gl_.DeleteBuffers(1, &r.uniformBuffer);
        r = {};
    }
    for (gl::StorageRecord& r : storage_.records)
        if (r.buffer) {
            gl_.DeleteBuffers(1, &r.buffer);
            r = {};
        }
    for (gl::ComputeRecord& r : compute_shaders_.records)
        if (r.program) {
            gl_.DeleteProgram(r.program);
            r = {};
        }
    for (GLuint& s : programSamplers_)
        if (s) {
            gl_.DeleteSamplers(1, &s);
            s = 0;
        }
}

} // namespace qv
