// Style inspector text: matched rules, computed values, widget descriptions.
#include "ui/css/style_inspector.h"

#include <string>

#include "base/font_description.h"
#include "base/string_format.h"
#include "ui/core/widget.h"
#include "ui/css/css_tables.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

namespace {

jx::ImmutableString text(const std::string& s) {
    return jx::ImmutableString(jx::StringView(s.data(), s.size()));
}

// Builds the text of a list from the text of each item; an empty list gives an empty string, so
// callers that want "none" test for that first.
template <class T, class F>
std::string joined(std::span<const T> items, F each, const char* separator = ", ") {
    std::string out;
    for (const T& item : items) {
        // The test is on the text so far, not on the item's position, so nothing separates leading
        // items whose own text is empty.
        if (!out.empty()) out += separator;
        out += each(item);
    }
    return out;
}

std::string colorText(uint32_t c) {
    return std::string(formatColor(c).sv());
}

// Passes along every field whatever the kind is; formatTimingFunction picks the ones that kind
// uses.
std::string timingText(const TimingFunction& t) {
    return std::string(
        formatTimingFunction(t.kind, t.timingVariant, t.stepCount, t.jumpTerm, t.x1, t.y1, t.x2, t.y2).sv());
}

// An inset shadow of offsets 1 and 2, blur 3, spread 0 and colour 0xFF0000FF reads "inset 1px 2px
// 3px 0px #ff0000".
std::string shadowText(const ShadowValue& s) {
    return fmt::format("{}{}px {}px {}px {}px {}", s.inset ? "inset " : "", s.offsetX, s.offsetY, s.blur,
                       s.spread, colorText(s.color));
}

// The stops are formatted first because all three gradient forms end with them. An id for which
// the sheet returns null reads as "none", and any kind other than radial or conic is written as
// linear.
std::string gradientText(const StyleSheet& sheet, uint16_t id) {
    const GradientValue* g = sheet.gradient(id);
    if (!g) return "none";
    const std::string stops = joined(sheet.stopsOf(g->firstStop, g->stopCount), [](const GradientStop& s) {
        return fmt::format("{} {}%", colorText(s.color), s.position);
    });
    if (g->kind == kGradientRadial)
        return fmt::format("radial-gradient({} at {}% {}%, {})", g->ellipse ? "ellipse" : "circle",
                           g->centerX, g->centerY, stops);
    if (g->kind == kGradientConic)
        return fmt::format("conic-gradient(from {}deg at {}% {}%, {})", g->angle, g->centerX, g->centerY,
                           stops);
    return fmt::format("{}linear-gradient({}deg, {})", g->repeating ? "repeating-" : "", g->angle, stops);
}

std::string filterText(const FilterFunction& f) {
    static constexpr const char* kNames[8] = {"brightness", "contrast", "grayscale", "invert",
                                              "opacity",    "saturate", "sepia",     "hue-rotate"};
    // The bound check keeps an unknown function number from reading past the table; such a filter
    // prints with an empty name but still shows its amount.
    const char* name = f.function < 8 ? kNames[f.function] : "";
    return f.function == kFilterHueRotate ? fmt::format("{}({}deg)", name, f.amount)
                                          : fmt::format("{}({})", name, f.amount);
}

// One animation entry holds the values of several properties, and the id picks which of them to
// print. listText calls this for 112 to 119 only, so the default branch stands for 119.
std::string animationText(uint8_t id, const AnimationEntry& a) {
    static constexpr const char* kDirections[4] = {"normal", "reverse", "alternate", "alternate-reverse"};
    static constexpr const char* kFills[4] = {"none", "forwards", "backwards", "both"};
    switch (id) {
    case 112:
        // The entry keeps a number for the name, so it is shown in hex, padded to eight digits:
        // 0x1f prints as <0x0000001f>. Zero means no name.
        return a.name ? fmt::format("<{:#010x}>", a.name) : std::string("none");
    case 113:
        return fmt::format("{}ms", a.duration);
    case 114:
        return timingText(a.timing);
    case 115:
        return fmt::format("{}ms", a.delay);
    case 116:
        // The count is stored in steps of 1/256, so 512 prints as 2. The infinite marker has to be
        // tested before the division, or it would come out as a number.
        return a.iterations == kIterationInfinite ? std::string("infinite")
                                                  : fmt::format("{}", a.iterations / 256);
    case 117:
        // Values outside the table give an empty text instead of an out-of-range read; the fill
        // mode below is guarded in the same way.
        return a.direction < 4 ? kDirections[a.direction] : "";
    case 118:
        return a.fillMode < 4 ? kFills[a.fillMode] : "";
    default:
        return a.playState == 1 ? "paused" : "running";
    }
}

// Counterpart of animationText for ids 106 to 109; the default branch prints the delay for 109.
std::string transitionText(uint8_t id, const TransitionEntry& t) {
    switch (id) {
    case 106:
        return t.property == kPropertyAll ? std::string("all") : std::string(propertyName(t.property));
    case 107:
        return fmt::format("{}ms", t.duration);
    case 108:
        return timingText(t.timing);
    default:
        return fmt::format("{}ms", t.delay);
    }
}

// The pooled-list forms; false when the property has none.
bool listText(const StyleSheet& sheet, uint8_t id, uint16_t list, std::string& out) {
    // kNoId marks a property whose list is absent. Most branches test it before asking the sheet
    // for anything.
    const bool none = list == kNoId;
    switch (id) {
    case 47:
        out = none ? "none" : joined(sheet.backgroundLayers(list), [](const BackgroundLayer& l) {
            return fmt::format("<id {:#010x}>", l.imageKey);
        });
        return true;
    case 49:
        out = none ? "none" : gradientText(sheet, list);
        return true;
    // This branch tests the fetched list and not the id, so an empty list also reads as "normal".
    case 56: {
        auto l = sheet.fontFeatures(list);
        out = l.empty() ? "normal" : joined(l, [](const FontFeatureRecord& f) {
            // The tag packs four characters with the first in the top byte: 0x6B65726E becomes
            // "kern". The closing 0 is needed because the array is formatted as a C string.
            const char tag[5] = {char(f.tag >> 24), char(f.tag >> 16), char(f.tag >> 8), char(f.tag), 0};
            return fmt::format("\"{}\" {}", tag, f.value);
        });
        return true;
    }
    case 63:
    case 92:
    case 110:
        out = none ? "none" : joined(sheet.shadows(list), shadowText);
        return true;
    case 91:
        // Filter functions are separated by spaces, as CSS writes them; the other lists here use
        // commas.
        out = none ? "none" : joined(sheet.filters(list), filterText, " ");
        return true;
    case 111: {
        // A null pointer covers both an absent list and an id the sheet has no record for, so the
        // formatting below may dereference it freely.
        const BorderImageValue* b = none ? nullptr : sheet.borderImage(list);
        out = !b ? "none"
                 : fmt::format("<id {:#010x}> {} {} {} {}{} / {} {} {} {} {}", b->imageKey, b->slice[0],
                               b->slice[1], b->slice[2], b->slice[3], b->fill ? " fill" : "", b->widths[0],
                               b->widths[1], b->widths[2], b->widths[3], keywordText(b->repeatMode));
        return true;
    }
    default:
        break;
    }
    // These four properties share one transition list, and each prints a single field of every
    // entry. For durations of 200 and 50, id 107 gives "200ms, 50ms".
    if (id >= 106 && id <= 109) {
        out = none ? "none" : joined(sheet.transitions(list), [id](const TransitionEntry& t) {
            return transitionText(id, t);
        });
        return true;
    }
    if (id >= 112 && id <= 119) {
        out = none ? "none" : joined(sheet.animations(list), [id](const AnimationEntry& a) {
            return animationText(id, a);
        });
        return true;
    }
    // The output string is untouched here, and formatDeclaredValue goes on to print the value by
    // its type.
    return false;
}

} // namespace

