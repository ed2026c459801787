#pragma once
// A decoder for the image tests: every path gives a known pattern (an SVG
// path is filled at the requested size, other files have a natural size of
// 4 x 4 unless the name says "WxH" before the extension), paths starting
// with "missing" cannot be opened. It counts its calls per path and the
// threads it ran on, and can hold callers until released.
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/file_path.h"
#include "base/text_id.h"
#include "render/bitmap_fragments.h"

namespace qv::css::testing {

class TestImageDecoder {
public:
    TestImageDecoder() {
        saved_ = imageServices().decodeImageFile;
        active() = this;
        imageServices().decodeImageFile = &decode;
    }
    ~TestImageDecoder() {
        release();
        imageServices().decodeImageFile = saved_;
        active() = nullptr;
    }
    // The colour of every pixel of a path's pattern.
    static uint32_t colourOf(std::string_view path) { return 0xFF000000u | (QVID(path).value & 0xFFFFFF); }

    void hold() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        wake_.notify_all();
    }
    int calls(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = calls_.find(path);
        return it == calls_.end() ? 0 : it->second;
    }
    int totalCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& [path, count] : calls_) n += count;
        return n;
    }
    std::vector<std::string> order() {
        std::lock_guard<std::mutex> lock(mutex_);
        return order_;
    }
    size_t threadCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_.size();
    }
    uint64_t lastBox() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastBox_;
    }
    // Until this many threads have decoded, the first callers wait (at
    // most a few seconds), so a batch is seen to spread over the pool.
    void awaitThreads(size_t n) {
        std::lock_guard<std::mutex> lock(mutex_);
        awaitThreads_ = n;
    }

private:
    static TestImageDecoder*& active() {
        static TestImageDecoder* d = nullptr;
        return d;
    }
    static int32_t decode(std::string_view path, uint16_t, ImageBuffer& out, uint64_t box, bool) {
        TestImageDecoder* self = active();
        {
            std::unique_lock<std::mutex> lock(self->mutex_);
            self->calls_[std::string(path)]++;
            self->order_.emplace_back(path);
            self->threads_.insert(std::this_thread::get_id());
            self->lastBox_ = box;
            self->wake_.notify_all();
            self->wake_.wait(lock, [self] { return !self->held_; });
            if (self->awaitThreads_ > 1)
                self->wake_.wait_for(lock, std::chrono::seconds(5),
                                     [self] { return self->threads_.size() >= self->awaitThreads_; });
        }
        if (path.substr(0, 7) == "missing") return 1;
        int32_t w = 4, h = 4;
        if (isSvgPath(path) && box) {
            w = imageWidth(box), h = imageHeight(box);
        } else if (const size_t x = path.rfind('x'); x != std::string_view::npos && x > 0) {
            size_t start = x;
            while (start > 0 && path[start - 1] >= '0' && path[start - 1] <= '9') --start;
            int pw = 0, ph = 0;
            if (start < x && std::sscanf(std::string(path.substr(start)).c_str(), "%dx%d", &pw, &ph) == 2 &&
                pw > 0 && ph > 0)
                w = pw, h = ph;
        }
        if (!out.resize(packImageSize(w, h), ImageBuffer::kFormatRGBA8)) return 2;
        auto* px = static_cast<uint32_t*>(out.pixels());
        for (int32_t i = 0; i < w * h; ++i) px[i] = colourOf(path);
        return 0;
    }

    int32_t (*saved_)(std::string_view, uint16_t, ImageBuffer&, uint64_t, bool) = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool held_ = false;
    size_t awaitThreads_ = 0;
    std::map<std::string, int> calls_;
    std::vector<std::string> order_;
    std::set<std::thread::id> threads_;
    uint64_t lastBox_ = 0;
};

} // namespace qv::css::testing
