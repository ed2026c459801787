#pragma once
// The pieces of the BC7 encoder below the driver: fitting one subset's
// endpoints and indices (bc7_fit.cpp) and encoding one block
// (bc7_block_encode.cpp). Separate so that the tests reach them.
#include <cstdint>

namespace qv::texcomp {

struct EncodeSettings {
    uint32_t partitionLimit = 0; // two-subset partitions searched (0 or 64)
    bool leastSquares = false;   // refine endpoints by least squares
};

// One mode's fit of one subset.
struct FitParams {
    uint32_t mode = 6;               // 1, 5 (its colour), 6 or 7
    uint32_t weightCount = 16;       // 4, 8 or 16
    bool alpha = false;              // alpha fitted with the colour
    const uint8_t* pixels = nullptr; // count x RGBA8, block order
    uint32_t count = 0;
};

// The parameters of a mode (1, 5, 6 or 7) for `count` pixels.
FitParams fitParamsFor(uint32_t mode, bool alpha, const uint8_t* pixels, uint32_t count);

struct FitResult {
    uint64_t error = UINT64_MAX;    // UINT64_MAX: no result yet
    uint8_t lo[4] = {}, hi[4] = {}; // at endpoint precision, without p-bits
    uint32_t pLo = 0, pHi = 0;      // pHi 0 when the p-bit is shared (mode 1)
    uint8_t indices[16] = {};
};

// The single-colour and midpoint tables; built once, thread-safe.
void buildBc7Tables();

// Fits params.count pixels; returns the best error (also in result).
uint64_t fitSubset(const FitParams& params, FitResult& result, const EncodeSettings& settings);
// Rounds two float endpoints (RGBA in [0, 1]) to the mode's levels and
// scores them; returns the best error.
uint64_t quantizeEndpoints(const FitParams& params, const float e0[4], const float e1[4], FitResult& result);
uint64_t fitMode1SolidColor(const FitParams& params, FitResult& result, const uint8_t color[3],
                            uint8_t* indices);
uint64_t fitMode7SolidColor(const FitParams& params, FitResult& result, const uint8_t color[4],
                            uint8_t* indices);
// Least-squares endpoints (0 to 255) for given indices; `channels` 3 or 4.
void leastSquaresEndpoints(const FitParams& params, const uint8_t* indices, unsigned channels, float lo[4],
                           float hi[4]);
void leastSquaresAlpha(const uint8_t* pixels, uint32_t count, const uint8_t* indices, uint32_t weightCount,
                       float& lo, float& hi);
// The 8-bit value of an endpoint channel with its p-bit in the given mode.
uint8_t widenEndpoint(uint32_t mode, uint32_t value, uint32_t pbit);

// The record handed to the packer.
struct BlockChoice {
    uint32_t mode = 6;
    uint32_t partition = 0;
    uint8_t lo[2][4] = {}, hi[2][4] = {}; // per subset, mode precision
    uint32_t pbits[2][2] = {};            // per subset: low, high (mode 1: shared in [s][0])
    uint8_t colorIndices[16] = {};
    uint8_t alphaIndices[16] = {}; // mode 5
};

void encodeOpaqueBlock(const uint8_t pixels[64], const EncodeSettings& settings, uint8_t out[16]);
void encodeAlphaBlock(const uint8_t pixels[64], const EncodeSettings& settings, uint8_t out[16]);
uint64_t encodeMode5(const uint8_t pixels[64], const EncodeSettings& settings, uint8_t minAlpha,
                     uint8_t maxAlpha, BlockChoice& choice);
// A two-subset partition for mode 1 or 7; `tried` (optional) gets bit p set
// for every partition p whose error was estimated.
uint32_t estimatePartition(const uint8_t pixels[64], const EncodeSettings& settings, uint32_t mode,
                           uint64_t* tried = nullptr);
uint64_t roughErrorMode1(const uint8_t* pixels, uint32_t count, uint64_t bound);
uint64_t roughErrorMode7(const uint8_t* pixels, uint32_t count, uint64_t bound);
void packBc7Block(BlockChoice choice, uint8_t out[16]);

// The encoder's two-subset partition search order.
extern const uint8_t kPartitionSearchOrder[64];

} // namespace qv::texcomp
