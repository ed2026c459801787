/*
 * Compiles calc(), min(), max() and clamp() text and checks the postfix nodes the sheet stores for
 * it. A successful parse returns a value whose payload selects those nodes; a failed one returns
 * none and leaves a message in the diagnostics. The last test pins the limits on nesting and
 * argument count.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text_id.h"
#include "css_test_support.h"

using namespace qv::css;
using qv::css::testing::ValueParser;

namespace {

// Text that is not a calc value gives an empty span, so the size assertions stop a test before it
// indexes. The span does not own its nodes: vp must stay alive, and each result is read before the
// next text is parsed.
std::span<const CalcNode> nodesOf(ValueParser& vp, const std::string& text) {
    const StyleValue v = vp.value(text);
    if (v.type != kValueCalc) return {};
    return vp.sheet.calcNodes(uint16_t(v.payload));
}

} // namespace

// Operands come before their operator and multiplication binds tighter, so the first text becomes
// 100%, 2, 4px, multiply, subtract.
TEST(Calc, CompilesToPostfix) {
    ValueParser vp;
    const auto n = nodesOf(vp, "calc(100% - 2 * 4px)");
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[0].operandType, kCalcPercentage);
    EXPECT_EQ(n[0].unit, kUnitPercent);
    EXPECT_FLOAT_EQ(n[0].asFloat(), 100);
    EXPECT_EQ(n[1].operandType, kCalcInteger);
    EXPECT_EQ(n[1].asInt(), 2);
    EXPECT_EQ(n[2].operandType, kCalcNumber);
    EXPECT_EQ(n[2].unit, kUnitPx);
    EXPECT_FLOAT_EQ(n[2].asFloat(), 4);
    EXPECT_EQ(n[3].op, kCalcMultiply);
    EXPECT_EQ(n[4].op, kCalcSubtract);

    const auto sum = nodesOf(vp, "calc(1px + 2px)");
    ASSERT_EQ(sum.size(), 3u);
    EXPECT_EQ(sum[2].op, kCalcAdd);
    EXPECT_EQ(nodesOf(vp, "calc(2px*3)").size(), 3u);
    const auto inches = nodesOf(vp, "CALC(1in)");
    ASSERT_EQ(inches.size(), 1u);
    EXPECT_FLOAT_EQ(inches[0].asFloat(), 96);

    const auto mins = nodesOf(vp, "min(1px, 2px, 3px)");
    ASSERT_EQ(mins.size(), 4u);
    EXPECT_EQ(mins[3].op, kCalcMin);
    EXPECT_EQ(mins[3].argCount, 3);
    // The inner calc() only groups and adds no node: 1px, 50%, 2, divide, 3px, max, clamp makes
    // seven.
    const auto clamp = nodesOf(vp, "clamp(1px, calc(50% / 2), max(3px))");
    ASSERT_EQ(clamp.size(), 7u);
    EXPECT_EQ(clamp[5].op, kCalcMax);
    EXPECT_EQ(clamp[6].op, kCalcClamp);
    EXPECT_EQ(clamp[6].argCount, 3);
    EXPECT_TRUE(vp.sheet.diagnostics.empty());
}

TEST(Calc, VariableOperands) {
    ValueParser vp;
    const auto n = nodesOf(vp, "calc(var(--w) / 2)");
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].operandType, kCalcVariable);
    EXPECT_EQ(n[0].payload, QVID("--w").value);
    EXPECT_EQ(n[0].fallback, 0);
    EXPECT_EQ(n[2].op, kCalcDivide);
    // The fallback index is one-based because 0 means there is none, so index 1 is nestedValue(0).
    const auto f = nodesOf(vp, "calc(var(--w, 10px))");
    ASSERT_EQ(f.size(), 1u);
    ASSERT_EQ(f[0].fallback, 1);
    EXPECT_EQ(vp.sheet.nestedValue(0), StyleValue::integer(10, kUnitPx));
}

// In the first two texts the sign belongs to the number, so +2px is a second operand where a
// closing parenthesis was due. Only in the third is the plus an operator of its own, lacking the
// space before it.
TEST(Calc, Errors) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"calc(1px+2px)", "expected ')' to close calc-family function"},
        {"calc(1px +2px)", "expected ')' to close calc-family function"},
        {"calc(1px+ 2px)", "'+' / '-' inside calc() require whitespace on both sides"},
        {"min()", "expected number, dimension, percentage, var(), or '(' in calc()"},
        {"clamp(1px, 2px)", "clamp() requires three comma-separated arguments"},
        {"calc(1deg)", "Unknown dimension unit in calc()"},
        {"calc(sin(1))", "unsupported function inside calc()"},
        {"calc((1px)", "expected ')' to close calc-family function"},
        {"calc((1px", "expected ')' in calc() sub-expression"},
        {"calc(min(1px)", "expected ')' to close calc-family function"},
        {"calc(min(1px", "expected ')' in nested calc-family function"},
        {"calc(var(5))", "var() expects --name"},
        {"calc(var(--a;", "unterminated var() in calc(): expected ')'"},
    };
    for (const auto& c : cases) {
        // A new parser for each case keeps an earlier message from satisfying the check.
        ValueParser vp;
        EXPECT_EQ(vp.value(c.text), StyleValue::none()) << c.text;
        EXPECT_EQ(vp.lastMessage(), c.message) << c.text;
    }
}

// The calc() itself takes one level, so 63 inner parentheses reach the limit of 64 and one more
// exceeds it.
TEST(Calc, NestingAndArgumentLimits) {
    auto nested = [](int parens) {
        return "calc(" + std::string(size_t(parens), '(') + "1px" + std::string(size_t(parens), ')') + ")";
    };
    ValueParser ok;
    EXPECT_EQ(ok.value(nested(63)).type, kValueCalc);
    EXPECT_TRUE(ok.sheet.diagnostics.empty());
    ValueParser deep;
    EXPECT_EQ(deep.value(nested(64)), StyleValue::none());
    EXPECT_TRUE(deep.reported("calc() nesting too deep"));
    // The depth must unwind on the error path too, or the next expression would start with fewer
    // levels left.
    EXPECT_EQ(deep.parser.calcDepth, 0);

    // This builds 256 arguments, one over the limit, which is reported with the same message as
    // too few. Cutting the last five characters, a comma, a space and 1px, leaves the 255 that are
    // accepted.
    std::string many = "max(1px";
    for (int i = 0; i < 255; ++i) many += ", 1px";
    ValueParser tooMany;
    EXPECT_EQ(tooMany.value(many + ")"), StyleValue::none());
    EXPECT_EQ(tooMany.lastMessage(), "min()/max() requires 1+ arguments");
    ValueParser enough;
    const StyleValue v = enough.value(many.substr(0, many.size() - 5) + ")");
    ASSERT_EQ(v.type, kValueCalc);
    EXPECT_EQ(enough.sheet.calcNodes(uint16_t(v.payload)).back().argCount, 255);
}
