#pragma once
// The widget's element record for CSS matching, and the text values
// (letter spacing, word spacing, line height, text transform) that the
// style pass hands down the tree.
#include <cstdint>

#include "base/immutable_string.h"
#include "base/text_id.h"
#include "ui/style/attribute_pool.h"

namespace qv {

class QVWidget;
class StyleContext;
class StyleVariantSet;

struct TextValues {
    float letterSpacing = 0;
    float wordSpacing = 0;
    float lineHeight = 0;
    uint8_t textTransform = 0;
    friend bool operator==(const TextValues&, const TextValues&) = default;
};

// The widget's element record for CSS matching; its links mirror the widget tree.
struct CssNode {
    QVWidget* owner = nullptr;
    QVID cssTypeId;
    QVID cssId;
    QVID codeClassIds[4] = {};
    QVID textClassIds[4] = {};
    StyleVariantSet* styleVariants = nullptr;
    StyleContext* styleContext = nullptr;
    CssNode* parentNode = nullptr;
    CssNode* firstChild = nullptr;
    CssNode* lastChild = nullptr;
    CssNode* nextNode = nullptr;
    CssNode* previousNode = nullptr;
    uint32_t resolvedGeneration = 0;
    uint32_t matchedGeneration = 0;
    uint16_t childCount = 0;
    uint16_t indexInParent = 0;
    uint16_t attributeHandle = kNoHandle;
    uint16_t textStyleId = 0;

    // No operation creates attribute records, so every query answers none.
    bool hasAttribute(QVID) const { return false; }
    uint32_t getAttributeValue(QVID) const { return 0; }
    jx::ImmutableString getAttributeText(QVID) const { return {}; }
    uint32_t attributeSum() const { return 0; }

    // Re-reads the owner's style flags and marks its style stale; nothing without an owner.
    static void restyleOwner(CssNode& node);
    // The node has no parent node, or its widget roots its own style context (":root").
    static bool isStyleRoot(const CssNode& node);

    // The type, id or one of the classes has its bit (value mod 64) in the matching mask.
    static bool inSelectorMasks(const CssNode& node, uint64_t typeMask, uint64_t idMask, uint64_t classMask);
};

} // namespace qv
