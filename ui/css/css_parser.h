#pragma once
// The parser state of one parse of style-sheet text and its readers: token
// primitives, reports, component values and parse-time variables, calc(),
// the box shorthands and background position and size, and colours.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "base/immutable_string.h"
#include "base/small_vector.h"
#include "ui/css/css_tokenizer.h"
#include "ui/css/style_sheet.h"
#include "ui/css/value_helpers.h"
#include "ui/style/style_value.h"

namespace qv {
class StyleContext;
}

namespace qv::css {

// What a parse used of its surroundings: the url texts it met and whether
// a var() looked into the style context's variables.
struct ImportRecord {
    jx::ImmutableString name; // as written, without quotes
    jx::ImmutableString text; // what the resolver answered
    bool resolved = false;
};
struct SheetDependencies {
    std::vector<jx::ImmutableString> urls;
    std::vector<ImportRecord> imports;
    bool readsContextVariables = false;
};

// Answers the text of an @import target (as written, quotes removed);
// false when the name cannot be resolved.
using ImportResolver = bool (*)(void* userData, std::string_view name, jx::ImmutableString& text);

constexpr int kMaxImportDepth = 16;

// Parses a whole style sheet into `sheet` and finalizes its rules; true
// when no message was reported. The context may be null (the debug sheet).
bool parseStyleSheetText(const char* text, size_t length, StyleSheet& sheet, StyleContext* context,
                         ImportResolver resolver, void* userData, bool deferImageWork,
                         SheetDependencies* deps);

class EngineStyleContext;
// The image registration pass after a parse with an engine context: size
// hints, promotion of repeated images to textures, and (unless deferred)
// the decoding of every pending image.
void registerBackgroundImages(StyleSheet& sheet, EngineStyleContext& context, bool deferImageWork);

constexpr int kMaxCalcDepth = 64;
constexpr int kMaxColorMixDepth = 64;
constexpr int kMaxRelativeColorDepth = 64;
// Nested rule blocks (@media inside @media, through imports as well).
constexpr int kMaxRuleBlockDepth = 64;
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

    // Statements, rules and at-rules.
    void parseRuleList(bool insideBlock = false);
    void parseStyleRule();
    void parseAtRule();
    void parseDefineColor();
    void parseImport();
    bool parseMediaRule();
    bool parseKeyframes();
    void parseMediaQueryList(std::vector<uint16_t>& codes);
    bool parseMediaFeature(uint8_t& code, bool& parenConsumed);
    bool enterMediaCondition(const std::vector<uint16_t>& codes);
    uint16_t mediaTag() const { return mediaList ? mediaList : uint16_t(mediaSecond << 8 | mediaFirst); }
    bool skipBlock(bool inside);
    void readDeclarationBlock(uint16_t& first, uint16_t& count);
    int parseDeclaration();
    // Reports once per sheet that a table or pool refused records.
    void noteDroppedRecords();

    // Selectors.
    bool parseSelector(uint16_t& id);
    bool parseCompoundSelector();
    bool parseNotArgument();
    bool parsePseudoClassName(uint32_t& bits);

