/*
 * Turns a colour expression held in the node tree into one packed colour. ColorExpr::evaluate
 * resolves references, then either decodes hexadecimal text through parseHex or finds the node's
 * value in kOperators and hands over to applyOperator, which calls evaluate again, one level
 * deeper, for the colour operands. Results travel up the recursion as packed integers and are
 * unpacked to jx::Color for the arithmetic. A required operand that fails makes the whole
 * expression fail, and the caller's out is written only on success.
 */
#include "ui/css/color_expr.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/color.h"
#include "base/logger.h"
#include "base/node_tree.h"
#include "base/string_builder.h"
#include "ui/css/value_helpers.h"

namespace qv::css {

namespace {

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa".
bool parseHex(std::string_view text, uint32_t& out) {
    // The caller has already seen the '#', so substr cannot start past the end.
    const std::string_view d = text.substr(1);
    if (d.size() != 3 && d.size() != 4 && d.size() != 6 && d.size() != 8) return false;
    for (char c : d)
        if (hexDigitValue(c) < 0) return false;
    uint32_t ch[4] = {0, 0, 0, 255};
    // Multiplying by 17 doubles a digit: 'a' is 10 and 170 is 0xaa. "#f80" gives 255, 136, 0 with
    // alpha left at 255, packed as 0xFF0088FF with red in the lowest byte.
    if (d.size() <= 4)
        for (size_t i = 0; i < d.size(); ++i) ch[i] = uint32_t(hexDigitValue(d[i]) * 17);
    else
        for (size_t i = 0; i < d.size() / 2; ++i)
            ch[i] = uint32_t(hexDigitValue(d[2 * i]) * 16 + hexDigitValue(d[2 * i + 1]));
    out = ch[0] | ch[1] << 8 | ch[2] << 16 | ch[3] << 24;
    return true;
}

bool isNumeric(const jx::Variant& v) {
    return v.type() == jx::kVariantDouble || v.type() == jx::kVariantInt || v.type() == jx::kVariantUInt64;
}

float clamp01(double v) {
    // NaN is sent to 0 explicitly, because std::clamp would hand it back unchanged.
    return float(v != v ? 0.0 : std::clamp(v, 0.0, 1.0));
}

void logAtValue(QVNode* node, jx::Logger& logger, const char* format, std::string_view text) {
    jx::StringBuilder b;
    b.appendFormatted(format, int(text.size()), text.data());
    node->logAtValuePosition(logger, jx::kLogError, b.view());
}

// "color" composited source-over onto "background" with its alpha scaled.
jx::Color alphaBlend(jx::Color color, jx::Color background, float factor) {
    const float a = color.a / 255.0f * factor;
    const float B = float(background.a);
    const float outA = (B / 255.0f) * (1 - a) + a;
    // Two fully transparent inputs give outA 0, which ch would divide by.
    if (!(outA > 0)) return background;
    auto ch = [&](uint8_t bg, uint8_t c) {
        // The background is weighted by its own alpha and by what the colour leaves uncovered;
        // dividing by outA undoes that weighting, since the result stores plain channels beside
        // its alpha.
        return (float(bg) * B / (255.0f * 255.0f) * (1 - a) + float(c) / 255.0f * a) / outA;
    };
    return jx::Color::fromFloats(ch(background.r, color.r), ch(background.g, color.g),
                                 ch(background.b, color.b), outA);
}

float contrast(jx::Color x, jx::Color y) {
    const float lx = x.luminance(), ly = y.luminance();
    // The 0.05 keeps the divisor above zero: luminances 1 and 0 give 1.05 / 0.05 = 21, equal ones
    // give 1.
    return (std::max(lx, ly) + 0.05f) / (std::min(lx, ly) + 0.05f);
}

struct Operator {
    std::string_view name;
    // Operand names; "value" is read as a number, the rest are colours.
    std::string_view operands[4];
    // 0xB, for example, sets bits 0, 1 and 3, which leaves color3 optional.
    uint8_t required; // bit i: operand i must be there
};

constexpr Operator kOperators[] = {
    {"Transparent", {"color", "value"}, 0x3},
    {"Lighten", {"color", "value"}, 0x3},
    {"Darken", {"color", "value"}, 0x3},
    {"AlphaBlend", {"color", "background", "value"}, 0x3},
    {"LessProminent", {"color", "background", "value"}, 0x7},
    {"MoreProminent", {"color", "background", "value"}, 0x7},
    {"MoreProminentColor", {"color1", "color2", "color3", "background"}, 0xB},
    {"LighterColor", {"color1", "color2"}, 0x3},
    {"DarkerColor", {"color1", "color2"}, 0x3},
};

bool applyOperator(const Operator& op, QVNode* node, jx::Logger& logger, int depth, uint32_t& out) {
    QVNode* operand[4] = {};
    bool missing = false;
    // Look up the operands before evaluating one, so that each missing required operand is logged,
    // not just the first.
    for (int i = 0; i < 4 && !op.operands[i].empty(); ++i) {
        const std::string_view name = op.operands[i];
        QVNode* child = node->getNodeByPath(jx::StringView(name));
        operand[i] = child ? QVNodeRefTree::ResolveNode(child, logger) : nullptr;
        if (!operand[i] && (op.required & (1u << i))) {
            jx::StringBuilder b;
            b.appendFormatted("ColorExpr '%.*s': Node '%.*s' not found", int(op.name.size()), op.name.data(),
                              int(name.size()), name.data());
            node->logAtNamePosition(logger, jx::kLogError, b.view());
            missing = true;
        }
    }
    if (missing) return false;
    jx::Color c[4];
    bool evaluated[4] = {false, false, false, false};
    jx::Variant* value = nullptr;
    for (int i = 0; i < 4 && !op.operands[i].empty(); ++i) {
        if (!operand[i]) continue;
        if (op.operands[i] == "value") {
            value = &operand[i]->value();
            continue;
        }
        uint32_t packed = 0;
        if (!ColorExpr::evaluate(packed, operand[i], logger, depth + 1)) {
            if (op.operands[i] == "color3") continue; // optional: compared only when it evaluates
            return false;
        }
        c[i] = jx::Color::fromPacked(packed);
        evaluated[i] = true;
    }
    const std::string_view n = op.name;
    // An absent value reads as 0 here. Only AlphaBlend may lack it, and it then uses a factor of
    // 1.
    const float amount = value ? float(value->getDouble()) : 0.0f;
    jx::Color r;
    if (n == "Transparent") {
        r = c[0].multiplyAlpha(clamp01(amount));
    } else if (n == "Lighten" || n == "Darken") {
        r = c[0].adjustLightness(n == "Lighten" ? amount : -amount);
    } else if (n == "AlphaBlend") {
        r = alphaBlend(c[0], c[1], value && isNumeric(*value) ? clamp01(amount) : 1.0f);
    } else if (n == "LessProminent" || n == "MoreProminent") {
        if (!isNumeric(*value)) return false;
        const float v = clamp01(amount);
        const jx::Color dark = c[0].adjustLightness(-v), light = c[0].adjustLightness(v);
        const float bg = c[1].luminance();
        // Of the two shifted colours, LessProminent takes the one nearer the background in
        // luminance and MoreProminent the other. On a tie the darker shift counts as nearer.
        const bool darkCloser = std::fabs(dark.luminance() - bg) <= std::fabs(light.luminance() - bg);
        r = (n == "LessProminent") == darkCloser ? dark : light;
    } else if (n == "MoreProminentColor") {
        r = contrast(c[0], c[3]) > contrast(c[1], c[3]) ? c[0] : c[1];
        // On equal contrast the later colour wins, here and in the line above.
        if (evaluated[2] && contrast(c[2], c[3]) >= contrast(r, c[3])) r = c[2];
    } else if (n == "LighterColor") {
        r = c[0].maxLuminance(c[1]);
    } else {
        r = c[0].minLuminance(c[1]);
    }
    out = r.packed();
    return true;
}

} // namespace

bool ColorExpr::evaluate(uint32_t& out, QVNode* node, jx::Logger& logger, int depth) {
    if (!node) return false;
    // Depths 0 to 5 are evaluated, so this bounds the recursion at six levels.
    if (depth >= kMaxDepth) {
        node->logAtValuePosition(logger, jx::kLogError, "ColorExpr: Depth limit exceeded");
        return false;
    }
    node = QVNodeRefTree::ResolveNode(node, logger);
    const jx::ImmutableString textValue = node->value().getString();
    const std::string_view text = textValue.sv();
    if (text.empty()) return false;
    if (text[0] == '#') {
        if (parseHex(text, out)) return true;
        logAtValue(node, logger, "ColorExpr: Unknown color format '%.*s'", text);
        return false;
    }
    for (const Operator& op : kOperators)
        if (op.name == text) return applyOperator(op, node, logger, depth, out);
    logAtValue(node, logger, "ColorExpr: Unknown node type '%.*s'", text);
    return false;
}

} // namespace qv::css
