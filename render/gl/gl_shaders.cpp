#include "render/gl/gl_shaders.h"

namespace qv::gl {

// Compiled with KIND (0 texture, 1 gradient, 2 image pattern, 5 dash,
// 6 box shadow) defined. Clip y is negated so that memory row 0 is the top.
const char* const kBuiltinVertexSource = R"(
layout(std140) uniform VsConstants {
    vec4 u_modelViewProj[4];
    vec4 u_paintMat[4];
};
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_texcoord;
out vec4 v_color;
out vec2 v_coord;
out vec2 v_position;
void main() {
    vec4 clip = a_position.x * u_modelViewProj[0] + a_position.y * u_modelViewProj[1] + u_modelViewProj[3];
    gl_Position = vec4(clip.x, -clip.y, clip.z, clip.w);
    v_color = a_color;
#if KIND == 1 || KIND == 2 || KIND == 6
    v_coord = (a_position.x + 0.5) * u_paintMat[0].xy + (a_position.y + 0.5) * u_paintMat[1].xy + u_paintMat[2].xy;
#else
    v_coord = a_texcoord;
#endif
    v_position = a_position;
}
)";

// Compiled with KIND, ONE_CHANNEL (0/1) and ROUNDED (0/1) defined.
const char* const kBuiltinPixelSource = R"(
layout(std140) uniform PsConstants {
    vec4 u_extentRadiusFeather;
    vec4 u_innerColor;
    vec4 u_outerColor;
    vec4 u_dashParams;
    vec4 u_clipRectExtent;
    vec4 u_clipRectRadii;
    vec4 u_stopColors[8];
    vec4 u_stopOffsets[2];
    vec4 u_stopInfo; // stop count, repeating
};
uniform sampler2D u_texture;
in vec4 v_color;
in vec2 v_coord;
in vec2 v_position;
out vec4 o_color;

float sdf(vec2 k, vec2 e, float r) {
    vec2 d = abs(k) - (e - vec2(r));
    return min(max(d.x, d.y), 0.0) + length(max(d, vec2(0.0))) - r;
}
float smoothUnit(float t) { return t * t * (3.0 - 2.0 * t); }
float erfApprox(float x) {
    float k = 1.0 / (1.0 + 0.3275911 * abs(x));
    float poly = k * (0.2548296 + k * (-0.2844967 + k * (1.4214138 + k * (-1.4531521 + k * 1.0614054))));
    return sign(x) * (1.0 - poly * exp(-x * x));
}
float roundedClip() {
    vec2 k = v_position - u_clipRectExtent.xy;
    float r = k.x < 0.0 ? (k.y < 0.0 ? u_clipRectRadii.x : u_clipRectRadii.w)
                        : (k.y < 0.0 ? u_clipRectRadii.y : u_clipRectRadii.z);
    return 1.0 - smoothUnit(clamp(sdf(k, u_clipRectExtent.zw, r) + 0.5, 0.0, 1.0));
}

