#pragma once
// {}-style formatting (the fmt library's syntax) into jx::ImmutableString and
// StringBuilder, and formatters so strings and views can be arguments.
#include <fmt/format.h>

#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "base/immutable_string.h"
#include "base/string_builder.h"

template <> struct fmt::formatter<jx::StringView> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext> auto format(jx::StringView v, FormatContext& ctx) const {
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(v.data(), v.length()), ctx);
    }
};

template <> struct fmt::formatter<jx::ImmutableString> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext> auto format(const jx::ImmutableString& s, FormatContext& ctx) const {
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(s.data(), s.length()), ctx);
    }
};

namespace jx {

// Formats twice: once to learn the exact length, once into a block of
// exactly that length, so the result costs one allocation. An empty result
// is the empty form.
template <typename... Args>
ImmutableString formatImmutable(fmt::format_string<Args...> format, Args&&... args) {
    const size_t n = fmt::formatted_size(format, std::forward<Args>(args)...);
    if (n == 0) return ImmutableString();
    char* chars = nullptr;
    ImmutableString result = ImmutableString::withLength(n, &chars);
    fmt::format_to_n(chars, n, format, std::forward<Args>(args)...);
    return result;
}

// Appends {}-style formatted text to a builder.
template <typename... Args>
void appendFormat(StringBuilder& builder, fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer buffer;
    fmt::format_to(std::back_inserter(buffer), format, std::forward<Args>(args)...);
    builder.append(buffer.data(), buffer.size());
}

} // namespace jx
