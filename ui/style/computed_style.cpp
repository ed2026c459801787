// Property application of computed styles: what each property id does to
// a record, and which fields "inherit", "initial" and "unset" copy.
#include "ui/style/computed_style.h"

#include <cmath>

#include "base/font_registry.h"
#include "base/text_id.h"

namespace qv::css {

namespace {

using CS = ComputedStyle;

// Byte ranges of one property's fields: {offset, size}.
struct FieldRange {
    // Counted from the start of the record. Sixteen bits are enough because the whole value part
    // is 512 bytes.
    uint16_t offset;
    uint16_t size;
};
#define QV_FIELD(f)                                                                                          \
    FieldRange {                                                                                             \
        uint16_t(offsetof(CS, f)), uint16_t(sizeof(CS::f))                                                   \
    }
// Covers everything declared from first through last, both included, so it depends on the
// declaration order in ComputedStyle. QV_FIELDS(textIndent, lineHeight) spans four floats, 16
// bytes, and takes letterSpacing and wordSpacing with it. A field inserted between the two ends
// would be copied as well.
#define QV_FIELDS(first, last)                                                                               \
    FieldRange {                                                                                             \
        uint16_t(offsetof(CS, first)), uint16_t(offsetof(CS, last) + sizeof(CS::last) - offsetof(CS, first)) \
    }

// Copies raw bytes at the same offset in both records. A pointer field is therefore copied as an
// address, and both records then refer to the same array.
void copyRange(CS& to, const CS& from, FieldRange r) {
    std::memcpy(reinterpret_cast<char*>(&to) + r.offset, reinterpret_cast<const char*>(&from) + r.offset,
                r.size);
}

// Decides whether applyValue sends an id to the length code or to applyOther. It is not the same
// set as lengthField's: 52, 71 and 93 are listed here but have no float field there, while 70 and
// 74 have a field there but are applied in applyOther.
bool isLengthProperty(uint8_t id) {
    return id <= 11 || (id >= 14 && id <= 17) || (id >= 26 && id <= 30) || id == 33 || id == 34 || id == 37 ||
           id == 52 || id == 58 || id == 65 || id == 66 || id == 71 || id == 75 || id == 76 || id == 80 ||
           (id >= 82 && id <= 90) || id == 93 || (id >= 96 && id <= 101);
}

// Maps an id to its float inside the given record, or to null when the id has none. applyLength
// writes through the pointer, while fieldsOf passes a scratch record and uses the pointer just to
// work out an offset. The box table is in id order (top, right, bottom, left), which differs from
// the declaration order in the struct, so it cannot be replaced by indexing from paddingLeft.
float* lengthField(CS& s, uint8_t id) {
    float* const box[12] = {&s.paddingTop, &s.paddingRight, &s.paddingBottom, &s.paddingLeft,
                            &s.marginTop,  &s.marginRight,  &s.marginBottom,  &s.marginLeft,
                            &s.minWidth,   &s.minHeight,    &s.maxWidth,      &s.maxHeight};
    if (id <= 11) return box[id];
    switch (id) {
    case 14:
        return &s.borderTopWidth;
    case 15:
        return &s.borderRightWidth;
    case 16:
        return &s.borderBottomWidth;
    case 17:
        return &s.borderLeftWidth;
    case 26:
        return &s.borderTopLeftRadius;
    case 27:
        return &s.borderTopRightRadius;
    case 28:
        return &s.borderBottomRightRadius;
    case 29:
        return &s.borderBottomLeftRadius;
    case 30:
        return &s.outlineWidth;
    case 33:
        return &s.outlineOffset;
    case 34:
        return &s.columnRuleWidth;
    case 37:
        return &s.rowRuleWidth;
    case 58:
        return &s.textIndent;
    case 65:
        return &s.backgroundPositionX;
    case 66:
        return &s.backgroundPositionY;
    case 70:
        return &s.textDecorationThickness;
    case 74:
        return &s.rotate;
    case 75:
        return &s.prefWidth;
    case 76:
        return &s.prefHeight;
    case 80:
        return &s.scrollFadeSize;
    case 82:
        return &s.translateX;
    case 83:
        return &s.translateY;
    case 84:
        return &s.scaleX;
    case 85:
        return &s.scaleY;
    case 86:
        return &s.transformOriginX;
    case 87:
        return &s.transformOriginY;
    case 88:
        return &s.skewX;
    case 89:
        return &s.skewY;
    case 90:
        return &s.filterBlur;
    case 96:
        return &s.top;
    case 97:
        return &s.left;
    case 98:
        return &s.right;
    case 99:
        return &s.bottom;
    case 100:
        return &s.width;
    case 101:
        return &s.height;
    default:
        return nullptr;
    }
}

// Finds the byte that says whether the number of the same id is a percentage. Null means the
// record keeps no unit for that id.
uint8_t* percentFlag(CS& s, uint8_t id) {
    switch (id) {
    case 26:
        return &s.borderTopLeftRadiusIsPercent;
    case 27:
        return &s.borderTopRightRadiusIsPercent;
    case 28:
        return &s.borderBottomRightRadiusIsPercent;
    case 29:
        return &s.borderBottomLeftRadiusIsPercent;
    case 65:
        return &s.backgroundPositionXIsPercent;
    case 66:
        return &s.backgroundPositionYIsPercent;
    case 82:
        return &s.translateXIsPercent;
    case 83:
        return &s.translateYIsPercent;
    case 86:
        return &s.transformOriginXIsPercent;
    case 87:
        return &s.transformOriginYIsPercent;
    case 96:
        return &s.topIsPercent;
    case 97:
        return &s.leftIsPercent;
    case 98:
        return &s.rightIsPercent;
    case 99:
        return &s.bottomIsPercent;
    case 100:
        return &s.widthIsPercent;
    case 101:
        return &s.heightIsPercent;
    default:
        return nullptr;
    }
}

// Insets need a flag of their own because 0 is a valid inset: "top: 0" stores 0 with topSet at 1,
// while "top: auto" clears topSet.
uint8_t* insetSetFlag(CS& s, uint8_t id) {
    switch (id) {
    case 96:
        return &s.topSet;
    case 97:
        return &s.leftSet;
    case 98:
        return &s.rightSet;
    case 99:
        return &s.bottomSet;
    default:
        return nullptr;
    }
}

// Holds the colours that are stored with no further effect. Ids 50, 77 and 81 are left out because
// their copies must also carry a Set flag, so they have their own rows in applyOther and fieldsOf.
uint32_t* colorField(CS& s, uint8_t id) {
    switch (id) {
    case 18:
        return &s.borderTopColor;
    case 19:
        return &s.borderRightColor;
    case 20:
        return &s.borderBottomColor;
    case 21:
        return &s.borderLeftColor;
    case 31:
        return &s.outlineColor;
    case 35:
        return &s.columnRuleColor;
    case 38:
        return &s.rowRuleColor;
    case 40:
        return &s.backgroundColor;
    case 69:
        return &s.textDecorationColor;
    case 78:
        return &s.placeholderColor;
    case 79:
        return &s.caretColor;
    default:
        return nullptr;
    }
}

// Fields here are 32 bits wide and take the keyword id unchanged. The border styles are single
// bytes and are handled apart, with a range check.
uint32_t* keywordField(CS& s, uint8_t id) {
    switch (id) {
    case 32:
        return &s.outlineStyle;
    case 36:
        return &s.columnRuleStyle;
    case 39:
        return &s.rowRuleStyle;
    case 42:
        return &s.backgroundRepeat;
    case 45:
        return &s.backgroundClip;
    case 46:
        return &s.backgroundOrigin;
    case 95:
        return &s.position;
    case 102:
        return &s.overflow;
    case 105:
        return &s.boxSizing;
    default:
        return nullptr;
    }
}

// "none" and "auto" given to a length property.
void applyLengthKeyword(CS& s, uint8_t id, uint32_t keyword) {
    // Any other keyword leaves the record as it was. Below, -1 is the "not given" value of
    // minimum, maximum, preferred and plain sizes, matching their initial values. An inset given
    // either keyword loses just its Set flag; its number and percent flag stay behind, so readers
    // have to test the flag first.
    if (keyword != kKwNone && keyword != kKwAuto) return;
    if (id >= 4 && id <= 7) {
        // An automatic margin is stored as 0. "none" has no meaning for a margin and changes
        // nothing.
        if (keyword == kKwAuto) *lengthField(s, id) = 0;
    } else if ((id >= 8 && id <= 11) || id == 75 || id == 76) {
        *lengthField(s, id) = -1;
    } else if (id == 80) {
        // 0 differs from the initial -1, so an explicit "none" can be told from a size that was
        // never given. "auto" leaves the current value.
        if (keyword == kKwNone) s.scrollFadeSize = 0;
    } else if (id >= 96 && id <= 99) {
        *insetSetFlag(s, id) = 0;
    } else if (id == 100 || id == 101) {
        (id == 100 ? s.width : s.height) = -1;
        (id == 100 ? s.prefWidth : s.prefHeight) = -1;
        (id == 100 ? s.widthIsPercent : s.heightIsPercent) = 0;
    }
}

uint8_t fontWeightCode(int32_t w) {
    // Each band is an inclusive upper limit, and the first one that fits wins: 400 gives code 5,
    // 401 gives 6, and 950 falls in the last band and gives 10. Zero and negative weights land in
    // the first band, code 1. Code 4 is not produced.
    static constexpr int32_t kBands[9] = {100, 200, 300, 400, 500, 600, 700, 800, 0x7FFFFFFF};
    static constexpr uint8_t kCodes[9] = {1, 2, 3, 5, 6, 7, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        if (w <= kBands[i]) return kCodes[i];
    return 10;
}

// Replaces the bits under the mask and keeps the rest of the word. The bits must already be
// shifted into place. Bits outside the mask are dropped, which lets copyProperty pass the whole
// fontBits of another record.
void setFontBits(CS& s, uint32_t mask, uint32_t bits) {
    s.fontBits = (s.fontBits & ~mask) | (bits & mask);
}

// Stores a blur in quarters, rounded to the nearest: 2.4 becomes 9.6 and is kept as 10, which
// stands for 2.5. Values too large for 16 bits stop at 0xFFFF.
uint16_t backdropQuarters(float n) {
    const double q = 4.0 * double(n);
    // Written as a negated comparison so that NaN, which fails every ordering test, also returns 0
    // and never reaches the integer cast.
    if (!(q > -0.5)) return 0;
    if (q >= 65534.5) return 0xFFFF;
    return uint16_t(q + 0.5);
}

// Callers check isNumeric first. Integers pass through exactly, and floats lose their fraction
// towards zero: 2.9 gives 2 and -2.9 gives -2.
int32_t truncatedNumber(StyleValue v) {
    if (v.type == kValueInt) return v.asInt();
    const float f = v.asFloat();
    if (!(f == f)) return 0;
    // The limit is the largest float below 2 to the power 31. Without the clamp, casting a larger
    // float to int32_t would be undefined.
    return int32_t(std::clamp(f, -2147483520.0f, 2147483520.0f));
}

// Numbers of lengths and the length-like rows.
void applyLength(CS& s, uint8_t id, StyleValue v) {
    const float n = v.numeric();
    const bool pct = v.unit == kUnitPercent;
    switch (id) {
    // The font size is kept in quarters within fontBits and is cut, not rounded: 13.3 times 4 is
    // 53.2, stored as 53, which reads back as 13.25. The clamp keeps the number within the range
    // the font description allows before it is shifted.
    case 52: {
        const double size = std::clamp(double(n), 0.0, jx::FontDescription::kMaxSize);
        setFontBits(s, jx::FontDescription::kSizeMask,
                    uint32_t(size * 4.0) << jx::FontDescription::kSizeShift);
        return;
    }
    case 71:
        // A percentage is turned into a fraction before clamping, so 40% is stored as 0.4 and a
        // plain 2.5 becomes 1.
        s.opacity = std::clamp(pct ? n * 0.01f : n, 0.0f, 1.0f);
        return;
    case 93:
        s.backdropBlur = backdropQuarters(n);
        return;
    default:
        break;
    }
    float* field = lengthField(s, id);
    if (!field) return;
    *field = n;
    // Written for both outcomes, so a later plain number clears the flag an earlier percentage
    // left: 50% followed by 120 ends as 120 with the flag at 0.
    if (uint8_t* flag = percentFlag(s, id)) *flag = pct ? 1 : 0;
    if (uint8_t* set = insetSetFlag(s, id)) *set = 1;
    // Width and height also overwrite the preferred size, whereas ids 75 and 76 write the
    // preferred size alone. Order matters: a preferred size applied before the width is lost, one
    // applied after it stays.
    if (id == 100) s.prefWidth = n;
    if (id == 101) s.prefHeight = n;
}

void applyAll(CS& s, uint32_t keyword) {
    // Any keyword but "unset" resets the whole value part. The copy stops before refCount and
    // poolIndex, so the record keeps its place in whatever pool holds it.
    if (keyword != kKeywordUnset) {
        std::memcpy(static_cast<void*>(&s), &kInitialComputedStyle, kComputedStyleValueBytes);
        return;
    }
    // A full snapshot is needed because the next copy wipes the record before the kept fields can
    // be put back.
    CS kept;
    copyComputedStyle(kept, s);
    std::memcpy(static_cast<void*>(&s), &kInitialComputedStyle, kComputedStyleValueBytes);
    // These values survive "unset". Their Set flags are not in the list and so end at 0: the
    // colour value stays in the record, but resolveTextColor skips it and turns to the parent. A
    // list's pointer and its count must be kept together.
    static constexpr FieldRange kKept[] = {
        QV_FIELD(color),
        QV_FIELD(caretColor),
        QV_FIELD(fontBits),
        QV_FIELD(fontFamily),
        QV_FIELD(textDecoration),
        QV_FIELD(textDecorationColor),
        QV_FIELD(textDecorationThickness),
        QV_FIELD(textAlign),
        QV_FIELD(iconColor),
        QV_FIELD(placeholderColor),
        QV_FIELDS(textIndent, lineHeight),
        QV_FIELD(fontFeatures),
        QV_FIELD(fontFeatureCount),
        QV_FIELD(textShadows),
        QV_FIELD(textShadowCount),
        QV_FIELD(textTransform),
    };
    for (FieldRange r : kKept) copyRange(s, kept, r);
}

// Set flags that "initial" raises and "unset" clears.
uint8_t* textSetFlag(CS& s, uint8_t id) {
    // Covers the properties where the flag decides if the record's own value counts. Other flags,
    // such as those of the gaps, just take the 0 that copyProperty brings from the initial record.
    switch (id) {
    case 50:
        return &s.colorSet;
    case 59:
        return &s.letterSpacingSet;
    case 60:
        return &s.wordSpacingSet;
    case 61:
        return &s.lineHeightSet;
    case 62:
        return &s.textTransformSet;
    case 63:
        return &s.textShadowSet;
    case 77:
        return &s.iconColorSet;
    default:
        return nullptr;
    }
}

void applyFontFamily(CS& s, StyleValue v) {
    // 0xFFFF is also the field's initial value, which setsFont reads as no family given.
    uint16_t family = 0xFFFF;
    if (v.type == kValueInt)
        family = uint16_t(v.payload & 0xFFFF);
    else if (v.type == kValueIdent)
        family = processFontRegistry().genericFamily(::QVID(v.payload));
    else
        return;
    // The two highest ids are not accepted as families. When the lookup or the integer yields one
    // of them, the family set earlier stays in force.
    if (family < 0xFFFE) s.fontFamily = family;
}

void applyTextDecoration(CS& s, uint8_t id, uint32_t keyword) {
    if (id == 67) {
        // "none" has a bit of its own, so it can be told from 0, where no line was ever given. A
        // result of 0 here means the keyword is not a line and the field is left alone.
        const uint32_t line = keyword == kKwNone          ? 1
                              : keyword == kKwUnderline   ? 2
                              : keyword == kKwOverline    ? 4
                              : keyword == kKwLineThrough ? 8
                                                          : 0;
        // The low four bits are replaced, not added to: "underline" followed by "overline" leaves
        // 4, not 6. The style bits above them are kept.
        if (line) s.textDecoration = (s.textDecoration & ~0xFu) | line;
        return;
    }
    // Solid is style 0, so an unknown keyword needs -1 to be told apart from it.
    int32_t style = keyword == kKwSolid    ? 0
                    : keyword == kKwDouble ? 1
                    : keyword == kKwDotted ? 2
                    : keyword == kKwDashed ? 3
                    : keyword == kKwZigzag ? 4
                                           : -1;
    // The style sits in bits 4 to 6. A dashed underline is 2 for the line plus 3 shifted by four,
    // 0x32 in all.
    if (style >= 0) s.textDecoration = (s.textDecoration & ~0x70u) | (uint32_t(style) << 4);
}

void applyOther(CS& s, uint8_t id, StyleValue v);

} // namespace

void ComputedStyle::applyValue(uint8_t id, StyleValue v) {
    // "inherit" writes nothing here because this method has no parent record to read; copyProperty
    // takes the source record for that.
    if (v.type == kValueNone || v.type == kValueInherit) return;
    // Tested before the type-specific code so that "initial" and "unset" work for every id that
    // fieldsOf or fontMaskOf knows, lists included. kPropAll is excluded because it has no field
    // range of its own; applyAll deals with it.
    if (v.type == kValueKeyword && (v.payload == kKeywordInitial || v.payload == kKeywordUnset) &&
        id != kPropAll) {
        copyProperty(id, kInitialComputedStyle);
        // Must follow the copy, which has just set the flag to 0. With "color: initial" colorSet
        // becomes 1 and resolveTextColor returns the initial black; with "unset" it stays 0 and
        // the parent's colour is used.
        if (uint8_t* flag = textSetFlag(*this, id)) *flag = v.payload == kKeywordInitial ? 1 : 0;
        return;
    }
    // Lengths accept numbers and keywords. A colour or an identifier given to one is dropped
    // without touching the record.
    if (isLengthProperty(id)) {
        if (v.isNumeric())
            applyLength(*this, id, v);
        else if (v.type == kValueKeyword)
            applyLengthKeyword(*this, id, v.payload);
        return;
    }
    applyOther(*this, id, v);
}

namespace {

void applyOther(CS& s, uint8_t id, StyleValue v) {
    const bool keyword = v.type == kValueKeyword;
    const bool colour = v.type == kValueColor;
    // Returns even when the value is not a colour, so a mismatched type leaves the old colour in
    // place. The keyword table below follows the same pattern.
    if (uint32_t* c = colorField(s, id)) {
        if (colour) *c = v.payload;
        return;
    }
    if (uint32_t* k = keywordField(s, id)) {
        if (keyword) *k = v.payload;
        return;
    }
    switch (id) {
    case 12:
    case 13: {
        float& gap = id == 12 ? s.rowGap : s.columnGap;
        uint8_t& set = id == 12 ? s.rowGapSet : s.columnGapSet;
        // "normal" is no gap given; any other value that is not a number stores 0.
        gap = v.numeric();
        set = keyword && v.payload == kKwNormal ? 0 : 1;
        return;
    }
    case 22:
    case 23:
    case 24:
    case 25:
        // Indexes from the top style, so the four bytes must stay adjacent in the order top,
        // right, bottom, left; id 24 reaches borderBottomStyle. The range check stops a larger
        // keyword id from being cut to a byte and read as another style: 256 would become 0,
        // "none".
        if (keyword && v.payload <= 255) (&s.borderTopStyle)[id - 22] = uint8_t(v.payload);
        return;
    case 41:
        if (v.type == kValueIdent)
            s.backgroundImage = v.payload;
        else if (keyword && v.payload == kKwNone)
            s.backgroundImage = 0;
        return;
    case 43:
        if (keyword && (v.payload == kKeywordCover || v.payload == kKeywordContain)) {
            // The mode holds the keyword itself, and both sizes return to -1 so that no earlier
            // length remains beside it.
            s.backgroundSizeMode = v.payload;
            s.backgroundSizeX = s.backgroundSizeY = -1;
            s.backgroundSizeXIsPercent = s.backgroundSizeYIsPercent = 0;
        } else {
            // Id 43 sets the mode and the horizontal size, and leaves the vertical size to id 44.
            // Id 43 should come first, because "cover" or "contain" would erase a vertical size
            // already applied. Any other keyword, "auto" for one, is stored as -1.
            s.backgroundSizeMode = 1;
            s.backgroundSizeX = keyword ? -1 : v.numeric();
            s.backgroundSizeXIsPercent = (!keyword && v.unit == kUnitPercent) ? 1 : 0;
        }
        return;
    case 44:
        s.backgroundSizeY = keyword ? -1 : v.numeric();
        s.backgroundSizeYIsPercent = (!keyword && v.unit == kUnitPercent) ? 1 : 0;
        return;
    case 48:
        if (v.type == kValueInt) s.backgroundBlendModes = v.payload;
        return;
    case 50:
        if (colour) s.color = v.payload;
        return;
    case 51:
        applyFontFamily(s, v);
        return;
    case 53:
        // 8 and 5 are the codes fontWeightCode gives for 700 and 400, so the keyword and the
        // number produce equal records.
        if (keyword && (v.payload == kKwBold || v.payload == kKwNormal))
            setFontBits(s, jx::FontDescription::kWeightMask, v.payload == kKwBold ? 8 : 5);
        else if (v.isNumeric())
            setFontBits(s, jx::FontDescription::kWeightMask, fontWeightCode(truncatedNumber(v)));
        return;
    case 54:
        // "normal" is stored as 1, not 0, so a style that sets nothing else about the font still
        // has non-zero fontBits and setsFont reports it.
        if (keyword && (v.payload == kKwItalic || v.payload == kKwNormal))
            setFontBits(s, jx::FontDescription::kStyleMask,
                        (v.payload == kKwItalic ? 3u : 1u) << jx::FontDescription::kStyleShift);
        return;
    case 55:
        if (v.type == kValueInt)
            setFontBits(s, jx::FontDescription::kStretchMask,
                        (v.payload & 0xF) << jx::FontDescription::kStretchShift);
        return;
    case 57:
        // resolveAlignMode knows left, center and right. Any other keyword stored here makes it
        // fall back to the defaults' alignment.
        if (keyword) s.textAlign = uint8_t(v.payload);
        return;
    case 59:
    case 60: {
        float& f = id == 59 ? s.letterSpacing : s.wordSpacing;
        uint8_t& set = id == 59 ? s.letterSpacingSet : s.wordSpacingSet;
        f = v.numeric(), set = 1; // "normal" and any value that is not a number: 0
        return;
    }
    case 61:
        // A number with a unit, "normal" and any value that is not a number: 0.
        s.lineHeight = !v.isNumeric()           ? 0
                       : v.unit == kUnitPercent ? v.numeric() * 0.01f
                       : v.unit == kUnitNone    ? v.numeric()
                                                : 0;
        // Raised even when the stored height is 0, so "normal" differs from a height that was
        // never given. A percentage becomes a factor: 150% is stored as 1.5.
        s.lineHeightSet = 1;
        return;
    case 62:
        if (keyword) s.textTransform = uint8_t(v.payload), s.textTransformSet = 1;
        return;
    case 67:
    case 68:
        if (keyword) applyTextDecoration(s, id, v.payload);
        return;
    case 72: {
        // 0 and non-numbers mean no content, 1 means content without a character, and 2 or more is
        // the character's code point: 65 gives hasContent 1 and contentCodepoint 65. Clearing
        // contentAttr makes this and id 73 exclude each other, so the one applied last wins.
        const int32_t c = v.isNumeric() ? truncatedNumber(v) : 0;
        s.hasContent = c != 0;
        s.contentCodepoint = c >= 2 ? uint32_t(c) : 0;
        s.contentAttr = 0;
        return;
    }
    case 73: // the name's id, as the sheet reader gives it (an integer) or as an identifier
        if (v.type == kValueIdent || v.type == kValueInt)
            s.contentAttr = v.payload, s.hasContent = 1, s.contentCodepoint = 0;
        return;
    case 70:
        s.textDecorationThickness = v.numeric();
        return;
    case 74:
        s.rotate = v.numeric();
        return;
    case 77:
        if (colour) s.iconColor = v.payload, s.iconColorSet = 1;
        return;
    case 81:
        if (colour) s.scrollFadeColor = v.payload, s.scrollFadeColorSet = 1;
        return;
    case 94:
        s.willChange = (v.isNumeric() && v.numeric() != 0) ? 1 : 0;
        return;
    case 103:
        // The field is a signed byte, so 1000 is stored as 127 and -300 as -128. Without the clamp
        // the cast would wrap, and 200 would turn negative.
        s.zIndex = v.isNumeric() ? int8_t(std::clamp(truncatedNumber(v), -128, 127)) : 0;
        return;
    case kPropAll:
        if (keyword) applyAll(s, v.payload);
        return;
    default:
        return;
    }
}

// The fields "inherit" and "initial" copy, by property id.
int fieldsOf(uint8_t id, FieldRange* out) {
    // Fills out with the byte ranges of one property and returns how many there are, 0 for an id
    // it does not know. The probe record is used for its addresses alone: a field's distance from
    // the start of the probe is its offset in any record. The caller's array needs room for at
    // least four ranges, the most a row adds.
    int n = 0;
    CS probe;
    auto add = [&](FieldRange r) { out[n++] = r; };
    auto addAt = [&](const void* field, uint16_t size) {
        if (field)
            add({uint16_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(&probe)), size});
    };
    // Ids 74, 100 and 101 do have a field in lengthField, but copying them takes more than that
    // field and its flags, so they must go on to the switch.
    if (id != 52 && id != 71 && id != 74 && id != 93 && id != 100 && id != 101)
        if (float* f = lengthField(probe, id)) {
            addAt(f, 4);
            addAt(percentFlag(probe, id), 1);
            addAt(insetSetFlag(probe, id), 1);
            return n;
        }
    if (const uint32_t* c = colorField(probe, id)) {
        addAt(c, 4);
        return n;
    }
    if (const uint32_t* k = keywordField(probe, id)) {
        addAt(k, 4);
        return n;
    }
    switch (id) {
    case 12:
        add(QV_FIELD(rowGap)), add(QV_FIELD(rowGapSet));
        break;
    case 13:
        add(QV_FIELD(columnGap)), add(QV_FIELD(columnGapSet));
        break;
    case 22:
    case 23:
    case 24:
    case 25:
        add({uint16_t(offsetof(CS, borderTopStyle) + (id - 22)), 1});
        break;
    case 41:
        add(QV_FIELD(backgroundImage));
        break;
    case 43:
        // Takes both axes, although applying id 43 with a length writes just the horizontal one.
        // Resetting the property therefore also undoes what id 44 stored.
        add(QV_FIELD(backgroundSizeMode)), add(QV_FIELDS(backgroundSizeX, backgroundSizeY));
        add(QV_FIELDS(backgroundSizeXIsPercent, backgroundSizeYIsPercent));
        break;
    case 44:
        add(QV_FIELD(backgroundSizeY)), add(QV_FIELD(backgroundSizeYIsPercent));
        break;
    case 47:
        // The pointer and the count must travel together, or a reader would walk the wrong number
        // of entries. The array itself is shared, not duplicated, so it has to outlive both
        // records.
        add(QV_FIELD(backgroundLayers)), add(QV_FIELD(backgroundLayerCount));
        break;
    case 48:
        add(QV_FIELD(backgroundBlendModes));
        break;
    case 49:
        add(QV_FIELD(gradientStops)), add(QV_FIELD(gradientStopCount));
        // The second range spans the four bytes from gradientKind to gradientRepeating and so
        // includes hasGradient and gradientEllipse.
        add(QV_FIELDS(gradientAngle, gradientSizeY)), add(QV_FIELDS(gradientKind, gradientRepeating));
        break;
    case 50:
        add(QV_FIELD(color)), add(QV_FIELD(colorSet));
        break;
    case 51:
        add(QV_FIELD(fontFamily));
        break;
    case 56:
        add(QV_FIELD(fontFeatures)), add(QV_FIELD(fontFeatureCount));
        break;
    case 57:
        add(QV_FIELD(textAlign));
        break;
    case 59:
        add(QV_FIELD(letterSpacing)), add(QV_FIELD(letterSpacingSet));
        break;
    case 60:
        add(QV_FIELD(wordSpacing)), add(QV_FIELD(wordSpacingSet));
        break;
    case 61:
        add(QV_FIELD(lineHeight)), add(QV_FIELD(lineHeightSet));
        break;
    case 62:
        add(QV_FIELD(textTransform)), add(QV_FIELD(textTransformSet));
        break;
    case 63:
        add(QV_FIELD(textShadows)), add(QV_FIELD(textShadowCount)), add(QV_FIELD(textShadowSet));
        break;
    case 64:
        add(QV_FIELDS(backgroundPositionX, backgroundPositionY));
        add(QV_FIELDS(backgroundPositionXIsPercent, backgroundPositionYIsPercent));
        break;
    case 71:
        add(QV_FIELD(opacity));
        break;
    case 72:
    case 73:
        // Both ids copy the same set, since the code point and the attribute are alternatives that
        // share hasContent.
        add(QV_FIELDS(contentCodepoint, contentAttr)), add(QV_FIELD(hasContent));
        break;
    case 74:
        // Copying id 74 moves the whole transform, while applying a number to it writes rotate
        // alone. Translation and scale form one range and skew another, because transformOriginX
        // and transformOriginY lie between them and must not be copied.
        add(QV_FIELD(rotate)), add(QV_FIELDS(translateX, scaleY)), add(QV_FIELDS(skewX, skewY));
        add(QV_FIELDS(translateXIsPercent, translateYIsPercent));
        break;
    case 77:
        add(QV_FIELD(iconColor)), add(QV_FIELD(iconColorSet));
        break;
    case 81:
        add(QV_FIELD(scrollFadeColor)), add(QV_FIELD(scrollFadeColorSet));
        break;
    case 91:
        add(QV_FIELD(filterFunctions)), add(QV_FIELD(filterFunctionCount));
        break;
    case 92:
        add(QV_FIELD(dropShadows)), add(QV_FIELD(dropShadowCount));
        break;
    case 93:
        add(QV_FIELD(backdropBlur));
        break;
    case 94:
        add(QV_FIELD(willChange));
        break;
    case 100:
        // prefWidth is included because applyLength writes it together with width; a reset that
        // left it out would keep the old preferred size.
        add(QV_FIELD(width)), add(QV_FIELD(widthIsPercent)), add(QV_FIELD(prefWidth));
        break;
    case 101:
        add(QV_FIELD(height)), add(QV_FIELD(heightIsPercent)), add(QV_FIELD(prefHeight));
        break;
    case 103:
        add(QV_FIELD(zIndex));
        break;
    case 110:
        add(QV_FIELD(boxShadows)), add(QV_FIELD(boxShadowCount));
        break;
    case 111:
        add(QV_FIELD(borderImage));
        break;
    default:
        break;
    }
    return n;
}

// Font sub-fields of "fontBits" copied by ids 52 to 55.
uint32_t fontMaskOf(uint8_t id) {
    // 0 means the id does not live in fontBits, and copyProperty then goes on to the other kinds
    // of field.
    switch (id) {
    case 52:
        return jx::FontDescription::kSizeMask;
    case 53:
        return jx::FontDescription::kWeightMask;
    case 54:
        return jx::FontDescription::kStyleMask;
    case 55:
        return jx::FontDescription::kStretchMask;
    default:
        return 0;
    }
}

} // namespace

void ComputedStyle::copyProperty(uint8_t id, const ComputedStyle& source) {
    if (const uint32_t mask = fontMaskOf(id)) {
        setFontBits(*this, mask, source.fontBits);
        return;
    }
    // The decoration line and style share one word, so a byte range would copy both. The masks
    // move one and leave the other.
    if (id == 67 || id == 68) {
        const uint32_t mask = id == 67 ? 0xFu : 0x70u;
        textDecoration = (textDecoration & ~mask) | (source.textDecoration & mask);
        return;
    }
    // Six slots leave room above the four ranges that the longest rows of fieldsOf fill. An id
    // without ranges copies nothing.
    FieldRange ranges[6];
    const int n = fieldsOf(id, ranges);
    for (int i = 0; i < n; ++i) copyRange(*this, source, ranges[i]);
}

bool ComputedStyle::equals(const ComputedStyle& other) const {
    // Comparing bytes is strict: 0 and -0 count as different, and lists are equal only when they
    // are the same array, not when their entries match. It depends on the value part having no
    // padding, whose bytes could differ between otherwise equal records.
    return std::memcmp(this, &other, kComputedStyleValueBytes) == 0;
}

} // namespace qv::css