    // Timing functions and transition lists.
    bool parseCubicBezierArgs(TimingFunction& timing);
    bool parseStepsArgs(TimingFunction& timing);
    // cubic-bezier() or steps() after its function token; any other
    // function, or failed arguments, skipped through ')'.
    bool readTimingFunction(const CSSToken& function, TimingFunction& timing);
    bool parseTransitionLonghand(uint8_t property);
    bool parseTransitionShorthand();
    bool parseAnimationShorthand();
    bool parseBoxShadow();
    // A gradient function at the cursor: 1 stored (its declaration
    // pushed), 0 read without stops, -1 not a gradient (nothing consumed).
    int parseGradientFunction();
    bool parseLinearGradient(bool repeating);
    bool parseRadialGradient(bool repeating);
    bool parseConicGradient(bool repeating);
    bool parseColorStops(std::vector<ParsedStop>& stops, std::vector<ColorHint>& hints, bool conic);
    bool parseTextShadow();
    bool parseBackgroundShorthand();
    bool parseBackgroundImage();
    bool parseBlendMode();
    bool parseContent();
    bool parseFontShorthand();
    bool parseFontFamily();
    bool parseFontStretch();
    bool parseFontFeatureSettings();
    bool parseFontVariant();
    bool parseTransform();
    bool parseTransformOrigin();
    bool parseFilter();
    bool parseBackdropFilter();
    bool parseWillChange();
    // False when a width or outset had no absolute unit: nothing stored.
    bool parseBorderImage();
    bool parseAnimationLonghand(uint8_t property);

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
    // Media condition in force: two feature codes, or a list offset | 0x8000.
    uint8_t mediaFirst = 0, mediaSecond = 0;
    uint16_t mediaList = 0;
    uint16_t ruleOrder = 0;
    int importDepth = 0;
    int ruleBlockDepth = 0;
    ImportResolver resolver = nullptr;
    void* resolverData = nullptr;
    std::vector<jx::ImmutableString>* importedNames = nullptr;
    jx::ImmutableString sourceName; // the import name of a nested text
    // The selector being read.
    uint16_t selectorFirstCompound = 0;
    uint16_t compoundFirstSimple = 0;
    uint8_t pseudoElement = 0;
    uint8_t selectorInvalid = 0;

private:
    bool attachPseudoBits(uint32_t bits, bool storedAny);
    bool storeSimple(uint32_t flags, uint32_t value);
    bool parseAttributeSelector();
    bool parseFunctionalPseudo(bool storedAny);
    void selectorError(const char* message);
    bool parseGap();
    // The border, outline, rule, scroll-fade and text-decoration
    // shorthands by name; -1 for another name.
    int parseNamedShorthand(std::string_view name);
    bool parseSingleValue(uint8_t property);
    bool parsePositionLonghand(uint8_t property);
    int recover(const char* message);
    // A grammar's component that read tokens and gave nothing: the records
    // already pending go, and the rest of the declaration is skipped.
    int abandonDeclaration();
    float readAngleArgument();
    // Family names up to the value end; the first the registry knows.
    // True when a name (string, identifier or var()) was met.
    bool readFamilyTokens(uint16_t& family);
    // A keyword, number, percentage or dimension position in percent; -1 when absent.
    float readGradientPosition(bool horizontal);
    bool storeGradient(GradientValue gradient, std::vector<ParsedStop>& stops,
                       const std::vector<ColorHint>& hints);
    float readNumberArgument(float fallback);
    bool readMatrix(StyleValue channels[7]);
    // One comma-separated item of an animation value (property 0: the
    // shorthand); false when a var() value fits no field.
    bool readAnimationItem(AnimationEntry& item, uint8_t property, bool& timingError);
    bool readAnimationList(uint8_t property, uint16_t& id, bool& timingError);
    // Shorthand components with variables resolved: 0 read, 1 a variable
    // was missing (rest skipped), 2 a component failed after consuming.
    int readShorthandComponents(StyleValue* out, int& count, int maximum);
    // "inherit", a missing variable and a failed component end the
    // shorthand here (false); true with the components read.
    bool startShorthand(std::span<const uint8_t> ids, int maximum, StyleValue* out, int& count);
    bool parseBorderShorthand(uint8_t side);
    bool parseRuleShorthand(bool column, bool row);
    bool parseScrollFade();
    bool parseTextDecoration();
    bool compileCalcBody(const CSSToken& function, CalcNodeList& nodes);
    StyleValue readVarReference();
    StyleValue readRotate();
    // The alpha after '/' of a relative colour; the origin's alpha without one.
    float readRelativeAlpha(const ChannelTable& table, float originAlpha);
    // 0 not the relative form; 1 the origin was read; 2 it needed a
    // missing variable (the arguments are skipped).
    int readRelativeOrigin(uint32_t& origin);
    // Three channels (percentages times 0.01 and the channel's scale when
    // asked) and the alpha, then past ')'; false when a var() failed.
    bool readRelativeChannels(const ChannelTable& table, bool scalePercent, float channels[3], float& alpha);
    bool readVerticalRadii(StyleValue* out, int& count, int& result);
};

// Timing keywords: linear, ease, ease-in, ease-out, ease-in-out,
// step-start, step-end; any other word writes what linear writes (false).
bool setEasingKeyword(TimingFunction& timing, std::string_view word);
bool isEasingKeyword(std::string_view word);
// jump-start/start 0, jump-end/end and other words 1, jump-none 2, jump-both 3.
uint8_t parseStepPosition(std::string_view word);
// A dimension in ms or s as milliseconds; false for any other token.
bool parseTimeMilliseconds(const CSSToken& token, int32_t& ms);
// Appends a default item unless the list holds 255; the list's last item.
TransitionEntry& appendDefaultTransition(std::vector<TransitionEntry>& list);
// The property or shorthand name (or "all") an identifier value names.
std::string_view propertyNameOfValue(const StyleValue& value);

// An iteration count in 1/256 units.
uint32_t iterationCountFixed(double count);
// Puts a var() value into an animation item; false when it fits no field.
bool applyAnimationValue(AnimationEntry& item, const StyleValue& value);

// The function names the calc reader takes.
bool isCalcFunctionName(std::string_view name);

} // namespace qv::css
