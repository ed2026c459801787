#pragma once
// Image services whose parallel loop runs its tasks on three threads and
// counts its calls, restored when the fixture goes.
#include <atomic>
#include <thread>
#include <vector>

#include "render/bitmap_fragments.h"

namespace qv::test {

class ThreeThreadLoop {
public:
    ThreeThreadLoop() : saved_(imageServices()) {
        loops() = 0;
        imageServices().forEachParallel = [](uint32_t count, void (*task)(void*, uint32_t), void* user) {
            ++loops();
            std::vector<std::thread> threads;
            for (uint32_t t = 0; t < 3; ++t)
                threads.emplace_back([=] {
                    for (uint32_t i = t; i < count; i += 3) task(user, i);
                });
            for (std::thread& t : threads) t.join();
        };
    }
    ~ThreeThreadLoop() { imageServices() = saved_; }
    ThreeThreadLoop(const ThreeThreadLoop&) = delete;
    ThreeThreadLoop& operator=(const ThreeThreadLoop&) = delete;

    // The loop's calls since the fixture was made or last reset.
    static std::atomic<int>& loops() {
        static std::atomic<int> count{0};
        return count;
    }

private:
    const ImageServices saved_;
};

} // namespace qv::test
