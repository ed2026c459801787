// The BC7 encoder: the driver's checks, edges and jobs, the block
// encoder's mode choices and partition search, the subset fitter, and
// round trips through the decoder with their quality.
#include <gtest/gtest.h>

#include <cstring>

#include "base/thread_pool.h"
#include "base/ui_config.h"
#include "render/bitmap_fragments.h"
#include "ui/image/tests/bc7_encode_support.h"
#include "ui/image/texcomp/bc7_encoder_parts.h"
#include "ui/image/texcomp/bc7_tables.h"

namespace qv::texcomp {
namespace {

using qv::test::Picture;
using qv::test::testPictures;

// BC7 stores its mode as the position of the lowest set bit, so a first byte of 0x40 means mode 6.
// A zero byte has no such bit and __builtin_ctz is undefined for 0, so 8 is returned, which
// matches no mode the tests expect.
uint32_t modeOf(const uint8_t* block) {
    return block[0] ? uint32_t(__builtin_ctz(block[0])) : 8;
}

// A host with the test's own pool and hardware thread count.
class HostScope {
public:
    // The current host is saved before it is replaced. The callbacks capture nothing and read the
    // static members, which the destructor does not put back, so only one HostScope should be
    // alive at a time.
    explicit HostScope(uint32_t threads, bool failAllocation = false) {
        saved_ = texcompHost();
        sThreads = threads;
        sFail = failAllocation;
        sPool = &pool_;
        setTexcompHost({[](uint32_t n) {
                            sPool->grow(n);
                            return sPool;
                        },
                        [] { return sThreads; }, [] { return sFail; }});
    }
    ~HostScope() {
        // The old host goes back first, so that the encoder can no longer be handed this pool once
        // it is shut down.
        setTexcompHost(saved_);
        pool_.shutdown();
    }

private:
    static inline uint32_t sThreads = 1;
    static inline bool sFail = false;
    static inline async::ThreadPool* sPool = nullptr;
    async::ThreadPool pool_{8};
    TexcompHost saved_;
};

// A failed encode is reported with EXPECT, because a function that returns a value can't use
// ASSERT. The caller then still gets whatever is in the result.
CompressedImage encode(const Picture& p, TextureCompression mode, uint32_t* queued = nullptr) {
    CompressedImage out;
    EXPECT_TRUE(encodeBC7(p.rgba.data(), p.width, p.height, uint64_t(p.width) * 4, mode, out, queued));
    return out;
}

constexpr TextureCompression kSettings[] = {TextureCompression::Fast, TextureCompression::Normal,
                                            TextureCompression::Best};

TEST(Bc7EncodeDriver, OnePixelFillsOneBlock) {
    Picture p{1, 1, {10, 200, 77, 255}};
    const CompressedImage c = encode(p, TextureCompression::Best);
    EXPECT_EQ(c.paddedWidth, 4);
    EXPECT_EQ(c.paddedHeight, 4);
    ASSERT_EQ(c.blocks.size(), 16u);
    uint8_t pixels[64];
    decodeBc7Block(c.blocks.data(), pixels, 16);
    // The one source pixel is repeated over the whole block, so all 16 decoded pixels must equal
    // the first.
    for (int i = 1; i < 16; ++i) EXPECT_EQ(std::memcmp(pixels, pixels + 4 * i, 4), 0) << i;
    EXPECT_EQ(pixels[3], 255);
}

TEST(Bc7EncodeDriver, EdgeBlocksRepeatTheLastColumnAndRow) {
    // Each pixel a distinct colour of odd channels: exact in mode 6 only
    // when the whole block is one colour, so build 6 x 5 from columns and
    // rows that differ and compare decoded edge pixels with their sources.
    Picture p = qv::test::gradient(6, 5, false);
    const CompressedImage c = encode(p, TextureCompression::Best);
    // 6 x 5 pixels pad to 8 x 8, which is two by two blocks of 16 bytes.
    ASSERT_EQ(c.blocks.size(), 4u * 16);
    std::vector<uint8_t> padded(8 * 8 * 4);
    decodeBc7Blocks(c.blocks.data(), 8, 8, padded.data());
    // The encoder sees the same pixels in the padding as at the edge, so
    // the error of a padded pixel against its source edge pixel is small.
    auto near = [&](uint32_t px, uint32_t py, uint32_t sx, uint32_t sy) {
        const uint8_t* a = &padded[(size_t(py) * 8 + px) * 4];
        const uint8_t* b = p.at(sx, sy);
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(a[ch], b[ch], 12) << px << "," << py << " ch " << ch;
    };
    // Columns 6 and 7 are padding and are compared with column 5; rows 5 to 7 are compared with
    // row 4 below. The corner where both meet is covered by the solid picture further down.
    for (uint32_t y = 0; y < 5; ++y) {
        near(6, y, 5, y);
        near(7, y, 5, y);
    }
    for (uint32_t y = 5; y < 8; ++y)
        for (uint32_t x = 0; x < 6; ++x) near(x, y, x, 4);
    // Exact check of the gathering: a block whose source is one colour
    // beyond the edge.
    Picture solid{6, 5, std::vector<uint8_t>(6 * 5 * 4, 0)};
    // The bottom right block has just two source pixels, (4, 4) and (5, 4); the rest is padding.
    // It is one colour only if the padding repeats the edge. The colour's channels are all odd, so
    // mode 6 can hold them exactly: 0x21 is 33, or 16 * 2 + 1.
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            std::memcpy(solid.at(x, y), x >= 4 || y >= 4 ? "\x21\x41\x61\xff" : "\x01\x03\x05\xff", 4);
    const CompressedImage s = encode(solid, TextureCompression::Fast);
    decodeBc7Blocks(s.blocks.data(), 8, 8, padded.data());
    for (uint32_t y = 4; y < 8; ++y)
        for (uint32_t x = 4; x < 8; ++x)
            EXPECT_EQ(std::memcmp(&padded[(size_t(y) * 8 + x) * 4], "\x21\x41\x61\xff", 4), 0)
                << x << "," << y;
}

TEST(Bc7EncodeDriver, StrideRules) {
    Picture p = qv::test::gradient(9, 7, false);
    CompressedImage tight;
    // A row of 9 RGBA pixels takes 36 bytes, so 36 is the smallest stride accepted and 35 is
    // refused below.
    EXPECT_TRUE(encodeBC7(p.rgba.data(), 9, 7, 36, TextureCompression::Normal, tight));
    CompressedImage refused;
    // A marker value, to show that a refused call doesn't write to the result.
    refused.paddedWidth = 77;
    EXPECT_FALSE(encodeBC7(p.rgba.data(), 9, 7, 35, TextureCompression::Normal, refused));
    EXPECT_EQ(refused.paddedWidth, 77);
    // The same picture with 8 bytes of junk after each row.
    std::vector<uint8_t> wide(size_t(44) * 7, 0xAB);
    for (uint32_t y = 0; y < 7; ++y) std::memcpy(&wide[size_t(y) * 44], &p.rgba[size_t(y) * 36], 36);
    CompressedImage strided;
    EXPECT_TRUE(encodeBC7(wide.data(), 9, 7, 44, TextureCompression::Normal, strided));
    // Nine columns pad to twelve, so an encoder that read on past the row's end would pick up the
    // 0xAB bytes and give other blocks.
    EXPECT_EQ(strided.blocks, tight.blocks);
}

TEST(Bc7EncodeDriver, JobsFollowTheBlockRowsAndThreads) {
    struct Case {
        uint32_t height, threads, maxQueued, minQueued;
    };
    // The expected counts fit one job per 32 block rows, rounded up, capped at the thread count,
    // less one. 129 rows are 33 block rows, so 2 jobs and 1 queued. 600 rows are 150 block rows,
    // so 5 jobs and 4 queued on 8 threads, but 2 on 3 threads. The maximum comes before the
    // minimum in each entry.
    const Case cases[] = {{125, 8, 0, 0}, {128, 8, 0, 0}, {129, 8, 1, 1}, {129, 1, 0, 0},
                          {600, 1, 0, 0}, {600, 8, 4, 4}, {600, 3, 2, 2}};
    for (const Case& c : cases) {
        HostScope host(c.threads);
        const Picture p = qv::test::gradient(8, c.height, false);
        // Starting at 99 makes the upper bound fail if the encoder never writes the count.
        uint32_t queued = 99;
        encode(p, TextureCompression::Fast, &queued);
        EXPECT_LE(queued, c.maxQueued) << c.height << " rows, " << c.threads << " threads";
        EXPECT_GE(queued, c.minQueued) << c.height << " rows, " << c.threads << " threads";
    }
}

TEST(Bc7EncodeDriver, RefusalsLeaveTheResultUntouched) {
    const Picture p = qv::test::gradient(8, 8, false);
    struct Case {
        const uint8_t* pixels;
        uint32_t w, h;
        TextureCompression mode;
    };
    // 65533 rounds up to 65536, one more than 16 bits can hold. The picture has only 256 bytes, so
    // those sizes must be refused before any pixel is read.
    const Case cases[] = {{p.rgba.data(), 8, 8, TextureCompression::None},
                          {nullptr, 8, 8, TextureCompression::Best},
                          {p.rgba.data(), 0, 8, TextureCompression::Best},
                          {p.rgba.data(), 8, 0, TextureCompression::Best},
                          {p.rgba.data(), 65533, 8, TextureCompression::Best},
                          {p.rgba.data(), 8, 65533, TextureCompression::Best}};
    for (const Case& c : cases) {
        CompressedImage out;
        out.blocks = {1, 2, 3};
        out.paddedWidth = 5;
        out.paddedHeight = 6;
        // The stride is wide enough for every case, so the refusal comes from the argument under
        // test and not from the stride rule.
        EXPECT_FALSE(encodeBC7(c.pixels, c.w, c.h, uint64_t(c.w) * 4 + 64, c.mode, out));
        EXPECT_EQ(out.blocks, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(out.paddedWidth, 5);
        EXPECT_EQ(out.paddedHeight, 6);
    }
    // Running out of memory for the blocks answers false, result untouched.
    HostScope host(4, true);
    CompressedImage out;
    out.paddedWidth = 5;
    EXPECT_FALSE(encodeBC7(p.rgba.data(), 8, 8, 32, TextureCompression::Best, out));
    EXPECT_EQ(out.paddedWidth, 5);
    EXPECT_TRUE(out.blocks.empty());
}

TEST(Bc7EncodeDriver, OneTransparentPixelSendsItsBlockToTheTransparentEncoder) {
    Picture p = qv::test::noise(16, 16, 7, false);
    // Pixel (9, 2) lies in block column 2 of block row 0, hence block 2 of the 16. An alpha of 254
    // is the smallest step away from opaque.
    p.at(9, 2)[3] = 254;
    for (TextureCompression mode : kSettings) {
        const CompressedImage c = encode(p, mode);
        for (uint32_t b = 0; b < 16; ++b) {
            const uint32_t m = modeOf(&c.blocks[b * 16]);
            if (b == 2) {
                EXPECT_TRUE(m == 5 || m == 6 || m == 7) << m;
            } else {
                // Modes 5 and 7 must not appear here, so one transparent pixel may not change how
                // its neighbours are coded.
                EXPECT_TRUE(m == 1 || m == 6) << "block " << b << " mode " << m;
            }
        }
    }
}

TEST(Bc7EncodeDriver, OutputIsTheSameOnOneAndEightThreads) {
    // Heights of 300 and 520 give 75 and 130 block rows, enough for the work to be split at 8
    // threads.
    const Picture pictures[] = {qv::test::noise(100, 300, 3, true), qv::test::gradient(64, 520, false)};
    for (const Picture& p : pictures)
        for (TextureCompression mode : kSettings) {
            CompressedImage one, eight;
            {
                HostScope host(1);
                one = encode(p, mode);
            }
            {
                HostScope host(8);
                uint32_t queued = 0;
                eight = encode(p, mode, &queued);
                // Without a queued job both runs would have been single-threaded and the
                // comparison would prove nothing.
                EXPECT_GT(queued, 0u);
            }
            EXPECT_EQ(one.blocks, eight.blocks);
        }
}

TEST(Bc7EncodeDriver, TexcompEnabledNeedsTheConfigurationAndTheFormat) {
    ImageServices& services = imageServices();
    const auto savedSupport = services.rendererSupportsFormat;
    const UIConfig* savedConfig = threadUIConfig();
    UIConfig config;
    setThreadUIConfig(&config);
    // Static, because the callback below captures nothing and could not read an ordinary local.
    static bool sBc7 = false;
    services.rendererSupportsFormat = [](uint32_t f) { return f == 4 && sBc7; };
    struct Case {
        uint8_t configured;
        bool bc7;
        TextureCompression want;
    };
    const Case cases[] = {{0, true, TextureCompression::None},
                          {3, false, TextureCompression::None},
                          {3, true, TextureCompression::Best},
                          {1, true, TextureCompression::Fast}};
    for (const Case& c : cases) {
        // The thread's configuration is held by pointer, so changing config here is enough to set
        // up the next case.
        config.textureCompression = c.configured;
        sBc7 = c.bc7;
        EXPECT_EQ(texcompEnabled(), c.want) << int(c.configured) << " " << c.bc7;
    }
    // The services and the thread's configuration outlive this test, and config is a local, so
    // both are put back before it goes out of scope. The checks above use EXPECT because an ASSERT
    // would return early and skip this.
    services.rendererSupportsFormat = savedSupport;
    setThreadUIConfig(savedConfig);
}

// ---- Block encoding ------------------------------------------------------

void solidBlock(uint8_t block[64], uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (int i = 0; i < 16; ++i) {
        block[4 * i] = r;
        block[4 * i + 1] = g;
        block[4 * i + 2] = b;
        block[4 * i + 3] = a;
    }
}

// The first value limits the partition search, where anything below 2 means partition 0 without a
// search. The second turns on the refinement that sets Normal apart from Fast.
EncodeSettings settingsOf(TextureCompression mode) {
    if (mode == TextureCompression::Fast) return {0, false};
    if (mode == TextureCompression::Best) return {64, true};
    return {0, true};
}

TEST(Bc7EncodeBlock, OpaqueSingleColours) {
    // Tests that call the block encoder or the fitter directly build the tables first; the driver
    // tests above go through encodeBC7 and don't.
    buildBc7Tables();
    struct Case {
        uint8_t r, g, b;
    };
    // In mode 6 an endpoint is seven bits per channel plus one low bit shared by all four. Alpha
    // 255 needs that bit set, so odd channels come out exact: 201 is 100 * 2 + 1.
    const Case odd[] = {{1, 3, 5}, {255, 255, 255}, {127, 33, 201}};
    for (const Case& c : odd)
        for (TextureCompression mode : kSettings) {
            uint8_t block[64], out[16], back[64];
            solidBlock(block, c.r, c.g, c.b, 255);
            encodeOpaqueBlock(block, settingsOf(mode), out);
            EXPECT_EQ(modeOf(out), 6u);
            decodeBc7Block(out, back, 16);
            EXPECT_EQ(std::memcmp(back, block, 64), 0) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        }
    // Other parities: mode 6 only at Fast and Normal; alpha stays 255.
    const Case mixed[] = {{0, 0, 0}, {254, 254, 254}, {2, 3, 200}};
    for (const Case& c : mixed)
        for (TextureCompression mode : kSettings) {
            uint8_t block[64], out[16], back[64];
            solidBlock(block, c.r, c.g, c.b, 255);
            encodeOpaqueBlock(block, settingsOf(mode), out);
            if (mode != TextureCompression::Best) {
                EXPECT_EQ(modeOf(out), 6u);
            }
            EXPECT_TRUE(modeOf(out) == 6 || modeOf(out) == 1);
            decodeBc7Block(out, back, 16);
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(back[4 * i + 3], 255);
                // With the shared low bit set an endpoint can't be even, so 0 may come back as 1
                // and 254 as 253 or 255.
                for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(back[4 * i + ch], block[4 * i + ch], 1);
            }
        }
}

TEST(Bc7EncodeBlock, FastAndNormalCodeOpaqueBlocksInMode6) {
    buildBc7Tables();
    // A picture 4 pixels wide holds one block per block row, here 64 of them, and fast and normal
    // settings must choose mode 6 for each.
    const Picture p = qv::test::noise(4, 4 * 64, 11, false);
    for (TextureCompression mode : {TextureCompression::Fast, TextureCompression::Normal}) {
        const CompressedImage c = encode(p, mode);
        for (size_t b = 0; b < c.blocks.size(); b += 16) EXPECT_EQ(modeOf(&c.blocks[b]), 6u);
    }
    // Best uses mode 1 somewhere on hard two-colour edges.
    Picture edges{4, 4 * 16, std::vector<uint8_t>(4 * 64 * 4)};
    for (uint32_t y = 0; y < edges.height; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            // Block n is drawn in the shape of partition n, for 0 to 15. Bit i of the mask gives
            // the side of pixel i, counted row by row: x = 2, y = 5 reads bit 6 of partition 1.
            const bool side = (kPartitions2[y / 4] >> ((y % 4) * 4 + x)) & 1;
            std::memcpy(edges.at(x, y), side ? "\x10\xe0\x30\xff" : "\xf0\x20\xa0\xff", 4);
        }
    const CompressedImage best = encode(edges, TextureCompression::Best);
    int mode1 = 0;
    for (size_t b = 0; b < best.blocks.size(); b += 16) mode1 += modeOf(&best.blocks[b]) == 1;
    EXPECT_GT(mode1, 8);
}

TEST(Bc7EncodeBlock, EqualAlphasCostNothingInMode5) {
    buildBc7Tables();
    uint8_t block[64];
    const Picture p = qv::test::noise(4, 4, 5, false);
    std::memcpy(block, p.rgba.data(), 64);
    // Mode 5 codes alpha apart from colour, with its own endpoints and indices. One alpha value
    // for the whole block is therefore exact and should add no error.
    for (int i = 0; i < 16; ++i) block[4 * i + 3] = 128;
    BlockChoice choice;
    const EncodeSettings settings{0, true};
    const uint64_t error = encodeMode5(block, settings, 128, 128, choice);
    // The same colour fit is run on its own, without alpha, to give the error that encodeMode5
    // should report.
    const FitParams params = fitParamsFor(5, false, block, 16);
    FitResult colour;
    EXPECT_EQ(error, fitSubset(params, colour, settings));
    EXPECT_EQ(choice.lo[0][3], 128);
    EXPECT_EQ(choice.hi[0][3], 128);
    for (uint8_t index : choice.alphaIndices) EXPECT_EQ(index, 0);
}

TEST(Bc7EncodeBlock, PartitionSearchStopsAndFilters) {
    buildBc7Tables();
    // Blue above, two greys alternating below: partition 13 splits it
    // exactly (error 0 at position 1), partition 0 does not, and nothing
    // after position 1 is tried.
    uint8_t block[64];
    for (int i = 0; i < 16; ++i)
        std::memcpy(block + 4 * i,
                    i < 8   ? "\x00\x00\xf0\xff"
                    : i % 2 ? "\x10\x10\x10\xff"
                            : "\xf0\xf0\xf0\xff",
                    4);
    uint64_t tried = 0;
    EXPECT_EQ(estimatePartition(block, {64, true}, 1, &tried), 13u);
    // The mask is indexed by partition number, not by position in the search, so the first two
    // positions show up as bits 0 and 13.
    EXPECT_EQ(tried, (uint64_t(1) << 0) | (uint64_t(1) << 13));
    // A block best split by partition 0 among the first 14: the filter
    // skips 9, 12, 18, 19, 20, 30 and 34, and the skip of 34 ends it.
    for (int i = 0; i < 16; ++i) {
        // The two sides are far apart, with red from 20 to 35 against 200 to 215, and each changes
        // smoothly within itself. That makes partition 0 a far better split than its rivals.
        const bool side = (kPartitions2[0] >> i) & 1;
        block[4 * i] = uint8_t(side ? 200 + i : 20 + i);
        block[4 * i + 1] = uint8_t(side ? 30 + 3 * i : 220 - 2 * i);
        block[4 * i + 2] = uint8_t(100 + 7 * i);
        block[4 * i + 3] = 255;
    }
    tried = 0;
    const uint32_t best = estimatePartition(block, {64, true}, 1, &tried);
    // Which partitions are skipped depends on the best one found so far, so the checks below mean
    // nothing unless it is 0.
    ASSERT_EQ(best, 0u);
    for (uint32_t skipped : {9, 12, 18, 19, 20, 30, 34}) EXPECT_FALSE((tried >> skipped) & 1) << skipped;
    // Here k is a position in the search order and has to be turned into a partition number before
    // it can index the mask.
    for (uint32_t k = 35; k < 64; ++k) EXPECT_FALSE((tried >> kPartitionSearchOrder[k]) & 1) << k;
    for (uint32_t kept : {5, 25, 33, 8, 4}) EXPECT_TRUE((tried >> kept) & 1) << kept;
    // Below a limit of 2 the answer is partition 0 without a search.
    tried = 0;
    EXPECT_EQ(estimatePartition(block, {0, true}, 7, &tried), 0u);
    EXPECT_EQ(tried, 0u);
}

TEST(Bc7EncodeBlock, PackingFlipsSubsetsWhoseAnchorHasTheTopBitSet) {
    // The same choice with and without flipped subsets decodes the same,
    // and packing never leaves an anchor's top bit set (the decoder would
    // read every later index shifted otherwise).
    std::mt19937 random(99);
    for (uint32_t mode : {1u, 5u, 6u, 7u})
        for (int n = 0; n < 50; ++n) {
            BlockChoice c;
            c.mode = mode;
            // Only modes 1 and 7 split the block in two, with 64 partitions to choose from; the
            // others keep partition 0.
            c.partition = (mode == 1 || mode == 7) ? random() % 64 : 0;
            // Endpoints must fit their fields: 6 bits of colour in mode 1, 5 in mode 7, and 7 in
            // modes 5 and 6. Mode 5 alone has 8 bits of alpha.
            const uint32_t colorMax = mode == 1 ? 63 : mode == 7 ? 31 : 127;
            const uint32_t alphaMax = mode == 5 ? 255 : mode == 7 ? 31 : 127;
            for (int s = 0; s < 2; ++s) {
                for (int ch = 0; ch < 4; ++ch) {
                    c.lo[s][ch] = uint8_t(random() % ((ch == 3 ? alphaMax : colorMax) + 1));
                    c.hi[s][ch] = uint8_t(random() % ((ch == 3 ? alphaMax : colorMax) + 1));
                }
                c.pbits[s][0] = random() & 1;
                // In mode 1 both ends of a subset share one p-bit, kept in slot 0. The mirror
                // below leaves it in place for the same reason.
                c.pbits[s][1] = mode == 1 ? 0 : random() & 1;
            }
            const uint32_t weights = mode == 1 ? 8 : mode == 6 ? 16 : 4;
            for (int i = 0; i < 16; ++i) {
                c.colorIndices[i] = uint8_t(random() % weights);
                c.alphaIndices[i] = uint8_t(random() % 4);
            }
            // The mirror image: every index inverted, every subset's ends
            // (and per-endpoint p-bits) swapped.
            BlockChoice m = c;
            for (int i = 0; i < 16; ++i) {
                // The interpolation weights are symmetric, so index 2 of 8 with the ends swapped
                // gives the same colour as index 5 without. Inverting also flips the top bit, so
                // for each anchor exactly one of c and m has it set, and packing has to flip that
                // one.
                m.colorIndices[i] = uint8_t(weights - 1 - c.colorIndices[i]);
                m.alphaIndices[i] = uint8_t(3 - c.alphaIndices[i]);
            }
            for (int s = 0; s < 2; ++s) {
                for (int ch = 0; ch < 4; ++ch) std::swap(m.lo[s][ch], m.hi[s][ch]);
                if (mode != 1) std::swap(m.pbits[s][0], m.pbits[s][1]);
            }
            uint8_t a[16], b[16], pa[64], pb[64];
            packBc7Block(c, a);
            packBc7Block(m, b);
            EXPECT_EQ(modeOf(a), mode);
            decodeBc7Block(a, pa, 16);
            decodeBc7Block(b, pb, 16);
            EXPECT_EQ(std::memcmp(pa, pb, 64), 0) << "mode " << mode << " case " << n;
        }
}

// ---- Subset fitting ------------------------------------------------------

TEST(Bc7Fit, OnePixelOfMode1UsesTheSingleColourTable) {
    buildBc7Tables();
    const uint8_t pixel[4] = {37, 128, 250, 255};
    const FitParams params = fitParamsFor(1, false, pixel, 1);
    FitResult fit;
    const uint64_t error = fitSubset(params, fit, {64, true});
    // A single pixel could be hit with many index and endpoint pairs; the single-colour table
    // works with index 2, so this shows the table was used.
    EXPECT_EQ(fit.indices[0], 2);
    FitResult table;
    uint8_t indices[16];
    EXPECT_EQ(error, fitMode1SolidColor(params, table, pixel, indices));
    // Three bytes are compared because mode 1 stores no alpha.
    EXPECT_EQ(std::memcmp(fit.lo, table.lo, 3), 0);
    EXPECT_EQ(std::memcmp(fit.hi, table.hi, 3), 0);
}

TEST(Bc7Fit, Mode6QuantisesTheEndsOfTheRange) {
    buildBc7Tables();
    EXPECT_EQ(widenEndpoint(6, 127, 0), 254);
    EXPECT_EQ(widenEndpoint(6, 127, 1), 255);
    EXPECT_EQ(widenEndpoint(6, 0, 0), 0);
    EXPECT_EQ(widenEndpoint(6, 0, 1), 1);
    // A transparent fit of pure white and black: 1.0 and 0.0 exactly.
    uint8_t pixels[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    const FitParams params = fitParamsFor(6, true, pixels, 2);
    FitResult fit;
    const float zero[4] = {0, 0, 0, 0}, one[4] = {1, 1, 1, 1};
    // Black with alpha 0 needs low bit 0, and white with alpha 255 needs low bit 1. Each end must
    // pick its own bit for the error to be 0.
    EXPECT_EQ(quantizeEndpoints(params, zero, one, fit), 0u);
    EXPECT_EQ(fit.pLo, 0u);
    EXPECT_EQ(fit.pHi, 1u);
    EXPECT_EQ(fit.hi[3], 127);
    // An opaque fit keeps p-bit 1 on both ends: alpha 255, never 254.
    const FitParams opaqueParams = fitParamsFor(6, false, pixels, 2);
    FitResult opaque;
    // Grey alone would allow either low bit, so this shows that alpha decides it in an opaque fit.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1}, white[4] = {1, 1, 1, 1};
    quantizeEndpoints(opaqueParams, grey, white, opaque);
    EXPECT_EQ(opaque.pLo, 1u);
    EXPECT_EQ(opaque.pHi, 1u);
    EXPECT_EQ(widenEndpoint(6, opaque.lo[3], opaque.pLo), 255);
}

TEST(Bc7Fit, IdenticalPixelsLandOnTheMean) {
    buildBc7Tables();
    uint8_t pixels[64];
    // All four channels are odd, so one low bit of 1 suits them all: 101 is 50 * 2 + 1 and 99 is
    // 49 * 2 + 1. An error of 0 without alpha also shows that the 99 isn't counted there.
    solidBlock(pixels, 101, 51, 201, 99);
    for (bool alpha : {false, true}) {
        const FitParams params = fitParamsFor(6, alpha, pixels, 16);
        FitResult fit;
        EXPECT_EQ(fitSubset(params, fit, {0, false}), 0u) << alpha;
        EXPECT_EQ(widenEndpoint(6, fit.lo[0], fit.pLo), 101);
        EXPECT_EQ(widenEndpoint(6, fit.hi[2], fit.pHi), 201);
    }
}

TEST(Bc7Fit, LeastSquaresRefinesBeyondTheAxisFit) {
    // Over many noisy blocks Normal's refinement never loses to Fast and
    // wins somewhere; Fast's steps after the axis fit still run for mode 1.
    buildBc7Tables();
    const Picture p = qv::test::noise(4, 4 * 40, 21, false);
    uint64_t fastTotal = 0, normalTotal = 0;
    for (int b = 0; b < 40; ++b) {
        // At a width of 4 a row is 16 bytes, so each block's 64 bytes lie together and can be
        // passed without gathering.
        const FitParams params = fitParamsFor(6, false, &p.rgba[size_t(b) * 64], 16);
        FitResult fast, normal;
        fastTotal += fitSubset(params, fast, {0, false});
        const uint64_t n = fitSubset(params, normal, {0, true});
        // The refinement may only keep a result that is no worse, so this holds for each block and
        // not just for the total.
        EXPECT_LE(n, fast.error);
        normalTotal += n;
    }
    EXPECT_LT(normalTotal, fastTotal);
}

// ---- Round trips ---------------------------------------------------------

TEST(Bc7EncodeRoundTrip, OpaquePicturesStayOpaque) {
    for (const Picture& p : testPictures()) {
        if (qv::test::hasTransparency(p)) continue;
        for (TextureCompression mode : kSettings) {
            const std::vector<uint8_t> back = qv::test::decodeCropped(encode(p, mode), p.width, p.height);
            for (size_t i = 3; i < back.size(); i += 4) ASSERT_EQ(back[i], 255) << p.width << "x" << p.height;
        }
    }
    // Opaque (254, 254, 254) at Fast: within 1, alpha 255.
    Picture grey{4, 4, std::vector<uint8_t>(64, 254)};
    // Only alpha is raised to 255. It forces the low bit to 1, so the 254s can't be endpoints and
    // get a tolerance of 1, while alpha gets none.
    for (size_t i = 3; i < 64; i += 4) grey.rgba[i] = 255;
    const std::vector<uint8_t> back = qv::test::decodeCropped(encode(grey, TextureCompression::Fast), 4, 4);
    for (size_t i = 0; i < 64; ++i) EXPECT_NEAR(back[i], i % 4 == 3 ? 255 : 254, i % 4 == 3 ? 0 : 1);
}

TEST(Bc7EncodeRoundTrip, QualityFloorsAndOrder) {
    for (const Picture& p : testPictures()) {
        const bool alpha = qv::test::hasTransparency(p);
        CompressedImage encoded[3];
        for (int m = 0; m < 3; ++m) {
            // The index follows kSettings, so 0 is Fast, 1 Normal and 2 Best; the comparisons
            // below rely on that order.
            encoded[m] = encode(p, kSettings[m]);
            const double db =
                qv::test::psnr(p.rgba, qv::test::decodeCropped(encoded[m], p.width, p.height), alpha);
            // Pictures are told apart by width: 256 for the large gradients and 64 for the noise.
            if (p.width == 256) {
                EXPECT_GE(db, 42.0) << "gradient alpha " << alpha << " setting " << m;
            }
            // Noise is beyond any block coder; its floor is Mesa's (the GL test).
            if (p.width != 64) {
                EXPECT_GE(db, 22.0) << p.width << "x" << p.height << " setting " << m;
            }
        }
        // The encoder weighs all 16 pixels of a padded block, but the cropped picture shows only
        // some, so the order need not hold there. Of the test pictures, the opaque 256 x 256
        // gradient and the opaque noise remain.
        if (alpha || p.width % 4 || p.height % 4) continue;
        // Per block: Best <= Normal <= Fast.
        std::vector<uint8_t> back[3];
        for (int m = 0; m < 3; ++m) back[m] = qv::test::decodeCropped(encoded[m], p.width, p.height);
        for (uint32_t by = 0; by < p.height / 4; ++by)
            for (uint32_t bx = 0; bx < p.width / 4; ++bx) {
                uint64_t e[3] = {};
                for (int m = 0; m < 3; ++m)
                    for (uint32_t y = 0; y < 4; ++y)
                        for (uint32_t x = 0; x < 4; ++x)
                            for (int ch = 0; ch < 3; ++ch) {
                                // The byte offset of one channel in the whole picture. At width
                                // 64, block (2, 1) with x = 1, y = 3 is pixel (9, 7), at (7 * 64 +
                                // 9) * 4 = 1828 plus ch.
                                const size_t at = ((size_t(by) * 4 + y) * p.width + bx * 4 + x) * 4 + ch;
                                const int d = int(p.rgba[at]) - int(back[m][at]);
                                e[m] += uint64_t(d * d);
                            }
                ASSERT_LE(e[2], e[1]) << bx << "," << by;
                ASSERT_LE(e[1], e[0]) << bx << "," << by;
            }
    }
}

} // namespace
} // namespace qv::texcomp
