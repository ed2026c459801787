// The engine's side of keyframe animations: the sheets of a context and
// keyframe values applied the way the cascade applies declarations.
#include "ui/css/engine_variant_set.h"
#include "ui/css/keyframe_animation.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

namespace {

constexpr uint8_t kPropColor = 50;

const EngineStyleContext* engineOf(const qv::StyleContext* context) {
    return dynamic_cast<const EngineStyleContext*>(context);
}

size_t sheetCount(const qv::StyleContext& context) {
    const EngineStyleContext* c = engineOf(&context);
    return c ? c->sheetList().size() : 0;
}

const StyleSheet* sheetAt(const qv::StyleContext& context, size_t index) {
    const EngineStyleContext* c = engineOf(&context);
    if (!c || index >= c->sheetList().size()) return nullptr;
    return c->sheetList()[index].sheet;
}

bool needsResolving(const StyleValue& v) {
    return v.type == kValueVarRef || v.type == kValueCalc ||
           (v.unit != kUnitNone && v.unit != kUnitPercent && !(v.aux & kValueInPixels) &&
            (v.type == kValueInt || v.type == kValueFloat));
}

void applyKeyframeValue(const KeyframeValueSource& source, ComputedStyle& frame, uint8_t property,
                        const StyleValue& value) {
    const EngineStyleContext* c = engineOf(source.context);
    StyleValue v = value;
    // Resolution reads the context's variables and units and keeps nothing.
    if (c && source.sheet && needsResolving(v))
        v = const_cast<EngineStyleContext*>(c)->resolveValue(source.sheet, v);
    if (v.type == kValueKeyword && v.payload == kKeywordCurrentColor)
        v = StyleValue::color(source.currentColor);
    // "inherit" in a keyframe leaves the frame at the base style.
    frame.applyValue(property, v);
    if (property == kPropColor && v.type == kValueColor) frame.colorSpecified = 1;
}

// The base style's colour when it names one; else, for a pseudo-element,
// the element's own current base style first, then the element's
// ancestors (resolveInheritedColor starts at the parent).
uint32_t keyframeCurrentColor(const qv::StyleContext* context, const ComputedStyle& base,
                              const CssNode* element, uint8_t pseudoElement) {
    const EngineStyleContext* c = engineOf(context);
    if (!c) return base.color;
    const ComputedStyle* from = &base;
    if (pseudoElement != 0 && !base.colorSpecified && element &&
        element->matchedGeneration == c->generation && element->styleVariants)
        if (const ComputedStyle* own = element->styleVariants->baseVariant()) from = own;
    return c->resolveInheritedColor(from, element);
}

} // namespace

void installKeyframeStyleAccess() {
    keyframeStyleAccess.sheetCountOf = &sheetCount;
    keyframeStyleAccess.sheetOf = &sheetAt;
    keyframeStyleAccess.applyValue = &applyKeyframeValue;
    keyframeStyleAccess.currentColorOf = &keyframeCurrentColor;
}

} // namespace qv::css
