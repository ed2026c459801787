/*
 * Splits style-sheet text into tokens on demand, with one token of lookahead. A table of character
 * classes lets next() pick a reader from the first byte, and each reader leaves the cursor just
 * past its token. Tokens are views into the caller's buffer, with escapes marked but not decoded,
 * so the buffer must outlive them. init() must run before peek() or consume(). Malformed strings
 * and urls do not stop the scan; they come out as tokens with the bad flag set, which consume()
 * counts.
 */
#include "ui/css/css_tokenizer.h"

#include <cfloat>
#include <cmath>

namespace qv::css {

namespace {

// kLookahead marks bytes whose meaning depends on what follows them; next() settles those case by
// case.
enum : uint8_t { kNameStart = 1, kName = 2, kDigit = 4, kLetter = 8, kLookahead = 16 };

constexpr auto kCharClass = [] {
    struct Table {
        uint8_t v[256] = {};
    } t;
    for (int c = 0; c < 256; ++c) {
        // Bytes from 0x80 up count as letters, so UTF-8 sequences pass through names whole without
        // being decoded. NUL is treated as a letter too.
        const bool letter =
            c == 0 || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || c >= 0x80;
        if (letter) t.v[c] = kNameStart | kName | kLetter;
        if (c >= '0' && c <= '9') t.v[c] = kName | kDigit;
    }
    // A minus may open a name, continue one, or begin a number, so it needs both the name bits and
    // the lookahead bit.
    t.v[uint8_t('-')] = kNameStart | kName | kLookahead;
    for (char c : {'"', '#', '\'', '+', '.', '@', '\\'}) t.v[uint8_t(c)] = kLookahead;
    return t;
}();

// The cast matters: where char is signed, a byte above 0x7F would index before the table.
uint8_t classOf(char c) {
    return kCharClass.v[uint8_t(c)];
}
bool isWhitespace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
bool isNewline(char c) {
    return c == '\n' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr double kPow10[32] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                               1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                               1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};

// 10 to the power n for 0 <= n <= 400, from the table and the high factors.
double power10(int64_t n) {
    double p = kPow10[n & 31];
    if (n & 32) p *= 1e32;
    if (n & 64) p *= 1e64;
    if (n & 128) p *= 1e128;
    if (n & 256) p *= 1e256;
    return p;
}

// Takes a mantissa without sign and keeps the result finite: too large becomes FLT_MAX, and
// anything below the smallest normal float becomes 0.
float scaleToFloat(double mantissa, int64_t exponent) {
    // Comes first so that 0e999 is 0 and not FLT_MAX.
    if (mantissa == 0) return 0.0f;
    // These two limits keep power10 within the range it is written for.
    if (exponent > 400) return FLT_MAX;
    if (exponent < -400) return 0.0f;
    const double v = exponent >= 0 ? mantissa * power10(exponent) : mantissa / power10(-exponent);
    if (v > double(FLT_MAX)) return FLT_MAX;
    if (v < 1.1754943508222875e-38) return 0.0f;
    return float(v);
}

CSSTokenType singleType(char c) {
    switch (c) {
    case ':':
        return CSSTokenType::Colon;
    case ';':
        return CSSTokenType::Semicolon;
    case ',':
        return CSSTokenType::Comma;
    case '.':
        return CSSTokenType::Dot;
    case '*':
        return CSSTokenType::Asterisk;
    case '>':
        return CSSTokenType::Greater;
    case '{':
        return CSSTokenType::LeftBrace;
    case '}':
        return CSSTokenType::RightBrace;
    case '(':
        return CSSTokenType::LeftParen;
    case ')':
        return CSSTokenType::RightParen;
    case '[':
        return CSSTokenType::LeftBracket;
    case ']':
        return CSSTokenType::RightBracket;
    case '/':
        return CSSTokenType::Slash;
    case '-':
        return CSSTokenType::Minus;
    case '+':
        return CSSTokenType::Plus;
    case '~':
        return CSSTokenType::Tilde;
    case '=':
        return CSSTokenType::Equals;
    case '!':
        return CSSTokenType::Exclamation;
    // Covers characters with no type of their own, and also '#', '@' or a backslash that did not
    // start a longer token.
    default:
        return CSSTokenType::Delim;
    }
}

} // namespace

// Only the first argument is folded, so the second must already be lower case. Bytes outside A-Z
// have to match exactly.
bool equalsLower(std::string_view text, std::string_view lowerLiteral) {
    if (text.size() != lowerLiteral.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
        if (c != lowerLiteral[i]) return false;
    }
    return true;
}

// Walks back over the letters at the end of the token, so no separate unit has to be stored:
// "10px" gives "px". A plain number or a percentage gives an empty view.
std::string_view CSSToken::unit() const {
    size_t n = 0;
    while (n < length) {
        const char c = text[length - 1 - n];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) break;
        ++n;
    }
    return std::string_view(text + length - n, n);
}

