#pragma once
// 32-bit ids of texts: FNV-1a over the text's bytes, each byte sign-extended
// before the exclusive-or. Literal ids fold at compile time; run-time ids
// come from jx::ImmutableString values and string views.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/immutable_string.h"

namespace jx {

constexpr uint32_t kFnvOffsetBasis = 0x811c9dc5u;
constexpr uint32_t kFnvPrime = 16777619u;

// Continues the hash over `count` bytes from `start`; a count of 0 returns `start`.
constexpr uint32_t hashBytesFnv1a(const char* bytes, size_t count, uint32_t start) {
    uint32_t h = start;
    for (size_t i = 0; i < count; ++i) {
        h ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(bytes[i])));
        h *= kFnvPrime;
    }
    return h;
}

} // namespace jx

struct QVID {
    uint32_t value = 0;

    constexpr QVID() = default;
    constexpr explicit QVID(uint32_t v) : value(v) {}
    constexpr QVID(std::string_view text)
        : value(text.empty() ? 0u : jx::hashBytesFnv1a(text.data(), text.size(), jx::kFnvOffsetBasis)) {}
    constexpr QVID(const char* text) : QVID(std::string_view(text ? text : "")) {}
    constexpr QVID(jx::StringView text) : QVID(text.sv()) {}
    QVID(const jx::ImmutableString& text) : QVID(text.sv()) {}

    // Continues with `next` and then every byte of the NUL-terminated `rest`;
    // a `next` of 0 returns `start`.
    static constexpr uint32_t continueHash(char next, const char* rest, uint32_t start) {
        if (next == 0) return start;
        uint32_t h = jx::hashBytesFnv1a(&next, 1, start);
        if (rest)
            for (; *rest; ++rest) h = jx::hashBytesFnv1a(rest, 1, h);
        return h;
    }

    constexpr operator uint32_t() const { return value; }
    friend constexpr bool operator==(QVID a, QVID b) { return a.value == b.value; }
    friend constexpr auto operator<=>(QVID a, QVID b) { return a.value <=> b.value; }
};

static_assert(QVID("").value == 0);
static_assert(QVID("a").value == 0xe40c292cu);
