// calc(), min(), max() and clamp() compiled into postfix CalcNode lists.
#include "base/text_id.h"
#include "ui/css/css_parser.h"

namespace qv::css {

namespace {

CalcNode opNode(uint8_t op, uint8_t argCount = 0) {
    CalcNode n;
    n.op = op;
    n.argCount = argCount;
    return n;
}

} // namespace

bool CSSParser::compileCalcBody(const CSSToken& function, CalcNodeList& nodes) {
    const std::string_view name = function.view();
    const bool isMin = equalsLower(name, "min"), isMax = equalsLower(name, "max");
    if (isMin || isMax) {
        uint32_t args = 0;
        for (;;) {
            if (!parseCalcSum(nodes)) return false;
            ++args;
            if (!peekIs(CSSTokenType::Comma)) break;
            consume();
        }
        if (args > 255) {
            reportError("min()/max() requires 1+ arguments");
            return false;
        }
        nodes.push_back(opNode(isMin ? kCalcMin : kCalcMax, uint8_t(args)));
        return true;
    }
    if (equalsLower(name, "clamp")) {
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                if (!peekIs(CSSTokenType::Comma)) {
                    reportError("clamp() requires three comma-separated arguments");
                    return false;
                }
                consume();
            }
            if (!parseCalcSum(nodes)) return false;
        }
        nodes.push_back(opNode(kCalcClamp, 3));
        return true;
    }
    return parseCalcSum(nodes);
}

StyleValue CSSParser::parseCalcFunction(const CSSToken& function) {
    CalcNodeList nodes;
    if (!compileCalcBody(function, nodes)) return StyleValue::none();
    if (!peekIs(CSSTokenType::RightParen)) {
        reportError("expected ')' to close calc-family function");
        return StyleValue::none();
    }
    consume();
    const uint16_t id =
        sheet ? sheet->addCalcNodes(std::span<const CalcNode>(nodes.data(), nodes.size())) : kNoId;
    return id == kNoId ? StyleValue::none() : StyleValue::calc(id);
}

bool CSSParser::parseCalcSum(CalcNodeList& nodes) {
    if (++calcDepth > kMaxCalcDepth) {
        reportError("calc() nesting too deep");
        --calcDepth;
        return false;
    }
    bool ok = parseCalcProduct(nodes);
    while (ok && (peekIs(CSSTokenType::Plus) || peekIs(CSSTokenType::Minus))) {
        const bool spaceBefore = whitespaceBefore;
        const CSSToken op = consume();
        peek();
        if (!spaceBefore || !whitespaceBefore) {
            reportError("'+' / '-' inside calc() require whitespace on both sides");
            ok = false;
            break;
        }
        ok = parseCalcProduct(nodes);
        if (ok) nodes.push_back(opNode(op.type == CSSTokenType::Plus ? kCalcAdd : kCalcSubtract));
    }
    --calcDepth;
    return ok;
}

bool CSSParser::parseCalcProduct(CalcNodeList& nodes) {
    if (!parseCalcOperand(nodes)) return false;
    while (peekIs(CSSTokenType::Asterisk) || peekIs(CSSTokenType::Slash)) {
        const bool multiply = consume().type == CSSTokenType::Asterisk;
        if (!parseCalcOperand(nodes)) return false;
        nodes.push_back(opNode(multiply ? kCalcMultiply : kCalcDivide));
    }
    return true;
}

bool CSSParser::parseCalcOperand(CalcNodeList& nodes) {
    const CSSToken& t = peek();
    switch (t.type) {
    case CSSTokenType::Number:
    case CSSTokenType::Percentage:
    case CSSTokenType::Dimension: {
        CalcNode node;
        if (!numericOperand(t, node)) {
            reportError("Unknown dimension unit in calc()");
            return false;
        }
        consume();
        nodes.push_back(node);
        return true;
    }
    case CSSTokenType::LeftParen:
        consume();
        if (!parseCalcSum(nodes)) return false;
        if (!peekIs(CSSTokenType::RightParen)) {
            reportError("expected ')' in calc() sub-expression");
            return false;
        }
        consume();
        return true;
    case CSSTokenType::Function:
        break;
    default:
        reportError("expected number, dimension, percentage, var(), or '(' in calc()");
        return false;
    }
    const CSSToken function = consume();
    const std::string_view name = function.view();
    if (equalsLower(name, "var")) {
        if (!peekIs(CSSTokenType::Ident)) {
            reportError("var() expects --name");
            return false;
        }
        CalcNode node;
        node.operandType = kCalcVariable;
        node.payload = QVID(consume().view()).value;
        if (peekIs(CSSTokenType::Comma)) {
            consume();
            const StyleValue v = parseComponentValue();
            if (v.type != kValueNone && sheet) node.fallback = sheet->addNestedValue(v);
        }
        nodes.push_back(node);
        for (;;) {
            const CSSTokenType k = peek().type;
            if (k == CSSTokenType::RightParen) {
                consume();
                return true;
            }
            if (k == CSSTokenType::Semicolon || k == CSSTokenType::LeftBrace ||
                k == CSSTokenType::RightBrace || k == CSSTokenType::Eof)
                break;
            consume();
        }
        reportError("unterminated var() in calc(): expected ')'");
        return false;
    }
    if (!isCalcFunctionName(name)) {
        reportError("unsupported function inside calc()");
        return false;
    }
    CalcNodeList inner;
    if (!compileCalcBody(function, inner)) return false;
    if (!peekIs(CSSTokenType::RightParen)) {
        reportError("expected ')' in nested calc-family function");
        return false;
    }
    consume();
    for (const CalcNode& n : inner) nodes.push_back(n);
    return true;
}

} // namespace qv::css
