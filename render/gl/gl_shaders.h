#pragma once
// GLSL texts of the built-in programs and the blur.
namespace qv::gl {

extern const char* const kBuiltinVertexSource;
extern const char* const kBuiltinPixelSource;
extern const char* const kBlurVertexSource;
extern const char* const kBlurPixelSource;

// Uniform-block binding points of the built-in pipeline; 0 is left to the
// run-time programs' own uniform block.
constexpr unsigned kVertexBlockBinding = 1;
constexpr unsigned kPixelBlockBinding = 2;
constexpr unsigned kBlurBlockBinding = 3;

} // namespace qv::gl