// The keyword id is the index into the table, so the order is fixed: 14 is "inherit" and 49 is
// "space". An entry inserted in the middle would rename all those after it. Positions 12 and 13
// are empty and look the same to the caller as an id past the end. The views point at literals and
// stay valid for the whole run.
std::string_view keywordText(uint32_t id) {
    static constexpr std::string_view kTexts[50] = {"none",
                                                    "auto",
                                                    "solid",
                                                    "dashed",
                                                    "dotted",
                                                    "left",
                                                    "center",
                                                    "right",
                                                    "normal",
                                                    "bold",
                                                    "italic",
                                                    "underline",
                                                    "",
                                                    "",
                                                    "inherit",
                                                    "transparent",
                                                    "white",
                                                    "black",
                                                    "overline",
                                                    "line-through",
                                                    "double",
                                                    "zigzag",
                                                    "stretch",
                                                    "repeat",
                                                    "repeat-x",
                                                    "repeat-y",
                                                    "no-repeat",
                                                    "currentcolor",
                                                    "content-box",
                                                    "border-box",
                                                    "initial",
                                                    "unset",
                                                    "static",
                                                    "relative",
                                                    "absolute",
                                                    "fixed",
                                                    "hidden",
                                                    "visible",
                                                    "uppercase",
                                                    "lowercase",
                                                    "capitalize",
                                                    "groove",
                                                    "ridge",
                                                    "inset",
                                                    "outset",
                                                    "padding-box",
                                                    "cover",
                                                    "contain",
                                                    "round",
                                                    "space"};
    return id < 50 ? kTexts[id] : std::string_view();
}

