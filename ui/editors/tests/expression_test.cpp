// The expression evaluator: values and error positions of the grammar's
// corner cases, the nesting bound, locale independence, symbol tables, and
// a cross-check against muparser over random expressions of the grammar
// both share.
#include "ui/editors/expression.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <muParser.h>

#include <cmath>
#include <random>
#include <string>

using namespace qv;

namespace {

// Pins down the expression evaluator: the values it gives, the positions it reports for errors,
// its limits on depth and tree height, and its use of caller-supplied symbols. Most tests go
// through eval, which parses and evaluates in one call; the symbol and height tests compile to a
// tree, evaluate it and free it. Error 0 means the text was accepted, whatever the value, and any
// failure comes with NaN or a null tree. The last test feeds random expressions to muparser as
// well and compares the results.
constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;

struct ValueCase {
    const char* text;
    double value;
};

double eval(const std::string& text, int32_t& error) {
    // Neither success nor a possible position, so an evaluator that left the error unwritten would
    // be noticed.
    error = -7;
    return evaluateExpression(text.c_str(), &error);
}

} // namespace

TEST(Expression, ValuesOfTheGrammar) {
    // A sign binds tighter than "^", so "-2^2" is (-2)^2 = 4, and "^" groups from the left:
    // "2^3^2" is 8^2 = 64. A function without parentheses takes just the next operand, so "sqrt
    // 4+5" is 2 + 5. A comma yields its right side, which is why "sin(1,2)" is the sine of 2. The
    // remainder keeps the sign of the dividend. fac drops the fraction, so 3.9 gives 3! = 6. 12!
    // is still exact, but 13! = 6227020800 exceeds 32 bits and gives 1e300, as does ncr(40,20).
    const ValueCase cases[] = {
        {"-2^2", 4},
        {"2^3^2", 64},
        {"2^-1", 0.5},
        {"2^-2", 0.25},
        {"2--3", 5},
        {"-+-5", 5},
        {"--5", 5},
        {"7%3", 1},
        {"-7%3", -1},
        {"1,2", 2},
        {"(1,2)*3", 6},
        {"1,2,3", 3},
        {"pi", kPi},
        {"pi()", kPi},
        {"e", kE},
        {"1e1", 10},
        {"1e-3", 0.001},
        {"2.5E4", 25000},
        {".5", 0.5},
        {"log(100)", 2},
        {"log10(100)", 2},
        {"ln(e)", 1},
        {"atan2(1,1)", kPi / 4},
        {"sqrt 4+5", 7},
        {"sin(1,2)", std::sin(2.0)},
        {"2*3+4", 10},
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"10/4", 2.5},
        {"pow(2,10)", 1024},
        {"abs -3", 3},
        {"floor 2.7", 2},
        {"ceil 2.1", 3},
        {" \t1 +\n2\r ", 3},
        {"sin 2^2", std::pow(std::sin(2.0), 2.0)},
        {"fac(0)", 1},
        {"fac(0.5)", 1},
        {"fac(3.9)", 6},
        {"fac(12)", 479001600},
        {"fac(13)", 1e300},
        {"ncr(5,2)", 10},
        {"ncr(5,5)", 1},
        {"ncr(5,0)", 1},
        {"npr(5,2)", 20},
        {"ncr(40,20)", 1e300},
        {"cosh 0", 1},
        {"tanh 0", 0},
        {"exp 0", 1},
        {"acos 1", 0},
    };
    for (const ValueCase& c : cases) {
        int32_t error = 0;
        const double v = eval(c.text, error);
        EXPECT_EQ(error, 0) << c.text;
        // The tolerance is relative to the expected value, so cases that expect 0 must match
        // exactly.
        EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-15) << c.text;
    }
}

// NaN alone does not mean a syntax error. A caller has to look at the error position to tell
// "0/0", which is valid text, from "1+", which is not.
TEST(Expression, ArithmeticResultsAreNotErrors) {
    const ValueCase cases[] = {{"0/0", NAN},     {"sqrt(-1)", NAN}, {"1/0", INFINITY},
                               {"fac(-1)", NAN}, {"ncr(2,5)", NAN}, {"ln 0", -INFINITY}};
    for (const ValueCase& c : cases) {
        int32_t error = -1;
        const double v = eval(c.text, error);
        EXPECT_EQ(error, 0) << c.text;
        // NaN is unequal even to itself and needs its own check. Infinities compare normally, so
        // the sign of "ln 0" is checked too.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v)) << c.text;
        else
            EXPECT_EQ(v, c.value) << c.text;
    }
}

