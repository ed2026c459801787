#pragma once
// The oscilloscope's cathode-ray trace: every frame the newest trace is
// drawn as a soft Gaussian beam into a float accumulation image that fades
// with the persistence time, coloured through a gradient, given bloom, and
// finished by a "screen" pass (face colour, graticule texture, scan lines,
// vignette, barrel bend, glass, grain and dust). Two traces (each with its
// own accumulation and gradient) or one XY figure. Everything runs as GPU
// passes of run-time programs; without them the plot root draws its own
// trace and paintUnder fills the face colour.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "audio_ui/waveform_plot_root.h"
#include "ui/editors/gradient_stops.h"

namespace qv {

// The trace passes' constant block (std140, 96 bytes).
struct ViewportUniform {
    float transform[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    uint32_t resolution[2] = {0, 0};
    float beamRadius = 0.5f;
    float intensity = 1;
    float gamma = 0.5f;
    float decayPerSample = 0;
    uint32_t numSamples = 0;
    float screenDecay = 0;
    float bloom = 0;
    float bloomSize = 1;
    float persistBlur = 0;
    float coverage = 0;
};
static_assert(sizeof(ViewportUniform) == 96);
static_assert(offsetof(ViewportUniform, resolution) == 48);
static_assert(offsetof(ViewportUniform, numSamples) == 72);
static_assert(offsetof(ViewportUniform, coverage) == 92);

// The screen pass's constant block (std140, 64 bytes).
struct ScreenUniform {
    float face[4] = {0, 0, 0, 0};
    float resolution[2] = {0, 0};
    float time = 0;
    float vignette = 0;
    float scanlines = 0;
    float pitch = 3;
    float grain = 0;
    float glass = 0;
    float gridFlip = 0;
    float bend = 0;
    float dust = 0;
    float ink = 0;
};
static_assert(sizeof(ScreenUniform) == 64);
static_assert(offsetof(ScreenUniform, time) == 24);
static_assert(offsetof(ScreenUniform, gridFlip) == 48);

// Black at 0, at 0.35 the colour's hue + 0.1 with its saturation - 0.2 at
// full value, the colour itself (opaque) at 1.
GradientStops defaultTraceGradient(jx::Color colour);
// 256 RGBA pixels of a gradient at i / 255, colour premultiplied, opaque.
void bakeTraceLut(const GradientStops& g, uint8_t out[256 * 4]);

// The scene-to-pixel mapping of the trace passes: x over xmin .. xmax and
// y over ymin .. ymax onto a target of w x h pixels.
void setViewportTransform(ViewportUniform& u, double xmin, double xmax, double ymin, double ymax, int32_t w,
                          int32_t h);
// The XY view's ranges: +-r (r clamped to 0.01 .. 100) widened on the
// longer side by the aspect ratio.
struct XyExtent {
    double x = 1, y = 1;
};
XyExtent phosphorXyExtent(float xyRange, int32_t w, int32_t h);

// The trace values of one column in a channel mode for left L, right R
// over the vertical range lo .. hi: {A, B} (B only in modes 3 and 4).
std::pair<float, float> phosphorTracePair(int32_t mode, float left, float right, float lo, float hi);

// What a user sets of the phosphor: the beam, the persistence, the bloom,
// the screen's face and its effects and the two trace gradients. The layer
// is one; the analyzer view keeps one to hand over.
struct PhosphorSettings {
    float intensity = 1.0f;
    float gamma = 0.5f;
    float beamWidth = 15.0f;
    double persistence = 0.01;
    bool autoIntensity = true;
    bool xyMode = false;
    int32_t channelMode = 0;
    bool bloomEnabled = true;
    float glow = 0.6f;
    float bloomRadius = 24.0f;
    float trail = 0.8f;
    uint32_t faceColor = 0xFF000000u;
    float lift = 0, vignette = 0, scanlines = 0, grain = 0, glass = 0, bend = 0, dust = 0;
    bool inkBlend = false;
    // The traces start on the default gradients of a cyan and a green.
    GradientStops gradient[2] = {defaultTraceGradient(jx::hsvToRgb(0.5f, 1.0f, 1.0f, 1.0f)),
                                 defaultTraceGradient(jx::hsvToRgb(0.3f, 1.0f, 1.0f, 1.0f))};
    // Set for a gradient given explicitly (else a style colour may stand in).
    bool customGradient[2] = {false, false};
};

class PlotLayerPhosphor : public PlotLayer, public PhosphorSettings {
    QVOBJECT(PlotLayerPhosphor, PlotLayer)

public:
    static constexpr uint16_t kNone = 0xFFFF;
    // Style colour variables whose colour replaces a trace's default
    // gradient (when not set explicitly).
    static constexpr const char* kTraceColourNames[2] = {"phosphor-trace-color", "phosphor-trace2-color"};

