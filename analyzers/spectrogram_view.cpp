/*
 * Shows the processor's ring of level rows as a moving picture without redrawing old rows. Each
 * layout pass feeds audio to the processor, copies newly finished rows into a texture and runs a
 * shader pass into an offscreen target; painting then draws that target and, if wanted, the piano
 * keys. Scrolling moves no pixels: it changes where in the ring the shader starts reading. The
 * pixel buffer is shared with the processor's worker, and the image's two row counters tell which
 * rows are still to be uploaded.
 */
#include "analyzers/spectrogram_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analyzers/keyboard_strip.h"
#include "analyzers/spectrogram_palettes.h"
#include "audio_ui/selector.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/renderer_access.h"
#include "ui/core/core.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {

// While live the view wants the next frame within this many milliseconds.
constexpr int32_t kLiveFrameWaitMs = 16;
// Linear filtering; the image wraps, the palette is clamped by the pass.
constexpr uint32_t kImageFlags = 0x56;
constexpr int32_t kDefaultFftSize = 1024;

// The three vertices form one triangle that covers the whole target. Levels are decoded after
// texture filtering, which is correct because the decoding is linear in both bytes: 0x80, 0x00
// gives 32768 / 65535, about -84 dB. The frequency coordinate stays half a texel inside the image,
// since wrapping would otherwise blend the lowest and highest bins. In stereo the second channel
// reads the palette with red and blue swapped, and the two colours add up.
constexpr const char* kShaderText = R"(
#ifdef VERTEX_STAGE
out vec2 v_uv;
void vs_post() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_uv = (p + 1.0) * 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef PIXEL_STAGE
layout(std140, binding = 0) uniform Params {
    float vOldest; float winFrac; float vmin; float vrange;
    float tilt; float encFloor; float encRange; float stereo;
    float direction; float pad0; float pad1; float pad2;
};
layout(binding = 8) uniform sampler2D image;   // wrapped
layout(binding = 1) uniform sampler2D palette; // clamped
in vec2 v_uv;
out vec4 o_color;
float level(vec2 bytes) {
    float n = (bytes.x * 65280.0 + bytes.y * 255.0) / 65535.0;
    return encFloor + n * encRange;
}
void fs_post() {
    float x = v_uv.x, y = v_uv.y, t, f;
    int d = int(direction + 0.5);
    if (d == 1) { t = 1.0 - x; f = 1.0 - y; }
    else if (d == 2) { t = 1.0 - y; f = x; }
    else if (d == 3) { t = y; f = x; }
    else { t = x; f = 1.0 - y; }
    float v = fract(vOldest + t * winFrac);
    float halfTexel = 0.5 / float(textureSize(image, 0).x);
    vec4 texel = texture(image, vec2(clamp(f, halfTexel, 1.0 - halfTexel), v));
    float range = max(vrange, 0.001);
    float normL = clamp((level(texel.rg) + tilt * f - vmin) / range, 0.0, 1.0);
    float normR = clamp((level(texel.ba) + tilt * f - vmin) / range, 0.0, 1.0);
    vec3 c;
    if (stereo > 0.5) {
        vec3 l = texture(palette, vec2(normL, 0.5)).rgb;
        vec3 r = texture(palette, vec2(normR, 0.5)).bgr;
        c = min(l + r, vec3(1.0));
    } else {
        c = texture(palette, vec2(max(normL, normR), 0.5)).rgb;
    }
    o_color = vec4(c, 1.0);
}
#endif
)";

double frameDelta() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->frameDelta() : 1.0 / 60.0;
}

// Without a context the clock stands at 0, so the scroll's prediction gains no time between
// frames.
double animationClock() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->clock : 0.0;
}

} // namespace

const char* spectrogramShaderText() {
    return kShaderText;
}

// Row numbers count on without wrapping, and the remainder by height gives the ring row. With read
// 1990, written 2010 and height 2000 the runs are 10 rows from 1990 and 10 from 0. With read 0 and
// written 5000, rows below 3000 are already overwritten and are skipped.
int32_t spectrogramUploadRuns(int64_t read, int64_t written, int32_t height, SpectrogramUploadRun out[2]) {
    const int64_t newest = written - 1;
    if (height <= 0 || newest < read) return 0;
    int32_t n = 0;
    for (int64_t h = std::max(read, newest - height + 1); h < written && n < 2;) {
        const int32_t ring = int32_t(h % height);
        const int32_t count = int32_t(std::min<int64_t>(height - ring, written - h));
        out[n++] = {ring, count};
        h += count;
    }
    return n;
}