// The position counts the characters up to and including the token that could not be accepted. In
// "atan2(1,2,3)" that is the second comma, the tenth character. If the text ends too early it is
// the text's length, but at least 1, so that the empty text is not mistaken for success. Names are
// case-sensitive, and there is no implied multiplication: "2(3)" stops at the parenthesis and
// "2pi" after the name.
TEST(Expression, ErrorsStopJustPastTheFailingToken) {
    const std::pair<const char*, int32_t> cases[] = {
        {"", 1},         {"1+", 2},
        {"2 3", 3},      {"(1+2", 4},
        {"abc", 3},      {"pi(1)", 4},
        {".", 1},        {"..", 1},
        {"1e", 2},       {"PI", 1},
        {"Sin(1)", 1},   {"x", 1},
        {"atan2(1)", 8}, {"atan2(1,2,3)", 10},
        {"pow 2", 5},    {"2(3)", 2},
        {"2pi", 3},      {"1+)", 3},
        {"#", 1},        {"sin", 3},
    };
    for (auto [text, position] : cases) {
        int32_t error = 0;
        EXPECT_TRUE(std::isnan(eval(text, error))) << text;
        EXPECT_EQ(error, position) << text;
    }
    // Without an error position the call still answers NaN.
    EXPECT_TRUE(std::isnan(evaluateExpression("1+")));
}

// Depth is limited to 256 levels, so hostile or generated text ends in an error instead of ever
// deeper recursion.
TEST(Expression, NestingIsBoundedAndDeepTextFailsCleanly) {
    auto nested = [](int depth) {
        return std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')');
    };
    int32_t error = -1;
    EXPECT_EQ(eval(nested(256), error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(std::isnan(eval(nested(257), error)));
    EXPECT_EQ(error, 257); // just past the 257th "("
    std::string sines;
    for (int i = 0; i < 100000; ++i) sines += "sin ";
    EXPECT_TRUE(std::isnan(eval(sines + "1", error)));
    // Chained functions count as levels just like parentheses. 256 of them take 4 characters each,
    // and the 257th fails after its three letters, at 1027.
    EXPECT_EQ(error, 256 * 4 + 3);
    std::string signs;
    for (int i = 0; i < 100000; ++i) signs += "-(";
    EXPECT_TRUE(std::isnan(eval(signs + "1", error)));
    EXPECT_GT(error, 0);
    // A long flat run is no nesting at all.
    std::string sum = "1";
    // The numbers fold as they are read, so this sum does not meet the height limit that the
    // variable runs below run into.
    for (int i = 0; i < 200000; ++i) sum += "+1";
    EXPECT_EQ(eval(sum, error), 200001);
    EXPECT_EQ(error, 0);
}

TEST(Expression, NumbersDoNotFollowTheProcessLocale) {
    // Stays null if none of these locales is installed. setlocale changes nothing when it fails,
    // so skipping leaves nothing to restore.
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    if (!comma) GTEST_SKIP() << "no decimal-comma locale installed";
    int32_t error = -1;
    const double v = eval("2.5*2", error);
    // The locale belongs to the whole process and must be put back before later tests run. In a
    // decimal-comma locale strtod would stop at the point in "2.5".
    setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(v, 5);
    EXPECT_EQ(error, 0);
}

// A run over a variable does not fold; its tree stays bounded in height
// (1024 nodes tall) whichever way it grows.
TEST(Expression, TreesThatDoNotFoldAreBoundedInHeight) {
    double x = 1;
    ExprSymbol symbol{"x", {}, kExprVariable, nullptr};
    symbol.address.variable = &x;
    // Joins the given number of x terms: run(3, "+") is "x+x+x", and n terms with a one-character
    // operator take 2n - 1 characters.
    auto run = [](int terms, const char* op) {
        std::string t = "x";
        for (int i = 1; i < terms; ++i) t += std::string(op) + "x";
        return t;
    };
    int32_t error = -1;
    // 1024 terms make 1023 nested additions above a leaf, exactly the permitted height. The text
    // is a temporary that is gone after this statement, so the tree must not point into it when it
    // is evaluated below.
    ExprNode* tree = compileExpression(run(1024, "+").c_str(), &symbol, 1, &error);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(evaluateExprNode(tree), 1024);
    freeExprNode(tree);
    // The limit is hit at the 1025th term. If the text ends there, the position is its length,
    // 2049. Otherwise the following operator has been read as well, which gives 2050, plus 4 for a
    // leading "sin(".
    const struct {
        std::string text;
        int32_t error;
    } cases[] = {
        {run(1025, "+"), 2 * 1025 - 1}, // at the end of the text
        {run(50000, "+"), 2 * 1025},    {run(50000, "*"), 2 * 1025},
        {run(50000, ","), 2 * 1025},    {"sin(" + run(50000, "-"), 4 + 2 * 1025},
    };
    for (const auto& c : cases) {
        error = -1;
        EXPECT_EQ(compileExpression(c.text.c_str(), &symbol, 1, &error), nullptr) << c.text.substr(0, 8);
        EXPECT_EQ(error, c.error) << c.text.substr(0, 8);
    }
}

namespace {
// A context function receives its normal arguments first and the symbol's context pointer last.
double scaled(double x, void* context) {
    return x * *static_cast<double*>(context);
}
double mean3(double a, double b, double c) {
    return (a + b + c) / 3;
}
} // namespace

TEST(Expression, SymbolTablesComeBeforeTheBuiltins) {
    double x = 2, factor = 10;
    ExprSymbol symbols[4] = {};
    symbols[0] = {"x", {}, kExprVariable, nullptr};
    symbols[0].address.variable = &x;
    // The kind carries the argument count, here 1 without the context. The cast below discards the
    // function's real signature, so count and signature must be kept in agreement by hand.
    symbols[1] = {"scale", {}, kExprContextFunction0 + 1, &factor};
    symbols[1].address.function = reinterpret_cast<ExprFunction>(&scaled);
    symbols[2] = {"mean", {}, (kExprFunction0 + 3) | kExprPure, nullptr};
    symbols[2].address.function = reinterpret_cast<ExprFunction>(&mean3);
    double three = 3;
    // The built-in pi would also be accepted in the expression; the value 3 in the sum proves that
    // the table is searched first.
    symbols[3] = {"pi", {}, kExprVariable, nullptr}; // shadows the built-in
    symbols[3].address.variable = &three;
    int32_t error = -1;
    ExprNode* tree = compileExpression("scale(x)+mean(1,2,x)+pi", symbols, 4, &error);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(error, 0);
    // 2 * 10 from scale, (1 + 2 + 2) / 3 from mean, and 3 from the replaced pi.
    EXPECT_NEAR(evaluateExprNode(tree), 20 + 5.0 / 3 + 3, 1e-12);
    // The tree holds the addresses of these locals, so they must outlive it. The same tree now
    // gives 5 * 2 + (1 + 2 + 5) / 3 + 0.
    x = 5, factor = 2, three = 0; // variables are read when evaluated
    EXPECT_NEAR(evaluateExprNode(tree), 10 + 8.0 / 3, 1e-12);
    freeExprNode(tree);
    // A pure function of constants folds to a constant at compile time.
    tree = compileExpression("mean(3,6,9)*2", symbols, 4, &error);
    ASSERT_NE(tree, nullptr);
    // Only the low five bits tell the node type; kind can carry flags above them, so it is masked
    // before comparing.
    EXPECT_EQ(tree->kind & 31, kExprConstant);
    EXPECT_EQ(evaluateExprNode(tree), 12);
    freeExprNode(tree);
    EXPECT_EQ(compileExpression("mean(1,2)", symbols, 4, &error), nullptr);
    // The error lies at the closing parenthesis, the ninth character, where a third argument was
    // due.
    EXPECT_EQ(error, 9);
    // A null tree, as a failed compile returns, may be evaluated and freed without a check first.
    EXPECT_TRUE(std::isnan(evaluateExprNode(nullptr)));
    freeExprNode(nullptr);
}

namespace {

// Random expressions of the grammar both evaluators read alike.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}
    // One to three terms joined by the four basic operators. Powers, signs and commas are not
    // produced; the value table above covers how those group.
    std::string expression(int depth) {
        std::string s = term(depth);
        const int n = pick(0, 2);
        for (int i = 0; i < n; ++i) s += std::string(1, "+-*/"[pick(0, 3)]) + term(depth);
        return s;
    }

private:
    std::string term(int depth) {
        // Each parenthesis or function call uses up one level, and at depth 0 only numbers are
        // left, which ends the recursion.
        const int k = depth > 0 ? pick(0, 3) : 0;
        if (k == 0) return number();
        if (k == 1) return "(" + expression(depth - 1) + ")";
        static const char* kFunctions[] = {"sin", "cos", "tan", "sqrt", "exp", "abs", "ln"};
        return std::string(kFunctions[pick(0, 6)]) + "(" + expression(depth - 1) + ")";
    }
    std::string number() {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d", pick(0, 99), pick(0, 999));
        return text;
    }
    // A fixed seed repeats the run with one toolchain, but the standard does not prescribe the
    // distribution's algorithm, nor the order of two picks within one expression, so another
    // library may generate different texts.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::mt19937 rng_;
};

} // namespace

