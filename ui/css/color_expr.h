#pragma once
// Colour expressions in node-tree text: a node whose value is a
// hexadecimal colour, or an operator name ("Transparent", "Lighten",
// "AlphaBlend", ...) with named operand children. Evaluation only reads
// the tree; problems are logged at the node's place in its text.
#include <cstdint>

namespace jx {
class Logger;
}
namespace qv {
class QVNode;
}

namespace qv::css {

struct ColorExpr {
    static constexpr int kMaxDepth = 6;
    // The packed colour of the expression at `node`; false after a problem.
    // Callers start at depth 0.
    static bool evaluate(uint32_t& out, QVNode* node, jx::Logger& logger, int depth = 0);
};

} // namespace qv::css