    PlotLayerPhosphor();
    ~PlotLayerPhosphor() override;

    void paintUnder(DrawList& list, const jx::Rect& plotRect) override;
    void paintOver(DrawList& list, const jx::Rect& plotRect) override;

    // One frame, frameDelta seconds after the previous one.
    void update(double frameDelta);
    void setTraceGradient(int32_t index, const GradientStops& stops);
    GradientStops traceGradient(int32_t index) const;
    // The passes that decide what the view draws.
    bool hasComposite() const { return compositeTarget != kNone && compositeProgram != kNone; }
    bool hasScreen() const { return hasComposite() && screenProgram != kNone; }
    // Gives back every GPU object.
    void releaseResources();
    // The uniforms of the trace passes for n points over dt seconds.
    ViewportUniform viewportUniform(size_t n, double dt) const;
    ScreenUniform screenUniform() const;

    // Working state.
    float xyRange = 1.0f;
    bool frozen = false;
    std::vector<float> traceA, traceB;
    std::vector<std::pair<float, float>> xyPoints;
    uint16_t accumulation[2] = {kNone, kNone};
    uint16_t spare[2] = {kNone, kNone};
    uint16_t compositeTarget = kNone, bloomTarget = kNone;
    uint16_t decayProgram = kNone, beamYtProgram = kNone, beamXyProgram = kNone, compositeProgram = kNone,
             persistBlurProgram = kNone, blurHProgram = kNone, blurVProgram = kNone, screenProgram = kNone;
    uint16_t maxProgram = kNone;
    uint16_t traceBuffer[2] = {kNone, kNone};
    uint32_t traceCapacity[2] = {0, 0};
    uint16_t maxBuffer[3] = {kNone, kNone, kNone};
    uint32_t frameCounter = 0;
    // The buffer the last composite read its brightness from.
    uint16_t brightnessBuffer = kNone;
    uint16_t lutTexture = kNone;
    uint16_t gridTexture = kNone;
    uint16_t fallbackTexture = kNone;
    uint16_t outputTarget = kNone;
    float time = 0;
    int32_t width = 0, height = 0;
    bool shadersBuilt = false;
    bool resized = true;
    bool lutDirty = true;
    // What the last update ran (tests and benchmarks).
    bool ranScreenPass = false;
    uint32_t passesRun = 0;

private:
    void ensureResources(int32_t w, int32_t h);
    void buildPrograms();
    void makeTargets(int32_t w, int32_t h);
    void rebuildLut();
    void fillTraces(int32_t w);
    void uploadTraces();
    void uploadInto(int32_t index, const float* data, size_t floats, size_t grownCapacity);
    void drawTracePass(int32_t index, uint16_t program, uint32_t vertices, bool restart,
                       const ViewportUniform& u);
    void brightnessPass();
    void compositeAndBloom(const ViewportUniform& u);
    bool screenWanted() const;
    void screenPass();
    void fullPass(uint16_t program, uint16_t target, const uint16_t* textures, uint8_t textureCount,
                  const void* uniforms, uint16_t uniformSize, uint32_t clear);
};

} // namespace qv
