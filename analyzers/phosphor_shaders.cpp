/*
 * Supplies GLSL text for a glowing beam trace with fading, blur, colouring and screen effects.
 * Most texts are a shared uniform block and vertex stage joined by macro to a raw string; the
 * compute text and the screen text do without that block. VERTEX_STAGE and PIXEL_STAGE guard the
 * two halves, so one text is compiled once per stage with the matching define. Entry functions
 * carry their own names, which lets one text hold several, such as vs_yt and vs_xy. Uniform
 * offsets follow std140 order, so a field moved in the shared block must move in the uploaded data
 * too.
 */
#include "analyzers/phosphor_shaders.h"

namespace qv {

namespace {

// Render targets keep row 0 at clip y = -1 here, so the full-target
// triangle maps uv straight and the beam turns y upwards itself.
#define KMO_PHOSPHOR_COMMON                                                                                  \
    "layout(std140, binding = 0) uniform Viewport {\n"                                                       \
    "    vec4 transform0; vec4 transform1; vec4 transform2;\n"                                               \
    "    uvec2 resolution;\n"                                                                                \
    "    float beam_radius; float intensity; float gamma; float decay_per_sample;\n"                         \
    "    uint num_samples; float screen_decay; float bloom; float bloom_size;\n"                             \
    "    float persist_blur; float coverage;\n"                                                              \
    "};\n"

// Covers the target with one triangle made from gl_VertexID alone, with no vertex buffer. Vertices
// 0, 1 and 2 get uv (0,0), (2,0) and (0,2), hence clip (-1,-1), (3,-1) and (-1,3). The part inside
// the target then sees uv from 0 to 1, and no diagonal seam runs through it.
#define KMO_PHOSPHOR_POST_VERTEX                                                                             \
    "#ifdef VERTEX_STAGE\n"                                                                                  \
    "out vec2 v_uv;\n"                                                                                       \
    "void vs_post() {\n"                                                                                     \
    "    int v = gl_VertexID;\n"                                                                             \
    "    v_uv = vec2(float(v & 1), float(v >> 1)) * 2.0;\n"                                                  \
    "    gl_Position = vec4(v_uv * 2.0 - 1.0, 0.0, 1.0);\n"                                                  \
    "}\n"                                                                                                    \
    "#endif\n"

// Writes black with the kept fraction in alpha, so it fades a target only under blending that
// multiplies the destination by source alpha. A screen_decay of 0.693 then keeps about half.
constexpr const char* kDecay = KMO_PHOSPHOR_COMMON KMO_PHOSPHOR_POST_VERTEX R"(
#ifdef PIXEL_STAGE
in vec2 v_uv;
out vec4 o_color;
void fs_post() { o_color = vec4(0.0, 0.0, 0.0, exp(-screen_decay)); }
#endif
)";

// Draws each sample pair as six vertices: vertex 8 is segment 1, corner 2, at the segment's end.
// Segment s reads sample s + 1, so N samples allow N - 1 segments. Lengths are in beam radii, and
// the quad reaches one radius past both ends. Dividing by v_len dims long segments, as a faster
// beam leaves less light per pixel; near-zero lengths become round dots, which avoids dividing by
// zero. Decay is 0 at the newest sample and grows towards older ones. The local sstep permits
// reversed edges, which GLSL's smoothstep leaves undefined.
constexpr const char* kBeam = KMO_PHOSPHOR_COMMON R"(
layout(std430, binding = 0) buffer Trace { float values[]; };
#ifdef VERTEX_STAGE
out vec2 v_ul;
out float v_len;
out float v_decay;
const int kCorner[6] = int[6](0, 1, 2, 2, 1, 3);
vec2 toPixel(vec2 p) {
    return vec2(transform0.x * p.x + transform1.x * p.y + transform2.x,
                transform0.y * p.x + transform1.y * p.y + transform2.y);
}
void emit(vec2 a, vec2 b, int s, int corner) {
    vec2 d = (b - a) / beam_radius;
    float len = length(d);
    if (len > 0.01) d /= len; else { d = vec2(1.0, 0.0); len = 0.0; }
    vec2 n = vec2(-d.y, d.x);
    bool atEnd = corner >= 2;
    float tangential = atEnd ? 1.0 : -1.0;
    float lateral = (corner & 1) == 0 ? -1.0 : 1.0;
    float u = atEnd ? len + 1.0 : -1.0;
    vec2 pixel = (atEnd ? b : a) + (tangential * d + lateral * n) * beam_radius;
    vec2 clip = pixel / vec2(resolution) * 2.0 - 1.0;
    gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
    v_ul = vec2(u, lateral);
    v_len = len;
    float along = len > 0.01 ? float(s) + u / len : float(s);
    v_decay = decay_per_sample * (float(num_samples) - 1.0 - along);
}
void vs_yt() {
    int s = gl_VertexID / 6;
    int corner = kCorner[gl_VertexID % 6];
    emit(toPixel(vec2(float(s), values[s])), toPixel(vec2(float(s + 1), values[s + 1])), s, corner);
}
void vs_xy() {
    int s = gl_VertexID / 6;
    int corner = kCorner[gl_VertexID % 6];
    vec2 a = vec2(values[2 * s], values[2 * s + 1]);
    vec2 b = vec2(values[2 * s + 2], values[2 * s + 3]);
    emit(toPixel(a), toPixel(b), s, corner);
}
#endif
#ifdef PIXEL_STAGE
in vec2 v_ul;
in float v_len;
in float v_decay;
out vec4 o_color;
float sstep(float e0, float e1, float x) {
    float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
float g(float x) { return sstep(1.6, 0.0, abs(x)); }
float E(float x) { return 2.0 * sstep(-2.0, 2.0, x) - 1.0; }
void fs_post() {
    const float sigma = 0.25;
    float value;
    if (v_len / sigma < 0.01)
        value = g(length(v_ul) / sigma);
    else
        value = 0.886226925 * sigma / v_len * (E(v_ul.x / sigma) - E((v_ul.x - v_len) / sigma)) *
                g(v_ul.y / sigma);
    o_color = vec4(value * exp(-v_decay), 0.0, 0.0, 1.0);
}
#endif
)";

// Divides both traces by the brightest pixel, stored as fixed point with 65536 for 1.0; the 1e-6
// floor prevents division by zero on an empty buffer. With brightest 65536, intensity 1 and gamma
// 2, an accumulated 0.5 becomes 0.25, and coverage mode gives it alpha 0.5. Negative values are
// cut before pow, which is undefined for them. The two traces sample the lookup texture at heights
// 0.25 and 0.75.
constexpr const char* kComposite = KMO_PHOSPHOR_COMMON KMO_PHOSPHOR_POST_VERTEX R"(
#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D accumulation0;
layout(binding = 1) uniform sampler2D accumulation1;
layout(binding = 2) uniform sampler2D lut;
layout(std430, binding = 3) buffer Brightness { uint brightest; };
in vec2 v_uv;
out vec4 o_color;
void fs_post() {
    float maxv = max(float(brightest) / 65536.0, 1e-6);
    float i0 = pow(max(texture(accumulation0, v_uv).r * intensity / maxv, 0.0), gamma);
    float i1 = pow(max(texture(accumulation1, v_uv).r * intensity / maxv, 0.0), gamma);
    vec3 c = texture(lut, vec2(i0, 0.25)).rgb + texture(lut, vec2(i1, 0.75)).rgb;
    float a = coverage > 0.5 ? clamp(2.0 * max(i0, i1), 0.0, 1.0) : 1.0;
    o_color = vec4(c, a);
}
#endif
)";

