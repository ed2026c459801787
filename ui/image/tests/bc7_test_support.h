#pragma once
// Builds BC7 blocks field by field in the format's bit order (lowest bit
// of byte 0 first), so tests can write known blocks by hand.
#include <array>
#include <cstdint>

namespace qv::test {

class Bc7Writer {
public:
    // Starts a block of the given mode: `mode` zero bits, then a one.
    explicit Bc7Writer(unsigned mode) { put(1u << mode, mode + 1); }
    Bc7Writer& put(uint64_t value, unsigned bits) {
        for (unsigned i = 0; i < bits; ++i, ++pos_)
            if ((value >> i) & 1) block_[pos_ / 8] |= uint8_t(1u << (pos_ % 8));
        return *this;
    }
    // The same value `count` times.
    Bc7Writer& repeat(uint32_t value, unsigned bits, unsigned count) {
        for (unsigned i = 0; i < count; ++i) put(value, bits);
        return *this;
    }
    unsigned position() const { return pos_; }
    const std::array<uint8_t, 16>& block() const { return block_; }

private:
    std::array<uint8_t, 16> block_{};
    unsigned pos_ = 0;
};

} // namespace qv::test
