#include "base/text_functions.h"

#include <cstring>

namespace jx {

bool equalsIgnoreCase(StringView a, StringView b) noexcept {
    if (a.length() != b.length()) return false;
    for (size_t i = 0; i < a.length(); ++i)
        if (asciiToLower(a[i]) != asciiToLower(b[i])) return false;
    return true;
}

const char* findIgnoreCase(const char* text, const char* needle) noexcept {
    if (!text || !needle || !*needle) return text;
    for (const char* start = text; *start; ++start) {
        const char* t = start;
        const char* n = needle;
        while (*t && *n && asciiToLower(*t) == asciiToLower(*n)) {
            ++t;
            ++n;
        }
        if (!*n) return start;
        if (!*t) return nullptr; // the rest of text is shorter than needle
    }
    return nullptr;
}

size_t cStringLength(const char* text) noexcept {
    return text ? std::strlen(text) : 0;
}

int cStringCompareN(const char* a, const char* b, size_t n) noexcept {
    return std::strncmp(a, b, n);
}

// Upper-case code points and their lower-case partners (upper + 32 in
// Latin-1). A-tilde, I-grave, Eth, O-grave, O-tilde, Y-acute and Thorn
// stay unmapped, as do their partners.
namespace {

bool latin1UpperMapped(uint32_t cp) {
    return (cp >= 192 && cp <= 194) || (cp >= 196 && cp <= 203) || (cp >= 205 && cp <= 207) || cp == 209 ||
           cp == 211 || cp == 212 || cp == 214 || (cp >= 216 && cp <= 220);
}

} // namespace

uint32_t codepointToLower(uint32_t cp) noexcept {
    if (latin1UpperMapped(cp)) return cp + 32;
    if (cp == 338) return 339;
    if (cp == 376) return 255;
    return cp;
}

uint32_t codepointToUpper(uint32_t cp) noexcept {
    if (cp >= 224 && latin1UpperMapped(cp - 32)) return cp - 32;
    if (cp == 339) return 338;
    if (cp == 255) return 376;
    return cp;
}

uint32_t utf8Decode(const char*& cursor, const char* end) noexcept {
    if (cursor >= end) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(cursor);
    const size_t available = static_cast<size_t>(end - cursor);
    const unsigned lead = p[0];
    if (lead < 0x80) {
        ++cursor;
        return lead;
    }
    size_t count;
    uint32_t value;
    uint32_t minimum;
    if (lead < 0xC0) return kInvalidCodepoint; // a continuation byte as lead
    if (lead < 0xE0) {
        count = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead < 0xF0) {
        count = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead < 0xF8) {
        count = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return kInvalidCodepoint;
    }
    if (available < count + 1) return kInvalidCodepoint;
    for (size_t i = 1; i <= count; ++i) {
        if ((p[i] & 0xC0) != 0x80) return kInvalidCodepoint;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < minimum) return kInvalidCodepoint;
    if (value >= 0xD800 && value <= 0xDFFF) return kInvalidCodepoint;
    if (value > 0x10FFFF) return kInvalidCodepoint;
    cursor += count + 1;
    return value;
}

uint32_t utf8Step(const char* text, int32_t& position, int32_t length) noexcept {
    if (position < 0 || position >= length) {
        ++position;
        return 0;
    }
    const char* cursor = text + position;
    uint32_t cp = utf8Decode(cursor, text + length);
    int32_t consumed = static_cast<int32_t>(cursor - (text + position));
    position += consumed > 0 ? consumed : 1;
    return cp;
}

size_t utf8Length(const char* text, size_t length) noexcept {
    if (!text) return 0;
    const char* cursor = text;
    const char* end = text + length;
    size_t count = 0;
    while (cursor < end) {
        const char* before = cursor;
        uint32_t cp = utf8Decode(cursor, end);
        if (cursor == before) {
            if (cp != kInvalidCodepoint) break; // unreachable: end handled by the loop
            ++cursor;
        } else if (cp == 0) {
            break; // a NUL byte ends the text
        }
        ++count;
    }
    return count;
}

int utf8Encode(uint32_t cp, char* out) noexcept {
    auto* o = reinterpret_cast<unsigned char*>(out);
    if (cp < 0x80) {
        o[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp > 0x10FFFF) cp = 0xFFFF;
    if (cp <= 0xFFFF) {
        o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

namespace {
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
} // namespace

void utf8StepBack(const char* text, int32_t& position) noexcept {
    if (position <= 0) return;
    --position;
    for (int i = 0; i < 3 && position > 0 && isContinuation(text[position]); ++i) --position;
}

void utf8Next(const char* text, int32_t& position, int32_t length) noexcept {
    if (position >= length) return;
    ++position;
    for (int i = 0; i < 3 && position < length && isContinuation(text[position]); ++i) ++position;
}

} // namespace jx
