/*
 * Converts text between UTF-8 and the fixed UTF-16 strings of VST3, one code point at a time. Each
 * direction reads a code point, puts U+FFFD in place of malformed input, and writes it only if it
 * fits whole with room for the terminator. Neither direction allocates or reports an error, so a
 * caller cannot tell that a text was cut or repaired.
 */
#include "vst3/text16.h"

#include <cstdint>

namespace qva {

namespace {

// Decodes one code point at p (not past end); answers the bytes taken.
size_t decodeUtf8(const unsigned char* p, const unsigned char* end, uint32_t& cp) {
    const unsigned char b = p[0];
    size_t n = 0;
    uint32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length. The check at the end uses it to
        // refuse overlong forms: C0 80 decodes to 0, which is below 0x80.
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    // Takes only the lead byte, so the bytes left are decoded by themselves: a text ending in E2
    // 82 gives two U+FFFD.
    if (static_cast<size_t>(end - p) < n) {
        cp = 0xFFFD;
        return 1;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            cp = 0xFFFD;
            // Stops before the offending byte, which may start a character of its own: E2 41 42
            // gives U+FFFD, A, B.
            return i;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    return n;
}

// Expects a code point up to 0x10FFFF and room for four bytes, and checks neither. U+20AC becomes
// E2 82 AC.
size_t encodeUtf8(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

} // namespace

void toString128(const char* utf8, char16_t* out) {
    size_t units = 0;
    if (utf8 != nullptr) {
        const auto* p = reinterpret_cast<const unsigned char*>(utf8);
        const unsigned char* end = p;
        while (*end) ++end;
        while (p < end) {
            uint32_t cp = 0;
            const size_t taken = decodeUtf8(p, end, cp);
            const size_t need = cp >= 0x10000 ? 2 : 1;
            if (units + need > 127) break;
            if (need == 2) {
                // U+1F600 leaves 0xF600 here; its upper ten bits give D83D and its lower ten DE00.
                cp -= 0x10000;
                out[units++] = static_cast<char16_t>(0xD800 | (cp >> 10));
                out[units++] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
            } else {
                out[units++] = static_cast<char16_t>(cp);
            }
            p += taken;
        }
    }
    out[units] = 0;
}

void fromString128(const char16_t* text, char* out, size_t size) {
    // Without room for even the terminator, nothing may be written.
    if (size == 0) return;
    size_t used = 0;
    if (text != nullptr) {
        size_t length = 0;
        while (length < 127 && text[length] != 0) ++length;
        for (size_t i = 0; i < length;) {
            uint32_t cp = text[i++];
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i++] - 0xDC00);
                else
                    cp = 0xFFFD;
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            char bytes[4];
            const size_t n = encodeUtf8(cp, bytes);
            // The extra 1 reserves the terminator: a size of 4 holds one three-byte character.
            if (used + n + 1 > size) break;
            for (size_t k = 0; k < n; ++k) out[used++] = bytes[k];
        }
    }
    out[used] = 0;
}

} // namespace qva