void CSSTokenizer::init(const char* text, size_t length) {
    bufferStart = cursor = text;
    end = text + length;
    tokenStart = 0;
    consumedTokens = badTokens = 0;
    lookahead = CSSToken();
    hasLookahead = whitespaceBefore = 0;
    // A leading UTF-8 byte order mark is stepped over. Token offsets still count from bufferStart,
    // so they include its three bytes.
    if (length > 2 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF)
        cursor += 3;
}

// Reading ahead runs next(), so tokenStart and whitespaceBefore describe the peeked token from
// here on. Repeated calls return the same token without moving.
const CSSToken& CSSTokenizer::peek() {
    if (!hasLookahead) {
        lookahead = next();
        hasLookahead = 1;
    }
    return lookahead;
}

CSSToken CSSTokenizer::consume() {
    ++consumedTokens;
    CSSToken t;
    if (hasLookahead) {
        hasLookahead = 0;
        t = lookahead;
    } else {
        t = next();
    }
    // Counted here and not in next(), so a token that was peeked first is counted once.
    if (t.bad) ++badTokens;
    return t;
}

// A backslash as the last byte, or one before a newline, does not start an escape. Strings have
// their own rule in readString.
bool CSSTokenizer::validEscape(const char* p) const {
    return p + 1 < end && *p == '\\' && !isNewline(p[1]);
}

bool CSSTokenizer::startsIdentifier(const char* p) const {
    if (p >= end) return false;
    // After a minus there must be a name start, a second minus or an escape: "-x" and "--x" are
    // names, "-5" is not.
    if (*p == '-') return p + 1 < end && ((classOf(p[1]) & kNameStart) || validEscape(p + 1));
    return (classOf(*p) & kNameStart) || validEscape(p);
}

// Call only where validEscape holds, as the byte after the backslash is read without a bounds
// check.
void CSSTokenizer::skipEscape() {
    ++cursor; // the backslash
    if (!isHex(*cursor)) {
        ++cursor;
        return;
    }
    // A hex escape has at most six digits, and one whitespace after it belongs to it, CR LF
    // counting as one. In "\41 b" the space is therefore part of the name.
    for (int i = 0; i < 6 && cursor < end && isHex(*cursor); ++i) ++cursor;
    if (cursor < end && isWhitespace(*cursor)) {
        if (*cursor == '\r' && cursor + 1 < end && cursor[1] == '\n') ++cursor;
        ++cursor;
    }
}

void CSSTokenizer::skipWhitespaceAndComments() {
    while (cursor < end) {
        if (isWhitespace(*cursor)) {
            // Only real whitespace sets the flag; a comment between two tokens does not.
            whitespaceBefore = 1;
            ++cursor;
        } else if (*cursor == '/' && cursor + 1 < end && cursor[1] == '*') {
            const char* p = cursor + 2;
            for (;;) {
                while (p < end && *p != '*') ++p;
                // An unclosed comment swallows the rest of the text.
                if (p + 1 >= end) {
                    p = end;
                    break;
                }
                if (p[1] == '/') {
                    p += 2;
                    break;
                }
                ++p;
            }
            cursor = p;
        } else if (*cursor == '/' && cursor + 1 < end && cursor[1] == '/') {
            while (cursor < end && *cursor != '\n') ++cursor;
        } else {
            break;
        }
    }
}

