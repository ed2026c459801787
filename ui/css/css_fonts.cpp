// The font shorthand, font-family, font-stretch, font-feature-settings
// and the font-variant names. Families are ids of the process's font
// registry.
#include "base/font_registry.h"
#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/value_helpers.h"

namespace qv::css {

namespace {

constexpr uint8_t kPropFamily = 51, kPropSize = 52, kPropWeight = 53, kPropStyle = 54, kPropStretch = 55;
constexpr uint8_t kPropFeatures = 56, kPropLineHeight = 61;
constexpr uint16_t kKeywordNormal = 8, kKeywordBold = 9, kKeywordItalic = 10;
constexpr uint8_t kFontIds[5] = {kPropSize, kPropStyle, kPropWeight, kPropLineHeight, kPropFamily};

bool isFamily(uint16_t id) {
    return id != 0xFFFE && id != 0xFFFF;
}

struct Variant {
    std::string_view name;
    const char* tags[2];
    int32_t value;
};
constexpr Variant kVariants[] = {
    {"small-caps", {"smcp", nullptr}, 1},
    {"all-small-caps", {"smcp", "c2sc"}, 1},
    {"petite-caps", {"pcap", nullptr}, 1},
    {"all-petite-caps", {"pcap", "c2pc"}, 1},
    {"unicase", {"unic", nullptr}, 1},
    {"titling-caps", {"titl", nullptr}, 1},
    {"common-ligatures", {"liga", "clig"}, 1},
    {"no-common-ligatures", {"liga", "clig"}, 0},
    {"discretionary-ligatures", {"dlig", nullptr}, 1},
    {"no-discretionary-ligatures", {"dlig", nullptr}, 0},
    {"historical-ligatures", {"hlig", nullptr}, 1},
    {"no-historical-ligatures", {"hlig", nullptr}, 0},
    {"contextual", {"calt", nullptr}, 1},
    {"no-contextual", {"calt", nullptr}, 0},
    {"lining-nums", {"lnum", nullptr}, 1},
    {"oldstyle-nums", {"onum", nullptr}, 1},
    {"proportional-nums", {"pnum", nullptr}, 1},
    {"tabular-nums", {"tnum", nullptr}, 1},
    {"diagonal-fractions", {"frac", nullptr}, 1},
    {"stacked-fractions", {"afrc", nullptr}, 1},
    {"ordinal", {"ordn", nullptr}, 1},
    {"slashed-zero", {"zero", nullptr}, 1},
    {"sub", {"subs", nullptr}, 1},
    {"super", {"sups", nullptr}, 1},
    {"jis78", {"jp78", nullptr}, 1},
    {"jis83", {"jp83", nullptr}, 1},
    {"jis90", {"jp90", nullptr}, 1},
    {"jis04", {"jp04", nullptr}, 1},
    {"simplified", {"smpl", nullptr}, 1},
    {"traditional", {"trad", nullptr}, 1},
    {"full-width", {"fwid", nullptr}, 1},
    {"proportional-width", {"pwid", nullptr}, 1},
    {"ruby", {"ruby", nullptr}, 1},
};

} // namespace

bool CSSParser::readFamilyTokens(uint16_t& family) {
    bool sawName = false;
    family = 0xFFFF;
    qv::FontRegistry& registry = qv::processFontRegistry();
    while (!atValueEnd()) {
        const CSSToken t = consume();
        if (t.type == CSSTokenType::Function && equalsLower(t.view(), "var")) {
            sawName = true;
            const StyleValue v = resolveVariable(parseFunctionValue(t));
            if (v.type == kValueIdent && !isFamily(family)) family = registry.genericFamily(QVID(v.payload));
        } else if (t.type == CSSTokenType::String || t.type == CSSTokenType::Ident) {
            sawName = true;
            if (!isFamily(family)) family = registry.findFamily(jx::StringView(t.view()));
        }
    }
    return sawName;
}

bool CSSParser::parseFontShorthand() {
    if (isInherit()) {
        for (uint8_t id : kFontIds) addDeclaration(id, StyleValue::inherit());
        return finishDeclaration();
    }
    auto unsetAll = [this] {
        skipValue();
        for (uint8_t id : kFontIds) addDeclaration(id, StyleValue::keyword(kKeywordUnset));
        return finishDeclaration();
    };
    const StyleValue normal = StyleValue::keyword(kKeywordNormal);
    StyleValue size, style = normal, weight = normal, lineHeight = normal;
    bool hasSize = false;
    for (int n = 0; n < 5 && !atValueEnd() && !peekIs(CSSTokenType::Slash); ++n) {
        uint16_t w = 0;
        if (peekIs(CSSTokenType::Ident) && fontWeightWord(peek().view(), w)) {
            consume();
            weight = StyleValue::integer(w);
            continue;
        }
        const int32_t before = consumedTokens;
        const StyleValue read = parseComponentValue();
        const StyleValue v = resolveVariable(read);
        if ((read.type == kValueVarRef && v.type == kValueNone) || v.needsVariable()) return unsetAll();
        if (v.type == kValueNone) {
            // Nothing read counts as a component; the family part meets the token.
            if (consumedTokens != before) return abandonDeclaration(), false;
            continue;
        }
        if (v.isNumeric() && v.unit != kUnitNone) {
            size = v, hasSize = true;
            if (peekIs(CSSTokenType::Slash)) {
                consume();
                const int32_t at = consumedTokens;
                const StyleValue lr = parseComponentValue();
                const StyleValue l = resolveVariable(lr);
                if ((lr.type == kValueVarRef && l.type == kValueNone) || l.needsVariable()) return unsetAll();
                if (l.type != kValueNone)
                    lineHeight = l;
                else if (consumedTokens != at)
                    return abandonDeclaration(), false;
            }
            break;
        }
        if (v.type == kValueKeyword && v.payload == kKeywordItalic) style = v;
        if (v.type == kValueKeyword && v.payload == kKeywordBold) weight = v;
        if (v.type == kValueInt && v.unit == kUnitNone) weight = v;
    }
    uint16_t family = 0xFFFF;
    const bool sawFamily = readFamilyTokens(family);
    if (hasSize && sawFamily) {
        if (!isFamily(family)) family = qv::processFontRegistry().defaultFont().familyId;
        addDeclaration(kPropSize, size);
        addDeclaration(kPropStyle, style);
        addDeclaration(kPropWeight, weight);
        addDeclaration(kPropLineHeight, lineHeight);
        addDeclaration(kPropFamily, StyleValue::integer(family));
    }
    return finishDeclaration();
}

bool CSSParser::parseFontFamily() {
    uint16_t family = 0xFFFF;
    readFamilyTokens(family);
    if (isFamily(family)) addDeclaration(kPropFamily, StyleValue::integer(family));
    return finishDeclaration();
}

bool CSSParser::parseFontStretch() {
    static constexpr std::string_view kNames[9] = {"ultra-condensed", "extra-condensed", "condensed",
                                                   "semi-condensed",  "normal",          "semi-expanded",
                                                   "expanded",        "extra-expanded",  "ultra-expanded"};
    int code = 0;
    if (peekIs(CSSTokenType::Percentage)) {
        const float p = consume().value;
        code = p < 56.25f     ? 1
               : p < 68.75f   ? 2
               : p < 81.25f   ? 3
               : p < 93.75f   ? 4
               : p <= 106.25f ? 5
               : p <= 118.75f ? 6
               : p <= 137.5f  ? 7
               : p <= 175.0f  ? 8
                              : 9;
    } else if (peekIs(CSSTokenType::Ident)) {
        const std::string_view w = consume().view();
        for (int i = 0; i < 9; ++i)
            if (equalsLower(w, kNames[i])) code = i + 1;
    }
    if (code) addDeclaration(kPropStretch, StyleValue::integer(code));
    return finishDeclaration();
}

bool CSSParser::parseFontFeatureSettings() {
    std::vector<FontFeatureRecord> list;
    list.reserve(4);
    while (!atValueEnd()) {
        const CSSToken t = consume();
        if (t.type != CSSTokenType::String || t.length <= 3) continue;
        int32_t value = 1;
        if (peekIs(CSSTokenType::Number)) {
            const double v = consume().value;
            value = v < 0 ? 0 : v >= 4294967296.0 ? int32_t(0xFFFFFFFFu) : int32_t(uint32_t(v));
        } else if (peekIdent("on") || peekIdent("off")) {
            value = equalsLower(consume().view(), "on") ? 1 : 0;
        }
        addFontFeature(list, t.view().substr(0, 4), value);
    }
    addDeclaration(kPropFeatures, StyleValue::integer(sheet->addFontFeatures(list)));
    return finishDeclaration();
}

bool CSSParser::parseFontVariant() {
    std::vector<FontFeatureRecord> list;
    while (!atValueEnd()) {
        const CSSToken t = consume();
        if (t.type != CSSTokenType::Ident) continue;
        for (const Variant& v : kVariants)
            if (equalsLower(t.view(), v.name))
                for (const char* tag : v.tags)
                    if (tag) addFontFeature(list, tag, v.value);
    }
    addDeclaration(kPropFeatures, StyleValue::integer(sheet->addFontFeatures(list)));
    return finishDeclaration();
}

} // namespace qv::css