// Inverts the logarithmic axis, then converts to a MIDI note number, where 69 is 440 Hz. Halfway
// up a strip of 8 octaves the frequency is 1600 Hz, which gives 91.35 and so note 91.
int32_t spectrogramHoverNote(double y, double top, double height, double octaves) {
    const double f = 100.0 * std::exp2((1.0 - (y - top) / height) * octaves);
    return roundAway(12.0 * std::log2(f / 440.0) + 69.0);
}

QVSpectrogram::QVSpectrogram() {
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    // The texture and the processor both take this buffer's address, so it is sized before either
    // is set up and must not be reallocated while the processor holds it. Zero bytes decode to
    // -180 dB, below the default display floor.
    pixels.assign(size_t(imageWidth) * size_t(imageHeight) * 4, 0);
    makeTextures();
    processor.setFftSize(kDefaultFftSize);
    processor.setOutputImage(pixels.data(), imageWidth, imageHeight);
    processor.addUser();
}

QVSpectrogram::~QVSpectrogram() {
    // The processor gives up the image before anything else is released, so that its worker has no
    // buffer of this view left to write to.
    processor.releaseUser();
    processor.setOutputImage(nullptr, 0, 0);
    if (textureIsValid(imageTexture)) releaseTexture(imageTexture);
    if (textureIsValid(paletteTexture)) releaseTexture(paletteTexture);
    if (shaderProgram != kNone) destroyShaderProgram(shaderProgram);
    if (renderTarget != kNone) destroyRenderTarget(renderTarget);
    feed.detach();
}

// Creates just what is invalid, so it can be called again at any time. A new image texture starts
// from the whole ring, which brings back rows already counted as read.
void QVSpectrogram::makeTextures() {
    if (!textureIsValid(imageTexture))
        imageTexture = createTexture(uint16_t(imageWidth), uint16_t(imageHeight), pixels.data(),
                                     kTextureRGBA8, kImageFlags);
    if (!textureIsValid(paletteTexture))
        paletteTexture =
            createTexture(256, 1, spectrogramPaletteLut(paletteIndex), kTextureRGBA8, kImageFlags);
}

bool QVSpectrogram::isOfTypeIdOrInterface(jx::TypeId id) const {
    return id == IAudioVisualizer::interfaceTypeId() || QVWidget::isOfTypeIdOrInterface(id);
}

void* QVSpectrogram::queryInterface(jx::TypeId id) {
    // The cast matters: with two base classes the interface part may lie at another address than
    // the object, and a void pointer cannot be adjusted later.
    if (id == IAudioVisualizer::interfaceTypeId()) return static_cast<IAudioVisualizer*>(this);
    return nullptr;
}

void QVSpectrogram::setAudioSource(qva::VisualizerAudioSource* source) {
    feed.setAudioSource(source);
    // One layout pass is enough to start the display, because layoutChildren requests the next one
    // itself.
    if (source) invalidateLayout(1, true);
}

void QVSpectrogram::setPalette(int32_t index) {
    // An index out of range or already in use changes nothing. If the texture is invalid the index
    // is still kept, and makeTextures uses it later.
    if (index < 0 || index >= spectrogramPaletteCount() || index == paletteIndex) return;
    paletteIndex = index;
    if (textureIsValid(paletteTexture))
        updateTextureRegion(paletteTexture, 0, 0, 256, 1, spectrogramPaletteLut(index));
    invalidate();
}

void QVSpectrogram::setFrozen(bool on) {
    if (on == scroll.frozen) return;
    scroll.frozen = on;
    processor.setPaused(on);
    // One resync frame snaps the prediction to the newest row but keeps the position filter's
    // state, so the picture glides on from where it stood.
    if (!on) scroll.resyncFrames = 1;
}

