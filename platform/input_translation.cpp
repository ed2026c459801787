/*
 * Translates key codes, modifier words and code points by fixed rules, keeping no state.
 */
#include "platform/input_translation.h"

namespace qv::platform {

int32_t mapPlatformKey(int32_t key) {
    if (key <= 0 || key > kLastPlatformKey) return 0;
    if (key <= 85) return key + 9;
    switch (key) {
    case 86:
        return 3;
    case 87:
        return 4;
    case 88:
        return 1;
    case 89:
        return 2;
    case 90:
        return 5;
    case 91:
        return 6;
    case 92:
        return 7;
    case 93:
        return 8;
    default:
        // Keys 94 to 108 become 95 to 109, following on from key 85, which gives 94.
        return key + 1;
    }
}

int32_t mapModifiers(int32_t m) {
    int32_t out = 0;
    if (m & 0x0C) out |= 0x1; // Ctrl
    if (m & 0x30) out |= 0x2; // Shift
    if (m & 0x03) out |= 0x4; // Alt
    if (m & 0xC0) out |= 0x8; // Super
    return out;
}

bool isPostableCharacter(uint32_t c) {
    // Refuses control codes, DEL and the private use area U+E000 to U+F8FF.
    return c >= 32 && c != 127 && !(c >= 0xE000 && c <= 0xF8FF);
}

} // namespace qv::platform
