#pragma once
// The scrolling spectrogram: the processor's worker fills a 2000 x 2000
// ring of 16-bit level rows; every frame the view uploads the new rows to
// a texture and a fragment program colours the visible part of the ring
// through one of the palettes, with the display range and tilt applied on
// the GPU. Scrolling glides between hops (spectrogram_scroll.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analyzers/audio_listener.h"
#include "analyzers/spectrogram_processor.h"
#include "analyzers/spectrogram_scroll.h"
#include "audio_ui/audio_visualizer.h"
#include "ui/core/widget.h"

namespace qv {

// A run of rows to upload: count rows from ring row ringRow on.
struct SpectrogramUploadRun {
    int32_t ringRow = 0;
    int32_t count = 0;
};
// The runs that bring rows read .. written - 1 into a ring of height rows
// (only the newest height rows; at most two runs, none wrapping).
int32_t spectrogramUploadRuns(int64_t read, int64_t written, int32_t height, SpectrogramUploadRun out[2]);

// The fragment program's constant block (std140, 48 bytes).
struct SpectrogramUniform {
    float vOldest = 0;
    float winFrac = 1;
    float vmin = -120;
    float vrange = 90;
    float tilt = 0;
    float encFloor = -180;
    float encRange = 192;
    float stereo = 0;
    float direction = 0;
    float pad[3] = {0, 0, 0};
};
static_assert(sizeof(SpectrogramUniform) == 48);
static_assert(offsetof(SpectrogramUniform, tilt) == 16);
static_assert(offsetof(SpectrogramUniform, direction) == 32);

// The note under a pointer at y on a strip from top, height pixels tall,
// spanning 100 Hz .. 100 x 2^octaves upwards.
int32_t spectrogramHoverNote(double y, double top, double height, double octaves);
// The keys' design width along the right edge.
constexpr int32_t kSpectrogramKeysWidth = 34;

// The program's GLSL text (entries "vs_post" and "fs_post").
const char* spectrogramShaderText();

class QVSpectrogram : public QVWidget, public IAudioVisualizer {
    QVOBJECT(QVSpectrogram, QVWidget)

public:
    static constexpr int32_t kImageSide = 2000;
    static constexpr uint16_t kNone = 0xFFFF;

    QVSpectrogram();
    ~QVSpectrogram() override;

    bool isOfTypeIdOrInterface(jx::TypeId id) const override;
    void* queryInterface(jx::TypeId id) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize oldSize) override;

    void setAudioSource(qva::VisualizerAudioSource* source) override;
    void setPalette(int32_t index);
    void setHopSeconds(double seconds);
    // Freezes the processor and lets the display glide to its last row.
    void setFrozen(bool on);
    void applySampleRate(double rate);
    // Uploads the rows written since the last frame (at most two region
    // updates); answers the number of runs.
    int32_t uploadNewRows();
    // Renders the visible history into the render target.
    void renderPass();

    double floorDb = -120;
    double rangeDb = 90;
    double tiltDb = 0;
    double octaves = 0;
    bool stereo = false;
    bool showKeys = false;
    int32_t direction = 0;
    double visibleFraction = 1;
    SpectrogramScroll scroll;
    std::vector<uint8_t> pixels;
    int32_t imageWidth = kImageSide;
    int32_t imageHeight = kImageSide;
    SpectrogramProcessor processor;
    VisualizerFeed feed;
    double speedSeconds = 0;
    double appliedSampleRate = 0;
    int32_t paletteIndex = 0;
    uint16_t imageTexture = kNone;
    uint16_t paletteTexture = kNone;
    uint16_t renderTarget = kNone;
    uint16_t shaderProgram = kNone;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    // Counts region updates (tests and benchmarks).
    uint32_t regionUpdates = 0;

private:
    void makeTextures();
    void paintKeys(DrawList& painter, const jx::Rect& content);
};

} // namespace qv
