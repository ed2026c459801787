// The GUI driver's screenshots: the capture and the hand-over on the UI
// thread, the PNG encoding on the process's thread pool, and the reply
// written back on the UI thread under the request number of the command.
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/c_numbers.h"
#include "base/run_loop.h"
#include "base/thread_pool.h"
#include "base/wake_up.h"
#include "devtools/gui_driver/command_language.h"
#include "devtools/gui_driver/gui_driver.h"
#include "devtools/gui_driver/screenshot_job.h"
#include "render/image_buffer.h"
#include "ui/core/viewport_manager.h"
#include "ui/image/png_encode.h"

namespace qv {

namespace {

// Used twice: commandScreenshot builds the default path from it, and dispatchScreenshot recognises
// that path again to write through the driver's own folder.
constexpr const char* kDefaultScreenshotName = "qv2_screenshot.png";

// UI thread only: the job counter and the jobs handed to the pool.
int32_t gScreenshotJobs = 0;
// An entry is what allows finishScreenshot to touch its driver. Once the entry is gone, the result
// of that job is discarded.
std::vector<std::pair<GUIDriver*, int32_t>> gPendingScreenshots;

// The format has to fit the call: with a path it starts with %s, without one it starts with the
// width. The four sizes and the ratio follow in the same order in both cases.
std::string formatted(const char* format, const ScreenshotJob& job, const char* path) {
    char text[640];
    if (path)
        jx::snprintfC(text, sizeof text, format, path, job.width, job.height, job.logicalWidth,
                      job.logicalHeight, job.dpr);
    else
        jx::snprintfC(text, sizeof text, format, job.width, job.height, job.logicalWidth, job.logicalHeight,
                      job.dpr);
    return text;
}

constexpr const char* kWriteFailed = "failed to write PNG";

// A client's path: the PNG goes to a temporary file in the target's folder
// and is renamed onto the name, so nothing is written through a link; a
// link or anything else but a regular file at the name is refused.
const char* writeAtClientPath(const std::string& path, const std::vector<uint8_t>& png) {
    const size_t slash = path.find_last_of('/');
    // "a/b.png" splits into "a" and "b.png", "/b.png" into "/" and "b.png", and a bare "b.png" is
    // placed in ".". A path that ends in a slash leaves an empty name, which is refused below.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return kWriteFailed;
    // The check and the replacement both work relative to this descriptor, so they act on the same
    // directory even if its path is renamed in between.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return kWriteFailed;
    const char* error = nullptr;
    struct stat st {};
    // Looks at the name itself without following a link. When fstatat fails, as it does for a file
    // that doesn't exist yet, control goes on to the write.
    if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
        error = S_ISLNK(st.st_mode) ? "path is a symbolic link" : "path is not a regular file";
    else if (!PrivateFolder::replaceFileAt(folderFd, name, png.data(), int64_t(png.size())))
        error = kWriteFailed;
    close(folderFd);
    return error;
}

// Null when the file was written, else what went wrong.
const char* writeScreenshotFile(const ScreenshotJob& job) {
    std::vector<uint8_t> png;
    if (!encodePngToMemory(job.pixels.get(), job.width, job.height, png, kPngFastMode)) return kWriteFailed;
    // A negative descriptor marks a client's path. The default name ends up here as well when its
    // folder descriptor couldn't be duplicated, and is then written by its full path.
    if (job.folderFd < 0) return writeAtClientPath(job.path, png);
    return PrivateFolder::writeFileAt(job.folderFd, job.folderName, png.data(), int64_t(png.size()))
               ? nullptr
               : kWriteFailed;
}

} // namespace

// Builds on the assignment below, which closes a descriptor that isn't negative; folderFd must
// therefore start out negative in a new job.
ScreenshotJob::ScreenshotJob(ScreenshotJob&& other) noexcept {
    *this = std::move(other);
}

ScreenshotJob& ScreenshotJob::operator=(ScreenshotJob&& other) noexcept {
    if (this == &other) return *this;
    // The job's own descriptor is closed before another is taken over, or it would leak. The
    // self-assignment test has to come first, since otherwise the job would close the descriptor
    // it is about to keep.
    if (folderFd >= 0) close(folderFd);
    pixels = std::move(other.pixels);
    width = other.width, height = other.height;
    logicalWidth = other.logicalWidth, logicalHeight = other.logicalHeight;
    dpr = other.dpr;
    hasPath = other.hasPath;
    path = std::move(other.path);
    // Leaves -1 in the source, so just one of the two destructors closes the descriptor.
    folderFd = std::exchange(other.folderFd, -1);
    folderName = std::move(other.folderName);
    return *this;
}

ScreenshotJob::~ScreenshotJob() {
    if (folderFd >= 0) close(folderFd);
}

// Turns a job into the complete reply, either a line naming the written file or JSON with the PNG
// in base64. It works on the job alone and not on the driver, so it can run on a pool thread as
// well as directly on the UI thread.
std::string encodeScreenshot(ScreenshotJob& job) {
    std::string reply;
    if (job.hasPath) {
        const char* error = job.pixels ? writeScreenshotFile(job) : kWriteFailed;
        job.pixels.reset();
        if (error) return std::string("ERROR ") + error + "\n";
        return formatted("OK path=%s width=%d height=%d logical_width=%d logical_height=%d dpr=%.3f\n", job,
                         job.path.c_str());
    }
    std::vector<uint8_t> png;
    const bool encoded =
        job.pixels && encodePngToMemory(job.pixels.get(), job.width, job.height, png, kPngFastMode);
    // The raw pixels are released before the base64 text is built, so the two don't take up memory
    // together.
    job.pixels.reset();
    if (!encoded) return "ERROR PNG encode failed\n";
    std::vector<uint8_t> text;
    const std::string head = formatted(
        "OK "
        "{\"width\":%d,\"height\":%d,\"logical_width\":%d,\"logical_height\":%d,\"dpr\":%.3f,\"png_b64\":\"",
        job, nullptr);
    // Base64 needs 4 characters for each started group of 3 bytes: a PNG of 10 bytes takes (10 +
    // 2) / 3 * 4 = 16. The last 3 are for the tail.
    text.reserve(head.size() + (png.size() + 2) / 3 * 4 + 3);
    text.insert(text.end(), head.begin(), head.end());
    appendBase64(text, png.data(), png.size());
    static constexpr char kTail[] = "\"}\n";
    // Copies the three characters of the tail and leaves out the terminating zero of the array.
    text.insert(text.end(), kTail, kTail + 3);
    reply.assign(reinterpret_cast<const char*>(text.data()), text.size());
    return reply;
}

size_t GUIDriver::pendingScreenshotCount() {
    return gPendingScreenshots.size();
}

// Doesn't stop the jobs, which go on running in the pool. Removing the entries makes
// finishScreenshot return before it uses the driver pointer, so this has to happen before a driver
// goes away.
void GUIDriver::dropPendingScreenshots(GUIDriver* driver) {
    auto& list = gPendingScreenshots;
    list.erase(
        std::remove_if(list.begin(), list.end(), [driver](const auto& p) { return p.first == driver; }),
        list.end());
}

void GUIDriver::commandScreenshot(jx::StringView args) {
    const jx::StringView word = nextWord(args);
    if (word.length() > ScreenshotJob::kMaxPath) {
        replyLine("ERROR path too long");
        return;
    }
    const std::string path =
        word.empty() ? folder_.pathOf(kDefaultScreenshotName) : std::string(word.data(), word.length());
    screenshot(&path);
}

void GUIDriver::commandScreenshotB64(jx::StringView /*args*/) {
    screenshot(nullptr);
}

// A null path selects the base64 reply, any other path the file. Each failure is answered here at
// once; after a successful capture dispatchScreenshot takes care of the reply.
void GUIDriver::screenshot(const std::string* path) {
    Viewport* viewport = targetViewport();
    if (!host_->hasRenderer() || !viewport) {
        replyLine("ERROR no renderer or viewport");
        return;
    }
    ImageBuffer bitmap;
    if (viewport->frameWidth <= 0 || viewport->frameHeight <= 0 ||
        !host_->captureViewportBitmap(viewport, bitmap)) {
        replyLine("ERROR capture failed");
        return;
    }
    if (bitmap.width() <= 0 || bitmap.height() <= 0) {
        replyLine("ERROR captured bitmap has zero size");
        return;
    }
    dispatchScreenshot(bitmap, *viewport, path);
}

void GUIDriver::dispatchScreenshot(ImageBuffer& bitmap, Viewport& viewport, const std::string* path) {
    ScreenshotJob data;
    data.width = bitmap.width();
    data.height = bitmap.height();
    uint64_t bytes = 0;
    // Detaching hands the pixel memory over to this method, which a borrowed bitmap can't do. From
    // here it must be freed on failure or passed to the job.
    void* pixels = bitmap.borrowed() ? nullptr : bitmap.detachPixels(bytes);
    // Four bytes per pixel are required, so 1920 by 1080 needs 8294400. The product is formed in
    // 64 bits to keep large sizes from overflowing.
    if (!pixels || bytes < uint64_t(data.width) * uint64_t(data.height) * 4) {
        std::free(pixels);
        replyLine("ERROR capture produced no pixels");
        return;
    }
    data.pixels.reset(static_cast<uint8_t*>(pixels));
    data.logicalWidth = viewport.width > 0 ? viewport.width : data.width;
    data.logicalHeight = viewport.height > 0 ? viewport.height : data.height;
    // The ratio of frame pixels to logical pixels: 3840 over 1920 gives 2.0. It is 1.0 when either
    // width is unknown.
    data.dpr =
        viewport.width > 0 && viewport.frameWidth > 0 ? double(viewport.frameWidth) / viewport.width : 1.0;
    data.hasPath = path != nullptr;
    if (path) {
        data.path = *path;
        // Compared as text, so a client that spells out the default path gets the same treatment
        // as one that gives none.
        if (data.path == folder_.pathOf(kDefaultScreenshotName)) {
            // The job gets a duplicate that it can close on its own, without closing the folder's
            // descriptor.
            data.folderFd = fcntl(folder_.descriptor(), F_DUPFD_CLOEXEC, 0);
            data.folderName = kDefaultScreenshotName;
        }
    }
    // Copied now because the driver's current request may be a different one by the time the reply
    // is ready.
    const int64_t request = request_;
    const int32_t job = ++gScreenshotJobs;
    async::ThreadPool* pool = host_->threadPool();
    // Shared because the job can't be copied and is still needed here if the pool refuses the
    // work, when `body` has already been moved away.
    auto shared = std::make_shared<ScreenshotJob>(std::move(data));
    auto body = [this, job, request, shared]() { runScreenshotJob(this, job, request, *shared); };
    // Adding the entry after the enqueue is in time even for a very fast job: its result comes
    // back as a task for the UI thread, which is still busy in this method.
    if (pool && pool->enqueue(async::Job(std::move(body)))) {
        gPendingScreenshots.emplace_back(this, job);
        busy_ = true;
        return;
    }
    // Refused (or no pool): the same reply, at once.
    const std::string reply = encodeScreenshot(*shared);
    writeResponseBytes(reply.data(), int32_t(reply.size()), request);
}

// Runs on a pool thread and only passes the driver pointer along without using it, as the driver
// may be gone by then. The reply is held by a shared pointer, so copying the posted task doesn't
// copy the bytes.
void GUIDriver::runScreenshotJob(GUIDriver* driver, int32_t job, int64_t request, ScreenshotJob& data) {
    auto reply = std::make_shared<const std::string>(encodeScreenshot(data));
    async::postToUIThread(
        [driver, job, request, reply]() { finishScreenshot(driver, job, request, *reply); });
    // Comes after the post, so that the loop finds the task when it wakes.
    requestWakeUp();
}

void GUIDriver::finishScreenshot(GUIDriver* driver, int32_t job, int64_t request, const std::string& bytes) {
    auto& list = gPendingScreenshots;
    // A missing entry means that the driver was dropped, so the method returns before using the
    // pointer. Otherwise the last entry is moved into the gap and the list shortened, which
    // doesn't keep the order of the entries.
    auto it = std::find(list.rbegin(), list.rend(), std::make_pair(driver, job));
    if (it == list.rend()) return;
    *it = list.back();
    list.pop_back();
    driver->busy_ = false;
    driver->writeResponseBytes(bytes.data(), int32_t(bytes.size()), request);
    // The lines after the screenshot command run in the next frame.
    if (!driver->kept_.empty()) driver->host_->requestFrames(1);
}

} // namespace qv
