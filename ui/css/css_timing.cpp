// Timing-function syntax and the transition lists.
#include <algorithm>

#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/css_tables.h"
#include "ui/css/value_helpers.h"

namespace qv::css {

namespace {

// These ids also choose the branch taken in parseTransitionLonghand: names, times, or timing
// functions for whatever is left.
constexpr uint8_t kPropTransitionProperty = 106, kPropTransitionDuration = 107;
constexpr uint8_t kPropTransitionTiming = 108, kPropTransitionDelay = 109;
constexpr size_t kMaxTransitionItems = 255;

// The property ids a transition-property name stands for: one id, a
// shorthand's longhands, or none.
struct PropertyTargets {
    // Eight slots match ShorthandRow::ids, so every longhand of a table row fits.
    uint8_t ids[8] = {};
    uint8_t count = 0;
};

// "all" is tested first, then shorthands, then single properties. An unknown name comes back with
// count 0, which callers use as the test for "no such property".
PropertyTargets targetsOfName(std::string_view name) {
    PropertyTargets t;
    if (equalsLower(name, "all")) {
        t.ids[t.count++] = kPropertyAll;
    } else if (const ShorthandRow* s = findShorthand(name)) {
        for (uint8_t i = 0; i < s->count; ++i) t.ids[t.count++] = s->ids[i];
    } else if (const uint8_t id = lookupPropertyId(name); id != kUnknownProperty) {
        t.ids[t.count++] = id;
    }
    return t;
}

} // namespace

// The four named curves are stored as plain cubic-bezier control points, so nothing later has to
// tell "ease" from its written-out form. A word that is no keyword returns false but has already
// turned t into linear; test with isEasingKeyword first when t must survive.
bool setEasingKeyword(TimingFunction& t, std::string_view word) {
    struct Curve {
        std::string_view name;
        float x1, y1, x2, y2;
    };
    static constexpr Curve kCurves[] = {{"ease", 0.25f, 0.1f, 0.25f, 1.0f},
                                        {"ease-in", 0.42f, 0, 1.0f, 1.0f},
                                        {"ease-out", 0, 0, 0.58f, 1.0f},
                                        {"ease-in-out", 0.42f, 0, 0.58f, 1.0f}};
    for (const Curve& c : kCurves)
        if (equalsLower(word, c.name)) {
            t.kind = kTimingCubicBezier;
            t.x1 = c.x1, t.y1 = c.y1, t.x2 = c.x2, t.y2 = c.y2;
            return true;
        }
    if (equalsLower(word, "step-start")) return t.kind = kTimingStepStart, true;
    if (equalsLower(word, "step-end")) return t.kind = kTimingStepEnd, true;
    t.kind = kTimingEasing;
    t.timingVariant = kTimingVariantLinear;
    return equalsLower(word, "linear");
}

// Runs the setter on a throwaway object, so the list of accepted words lives in one place and the
// caller's timing stays untouched.
bool isEasingKeyword(std::string_view word) {
    TimingFunction scratch;
    return setEasingKeyword(scratch, word);
}

// "end", "jump-end" and words not listed here all give kJumpEnd.
uint8_t parseStepPosition(std::string_view word) {
    if (equalsLower(word, "jump-start") || equalsLower(word, "start")) return kJumpStart;
    if (equalsLower(word, "jump-none")) return kJumpNone;
    if (equalsLower(word, "jump-both")) return kJumpBoth;
    return kJumpEnd;
}

// Only a Dimension with the unit ms or s is a time, and ms is left alone on false. Seconds are
// scaled in double before the clamp: 1.5s gives 1500.
bool parseTimeMilliseconds(const CSSToken& token, int32_t& ms) {
    if (token.type != CSSTokenType::Dimension) return false;
    if (equalsLower(token.unit(), "ms")) return ms = clampToInt32(token.value), true;
    if (equalsLower(token.unit(), "s")) return ms = clampToInt32(double(token.value) * 1000.0), true;
    return false;
}

// A token without a time unit counts by its bare value, so 200 and 200ms both give 200.
int32_t timeOrCount(const CSSToken& token) {
    int32_t ms = 0;
    return parseTimeMilliseconds(token, ms) ? ms : clampToInt32(token.value);
}

// The list stops growing at kMaxTransitionItems; from then on the last entry is returned and the
// caller writes over it. The list is never empty on return, so back() is valid. The reference
// holds only until the next append.
TransitionEntry& appendDefaultTransition(std::vector<TransitionEntry>& list) {
    if (list.size() < kMaxTransitionItems) list.emplace_back();
    return list.back();
}

// Expects the opening parenthesis to be consumed already, as it is part of the Function token. The
// four numbers are gathered in v first, so a failure part way leaves t as it was.
bool CSSParser::parseCubicBezierArgs(TimingFunction& t) {
    float v[4];
    for (int i = 0; i < 4; ++i) {
        if (!peekIs(CSSTokenType::Number) && !peekIs(CSSTokenType::Dimension)) return false;
        v[i] = consume().value;
        optionalComma();
    }
    if (peekIs(CSSTokenType::RightParen)) consume();
    t.kind = kTimingCubicBezier;
    // The x values are limited to 0..1 because x is time and the curve must have one y for each
    // moment; y may overshoot. For example 1.5, 2, -1, 0 is stored as 1, 2, 0, 0.
    t.x1 = std::clamp(v[0], 0.0f, 1.0f), t.y1 = v[1], t.x2 = std::clamp(v[2], 0.0f, 1.0f), t.y2 = v[3];
    return true;
}

bool CSSParser::parseStepsArgs(TimingFunction& t) {
    if (!peekIs(CSSTokenType::Number) && !peekIs(CSSTokenType::Dimension)) return false;
    const float n = consume().value;
    // The negated test sends zero, negatives and NaN to 1, and the upper test keeps the conversion
    // within 16 bits. A fraction is cut: 3.9 gives 3 steps.
    t.stepCount = !(n >= 1) ? 1 : n >= 65535.0f ? 0xFFFF : uint16_t(n);
    // Stands when no second argument follows, as in steps(4).
    t.jumpTerm = kJumpEnd;
    if (peekIs(CSSTokenType::Comma)) {
        consume();
        if (peekIs(CSSTokenType::Ident)) t.jumpTerm = parseStepPosition(consume().view());
    }
    if (peekIs(CSSTokenType::RightParen)) consume();
    t.kind = kTimingSteps;
    return true;
}

// On success the argument parsers have consumed the closing parenthesis themselves. On failure, or
// for another function name, the rest is skipped here, so the caller goes on after the parenthesis
// either way.
bool CSSParser::readTimingFunction(const CSSToken& function, TimingFunction& t) {
    const std::string_view name = function.view();
    bool ok = false;
    if (equalsLower(name, "cubic-bezier")) ok = parseCubicBezierArgs(t);
    if (equalsLower(name, "steps")) ok = parseStepsArgs(t);
    if (!ok) skipToCloseParen();
    return ok;
}

// An identifier that came through var() carries only the id of its text, so the name is found
// backwards: the id of each known name is computed and compared with the payload. Empty means the
// value names no property.
std::string_view propertyNameOfValue(const StyleValue& v) {
    if (v.type != kValueIdent) return {};
    if (v.payload == QVID("all").value) return "all";
    for (uint8_t id = 0; id < kPropertyCount; ++id) {
        const std::string_view name = propertyName(id);
        // propertyName can also answer from the internal table. Requiring that the name looks up
        // to the same id keeps out names a style sheet cannot write.
        if (!name.empty() && QVID(name).value == v.payload && lookupPropertyId(name) == id) return name;
    }
    // The loop above covers single properties only; shorthands are compared here, and
    // targetsOfName later expands the name returned.
    static constexpr std::string_view kShorthandNames[] = {
        "border-radius", "border-color", "border-width",        "border", "padding",
        "margin",        "outline",      "background-position", "gap"};
    for (std::string_view name : kShorthandNames)
        if (QVID(name).value == v.payload) return name;
    return {};
}

// Each longhand builds its own list in which just the field it governs is filled and the others
// keep their defaults. The declaration holds the integer that addTransitions returns for that
// list, not the entries themselves.
bool CSSParser::parseTransitionLonghand(uint8_t property) {
    if (isInherit()) {
        addDeclaration(property, StyleValue::inherit());
        return finishDeclaration();
    }
    if (property == kPropTransitionProperty && peekIdent("none")) {
        consume();
        // 0xFFFF stands in the place of a list number and marks "none".
        addDeclaration(property, StyleValue::integer(0xFFFF));
        return finishDeclaration();
    }
    std::vector<TransitionEntry> list;
    bool store = true, invalid = false;
    // Adds one entry per target, so a shorthand with four longhands takes four places in the list.
    // No targets add nothing.
    auto addTargets = [&list](const PropertyTargets& t) {
        if (!t.count) return;
        TransitionEntry& first = appendDefaultTransition(list);
        first.property = t.ids[0];
        // A copy: appending may move the list's items.
        const TransitionEntry model = first;
        for (uint8_t i = 1; i < t.count; ++i) {
            TransitionEntry copy = model;
            copy.property = t.ids[i];
            appendDefaultTransition(list) = copy;
        }
    };
    // Commas are not checked: they reach no branch that appends, so they simply drop out between
    // the items.
    while (!atValueEnd() && !invalid) {
        const CSSToken t = consume();
        const bool isVar = t.type == CSSTokenType::Function && equalsLower(t.view(), "var");
        // parseFunctionValue must run for var() before anything else is read, since it takes the
        // arguments off the token stream.
        const StyleValue varValue = isVar ? resolveVariable(parseFunctionValue(t)) : StyleValue();
        if (property == kPropTransitionProperty) {
            if (t.type == CSSTokenType::Ident) {
                addTargets(targetsOfName(t.view()));
            } else if (isVar) {
                const std::string_view name = propertyNameOfValue(varValue);
                if (name.empty())
                    invalid = true;
                else
                    addTargets(targetsOfName(name));
            }
        } else if (property == kPropTransitionDuration || property == kPropTransitionDelay) {
            int32_t ms = 0;
            if (t.type == CSSTokenType::Number || t.type == CSSTokenType::Dimension) {
                ms = timeOrCount(t);
            } else if (isVar && varValue.isNumeric()) {
                ms = varValue.type == kValueInt ? varValue.asInt() : clampToInt32(varValue.asFloat());
            } else if (isVar) {
                invalid = true;
                // Leaves before the append below, which would otherwise add an entry with time 0.
                break;
            } else {
                // Separators and other tokens that are no time must not append an entry.
                continue;
            }
            TransitionEntry& e = appendDefaultTransition(list);
            (property == kPropTransitionDuration ? e.duration : e.delay) = ms;
        } else {
            if (t.type == CSSTokenType::Ident) {
                if (!isEasingKeyword(t.view())) {
                    reportError("Unknown transition-timing-function keyword");
                    // The loop still reads to the end of the value, but no declaration is added
                    // for it.
                    store = false;
                    continue;
                }
                setEasingKeyword(appendDefaultTransition(list).timing, t.view());
            } else if (isVar) {
                // Only the text id of the resolved word is at hand, so it is matched against the
                // id of each easing keyword in turn.
                bool known = false;
                for (std::string_view k :
                     {"linear", "ease", "ease-in", "ease-out", "ease-in-out", "step-start", "step-end"})
                    if (varValue.type == kValueIdent && varValue.payload == QVID(k).value) {
                        setEasingKeyword(appendDefaultTransition(list).timing, k);
                        known = true;
                    }
                invalid = !known;
            } else if (t.type == CSSTokenType::Function) {
                readTimingFunction(t, appendDefaultTransition(list).timing);
            }
        }
    }
    // A var() that resolves to nothing usable discards the whole value, including items already
    // read, and an empty list is registered.
    if (invalid) {
        list.clear();
        skipValue();
    }
    if (store) addDeclaration(property, StyleValue::integer(sheet->addTransitions(list)));
    return finishDeclaration();
}

// All four longhands receive the same list number, and each entry of that list carries property,
// duration, timing and delay together.
bool CSSParser::parseTransitionShorthand() {
    static constexpr uint8_t kIds[4] = {kPropTransitionProperty, kPropTransitionDuration,
                                        kPropTransitionTiming, kPropTransitionDelay};
    if (isInherit() || peekIdent("none")) {
        const bool none = peekIdent("none");
        if (none) consume();
        for (uint8_t id : kIds)
            addDeclaration(id, none ? StyleValue::integer(0xFFFF) : StyleValue::inherit());
        return finishDeclaration();
    }
    std::vector<TransitionEntry> list;
    bool failed = false;
    while (!atValueEnd() && !failed) {
        TransitionEntry item;
        PropertyTargets targets;
        bool hasTime = false, hasProperty = false, invalid = false;
        int times = 0;
        // The first time is the duration and a later one the delay: "opacity 1s 200ms" stores 1000
        // and 200.
        auto time = [&](int32_t ms) {
            (times++ == 0 ? item.duration : item.delay) = ms;
            hasTime = true;
        };
        // An unknown word spoils the item only while no property has been named in it.
        auto name = [&](std::string_view word) {
            if (equalsLower(word, "none")) return;
            const PropertyTargets t = targetsOfName(word);
            if (t.count) {
                targets = t, hasProperty = true;
            } else if (!hasProperty) {
                invalid = true;
            }
        };
        while (!atValueEnd() && !peekIs(CSSTokenType::Comma)) {
            const CSSToken t = consume();
            if (t.type == CSSTokenType::Number || t.type == CSSTokenType::Dimension) {
                time(timeOrCount(t));
            } else if (t.type == CSSTokenType::Ident) {
                // Easing words are tried before property names, so "ease" is never looked up as a
                // property.
                if (isEasingKeyword(t.view()))
                    setEasingKeyword(item.timing, t.view());
                else
                    name(t.view());
            } else if (t.type == CSSTokenType::Function && equalsLower(t.view(), "var")) {
                const StyleValue v = resolveVariable(parseFunctionValue(t));
                const std::string_view n = propertyNameOfValue(v);
                if (v.isNumeric()) {
                    time(v.type == kValueInt ? v.asInt() : clampToInt32(v.asFloat()));
                } else if (v.type == kValueIdent && !n.empty()) {
                    name(n);
                } else {
                    bool easing = false;
                    for (std::string_view k :
                         {"linear", "ease", "ease-in", "ease-out", "ease-in-out", "step-start", "step-end"})
                        if (v.type == kValueIdent && v.payload == QVID(k).value)
                            setEasingKeyword(item.timing, k), easing = true;
                    if (!easing) {
                        // failed gives up the whole value, whereas invalid drops just the current
                        // item.
                        failed = true;
                        break;
                    }
                }
            } else if (t.type == CSSTokenType::Function) {
                readTimingFunction(t, item.timing);
            }
        }
        if (failed) break;
        // The comma must go before the invalid test; with it still pending, the next round would
        // stop at once on the same comma and never advance.
        if (peekIs(CSSTokenType::Comma)) consume();
        if (invalid) continue;
        // An item with a time but no name applies to every property, so "1s ease" is stored under
        // kPropertyAll. An item with neither adds no entry.
        if (!targets.count && (hasTime || hasProperty)) targets.ids[targets.count++] = kPropertyAll;
        for (uint8_t i = 0; i < targets.count; ++i) {
            TransitionEntry& e = appendDefaultTransition(list);
            e = item;
            e.property = targets.ids[i];
        }
    }
    if (failed) {
        list.clear();
        skipValue();
    }
    // The list is registered once, before the loop, so the four declarations share one number.
    const StyleValue id = StyleValue::integer(sheet->addTransitions(list));
    for (uint8_t p : kIds) addDeclaration(p, id);
    return finishDeclaration();
}

} // namespace qv::css
