// The accumulation render target (format 16A): a float red channel that
// sums additive passes past 1, scales under the multiplying blend, and is
// read back as floats and by a compute program's brightest-pixel search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/gl/tests/gl_fixture.h"
#include "render/gl/tests/gl_programs.h"

namespace qv {
namespace {

using test::GLTest;

// 0.25 x column, except 3.25 at column 2 of framebuffer row 1.
constexpr const char* kRamp = KMO_TEST_FULL_TARGET_VERTEX R"(
#ifdef PIXEL_STAGE
out vec4 o_color;
void ps_main() {
    ivec2 c = ivec2(gl_FragCoord.xy);
    float v = (c.x == 2 && c.y == 1) ? 3.25 : 0.25 * float(c.x);
    o_color = vec4(v, 0.0, 0.0, 1.0);
}
#endif
)";

// The brightest pixel in 16 x 16 groups, in 16.16 fixed point.
constexpr const char* kBrightest = R"(
layout(local_size_x = 16, local_size_y = 16) in;
layout(binding = 0) uniform sampler2D accumulation;
layout(std430, binding = 0) buffer Result { uint brightest; };
void cs_main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, textureSize(accumulation, 0)))) return;
    atomicMax(brightest, uint(texelFetch(accumulation, p, 0).r * 65536.0));
}
)";

// Texture and buffer counts of 1 match the two bindings kBrightest declares: its sampler at unit 0
// and its storage block at binding 0. The descriptor only points at the source, which is a
// constant of static lifetime, so returning it by value is fine.
ComputeShaderDesc brightestDesc() {
    ComputeShaderDesc c;
    c.source = kBrightest;
    c.sourceLength = uint32_t(std::strlen(kBrightest));
    c.entry = "cs_main";
    c.textureCount = 1;
    c.bufferCount = 1;
    return c;
}

// `uniforms` is the size in bytes of the program's uniform data: 16 for one float4 colour, 0 for a
// program that takes none. In these tests `blend` 0 replaces the target, 2 adds to it and 3
// multiplies it by the source alpha.
ShaderProgramDesc blended(const char* source, uint16_t uniforms, uint8_t blend) {
    ShaderProgramDesc d = test::program(source, 0, 0, uniforms);
    d.blendMode = blend;
    return d;
}

class AccumulationTest : public GLTest {
protected:
    // Taking the colour as a reference to an array keeps `sizeof colour` at 16 bytes; a plain
    // pointer parameter would give the size of a pointer.
    void pass(uint16_t p, uint16_t target, const float (&colour)[4]) {
        ShaderPassDesc d;
        d.program = p;
        d.target = target;
        d.uniforms = colour;
        d.uniformSize = sizeof colour;
        d.vertexCount = 3;
        renderer.runShaderPass(d);
    }
};

TEST_F(AccumulationTest, SumsPastOneAndScalesByTheSourceAlpha) {
    const uint16_t target = renderer.createRenderTarget({4, 4, kTexture16A, 0, 0x56});
    ASSERT_NE(target, 0xFFFF);
    const uint16_t add = renderer.createShaderProgram(blended(test::kFullTarget, 16, 2));
    const uint16_t multiply = renderer.createShaderProgram(blended(test::kFullTarget, 16, 3));
    ASSERT_NE(add, 0xFFFF);
    ASSERT_NE(multiply, 0xFFFF);
    const float clear[4] = {0, 0, 0, 0};
    const uint16_t replace = renderer.createShaderProgram(blended(test::kFullTarget, 16, 0));
    // Starts the sums from a known zero, so that the totals below don't depend on what a new
    // target holds.
    pass(replace, target, clear);
    const float half[4] = {0.5f, 0, 0, 1};
    // 100 x 0.5 = 50, where a normalised channel would stop at 1. Every partial sum is exact in
    // binary floating point, so rounding can't build up.
    for (int i = 0; i < 100; ++i) pass(add, target, half);
    std::vector<float> values;
    ASSERT_TRUE(renderer.readRenderTargetFloat(target, values));
    ASSERT_EQ(values.size(), 16u);
    for (float v : values) EXPECT_FLOAT_EQ(v, 50.0f);
    // The colour is zero, so only the alpha acts: 50 x 0.6065 = 30.3265. The 1e-3 tolerance also
    // checks precision: 16-bit floats step by 1/64 here and would give 30.3281, off by 0.0016.
    const float decay[4] = {0, 0, 0, std::exp(-0.5f)};
    pass(multiply, target, decay);
    ASSERT_TRUE(renderer.readRenderTargetFloat(target, values));
    for (float v : values) EXPECT_NEAR(v, 50.0 * std::exp(-0.5), 1e-3);
    EXPECT_NEAR(values[0], 30.33, 1e-2);
}

