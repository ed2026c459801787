// The record of one state combination: importance, inherit, currentcolor,
// the list-valued properties and the merged transition and animation lists.
#include <algorithm>
#include <bitset>

#include "ui/css/engine_variant_set.h"
#include "ui/css/style_cascade.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

namespace {

struct ListSlot {
    const StyleSheet* sheet = nullptr;
    uint16_t list = kNoId;
    bool set = false;
    bool inherited = false;
};

bool isListProperty(uint8_t id) {
    return id == 47 || id == 49 || id == 56 || id == 63 || id == 91 || id == 92 || id == 110 || id == 111 ||
           (id >= 106 && id <= 119);
}

uint8_t cap(size_t n) {
    return uint8_t(std::min<size_t>(n, 255));
}

// Reads one list-valued property from its sheet's pools into the record.
void applyList(ComputedStyle& s, uint8_t id, const StyleSheet& sheet, uint16_t list) {
    switch (id) {
    case 47: {
        auto l = sheet.backgroundLayers(list);
        s.backgroundLayers = l.empty() ? nullptr : l.data(), s.backgroundLayerCount = cap(l.size());
        break;
    }
    case 56: {
        auto l = sheet.fontFeatures(list);
        s.fontFeatures = l.empty() ? 0 : uint64_t(reinterpret_cast<uintptr_t>(l.data()));
        s.fontFeatureCount = cap(l.size());
        break;
    }
    case 63: {
        auto l = sheet.shadows(list);
        s.textShadows = l.empty() ? nullptr : l.data(), s.textShadowCount = cap(l.size());
        s.textShadowSet = 1, s.textStyleSet = 1;
        break;
    }
    case 91: {
        auto l = sheet.filters(list);
        s.filterFunctions = l.empty() ? nullptr : l.data(), s.filterFunctionCount = cap(l.size());
        break;
    }
    case 92: {
        auto l = sheet.shadows(list);
        s.dropShadows = l.empty() ? nullptr : l.data(), s.dropShadowCount = cap(l.size());
        break;
    }
    case 110: {
        auto l = sheet.shadows(list);
        s.boxShadows = l.empty() ? nullptr : l.data(), s.boxShadowCount = cap(l.size());
        break;
    }
    case 111:
        s.borderImage = list == kNoId ? nullptr : sheet.borderImage(list);
        break;
    case 49: {
        const GradientValue* g = sheet.gradient(list);
        if (!g) break;
        auto stops = sheet.stopsOf(g->firstStop, g->stopCount);
        s.gradientStops = stops.empty() ? nullptr : stops.data(), s.gradientStopCount = cap(stops.size());
        s.gradientAngle = g->angle, s.gradientCenterX = g->centerX, s.gradientCenterY = g->centerY;
        s.gradientSizeX = g->sizeX, s.gradientSizeY = g->sizeY;
        s.gradientKind = g->kind, s.gradientEllipse = g->ellipse, s.gradientRepeating = g->repeating;
        s.hasGradient = s.gradientStopCount != 0;
        break;
    }
    default:
        break;
    }
}

bool marksTextStyle(uint8_t id) {
    return id == 57 || id == 58 || id == 67 || id == 68 || id == 69 || id == 70 || id == 77;
}

// One list of the slots' entries: the slot's own list, the parent's when
// inherited, none when unset.
template <class T>
std::span<const T> slotList(const ListSlot& slot, std::span<const T> (StyleSheet::*read)(uint16_t) const,
                            std::span<const T> inherited) {
    if (slot.inherited) return inherited;
    if (!slot.set || !slot.sheet) return {};
    return (slot.sheet->*read)(slot.list);
}

void mergeTransitions(EngineStyleContext& c, ComputedStyle& s, const ListSlot (&slots)[4],
                      const ComputedStyle* parent) {
    const std::span<const TransitionEntry> parentList =
        parent ? std::span<const TransitionEntry>(parent->transitions, parent->transitionCount)
               : std::span<const TransitionEntry>();
    static const TransitionEntry kDefault{};
    std::span<const TransitionEntry> base = (slots[0].set || slots[0].inherited)
                                                ? slotList(slots[0], &StyleSheet::transitions, parentList)
                                                : std::span<const TransitionEntry>(&kDefault, 1);
    if (base.empty()) {
        s.transitions = nullptr, s.transitionCount = 0;
        return;
    }
    const uint8_t n = cap(base.size());
    bool same = slots[0].set && !slots[0].inherited;
    for (int k = 1; k < 4 && same; ++k)
        same = slots[k].set && !slots[k].inherited && slots[k].sheet == slots[0].sheet &&
               slots[k].list == slots[0].list;
    if (same) {
        s.transitions = base.data(), s.transitionCount = n;
        return;
    }
    auto* out = static_cast<TransitionEntry*>(
        c.allocRecordList(sizeof(TransitionEntry) * n, alignof(TransitionEntry)));
    if (!out) return;
    for (uint8_t j = 0; j < n; ++j) out[j] = base[j];
    for (int k = 1; k < 4; ++k) {
        if (!slots[k].set && !slots[k].inherited) continue;
        std::span<const TransitionEntry> l = slotList(slots[k], &StyleSheet::transitions, parentList);
        for (uint8_t j = 0; j < n; ++j) {
            const TransitionEntry& e = l.empty() ? kDefault : l[j % l.size()];
            if (k == 1) out[j].duration = e.duration;
            if (k == 2) out[j].timing = e.timing;
            if (k == 3) out[j].delay = e.delay;
        }
    }
    s.transitions = out, s.transitionCount = n, s.ownsTransitions = 1;
}

void mergeAnimations(EngineStyleContext& c, ComputedStyle& s, const ListSlot (&slots)[8],
                     const ComputedStyle* parent) {
    const std::span<const AnimationEntry> parentList =
        parent ? std::span<const AnimationEntry>(parent->animations, parent->animationCount)
               : std::span<const AnimationEntry>();
    std::span<const AnimationEntry> names = slotList(slots[0], &StyleSheet::animations, parentList);
    // "none" alone names nothing.
    const bool named =
        std::any_of(names.begin(), names.end(), [](const AnimationEntry& e) { return e.name != 0; });
    if (!named) {
        s.animations = nullptr, s.animationSheet = nullptr, s.animationCount = 0;
        return;
    }
    const uint8_t n = cap(names.size());
    s.animationSheet = slots[0].inherited ? (parent ? parent->animationSheet : nullptr) : slots[0].sheet;
    bool same = !slots[0].inherited;
    for (int k = 1; k < 8 && same; ++k)
        same = slots[k].set && !slots[k].inherited && slots[k].sheet == slots[0].sheet &&
               slots[k].list == slots[0].list;
    if (same) {
        s.animations = names.data(), s.animationCount = n;
        return;
    }
    static const AnimationEntry kDefault{};
    auto* out =
        static_cast<AnimationEntry*>(c.allocRecordList(sizeof(AnimationEntry) * n, alignof(AnimationEntry)));
    if (!out) return;
    for (uint8_t j = 0; j < n; ++j) out[j] = names[j];
    for (int k = 1; k < 8; ++k) {
        if (!slots[k].set && !slots[k].inherited) continue;
        std::span<const AnimationEntry> l = slotList(slots[k], &StyleSheet::animations, parentList);
        for (uint8_t j = 0; j < n; ++j) {
            const AnimationEntry& e = l.empty() ? kDefault : l[j % l.size()];
            AnimationEntry& o = out[j];
            if (k == 1) o.duration = e.duration;
            if (k == 2) o.timing = e.timing;
            if (k == 3) o.delay = e.delay;
            if (k == 4) o.iterations = e.iterations;
            if (k == 5) o.direction = e.direction;
            if (k == 6) o.fillMode = e.fillMode;
            if (k == 7) o.playState = e.playState;
        }
    }
    s.animations = out, s.animationCount = n, s.ownsAnimations = 1;
}

bool sideDrawn(uint8_t style, float width) {
    return style != kKwNone && style != kKwHidden && width > 0;
}

} // namespace

