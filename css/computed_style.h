#pragma once
// The computed-style values the widget core reads: gaps, gap rules, the
// scroll fade, text alignment and margins. The CSS engine fills them; a
// widget without a style context has no computed style at all.
#include <cstdint>

namespace qv::css {

// Rule styles of "column-rule-style" and "row-rule-style".
enum : uint8_t { kRuleUnset = 0, kRuleNone = 1, kRuleSolid = 2 };
// "text-align" keywords as the widget core tells them apart.
enum : uint8_t { kTextAlignOther = 0, kTextAlignLeft = 1, kTextAlignCenter = 2, kTextAlignRight = 3 };

struct ComputedStyle {
    float columnGap = 0, rowGap = 0;
    bool columnGapSet = false, rowGapSet = false;
    float columnRuleWidth = 0, rowRuleWidth = 0;
    uint32_t columnRuleColor = 0, rowRuleColor = 0;
    uint8_t columnRuleStyle = kRuleUnset, rowRuleStyle = kRuleUnset;
    float scrollFadeSize = -1; // negative: unset
    uint32_t scrollFadeColor = 0;
    bool scrollFadeColorSet = false;
    uint8_t textAlign = kTextAlignOther;
    // top, right, bottom, left
    float margins[4] = {0, 0, 0, 0};
    // left, top, right, bottom
    float borderWidths[4] = {0, 0, 0, 0};
    float opacity = 1.0f;
    // Placement: width and height negative when unset; insets left, top, right, bottom.
    float width = -1, height = -1;
    bool widthPercent = false, heightPercent = false;
    bool borderBox = false;
    float insets[4] = {0, 0, 0, 0};
    bool insetSet[4] = {false, false, false, false};
    bool insetPercent[4] = {false, false, false, false};
    float translateX = 0, translateY = 0;
    float transformAngle = 0;
    float textIndent = 0;
    float filterBlur = 0;
    uint16_t backdropBlur = 0;
    bool willChange = false;
    bool overflowHidden = false;
    // Paint order of a pseudo-element's style against the content: negative
    // under it, 0 between the content and the children, positive over the children.
    int8_t pseudoOrder = 0;
};

} // namespace qv::css
