/*
 * Turns command text into words, options, numbers and key codes, and turns reply text into JSON.
 * Words and option values are views into the caller's text, so they last only as long as that text
 * does. Text that does not parse gives a default such as 0, button 1 or no modifier bits instead
 * of an error, so a caller that must tell "0" from nonsense has to look at the word itself. Letter
 * case is folded for ASCII only, and no result depends on the locale.
 */
#include "devtools/gui_driver/command_language.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace qv {

namespace {

// Bytes outside A to Z, those of UTF-8 sequences included, pass unchanged, so non-ASCII text has
// to match byte for byte.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

struct KeyName {
    const char* name;
    int32_t code;
};

// Letters, digits and function keys are computed elsewhere and are not listed. A key that also has
// a one-character form must keep the same code in oneCharacterKey: "comma" and ',' are both 32.
constexpr KeyName kKeyNames[] = {
    {"esc", 10},          {"escape", 10},    {"enter", 11},  {"return", 11}, {"tab", 12},
    {"space", 13},        {"backspace", 14}, {"up", 15},     {"down", 16},   {"left", 17},
    {"right", 18},        {"insert", 19},    {"delete", 20}, {"home", 21},   {"end", 22},
    {"pageup", 23},       {"pagedown", 24},  {"plus", 26},   {"minus", 27},  {"leftbracket", 28},
    {"rightbracket", 29}, {"semicolon", 30}, {"quote", 31},  {"comma", 32},  {"period", 33},
    {"slash", 34},        {"backslash", 35}, {"tilde", 36},
};

// Both cases of a letter give one code, so "c" and "C" are 71; shift is not implied. Digits take
// 59 to 68. The result 0 means no key, so no real key may use it.
int32_t oneCharacterKey(char c) {
    if (c >= 'a' && c <= 'z') return 69 + (c - 'a');
    if (c >= 'A' && c <= 'Z') return 69 + (c - 'A');
    if (c >= '0' && c <= '9') return 59 + (c - '0');
    switch (c) {
    case ' ':
        return 13;
    case '+':
        return 26;
    case '-':
        return 27;
    case '[':
        return 28;
    case ']':
        return 29;
    case ';':
        return 30;
    case '\'':
        return 31;
    case ',':
        return 32;
    case '.':
        return 33;
    case '/':
        return 34;
    case '\\':
        return 35;
    case '~':
    case '`':
        return 36;
    default:
        return 0;
    }
}

// Length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0.
int utf8SequenceLength(const unsigned char* p, size_t left) {
    // Reads p[0] unchecked, so `left` must be at least 1.
    const unsigned char c = p[0];
    int length = 0;
    // These bounds apply to the second byte only. They are narrowed for four lead bytes: E0 and F0
    // to refuse overlong forms, ED to refuse surrogates, F4 to stay at or below U+10FFFF. C0 and
    // C1 could only start overlong forms and are refused as lead bytes.
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length test must stay first: it keeps p[1] from being read past the end of the text.
    if (size_t(length) > left || p[1] < low || p[1] > high) return 0;
    for (int i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return length;
}

} // namespace

int decodeUtf8(jx::StringView text, size_t at, uint32_t& codePoint) {
    codePoint = 0;
    if (at >= text.length()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data() + at);
    if (p[0] < 0x80) {
        codePoint = p[0];
        return 1;
    }
    const int length = utf8SequenceLength(p, text.length() - at);
    if (length == 0) return 0;
    // The shift leaves the payload bits of the lead byte: 5, 4 or 3 bits for lengths 2, 3 and 4.
    // For E2 82 AC, c starts as 2, becomes 0x82 and ends as 0x20AC.
    uint32_t c = p[0] & (0xFFu >> (length + 1));
    for (int i = 1; i < length; ++i) c = (c << 6) | (p[i] & 0x3Fu);
    codePoint = c;
    return length;
}

bool equalsIgnoreCase(jx::StringView a, jx::StringView b) {
    if (a.length() != b.length()) return false;
    for (size_t i = 0; i < a.length(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The blank after the word stays in `text`: "KEY_PRESS  a" gives "KEY_PRESS" and leaves "  a",
// whose blanks the next call skips.
jx::StringView nextWord(jx::StringView& text) {
    size_t i = 0;
    while (i < text.length() && isDriverBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.length() && !isDriverBlank(text[i])) ++i;
    const jx::StringView word(text.data() + start, i - start);
    text = jx::StringView(text.data() + i, text.length() - i);
    return word;
}

jx::StringView findOption(jx::StringView text, jx::StringView key, bool* found) {
    if (found) *found = false;
    size_t i = 0;
    const size_t n = text.length();
    while (true) {
        while (i < n && isDriverBlank(text[i])) ++i;
        if (i >= n) return {};
        const size_t keyStart = i;
        while (i < n && text[i] != '=' && !isDriverBlank(text[i])) ++i;
        // A plain word without '=' is no option and is passed over, so options may stand among
        // positional words.
        if (i >= n || text[i] != '=') {
            while (i < n && !isDriverBlank(text[i])) ++i;
            continue;
        }
        const jx::StringView wordKey(text.data() + keyStart, i - keyStart);
        ++i;
        size_t valueStart = i, valueEnd = i;
        // A quoted value is consumed whole even when its key is not the one wanted, so text inside
        // it is never taken for an option: in text="x=5" x=7 the value of x is 7.
        if (i < n && text[i] == '"') {
            valueStart = ++i;
            while (i < n && text[i] != '"') ++i;
            if (i >= n) return {};
            // The value ends before the closing quote and the scan goes on after it, so a key may
            // follow the quote without a blank.
            valueEnd = i++;
        } else {
            while (i < n && !isDriverBlank(text[i])) ++i;
            valueEnd = i;
        }
        if (equalsIgnoreCase(wordKey, key)) {
            if (found) *found = true;
            return jx::StringView(text.data() + valueStart, valueEnd - valueStart);
        }
    }
}

int64_t parseDriverInteger(jx::StringView word) {
    const size_t n = word.length() < 31 ? word.length() : 31;
    size_t i = 0;
    bool negative = false;
    if (i < n && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    uint64_t value = 0;
    // Reading stops at the first byte that is no digit: "12px" is 12, and a lone sign is 0.
    for (; i < n && word[i] >= '0' && word[i] <= '9'; ++i) {
        value = value * 10 + uint64_t(word[i] - '0');
        if (value > uint64_t(INT64_MAX)) value = uint64_t(INT64_MAX);
    }
    // The magnitude is never above INT64_MAX here, so the negation cannot overflow.
    return negative ? -int64_t(value) : int64_t(value);
}

float parseDriverReal(jx::StringView word) {
    // Decimal only, whatever the locale: [sign] digits [. digits] [e [sign]
    // digits], with at least one digit before the exponent. "inf", "nan" and
    // hexadecimal forms are no numbers (a "0x10" reads as its leading 0).
    const size_t n = word.length() < 31 ? word.length() : 31;
    const char* s = word.data();
    size_t i = 0;
    // The sign is handled apart because from_chars takes no leading '+'; it is given the text
    // after the sign.
    const bool negative = i < n && s[i] == '-';
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t start = i;
    size_t digits = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) ++digits;
    if (i < n && s[i] == '.')
        for (++i; i < n && s[i] >= '0' && s[i] <= '9'; ++i) ++digits;
    if (digits == 0) return 0.0f;
    bool smallExponent = false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        // j looks ahead, and i follows only when the exponent has a digit, so "2e" and "2e+" both
        // read as 2.
        size_t j = i + 1;
        const bool minus = j < n && s[j] == '-';
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && s[j] >= '0' && s[j] <= '9') {
            while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
            i = j;
            smallExponent = minus;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(s + start, s + i, value, std::chars_format::general);
    (void)end;
    // from_chars reports too large and too small with the same error; the exponent's sign tells
    // them apart. "1e999" becomes FLT_MAX and "1e-999" becomes 0.
    if (error == std::errc::result_out_of_range)
        value = smallExponent ? 0.0 : double(FLT_MAX);
    else if (error != std::errc())
        value = 0.0;
    // A value such as 1e300 fits a double but not a float, and converting it unclamped would be
    // undefined.
    value = std::clamp(value, -double(FLT_MAX), double(FLT_MAX));
    return float(negative ? -value : value);
}

int32_t parseKeyName(jx::StringView word) {
    if (word.length() == 1) {
        if (const int32_t code = oneCharacterKey(word[0])) return code;
    }
    for (const KeyName& key : kKeyNames)
        if (equalsIgnoreCase(word, key.name)) return key.code;
    // "f1" gives 37 and "F12" gives 48, while "f0", "f01" and "f13" name no key. The length limit
    // leaves two digits at most, so the number stays small.
    if (word.length() >= 2 && word.length() <= 3 && lower(word[0]) == 'f') {
        int number = 0;
        for (size_t i = 1; i < word.length(); ++i) {
            if (word[i] < '0' || word[i] > '9') return 0;
            number = number * 10 + (word[i] - '0');
        }
        if (word[1] != '0' && number >= 1 && number <= 12) return 36 + number;
    }
    return 0;
}

int32_t parseModifiers(jx::StringView word) {
    int32_t bits = 0;
    size_t start = 0;
    // The loop runs one step past the last character so that the end of the word closes the last
    // part. "ctrl+shift" gives 1 | 2 = 3; empty or unknown parts add no bits.
    for (size_t i = 0; i <= word.length(); ++i) {
        if (i < word.length() && word[i] != '+' && word[i] != '|') continue;
        const jx::StringView part(word.data() + start, i - start);
        if (equalsIgnoreCase(part, "ctrl"))
            bits |= 1;
        else if (equalsIgnoreCase(part, "shift"))
            bits |= 2;
        else if (equalsIgnoreCase(part, "alt"))
            bits |= 4;
        else if (equalsIgnoreCase(part, "super") || equalsIgnoreCase(part, "cmd") ||
                 equalsIgnoreCase(part, "meta"))
            bits |= 8;
        start = i + 1;
    }
    return bits;
}

int32_t parseButton(jx::StringView word) {
    if (equalsIgnoreCase(word, "middle")) return 2;
    if (equalsIgnoreCase(word, "right")) return 3;
    return 1;
}

void appendText(jx::ByteBuffer& out, jx::StringView text) {
    if (!text.empty()) out.append(text.data(), int64_t(text.length()));
}

void appendJsonString(jx::ByteBuffer& out, jx::StringView text, bool quoted) {
    if (quoted) out.append("\"", 1);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.length();
    // Bytes that need no escape are copied in runs, not one by one. For a"b the quote at index 1
    // flushes "a", appends its escape and sets run to 2; the "b" follows after the loop.
    size_t run = 0; // start of the bytes still to copy
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        const char* escape = nullptr;
        char unicode[8];
        int sequence = 1;
        switch (c) {
        case '"':
            escape = "\\\"";
            break;
        case '\\':
            escape = "\\\\";
            break;
        case 8:
            escape = "\\b";
            break;
        case 12:
            escape = "\\f";
            break;
        case 10:
            escape = "\\n";
            break;
        case 13:
            escape = "\\r";
            break;
        case 9:
            escape = "\\t";
            break;
        default:
            if (c < 32) {
                snprintf(unicode, sizeof unicode, "\\u%04x", unsigned(c));
                escape = unicode;
            } else if (c >= 0x80) {
                sequence = utf8SequenceLength(p + i, n - i);
                if (sequence == 0) escape = "\\ufffd";
            }
        }
        if (!escape) {
            i += size_t(sequence);
            continue;
        }
        if (i > run) out.append(p + run, int64_t(i - run));
        out.append(escape, int64_t(strlen(escape)));
        run = ++i;
    }
    if (n > run) out.append(p + run, int64_t(n - run));
    if (quoted) out.append("\"", 1);
}

} // namespace qv
