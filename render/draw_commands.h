#pragma once
// The command stream of a draw list: 16-byte headers (opcode, payload size
// rounded up to 16, 8 reserved bytes) each followed by its fixed-layout
// payload. Everything is interpreted at replay; recording only appends.
#include <cstdint>
#include <cstring>

namespace qv {

constexpr uint32_t kCommandHeaderSize = 16;
constexpr uint32_t kNoEffectLayer = 0xFFFFFFFF;

enum DrawOpcode : uint32_t {
    kOpBeginPath = 0,
    kOpMoveTo = 1,
    kOpLineTo = 2,
    kOpBezierTo = 3,
    kOpQuadTo = 4,
    kOpArcTo = 5,
    kOpArc = 6,
    kOpRect = 7,
    kOpRoundedRect = 8,
    kOpRoundedRectVarying = 9,
    kOpCircle = 10,
    kOpEllipse = 11,
    kOpPolygon = 12,
    kOpClosePath = 13,
    kOpFillColor = 14,
    kOpFillPaint = 16,
    kOpFillPaintTinted = 17,
    kOpStrokeColor = 18,
    kOpStrokePaint = 19,
    kOpStrokePaintTinted = 20,
    kOpStrokeColorDashed = 21,
    kOpStrokePaintDashed = 22,
    kOpRegionImage = 25,
    kOpRegionImageRegion = 26,
    kOpRegionNineSlice = 27,
    kOpRegionNineSliceFrame = 28,
    kOpTextureImage = 31,
    kOpTextureImageRegion = 32,
    kOpTextureNineSlice = 33,
    kOpTextureNineSliceFrame = 34,
    kOpTextureNineSliceBorder = 36,
    kOpMesh = 37,
    kOpFillRect = 38,
    kOpStrokeRect = 39,
    kOpColumnStrip = 40,
    kOpColumnStripPaint = 41,
    kOpBoxShadow = 42,
    kOpBeginClipShape = 44,
    kOpApplyClipShape = 45,
    kOpEndClipShape = 46,
    kOpPushClipRoundedRect = 47,
    kOpPopClipRoundedRect = 48,
    kOpLinearGradient = 49,
    kOpLinearGradientStops = 50,
    kOpBoxGradient = 51,
    kOpRadialGradient = 52,
    kOpImagePattern = 53,
    kOpSave = 54,
    kOpRestore = 55,
    kOpClipRect = 58,
    kOpMiterLimit = 59,
    kOpScale = 61,
    kOpTranslate = 62,
    kOpRotate = 63,
    kOpSkew = 64,
    kOpTransform = 65,
    kOpMultiplyAlpha = 68,
    kOpImageSampling = 69,
    kOpBlendMode = 72,
    kOpGlyphs = 73,
    kOpBeginEffectLayer = 76,
    kOpEndEffectLayer = 77,
    kOpDrawLayer = 78,
};

struct DrawCommandHeader {
    uint32_t opcode;
    uint32_t payloadSize; // rounded up to a multiple of 16
    uint8_t reserved[8];
};
static_assert(sizeof(DrawCommandHeader) == kCommandHeaderSize);

// Low u16 paint index, high u16 scope (1 = list-relative).
using PaintHandle = uint32_t;
constexpr PaintHandle kNoPaint = 0xFFFFFFFF;

// Low u16 an atlas region handle; when it is 0xFFFF the high u16 is a
// texture handle.
using ImageRef = uint32_t;
inline ImageRef imageRefForRegion(uint16_t region) {
    return 0xFFFF0000u | region;
}
inline ImageRef imageRefForTexture(uint16_t texture) {
    return uint32_t(texture) << 16 | 0xFFFFu;
}

struct GlyphRecord {
    float pen;      // along the run, relative to its origin
    uint16_t glyph; // 0xFFFF = a position without a glyph
    uint16_t reserved;
};
static_assert(sizeof(GlyphRecord) == 8);

// The effect parameter record a painter hands to beginEffectLayer: 48
// bytes of layer parameters and two flag bytes.
struct EffectLayerParams {
    uint8_t parameters[48];
    uint8_t flag0;
    uint8_t flag1;
};

// Offsets inside the payload of opcode 76.
constexpr uint32_t kEffectEndOffset = 56;
constexpr uint32_t kEffectEnclosing = 60;
constexpr uint32_t kEffectUsesStencil = 64;
constexpr uint32_t kEffectPaintCount = 68;
constexpr uint32_t kEffectPatternCount = 70;
constexpr uint32_t kEffectPayloadSize = 72;

struct DrawListRecord {
    uint8_t* commands;
    uint32_t commandCapacity;
    uint32_t commandUsed;
    uint8_t* glyphs;
    uint32_t glyphCapacity;
    uint32_t glyphUsed;
    uint32_t listFlags; // bit 0 geometry-cached, bit 1 culled
    uint16_t paintCount;
    uint16_t patternCount;
    uint32_t openEffectLayer;
    uint8_t usesClipShape;
    void* geometryCache;
};

// Walks the commands of a stream in order.
class CommandReader {
public:
    CommandReader(const uint8_t* data, uint32_t used) : data_(data), used_(used) {}
    explicit CommandReader(const DrawListRecord& r) : data_(r.commands), used_(r.commandUsed) {}
    // False at the end (or at a header whose payload would run past it).
    bool next(uint32_t& opcode, const uint8_t*& payload, uint32_t& payloadSize) {
        if (!data_ || offset_ + kCommandHeaderSize > used_) return false;
        DrawCommandHeader h;
        std::memcpy(&h, data_ + offset_, sizeof h);
        if (h.payloadSize > used_ - offset_ - kCommandHeaderSize) return false;
        opcode = h.opcode;
        payloadSize = h.payloadSize;
        payload = data_ + offset_ + kCommandHeaderSize;
        current_ = offset_;
        offset_ += kCommandHeaderSize + h.payloadSize;
        return true;
    }
    uint32_t commandOffset() const { return current_; }

private:
    const uint8_t* data_;
    uint32_t used_;
    uint32_t offset_ = 0;
    uint32_t current_ = 0;
};

template <class T> inline T readField(const uint8_t* payload, uint32_t offset) {
    T v;
    std::memcpy(&v, payload + offset, sizeof v);
    return v;
}
template <class T> inline void writeField(uint8_t* payload, uint32_t offset, T v) {
    std::memcpy(payload + offset, &v, sizeof v);
}

} // namespace qv