// Finds the maximum per 16 x 16 group first, so the buffer gets one atomic per group instead of
// one per pixel. Shared memory starts undefined, so invocation 0 sets it and the barrier holds the
// others until then. The bounds test skips invocations beyond the texture in edge groups. The
// shader can only raise brightest, so an earlier maximum stays until the buffer is reset.
constexpr const char* kBrightest = R"(
layout(local_size_x = 16, local_size_y = 16) in;
layout(binding = 0) uniform sampler2D accumulation;
layout(std430, binding = 0) buffer Brightness { uint brightest; };
shared uint groupMax;
void cs_main() {
    if (gl_LocalInvocationIndex == 0u) groupMax = 1u;
    barrier();
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (all(lessThan(p, textureSize(accumulation, 0))))
        atomicMax(groupMax, uint(max(texelFetch(accumulation, p, 0).r, 0.0) * 65536.0));
    barrier();
    if (gl_LocalInvocationIndex == 0u) atomicMax(brightest, groupMax);
}
)";

// Blurs in two passes, across and then down, with 24 taps on each side. A bloom_size of 48 gives
// sigma near 16 and taps 2 pixels apart, reaching 48 pixels. Dividing by the weight sum keeps flat
// areas at their level, and the sigma floor avoids dividing by zero at size 0. Only the second
// pass multiplies by bloom, so the strength counts once.
constexpr const char* kBloom = KMO_PHOSPHOR_COMMON KMO_PHOSPHOR_POST_VERTEX R"(
#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D source;
in vec2 v_uv;
out vec4 o_color;
vec4 blur(vec2 axis) {
    float sigma = max(0.3333 * bloom_size, 0.5);
    float spacing = max(bloom_size / 24.0, 0.5);
    vec2 step = axis * spacing / vec2(resolution);
    vec4 sum = texture(source, v_uv);
    float total = 1.0;
    for (int i = 1; i <= 24; ++i) {
        float offset = float(i) * spacing;
        float w = exp(-offset * offset / (2.0 * sigma * sigma));
        sum += w * (texture(source, v_uv + float(i) * step) + texture(source, v_uv - float(i) * step));
        total += 2.0 * w;
    }
    return sum / total;
}
void fs_blur_h() { o_color = blur(vec2(1.0, 0.0)); }
void fs_blur_v() { o_color = vec4(blur(vec2(0.0, 1.0)).rgb * bloom, 0.0); }
#endif
)";