void main() {
    vec4 c = v_color;
    vec2 p = v_coord;
    vec4 result;
#if KIND == 0 && ONE_CHANNEL
    result = vec4(c.rgb, texture(u_texture, p).a * c.a);
#elif KIND == 0 || KIND == 2
    result = texture(u_texture, p) * c;
#elif KIND == 1
    float raw = (sdf(p, u_extentRadiusFeather.xy, u_extentRadiusFeather.z) + u_extentRadiusFeather.w * 0.5) /
                u_extentRadiusFeather.w;
    if (u_stopInfo.x > 2.5) {
        // Up to eight stops along the gradient line; repeating ones wrap.
        float t = u_stopInfo.y > 0.5 ? fract(raw) : clamp(raw, 0.0, 1.0);
        int n = int(u_stopInfo.x);
        result = u_stopColors[0];
        for (int i = 1; i < 8; ++i) {
            if (i >= n) break;
            float o0 = u_stopOffsets[(i - 1) / 4][(i - 1) % 4];
            float o1 = u_stopOffsets[i / 4][i % 4];
            if (t >= o1) {
                result = u_stopColors[i];
                continue;
            }
            if (t > o0) result = mix(u_stopColors[i - 1], u_stopColors[i], (t - o0) / max(o1 - o0, 1e-6));
            break;
        }
    } else {
        result = mix(u_innerColor, u_outerColor, clamp(raw, 0.0, 1.0));
    }
    result.a *= c.a;
#elif KIND == 5
    float period = u_dashParams.x;
    float on = u_dashParams.y;
    float t = p.x;
    float w = (abs(dFdx(t)) + abs(dFdy(t))) / period;
    float phase = fract((t + u_dashParams.z) / period);
    float rise = smoothUnit(clamp(phase / (1.5 * w), 0.0, 1.0));
    float fall = 1.0 - smoothUnit(clamp((phase - (on - 1.5 * w)) / (1.5 * w), 0.0, 1.0));
    float coverage = min(rise, fall);
#if ROUNDED
    coverage *= roundedClip();
#endif
    if (coverage < 0.001) discard;
    result = vec4(c.rgb, coverage * c.a);
#elif KIND == 6
    float d = sdf(p, u_extentRadiusFeather.xy, u_extentRadiusFeather.z);
    float blurred = 0.5 - 0.5 * erfApprox(d / (u_extentRadiusFeather.w * 1.4142135));
    float coverage = blurred;
    if (u_outerColor.x > 0.5) {
        float inner;
        if (u_outerColor.y > 0.0 && u_outerColor.z > 0.0)
            inner = 1.0 - smoothUnit(clamp(sdf(p - u_dashParams.xy, u_outerColor.yz, u_outerColor.w) + 0.5, 0.0, 1.0));
        else
            inner = 1.0 - smoothUnit(clamp(d + 0.5, 0.0, 1.0));
        coverage = inner * (1.0 - blurred);
    }
    result = vec4(u_innerColor.rgb, coverage * u_innerColor.a * c.a);
#endif
#if ROUNDED && KIND != 5
    result.a *= roundedClip();
#endif
    o_color = result;
}
)";

// One triangle over the whole target, texture coordinates from the top.
const char* const kBlurVertexSource = R"(
out vec2 v_uv;
void main() {
    vec2 pos = gl_VertexID == 0 ? vec2(-1.0, -3.0) : (gl_VertexID == 1 ? vec2(-1.0, 1.0) : vec2(3.0, 1.0));
    v_uv = vec2((pos.x + 1.0) * 0.5, 1.0 - (pos.y + 1.0) * 0.5);
    gl_Position = vec4(pos.x, -pos.y, 0.0, 1.0);
}
)";

// Mode 1: the average of four samples around the point (a 2 x 2 box at
// half resolution); otherwise a 9-tap Gaussian in 5 bilinear taps along
// uvStep.
const char* const kBlurPixelSource = R"(
layout(std140) uniform BlurCB {
    vec2 uvStep;
    vec2 uvScale;
    vec2 uvOffset;
    vec2 uvMin;
    vec2 uvMax;
    uint mode;
    uint pad0;
    uint pad1;
    uint pad2;
    uint pad3;
    uint pad4;
};
uniform sampler2D u_source;
in vec2 v_uv;
out vec4 o_color;
vec4 tap(vec2 uv) { return texture(u_source, clamp(uv, uvMin, uvMax)); }
void main() {
    vec2 uv = clamp(uvOffset + v_uv * uvScale, uvMin, uvMax);
    vec2 s = uvStep;
    if (mode == 1u) {
        o_color = 0.25 * (tap(uv + vec2(-s.x, -s.y)) + tap(uv + vec2(s.x, -s.y)) + tap(uv + vec2(-s.x, s.y)) +
                          tap(uv + vec2(s.x, s.y)));
    } else {
        o_color = texture(u_source, uv) * 0.2270270270 +
                  (tap(uv + s * 1.3846153846) + tap(uv - s * 1.3846153846)) * 0.3162162162 +
                  (tap(uv + s * 3.2307692308) + tap(uv - s * 3.2307692308)) * 0.0702702703;
    }
}
)";

} // namespace qv::gl