// Indexed by the unit number: 1 gives "px" and 6 gives "%". A plain number (unit 0) and an unknown
// unit both give no suffix, so the two cannot be told apart in the text.
std::string_view unitSuffix(uint8_t unit) {
    static constexpr std::string_view kSuffixes[9] = {"", "px", "pt", "em", "rem", "mm", "%", "ex", "ch"};
    return unit < 9 ? kSuffixes[unit] : std::string_view();
}

// Only the exact values have a label; one in between, such as 300, gives "?".
std::string_view originLabel(uint16_t origin) {
    switch (origin) {
    case 100:
        return "fallback";
    case 200:
        return "theme";
    case 400:
        return "app";
    case 600:
        return "widget";
    case 800:
        return "user";
    default:
        return "?";
    }
}

// Red is in the lowest byte and alpha in the highest, so 0xFF0000FF is opaque red and prints as
// #ff0000. With any other alpha the rgba form is used: 0x800000FF gives rgba(255, 0, 0, 0.502), as
// 128/255 rounds to 0.502.
jx::ImmutableString formatColor(uint32_t c) {
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
    if (a == 0xFF) return jx::formatImmutable("#{:02x}{:02x}{:02x}", r, g, b);
    return jx::formatImmutable("rgba({}, {}, {}, {:.3f})", r, g, b, float(a) * (1.0f / 255.0f));
}