void QVSpectrogram::setHopSeconds(double seconds) {
    if (seconds == speedSeconds) return;
    speedSeconds = seconds;
    // Before the first rate is applied the speed is just stored; applySampleRate reads it later.
    if (appliedSampleRate > 0) applySampleRate(appliedSampleRate);
}

void QVSpectrogram::applySampleRate(double rate) {
    const double r = rate > 0 ? rate : 44100.0;
    appliedSampleRate = r;
    processor.setSampleRate(r);
    // The hop may be longer than the requested row time. The processor and the scroll must get the
    // same value, or the predicted row would run at another pace than the rows arrive.
    const SpectrogramHop hop = spectrogramHop(speedSeconds, r, processor.fftSize());
    processor.setHopSeconds(hop.hopSeconds);
    visibleFraction = hop.visibleFraction;
    scroll.rowSeconds = hop.hopSeconds;
    scroll.resyncFrames = 3;
}

int32_t QVSpectrogram::uploadNewRows() {
    SpectrogramImage& image = processor.image();
    // Read once, so that one value bounds both the upload and the new read count; rows finished
    // meanwhile wait for the next frame.
    const int64_t written = image.rowsWritten.load(std::memory_order_acquire);
    SpectrogramUploadRun runs[2];
    const int32_t n =
        spectrogramUploadRuns(image.rowsRead.load(std::memory_order_relaxed), written, imageHeight, runs);
    const size_t rowBytes = size_t(imageWidth) * 4;
    for (int32_t i = 0; i < n; ++i) {
        updateTextureRegion(imageTexture, 0, runs[i].ringRow, imageWidth, runs[i].count,
                            pixels.data() + size_t(runs[i].ringRow) * rowBytes);
        ++regionUpdates;
    }
    // The newest row keeps its unwrapped number, and stays as it was when nothing new has arrived.
    if (written - 1 >= image.rowsRead.load(std::memory_order_relaxed)) scroll.newestRow = written - 1;
    image.rowsRead.exchange(written, std::memory_order_acq_rel);
    return n;
}

void QVSpectrogram::renderPass() {
    const jx::Rect content = getContentRect();
    if (content.width <= 0 || content.height <= 0 || pixels.empty() || !textureIsValid(imageTexture)) return;
    if (shaderProgram == kNone) {
        // With another renderer kind the pass ends here, before a target exists, and onPaint then
        // draws no picture.
        if (rendererKind() != 4) return;
        ShaderProgramDesc d;
        d.source = kShaderText;
        d.sourceLength = uint32_t(std::char_traits<char>::length(kShaderText));
        d.vertexEntry = "vs_post";
        d.pixelEntry = "fs_post";
        d.textureCount = 2;
        d.uniformSize = sizeof(SpectrogramUniform);
        shaderProgram = createShaderProgram(d);
        if (shaderProgram == kNone) return;
    }
    // The target matches the content rectangle pixel for pixel, so a change of size replaces it.
    if (content.width != targetWidth || content.height != targetHeight || renderTarget == kNone) {
        if (renderTarget != kNone) destroyRenderTarget(renderTarget);
        targetWidth = content.width;
        targetHeight = content.height;
        renderTarget =
            createRenderTarget({uint16_t(content.width), uint16_t(content.height), 1, 0, kImageFlags});
    }
    if (renderTarget == kNone) return;
    double d = scroll.position(frameDelta(), animationClock());
    if (!std::isfinite(d)) d = double(scroll.newestRow % imageHeight);
    double m = double(imageHeight) * visibleFraction;
    // A visible part that is not finite or is under one row falls back to the whole image.
    if (!std::isfinite(m) || m < 1) m = imageHeight;
    m = std::min(m, double(imageHeight));
    SpectrogramUniform u;
    // The start may be negative, and the shader's fract wraps it: with position 100, 325 visible
    // rows and height 2000 it is -0.1125, which reads from 0.8875, ring row 1775.
    u.vOldest = float((d - m) / imageHeight);
    u.winFrac = float(m / imageHeight);
    u.vmin = float(floorDb);
    u.vrange = float(rangeDb);
    // The tilt is passed as the total over the axis, because the shader multiplies it by a
    // frequency coordinate from 0 to 1. At 3 dB per octave and 7.9 octaves the top is raised by
    // 23.7 dB.
    u.tilt = float(tiltDb * octaves);
    u.stereo = stereo ? 1.0f : 0.0f;
    u.direction = float(direction);
    const uint16_t textures[2] = {imageTexture, paletteTexture};
    ShaderPassDesc pass;
    pass.program = shaderProgram;
    pass.target = renderTarget;
    pass.textures = textures;
    pass.textureCount = 2;
    pass.uniforms = &u;
    pass.uniformSize = sizeof u;
    pass.vertexCount = 3;
    runShaderPass(pass);
}

