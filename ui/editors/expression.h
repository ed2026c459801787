#pragma once
// The arithmetic behind the number fields: a user may type "2*pi", "1/3" or
// "fac(5)" and the field takes the result. A lexer, a recursive-descent
// parser that builds a tree of nodes, a constant-folding pass and a tree
// evaluator over a NUL-terminated byte string. Numbers are read in the "C"
// locale whatever the process's locale is. No state is kept between calls.
#include <locale.h>

#include <cstdint>

namespace qv {

// Any function; called only through the type its kind word names.
using ExprFunction = void (*)();

// Node kind words: bits 0-4 the kind (0 variable, 1 constant, 8 + n a
// function of n arguments, 16 + n the same taking a context pointer as an
// extra last argument), bit 5 pure (folded when its arguments are constant).
enum : int32_t {
    kExprVariable = 0,
    kExprConstant = 1,
    kExprFunction0 = 8,
    kExprContextFunction0 = 16,
    kExprPure = 32,
    kExprMaxArity = 7,
};

union ExprSlot {
    double value;
    const double* variable;
    ExprFunction function;
};

// A node of the tree: its kind word and slot, followed in the same
// allocation by one child pointer per argument and, for a context
// function, the context pointer. Owned by whoever holds the root.
struct ExprNode {
    int32_t kind;
    ExprSlot slot;

    ExprNode** children() { return reinterpret_cast<ExprNode**>(this + 1); }
    int32_t arity() const;
    bool takesContext() const { return (kind & 31) >= kExprContextFunction0 && (kind & 31) < 24; }
    void*& context() { return reinterpret_cast<void**>(this + 1)[arity()]; }
};

// A row of a symbol table: a variable (its double is read at evaluation
// time) or a function, with its kind word and, for a context function,
// the context it is called with.
struct ExprSymbol {
    const char* name;
    ExprSlot address;
    int32_t kind;
    void* context;
};

// The "C" locale, so that numbers read and print the same whatever the
// process's LC_NUMERIC is (a decimal-comma locale included).
locale_t numericCLocale();

// The value of text, NaN when it does not parse. errorPosition gets 0 on
// success, else the bytes from the start to just past the token at which
// parsing failed (at least 1). NaN or infinity can also come from the
// arithmetic itself ("0/0", "1/0") with error position 0.
double evaluateExpression(const char* text, int32_t* errorPosition = nullptr);

// The folded tree of text, with the rows of symbols searched before the
// built-ins; null (and the error position) when it does not parse.
ExprNode* compileExpression(const char* text, const ExprSymbol* symbols, int32_t symbolCount,
                            int32_t* errorPosition = nullptr);

// A node's value: NaN for null or an unknown kind.
double evaluateExprNode(ExprNode* node);

// Releases a tree; null is ignored.
void freeExprNode(ExprNode* node);

} // namespace qv