// The keyword and step kinds return from the switch; every other kind is treated as a cubic curve
// and described by its four control values.
jx::ImmutableString formatTimingFunction(uint8_t kind, uint8_t timingVariant, uint16_t stepCount,
                                         uint8_t jumpTerm, float x1, float y1, float x2, float y2) {
    switch (kind) {
    case kTimingEasing:
        return jx::ImmutableString(timingVariant == kTimingVariantLinear ? "linear" : "ease");
    case kTimingStepStart:
        return jx::ImmutableString("step-start");
    case kTimingStepEnd:
        return jx::ImmutableString("step-end");
    case kTimingSteps: {
        // A term that is none of the three tested reads as "jump-end", which is also what CSS
        // assumes when steps() names no term.
        const char* term = jumpTerm == kJumpStart  ? "jump-start"
                           : jumpTerm == kJumpNone ? "jump-none"
                           : jumpTerm == kJumpBoth ? "jump-both"
                                                   : "jump-end";
        return jx::formatImmutable("steps({}, {})", stepCount, term);
    }
    default:
        break;
    }
    // The control points CSS defines for its named curves.
    static constexpr struct {
        float x1, y1, x2, y2;
        const char* name;
    } kNamed[4] = {{0.25f, 0.1f, 0.25f, 1, "ease"},
                   {0.42f, 0, 1, 1, "ease-in"},
                   {0, 0, 0.58f, 1, "ease-out"},
                   {0.42f, 0, 0.58f, 1, "ease-in-out"}};
    // The comparison is exact, so a curve gets its name only when all four floats equal the
    // table's. 0.42, 0, 1, 1 prints as "ease-in", while 0.43, 0, 1, 1 prints as a cubic-bezier().
    for (const auto& n : kNamed)
        if (n.x1 == x1 && n.y1 == y1 && n.x2 == x2 && n.y2 == y2) return jx::ImmutableString(n.name);
    return jx::formatImmutable("cubic-bezier({}, {}, {}, {})", x1, y1, x2, y2);
}

// The checks by property id come before the switch on the type because they change what a stored
// number means. In the other order, an angle would lose its suffix and a list would show up as a
// bare index.
jx::ImmutableString formatDeclaredValue(const StyleSheet* sheet, uint8_t id, StyleValue v) {
    // For these properties the suffix is always "deg"; the unit stored in the value is not
    // consulted.
    if (v.type == kValueFloat && (id == 74 || id == 88 || id == 89))
        return jx::formatImmutable("{}deg", v.asFloat());
    std::string list;
    // For a property with a pooled list, the integer is the list's id in the low 16 bits. Without
    // a sheet the list cannot be resolved, so the value falls through and the id itself is printed
    // as a number.
    if (v.type == kValueInt && sheet && listText(*sheet, id, uint16_t(v.payload & 0xFFFF), list))
        return text(list);
    // The sheet stores the attribute's id as an integer.
    if (id == 73 && (v.type == kValueInt || v.type == kValueIdent))
        return jx::formatImmutable("attr(<{:#010x}>)", v.payload);
    switch (v.type) {
    case kValueNone:
        return jx::ImmutableString("none");
    case kValueKeyword:
        return text(std::string(keywordText(v.payload)));
    case kValueInt:
        // An integer 12 with unit 1 prints as "12px".
        return jx::formatImmutable("{}{}", v.asInt(), unitSuffix(v.unit));
    case kValueFloat:
        return jx::formatImmutable("{}{}", v.asFloat(), unitSuffix(v.unit));
    case kValueColor:
        return formatColor(v.payload);
    case kValueIdent:
        return jx::formatImmutable("<id {:#010x}>", v.payload);
    case kValueInherit:
        return jx::ImmutableString("inherit");
    case kValueVarRef:
        // The fallback's position is stored plus one, so 0 can mean that there is none: 1 refers
        // to the first nested value, and a position equal to the size is still valid. The fallback
        // is formatted under the same property id, so the rules above apply to it too, and it may
        // itself be a var() with a fallback.
        if (v.aux && sheet && v.aux <= sheet->nestedValues.size())
            return jx::formatImmutable("var(<{:#010x}>, {})", v.payload,
                                       formatDeclaredValue(sheet, id, sheet->nestedValue(v.aux - 1u)));
        return jx::formatImmutable("var(<{:#010x}>)", v.payload);
    case kValueCalc:
        // The expression is not expanded, so all calc values look alike in the inspector.
        return jx::ImmutableString("calc(...)");
    default:
        // An unknown type gives an empty string, unlike kValueNone, which is spelled out.
        return {};
    }
}

} // namespace qv::css
