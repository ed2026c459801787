#pragma once
// Run-time programs the GL tests share: one triangle over the target
// (the vertex stage as a literal to join with a pixel stage), the program
// filling it with the uniform block's colour, and a description helper.
#include <cstdint>
#include <cstring>

#include "render/renderer_objects.h"

namespace qv::test {

#define KMO_TEST_FULL_TARGET_VERTEX                                                                          \
    "#ifdef VERTEX_STAGE\n"                                                                                  \
    "void vs_main() {\n"                                                                                     \
    "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"                     \
    "    gl_Position = vec4(p, 0.0, 1.0);\n"                                                                 \
    "}\n"                                                                                                    \
    "#endif\n"

constexpr const char* kFullTarget = KMO_TEST_FULL_TARGET_VERTEX R"(
#ifdef PIXEL_STAGE
layout(std140, binding = 0) uniform Params { vec4 colour; };
out vec4 o_color;
void ps_main() { o_color = colour; }
#endif
)";

inline ShaderProgramDesc program(const char* source, uint8_t textures, uint8_t buffers, uint16_t uniforms) {
    ShaderProgramDesc d;
    d.source = source;
    d.sourceLength = uint32_t(std::strlen(source));
    d.vertexEntry = "vs_main";
    d.pixelEntry = "ps_main";
    d.textureCount = textures;
    d.bufferCount = buffers;
    d.uniformSize = uniforms;
    return d;
}

} // namespace qv::test
