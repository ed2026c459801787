// Number-field texts of any bytes: the evaluator answers a value or NaN with
// an error position inside the text (one past its end at most), compiling
// with a symbol table gives the same verdict, and nothing leaks.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/editors/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t error = -1;
    const double value = qv::evaluateExpression(text.c_str(), &error);
    const size_t length = std::char_traits<char>::length(text.c_str());
    if (error < 0 || size_t(error) > length + 1) std::abort();
    if (error != 0 && !std::isnan(value)) std::abort();
    double x = 1.5;
    qv::ExprSymbol symbol{"x", {}, qv::kExprVariable, nullptr};
    symbol.address.variable = &x;
    int32_t again = -1;
    qv::ExprNode* tree = qv::compileExpression(text.c_str(), &symbol, 1, &again);
    if (tree) qv::evaluateExprNode(tree);
    qv::freeExprNode(tree);
    if (error == 0 && again != 0) std::abort(); // a known name never breaks a text
    return 0;
}
