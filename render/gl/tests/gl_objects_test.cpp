// Run-time programs, storage buffers and compute on the GL renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "render/gl/tests/gl_fixture.h"
#include "render/gl/tests/gl_programs.h"

namespace qv {
namespace {

using test::GLTest;
using test::kFullTarget;
using test::program;

// The colour from the storage buffer bound after the program's one
// texture.
constexpr const char* kFromBuffer = KMO_TEST_FULL_TARGET_VERTEX R"(
#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D unused;
layout(std430, binding = 1) buffer Colour { vec4 colour; };
out vec4 o_color;
void ps_main() { o_color = colour; }
#endif
)";

TEST_F(GLTest, ShaderPassFillsItsTargetWithTheUniformColour) {
    const uint16_t p = renderer.createShaderProgram(program(kFullTarget, 0, 0, 16));
    ASSERT_NE(p, 0xFFFF);
    const uint16_t target = renderer.createRenderTarget({8, 4, 1, 0, 86});
    const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    ShaderPassDesc pass;
    pass.program = p;
    pass.target = target;
    pass.uniforms = colour;
    pass.uniformSize = sizeof colour;
    pass.vertexCount = 3;
    renderer.runShaderPass(pass);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(renderer.readRenderTarget(target, rgba));
    for (size_t i = 0; i < rgba.size(); i += 4) {
        ASSERT_EQ(rgba[i], 0);
        ASSERT_EQ(rgba[i + 1], 255);
        ASSERT_EQ(rgba[i + 3], 255);
    }
    EXPECT_TRUE(renderer.destroyShaderProgram(p));
    EXPECT_FALSE(renderer.destroyShaderProgram(p));
}

TEST_F(GLTest, StorageBuffersBindAfterTheProgramsTextures) {
    const uint16_t p = renderer.createShaderProgram(program(kFromBuffer, 1, 1, 0));
    ASSERT_NE(p, 0xFFFF);
    const uint16_t buffer = renderer.createUniformBuffer(16);
    ASSERT_NE(buffer, 0xFFFF);
    const float colour[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    renderer.updateUniformBuffer(buffer, colour, sizeof colour, 0);
    const uint16_t target = renderer.createRenderTarget({4, 4, 1, 0, 86});
    ShaderPassDesc pass;
    pass.program = p;
    pass.target = target;
    pass.buffers = &buffer;
    pass.bufferCount = 1; // the pass gives no texture: the buffer still goes to slot 1
    pass.vertexCount = 3;
    renderer.runShaderPass(pass);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(renderer.readRenderTarget(target, rgba));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[2], 255);
}

TEST_F(GLTest, ProgramTexturesAreClampedOnTheirUnitAndWrappedEightUnitsUp) {
    const char* source = R"(
#ifdef VERTEX_STAGE
void vs_main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D clamped;
layout(binding = 8) uniform sampler2D wrapped;
out vec4 o_color;
void ps_main() {
    vec2 uv = vec2(1.25, 0.5);
    o_color = gl_FragCoord.x < 2.0 ? texture(clamped, uv) : texture(wrapped, uv);
}
#endif
)";
    const uint16_t p = renderer.createShaderProgram(program(source, 1, 0, 0));
    ASSERT_NE(p, 0xFFFF);
    const uint32_t texels[2] = {0xFF0000FF, 0xFFFF0000}; // red, blue
    const uint16_t texture = context->createTexture(2, 1, 0, kTextureRGBA8, texels);
    const uint16_t target = renderer.createRenderTarget({4, 1, 1, 0, 86});
    const uint16_t textures[2] = {texture, texture}; // the program declares one: the second is not bound
    ShaderPassDesc pass;
    pass.program = p;
    pass.target = target;
    pass.textures = textures;
    pass.textureCount = 2;
    pass.vertexCount = 3;
    renderer.runShaderPass(pass);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(renderer.readRenderTarget(target, rgba));
    EXPECT_EQ(rgba[2], 255) << "clamped past the right edge: blue";
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[2 * 4 + 0], 255) << "wrapped to a quarter: red";
    EXPECT_EQ(rgba[2 * 4 + 2], 0);
    context->releaseTexture(texture);
}

