// The relative colour form: "from <colour>" and channel expressions.
#include "ui/css/css_parser.h"

namespace qv::css {

// Returns true whenever "from" is present, even if the origin is unusable; color then holds
// 0xFF000000 and parsing goes on. False means nothing was consumed.
bool CSSParser::parseRelativeColorOrigin(uint32_t& color, bool& failedThroughVariable) {
    // Cleared before the origin is read. parseChannelPrimary raises it for a var() that gives no
    // number, and readRelativeChannels turns it into its result.
    relativeChannelFailed = 0;
    failedThroughVariable = false;
    if (!peekIdent("from")) return false;
    // Shares its counter with parseChannelPrimary, so both kinds of nesting draw on one limit.
    // Both branches reach the decrement below.
    if (++relativeColorDepth > kMaxRelativeColorDepth) {
        reportError("relative color nesting too deep");
        color = 0xFF000000u;
        consume();
    } else {
        consume();
        const int r = readColorArgument(color);
        if (r != 0) {
            color = 0xFF000000u;
            failedThroughVariable = r == 1;
        }
    }
    --relativeColorDepth;
    return true;
}

// Returns 0 when there is no "from", 1 when origin can be used (the fallback colour included), and
// 2 when a variable failed. For 2 the rest of the function has already been skipped.
int CSSParser::readRelativeOrigin(uint32_t& origin) {
    bool failedThroughVariable = false;
    if (!parseRelativeColorOrigin(origin, failedThroughVariable)) return 0;
    if (!failedThroughVariable) return 1;
    skipToCloseParen();
    return 2;
}

bool CSSParser::readRelativeChannels(const ChannelTable& table, bool scalePercent, float channels[3],
                                     float& alpha) {
    for (int i = 0; i < 3; ++i) {
        bool percent = false;
        channels[i] = parseChannelValue(table, table.values[i], percent);
        // With a scale of 255, 50% becomes 50 * 0.01 * 255 = 127.5. A channel that fell back to
        // its origin value leaves percent false and is not scaled.
        if (percent && scalePercent) channels[i] *= 0.01f * table.scales[i];
    }
    alpha = readRelativeAlpha(table, table.values[3]);
    skipToCloseParen();
    return !relativeChannelFailed;
}

float CSSParser::parseChannelValue(const ChannelTable& table, float fallback, bool& percent) {
    const CSSTokenType t = peek().type;
    // A missing channel takes the origin's value. The token is left in place because
    // readRelativeAlpha still has to see the slash.
    if (t == CSSTokenType::Eof || t == CSSTokenType::RightParen || t == CSSTokenType::Slash) return fallback;
    if (peekIdent("none")) {
        consume();
        return 0;
    }
    // Division is off at this level so that "/" starts the alpha. Inside parentheses it divides,
    // as in calc(b / 2).
    return parseChannelSum(table, false, percent);
}

float CSSParser::readRelativeAlpha(const ChannelTable& table, float originAlpha) {
    if (!peekIs(CSSTokenType::Slash)) return originAlpha;
    consume();
    bool percent = false;
    const float a = parseChannelValue(table, originAlpha, percent);
    return percent ? a * 0.01f : a;
}

// Works left to right, so 10 - 4 + 1 gives 7. The calls below set percent but never clear it, so
// it must come in as false.
float CSSParser::parseChannelSum(const ChannelTable& table, bool division, bool& percent) {
    float v = parseChannelProduct(table, division, percent);
    while (peekIs(CSSTokenType::Plus) || peekIs(CSSTokenType::Minus)) {
        const bool add = consume().type == CSSTokenType::Plus;
        const float r = parseChannelProduct(table, division, percent);
        v = add ? v + r : v - r;
    }
    return v;
}

float CSSParser::parseChannelProduct(const ChannelTable& table, bool division, bool& percent) {
    float v = parseChannelPrimary(table, percent);
    while (peekIs(CSSTokenType::Asterisk) || (division && peekIs(CSSTokenType::Slash))) {
        const bool multiply = consume().type == CSSTokenType::Asterisk;
        const float r = parseChannelPrimary(table, percent);
        // A zero divisor gives 0 instead of an infinity or NaN.
        v = multiply ? v * r : (r == 0 ? 0 : v / r);
    }
    return v;
}

float CSSParser::parseChannelPrimary(const ChannelTable& table, bool& percent) {
    // Undoes the increment on every return path, the error return included.
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    } guard{++relativeColorDepth};
    if (relativeColorDepth > kMaxRelativeColorDepth) {
        reportError("relative color nesting too deep");
        return 0;
    }
    const CSSToken& t = peek();
    switch (t.type) {
    case CSSTokenType::Ident:
        for (int i = 0; i < 4; ++i)
            if (!table.names[i].empty() && equalsLower(t.view(), table.names[i])) {
                consume();
                return table.values[i];
            }
        return 0;
    case CSSTokenType::Number:
        return consume().value;
    case CSSTokenType::Percentage:
        percent = true;
        return consume().value;
    case CSSTokenType::Minus:
        consume();
        return -parseChannelPrimary(table, percent);
    case CSSTokenType::Function:
        if (equalsLower(t.view(), "var")) {
            const StyleValue v = resolveVariable(parseFunctionValue(consume()));
            if (v.type == kValueInt) return float(v.asInt());
            if (v.type == kValueFloat) {
                if (v.unit == kUnitPercent) percent = true;
                return v.asFloat();
            }
            relativeChannelFailed = 1;
            return 0;
        }
        [[fallthrough]];
    // A function other than var(), such as calc(), is read as a parenthesised sum with division
    // allowed. A missing ")" is tolerated.
    case CSSTokenType::LeftParen: {
        consume();
        const float v = parseChannelSum(table, true, percent);
        if (peekIs(CSSTokenType::RightParen)) consume();
        return v;
    }
    default:
        return 0;
    }
}

} // namespace qv::css