void QVSpectrogram::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    pullSamplesInto(feed, processor);
    // The flag starts out set, so the first pass applies a rate even if the feed has announced
    // none. Taking it after the pull lets a change made by the pull count in the same pass.
    if (processor.takeSettingsChanged()) applySampleRate(processor.sampleRate());
    if (!textureIsValid(imageTexture) || !textureIsValid(paletteTexture)) makeTextures();
    if (!pixels.empty() && textureIsValid(imageTexture)) {
        octaves = std::log2(processor.sampleRate() * 0.5 / 100.0);
        // The upload sets the scroll's newest row, so it has to come before the render pass that
        // computes the position from it.
        uploadNewRows();
        renderPass();
        invalidate();
        // Asking for another layout from within this one keeps the view running. The minimum below
        // leaves a shorter wait set by others in place.
        invalidateLayout(1, true);
        if (WidgetContext* c = WidgetContext::current(); c && c->core)
            c->core->wakeTimeout = std::min(c->core->wakeTimeout, kLiveFrameWaitMs);
    }
    QVWidget::layoutChildren(context, force, underTransform);
}

void QVSpectrogram::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    if (renderTarget == kNone) return;
    const jx::Rect content = getContentRect();
    const float dst[4] = {float(content.x), float(content.y), float(content.width), float(content.height)};
    const float tw = float(targetWidth), th = float(targetHeight);
    const float upright[4] = {0, 0, tw, th};
    // A source rectangle with negative height reads the target from bottom to top, for renderers
    // that store it upside down.
    const float flipped[4] = {0, th, tw, -th};
    painter.drawImageRect(dst, renderTargetsFlipY() ? flipped : upright, renderTargetTexture(renderTarget));
    // The keys are placed on a logarithmic axis, so they would not match a linear picture; at
    // rates of 200 Hz or less there are no octaves to span.
    if (showKeys && processor.logFrequency() && octaves > 0) paintKeys(painter, content);
}

void QVSpectrogram::paintKeys(DrawList& painter, const jx::Rect& content) {
    const LayerScale sc = layerScaleOf(this);
    const int32_t d = sc.px(kSpectrogramKeysWidth), u = sc.lineWidth();
    if (d <= 0 || content.height <= 0) return;
    const jx::Rect strip{content.x + content.width - d, content.y, d, content.height};
    uint32_t keyLine = 0;
    KeyboardStyle style = keyboardStyleOf(*this, keyLine);
    HeldFont font;
    font.adopt(widgetFontAtSize(*this, float(keyboardLabelSize(d, u))));
    style.font = font.get();
    WidgetPoint at;
    // The pointer is tested against the whole plot, not just the strip, so pointing at a sound in
    // the picture marks its key.
    if (pointerOverPlot(this, content, at))
        style.hoveredNote = spectrogramHoverNote(at.y, content.y, content.height, octaves);
    const double top = content.y, height = content.height, span = octaves;
    painter.save();
    painter.clipRectInt(content);
    // Places 100 Hz at the bottom edge and the highest frequency at the top, the inverse of
    // spectrogramHoverNote.
    drawKeyboardStrip(
        painter, strip, StripOrientation::Vertical,
        [top, height, span](double f) { return top + height * (1.0 - std::log2(f / 100.0) / span); }, 100.0,
        100.0 * std::exp2(octaves), u, keyLine, style);
    painter.restore();
}

void QVSpectrogram::onResized(WidgetSize oldSize) {
    invalidate();
    QVWidget::onResized(oldSize);
}

} // namespace qv
