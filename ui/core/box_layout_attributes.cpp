// Resource-text attributes of the box layout.
#include <cstring>

#include "base/logger.h"
#include "base/node_tree.h"
#include "ui/core/box_layout.h"

namespace qv {

namespace {

const char* const kAxisNames[] = {"x", "y"};
const char* const kCrossSizeNames[] = {"gravity", "preferred", "available"};
const char* const kCrossAlignNames[] = {"center", "start", "end", "gravity"};
const char* const kOverflowNames[] = {"scroll", "scroll-end", "clip", "clip-end", "squeeze"};
const char* const kDistributionNames[] = {"preferred", "available", "gravity", "equal", "equal-available"};
const char* const kMainAlignNames[] = {"start", "center", "parent-center", "end"};
const char* const kGapDragNames[] = {"off", "adaptive", "fixed"};

struct EnumKey {
    const char* key;
    const char* const* names;
    int32_t count;
};

const EnumKey kEnumKeys[] = {
    {"axis", kAxisNames, 2},
    {"cross-axis-size", kCrossSizeNames, 3},
    {"cross-axis-align", kCrossAlignNames, 4},
    {"overflow", kOverflowNames, 5},
    {"distribution", kDistributionNames, 5},
    {"main-axis-align", kMainAlignNames, 4},
    {"drag-resize", kGapDragNames, 3},
};

// The value of the key's node matched exactly against the names; the
// current value when the key is absent or names no row.
int32_t readEnum(QVNode& node, const char* key, int32_t current, jx::Logger& logger) {
    int32_t count = 0;
    const char* const* names = boxEnumNames(key, count);
    QVNode* child = node.findNodeResolved(key, logger);
    if (!child || !names) return current;
    const jx::ImmutableString text = node.readString(key, logger);
    for (int32_t i = 0; i < count; ++i)
        if (text.sv() == names[i]) return i;
    return current;
}

} // namespace

const char* const* boxEnumNames(const char* key, int32_t& count) {
    count = 0;
    if (!key) return nullptr;
    for (const EnumKey& k : kEnumKeys) {
        if (std::strcmp(k.key, key) == 0) {
            count = k.count;
            return k.names;
        }
    }
    return nullptr;
}

void QVBoxLayout::inflateAttributes(QVNode& node, jx::Logger& logger) {
    const jx::ImmutableString spacing = node.readString("spacing", logger);
    if (!spacing.empty())
        setSpacing(parseLengthText(jx::StringView(spacing.sv().data(), spacing.sv().size()), kUnsetLength));
    setCrossAxisSize(readEnum(node, "cross-axis-size", getCrossAxisSize(), logger));
    setCrossAxisAlign(readEnum(node, "cross-axis-align", getCrossAxisAlign(), logger));
    setOverflow(readEnum(node, "overflow", getOverflow(), logger));
    setOverflowFadeout(node.readBool("overflow-fadeout", getOverflowFadeout(), logger));
    setPaintSpaces(node.readBool("paint-spaces", getPaintSpaces(), logger));
    setDistribution(readEnum(node, "distribution", getDistribution(), logger));
    setMainAxisAlign(readEnum(node, "main-axis-align", getMainAxisAlign(), logger));
    setReverseOrder(node.readBool("reverse-order", getReverseOrder(), logger));
    setIgnoreMaxMain(node.readBool("ignore-max-main", getIgnoreMaxMain(), logger));
    setIgnoreMaxCross(node.readBool("ignore-max-cross", getIgnoreMaxCross(), logger));
    setDragResize(readEnum(node, "drag-resize", getDragResize(), logger));
}

} // namespace qv