// Smooths the red channel with 25 Gaussian taps set persist_blur pixels apart. At 0 the taps
// coincide and the value passes unchanged, since the sum is divided by the weights.
constexpr const char* kPersistBlur = KMO_PHOSPHOR_COMMON KMO_PHOSPHOR_POST_VERTEX R"(
#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D accumulation;
in vec2 v_uv;
out vec4 o_color;
void fs_post() {
    vec2 texel = persist_blur / vec2(resolution);
    float sum = 0.0, total = 0.0;
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 5; ++j) {
            vec2 o = vec2(float(k - 2), float(j - 2));
            float w = exp(-0.5 * dot(o, o));
            sum += w * texture(accumulation, v_uv + o * texel).r;
            total += w;
        }
    o_color = vec4(sum / total, 0.0, 0.0, 1.0);
}
#endif
)";

// Declares its own uniform block at binding 0 in place of the shared one. The bend scaling leaves
// the middle of each edge fixed and pushes corners outside the picture, where clipv blanks them:
// at bend 0.4 the factor is 1.1 / 1.1 at an edge's middle and 1.2 / 1.1 at a corner. r2 reaches 1
// at the corners for any aspect. Ink mode lays the beam over the face by alpha; otherwise light is
// added. Dust specks stay a pixel inside their 28-pixel cell, so testing one cell suffices.
constexpr const char* kScreen = R"(
layout(std140, binding = 0) uniform Screen {
    vec4 face; vec2 resolution; float time; float vignette;
    float scanlines; float pitch; float grain; float glass;
    float grid_flip; float bend; float dust; float ink;
};
)" KMO_PHOSPHOR_POST_VERTEX R"(
#ifdef PIXEL_STAGE
layout(binding = 0) uniform sampler2D composite;
layout(binding = 1) uniform sampler2D grid;
in vec2 v_uv;
out vec4 o_color;
float sstep(float e0, float e1, float x) {
    float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
float h(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
vec3 dustOf(vec3 colour, vec2 pic) {
    vec2 p = pic * resolution;
    vec2 cell = floor(p / 28.0);
    if (h(cell + vec2(3.1, 7.7)) > 0.35 * dust) return colour;
    float r = 0.8 + 4.0 * h(cell + vec2(11.0, 1.3)) * h(cell + vec2(5.5, 9.1));
    vec2 centre = cell * 28.0 + (r + 1.0) + (28.0 - 2.0 * r - 2.0) *
                  vec2(h(cell + vec2(1.7, 4.2)), h(cell + vec2(8.3, 2.9)));
    float f = 1.0 - sstep(0.0, r, distance(p, centre));
    bool lightFleck = h(cell + vec2(6.6, 0.4)) >= 0.8;
    float light = lightFleck ? f : 0.0, dark = lightFleck ? 0.0 : f;
    return colour * (1.0 - 0.55 * dark) + 0.12 * light;
}
void fs_post() {
    vec2 uv = v_uv;
    vec2 c = uv - 0.5;
    bool bent = bend > 0.0;
    vec2 pic = c * (1.0 + bend * dot(c, c)) / (1.0 + 0.25 * bend) + 0.5;
    float edge = min(min(pic.x, 1.0 - pic.x), min(pic.y, 1.0 - pic.y));
    float clipv = bent ? sstep(0.0, 0.015, edge) : 1.0;
    vec2 at = clamp(pic, 0.0, 1.0);
    vec4 beam = texture(composite, at) * clipv;
    vec4 g = texture(grid, vec2(at.x, grid_flip > 0.5 ? 1.0 - at.y : at.y)) * clipv;
    float aspect = resolution.x / max(resolution.y, 1.0);
    vec2 ca = c * vec2(aspect, 1.0);
    float r2 = dot(ca, ca) / (0.25 * (aspect * aspect + 1.0));
    vec3 lit = face.rgb * (1.0 + 2.0 * face.a * (1.0 - r2));
    vec3 fc = lit * (1.0 - g.a) + g.rgb;
    vec3 colour = ink > 0.5 ? mix(min(fc, vec3(1.0)), beam.rgb, beam.a) : fc + beam.rgb;
    if (scanlines > 0.0) {
        float dy = fract(uv.y * resolution.y / max(pitch, 1.0)) - 0.5;
        float lum = clamp(max(colour.r, max(colour.g, colour.b)), 0.0, 1.0);
        float s = mix(0.16, 0.38, sqrt(lum));
        float profile = exp(-dy * dy / (2.0 * s * s)) / (2.5066283 * s);
        int column = int(floor(uv.x * resolution.x)) % 3;
        vec3 mask = column == 0 ? vec3(1.6, 0.7, 0.7) : (column == 1 ? vec3(0.7, 1.6, 0.7) : vec3(0.7, 0.7, 1.6));
        colour = mix(colour, colour * profile * mask, scanlines);
    }
    colour *= 1.0 - vignette * sstep(0.15, 1.0, r2);
    if (bent) colour *= 0.4 + 0.6 * sstep(-0.06, 0.03, edge);
    vec2 q = (uv - vec2(0.22, 0.12)) * vec2(1.2, 2.0);
    float reflection = exp(-4.0 * dot(q, q));
    float rim = sstep(0.55, 1.0, r2) * (0.4 + bend);
    colour += (0.07 * reflection + 0.025 * rim + 0.012) * glass;
    float noise = h(floor(uv * resolution) + vec2(fract(7.13 * time) * 911.0, fract(3.71 * time) * 577.0)) - 0.5;
    colour += noise * grain * 0.18;
    if (dust > 0.0) colour = dustOf(colour, pic);
    o_color = vec4(max(colour, vec3(0.0)), 1.0);
}
#endif
)";

#undef KMO_PHOSPHOR_COMMON
#undef KMO_PHOSPHOR_POST_VERTEX

// The order must follow PhosphorSource, because callers index by it. A text left out at the end
// would still compile and leave a null entry.
constexpr const char* kGlslSources[kPhosphorSourceCount] = {kDecay, kBeam,        kComposite, kBrightest,
                                                            kBloom, kPersistBlur, kScreen};

} // namespace

// The table and its texts have static storage, so the caller frees nothing. Test the result for
// null before indexing it.
const char* const* phosphorSources(int32_t rendererKind) {
    return rendererKind == 4 ? kGlslSources : nullptr;
}

} // namespace qv
