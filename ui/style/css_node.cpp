#include "ui/style/css_node.h"

namespace qv {

bool CssNode::inSelectorMasks(const CssNode& node, uint64_t typeMask, uint64_t idMask, uint64_t classMask) {
    auto test = [](uint32_t v, uint64_t mask) { return v != 0 && (mask >> (v % 64)) & 1; };
    if (test(node.cssTypeId, typeMask) || test(node.cssId, idMask)) return true;
    for (const QVID& c : node.codeClassIds) {
        if (!c) break;
        if (test(c, classMask)) return true;
    }
    for (const QVID& c : node.textClassIds) {
        if (!c) break;
        if (test(c, classMask)) return true;
    }
    return false;
}

} // namespace qv
