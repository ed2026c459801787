#include "ui/editors/expression.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qv {

locale_t numericCLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

namespace {

// Token kinds, above the node kinds so that a function token carries its
// node kind directly.
enum : int32_t {
    kTokNone = 24,
    kTokError = 25,
    kTokEnd = 26,
    kTokSeparator = 27,
    kTokOpen = 28,
    kTokClose = 29,
    kTokNumber = 30,
    kTokVariable = 31,
    kTokInfix = 32,
};

// Parentheses, sign runs and function arguments nest at most this deep.
constexpr int32_t kMaxDepth = 256;
// A tree that does not fold ("x+x+..." over a variable) is at most this
// tall, so that walking it (check, evaluation, release) keeps a bounded
// stack: room for every text the nesting allows with a few operators at
// each level.
constexpr int32_t kMaxTreeHeight = 4 * kMaxDepth;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUint32Max = 4294967295.0;
constexpr double kOverflow = 1e300;

using Fn0 = double (*)();
using Fn1 = double (*)(double);
using Fn2 = double (*)(double, double);
using Fn3 = double (*)(double, double, double);
using Fn4 = double (*)(double, double, double, double);
using Fn5 = double (*)(double, double, double, double, double);
using Fn6 = double (*)(double, double, double, double, double, double);
using Fn7 = double (*)(double, double, double, double, double, double, double);
using Cx0 = double (*)(void*);
using Cx1 = double (*)(double, void*);
using Cx2 = double (*)(double, double, void*);
using Cx3 = double (*)(double, double, double, void*);
using Cx4 = double (*)(double, double, double, double, void*);
using Cx5 = double (*)(double, double, double, double, double, void*);
using Cx6 = double (*)(double, double, double, double, double, double, void*);
using Cx7 = double (*)(double, double, double, double, double, double, double, void*);

template <typename F> ExprFunction erase(F f) {
    return reinterpret_cast<ExprFunction>(f);
}

double add(double a, double b) {
    return a + b;
}
double subtract(double a, double b) {
    return a - b;
}
double multiply(double a, double b) {
    return a * b;
}
double divide(double a, double b) {
    return a / b;
}
double floatRemainder(double a, double b) {
    return std::fmod(a, b);
}
double power(double a, double b) {
    return std::pow(a, b);
}
double negate(double a) {
    return -a;
}
double sequence(double, double b) {
    return b;
}

double constantE() {
    return 2.718281828459045;
}
double constantPi() {
    return 3.141592653589793;
}

double factorial(double x) {
    if (!(x >= 0)) return kNaN;
    if (x > kUint32Max) return kOverflow;
    const uint32_t n = uint32_t(x);
    uint32_t result = 1;
    for (uint32_t i = 1; i <= n && i != 0; ++i) {
        if (i > 4294967295u / result) return kOverflow;
        result *= i;
    }
    return result;
}

double combinations(double n, double r) {
    if (!(n >= 0) || !(r >= 0) || n < r) return kNaN;
    if (n > kUint32Max || r > kUint32Max) return kOverflow;
    const uint32_t bigN = uint32_t(n);
    uint32_t bigR = uint32_t(r);
    if (bigR > bigN / 2) bigR = bigN - bigR;
    uint64_t result = 1;
    for (uint32_t i = 1; i <= bigR; ++i) {
        const uint64_t f = uint64_t(bigN - bigR) + i;
        if (result > 4294967295u / f) return kOverflow;
        result = result * f / i;
    }
    return double(result);
}

double permutations(double n, double r) {
    return combinations(n, r) * factorial(r);
}

double absolute(double x) {
    return std::fabs(x);
}
double arcCos(double x) {
    return std::acos(x);
}
double arcSin(double x) {
    return std::asin(x);
}
double arcTan(double x) {
    return std::atan(x);
}
double arcTan2(double y, double x) {
    return std::atan2(y, x);
}
double ceiling(double x) {
    return std::ceil(x);
}
double cosine(double x) {
    return std::cos(x);
}
double hypCos(double x) {
    return std::cosh(x);
}
double exponential(double x) {
    return std::exp(x);
}
double flooring(double x) {
    return std::floor(x);
}
double naturalLog(double x) {
    return std::log(x);
}
double log10(double x) {
    return std::log10(x);
}
double sine(double x) {
    return std::sin(x);
}
double hypSin(double x) {
    return std::sinh(x);
}
double squareRoot(double x) {
    return std::sqrt(x);
}
double tangent(double x) {
    return std::tan(x);
}
double hypTan(double x) {
    return std::tanh(x);
}

constexpr int32_t kPure0 = kExprFunction0 | kExprPure;
constexpr int32_t kPure1 = (kExprFunction0 + 1) | kExprPure;
constexpr int32_t kPure2 = (kExprFunction0 + 2) | kExprPure;

ExprSymbol builtin(const char* name, ExprFunction f, int32_t kind) {
    ExprSymbol s{name, {}, kind, nullptr};
    s.address.function = f;
    return s;
}

// Sorted by name in byte order.
const ExprSymbol* builtins() {
    static const ExprSymbol kTable[] = {
        builtin("abs", erase(&absolute), kPure1),     builtin("acos", erase(&arcCos), kPure1),
        builtin("asin", erase(&arcSin), kPure1),      builtin("atan", erase(&arcTan), kPure1),
        builtin("atan2", erase(&arcTan2), kPure2),    builtin("ceil", erase(&ceiling), kPure1),
        builtin("cos", erase(&cosine), kPure1),       builtin("cosh", erase(&hypCos), kPure1),
        builtin("e", erase(&constantE), kPure0),      builtin("exp", erase(&exponential), kPure1),
        builtin("fac", erase(&factorial), kPure1),    builtin("floor", erase(&flooring), kPure1),
        builtin("ln", erase(&naturalLog), kPure1),    builtin("log", erase(&log10), kPure1),
        builtin("log10", erase(&log10), kPure1),      builtin("ncr", erase(&combinations), kPure2),
        builtin("npr", erase(&permutations), kPure2), builtin("pi", erase(&constantPi), kPure0),
        builtin("pow", erase(&power), kPure2),        builtin("sin", erase(&sine), kPure1),
        builtin("sinh", erase(&hypSin), kPure1),      builtin("sqrt", erase(&squareRoot), kPure1),
        builtin("tan", erase(&tangent), kPure1),      builtin("tanh", erase(&hypTan), kPure1),
    };
    return kTable;
}
constexpr int32_t kBuiltinCount = 24;

struct Parser {
    const char* start;
    const char* pos;
    int32_t kind = kTokNone;
    ExprSlot value{};
    void* context = nullptr;
    const ExprSymbol* symbols = nullptr;
    int32_t symbolCount = 0;
    int32_t depth = 0;
    int32_t height = 0; // of the subtree the last parse step returned
};

const ExprSymbol* findBuiltin(const char* name, size_t length) {
    int32_t lo = 0, hi = kBuiltinCount - 1;
    const ExprSymbol* table = builtins();
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const char* row = table[mid].name;
        int c = std::strncmp(name, row, length);
        if (c == 0) {
            if (row[length] == '\0') return &table[mid];
            c = -1; // the name is a prefix of the row's: smaller
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

const ExprSymbol* findSymbol(const Parser& p, const char* name, size_t length) {
    for (int32_t i = 0; i < p.symbolCount; ++i) {
        const char* row = p.symbols[i].name;
        if (row && std::strncmp(name, row, length) == 0 && row[length] == '\0') return &p.symbols[i];
    }
    return findBuiltin(name, length);
}

void lexName(Parser& p) {
    const char* begin = p.pos;
    while ((*p.pos >= 'a' && *p.pos <= 'z') || (*p.pos >= '0' && *p.pos <= '9') || *p.pos == '_') ++p.pos;
    const ExprSymbol* s = findSymbol(p, begin, size_t(p.pos - begin));
    if (!s) {
        p.kind = kTokError;
    } else if ((s->kind & 31) == kExprVariable) {
        p.kind = kTokVariable;
        p.value.variable = s->address.variable;
    } else {
        p.kind = s->kind;
        p.value.function = s->address.function;
        p.context = s->context;
    }
}

void lexOperator(Parser& p, char c) {
    ExprFunction op = nullptr;
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
        return;
    case '+':
        op = erase(&add);
        break;
    case '-':
        op = erase(&subtract);
        break;
    case '*':
        op = erase(&multiply);
        break;
    case '/':
        op = erase(&divide);
        break;
    case '%':
        op = erase(&floatRemainder);
        break;
    case '^':
        op = erase(&power);
        break;
    case '(':
        p.kind = kTokOpen;
        return;
    case ')':
        p.kind = kTokClose;
        return;
    case ',':
        p.kind = kTokSeparator;
        return;
    default:
        p.kind = kTokError;
        return;
    }
    p.kind = kTokInfix;
    p.value.function = op;
}

void nextToken(Parser& p) {
    p.kind = kTokNone;
    do {
        const char c = *p.pos;
        if (c == '\0') {
            p.kind = kTokEnd;
        } else if ((c >= '0' && c <= '9') || c == '.') {
            char* end = nullptr;
            p.value.value = strtod_l(p.pos, &end, numericCLocale());
            if (end == p.pos) p.value.value = 0; // a lone "." reads nothing
            p.pos = end;
            p.kind = kTokNumber;
        } else if (c >= 'a' && c <= 'z') {
            lexName(p);
        } else {
            ++p.pos;
            lexOperator(p, c);
        }
    } while (p.kind == kTokNone);
}

// Consumes the current token; nothing moves once parsing failed.
void advance(Parser& p) {
    if (p.kind != kTokError) nextToken(p);
}

ExprNode* allocate(Parser& p, int32_t kind, int32_t arity, bool withContext) {
    const size_t extra = size_t(arity + (withContext ? 1 : 0)) * sizeof(void*);
    auto* node = static_cast<ExprNode*>(std::malloc(sizeof(ExprNode) + extra));
    if (!node) {
        p.kind = kTokError;
        return nullptr;
    }
    node->kind = kind;
    node->slot.value = 0;
    for (int32_t i = 0; i < arity; ++i) node->children()[i] = nullptr;
    return node;
}

ExprNode* constant(Parser& p, double value) {
    ExprNode* n = allocate(p, kExprConstant | kExprPure, 0, false);
    if (n) n->slot.value = value;
    return n;
}

bool allChildrenConstant(ExprNode* n) {
    for (int32_t i = 0; i < n->arity(); ++i)
        if (!n->children()[i] || (n->children()[i]->kind & 31) != kExprConstant) return false;
    return true;
}

// Constant folding, one node at a time as the parser completes it: a pure
// node whose arguments are all constants becomes a constant holding its
// value. Folding bottom-up as the tree grows gives the same tree as one
// pass over the finished tree, and a long run like "1+1+...+1" never
// becomes a tree as deep as the text is long.
ExprNode* fold(ExprNode* n) {
    if (!n || !(n->kind & kExprPure) || (n->kind & 31) < kExprFunction0 || !allChildrenConstant(n)) return n;
    const double value = evaluateExprNode(n);
    for (int32_t i = 0; i < n->arity(); ++i) freeExprNode(n->children()[i]);
    n->kind = kExprConstant | kExprPure;
    n->slot.value = value;
    return n;
}

// A node of a two-argument function over a and b (both freed on failure).
ExprNode* binary(Parser& p, ExprFunction f, ExprNode* a, ExprNode* b) {
    ExprNode* n = allocate(p, kPure2, 2, false);
    if (!n) {
        freeExprNode(a);
        freeExprNode(b);
        return nullptr;
    }
    n->slot.function = f;
    n->children()[0] = a;
    n->children()[1] = b;
    return fold(n);
}

bool enter(Parser& p) {
    if (p.depth >= kMaxDepth) {
        p.kind = kTokError;
        return false;
    }
    ++p.depth;
    return true;
}

// Records the height of a node made over children at most childHeight tall
// (a folded node is a leaf); a tree taller than allowed fails the parse.
ExprNode* settle(Parser& p, ExprNode* n, int32_t childHeight) {
    p.height = !n || (n->kind & 31) == kExprConstant ? 1 : childHeight + 1;
    if (p.height > kMaxTreeHeight) p.kind = kTokError;
    return n;
}

ExprNode* parseSequence(Parser& p);
ExprNode* parseSum(Parser& p);
ExprNode* parseSigned(Parser& p);

ExprNode* failedPrimary(Parser& p) {
    p.kind = kTokError;
    p.height = 1;
    return constant(p, kNaN);
}

// A function token: its node, with its arguments parsed.
ExprNode* parseFunction(Parser& p) {
    const int32_t kind = p.kind;
    const int32_t arity = (kind & 31) >= kExprContextFunction0 ? (kind & 31) - 16 : (kind & 31) - 8;
    const bool withContext = (kind & 31) >= kExprContextFunction0;
    p.height = 1;
    if (arity > 0 && !enter(p)) return constant(p, kNaN);
    ExprNode* n = allocate(p, kind, arity, withContext);
    if (!n) return nullptr;
    n->slot.function = p.value.function;
    if (withContext) n->context() = p.context;
    advance(p);
    if (arity == 0) {
        if (p.kind == kTokOpen) {
            advance(p);
            if (p.kind != kTokClose) p.kind = kTokError;
            advance(p);
        }
        return fold(n);
    }
    int32_t tallest = 0;
    if (arity == 1) {
        n->children()[0] = parseSigned(p);
        tallest = p.height;
    } else if (p.kind != kTokOpen) {
        p.kind = kTokError;
    } else {
        advance(p);
        for (int32_t i = 0; i < arity && p.kind != kTokError; ++i) {
            if (i > 0) {
                if (p.kind != kTokSeparator) p.kind = kTokError;
                advance(p);
            }
            n->children()[i] = parseSum(p);
            tallest = std::max(tallest, p.height);
        }
        if (p.kind != kTokClose) p.kind = kTokError;
        advance(p);
    }
    --p.depth;
    return settle(p, fold(n), tallest);
}

ExprNode* parsePrimary(Parser& p) {
    p.height = 1;
    switch (p.kind) {
    case kTokNumber: {
        ExprNode* n = constant(p, p.value.value);
        advance(p);
        return n;
    }
    case kTokVariable: {
        ExprNode* n = allocate(p, kExprVariable, 0, false);
        if (n) n->slot.variable = p.value.variable;
        advance(p);
        return n;
    }
    case kTokOpen: {
        if (!enter(p)) return constant(p, kNaN);
        advance(p);
        ExprNode* n = parseSequence(p);
        if (p.kind != kTokClose) p.kind = kTokError;
        advance(p);
        --p.depth;
        return n;
    }
    default:
        if ((p.kind & 31) >= kExprFunction0 && (p.kind & 31) < 24 && p.kind != kTokInfix)
            return parseFunction(p);
        return failedPrimary(p);
    }
}

bool isSign(const Parser& p) {
    return p.kind == kTokInfix && (p.value.function == erase(&add) || p.value.function == erase(&subtract));
}

ExprNode* parseSigned(Parser& p) {
    if (!isSign(p)) return parsePrimary(p);
    p.height = 1;
    if (!enter(p)) return constant(p, kNaN);
    bool negative = false;
    while (isSign(p)) {
        if (p.value.function == erase(&subtract)) negative = !negative;
        advance(p);
    }
    ExprNode* operand = parsePrimary(p);
    --p.depth;
    if (!negative) return operand;
    const int32_t operandHeight = p.height;
    ExprNode* n = allocate(p, kPure1, 1, false);
    if (!n) {
        freeExprNode(operand);
        return nullptr;
    }
    n->slot.function = erase(&negate);
    n->children()[0] = operand;
    return settle(p, fold(n), operandHeight);
}

// Left-associative runs of one level's infix operators.
template <typename Operand, typename Accepts>
ExprNode* parseLevel(Parser& p, Operand operand, Accepts accepts) {
    ExprNode* left = operand(p);
    while (left && p.kind == kTokInfix && accepts(p.value.function)) {
        const ExprFunction f = p.value.function;
        const int32_t leftHeight = p.height;
        advance(p);
        ExprNode* right = operand(p);
        left = settle(p, binary(p, f, left, right), std::max(leftHeight, p.height));
    }
    return left;
}

ExprNode* parsePowerChain(Parser& p) {
    return parseLevel(p, parseSigned, [](ExprFunction f) { return f == erase(&power); });
}

ExprNode* parseProduct(Parser& p) {
    return parseLevel(p, parsePowerChain, [](ExprFunction f) {
        return f == erase(&multiply) || f == erase(&divide) || f == erase(&floatRemainder);
    });
}

ExprNode* parseSum(Parser& p) {
    return parseLevel(p, parseProduct,
                      [](ExprFunction f) { return f == erase(&add) || f == erase(&subtract); });
}

ExprNode* parseSequence(Parser& p) {
    ExprNode* left = parseSum(p);
    while (left && p.kind == kTokSeparator) {
        const int32_t leftHeight = p.height;
        advance(p);
        ExprNode* right = parseSum(p);
        left = settle(p, binary(p, erase(&sequence), left, right), std::max(leftHeight, p.height));
    }
    return left;
}

double call(ExprNode* n, const double* a) {
    const ExprFunction f = n->slot.function;
    switch (n->kind & 31) {
    case 8:
        return reinterpret_cast<Fn0>(f)();
    case 9:
        return reinterpret_cast<Fn1>(f)(a[0]);
    case 10:
        return reinterpret_cast<Fn2>(f)(a[0], a[1]);
    case 11:
        return reinterpret_cast<Fn3>(f)(a[0], a[1], a[2]);
    case 12:
        return reinterpret_cast<Fn4>(f)(a[0], a[1], a[2], a[3]);
    case 13:
        return reinterpret_cast<Fn5>(f)(a[0], a[1], a[2], a[3], a[4]);
    case 14:
        return reinterpret_cast<Fn6>(f)(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 15:
        return reinterpret_cast<Fn7>(f)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 16:
        return reinterpret_cast<Cx0>(f)(n->context());
    case 17:
        return reinterpret_cast<Cx1>(f)(a[0], n->context());
    case 18:
        return reinterpret_cast<Cx2>(f)(a[0], a[1], n->context());
    case 19:
        return reinterpret_cast<Cx3>(f)(a[0], a[1], a[2], n->context());
    case 20:
        return reinterpret_cast<Cx4>(f)(a[0], a[1], a[2], a[3], n->context());
    case 21:
        return reinterpret_cast<Cx5>(f)(a[0], a[1], a[2], a[3], a[4], n->context());
    case 22:
        return reinterpret_cast<Cx6>(f)(a[0], a[1], a[2], a[3], a[4], a[5], n->context());
    case 23:
        return reinterpret_cast<Cx7>(f)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], n->context());
    default:
        return kNaN;
    }
}

// Whether every child slot of the tree is filled (a failed allocation can
// leave one empty; such a tree is never returned).
bool complete(ExprNode* n) {
    if (!n) return false;
    for (int32_t i = 0; i < n->arity(); ++i)
        if (!complete(n->children()[i])) return false;
    return true;
}

} // namespace