TEST_F(AccumulationTest, BrightestPixelInFixedPoint) {
    if (renderer.glVersion() < 43) GTEST_SKIP() << "compute needs GL 4.3";
    const uint16_t target = renderer.createRenderTarget({4, 4, kTexture16A, 0, 0x56});
    const uint16_t ramp = renderer.createShaderProgram(blended(kRamp, 0, 0));
    ASSERT_NE(ramp, 0xFFFF);
    const float unused[4] = {};
    pass(ramp, target, unused);
    std::vector<float> values;
    ASSERT_TRUE(renderer.readRenderTargetFloat(target, values));
    // One float a pixel, row by row: row 1, column 2 is index 6. Index 3 is the end of row 0, 0.25
    // x 3 = 0.75.
    EXPECT_FLOAT_EQ(values[1 * 4 + 2], 3.25f);
    EXPECT_FLOAT_EQ(values[3], 0.75f);
    const uint16_t shader = renderer.createComputeShader(brightestDesc());
    ASSERT_NE(shader, 0xFFFF);
    const uint16_t result = renderer.createUniformBuffer(4);
    const uint32_t zero = 0;
    // atomicMax can only raise the stored value, so the buffer must hold zero before the dispatch.
    renderer.updateUniformBuffer(result, &zero, 4, 0);
    // The dispatch samples a texture, so it takes the target's texture handle and not the target's
    // own.
    const uint16_t texture = renderer.renderTargetTexture(target);
    ComputeDispatchDesc d;
    d.shader = shader;
    d.textures = &texture;
    d.textureCount = 1;
    d.buffers = &result;
    d.bufferCount = 1;
    renderer.dispatchCompute(d);
    uint32_t brightest = 0;
    ASSERT_TRUE(renderer.readStorageBuffer(result, 0, &brightest, 4));
    // 3.25 x 65536 = 212992; the ramp's next highest value, 0.75, would give 49152.
    EXPECT_EQ(brightest, 212992u);
}

TEST_F(AccumulationTest, FloatReadsOnlyAccumulationTargets) {
    const uint16_t colour = renderer.createRenderTarget({4, 4, 1, 0, 0x56});
    ASSERT_NE(colour, 0xFFFF);
    std::vector<float> values;
    EXPECT_FALSE(renderer.readRenderTargetFloat(colour, values));
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(renderer.readRenderTarget(colour, rgba));
    // 4 x 4 pixels of four bytes each.
    EXPECT_EQ(rgba.size(), 64u);
}

// The option that refuses compute programs keeps storage buffers.
TEST(RendererGLRefusedCompute, StorageStaysComputeIsRefused) {
    RendererGL renderer;
    if (!renderer.createDevice(nullptr, false, true)) {
        // A skip would let a CI run without OpenGL pass unnoticed, so there it counts as a
        // failure.
        if (test::runningInCI())
            FAIL() << "EGL surfaceless OpenGL is not available, and CI must run the GL tests";
        GTEST_SKIP() << "no EGL surfaceless OpenGL context";
    }
    if (renderer.glVersion() < 43) GTEST_SKIP() << "storage buffers need GL 4.3";
    // BrightestPixelInFixedPoint expects this same descriptor to compile, so the refusal here
    // comes from the device option and not from the source.
    EXPECT_EQ(renderer.createComputeShader(brightestDesc()), 0xFFFF);
    const uint16_t buffer = renderer.createUniformBuffer(16);
    ASSERT_NE(buffer, 0xFFFF);
    const uint32_t word = 0x12345678u;
    renderer.updateUniformBuffer(buffer, &word, 4, 0);
    uint32_t back = 0;
    EXPECT_TRUE(renderer.readStorageBuffer(buffer, 0, &back, 4));
    EXPECT_EQ(back, word);
}

} // namespace
} // namespace qv