TEST(Expression, AgreesWithMuparserOnTheirCommonGrammar) {
    mu::Parser reference;
    Generator g(20261227);
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = g.expression(3);
        int32_t error = -1;
        const double ours = eval(text, error);
        // The generator writes only valid expressions, so an error here is a failure of the parser
        // and not a case to skip.
        ASSERT_EQ(error, 0) << text;
        double theirs = 0;
        try {
            reference.SetExpr(text);
            theirs = reference.Eval();
        } catch (const mu::Parser::exception_type&) {
            // Expressions that muparser refuses to evaluate are left out of the comparison; the
            // count checked at the end keeps this from hiding a test that compares next to
            // nothing.
            continue;
        }
        ++compared;
        if (std::isnan(ours) || std::isnan(theirs)) {
            EXPECT_TRUE(std::isnan(ours) && std::isnan(theirs)) << text;
        } else if (std::isinf(ours) || std::isinf(theirs)) {
            EXPECT_EQ(ours, theirs) << text;
        } else {
            // Relative for large results and absolute below 1: a result of 5000 may differ by
            // 5e-9, one of 0.001 by 1e-12.
            EXPECT_NEAR(ours, theirs, std::max(1.0, std::fabs(theirs)) * 1e-12) << text;
        }
    }
    EXPECT_GT(compared, 2900);
}