int32_t ExprNode::arity() const {
    const int32_t k = kind & 31;
    if (k >= kExprFunction0 && k < kExprContextFunction0) return k - kExprFunction0;
    if (k >= kExprContextFunction0 && k < 24) return k - kExprContextFunction0;
    return 0;
}

ExprNode* compileExpression(const char* text, const ExprSymbol* symbols, int32_t symbolCount,
                            int32_t* errorPosition) {
    Parser p;
    p.start = p.pos = text ? text : "";
    p.symbols = symbols;
    p.symbolCount = symbols ? symbolCount : 0;
    nextToken(p);
    ExprNode* root = parseSequence(p);
    if (p.kind != kTokEnd || !complete(root)) {
        freeExprNode(root);
        if (errorPosition) {
            const int32_t at = int32_t(p.pos - p.start);
            *errorPosition = at > 0 ? at : 1;
        }
        return nullptr;
    }
    if (errorPosition) *errorPosition = 0;
    return root;
}

double evaluateExpression(const char* text, int32_t* errorPosition) {
    ExprNode* root = compileExpression(text, nullptr, 0, errorPosition);
    if (!root) return kNaN;
    const double value = evaluateExprNode(root);
    freeExprNode(root);
    return value;
}

double evaluateExprNode(ExprNode* node) {
    if (!node) return kNaN;
    switch (node->kind & 31) {
    case kExprVariable:
        return node->slot.variable ? *node->slot.variable : kNaN;
    case kExprConstant:
        return node->slot.value;
    default:
        break;
    }
    const int32_t n = node->arity();
    if ((node->kind & 31) >= 24) return kNaN;
    double args[kExprMaxArity] = {};
    for (int32_t i = 0; i < n; ++i) args[i] = evaluateExprNode(node->children()[i]);
    return call(node, args);
}

void freeExprNode(ExprNode* node) {
    if (!node) return;
    for (int32_t i = 0; i < node->arity(); ++i) freeExprNode(node->children()[i]);
    std::free(node);
}

} // namespace qv
