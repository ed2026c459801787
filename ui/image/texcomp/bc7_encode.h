#pragma once
// Run-time BC7 compression: RGBA8 images to BC7 blocks in the compressed
// texture container's order (block rows top first, blocks left to right),
// spread over the process's thread pool. The blocks use modes 6 and 1 for
// opaque 4 x 4 blocks and 6, 5 and 7 for blocks with transparency.
#include <cstdint>
#include <vector>

namespace qv {
namespace async {
class ThreadPool;
}

// How hard the encoder tries: Fast and Normal code opaque blocks in mode 6
// only (Normal refines its endpoints by least squares); Best also searches
// the two-subset partitions of mode 1. Any other non-zero value is Normal.
enum class TextureCompression : uint8_t { None = 0, Fast = 1, Normal = 2, Best = 3 };

struct CompressedImage {
    std::vector<uint8_t> blocks;
    uint16_t paddedWidth = 0;  // 4 x ceil(width / 4)
    uint16_t paddedHeight = 0; // 4 x ceil(height / 4)
};

} // namespace qv

namespace qv::texcomp {

// What the program lends the encoder. The composition root installs it at
// start-up; without a pool every encode runs on its calling thread.
struct TexcompHost {
    // The process's pool, grown to at least `count` workers.
    async::ThreadPool* (*poolWithWorkers)(uint32_t count) = nullptr;
    // Null: the system's hardware thread count (2 when it reports none).
    uint32_t (*hardwareThreads)() = nullptr;
    // Tests: true makes the next allocation of an encode fail.
    bool (*failAllocation)() = nullptr;
};
void setTexcompHost(const TexcompHost& host);
const TexcompHost& texcompHost();

// Encodes a width x height RGBA8 image whose rows are `stride` bytes
// apart. False, with `out` untouched, for None, a null pointer, a side of 0
// or above 65532, a stride below width x 4, or when memory runs out.
// Blocks until every block is written; the bytes never depend on the
// number of threads. queuedJobs (optional) receives the jobs handed to the
// pool.
bool encodeBC7(const uint8_t* pixels, uint32_t width, uint32_t height, uint64_t stride,
               TextureCompression mode, CompressedImage& out, uint32_t* queuedJobs = nullptr);

// The renderer's answer: the calling thread's configured compression when
// it is not 0 and the renderer takes BC7 textures (format 4), else 0.
TextureCompression texcompEnabled();

} // namespace qv::texcomp
