#include <gtest/gtest.h>

#include <vector>

#include "ui/css/id_hash_map.h"

using namespace qv::css;

namespace {

// The inverse of the 32-bit finaliser: the key whose hash is h.
uint32_t keyWithHash(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7ed1b41du;
    h ^= (h >> 13) ^ (h >> 26);
    h *= 0xa5cb9243u;
    h ^= h >> 16;
    return h;
}

using Map32 = IdHashMap<uint32_t, uint8_t>;

} // namespace

TEST(IdHashMap, NewMapsAndLoadLimit) {
    Map32 small;
    IdHashMap<uint64_t, uint8_t> wide;
    EXPECT_EQ(small.capacity(), 256u);
    EXPECT_EQ(wide.capacity(), 64u);
    for (uint32_t i = 0; i < 192; ++i) ASSERT_TRUE(small.insert(i * 7 + 1, uint8_t(i)));
    EXPECT_EQ(small.capacity(), 256u);
    ASSERT_TRUE(small.insert(5000, 1));
    EXPECT_EQ(small.capacity(), 512u);
    EXPECT_EQ(small.count(), 193u);
    for (uint32_t i = 0; i < 192; ++i) ASSERT_EQ(small.findValue(i * 7 + 1), uint8_t(i));
}

TEST(IdHashMap, EmptyKeyDuplicatesAndAbsentMarkers) {
    Map32 m;
    EXPECT_FALSE(m.insert(0xFFFFFFFFu, 1));
    EXPECT_EQ(m.find(0xFFFFFFFFu), -1);
    EXPECT_EQ(m.count(), 0u);
    EXPECT_TRUE(m.insert(42, 1));
    EXPECT_FALSE(m.insert(42, 2));
    EXPECT_EQ(m.findValue(42), 1);
    EXPECT_EQ(m.findValue(43), 0xFF);
    IdHashMap<uint32_t, int32_t> signedValues;
    EXPECT_EQ(signedValues.findValue(1), -1);
    IdHashMap<uint64_t, uint16_t> wide;
    EXPECT_EQ(wide.findValue(1), 0xFFFF);
    EXPECT_FALSE(wide.insert(~uint64_t(0), 3));
}

TEST(IdHashMap, ClearKeepsCapacity) {
    Map32 m;
    for (uint32_t i = 0; i < 1000; ++i) m.insert(i, 1);
    const uint64_t cap = m.capacity();
    EXPECT_GT(cap, 256u);
    m.clear();
    EXPECT_EQ(m.count(), 0u);
    EXPECT_EQ(m.capacity(), cap);
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(m.find(i), -1);
}

TEST(IdHashMap, GrowthKeepsEveryEntry) {
    IdHashMap<uint64_t, uint16_t> m;
    for (uint64_t i = 0; i < 5000; ++i) ASSERT_TRUE(m.insert(i * 0x9E3779B97F4A7C15ull, uint16_t(i)));
    EXPECT_EQ(m.count(), 5000u);
    for (uint64_t i = 0; i < 5000; ++i) ASSERT_EQ(m.findValue(i * 0x9E3779B97F4A7C15ull), uint16_t(i));
}

TEST(IdHashMap, StopsGrowingAtTheMaximumAndRefusesWhenFull) {
    Map32 m;
    m.grow(Map32::kMaxSlots);
    ASSERT_EQ(m.capacity(), 8388608u);
    // One key per start slot, so the fill probes nothing.
    for (uint32_t s = 0; s < 8388608u; ++s) ASSERT_TRUE(m.insert(keyWithHash(s), 1));
    EXPECT_EQ(m.capacity(), 8388608u);
    EXPECT_FALSE(m.insert(keyWithHash(8388608u), 1));
    EXPECT_EQ(m.count(), 8388608u);
}

TEST(IdHashMap, EraseShiftsARunBack) {
    Map32 m;
    // Three keys with start slot 10.
    const uint32_t k[3] = {keyWithHash(10), keyWithHash(10 + 256), keyWithHash(10 + 512)};
    for (uint32_t key : k) ASSERT_TRUE(m.insert(key, uint8_t(key & 0x7F)));
    ASSERT_EQ(m.find(k[0]), 10);
    ASSERT_EQ(m.find(k[2]), 12);
    m.erase(10);
    EXPECT_EQ(m.find(k[1]), 10);
    EXPECT_EQ(m.find(k[2]), 11);
    EXPECT_EQ(m.keyAt(12), Map32::kEmptyKey);
    EXPECT_EQ(m.findValue(k[2]), uint8_t(k[2] & 0x7F));
    EXPECT_EQ(m.count(), 2u);
}

TEST(IdHashMap, EraseAcrossTheWrap) {
    Map32 m;
    const uint32_t last = keyWithHash(255), wrapped = keyWithHash(255 + 256), zero = keyWithHash(0);
    ASSERT_TRUE(m.insert(last, 1));
    ASSERT_TRUE(m.insert(wrapped, 2));
    ASSERT_TRUE(m.insert(zero, 3)); // start slot 0, pushed to 1
    ASSERT_EQ(m.find(wrapped), 0);
    ASSERT_EQ(m.find(zero), 1);
    m.erase(255);
    EXPECT_EQ(m.find(wrapped), 255);
    EXPECT_EQ(m.find(zero), 0);
    EXPECT_EQ(m.findValue(zero), 3);
    EXPECT_EQ(m.keyAt(1), Map32::kEmptyKey);
}
