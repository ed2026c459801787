#pragma once
// The VST3 base ABI on Linux: result codes, 16-byte ids, the root interface
// and the 16-bit strings. Declared from the published interface description;
// the layout is the Itanium C++ ABI of an abstract class (one vtable pointer,
// the methods in their published order, no virtual destructor).

#include <cstdint>
#include <cstring>

namespace vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using TChar = char16_t;
using String128 = TChar[128];
using FIDString = const char*;
using CString = const char*;
using TUID = char[16];

// Non-COM result values (Linux and macOS).
enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = 0,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// A 16-byte id from its four 32-bit words, each most significant byte first.
struct Uid {
    uint8_t bytes[16];
};

constexpr Uid makeUid(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Uid u{};
    const uint32_t w[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) u.bytes[i * 4 + k] = static_cast<uint8_t>(w[i] >> (24 - 8 * k));
    return u;
}

inline bool sameUid(const void* id, const Uid& u) {
    return id != nullptr && std::memcmp(id, u.bytes, 16) == 0;
}

class FUnknown {
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};

inline constexpr Uid kFUnknownIid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

static_assert(sizeof(FUnknown) == sizeof(void*));
static_assert(sizeof(String128) == 256);

} // namespace vst3
