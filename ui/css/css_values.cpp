// Component values, units, function dispatch and parse-time variables.
#include <cmath>

#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/css_tables.h"
#include "ui/css/value_helpers.h"
#include "ui/style/style_context.h"

namespace qv::css {

namespace {

// Converts tokens into StyleValues: parseComponentValue() chooses by token type and hands
// functions to parseFunctionValue(), which picks a reader by name. Identifiers, strings, URLs and
// variable names are kept as hashes of their text, so later lookups compare ids. A var() stays a
// reference, with its fallback stored in the sheet, until resolveVariable() follows it through the
// known definitions. numericOperand() applies the same unit tables to the operands of calc().
uint32_t hashOf(std::string_view text) {
    return QVID(text).value;
}

// Units kept as written, with their codes.
struct UnitCode {
    std::string_view name;
    uint8_t code;
};
constexpr UnitCode kKeptUnits[] = {{"px", kUnitPx}, {"pt", kUnitPt}, {"em", kUnitEm}, {"rem", kUnitRem},
                                   {"mm", kUnitMm}, {"ex", kUnitEx}, {"ch", kUnitCh}};
// Pixels per unit at 96 to the inch: 2.54cm comes to 96px, and a q is a fortieth of a cm.
constexpr struct {
    std::string_view name;
    float factor;
} kPxUnits[] = {{"in", 96.0f}, {"cm", 37.795277f}, {"pc", 16.0f}, {"q", 0.9448819f}};

// The kept unit code of a dimension, or -1.
int keptUnit(std::string_view unit) {
    for (const UnitCode& u : kKeptUnits)
        if (equalsLower(unit, u.name)) return u.code;
    // Callers test for >= 0, so a unit code of 0 would still count as found.
    return -1;
}

// The px factor of in, cm, pc, q, or 0.
float pxFactor(std::string_view unit) {
    for (const auto& u : kPxUnits)
        if (equalsLower(unit, u.name)) return u.factor;
    // No factor in the table is 0, so 0 is free to mean not found.
    return 0;
}

// Keeps the written form: 10px becomes an integer, while 10.5px and 1e1px become floating-point
// numbers. Whole values outside the int32 range are clamped.
StyleValue numberValue(const CSSToken& t, uint8_t unit) {
    return t.nonInteger ? StyleValue::number(t.value, unit)
                        : StyleValue::integer(clampToInt32(t.value), unit);
}

} // namespace

// Takes one value from the cursor. A token that cannot start a value is left unread and gives
// none, so a caller that loops must check consumedTokens and advance by itself.
StyleValue CSSParser::parseComponentValue() {
    // This refers to the held token, which consume() moves past, so the cases work on the copy
    // that consume() returns.
    const CSSToken& t = peek();
    switch (t.type) {
    case CSSTokenType::Ident: {
        const CSSToken ident = consume();
        const std::string_view name = ident.view();
        // Keywords come before colours, so a name found in both tables is a keyword.
        if (const KeywordRow* k = findKeyword(name)) {
            switch (k->kind) {
            case kKeywordKindInherit:
                return StyleValue::inherit();
            case kKeywordKindTransparent:
                return StyleValue::color(0);
            case kKeywordKindLineWidth:
                // For these keywords the id itself is the width in px. Where line widths are not
                // expected the word is consumed and gives none.
                return lineWidthKeywords ? StyleValue::integer(k->id, kUnitPx) : StyleValue::none();
            default:
                return StyleValue::keyword(k->id);
            }
        }
        uint32_t packed = 0;
        if (name.size() < 24 && findNamedColor(name, packed)) return StyleValue::color(packed);
        // An unknown name is no error here. It is passed on as a hash, and the caller decides
        // whether it means anything.
        return StyleValue::ident(hashOf(name));
    }
    case CSSTokenType::Hash:
        return parseHexColor(consume());
    case CSSTokenType::Number:
        return numberValue(consume(), kUnitNone);
    case CSSTokenType::Percentage:
        return StyleValue::number(consume().value, kUnitPercent);
    case CSSTokenType::Dimension: {
        const CSSToken d = consume();
        const std::string_view unit = d.unit();
        if (const int code = keptUnit(unit); code >= 0) return numberValue(d, uint8_t(code));
        if (const float f = pxFactor(unit); f != 0) return StyleValue::number(d.value * f, kUnitPx);
        // Times are stored as whole milliseconds with no unit, so 0.25s becomes 250. Fractions of
        // a millisecond are not kept.
        if (equalsLower(unit, "ms")) return StyleValue::integer(clampToInt32(d.value));
        if (equalsLower(unit, "s")) return StyleValue::integer(clampToInt32(double(d.value) * 1000.0));
        // Angles are stored as plain degrees without a unit code.
        if (equalsLower(unit, "deg") || equalsLower(unit, "rad") || equalsLower(unit, "grad") ||
            equalsLower(unit, "turn"))
            return StyleValue::number(angleToDegrees(d));
        reportError("Unknown dimension unit");
        return StyleValue::none();
    }
    case CSSTokenType::String:
        return StyleValue::ident(hashOf(consume().view()));
    case CSSTokenType::AtKeyword:
        // The second argument is the fallback slot, where 0 means there is none.
        return StyleValue::varRef(hashOf(consume().view()), 0);
    case CSSTokenType::Function:
        return parseFunctionValue(consume());
    case CSSTokenType::Url: {
        const CSSToken u = consume();
        if (u.bad) return StyleValue::none();
        // Registered only when there is a context or a dependency record; the returned id is the
        // same either way.
        if (context || dependencies) registerUrl(u.view());
        return StyleValue::ident(hashOf(u.view()));
    }
    default:
        return StyleValue::none();
    }
}

bool isCalcFunctionName(std::string_view name) {
    return equalsLower(name, "calc") || equalsLower(name, "min") || equalsLower(name, "max") ||
           equalsLower(name, "clamp");
}

// The Function token has been consumed already, so each reader starts at the first argument.
StyleValue CSSParser::parseFunctionValue(const CSSToken& function) {
    const std::string_view name = function.view();
    if (isCalcFunctionName(name)) return parseCalcFunction(function);
    if (equalsLower(name, "var")) return readVarReference();
    if (equalsLower(name, "rotate")) return readRotate();
    if (equalsLower(name, "rgb") || equalsLower(name, "rgba")) return parseRgbFunction();
    if (equalsLower(name, "hsl") || equalsLower(name, "hsla")) return parseHslFunction();
    if (equalsLower(name, "hwb")) return parseHwbFunction();
    if (equalsLower(name, "oklab")) return parseOklabFunction();
    if (equalsLower(name, "oklch")) return parseOklchFunction();
    if (equalsLower(name, "color")) return parseColorFunction();
    if (equalsLower(name, "color-mix")) return parseColorMix();
    if (equalsLower(name, "shade")) return parseShadeFunction(-1.0f, true);
    if (equalsLower(name, "lighter")) return parseShadeFunction(1.3f, false);
    if (equalsLower(name, "darker")) return parseShadeFunction(0.7f, false);
    if (equalsLower(name, "alpha")) return parseAlphaFunction();
    if (equalsLower(name, "mix")) return parseMixFunction();
    // Passes over the arguments of an unknown function, so that parsing goes on behind it.
    skipFunctionArguments();
    return StyleValue::none();
}

StyleValue CSSParser::readRotate() {
    float degrees = 0;
    if (peekIs(CSSTokenType::Number) || peekIs(CSSTokenType::Dimension)) degrees = angleToDegrees(consume());
    skipToCloseParen();
    return StyleValue::number(degrees);
}

StyleValue CSSParser::readVarReference() {
    uint32_t id = 0;
    const CSSTokenType first = peek().type;
    // var() names nothing: said as an unterminated reference, but its ")"
    // still closes it, so the rest of the declaration is read as it stands.
    if (first == CSSTokenType::RightParen) {
        consume();
        reportError("unterminated var(): expected ')'");
        return StyleValue::none();
    }
    // These tokens end the declaration or the block. They are left in place for the caller, and
    // the loop below then reports the missing parenthesis.
    if (first != CSSTokenType::RightParen && first != CSSTokenType::Semicolon &&
        first != CSSTokenType::LeftBrace && first != CSSTokenType::RightBrace && first != CSSTokenType::Eof) {
        const CSSToken name = consume();
        if (name.type == CSSTokenType::Ident && name.length) id = hashOf(name.view());
    }
    // Slots count from 1, so 0 can mean no fallback; resolveVariable() subtracts 1 to get the
    // index.
    uint16_t fallback = 0;
    if (peekIs(CSSTokenType::Comma)) {
        consume();
        // Only the first component value of the fallback is kept. The loop below discards what
        // follows up to a closing parenthesis.
        const StyleValue v = parseComponentValue();
        if (v.type != kValueNone && sheet) fallback = sheet->addNestedValue(v);
    }
    for (;;) {
        const CSSTokenType t = peek().type;
        if (t == CSSTokenType::RightParen) {
            consume();
            return StyleValue::varRef(id, fallback);
        }
        if (t == CSSTokenType::Semicolon || t == CSSTokenType::LeftBrace || t == CSSTokenType::RightBrace ||
            t == CSSTokenType::Eof)
            break;
        consume();
    }
    reportError("unterminated var(): expected ')'");
    return StyleValue::none();
}

// Follows a reference until it reaches a plain value, trying customProperties first, then the
// context's variables, then the reference's own fallback. A value that is not a reference comes
// back unchanged.
StyleValue CSSParser::resolveVariable(StyleValue value) {
    StyleValue lastFound; // a type 0 definition passes its flags on
    for (int step = 0; value.type == kValueVarRef; ++step) {
        // The step limit is what ends a cycle, such as two variables that refer to each other.
        if (step == kMaxVariableHops) {
            reportError("Cyclic or too deeply nested var() reference");
            return StyleValue::none();
        }
        if (customProperties) {
            if (const CustomPropertyEntry* e = customProperties->find(value.payload)) {
                // A definition without a type does not stop the search, but it is remembered. If
                // nothing better turns up it is returned, and parseFilter() checks it with
                // needsVariable().
                if (e->value.type != kValueNone) {
                    value = e->value;
                    continue;
                }
                lastFound = e->value;
            }
        }
        if (context) {
            // Recorded before the lookup, so that a miss counts too: a variable defined later
            // could change the result.
            if (dependencies) dependencies->readsContextVariables = true;
            if (const CustomPropertyEntry* e = context->variables.find(value.payload)) {
                if (e->value.type != kValueNone) {
                    value = e->value;
                    continue;
                }
                lastFound = e->value;
            }
        }
        if (value.aux && sheet && value.aux <= sheet->nestedValues.size()) {
            value = sheet->nestedValue(value.aux - 1u);
            continue;
        }
        return lastFound;
    }
    return value;
}

// Fills one calc() operand and returns false for a token or unit it cannot use, such as 2s or
// 45deg. The node may be partly filled then, so it must not be used.
bool CSSParser::numericOperand(const CSSToken& t, CalcNode& node) {
    node = CalcNode();
    switch (t.type) {
    case CSSTokenType::Number:
        node.unit = kUnitNone;
        // The payload holds raw bits, and operandType tells how to read them: 12 is stored as an
        // int32, 1.5 as the bits of a float. Dimensions are stored as floats even when written
        // whole.
        if (t.nonInteger) {
            node.operandType = kCalcNumber;
            node.payload = std::bit_cast<uint32_t>(t.value);
        } else {
            node.operandType = kCalcInteger;
            node.payload = uint32_t(clampToInt32(t.value));
        }
        return true;
    case CSSTokenType::Percentage:
        node.unit = kUnitPercent;
        node.operandType = kCalcPercentage;
        node.payload = std::bit_cast<uint32_t>(t.value);
        return true;
    case CSSTokenType::Dimension: {
        const std::string_view unit = t.unit();
        node.operandType = kCalcNumber;
        if (const int code = keptUnit(unit); code >= 0) {
            node.unit = uint8_t(code);
            node.payload = std::bit_cast<uint32_t>(t.value);
            return true;
        }
        if (const float f = pxFactor(unit); f != 0) {
            node.unit = kUnitPx;
            node.payload = std::bit_cast<uint32_t>(t.value * f);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace qv::css
