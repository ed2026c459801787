/*
 * Converts text between UTF-8 and UTF-16 by decoding the source and handing each resulting unit or
 * code point to a callback. For text that is not empty the decoder runs twice: the first pass only
 * counts the output, the second writes into storage of exactly that size. Both passes must
 * therefore emit the same sequence, or the second would write past the end.
 */
#include "base/utf16.h"

#include "base/text_functions.h"

namespace jx {

namespace {

// Calls emit(unit) for each UTF-16 unit of the UTF-8 text.
template <typename Emit> void decodeUtf8(StringView text, Emit&& emit) {
    const char* cursor = text.data();
    const char* end = cursor + text.length();
    while (cursor < end) {
        if (static_cast<unsigned char>(*cursor) < 0x80) {
            emit(static_cast<char16_t>(*cursor++));
            continue;
        }
        const char* before = cursor;
        uint32_t cp = utf8Decode(cursor, end);
        // The decoder did not move the cursor, so the byte is stepped over here; without that the
        // loop would never end.
        if (cursor == before) { // invalid byte
            emit(kReplacementChar);
            ++cursor;
        } else if (cp >= 0x10000) {
            // The 20 bits left after the subtraction are split over a surrogate pair: 0x1F600
            // leaves 0xF600, which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            emit(static_cast<char16_t>(0xD800 + (cp >> 10)));
            emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            emit(static_cast<char16_t>(cp));
        }
    }
}

// Calls emit(code point) for each code point of the UTF-16 text.
template <typename Emit> void decodeUtf16(std::u16string_view text, Emit&& emit) {
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = text[i];
        // A high surrogate pairs only with a low one directly after it; both are then consumed,
        // hence the extra step of i.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            emit(0x10000 + ((unit - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            emit(kReplacementChar);
        } else {
            emit(unit);
        }
    }
}

// Must agree with the number of bytes utf8Encode writes, because wideToUtf8 sizes its buffer from
// these sums.
size_t utf8Size(uint32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

} // namespace

std::u16string utf8ToWide(StringView text) {
    std::u16string result;
    utf8ToWideInto(text, result);
    return result;
}

bool utf8ToWideInto(StringView text, std::u16string& target) {
    target.clear();
    if (text.empty()) return true;
    size_t units = 0;
    decodeUtf8(text, [&](char16_t) { ++units; });
    target.resize(units);
    size_t i = 0;
    decodeUtf8(text, [&](char16_t u) { target[i++] = u; });
    return true;
}

ImmutableString wideToUtf8(std::u16string_view text) {
    if (text.empty()) return ImmutableString();
    size_t bytes = 0;
    decodeUtf16(text, [&](uint32_t cp) { bytes += utf8Size(cp); });
    char* out = nullptr;
    ImmutableString result = ImmutableString::withLength(bytes, &out);
    decodeUtf16(text, [&](uint32_t cp) { out += utf8Encode(cp, out); });
    return result;
}

ImmutableString wideToUtf8(const char16_t* text) {
    if (!text) return ImmutableString();
    return wideToUtf8(std::u16string_view(text));
}

bool wideToUtf8Into(const char16_t* text, ImmutableString& target) {
    if (!text || !*text) {
        target.clear();
        return true;
    }
    target = wideToUtf8(text);
    return !target.empty();
}

} // namespace jx