ComputedStyle* EngineStyleContext::cascadeVariant(const MatchedRule* const* rules, size_t count,
                                                  uint32_t stateBits, const ComputedStyle* parent,
                                                  const CssNode* element) {
    ComputedStyle* s = allocateComputedStyle();
    if (!s) return nullptr;
    ListSlot transitionSlots[4], animationSlots[8];
    std::bitset<128> important, current, explicitCurrent;
    for (uint8_t id : {31, 18, 19, 20, 21}) current.set(id);
    bool colorGiven = false;
    for (size_t m = 0; m < count; ++m) {
        const MatchedRule& r = *rules[m];
        if (r.requirement & ~stateBits) continue;
        const StyleSheet& sheet = *r.sheet;
        const RuleRecord& rule = sheet.rules[r.rule];
        for (uint32_t d = 0; d < rule.declarationCount; ++d) {
            const size_t at = size_t(rule.firstDeclaration) + d;
            if (at >= sheet.declarations.size()) break;
            const Declaration& decl = sheet.declarations[at];
            const uint8_t id = decl.property;
            if (id >= 120) continue;
            if (decl.important)
                important.set(id);
            else if (important.test(id))
                continue;
            const StyleSheet* valueSheet = &sheet;
            StyleValue v = decl.value;
            const bool list = isListProperty(id);
            if (v.type == kValueVarRef || v.type == kValueCalc ||
                (v.unit != kUnitNone && v.unit != kUnitPercent && !(v.aux & kValueInPixels)))
                v = list ? (v.type == kValueInt ? v : resolveValue(&sheet, v, &valueSheet))
                         : cachedValue(r.slot, at, &sheet, v);
            if (v.type == kValueInherit) {
                current.reset(id);
                if (id >= 106 && id <= 109)
                    transitionSlots[id - 106] = {nullptr, kNoId, false, true};
                else if (id >= 112 && id <= 119)
                    animationSlots[id - 112] = {nullptr, kNoId, false, true};
                else if (parent)
                    s->copyProperty(id, *parent);
                else
                    s->applyValue(id, StyleValue::keyword(kKeywordUnset));
                continue;
            }
            if (list && v.type == kValueInt) {
                const uint16_t listId = uint16_t(v.payload & 0xFFFF);
                if (id >= 106 && id <= 109)
                    transitionSlots[id - 106] = {valueSheet, listId, true, false};
                else if (id >= 112 && id <= 119)
                    animationSlots[id - 112] = {valueSheet, listId, true, false};
                else
                    applyList(*s, id, *valueSheet, listId);
                continue;
            }
            if (id == 49) {
                s->gradientStops = nullptr, s->gradientStopCount = 0, s->hasGradient = 0;
                continue;
            }
            if (v.type == kValueKeyword && v.payload == kKeywordCurrentColor) {
                if (id == 50) {
                    current.reset(id);
                    if (parent) {
                        s->copyProperty(id, *parent);
                        noteInheritedColour(*cascade_, parent->color);
                    } else
                        s->applyValue(id, StyleValue::keyword(kKeywordUnset));
                } else {
                    current.set(id), explicitCurrent.set(id);
                }
                continue;
            }
            current.reset(id);
            s->applyValue(id, v);
            if (id == 50 && v.type == kValueColor) {
                colorGiven = true;
                if (r.specificity > 0) s->colorSet = 1;
                s->textStyleSet = 1;
            } else if (marksTextStyle(id)) {
                s->textStyleSet = 1;
            }
        }
    }
    s->colorSpecified = colorGiven ? 1 : 0;
    // currentColor for the colours no rule gave.
    const uint8_t styles[4] = {s->borderTopStyle, s->borderRightStyle, s->borderBottomStyle,
                               s->borderLeftStyle};
    const float widths[4] = {s->borderTopWidth, s->borderRightWidth, s->borderBottomWidth,
                             s->borderLeftWidth};
    for (int side = 0; side < 4; ++side)
        if (!sideDrawn(styles[side], widths[side]) && !explicitCurrent.test(size_t(18 + side)))
            current.reset(size_t(18 + side));
    if (!sideDrawn(uint8_t(std::min<uint32_t>(s->outlineStyle, 255)), s->outlineWidth) &&
        !explicitCurrent.test(31))
        current.reset(31);
    if (current.any()) {
        uint32_t colour;
        if (colorGiven) {
            colour = s->color;
        } else {
            colour = resolveInheritedColor(parent, element);
            noteInheritedColour(*cascade_, colour);
        }
        for (size_t id = 0; id < 128; ++id)
            if (current.test(id)) s->applyValue(uint8_t(id), StyleValue::color(colour));
    }
    bool anyAnimation = false, anyTransition = false;
    for (const ListSlot& a : animationSlots) anyAnimation |= a.set || a.inherited;
    for (const ListSlot& t : transitionSlots) anyTransition |= t.set || t.inherited;
    if (anyAnimation) mergeAnimations(*this, *s, animationSlots, parent);
    if (anyTransition) mergeTransitions(*this, *s, transitionSlots, parent);
    float* borderWidths[4] = {&s->borderTopWidth, &s->borderRightWidth, &s->borderBottomWidth,
                              &s->borderLeftWidth};
    for (int side = 0; side < 4; ++side)
        if (styles[side] == kKwNone || styles[side] == kKwHidden) *borderWidths[side] = 0;
    return s;
}

} // namespace qv::css
