// The BC7 encoding driver: argument checks, the batch shared by the
// calling thread and the pool jobs, rows claimed 32 at a time, and each
// block gathered (edges repeating the last column and row) and sent to the
// opaque or the transparent block encoder.
#include "ui/image/texcomp/bc7_encode.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include "base/thread_pool.h"
#include "base/ui_config.h"
#include "render/bitmap_fragments.h"
#include "ui/image/texcomp/bc7_encoder_parts.h"

namespace qv::texcomp {

namespace {

// Counted in block rows, so one claim covers up to 128 pixel rows.
constexpr uint32_t kRowsPerClaim = 32;
// The largest side whose padded size still fits the uint16_t fields of CompressedImage: 65533
// would pad to 65536 and be stored as 0.
constexpr uint32_t kMaxSide = 65532;

TexcompHost gHost;

// Held by shared_ptr because a queued job may start after encodeBC7 has returned. Such a job finds
// nextRow at or past blocksDown and leaves without touching pixels or blocks, which are borrowed
// and may be gone by then.
struct TexcompBatch {
    const uint8_t* pixels = nullptr;
    uint8_t* blocks = nullptr;
    uint64_t stride = 0;
    uint32_t width = 0, height = 0;
    uint32_t blocksAcross = 0, blocksDown = 0;
    EncodeSettings settings;
    std::atomic<uint32_t> nextRow{0};
    // Rows fully written, which is what the caller waits on; nextRow also counts rows still in
    // progress and runs past blocksDown.
    std::atomic<uint32_t> rowsDone{0};

    void runRows();
    void encodeBlock(uint32_t bx, uint32_t by) const;
};

void TexcompBatch::encodeBlock(uint32_t bx, uint32_t by) const {
    uint8_t block[64];
    bool opaque = true;
    // With width 10, block column 2 spans pixels 8 to 11, so pixels 10 and 11 are taken from
    // column 9 instead of from beyond the row.
    const bool edge = 4 * bx + 4 > width;
    for (uint32_t r = 0; r < 4; ++r) {
        const uint8_t* row = pixels + uint64_t(std::min(4 * by + r, height - 1)) * stride;
        if (!edge)
            std::memcpy(block + 16 * r, row + 16 * uint64_t(bx), 16);
        else
            for (uint32_t c = 0; c < 4; ++c)
                std::memcpy(block + 16 * r + 4 * c, row + 4 * uint64_t(std::min(4 * bx + c, width - 1)), 4);
    }
    for (int i = 0; i < 16; ++i) opaque &= block[4 * i + 3] == 255;
    uint8_t* out = blocks + (uint64_t(by) * blocksAcross + bx) * 16;
    if (opaque)
        encodeOpaqueBlock(block, settings, out);
    else
        encodeAlphaBlock(block, settings, out);
}

void TexcompBatch::runRows() {
    // Relaxed order is enough, since the atomic add alone gives out disjoint ranges and no data is
    // passed through this counter.
    uint32_t start = nextRow.fetch_add(kRowsPerClaim, std::memory_order_relaxed);
    while (start < blocksDown) {
        const uint32_t end = std::min(start + kRowsPerClaim, blocksDown);
        for (uint32_t by = start; by < end; ++by)
            for (uint32_t bx = 0; bx < blocksAcross; ++bx) encodeBlock(bx, by);
        // The release pairs with the acquire load in encodeBC7, so the caller sees the finished
        // blocks before it moves the vector out.
        rowsDone.fetch_add(end - start, std::memory_order_release);
        start = nextRow.fetch_add(kRowsPerClaim, std::memory_order_relaxed);
    }
}

EncodeSettings settingsFor(TextureCompression mode) {
    switch (mode) {
    case TextureCompression::Fast:
        return {0, false};
    case TextureCompression::Best:
        return {64, true};
    default:
        return {0, true};
    }
}

uint32_t hardwareThreads() {
    return gHost.hardwareThreads ? gHost.hardwareThreads() : async::hardwareThreadCount();
}

// Hands up to jobs - 1 shares of the batch to the pool; returns how many
// the pool took.
uint32_t queueJobs(const std::shared_ptr<TexcompBatch>& batch) {
    // 100 block rows make (100 + 31) / 32 = 4 claims, so at most 3 helpers are useful beside the
    // calling thread.
    const uint32_t jobs = (batch->blocksDown + kRowsPerClaim - 1) / kRowsPerClaim;
    if (jobs <= 1 || !gHost.poolWithWorkers) return 0;
    // The max keeps the subtraction from wrapping when the hook reports 0 threads.
    const uint32_t extra = std::min(jobs - 1, std::max(hardwareThreads(), 1u) - 1);
    if (extra == 0) return 0;
    async::ThreadPool* pool = gHost.poolWithWorkers(extra);
    uint32_t queued = 0;
    while (pool && queued < extra) {
        // The copied shared_ptr keeps the batch alive for the job. A refused job loses no rows,
        // because the running threads claim whatever is left.
        if (!pool->enqueue([batch] { batch->runRows(); })) break;
        ++queued;
    }
    return queued;
}

} // namespace

void setTexcompHost(const TexcompHost& host) {
    gHost = host;
}

const TexcompHost& texcompHost() {
    return gHost;
}

bool encodeBC7(const uint8_t* pixels, uint32_t width, uint32_t height, uint64_t stride,
               TextureCompression mode, CompressedImage& out, uint32_t* queuedJobs) {
    if (queuedJobs) *queuedJobs = 0;
    if (mode == TextureCompression::None || !pixels || width == 0 || height == 0 || width > kMaxSide ||
        height > kMaxSide || stride < uint64_t(width) * 4)
        return false;
    // The fitters read these tables without a lock, so they must be complete before a job can
    // start.
    buildBc7Tables();
    const uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
    std::shared_ptr<TexcompBatch> batch;
    std::vector<uint8_t> blocks;
    if (gHost.failAllocation && gHost.failAllocation()) return false;
    try {
        batch = std::make_shared<TexcompBatch>();
        blocks.resize(size_t(across) * down * 16);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    batch->pixels = pixels;
    batch->blocks = blocks.data();
    batch->stride = stride;
    batch->width = width;
    batch->height = height;
    batch->blocksAcross = across;
    batch->blocksDown = down;
    batch->settings = settingsFor(mode);
    const uint32_t queued = queueJobs(batch);
    if (queuedJobs) *queuedJobs = queued;
    // The caller claims rows too, so the encode finishes even if no queued job ever starts; the
    // loop below waits for rows that helpers have claimed but not finished.
    batch->runRows();
    while (batch->rowsDone.load(std::memory_order_acquire) < down) std::this_thread::yield();
    batch.reset();
    out.blocks = std::move(blocks);
    out.paddedWidth = uint16_t(across * 4);
    out.paddedHeight = uint16_t(down * 4);
    return true;
}

TextureCompression texcompEnabled() {
    const UIConfig* config = threadUIConfig();
    const uint8_t value = config ? config->textureCompression : 0;
    if (value == 0) return TextureCompression::None;
    const auto supports = imageServices().rendererSupportsFormat;
    if (!supports || !supports(4)) return TextureCompression::None;
    // Values above 3 pass through unchanged, and settingsFor treats them as Normal.
    return TextureCompression(value);
}

} // namespace qv::texcomp