CSSToken CSSTokenizer::next() {
    whitespaceBefore = 0;
    skipWhitespaceAndComments();
    tokenStart = uint64_t(cursor - bufferStart);
    // At the end of the text each call returns a default token and the cursor stays put.
    if (cursor >= end) return CSSToken();
    const char* start = cursor;
    const char c = *cursor;
    const uint8_t cls = classOf(c);
    if (cls & kLetter) return identLike(start);
    if (cls & kDigit) return numeric(start);
    if (cls & kLookahead) {
        // Names are tried before the switch, so "-webkit" or a leading escape never reaches the
        // number and symbol cases.
        if (startsIdentifier(cursor)) return identLike(start);
        const bool digitNext = cursor + 1 < end && isDigit(cursor[1]);
        const bool dotDigitNext = cursor + 2 < end && cursor[1] == '.' && isDigit(cursor[2]);
        switch (c) {
        case '"':
        case '\'': {
            CSSToken t;
            t.type = CSSTokenType::String;
            ++cursor;
            readString(t, c);
            return t;
        }
        case '#':
            // Any name character may follow, not just a name start, so "#123" is one Hash token.
            // Its text leaves out the '#'.
            if (cursor + 1 < end && ((classOf(cursor[1]) & kName) || validEscape(cursor + 1))) {
                ++cursor;
                CSSToken t;
                t.type = CSSTokenType::Hash;
                readName(t);
                return t;
            }
            break;
        case '+':
        case '-':
            if (digitNext || dotDigitNext) return numeric(start);
            break;
        case '.':
            if (digitNext) return numeric(start);
            break;
        case '@':
            if (startsIdentifier(cursor + 1)) {
                ++cursor;
                CSSToken t;
                t.type = CSSTokenType::AtKeyword;
                readName(t);
                return t;
            }
            break;
        default:
            break;
        }
    }
    return single(start);
}

CSSToken CSSTokenizer::single(const char* start) {
    CSSToken t;
    t.type = singleType(*start);
    t.text = start;
    t.length = 1;
    cursor = start + 1;
    return t;
}

void CSSTokenizer::readName(CSSToken& t) {
    t.text = cursor;
    while (cursor < end) {
        // Digits and minus signs carry kName too, so the caller must have checked the first
        // character.
        if (classOf(*cursor) & kName) {
            ++cursor;
        } else if (validEscape(cursor)) {
            skipEscape();
            t.hasEscapes = 1;
        } else {
            break;
        }
    }
    t.length = uint64_t(cursor - t.text);
}

CSSToken CSSTokenizer::identLike(const char* start) {
    cursor = start;
    CSSToken t;
    t.type = CSSTokenType::Ident;
    readName(t);
    // The parenthesis must follow directly. It is consumed with the name but not included in its
    // text, so a parser meets only the closing one.
    if (cursor < end && *cursor == '(') {
        ++cursor;
        // url( is read raw, because the "//" in an unquoted address would otherwise begin a
        // comment.
        if (equalsLower(t.view(), "url")) return url();
        t.type = CSSTokenType::Function;
    }
    return t;
}

