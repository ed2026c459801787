#pragma once
// The 8-byte typed value of every declaration, custom property and nested
// value of a style sheet, its type and unit codes, and one node of a
// compiled calc(), min(), max() or clamp() expression.
#include <bit>
#include <cstdint>

namespace qv::css {

// StyleValue::type.
enum : uint8_t {
    kValueNone = 0,    // no value; aux may carry kValueNeedsVariable
    kValueKeyword = 1, // payload: keyword id
    kValueInt = 2,     // payload: i32, or a 16-bit list id of a sheet table
    kValueFloat = 3,   // payload: f32 bits
    kValueColor = 4,   // payload: packed colour 0xAABBGGRR
    kValueIdent = 5,   // payload: FNV-1a of an identifier, string or url text
    kValueInherit = 6,
    kValueVarRef = 7, // payload: FNV-1a of the name; aux: 1-based fallback position
    kValueCalc = 8,   // payload: list id in the sheet's calc pool
};

// StyleValue::unit of integers, numbers and calc operands.
enum : uint8_t {
    kUnitNone = 0,
    kUnitPx = 1,
    kUnitPt = 2,
    kUnitEm = 3,
    kUnitRem = 4,
    kUnitMm = 5,
    kUnitPercent = 6,
    kUnitEx = 7,
    kUnitCh = 8,
};

// StyleValue::aux bits.
constexpr uint16_t kValueInPixels = 0x1;      // set by the cascade on integers and numbers
constexpr uint16_t kValueNeedsVariable = 0x2; // a type 0 value that failed for a missing variable

struct StyleValue {
    uint8_t type = kValueNone;
    uint8_t unit = kUnitNone;
    uint16_t aux = 0;
    uint32_t payload = 0;

    static constexpr StyleValue none(uint16_t aux = 0) { return {kValueNone, 0, aux, 0}; }
    static constexpr StyleValue keyword(uint32_t id) { return {kValueKeyword, 0, 0, id}; }
    static constexpr StyleValue integer(int32_t v, uint8_t unit = kUnitNone) {
        return {kValueInt, unit, 0, static_cast<uint32_t>(v)};
    }
    static constexpr StyleValue number(float v, uint8_t unit = kUnitNone) {
        return {kValueFloat, unit, 0, std::bit_cast<uint32_t>(v)};
    }
    static constexpr StyleValue color(uint32_t packed) { return {kValueColor, 0, 0, packed}; }
    static constexpr StyleValue ident(uint32_t hash) { return {kValueIdent, 0, 0, hash}; }
    static constexpr StyleValue inherit() { return {kValueInherit, 0, 0, 0}; }
    static constexpr StyleValue varRef(uint32_t name, uint16_t fallback) {
        return {kValueVarRef, 0, fallback, name};
    }
    static constexpr StyleValue calc(uint16_t id) { return {kValueCalc, 0, 0, id}; }

    constexpr int32_t asInt() const { return static_cast<int32_t>(payload); }
    constexpr float asFloat() const { return std::bit_cast<float>(payload); }
    // An integer or a number as a float; 0 for other types.
    constexpr float numeric() const {
        return type == kValueInt ? float(asInt()) : type == kValueFloat ? asFloat() : 0.0f;
    }
    constexpr bool isNumeric() const { return type == kValueInt || type == kValueFloat; }
    constexpr bool needsVariable() const { return type == kValueNone && (aux & kValueNeedsVariable); }

    friend constexpr bool operator==(const StyleValue&, const StyleValue&) = default;
};
static_assert(sizeof(StyleValue) == 8);

// Keyword ids the engine names (the keyword table holds them all).
enum : uint16_t {
    kKeywordNone = 0,
    kKeywordAuto = 1,
    kKeywordCurrentColor = 27,
    kKeywordInitial = 30,
    kKeywordUnset = 31,
    kKeywordCover = 46,
    kKeywordContain = 47,
};

// CalcNode::op.
enum : uint8_t {
    kCalcOperand = 0,
    kCalcAdd = 1,
    kCalcSubtract = 2,
    kCalcMultiply = 3,
    kCalcDivide = 4,
    kCalcMin = 5,
    kCalcMax = 6,
    kCalcClamp = 7,
};
// CalcNode::operandType.
enum : uint8_t { kCalcInteger = 0, kCalcNumber = 1, kCalcPercentage = 2, kCalcVariable = 3 };

// One node of a compiled calc-family expression; an expression is a list of
// nodes in postfix order.
struct CalcNode {
    uint8_t op = kCalcOperand;
    uint8_t unit = kUnitNone;
    uint8_t operandType = kCalcInteger;
    uint8_t argCount = 0;
    uint16_t fallback = 0; // variable: 1-based position in the nested-value pool
    uint32_t payload = 0;  // i32, f32 bits, or the variable's name hash

    constexpr float asFloat() const { return std::bit_cast<float>(payload); }
    constexpr int32_t asInt() const { return static_cast<int32_t>(payload); }
};

} // namespace qv::css
