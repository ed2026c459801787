/*
 * Turns the plot root's waveform columns, or a list of XY points, into a glowing, fading trace
 * through a chain of GPU passes. Each update() uploads the points, fades and redraws up to two
 * accumulation images, finds a brightness reference, colours both through a gradient texture, adds
 * bloom and, if wanted, runs a screen pass. paintOver() then only draws the image that
 * outputTarget names, so a new picture needs an update() first. GPU objects are 16-bit handles in
 * which kNone stands for a missing one, and the passes test for it, so one failed program drops
 * its own step while the others carry on.
 */
#include "analyzers/phosphor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analyzers/phosphor_shaders.h"
#include "analyzers/plot_layer_support.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/renderer_access.h"

namespace qv {

namespace {

// Linear filtering for the targets; the look-up textures are clamped.
constexpr uint32_t kTargetFlags = 0x56;
constexpr uint32_t kLutFlags = 0xA6;
// Clear colour for passes that start their target afresh. Passes that build on what the target
// already holds, such as the decay, hand over 0 instead.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// Room for 4096 columns of a plain trace, or for 2048 XY points at two floats each, before
// uploadInto has to grow the buffer.
constexpr uint32_t kInitialTraceFloats = 4096;
constexpr uint32_t kReferenceBrightness = 65536; // 1.0 in 16.16

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The source must be null-terminated, as its length is measured here. A program with a buffer also
// asks for resources in the vertex stage: the beam passes have no other vertex input than the
// trace buffer they bind.
uint16_t compileProgram(const char* source, const char* vertexEntry, const char* pixelEntry, uint8_t textures,
                        uint8_t buffers, uint16_t uniformBytes, uint8_t blend) {
    ShaderProgramDesc d;
    d.source = source;
    d.sourceLength = uint32_t(std::strlen(source));
    d.vertexEntry = vertexEntry;
    d.pixelEntry = pixelEntry;
    d.textureCount = textures;
    d.bufferCount = buffers;
    d.uniformSize = uniformBytes;
    d.blendMode = blend;
    d.vertexResources = buffers > 0 ? 1 : 0;
    return createShaderProgram(d);
}

// Like the helpers below, it sets the handle back to kNone, which makes a second call do nothing
// and lets releaseResources() run repeatedly.
void destroyTarget(uint16_t& handle) {
    if (handle != PlotLayerPhosphor::kNone) destroyRenderTarget(handle);
    handle = PlotLayerPhosphor::kNone;
}

void destroyProgram(uint16_t& handle) {
    if (handle != PlotLayerPhosphor::kNone) destroyShaderProgram(handle);
    handle = PlotLayerPhosphor::kNone;
}

void destroyBuffer(uint16_t& handle) {
    if (handle != PlotLayerPhosphor::kNone) destroyUniformBuffer(handle);
    handle = PlotLayerPhosphor::kNone;
}

void destroyTexture(uint16_t& handle) {
    if (textureIsValid(handle)) releaseTexture(handle);
    handle = PlotLayerPhosphor::kNone;
}

} // namespace

// The hue wraps at 1: a hue of 0.95 gives 1.05 and so 0.05 for the middle stop. The saturation
// stops at 0 for greyish colours, and the alpha of the given colour is ignored.
GradientStops defaultTraceGradient(jx::Color colour) {
    const jx::HueColor hsv = jx::colorToHsv(colour);
    float hue = hsv.h + 0.1f;
    if (hue >= 1.0f) hue -= 1.0f;
    GradientStops g;
    g.insertStop(0.0f, jx::Color(0, 0, 0, 255), 0.5f);
    g.insertStop(0.35f, jx::hsvToRgb(hue, std::max(hsv.s - 0.2f, 0.0f), 1.0f, 1.0f), 0.5f);
    jx::Color opaque = colour;
    opaque.a = 255;
    g.insertStop(1.0f, opaque, 0.5f);
    return g;
}

// Dividing by 255 makes the last pixel hit the stop at 1 exactly. As the alpha is written as 255,
// a stop's transparency survives only as darkening: a channel of 200 at alpha 128 becomes 100.
void bakeTraceLut(const GradientStops& g, uint8_t out[256 * 4]) {
    for (int32_t i = 0; i < 256; ++i) {
        const jx::Color c = g.colorAt(float(i) / 255.0f);
        const auto times = [&c](uint8_t v) { return uint8_t(std::lround(double(v) * c.a / 255.0)); };
        out[i * 4 + 0] = times(c.r);
        out[i * 4 + 1] = times(c.g);
        out[i * 4 + 2] = times(c.b);
        out[i * 4 + 3] = 255;
    }
}

// The matrix is 3x3 in columns padded to four floats, as std140 wants, so the scales sit at 0 and
// 5 and the offset at 8 and 9. For y from -1 to 1 on 400 pixels the scale is 200 and the offset
// 200, which puts -1 at 0 and 1 at 400.
void setViewportTransform(ViewportUniform& u, double xmin, double xmax, double ymin, double ymax, int32_t w,
                          int32_t h) {
    double dx = xmax - xmin, dy = ymax - ymin;
    // An empty range counts as one unit wide, which keeps the divisions below finite.
    if (dx == 0) dx = 1;
    if (dy == 0) dy = 1;
    const double sx = w / dx, sy = h / dy;
    std::fill(std::begin(u.transform), std::end(u.transform), 0.0f);
    u.transform[0] = float(sx);
    u.transform[5] = float(sy);
    u.transform[8] = float(-xmin * sx);
    u.transform[9] = float(-ymin * sy);
    u.transform[10] = 1.0f;
}

// Both axes get the same pixels per unit, so a circle stays round: a range of 1 on 800 x 400 gives
// x = 2 and y = 1, which is 200 pixels per unit either way. A side of zero leaves the ratio at 1.
XyExtent phosphorXyExtent(float xyRange, int32_t w, int32_t h) {
    const double r = std::clamp(double(xyRange), 0.01, 100.0);
    const double ax = w > h && h > 0 ? double(w) / h : 1.0;
    const double ay = h > w && w > 0 ? double(h) / w : 1.0;
    return {r * ax, r * ay};
}

std::pair<float, float> phosphorTracePair(int32_t mode, float left, float right, float lo, float hi) {
    // Only mode 4 uses these: the middle of the range and a quarter of its span. Each channel is
    // halved and moved into its own half, left above right. Over -1 .. 1, m is 0 and q is 0.5, so
    // left 0.6 lands at 0.8 and right -0.4 at -0.7.
    const float m = (lo + hi) / 2, q = (hi - lo) / 4;
    switch (mode) {
    case 1:
        return {right, 0.0f};
    case 2:
        return {(left + right) / 2, 0.0f};
    case 3:
        return {left, right};
    case 4:
        return {m + q + (left - m) / 2, m - q + (right - m) / 2};
    // Mode 0 and any unknown mode show the left channel.
    default:
        return {left, 0.0f};
    }
}

PlotLayerPhosphor::PlotLayerPhosphor() = default;

PlotLayerPhosphor::~PlotLayerPhosphor() {
    releaseResources();
}

void PlotLayerPhosphor::releaseResources() {
    destroyTexture(lutTexture);
    destroyTexture(fallbackTexture);
    for (uint16_t* p : {&decayProgram, &beamYtProgram, &beamXyProgram, &compositeProgram, &persistBlurProgram,
                        &blurHProgram, &blurVProgram, &screenProgram})
        destroyProgram(*p);
    if (maxProgram != kNone) destroyComputeShader(maxProgram);
    maxProgram = kNone;
    for (uint16_t& b : maxBuffer) destroyBuffer(b);
    for (uint16_t& b : traceBuffer) destroyBuffer(b);
    traceCapacity[0] = traceCapacity[1] = 0;
    for (uint16_t* t :
         {&accumulation[0], &accumulation[1], &spare[0], &spare[1], &compositeTarget, &bloomTarget})
        destroyTarget(*t);
    // These two are aliases of a target and a buffer destroyed above, so they are reset but not
    // destroyed again. gridTexture is not created by this class and is left alone.
    outputTarget = kNone;
    brightnessBuffer = kNone;
    // The zero size and the cleared flag make the next update() build the programs and targets
    // again.
    width = height = 0;
    shadersBuilt = false;
    resized = true;
    lutDirty = true;
}

// An index outside 0 .. 1 is ignored here, whereas traceGradient() clamps it. The texture itself
// is baked in the next update().
void PlotLayerPhosphor::setTraceGradient(int32_t index, const GradientStops& stops) {
    if (index < 0 || index > 1) return;
    gradient[index] = stops;
    customGradient[index] = true;
    lutDirty = true;
}

// An explicit gradient wins, then the style colour, then the stored default.
GradientStops PlotLayerPhosphor::traceGradient(int32_t index) const {
    index = std::clamp(index, 0, 1);
    if (!customGradient[index])
        if (const QVWaveformPlotRoot* root = plotRoot()) {
            const uint32_t c = root->getStyleLengthById(QVID(kTraceColourNames[index]), 0);
            // The top byte is the alpha. A fully transparent colour, like the 0 asked for as the
            // default, counts as not set.
            if (c >> 24) return defaultTraceGradient(jx::Color::fromPacked(c));
        }
    return gradient[index];
}

void PlotLayerPhosphor::buildPrograms() {
    const char* const* src = phosphorSources(rendererKind());
    // Without sources for this renderer shadersBuilt stays false, so the next update() asks again,
    // and hasComposite() stays false, which leaves the drawing to the plot root.
    if (!src) return;
    constexpr uint16_t kView = sizeof(ViewportUniform);
    decayProgram = compileProgram(src[kPhosphorDecay], "vs_post", "fs_post", 0, 0, kView, 3);
    beamYtProgram = compileProgram(src[kPhosphorBeam], "vs_yt", "fs_post", 0, 1, kView, 2);
    beamXyProgram = compileProgram(src[kPhosphorBeam], "vs_xy", "fs_post", 0, 1, kView, 2);
    compositeProgram = compileProgram(src[kPhosphorComposite], "vs_post", "fs_post", 3, 1, kView, 0);
    ComputeShaderDesc c;
    c.source = src[kPhosphorBrightest];
    c.sourceLength = uint32_t(std::strlen(c.source));
    c.entry = "cs_main";
    c.textureCount = 1;
    c.bufferCount = 1;
    maxProgram = createComputeShader(c);
    persistBlurProgram = compileProgram(src[kPhosphorPersistBlur], "vs_post", "fs_post", 1, 0, kView, 0);
    blurHProgram = compileProgram(src[kPhosphorBloom], "vs_post", "fs_blur_h", 1, 0, kView, 0);
    blurVProgram = compileProgram(src[kPhosphorBloom], "vs_post", "fs_blur_v", 1, 0, kView, 2);
    screenProgram =
        compileProgram(src[kPhosphorScreen], "vs_post", "fs_post", 2, 0, sizeof(ScreenUniform), 0);
    for (uint16_t& b : maxBuffer) b = createUniformBuffer(4);
    for (int32_t i = 0; i < 2; ++i) {
        traceBuffer[i] = createUniformBuffer(kInitialTraceFloats * sizeof(float));
        traceCapacity[i] = traceBuffer[i] != kNone ? kInitialTraceFloats : 0;
    }
    // Set even if single programs failed to compile. They stay kNone, are skipped by their passes
    // and are not tried again until releaseResources() clears the flag.
    shadersBuilt = true;
    rebuildLut();
}

void PlotLayerPhosphor::makeTargets(int32_t w, int32_t h) {
    for (uint16_t* t :
         {&accumulation[0], &accumulation[1], &spare[0], &spare[1], &compositeTarget, &bloomTarget})
        destroyTarget(*t);
    // The narrowing to 16 bits relies on update() turning away sizes above 0xFFFF.
    const RenderTargetDesc acc{uint16_t(w), uint16_t(h), kTexture16A, 0, kTargetFlags};
    const RenderTargetDesc colour{uint16_t(w), uint16_t(h), kTextureRGBA8, 0, kTargetFlags};
    for (int32_t i = 0; i < 2; ++i) {
        accumulation[i] = createRenderTarget(acc);
        spare[i] = createRenderTarget(acc);
    }
    compositeTarget = createRenderTarget(colour);
    bloomTarget = createRenderTarget(colour);
    // The old output was one of the targets just destroyed, so it must be pointed at a live one
    // before the next paint.
    outputTarget = compositeTarget;
    width = w;
    height = h;
    // The new images hold no earlier trace to fade, so the next update() has to start from a
    // clear.
    resized = true;
}

void PlotLayerPhosphor::ensureResources(int32_t w, int32_t h) {
    if (!shadersBuilt) buildPrograms();
    if (w != width || h != height) makeTargets(w, h);
}

// One texture holds both gradients, trace 0 in the first row of 256 pixels and trace 1 in the
// second.
void PlotLayerPhosphor::rebuildLut() {
    uint8_t pixels[256 * 2 * 4];
    bakeTraceLut(traceGradient(0), pixels);
    bakeTraceLut(traceGradient(1), pixels + 256 * 4);
    destroyTexture(lutTexture);
    lutTexture = createTexture(256, 2, pixels, kTextureRGBA8, kLutFlags);
    lutDirty = false;
}

void PlotLayerPhosphor::fillTraces(int32_t w) {
    QVWaveformPlotRoot* root = plotRoot();
    if (!root) return;
    // The columns must be brought up to date before they are read below.
    root->updateColumns();
    const PixelColumns& left = root->columns(0);
    const PixelColumns& right = root->columns(1);
    const size_t c = std::min(left.size(), size_t(std::max(w, 0)));
    const bool two = channelMode == 3 || channelMode == 4;
    traceA.resize(c);
    // An empty traceB is how update() learns that there is no second trace. That is also the
    // result in modes 3 and 4 when the right channel has no columns.
    traceB.resize(two ? std::min(c, right.size()) : 0);
    const float lo = root->valueMin(), hi = root->valueMax();
    for (size_t i = 0; i < c; ++i) {
        // A column's two values are reduced to their mean: -0.2 and 0.6 give 0.2.
        const float l = (left[i].first + left[i].second) / 2;
        const float r = i < right.size() ? (right[i].first + right[i].second) / 2 : 0.0f;
        const auto [a, b] = phosphorTracePair(channelMode, l, r, lo, hi);
        traceA[i] = a;
        if (i < traceB.size()) traceB[i] = b;
    }
}

// Reads width and height, so ensureResources() has to run first in a frame.
ViewportUniform PlotLayerPhosphor::viewportUniform(size_t n, double dt) const {
    ViewportUniform u;
    if (xyMode) {
        const XyExtent e = phosphorXyExtent(xyRange, width, height);
        setViewportTransform(u, -e.x, e.x, -e.y, e.y, width, height);
    } else {
        const QVWaveformPlotRoot* root = plotRoot();
        const double lo = root ? root->valueMin() : -1.0, hi = root ? root->valueMax() : 1.0;
        // The last point sits at n - 1 and so on the right edge. With fewer than two points the
        // span is held at 1.
        setViewportTransform(u, 0, std::max(double(n) - 1, 1.0), lo, hi, width, height);
    }
    u.resolution[0] = uint32_t(std::max(width, 0));
    u.resolution[1] = uint32_t(std::max(height, 0));
    u.beamRadius = std::max(0.5f * beamWidth, 0.5f);
    u.intensity = intensity;
    u.gamma = std::max(gamma, 0.01f);
    // The frame time as a share of the persistence: 1/60 s at 0.1 s gives about 0.167. The
    // threshold matches the one in update(), where so short a persistence clears the image instead
    // of fading it.
    u.screenDecay = persistence <= 1e-6f ? 0.0f : std::max(float(dt / persistence), 0.0f);
    // Spreads one frame's decay over its points, capped at 0.7: a screenDecay of 1.67 with 800
    // points gives 0.7 / 800 = 0.000875. The test for n avoids a division by zero.
    u.decayPerSample = n > 0 ? std::min(u.screenDecay, 0.7f) / float(n) : 0.0f;
    u.numSamples = uint32_t(n);
    u.bloom = std::max(glow, 0.0f);
    u.bloomSize = std::max(bloomRadius, 1.0f);
    u.persistBlur = std::max(trail, 0.0f);
    u.coverage = inkBlend ? 1.0f : 0.0f;
    return u;
}

ScreenUniform PlotLayerPhosphor::screenUniform() const {
    ScreenUniform s;
    const jx::Color face = jx::Color::fromPacked(faceColor);
    s.face[0] = face.r / 255.0f;
    s.face[1] = face.g / 255.0f;
    s.face[2] = face.b / 255.0f;
    // The fourth component carries the lift, not the face colour's alpha.
    s.face[3] = clamp01(lift);
    s.resolution[0] = float(width);
    s.resolution[1] = float(height);
    s.time = time;
    s.vignette = clamp01(vignette);
    s.scanlines = clamp01(scanlines);
    // Whole pixels, at least 2: a scale of 1 gives 3, 1.5 gives 5 (4.5 rounds up) and 0.25 gives 2
    // instead of 1.
    s.pitch = float(std::max(2L, std::lround(layerScaleOf(owner).s * 3.0)));
    s.grain = clamp01(grain);
    s.glass = clamp01(glass);
    s.gridFlip = renderTargetsFlipY() ? 1.0f : 0.0f;
    s.bend = clamp01(bend) * 0.9f;
    s.dust = clamp01(dust);
    s.ink = inkBlend ? 1.0f : 0.0f;
    return s;
}

// Reallocates only when the data no longer fits, and then with the spare room the caller asks for.
// Empty data leaves the buffer as it is, and a failed allocation leaves kNone, on which
// drawTracePass() skips the beam.
void PlotLayerPhosphor::uploadInto(int32_t index, const float* data, size_t floats, size_t grownCapacity) {
    if (floats == 0) return;
    if (traceBuffer[index] == kNone || traceCapacity[index] < floats) {
        destroyBuffer(traceBuffer[index]);
        traceBuffer[index] = createUniformBuffer(uint32_t(grownCapacity * sizeof(float)));
        traceCapacity[index] = traceBuffer[index] != kNone ? uint32_t(grownCapacity) : 0;
        if (traceBuffer[index] == kNone) return;
    }
    updateUniformBuffer(traceBuffer[index], data, uint32_t(floats * sizeof(float)), 0);
}

void PlotLayerPhosphor::uploadTraces() {
    if (xyMode) {
        const size_t n = xyPoints.size();
        // Reads the pairs as a run of floats, x then y. The capacity of 3n floats is the same half
        // of spare room as for the plain traces, where 5000 floats reserve 7500.
        uploadInto(0, reinterpret_cast<const float*>(xyPoints.data()), 2 * n, 3 * n);
        return;
    }
    uploadInto(0, traceA.data(), traceA.size(), traceA.size() + traceA.size() / 2);
    uploadInto(1, traceB.data(), traceB.size(), traceB.size() + traceB.size() / 2);
}

void PlotLayerPhosphor::fullPass(uint16_t program, uint16_t target, const uint16_t* textures,
                                 uint8_t textureCount, const void* uniforms, uint16_t uniformSize,
                                 uint32_t clear) {
    ShaderPassDesc d;
    d.program = program;
    d.target = target;
    d.textures = textures;
    d.textureCount = textureCount;
    d.uniforms = uniforms;
    d.uniformSize = uniformSize;
    // Three vertices and no buffer: a single triangle has to cover the whole target.
    d.vertexCount = 3;
    d.clearColor = clear;
    runShaderPass(d);
    ++passesRun;
}

void PlotLayerPhosphor::drawTracePass(int32_t index, uint16_t program, uint32_t vertices, bool restart,
                                      const ViewportUniform& u) {
    // References to the members, so the swap below exchanges the handles for the following frames
    // too.
    uint16_t& a = accumulation[index];
    uint16_t& s = spare[index];
    if (!restart) {
        // Fading comes before the beam, so that the newest trace goes in at full strength. On a
        // restart both steps are pointless, as the clear below wipes the old image.
        if (decayProgram != kNone && u.screenDecay > 0)
            fullPass(decayProgram, a, nullptr, 0, &u, sizeof u, 0);
        if (trail > 0 && persistBlurProgram != kNone && s != kNone) {
            const uint16_t source = renderTargetTexture(a);
            // The blur can't read and write one image, so it goes into the spare. After the swap
            // the blurred image is the accumulation and the beam is drawn onto it.
            fullPass(persistBlurProgram, s, &source, 1, &u, sizeof u, 0);
            std::swap(a, s);
        }
    }
    if (program == kNone || traceBuffer[index] == kNone) return;
    ShaderPassDesc d;
    d.program = program;
    d.target = a;
    d.buffers = &traceBuffer[index];
    d.bufferCount = 1;
    d.uniforms = &u;
    d.uniformSize = sizeof u;
    d.vertexCount = vertices;
    d.clearColor = restart ? kOpaqueBlack : 0;
    runShaderPass(d);
    ++passesRun;
}

void PlotLayerPhosphor::brightnessPass() {
    // Taking the three buffers in turn means that the one written now was not read by the
    // composites of the last two frames.
    brightnessBuffer = maxBuffer[frameCounter % 3];
    ++frameCounter;
    if (brightnessBuffer == kNone) return;
    // The search starts from 1 (1/65536) and raises it; without the search
    // the reference stays at 1.0 so the beam is not divided by 1/65536.
    const bool search = autoIntensity && maxProgram != kNone;
    const uint32_t start = search ? 1u : kReferenceBrightness;
    updateUniformBuffer(brightnessBuffer, &start, sizeof start, 0);
    if (!search) return;
    // Both traces raise the same value, so they share one reference and keep their brightness
    // relative to each other.
    for (int32_t i = 0; i < 2; ++i) {
        if (accumulation[i] == kNone) continue;
        const uint16_t texture = renderTargetTexture(accumulation[i]);
        ComputeDispatchDesc d;
        d.shader = maxProgram;
        d.textures = &texture;
        d.textureCount = 1;
        d.buffers = &brightnessBuffer;
        d.bufferCount = 1;
        // Rounds up so that a partly filled last group is covered as well: 800 pixels take 50
        // groups, 801 take 51.
        d.groupsX = uint32_t(width + 15) / 16;
        d.groupsY = uint32_t(height + 15) / 16;
        dispatchCompute(d);
        ++passesRun;
    }
}

// Must follow brightnessPass(), whose buffer it binds.
void PlotLayerPhosphor::compositeAndBloom(const ViewportUniform& u) {
    const uint16_t textures[3] = {renderTargetTexture(accumulation[0]),
                                  accumulation[1] != kNone ? renderTargetTexture(accumulation[1]) : kNone,
                                  lutTexture};
    ShaderPassDesc d;
    d.program = compositeProgram;
    d.target = compositeTarget;
    d.textures = textures;
    d.textureCount = 3;
    d.buffers = &brightnessBuffer;
    d.bufferCount = brightnessBuffer != kNone ? 1 : 0;
    d.uniforms = &u;
    d.uniformSize = sizeof u;
    d.vertexCount = 3;
    d.clearColor = kOpaqueBlack;
    runShaderPass(d);
    ++passesRun;
    // Written as a negation so that a glow that is not a number also skips the bloom.
    if (!bloomEnabled || !(glow > 0) || blurHProgram == kNone || blurVProgram == kNone ||
        bloomTarget == kNone)
        return;
    const uint16_t composite = renderTargetTexture(compositeTarget);
    // The blur runs in two steps, across into bloomTarget and then down, back onto the composite.
    // The second step passes 0 as its clear, since the picture below it has to remain.
    fullPass(blurHProgram, bloomTarget, &composite, 1, &u, sizeof u, kOpaqueBlack);
    const uint16_t bloom = renderTargetTexture(bloomTarget);
    fullPass(blurVProgram, compositeTarget, &bloom, 1, &u, sizeof u, 0);
}

bool PlotLayerPhosphor::screenWanted() const {
    // The face's alpha is masked out, otherwise the default opaque black would ask for this pass.
    return (faceColor & 0x00FFFFFFu) != 0 || vignette > 0 || scanlines > 0 || grain > 0 || glass > 0 ||
           bend > 0 || dust > 0 || inkBlend || textureIsValid(gridTexture);
}

void PlotLayerPhosphor::screenPass() {
    // The program samples two textures, so a single pixel of zeros fills the second slot when
    // there is no grid.
    if (!textureIsValid(fallbackTexture)) {
        const uint32_t clear = 0;
        fallbackTexture = createTexture(1, 1, &clear, kTextureRGBA8, kLutFlags);
    }
    const ScreenUniform s = screenUniform();
    const uint16_t textures[2] = {renderTargetTexture(compositeTarget),
                                  textureIsValid(gridTexture) ? gridTexture : fallbackTexture};
    // bloomTarget is free again once the bloom is back in the composite, so it takes the finished
    // picture, and the output moves there.
    fullPass(screenProgram, bloomTarget, textures, 2, &s, sizeof s, kOpaqueBlack);
    outputTarget = bloomTarget;
    ranScreenPass = true;
}

void PlotLayerPhosphor::update(double frameDelta) {
    passesRun = 0;
    ranScreenPass = false;
    const QVWaveformPlotRoot* root = plotRoot();
    if (!root) return;
    const jx::Rect content = root->getContentRect();
    // Target sizes are 16-bit, so larger areas are turned away along with empty ones.
    if (content.width <= 0 || content.height <= 0 || content.width > 0xFFFF || content.height > 0xFFFF)
        return;
    ensureResources(content.width, content.height);
    if (accumulation[0] == kNone || !hasComposite()) return;
    if (lutDirty) rebuildLut();
    if (!xyMode) fillTraces(content.width);
    const size_t n = xyMode ? xyPoints.size() : traceA.size();
    const ViewportUniform u = viewportUniform(n, frameDelta);
    uploadTraces();
    // A frozen trace is redrawn from a clear each frame; otherwise the same trace would pile up on
    // itself.
    const bool restart = persistence <= 1e-6f || frozen || resized;
    resized = false;
    // Six vertices, two triangles, for each segment between neighbours: 800 points give 4794. The
    // test also keeps n - 1 from wrapping round at zero points.
    const uint32_t first = n >= 2 ? uint32_t(6 * (n - 1)) : 0;
    drawTracePass(0, xyMode ? beamXyProgram : beamYtProgram, first, restart, u);
    const size_t m = xyMode ? 0 : traceB.size();
    const uint32_t second = m >= 2 ? uint32_t(6 * (m - 1)) : 0;
    // Without a second trace the pass still runs, with no vertices and a black clear, so that an
    // earlier second trace does not linger in the composite.
    drawTracePass(1, beamYtProgram, second, restart || second == 0, u);
    brightnessPass();
    compositeAndBloom(u);
    // Wrapping at 600 seconds keeps the float fine enough for small frame steps.
    time = float(std::fmod(double(time) + frameDelta, 600.0));
    // The last frame may have left this on bloomTarget, which by now can hold just the half-done
    // blur.
    outputTarget = compositeTarget;
    if (screenProgram != kNone && bloomTarget != kNone && screenWanted()) screenPass();
}

// Only stands in when there is no composite, as the composite covers the plot itself. A black face
// is not filled.
void PlotLayerPhosphor::paintUnder(DrawList& list, const jx::Rect& plotRect) {
    if (hasComposite() || (faceColor & 0x00FFFFFFu) == 0) return;
    list.fillRectInt(plotRect, faceColor | 0xFF000000u);
}

void PlotLayerPhosphor::paintOver(DrawList& list, const jx::Rect& plotRect) {
    if (plotRect.width <= 0 || plotRect.height <= 0 || !hasComposite()) return;
    const uint16_t target = outputTarget != kNone ? outputTarget : compositeTarget;
    const float dst[4] = {float(plotRect.x), float(plotRect.y), float(plotRect.width),
                          float(plotRect.height)};
    // The whole target is the source, so a plot rectangle that differs from the size of the last
    // update() gets a stretched picture.
    const float src[4] = {0, 0, float(width), float(height)};
    list.drawImageRect(dst, src, renderTargetTexture(target));
}

} // namespace qv
