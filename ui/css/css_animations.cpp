// The animation shorthand and its eight longhands.
#include <cmath>

#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/value_helpers.h"

namespace qv::css {

namespace {

// The ids must stay consecutive: the shorthand loops from the name to the play state to declare
// the whole group.
constexpr uint8_t kPropAnimationName = 112, kPropAnimationDuration = 113, kPropAnimationTiming = 114;
constexpr uint8_t kPropAnimationDelay = 115, kPropAnimationIterations = 116, kPropAnimationDirection = 117;
constexpr uint8_t kPropAnimationFillMode = 118, kPropAnimationPlayState = 119;

// A word's position in these two tables is the value stored in the entry, so reordering them
// changes what direction and fillMode mean.
constexpr std::string_view kDirections[4] = {"normal", "reverse", "alternate", "alternate-reverse"};
constexpr std::string_view kFillModes[4] = {"none", "forwards", "backwards", "both"};

// Exact, lower-case words: 1 + index, or 0.
int wordIndex(std::string_view word, const std::string_view (&words)[4]) {
    // Counting from one lets callers test the result as a condition, with 0 for no match; they
    // subtract one before storing.
    for (int i = 0; i < 4; ++i)
        if (word == words[i]) return i + 1;
    return 0;
}

bool isReservedName(std::string_view w) {
    for (std::string_view r :
         {"none", "infinite", "initial", "inherit", "unset", "revert", "running", "paused"})
        if (equalsLower(w, r)) return true;
    return isEasingKeyword(w) || wordIndex(w, kDirections) || wordIndex(w, kFillModes);
}

// An animation time token: ms, s, or any other number as milliseconds.
int32_t timeOf(const CSSToken& t) {
    int32_t ms = 0;
    // When the token does not parse as a time, its bare value is taken as milliseconds, so 250
    // means 250 ms.
    return parseTimeMilliseconds(t, ms) ? ms : clampToInt32(t.value);
}

bool isTimeToken(const CSSToken& t) {
    return t.type == CSSTokenType::Dimension && (equalsLower(t.unit(), "s") || equalsLower(t.unit(), "ms"));
}

} // namespace

uint32_t iterationCountFixed(double x) {
    // The result is a count in 1/256ths: 1.5 becomes 384. Zero, negative and NaN input all fail
    // this test and give 0.
    if (!(x > 0)) return 0;
    // Large counts stop at 0xFFFFFFFE, so 0xFFFFFFFF is never returned and the conversion below
    // cannot overflow.
    if (x * 256.0 >= 4294967293.5) return 0xFFFFFFFEu;
    return uint32_t(std::floor(x * 256.0 + 0.5));
}

// A word of an animation item; false when it names nothing.
bool applyAnimationWord(AnimationEntry& e, std::string_view w, bool allowName) {
    // The order decides words with two meanings. A lower-case "none" is also in kFillModes, so it
    // sets the fill mode and leaves the name alone; the later test for "none" sees just other
    // spellings.
    if (isEasingKeyword(w)) return setEasingKeyword(e.timing, w), true;
    if (equalsLower(w, "infinite")) return e.iterations = kIterationInfinite, true;
    if (const int d = wordIndex(w, kDirections)) return e.direction = uint8_t(d - 1), true;
    if (const int f = wordIndex(w, kFillModes)) return e.fillMode = uint8_t(f - 1), true;
    if (equalsLower(w, "running")) return e.playState = 0, true;
    if (equalsLower(w, "paused")) return e.playState = 1, true;
    if (equalsLower(w, "none")) return e.name = 0, true;
    if (!allowName || isReservedName(w)) return false;
    e.name = QVID(w).value;
    return true;
}

bool applyAnimationValue(AnimationEntry& e, const StyleValue& v) {
    if (v.type != kValueIdent) return false;
    // A resolved variable carries the id of its word, not the text, so the id is compared with
    // that of each known word. An identifier that matches none of them becomes the animation name.
    for (std::string_view w : {"linear", "ease", "ease-in", "ease-out", "ease-in-out", "step-start",
                               "step-end", "infinite", "normal", "reverse", "alternate", "alternate-reverse",
                               "forwards", "backwards", "both", "running", "paused"})
        if (QVID(w).value == v.payload) return applyAnimationWord(e, w, false);
    e.name = v.payload;
    return true;
}

bool CSSParser::readAnimationItem(AnimationEntry& item, uint8_t property, bool& timingError) {
    // property 0: the shorthand, every field.
    int times = 0;
    // Each round consumes at least one token, so unknown tokens are passed over and the loop still
    // ends.
    while (!atValueEnd() && !peekIs(CSSTokenType::Comma)) {
        CSSToken t = consume();
        bool negate = false;
        // A minus that arrives as its own token is joined to the number after it. One in front of
        // something else is dropped.
        if (t.type == CSSTokenType::Minus &&
            (peekIs(CSSTokenType::Number) || peekIs(CSSTokenType::Dimension)))
            t = consume(), negate = true;
        const bool numeric = t.type == CSSTokenType::Number || t.type == CSSTokenType::Dimension;
        if (numeric) {
            const bool timeField = property == kPropAnimationDuration || property == kPropAnimationDelay;
            // After a separate "-" a plain number is a time too, in ms.
            if ((property == 0 && (negate || isTimeToken(t))) || timeField) {
                const int32_t ms = negate ? -timeOf(t) : timeOf(t);
                // In the shorthand the first time is the duration and later ones the delay: "2s
                // 500ms" gives 2000 and 500. A negative duration becomes 0, while a delay may stay
                // negative.
                const bool duration = property == kPropAnimationDuration || (property == 0 && times++ == 0);
                (duration ? item.duration : item.delay) = duration ? std::max(ms, 0) : ms;
            } else if (property == 0 || property == kPropAnimationIterations) {
                // In the shorthand a plain number without a minus is the iteration count, so "2s
                // 3" runs three times.
                item.iterations = iterationCountFixed(negate ? -t.value : t.value);
            }
        } else if (t.type == CSSTokenType::Ident) {
            const std::string_view w = t.view();
            if (property == 0) {
                applyAnimationWord(item, w, true);
            } else if (property == kPropAnimationName) {
                item.name = equalsLower(w, "none") || isReservedName(w) ? 0 : QVID(w).value;
            } else if (property == kPropAnimationTiming) {
                // The flag is shared by the whole list. Parsing goes on to the end, and
                // parseAnimationLonghand then rejects the declaration.
                if (isEasingKeyword(w))
                    setEasingKeyword(item.timing, w);
                else
                    timingError = true;
            } else if (property == kPropAnimationIterations) {
                if (equalsLower(w, "infinite")) item.iterations = kIterationInfinite;
            } else if (property == kPropAnimationDirection) {
                if (const int d = wordIndex(w, kDirections)) item.direction = uint8_t(d - 1);
            } else if (property == kPropAnimationFillMode) {
                if (const int f = wordIndex(w, kFillModes)) item.fillMode = uint8_t(f - 1);
            } else if (property == kPropAnimationPlayState) {
                if (equalsLower(w, "running") || equalsLower(w, "paused"))
                    item.playState = equalsLower(w, "paused");
            }
        } else if (t.type == CSSTokenType::Function && equalsLower(t.view(), "var")) {
            const StyleValue v = resolveVariable(parseFunctionValue(t));
            const bool timeField = property == kPropAnimationDuration || property == kPropAnimationDelay;
            // A number from a variable has no time token to examine, so in the shorthand it is
            // taken as a time in milliseconds and never as an iteration count. It shares the times
            // counter with literal times.
            if (v.isNumeric() && (property == 0 || timeField)) {
                const int32_t ms = v.type == kValueInt ? v.asInt() : clampToInt32(v.asFloat());
                const bool duration = property == kPropAnimationDuration || (property == 0 && times++ == 0);
                (duration ? item.duration : item.delay) = duration ? std::max(ms, 0) : ms;
            } else if (v.isNumeric() && property == kPropAnimationIterations) {
                // A time property accepts nothing but a number from a variable. Returning false
                // makes readAnimationList drop the items already read too.
                item.iterations = iterationCountFixed(v.numeric());
            } else if (timeField || !applyAnimationValue(item, v)) {
                return false;
            }
        } else if (t.type == CSSTokenType::Function) {
            // For other properties the arguments must be skipped, or the loop would read them as
            // values of the item.
            const bool timing = property == 0 || property == kPropAnimationTiming;
            if (timing)
                readTimingFunction(t, item.timing);
            else
                skipToCloseParen();
        }
    }
    return true;
}

bool CSSParser::readAnimationList(uint8_t property, uint16_t& id, bool& timingError) {
    std::vector<AnimationEntry> list;
    // A trailing comma adds no item, because the value end is tested before the next one is read.
    // Two commas in a row do add one, with default fields.
    for (bool more = true; more && !atValueEnd();) {
        AnimationEntry item;
        if (!readAnimationItem(item, property, timingError)) {
            // One bad item empties the list. The empty list is still registered, so the caller
            // gets an id in this case as well.
            list.clear();
            skipValue();
            break;
        }
        list.push_back(item);
        more = peekIs(CSSTokenType::Comma);
        if (more) consume();
    }
    id = sheet->addAnimations(list);
    return true;
}

bool CSSParser::parseAnimationShorthand() {
    if (isInherit()) {
        for (uint8_t p = kPropAnimationName; p <= kPropAnimationPlayState; ++p)
            addDeclaration(p, StyleValue::inherit());
        return finishDeclaration();
    }
    uint16_t id = kNoId;
    bool timingError = false;
    if (peekIdent("none")) {
        consume();
        if (!atValueEnd()) {
            // "none" was the fill mode of the first item, which is the default.
            readAnimationList(0, id, timingError);
        }
    } else {
        readAnimationList(0, id, timingError);
    }
    // The eight longhands share one list id. A later longhand replaces just its own declaration,
    // with the id of another list.
    for (uint8_t p = kPropAnimationName; p <= kPropAnimationPlayState; ++p)
        addDeclaration(p, StyleValue::integer(id));
    return finishDeclaration();
}

bool CSSParser::parseAnimationLonghand(uint8_t property) {
    if (isInherit()) {
        addDeclaration(property, StyleValue::inherit());
        return finishDeclaration();
    }
    uint16_t id = kNoId;
    bool timingError = false;
    // The entries of this list have only the field of this property filled in from the text; the
    // rest keep their defaults.
    readAnimationList(property, id, timingError);
    if (timingError)
        reportError("Unknown animation-timing-function keyword");
    else
        addDeclaration(property, StyleValue::integer(id));
    return finishDeclaration();
}

} // namespace qv::css