TEST_F(GLTest, StorageUpdatesStayInsideTheBuffer) {
    const uint16_t buffer = renderer.createUniformBuffer(14); // rounded up to 16
    ASSERT_NE(buffer, 0xFFFF);
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(i);
    renderer.updateUniformBuffer(buffer, bytes, 16, 0);
    const uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    renderer.updateUniformBuffer(buffer, ones, 8, 16); // at the size: nothing
    renderer.updateUniformBuffer(buffer, ones, 8, 12); // cut at the end
    uint8_t back[16] = {};
    ASSERT_TRUE(renderer.readStorageBuffer(buffer, 0, back, 16));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(back[i], i);
    for (int i = 12; i < 16; ++i) EXPECT_EQ(back[i], 0xFF);
    EXPECT_FALSE(renderer.readStorageBuffer(buffer, 8, back, 16));
    EXPECT_EQ(renderer.createUniformBuffer(0), 0xFFFF);
    EXPECT_TRUE(renderer.destroyUniformBuffer(buffer));
    EXPECT_FALSE(renderer.destroyUniformBuffer(buffer));
}

TEST_F(GLTest, FailedCompilesAnswerNoHandleAndLeaveNoneInUse) {
    const char* broken = "#ifdef VERTEX_STAGE\nvoid vs_main() { undefined_call(); }\n#endif\n";
    EXPECT_EQ(renderer.createShaderProgram(program(broken, 0, 0, 0)), 0xFFFF);
    ComputeShaderDesc c;
    c.source = broken;
    c.sourceLength = uint32_t(std::strlen(broken));
    c.entry = "cs_main";
    EXPECT_EQ(renderer.createComputeShader(c), 0xFFFF);
    EXPECT_EQ(renderer.createShaderProgram(program(kFullTarget, 0, 0, 0)), 1)
        << "the first handle is still free";
    ShaderProgramDesc empty;
    EXPECT_EQ(renderer.createShaderProgram(empty), 0xFFFF);
}

TEST_F(GLTest, AtomicMaximumOverADispatch) {
    const char* source = R"(
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Values { uint values[]; };
layout(std430, binding = 1) buffer Result { uint maximum; };
void cs_main() { atomicMax(maximum, values[gl_GlobalInvocationID.x]); }
)";
    ComputeShaderDesc d;
    d.source = source;
    d.sourceLength = uint32_t(std::strlen(source));
    d.entry = "cs_main";
    d.bufferCount = 2;
    const uint16_t shader = renderer.createComputeShader(d);
    ASSERT_NE(shader, 0xFFFF);
    std::vector<uint32_t> values(256);
    std::mt19937 random(7);
    for (uint32_t& v : values) v = random() % 1000000;
    values[137] = 2000001;
    const uint16_t input = renderer.createUniformBuffer(uint32_t(values.size() * 4));
    const uint16_t result = renderer.createUniformBuffer(4);
    renderer.updateUniformBuffer(input, values.data(), uint32_t(values.size() * 4), 0);
    const uint32_t zero = 0;
    renderer.updateUniformBuffer(result, &zero, 4, 0);
    const uint16_t buffers[2] = {input, result};
    ComputeDispatchDesc dispatch;
    dispatch.shader = shader;
    dispatch.buffers = buffers;
    dispatch.bufferCount = 2;
    dispatch.groupsX = 4;
    renderer.dispatchCompute(dispatch);
    uint32_t maximum = 0;
    ASSERT_TRUE(renderer.readStorageBuffer(result, 0, &maximum, 4));
    EXPECT_EQ(maximum, 2000001u);
    EXPECT_TRUE(renderer.destroyComputeShader(shader));
    EXPECT_FALSE(renderer.destroyComputeShader(shader));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

using test::kFullTarget;
using test::program;

// On a 3.3 context programs with storage buffers and compute shaders are
// refused; plain programs still work.
TEST(RendererGLFallback, ThreeThreeRefusesStorageAndCompute) {
    RendererGL renderer;
    if (!renderer.createDevice(nullptr, true)) {
        if (test::runningInCI())
            FAIL() << "EGL surfaceless OpenGL 3.3 is not available, and CI must run the GL tests";
        GTEST_SKIP() << "no EGL surfaceless OpenGL 3.3 context";
    }
    EXPECT_EQ(renderer.glVersion(), 33);
    EXPECT_EQ(renderer.createShaderProgram(program(kFromBuffer, 1, 1, 0)), 0xFFFF);
    ComputeShaderDesc c;
    c.source = "void cs_main() {}";
    c.sourceLength = uint32_t(std::strlen(c.source));
    c.entry = "cs_main";
    EXPECT_EQ(renderer.createComputeShader(c), 0xFFFF);
    EXPECT_NE(renderer.createShaderProgram(program(kFullTarget, 0, 0, 16)), 0xFFFF);
    EXPECT_TRUE(renderer.supportsFormat(4)) << "BPTC by extension";
}

} // namespace
} // namespace qv
