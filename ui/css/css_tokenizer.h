#pragma once
// The CSS tokenizer: UTF-8 style-sheet text (not zero-terminated) into
// tokens that point into the source. Escapes stay raw, "//" starts a line
// comment, and single punctuation characters are tokens of their own type.
#include <cstdint>
#include <string_view>

namespace qv::css {

enum class CSSTokenType : uint8_t {
    Eof = 0,
    Ident = 1,
    Hash = 2,
    Number = 3,
    Percentage = 4,
    Dimension = 5,
    String = 6,
    Colon = 7,
    Semicolon = 8,
    Comma = 9,
    Dot = 10,
    Asterisk = 11,
    Greater = 12,
    LeftBrace = 13,
    RightBrace = 14,
    LeftParen = 15,
    RightParen = 16,
    LeftBracket = 17,
    RightBracket = 18,
    Slash = 19,
    Minus = 20,
    Plus = 21,
    Tilde = 22,
    Equals = 23,
    Exclamation = 24,
    AtKeyword = 25,
    Function = 26,
    Url = 27,
    Delim = 28,
};

struct CSSToken {
    const char* text = nullptr; // into the source
    uint64_t length = 0;
    float value = 0; // Number, Percentage, Dimension
    CSSTokenType type = CSSTokenType::Eof;
    uint8_t nonInteger = 0; // written with a fraction or an exponent
    uint8_t bad = 0;        // a String ended by a newline, a malformed Url
    uint8_t hasEscapes = 0;

    std::string_view view() const { return text ? std::string_view(text, length) : std::string_view(); }
    bool is(CSSTokenType t) const { return type == t; }
    // The unit of a Dimension: the run of trailing ASCII letters.
    std::string_view unit() const;
};

// The tokenizer's state; the parser state begins with it.
struct CSSTokenizer {
    const char* bufferStart = nullptr;
    const char* cursor = nullptr;
    const char* end = nullptr;
    uint64_t tokenStart = 0;
    int32_t consumedTokens = 0;
    int32_t badTokens = 0;
    CSSToken lookahead;
    uint8_t hasLookahead = 0;
    uint8_t whitespaceBefore = 0;

    // Starts on the text, after a UTF-8 byte-order mark.
    void init(const char* text, size_t length);
    // Reads the next token from the cursor.
    CSSToken next();
    // The current token, read once and held.
    const CSSToken& peek();
    // Takes the current token.
    CSSToken consume();
    bool startsIdentifier(const char* p) const;

private:
    bool validEscape(const char* p) const;
    void skipEscape();
    void skipWhitespaceAndComments();
    void readName(CSSToken& t);
    CSSToken identLike(const char* start);
    CSSToken numeric(const char* start);
    void readString(CSSToken& t, char quote);
    CSSToken url();
    CSSToken single(const char* start);
};

// ASCII case-insensitive comparison with a lower-case literal.
bool equalsLower(std::string_view text, std::string_view lowerLiteral);

} // namespace qv::css
