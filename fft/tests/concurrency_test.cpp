// Transforms on different threads share only the read-only back-end tables.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fft/fft_backend.h"
#include "fft/real_fft.h"
#include "fft_reference.h"

namespace {

TEST(FftConcurrency, SeparateTransformsOnThreadsGiveTheSameBits) {
    struct Job {
        uint32_t n;
        uint8_t mode;
        std::vector<float> expectRe, expectIm, gotRe, gotIm;
    };
    std::vector<Job> jobs = {{4096, 0, {}, {}, {}, {}}, {4096, 2, {}, {}, {}, {}}, {480, 0, {}, {}, {}, {}},
                             {8192, 0, {}, {}, {}, {}}, {96, 2, {}, {}, {}, {}},   {1000, 3, {}, {}, {}, {}},
                             {4096, 4, {}, {}, {}, {}}, {480, 4, {}, {}, {}, {}}};
    for (Job& j : jobs) {
        qv::RealFft fft;
        ASSERT_TRUE(fft.init(j.n, j.mode));
        const std::vector<float> x = fft_test::randomFloats(j.n, j.n);
        j.expectRe.resize(j.n / 2);
        j.expectIm.resize(j.n / 2);
        fft.forward(x.data(), j.expectRe.data(), j.expectIm.data());
    }
    std::vector<std::thread> threads;
    for (Job& j : jobs)
        threads.emplace_back([&j] {
            // Each thread builds its own transform and asks for the tables itself.
            (void)qv::getAvx2FmaBackend();
            (void)qv::getScalarBackend();
            (void)qv::getSse2Backend();
            qv::RealFft fft;
            if (!fft.init(j.n, j.mode)) return;
            const std::vector<float> x = fft_test::randomFloats(j.n, j.n);
            std::vector<float> back(j.n);
            j.gotRe.resize(j.n / 2);
            j.gotIm.resize(j.n / 2);
            for (int round = 0; round < 20; ++round) {
                fft.forward(x.data(), j.gotRe.data(), j.gotIm.data());
                fft.inverse(j.gotRe.data(), j.gotIm.data(), back.data(), 1.0f / float(j.n));
            }
            fft.forward(x.data(), j.gotRe.data(), j.gotIm.data());
        });
    for (std::thread& t : threads) t.join();
    for (const Job& j : jobs) {
        EXPECT_EQ(j.gotRe, j.expectRe) << j.n << " mode " << int(j.mode);
        EXPECT_EQ(j.gotIm, j.expectIm) << j.n << " mode " << int(j.mode);
    }
}

} // namespace