// Digits are gathered as a whole number plus a power of ten, scaled once at the end: "-1.5e2"
// gives mantissa 15 and exponent -1 + 2, so 150, then the sign.
CSSToken CSSTokenizer::numeric(const char* start) {
    CSSToken t;
    t.text = start;
    cursor = start;
    bool negative = false;
    if (*cursor == '+' || *cursor == '-') negative = *cursor++ == '-';
    double mantissa = 0;
    int64_t exponent = 0;
    for (; cursor < end && isDigit(*cursor); ++cursor) {
        // Collects at most 16 significant digits. Further integer digits only raise the exponent,
        // and further fraction digits are dropped.
        if (mantissa < 1e15)
            mantissa = mantissa * 10 + (*cursor - '0');
        else if (exponent < 1000)
            ++exponent;
    }
    if (cursor + 1 < end && *cursor == '.' && isDigit(cursor[1])) {
        t.nonInteger = 1;
        for (++cursor; cursor < end && isDigit(*cursor); ++cursor)
            if (mantissa < 1e15) mantissa = mantissa * 10 + (*cursor - '0'), --exponent;
    }
    if (cursor < end && (*cursor == 'e' || *cursor == 'E')) {
        const char* p = cursor + 1;
        bool expNegative = false;
        if (p < end && (*p == '+' || *p == '-')) expNegative = *p++ == '-';
        // Without a digit here the 'e' is left for the unit, so "1em" is 1 with the unit em while
        // "1e3" is 1000.
        if (p < end && isDigit(*p)) {
            t.nonInteger = 1;
            int64_t written = 0;
            // Stops growing once past 1000, so a long exponent cannot overflow.
            for (; p < end && isDigit(*p); ++p)
                if (written < 1000) written = written * 10 + (*p - '0');
            exponent += expNegative ? -written : written;
            cursor = p;
        }
    }
    t.value = scaleToFloat(mantissa, exponent);
    if (negative) t.value = -t.value;
    // The value stays as written: "50%" has the value 50. In "10-5" the minus starts no name, so
    // the number ends there and -5 is the next token.
    if (cursor < end && *cursor == '%') {
        ++cursor;
        t.type = CSSTokenType::Percentage;
    } else if (startsIdentifier(cursor)) {
        CSSToken unit;
        readName(unit);
        t.hasEscapes = unit.hasEscapes;
        t.type = CSSTokenType::Dimension;
    } else {
        t.type = CSSTokenType::Number;
    }
    t.length = uint64_t(cursor - start);
    return t;
}

// Starts just after the opening quote; neither quote is part of the text. Reaching the end of the
// input closes the string without marking it bad.
void CSSTokenizer::readString(CSSToken& t, char quote) {
    t.text = cursor;
    while (cursor < end) {
        const char c = *cursor;
        if (c == quote) {
            t.length = uint64_t(cursor - t.text);
            ++cursor;
            return;
        }
        // The newline is left unread, so scanning resumes there after a bad string.
        if (isNewline(c)) {
            t.bad = 1;
            break;
        }
        // The escaped character is skipped along with its backslash, so \" does not end the
        // string, and an escaped line break continues it, CR LF included.
        if (c == '\\' && cursor + 1 < end) {
            t.hasEscapes = 1;
            if (cursor[1] == '\r' && cursor + 2 < end && cursor[2] == '\n')
                cursor += 3;
            else
                cursor += 2;
            continue;
        }
        ++cursor;
    }
    t.length = uint64_t(cursor - t.text);
}

// Handles the quoted and the bare form, with the name and parenthesis already consumed. The text
// excludes quotes and surrounding whitespace.
CSSToken CSSTokenizer::url() {
    CSSToken t;
    t.type = CSSTokenType::Url;
    while (cursor < end && isWhitespace(*cursor)) ++cursor;
    if (cursor < end && (*cursor == '"' || *cursor == '\'')) {
        const char quote = *cursor++;
        readString(t, quote);
    } else {
        t.text = cursor;
        while (cursor < end) {
            const char c = *cursor;
            if (isWhitespace(c) || c == ')') break;
            if (c == '"' || c == '\'' || c == '(') {
                t.bad = 1;
                break;
            }
            if (c == '\\') {
                if (!validEscape(cursor)) {
                    t.bad = 1;
                    break;
                }
                skipEscape();
                t.hasEscapes = 1;
                continue;
            }
            ++cursor;
        }
        t.length = uint64_t(cursor - t.text);
    }
    if (!t.bad) {
        while (cursor < end && isWhitespace(*cursor)) ++cursor;
        // Input that ends before the closing parenthesis still gives a good token.
        if (cursor >= end) return t;
        if (*cursor == ')') {
            ++cursor;
            return t;
        }
        // Something other than the parenthesis follows the content, as in "url(a b)".
        t.bad = 1;
    }
    while (cursor < end && *cursor != ')' && !isNewline(*cursor)) ++cursor;
    // A bad url is skipped through its closing parenthesis or up to the line's end, so its remains
    // are not read as tokens.
    if (cursor < end && *cursor == ')') ++cursor;
    return t;
}

} // namespace qv::css
