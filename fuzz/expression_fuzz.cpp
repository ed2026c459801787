// Number texts of any bytes, as the number fields and the spin box take
// them: the evaluator answers a value or NaN with an error position inside
// the text (one past its end at most), compiling with a symbol table gives
// the same verdict, and nothing leaks; read as a format string, a format the
// check accepts prints one int or one double into a 32-byte buffer without
// reading or writing past it; typed into a spin box, the reading equals a
// 64-bit reference over the same rules, saturated to 32 bits; read as hex
// colour text, the parser accepts exactly "#" and 3, 4, 6 or 8 hex digits,
// and the colour field's text of a parsed colour reads back as the same
// colour (opaque without its alpha digits).
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "ui/editors/expression.h"
#include "ui/editors/hex_color_edit.h"
#include "ui/editors/number_edit.h"
#include "ui/widgets/spin_box.h"

namespace {

void checkFormat(const std::string& format) {
    char out[32];
    for (bool forDouble : {false, true}) {
        if (!qv::isNumberFormatValid(format.c_str(), forDouble)) continue;
        std::memset(out, 'x', sizeof out);
        const int32_t n = forDouble ? qv::formatNumberDouble(out, sizeof out, format.c_str(), 2, -1.25e300)
                                    : qv::formatNumberInt(out, sizeof out, format.c_str(), -2147483647 - 1);
        if (n < 0 || n > 31 || out[n] != 0) std::abort();
    }
}

int32_t spinReference(const std::string& t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    int64_t n = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        if ((n = n * 10 + (t[i] - '0')) > 3000000000LL) n = 3000000000LL;
    const int64_t v = negative ? -n : n;
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

bool isHexColourText(const std::string& t) {
    const size_t n = t.size();
    if ((n != 4 && n != 5 && n != 7 && n != 9) || t[0] != '#') return false;
    for (size_t i = 1; i < n; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
}

void checkHexColour(const std::string& text) {
    jx::Color c;
    const bool parsed = jx::Color::tryParseHex(jx::StringView(text.data(), text.size()), c);
    if (parsed != isHexColourText(text)) std::abort();
    if (!parsed) return;
    for (bool alpha : {false, true}) {
        for (bool upper : {false, true}) {
            char out[16];
            const int32_t n = qv::formatHexColorText(out, sizeof out, c, alpha, upper);
            jx::Color back;
            if (n != (alpha ? 9 : 7) || !jx::Color::tryParseHex(jx::StringView(out, size_t(n)), back))
                std::abort();
            if (back.r != c.r || back.g != c.g || back.b != c.b || back.a != (alpha ? c.a : 255))
                std::abort();
        }
    }
}

} // namespace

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
    checkFormat(text);
    checkHexColour(text);
    if (qv::QVSpinBox::parseNumber(jx::StringView(text.data(), text.size())) != spinReference(text))
        std::abort();
    return 0;
}
