// Effect layers during replay: drawn into an offscreen target when one can
// be had (the renderer draws the layer's batches there and composites the
// target back with one quad), else in place with their opacity.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/draw_context.h"

namespace qv {

namespace {

struct LayerParams {
    float rect[4];
    float content[4];
    float opacity;
    float effectSize;
    uint64_t key;
    uint32_t flags;
    uint32_t offscreenOnly;
    uint32_t usesStencil;
};

LayerParams readParams(const uint8_t* p) {
    LayerParams l;
    for (int k = 0; k < 4; ++k) l.rect[k] = readField<float>(p, 4 * k);
    for (int k = 0; k < 4; ++k) l.content[k] = readField<float>(p, 16 + 4 * k);
    l.opacity = readField<float>(p, 32);
    l.effectSize = readField<float>(p, 36);
    l.key = readField<uint64_t>(p, 40);
    l.flags = readField<uint32_t>(p, 48);
    l.offscreenOnly = readField<uint32_t>(p, 52);
    l.usesStencil = readField<uint32_t>(p, kEffectUsesStencil);
    return l;
}

// Device-space bounds of a rectangle under the state's transform.
void bounds(const ReplayState& s, const float r[4], float& x0, float& y0, float& x1, float& y1) {
    const float xs[4] = {r[0], r[0] + r[2], r[0] + r[2], r[0]},
                ys[4] = {r[1], r[1], r[1] + r[3], r[1] + r[3]};
    x0 = y0 = INFINITY;
    x1 = y1 = -INFINITY;
    for (int k = 0; k < 4; ++k) {
        const float x = s.m[0] * xs[k] + s.m[2] * ys[k] + s.m[4],
                    y = s.m[1] * xs[k] + s.m[3] * ys[k] + s.m[5];
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
}

} // namespace

bool DrawContext::beginEffectLayer(const uint8_t* payload, uint32_t size) {
    ViewportFrame& f = *vframe_;
    if (size < kEffectPayloadSize) return true;
    const LayerParams l = readParams(payload);
    ReplayState& s = state();
    float bx0, by0, bx1, by1;
    bounds(s, l.rect, bx0, by0, bx1, by1);
    const float left = std::floor(std::max(bx0, s.scissor[0]));
    const float right = std::ceil(std::min(bx1, s.scissor[0] + s.scissor[2]));
    const float top = std::floor(std::max(by0, s.scissor[1]));
    const float bottom = std::ceil(std::min(by1, s.scissor[1] + s.scissor[3]));
    const float W = right - left, H = bottom - top;
    if (!(W > 0) || !(H > 0)) return true;
    uint32_t flags = l.flags;
    if (l.usesStencil || ((l.flags & 1) && f.stencilBatchCount)) flags |= 4;

    auto saveClip = [&](LayerStackEntry& e) {
        e.stencilMode = f.stencilMode;
        e.stencilFirst = f.stencilFirst;
        e.stencilCount = f.stencilCount;
        e.clipShape = f.clipShape;
        e.clipDepth = uint32_t(f.clipStack.size());
        e.roundedCurrent = f.roundedCurrent;
        e.roundedDepth = f.roundedDepth;
    };

    if (f.layerDepth >= 8) {
        if (l.offscreenOnly) return true;
        saveState();
        if (l.opacity < 1) state().alpha *= l.opacity;
        ++f.layersBeyond;
        return false;
    }

    const auto target = reinterpret_cast<OffscreenTargetFn>(config_.offscreenLayerTarget);
    uint16_t cacheIndex = 0xFFFF, texture = 0xFFFF;
    bool reused = false;
    if (target && f.offscreenLayers.size() < config_.maxOffscreenLayers && W <= 8192 && H <= 8192 &&
        target(config_.offscreenLayerUser, uint32_t(W), uint32_t(H), flags, l.key, cacheIndex, texture,
               reused)) {
        OffscreenLayer e{};
        e.key = l.key;
        e.firstBatch = e.endBatch = f.batchCount;
        uint8_t parent = 255;
        for (uint32_t k = f.layerDepth; k-- > 0;)
            if (f.layerStack[k].offscreen) {
                parent = f.layerStack[k].tableIndex;
                break;
            }
        e.backdropStart = parent == 255 ? 0 : f.offscreenLayers[parent].firstBatch;
        e.opacity = l.opacity;
        e.blurRadius = s.scale * l.effectSize;
        e.x = int32_t(left);
        e.y = int32_t(top);
        e.width = int32_t(W);
        e.height = int32_t(H);
        if (l.content[2] > 0 && l.content[3] > 0) {
            float cx0, cy0, cx1, cy1;
            bounds(s, l.content, cx0, cy0, cx1, cy1);
            const float x0 = std::clamp(std::floor(cx0) - left, 0.0f, W);
            const float y0 = std::clamp(std::floor(cy0) - top, 0.0f, H);
            e.blur[0] = int32_t(x0);
            e.blur[1] = int32_t(y0);
            e.blur[2] = int32_t(std::max(std::clamp(std::ceil(cx1) - left, 0.0f, W) - x0, 0.0f));
            e.blur[3] = int32_t(std::max(std::clamp(std::ceil(cy1) - top, 0.0f, H) - y0, 0.0f));
        }
        e.cacheIndex = cacheIndex;
        e.texture = texture;
        e.parent = parent;
        e.flags = flags;
        e.reused = reused;
        e.offscreenWord = uint8_t(l.offscreenOnly);
        f.offscreenLayers.push_back(e);
        const uint8_t index = uint8_t(f.offscreenLayers.size() - 1);
        if (reused) {
            f.layerOrder.push_back(index);
            drawLayerTexture(f.offscreenLayers[index], l.opacity);
            return true;
        }
        LayerStackEntry& entry = f.layerStack[f.layerDepth++];
        entry.offscreen = true;
        entry.tableIndex = index;
        saveClip(entry);
        saveState();
        ReplayState& n = state();
        n.m[4] -= left;
        n.m[5] -= top;
        const float sx = std::max(n.scissor[0] - left, 0.0f), sy = std::max(n.scissor[1] - top, 0.0f);
        const float sw = std::max(std::min(n.scissor[0] + n.scissor[2] - left, W) - sx, 0.0f);
        const float sh = std::max(std::min(n.scissor[1] + n.scissor[3] - top, H) - sy, 0.0f);
        n.scissor[0] = sx;
        n.scissor[1] = sy;
        n.scissor[2] = sw;
        n.scissor[3] = sh;
        n.alpha = 1;
        // The layer's target starts with no clip shape of its own: one in
        // force outside masks the layer's texture where it is drawn.
        f.stencilFirst = -1;
        f.stencilCount = 0;
        f.clipShape = 0;
        f.roundedCurrent = 0;
        f.breakMain = true;
        return false;
    }
    if (l.offscreenOnly) return true;
    saveState();
    if (l.opacity < 1) state().alpha *= l.opacity;
    LayerStackEntry& entry = f.layerStack[f.layerDepth++];
    entry.offscreen = false;
    entry.tableIndex = 255;
    saveClip(entry);
    return false;
}

void DrawContext::endEffectLayerReplay() {
    ViewportFrame& f = *vframe_;
    if (f.layersBeyond) {
        --f.layersBeyond;
        restoreState();
        return;
    }
    if (f.layerDepth == 0) return;
    const LayerStackEntry e = f.layerStack[--f.layerDepth];
    if (!e.offscreen) {
        restoreState();
        return;
    }
    OffscreenLayer& layer = f.offscreenLayers[e.tableIndex];
    layer.endBatch = f.batchCount;
    f.layerOrder.push_back(e.tableIndex);
    f.stencilMode = e.stencilMode;
    f.stencilFirst = e.stencilFirst;
    f.stencilCount = e.stencilCount;
    // A clip shape the layer left open ends with it.
    if (f.clipStack.size() > e.clipDepth) f.clipStack.resize(e.clipDepth);
    f.clipShape = e.clipShape;
    f.roundedCurrent = e.roundedCurrent;
    f.roundedDepth = e.roundedDepth;
    restoreState();
    f.breakMain = true;
    drawLayerTexture(layer, layer.opacity);
}

void DrawContext::drawLayerTexture(const OffscreenLayer& layer, float opacity) {
    ViewportFrame& f = *vframe_;
    ReplayState& s = state();
    const ReplayState saved = s;
    const uint16_t texture = layer.texture == 0xFFFF ? atlasTexture_ : layer.texture;
    uint16_t tw = 0, th = 0;
    getTextureSize(texture, tw, th);
    const float iw = tw ? 1.0f / tw : 0.0f, ih = th ? 1.0f / th : 0.0f;
    const float u1 = float(layer.width) * iw, v1 = float(layer.height) * ih;
    const bool flip = config_.layerTargetsFlipY != 0;
    const float vt = flip ? v1 : 0, vb = flip ? 0 : v1;
    const uint32_t a = uint32_t(255.0f * std::clamp(s.alpha * opacity, 0.0f, 1.0f) + 0.5f);
    const uint32_t colour = a | a << 8 | a << 16 | a << 24;
    static const int32_t kNormal[5] = {1, 7, 1, 7, 0};
    int32_t blend[5] = {0, 6, 0, 6, layer.offscreenWord == 2 ? 2 : 0};
    if (layer.offscreenWord == 0) std::memcpy(blend, kNormal, sizeof blend);
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(s.m, identity, sizeof identity);
    std::memcpy(s.blend, blend, sizeof blend);
    f.breakMain = true;
    GpuBatch* b = reserveBatch(4, 6, kBatchColorTexture, texture);
    if (b) {
        VertexPage& pg = f.pages[b->page];
        const uint32_t at = b->firstVertex + b->vertexCount;
        const float x0 = float(layer.x), y0 = float(layer.y), x1 = x0 + float(layer.width),
                    y1 = y0 + float(layer.height);
        const float pos[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
        const float uv[8] = {0, vt, u1, vt, u1, vb, 0, vb};
        std::memcpy(pg.positions + size_t(at) * 2, pos, sizeof pos);
        std::memcpy(pg.texcoords + size_t(at) * 2, uv, sizeof uv);
        for (int k = 0; k < 4; ++k) pg.colors[at + k] = colour;
        static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
        uint16_t* dst = f.indexBuffers[f.currentIndexBuffer].indices + b->firstIndex + b->indexCount;
        for (int k = 0; k < 6; ++k) dst[k] = uint16_t(kQuad[k] + b->vertexCount);
        b->vertexCount += 4;
        b->indexCount += 6;
    }
    s = saved;
    f.breakMain = true;
}

} // namespace qv
