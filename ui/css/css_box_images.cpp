// box-shadow lists and border-image records.
#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/value_helpers.h"

namespace qv::css {

namespace {

// Turns the tokens of a box-shadow or border-image value into one record in the sheet and a
// declaration holding that record's id. Both parsers read the whole value into local arrays first
// and store the result only at the end, so a value given up halfway leaves no record behind. A
// value of none, or a border image without a usable url, stores kNoId instead of an id.
constexpr uint8_t kPropBoxShadow = 110, kPropBorderImage = 111;

// Side i of a box list of `count` values (top, right, bottom, left).
int boxIndex(int count, int i) {
    // The list index for each side follows the CSS shorthand rule, where a missing side copies its
    // opposite. With two values the sides read 0, 1, 0, 1; with three they read 0, 1, 2, 1. The
    // count must be at least 1, which callers check first.
    if (i == 0 || count == 1) return 0;
    if (i == 1) return 1;
    if (i == 2) return count >= 3 ? 2 : 0;
    return count == 4 ? 3 : 1;
}

} // namespace

bool CSSParser::parseBoxShadow() {
    if (peekIdent("none")) {
        consume();
        addDeclaration(kPropBoxShadow, StyleValue::integer(kNoId));
        return finishDeclaration();
    }
    jx::SmallVector<ShadowValue, 8> shadows;
    while (!atValueEnd()) {
        // Lengths are collected by position across the whole shadow, so the colour and inset may
        // stand before, between or after them.
        float lengths[4] = {0, 0, 0, 0};
        int count = 0;
        ShadowValue shadow;
        auto length = [&](float v) {
            // A fifth or later length is dropped, which keeps the writes inside the array.
            if (count < 4) lengths[count++] = v;
        };
        while (!atValueEnd() && !peekIs(CSSTokenType::Comma)) {
            const CSSTokenType t = peek().type;
            if (t == CSSTokenType::Number || t == CSSTokenType::Dimension) {
                const StyleValue v = parseComponentValue();
                length(v.isNumeric() ? v.numeric() : 0.0f);
            } else if (t == CSSTokenType::Ident && peekIdent("inset")) {
                consume();
                shadow.inset = 1;
            } else if (t == CSSTokenType::Ident) {
                const StyleValue v = resolveVariable(parseComponentValue());
                if (v.type == kValueColor) shadow.color = v.payload;
            } else if (t == CSSTokenType::Hash || t == CSSTokenType::Function ||
                       t == CSSTokenType::AtKeyword) {
                const StyleValue read = parseComponentValue();
                const StyleValue v = resolveVariable(read);
                // A variable that cannot be resolved here voids the whole list, including shadows
                // already read: the property is declared unset and nothing goes to the sheet.
                if ((read.type == kValueVarRef && v.type == kValueNone) || v.needsVariable()) {
                    skipValue();
                    addDeclaration(kPropBoxShadow, StyleValue::keyword(kKeywordUnset));
                    return finishDeclaration();
                }
                if (v.type == kValueColor) {
                    shadow.color = v.payload;
                } else if (v.type == kValueCalc) {
                    reportError("calc() is not supported in a box-shadow length");
                    // The zero holds the position, so that the lengths after the calc() keep their
                    // meaning.
                    length(0);
                } else if (v.isNumeric()) {
                    length(v.numeric());
                }
            } else {
                // An unknown token must still be consumed, or the inner loop would never advance.
                consume();
            }
        }
        // A shadow needs at least its first two lengths; one with fewer is dropped while the rest
        // of the list stands.
        if (count >= 2) shadows.push_back(roundedShadow(lengths, shadow.color, shadow.inset));
        if (!peekIs(CSSTokenType::Comma)) break;
        consume();
    }
    const uint16_t id = sheet->addShadows(std::span<const ShadowValue>(shadows.data(), shadows.size()));
    addDeclaration(kPropBoxShadow, StyleValue::integer(id));
    return finishDeclaration();
}

bool CSSParser::parseBorderImage() {
    BorderImageValue record;
    // Row 0 holds the slices, row 1 the widths and row 2 the outsets; the number of slashes seen
    // so far picks the row.
    float lists[3][4] = {};
    bool percent[3][4] = {};
    uint8_t units[4] = {};
    int counts[3] = {0, 0, 0};
    int slashes = 0;
    bool hasImage = false;
    while (!atValueEnd()) {
        const CSSToken t = consume();
        switch (t.type) {
        case CSSTokenType::Url:
            if (!t.bad) {
                if (context || dependencies) registerUrl(t.view());
                record.imageKey = QVID(t.view()).value;
                hasImage = true;
            }
            break;
        case CSSTokenType::Slash:
            ++slashes;
            break;
        case CSSTokenType::Number:
        case CSSTokenType::Percentage:
        case CSSTokenType::Dimension: {
            const int list = std::min(slashes, 2);
            // This leaves the switch with the token already consumed, so a fifth value in a row is
            // ignored.
            if (counts[list] >= 4) break;
            const int i = counts[list]++;
            float v = t.value;
            if (t.type == CSSTokenType::Dimension && list > 0 && !absoluteLengthToPx(t, v)) {
                reportError(list == 1 ? "border-image-width needs an absolute length unit"
                                      : "border-image-outset needs an absolute length unit");
                // Failing here also discards the declarations still pending, so none of them
                // survives the error.
                pendingDeclarations.clear();
                return false;
            }
            lists[list][i] = v;
            percent[list][i] = t.type == CSSTokenType::Percentage;
            // Unit codes are 0 for a length, 1 for a plain number and 2 for a percentage.
            if (list == 1)
                units[i] = t.type == CSSTokenType::Percentage ? 2 : t.type == CSSTokenType::Number ? 1 : 0;
            break;
        }
        case CSSTokenType::Ident: {
            const std::string_view w = t.view();
            // Keywords may stand anywhere in the value, and a later repeat keyword replaces an
            // earlier one.
            if (equalsLower(w, "fill")) record.fill = 1;
            if (equalsLower(w, "stretch")) record.repeatMode = 22;
            if (equalsLower(w, "repeat")) record.repeatMode = 23;
            if (equalsLower(w, "round")) record.repeatMode = 48;
            if (equalsLower(w, "space")) record.repeatMode = 49;
            break;
        }
        default:
            break;
        }
    }
    if (counts[0]) {
        record.slicePercentBits = 0;
        for (int side = 0; side < 4; ++side) {
            const int k = boxIndex(counts[0], side);
            record.slice[side] = lists[0][k];
            // One bit per side marks a percentage: slices of 10% 20 set the bits for top and
            // bottom, 1 + 4 = 5.
            if (percent[0][k]) record.slicePercentBits |= uint8_t(1 << side);
        }
    }
    if (counts[1]) {
        record.hasWidths = 1;
        for (int side = 0; side < 4; ++side) {
            const int k = boxIndex(counts[1], side);
            record.widths[side] = lists[1][k];
            // Two bits per side, top lowest: widths of 10px 2 give codes 0, 1, 0, 1, which adds 4
            // + 64 = 68.
            record.widthUnits |= uint8_t(units[k] << (2 * side));
        }
    }
    if (counts[2])
        for (int side = 0; side < 4; ++side) record.outsets[side] = lists[2][boxIndex(counts[2], side)];
    addDeclaration(kPropBorderImage, StyleValue::integer(hasImage ? sheet->addBorderImage(record) : kNoId));
    return finishDeclaration();
}

} // namespace qv::css
