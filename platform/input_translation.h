#pragma once
// Platform key codes and modifier words to the framework's.
#include <cstddef>
#include <cstdint>

namespace qv::platform {

constexpr int32_t kLastPlatformKey = 108;

// Platform key code (0..108) to framework key code; 0 for no key.
int32_t mapPlatformKey(int32_t key);
// Left/right platform modifier bits to framework Ctrl 0x1, Shift 0x2,
// Alt 0x4, Super 0x8.
int32_t mapModifiers(int32_t platformModifiers);
// Whether a code point may be posted as character input.
bool isPostableCharacter(uint32_t codePoint);
// Decodes UTF-8 text: complete sequences become code points, every byte
// that does not start one is skipped alone. Calls fn(codePoint).
template <typename Fn> void decodeTextInput(const char* text, size_t length, Fn&& fn) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    while (text && i < length) {
        uint8_t b = p[i];
        size_t left = length - i;
        if (b < 0x80) {
            fn(uint32_t(b));
            i += 1;
        } else if ((b & 0xE0) == 0xC0 && left >= 2) {
            fn((uint32_t(b & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && left >= 3) {
            fn((uint32_t(b & 0x0F) << 12) | (uint32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else if ((b & 0xF8) == 0xF0 && left >= 4) {
            fn((uint32_t(b & 0x07) << 18) | (uint32_t(p[i + 1] & 0x3F) << 12) |
               (uint32_t(p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F));
            i += 4;
        } else {
            i += 1;
        }
    }
}

} // namespace qv::platform
