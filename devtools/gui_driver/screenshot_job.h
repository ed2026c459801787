#pragma once
// A screenshot on its way from the renderer's capture to the driver's
// reply: the pixels (owned from the capture on), the sizes the reply names
// and where the PNG goes. encodeScreenshot uses nothing but the job, so it
// runs on a worker thread.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace qv {

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

struct ScreenshotJob {
    // Longest path a client may give.
    static constexpr size_t kMaxPath = 511;

    // RGBA8, rows from the top, width x 4 bytes each.
    std::unique_ptr<uint8_t, FreeDeleter> pixels;
    int32_t width = 0, height = 0;
    // The viewport's logical size (the device size when it has none).
    int32_t logicalWidth = 0, logicalHeight = 0;
    // Device width over logical width, or 1.
    double dpr = 1.0;
    // SCREENSHOT: a file; SCREENSHOT_B64: the PNG in the reply.
    bool hasPath = false;
    // The path the reply names.
    std::string path;
    // The default file goes through the private folder: a descriptor of
    // the folder owned by the job (closed with it) and the name in it.
    int folderFd = -1;
    std::string folderName;

    ScreenshotJob() = default;
    ScreenshotJob(ScreenshotJob&& other) noexcept;
    ScreenshotJob& operator=(ScreenshotJob&& other) noexcept;
    ~ScreenshotJob();
};

// The reply's bytes (one line ending in "\n"). Frees the pixels.
std::string encodeScreenshot(ScreenshotJob& job);

} // namespace qv
