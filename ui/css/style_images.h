#pragma once
// The image records of a style context: one registration per url() its
// sheets name, keyed by the FNV-1a hash of the url text, and the jobs that
// decode them in parallel batches or rasterise vector images on the pool.
// Everything but the jobs' decoding runs on the UI thread.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/immutable_string.h"
#include "render/image_buffer.h"

namespace qv::async {
class ThreadPool;
}

namespace qv::css {

class EngineStyleContext;

struct ImageRegistration {
    uint32_t key = 0;
    jx::ImmutableString path; // the url text as written
    uint32_t mode = 0;        // 0 the atlas when it fits, 2 a texture of its own
    uint8_t loaded = 0;       // a load was done for the current settings
    uint8_t inFlight = 0;     // a raster job is queued or running
    float size = 0;           // size hint in CSS px; 0: the natural size
    int32_t previous = -1;    // the registration that held the key before
};

// Shared by a context and its raster jobs; the context clears the pointer
// when it goes, so later completions find nothing.
struct ImageLoadHub {
    EngineStyleContext* context = nullptr;
};

struct ImageRasterJob {
    std::shared_ptr<ImageLoadHub> hub;
    jx::ImmutableString path;
    ImageBuffer* result = nullptr;
    uint32_t key = 0;
    uint32_t generation = 0;
    int32_t rasterSize = 0;
    int16_t dpi = 96;
    uint32_t mode = 0;
};

// One image of a parallel decode batch.
struct DecodeJob {
    const char* path = nullptr;
    size_t pathLength = 0;
    int16_t dpi = 96;
    int32_t rasterSize = 0;
    uint32_t fragmentKey = 0;
    ImageBuffer pixels;
    uint8_t ok = 0;
};

constexpr uint32_t kDecodeBatchSize = 8;
constexpr uint32_t kMaxRasterJobsInFlight = 4;

// Decodes every job once, on the pool and the calling thread together;
// returns when all are done.
void decodeInParallel(DecodeJob* jobs, uint32_t count);
// Runs task(user, i) for every i below count on the pool (at most one helper
// per further processor the process may run on) and the calling thread
// together; returns, having slept rather than spun, when all have run. Installed as the image services'
// parallel loop by the two setters below, so that large compressed images decode in bands.
void forEachOnImagePool(uint32_t count, void (*task)(void* user, uint32_t i), void* user);

// The image DPI and raster size of a scale: round(scale x 96), and 0 for a
// size hint not above 0, else max(1, round(size x scale)).
uint16_t imageDpiForScale(float scale);
int32_t rasterSizeFor(float size, float scale);

// What the program lends the image loading: the pool (grown to at least n
// workers) and a repaint request. Installed at start-up; without a pool
// the jobs share one worker of the CSS engine's own.
struct StyleImageHost {
    async::ThreadPool* (*pool)(uint32_t minWorkers) = nullptr;
    void (*requestRepaint)(uint32_t frames) = nullptr;
};
void setStyleImageHost(const StyleImageHost& host);
// A pool of the caller's (tests) in place of the host's; null gives it back.
void setStyleImagePool(async::ThreadPool* pool);

} // namespace qv::css
