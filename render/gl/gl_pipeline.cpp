// The built-in programs, their constant blocks, samplers, blend functions
// and the blur program.
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/c_numbers.h"
#include "render/gl/gl_shaders.h"
#include "render/gl/renderer_gl.h"

namespace qv {

namespace {

GLenum blendFactor(uint32_t code) {
    switch (code) {
    case 0:
        return GL_ZERO;
    case 1:
        return GL_ONE;
    case 2:
        return GL_SRC_COLOR;
    case 3:
        return GL_ONE_MINUS_SRC_COLOR;
    case 4:
        return GL_DST_COLOR;
    case 5:
        return GL_ONE_MINUS_DST_COLOR;
    case 6:
        return GL_SRC_ALPHA;
    case 7:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 8:
        return GL_DST_ALPHA;
    case 9:
        return GL_ONE_MINUS_DST_ALPHA;
    case 10:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// Kinds with a built-in program and the groups each fills.
struct CellKind {
    uint32_t kind;
    bool oneChannel;
};

} // namespace

void RendererGL::debugLine(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    jx::vsnprintfC(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "QV2 GL: %s", line);
}

void RendererGL::reportGLError(const char* what) {
    const GLenum error = gl_.GetError();
    if (error != GL_NO_ERROR) std::printf("Error %08lX after %s\n", static_cast<unsigned long>(error), what);
}

uint32_t RendererGL::samplerKey(uint32_t flags) {
    return (flags & 1) | ((flags >> 2) & 1) << 1 | ((flags >> 4) & 1) << 2 | ((flags >> 6) & 1) << 3;
}

uint32_t RendererGL::blendKey(const uint32_t codes[4]) {
    uint32_t key = 0;
    for (int i = 0; i < 4; ++i) key = key * 11 + (codes[i] <= 10 ? codes[i] : 1);
    return key;
}

GLuint RendererGL::compileStage(GLenum stage, const char* const* parts, int32_t count) {
    const GLuint shader = gl_.CreateShader(stage);
    if (!shader) return 0;
    gl_.ShaderSource(shader, count, parts, nullptr);
    gl_.CompileShader(shader);
    GLint ok = 0;
    gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl_.GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        debugLine("shader compile failed: %s\n", log);
        gl_.DeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint RendererGL::compileProgram(const char* vertex, const char* fragment, const char* what) {
    if (const GLuint cached = programCache_.load(gl_, vertex, fragment)) return cached;
    const char* vs[] = {vertex};
    const char* fs[] = {fragment};
    const GLuint v = compileStage(GL_VERTEX_SHADER, vs, 1);
    const GLuint f = v ? compileStage(GL_FRAGMENT_SHADER, fs, 1) : 0;
    GLuint program = 0;
    if (v && f) {
        program = gl_.CreateProgram();
        gl_.AttachShader(program, v);
        gl_.AttachShader(program, f);
        programCache_.prepare(gl_, program);
        gl_.LinkProgram(program);
        GLint ok = 0;
        gl_.GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl_.GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
            debugLine("program link failed (%s): %s\n", what, log);
            gl_.DeleteProgram(program);
            program = 0;
        } else {
            programCache_.store(gl_, program, vertex, fragment);
        }
    }
    if (v) gl_.DeleteShader(v);
    if (f) gl_.DeleteShader(f);
    return program;
}

// Programs are compiled when a frame first draws with them, not here: on
// a software rasteriser each costs milliseconds of the start, and most
// frames use a few of the twelve.
bool RendererGL::createPipeline() {
    static const CellKind kinds[] = {{0, false}, {0, true}, {1, false}, {2, false}, {5, false}, {6, false}};
    for (const CellKind& k : kinds)
        for (int rounded = 0; rounded < 2; ++rounded)
            cells_[(k.oneChannel ? 1 : 0) + (rounded ? 2 : 0)][k.kind].offered = true;
    // The colour and texture program is the default state's and tells whether
    // the built-in programs compile here at all.
    cellProgram(0, 0);
    gl_.UseProgram(0);

    gl_.GenBuffers(1, &vertexBlock_);
    gl_.BindBuffer(GL_UNIFORM_BUFFER, vertexBlock_);
    gl_.BufferData(GL_UNIFORM_BUFFER, 128, nullptr, GL_DYNAMIC_DRAW);
    gl_.GenBuffers(1, &pixelBlock_);
    gl_.BindBuffer(GL_UNIFORM_BUFFER, pixelBlock_);
    gl_.BufferData(GL_UNIFORM_BUFFER, sizeof pixelConstants_, nullptr, GL_DYNAMIC_DRAW);
    gl_.BindBuffer(GL_UNIFORM_BUFFER, 0);

    gl_.GenVertexArrays(1, &vertexArray_);
    gl_.BindVertexArray(vertexArray_);
    for (GLuint i = 0; i < 3; ++i) gl_.EnableVertexAttribArray(i);
    gl_.GenVertexArrays(1, &emptyArray_);
    gl_.BindVertexArray(0);
    sampler(2);
    return cells_[0][0].program != 0;
}

GLuint RendererGL::cellProgram(int group, uint32_t kind) {
    if (group < 0 || group >= 4 || kind >= 8) return 0;
    gl::PipelineCell& cell = cells_[group][kind];
    if (cell.compiled || !cell.offered) return cell.program;
    cell.compiled = true;
    const bool oneChannel = group & 1, rounded = group & 2;
    char header[160];
    std::snprintf(header, sizeof header,
                  "#version 330 core\n#define KIND %u\n#define ONE_CHANNEL %d\n"
                  "#define ROUNDED %d\n",
                  kind, oneChannel ? 1 : 0, rounded ? 1 : 0);
    const std::string vs = std::string(header) + gl::kBuiltinVertexSource;
    const std::string fs = std::string(header) + gl::kBuiltinPixelSource;
    const GLuint program = compileProgram(vs.c_str(), fs.c_str(), "built-in");
    if (!program) return 0;
    const GLuint vb = gl_.GetUniformBlockIndex(program, "VsConstants");
    const GLuint pb = gl_.GetUniformBlockIndex(program, "PsConstants");
    if (vb != GL_INVALID_INDEX) gl_.UniformBlockBinding(program, vb, gl::kVertexBlockBinding);
    if (pb != GL_INVALID_INDEX) gl_.UniformBlockBinding(program, pb, gl::kPixelBlockBinding);
    // Set through the program object, so that the bound program stays.
    const GLint sampler = gl_.GetUniformLocation(program, "u_texture");
    if (sampler >= 0) {
        GLint current = 0;
        gl_.GetIntegerv(GL_CURRENT_PROGRAM, &current);
        gl_.UseProgram(program);
        gl_.Uniform1i(sampler, 0);
        gl_.UseProgram(GLuint(current));
    }
    cell.program = program;
    return program;
}

void RendererGL::destroyPipeline() {
    for (auto& group : cells_)
        for (gl::PipelineCell& cell : group) {
            if (cell.program) gl_.DeleteProgram(cell.program);
            cell = gl::PipelineCell{};
        }
    for (GLuint& s : samplers_)
        if (s) {
            gl_.DeleteSamplers(1, &s);
            s = 0;
        }
    const GLuint buffers[] = {vertexBlock_, pixelBlock_, blurBlock_};
    for (GLuint b : buffers)
        if (b) gl_.DeleteBuffers(1, &b);
    vertexBlock_ = pixelBlock_ = blurBlock_ = 0;
    if (vertexArray_) gl_.DeleteVertexArrays(1, &vertexArray_);
    if (emptyArray_) gl_.DeleteVertexArrays(1, &emptyArray_);
    vertexArray_ = emptyArray_ = 0;
    if (blurProgram_) gl_.DeleteProgram(blurProgram_);
    if (blurSampler_) gl_.DeleteSamplers(1, &blurSampler_);
    blurProgram_ = blurSampler_ = 0;
    releaseStencil();
}

GLuint RendererGL::sampler(uint32_t key) {
    key &= 15;
    if (samplers_[key]) return samplers_[key];
    GLuint s = 0;
    gl_.GenSamplers(1, &s);
    if (!s) {
        std::printf("Error %08lX after %s\n", static_cast<unsigned long>(gl_.GetError()), "glGenSamplers");
        return 0;
    }
    GLenum minFilter = GL_LINEAR_MIPMAP_LINEAR, magFilter = GL_LINEAR;
    if (key & 1) {
        minFilter = GL_NEAREST_MIPMAP_NEAREST;
        magFilter = GL_NEAREST;
    } else if (key & 2) {
        minFilter = GL_LINEAR_MIPMAP_NEAREST;
    }
    gl_.SamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    gl_.SamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
    gl_.SamplerParameteri(s, GL_TEXTURE_WRAP_S, (key & 4) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    gl_.SamplerParameteri(s, GL_TEXTURE_WRAP_T, (key & 8) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    gl_.SamplerParameteri(s, GL_TEXTURE_WRAP_R, GL_REPEAT);
    gl_.SamplerParameterf(s, GL_TEXTURE_MIN_LOD, 0.0f);
    gl_.SamplerParameterf(s, GL_TEXTURE_MAX_LOD, FLT_MAX);
    samplers_[key] = s;
    return s;
}

void RendererGL::bindBlend(const uint32_t codes[4]) {
    const uint32_t key = blendKey(codes);
    if (key == boundBlend_) return;
    for (int i = 0; i < 4; ++i) lastBlend_[i] = blendFactor(codes[i]);
    gl_.Enable(GL_BLEND);
    gl_.BlendEquation(GL_FUNC_ADD);
    gl_.BlendFuncSeparate(lastBlend_[0], lastBlend_[1], lastBlend_[2], lastBlend_[3]);
    boundBlend_ = key;
    ++counters_.blendChanges;
}

void RendererGL::writeConstants() {
    if (vertexDirty_) {
        gl_.BindBuffer(GL_UNIFORM_BUFFER, vertexBlock_);
        gl_.BufferData(GL_UNIFORM_BUFFER, sizeof vertexConstants_, vertexConstants_, GL_DYNAMIC_DRAW);
        vertexDirty_ = false;
    }
    if (pixelDirty_) {
        gl_.BindBuffer(GL_UNIFORM_BUFFER, pixelBlock_);
        gl_.BufferData(GL_UNIFORM_BUFFER, sizeof pixelConstants_, pixelConstants_, GL_DYNAMIC_DRAW);
        pixelDirty_ = false;
    }
}

void RendererGL::resetBoundState() {
    boundProgram_ = 0;
    boundBlend_ = 0xFFFFFFFF;
    boundSampler_ = 0xFFFFFFFF;
    boundTexture_ = 0;
    boundPage_ = nullptr;
    boundIndex_ = 0;
}

void RendererGL::setDefaultState(int32_t width, int32_t height) {
    gl_.Viewport(0, 0, width, height);
    gl_.Enable(GL_SCISSOR_TEST);
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_STENCIL_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_.BindVertexArray(vertexArray_);
    gl_.UseProgram(cells_[0][0].program);
    gl_.BindBufferBase(GL_UNIFORM_BUFFER, gl::kVertexBlockBinding, vertexBlock_);
    gl_.BindBufferBase(GL_UNIFORM_BUFFER, gl::kPixelBlockBinding, pixelBlock_);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindSampler(0, sampler(2));
    gl_.Enable(GL_BLEND);
    gl_.BlendEquation(GL_FUNC_ADD);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    resetBoundState();
    boundProgram_ = cells_[0][0].program;
    boundSampler_ = 2;
}

void RendererGL::setOrthoProjection(float x, float y, float w, float h) {
    const float m[16] = {2 / w,           0, 0, 0, 0, -2 / h, 0, 0, 0, 0, -1, 0, -(2 * x + w) / w,
                         (2 * y + h) / h, 0, 1};
    std::memcpy(vertexConstants_, m, sizeof m);
    vertexDirty_ = true;
}

void RendererGL::setViewportProjection(float w, float h) {
    const float m[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 0.5f, 0, -1, 1, 0.5f, 1};
    std::memcpy(vertexConstants_, m, sizeof m);
    vertexDirty_ = pixelDirty_ = true;
    resetBoundState();
}

bool RendererGL::ensureBlurPipeline() {
    if (blurProgram_) return true;
    if (blurUnavailable_ || !ready_) return false;
    const std::string vs = std::string("#version 330 core\n") + gl::kBlurVertexSource;
    const std::string fs = std::string("#version 330 core\n") + gl::kBlurPixelSource;
    const GLuint program = compileProgram(vs.c_str(), fs.c_str(), "blur");
    if (!program) {
        blurUnavailable_ = true;
        return false;
    }
    const GLuint block = gl_.GetUniformBlockIndex(program, "BlurCB");
    if (block != GL_INVALID_INDEX) gl_.UniformBlockBinding(program, block, gl::kBlurBlockBinding);
    gl_.UseProgram(program);
    const GLint source = gl_.GetUniformLocation(program, "u_source");
    if (source >= 0) gl_.Uniform1i(source, 0);
    gl_.UseProgram(0);
    gl_.GenBuffers(1, &blurBlock_);
    gl_.BindBuffer(GL_UNIFORM_BUFFER, blurBlock_);
    gl_.BufferData(GL_UNIFORM_BUFFER, 64, nullptr, GL_DYNAMIC_DRAW);
    gl_.BindBuffer(GL_UNIFORM_BUFFER, 0);
    gl_.GenSamplers(1, &blurSampler_);
    if (!blurBlock_ || !blurSampler_) {
        gl_.DeleteProgram(program);
        blurUnavailable_ = true;
        return false;
    }
    gl_.SamplerParameteri(blurSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.SamplerParameteri(blurSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.SamplerParameteri(blurSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.SamplerParameteri(blurSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.SamplerParameteri(blurSampler_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    blurProgram_ = program;
    return true;
}

RendererGL::SavedState RendererGL::saveState() {
    SavedState s;
    gl_.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.framebuffer);
    gl_.GetIntegerv(GL_VIEWPORT, s.viewport);
    gl_.GetIntegerv(GL_SCISSOR_BOX, s.scissor);
    return s;
}

void RendererGL::restoreState(const SavedState& s) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, GLuint(s.framebuffer));
    gl_.Viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    gl_.Scissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
}

} // namespace qv
