#pragma once
// The parser state of one parse of style-sheet text and its readers: token
// primitives, reports, component values and parse-time variables, calc(),
// the box shorthands and background position and size, and colours.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/immutable_string.h"
#include "base/small_vector.h"
#include "css/css_tokenizer.h"
#include "css/style_sheet.h"
#include "css/style_value.h"

namespace qv {
class StyleContext;
}

namespace qv::css {

// What a parse used of its surroundings: the url texts it met and whether
// a var() looked into the style context's variables.
struct SheetDependencies {
    std::vector<jx::ImmutableString> urls;
    bool readsContextVariables = false;
};

constexpr int kMaxCalcDepth = 64;
constexpr int kMaxColorMixDepth = 64;
constexpr int kMaxRelativeColorDepth = 64;
constexpr int kMaxVariableHops = 8;

// The channel names of a relative colour function and the origin's values.
struct ChannelTable {
    std::string_view names[4];
    float values[4] = {0, 0, 0, 0};
    float scales[4] = {1, 1, 1, 1};
};

// A background-position component: axis 0 horizontal, 1 vertical, 255 either.
struct PositionComponent {
    StyleValue value;
    uint8_t axis = 255;
};

using CalcNodeList = jx::SmallVector<CalcNode, 16>;

class CSSParser : public CSSTokenizer {
public:
    CSSParser() { pendingDeclarations.reserve(12); }
    // Starts a parse of `text` into `sheet`; the context may be null.
    void init(const char* text, size_t length, StyleSheet* target, StyleContext* styleContext = nullptr,
              SheetDependencies* deps = nullptr);

    // Token primitives and reports.
    void reportError(const char* message);
    // "!important" on the pending declarations, then an optional ';'.
    bool finishDeclaration();
    bool isInherit();
    bool atValueEnd();
    void optionalComma();
    void skipValue();
    void skipDeclaration();
    void skipToCloseParen();
    // Consumes through the ')' that closes a function or '(' already consumed.
    void skipFunctionArguments();
    void addDeclaration(uint8_t property, StyleValue value);
    bool peekIs(CSSTokenType type) { return peek().type == type; }
    bool peekIdent(std::string_view lowerName);

    // Component values and variables.
    StyleValue parseComponentValue();
    StyleValue parseFunctionValue(const CSSToken& function);
    StyleValue resolveVariable(StyleValue value);
    bool numericOperand(const CSSToken& token, CalcNode& node);
    void registerUrl(std::string_view url);

    // calc(), min(), max(), clamp().
    StyleValue parseCalcFunction(const CSSToken& function);
    bool parseCalcSum(CalcNodeList& nodes);
    bool parseCalcProduct(CalcNodeList& nodes);
    bool parseCalcOperand(CalcNodeList& nodes);

    // Box shorthands, background position and size. `sides` are top,
    // right, bottom, left (border-radius: the corners from top-left).
    bool parseBoxShorthand(const uint8_t sides[4], bool slashAllowed);
    int readBoxValues(StyleValue* out, int& count, int maximum, bool slashAllowed);
    bool parseBackgroundPosition();
    bool parseBackgroundSize();
    PositionComponent readPositionComponent(bool& needsVariable, bool& matched);
    float readNumberOrPercent(float fallback);

    // Colours.
    StyleValue parseHexColor(const CSSToken& hash);
    // 0 with the colour, 1 when a variable was missing, 2 after a report.
    int readColorArgument(uint32_t& color);
    int readColorChannels(float values[4], bool percent[4], int maximum, bool& slash);
    StyleValue parseRgbFunction();
    StyleValue parseHslFunction();
    StyleValue parseHwbFunction();
    StyleValue parseOklabFunction();
    StyleValue parseOklchFunction();
    StyleValue parseColorFunction();
    StyleValue parseColorMix();
    StyleValue parseAlphaFunction();
    StyleValue parseMixFunction();
    StyleValue parseShadeFunction(float factor, bool readFactor);

    // Relative colours.
    bool parseRelativeColorOrigin(uint32_t& color, bool& failedThroughVariable);
    float parseChannelValue(const ChannelTable& table, float fallback, bool& percent);
    float parseChannelSum(const ChannelTable& table, bool division, bool& percent);
    float parseChannelProduct(const ChannelTable& table, bool division, bool& percent);
    float parseChannelPrimary(const ChannelTable& table, bool& percent);

    StyleSheet* sheet = nullptr;
    std::vector<Declaration> pendingDeclarations;
    CustomPropertyMap* customProperties = nullptr;
    StyleContext* context = nullptr;
    SheetDependencies* dependencies = nullptr;
    uint8_t hadError = 0;
    int relativeColorDepth = 0;
    uint8_t relativeChannelFailed = 0;
    int colorMixDepth = 0;
    int calcDepth = 0;
    uint8_t lineWidthKeywords = 0;

private:
    bool compileCalcBody(const CSSToken& function, CalcNodeList& nodes);
    StyleValue readVarReference();
    StyleValue readRotate();
    // The alpha after '/' of a relative colour; the origin's alpha without one.
    float readRelativeAlpha(const ChannelTable& table, float originAlpha);
    bool readVerticalRadii(StyleValue* out, int& count, int& result);
};

// The function names the calc reader takes.
bool isCalcFunctionName(std::string_view name);

} // namespace qv::css
