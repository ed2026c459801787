#include "ui/css/css_tables.h"

#include <algorithm>
#include <array>

namespace qv::css {

namespace {

struct NameId {
    std::string_view name;
    uint8_t id;
};

constexpr NameId kProperties[] = {
    {"padding-top", 0},
    {"padding-right", 1},
    {"padding-bottom", 2},
    {"padding-left", 3},
    {"margin-top", 4},
    {"margin-right", 5},
    {"margin-bottom", 6},
    {"margin-left", 7},
    {"min-width", 8},
    {"min-height", 9},
    {"max-width", 10},
    {"max-height", 11},
    {"row-gap", 12},
    {"column-gap", 13},
    {"border-top-width", 14},
    {"border-right-width", 15},
    {"border-bottom-width", 16},
    {"border-left-width", 17},
    {"border-top-color", 18},
    {"border-right-color", 19},
    {"border-bottom-color", 20},
    {"border-left-color", 21},
    {"border-top-style", 22},
    {"border-right-style", 23},
    {"border-bottom-style", 24},
    {"border-left-style", 25},
    {"border-top-left-radius", 26},
    {"border-top-right-radius", 27},
    {"border-bottom-right-radius", 28},
    {"border-bottom-left-radius", 29},
    {"outline-width", 30},
    {"outline-color", 31},
    {"outline-style", 32},
    {"outline-offset", 33},
    {"column-rule-width", 34},
    {"column-rule-color", 35},
    {"column-rule-style", 36},
    {"row-rule-width", 37},
    {"row-rule-color", 38},
    {"row-rule-style", 39},
    {"background-color", 40},
    {"background-image", 41},
    {"background-repeat", 42},
    {"background-size", 43},
    {"caret-color", 79},
    {"background-clip", 45},
    {"background-blend-mode", 48},
    {"background-origin", 46},
    {"color", 50},
    {"font-family", 51},
    {"font-size", 52},
    {"font-weight", 53},
    {"font-stretch", 55},
    {"font-feature-settings", 56},
    {"font-variant", 56},
    {"font-variant-caps", 56},
    {"font-variant-ligatures", 56},
    {"font-variant-numeric", 56},
    {"font-variant-position", 56},
    {"font-variant-east-asian", 56},
    {"font-variant-alternates", 56},
    {"font-variant-emoji", 56},
    {"font-style", 54},
    {"text-align", 57},
    {"text-indent", 58},
    {"letter-spacing", 59},
    {"word-spacing", 60},
    {"line-height", 61},
    {"text-transform", 62},
    {"text-shadow", 63},
    {"box-shadow", 110},
    {"background-position", 64},
    {"background-position-x", 65},
    {"background-position-y", 66},
    {"text-decoration-line", 67},
    {"text-decoration-style", 68},
    {"text-decoration-color", 69},
    {"text-decoration-thickness", 70},
    {"opacity", 71},
    {"content", 72},
    {"transform", 74},
    {"filter", 90},
    {"backdrop-filter", 93},
    {"will-change", 94},
    {"pref-width", 75},
    {"pref-height", 76},
    {"--pref-width", 75},
    {"--pref-height", 76},
    {"icon-color", 77},
    {"--icon-color", 77},
    {"placeholder-color", 78},
    {"--placeholder-color", 78},
    {"scroll-fade-size", 80},
    {"--scroll-fade-size", 80},
    {"scroll-fade-color", 81},
    {"--scroll-fade-color", 81},
    {"all", 104},
    {"box-sizing", 105},
    {"position", 95},
    {"top", 96},
    {"left", 97},
    {"right", 98},
    {"bottom", 99},
    {"width", 100},
    {"height", 101},
    {"overflow", 102},
    {"z-index", 103},
};
static_assert(std::size(kProperties) == 107);

constexpr NameId kInternalNames[] = {
    {"transition-property", 106},
    {"transition-duration", 107},
    {"transition-timing-function", 108},
    {"transition-delay", 109},
    {"animation-name", 112},
    {"animation-duration", 113},
    {"animation-timing-function", 114},
    {"animation-delay", 115},
    {"animation-iteration-count", 116},
    {"animation-direction", 117},
    {"animation-fill-mode", 118},
    {"animation-play-state", 119},
    {"border-image", 111},
    {"-qv-background-size-y", 44},
    {"-qv-background-extra-layers", 47},
    {"-qv-background-gradient", 49},
    {"-qv-content-attr", 73},
    {"-qv-filter-functions", 91},
    {"-qv-filter-drop-shadow", 92},
    {"-qv-transform-translate-x", 82},
    {"-qv-transform-translate-y", 83},
    {"-qv-transform-scale-x", 84},
    {"-qv-transform-scale-y", 85},
    {"-qv-transform-skew-x", 88},
    {"-qv-transform-skew-y", 89},
    {"-qv-transform-origin-x", 86},
    {"-qv-transform-origin-y", 87},
};
static_assert(std::size(kInternalNames) == 27);

constexpr KeywordRow kKeywords[] = {
    {"inherit", kKeywordKindInherit, 0},
    {"transparent", kKeywordKindTransparent, 0},
    {"thin", kKeywordKindLineWidth, 1},
    {"medium", kKeywordKindLineWidth, 3},
    {"thick", kKeywordKindLineWidth, 5},
    {"none", 0, 0},
    {"auto", 0, 1},
    {"solid", 0, 2},
    {"dashed", 0, 3},
    {"dotted", 0, 4},
    {"left", 0, 5},
    {"center", 0, 6},
    {"right", 0, 7},
    {"normal", 0, 8},
    {"bold", 0, 9},
    {"italic", 0, 10},
    {"underline", 0, 11},
    {"overline", 0, 18},
    {"line-through", 0, 19},
    {"double", 0, 20},
    {"zigzag", 0, 21},
    {"stretch", 0, 22},
    {"repeat", 0, 23},
    {"repeat-x", 0, 24},
    {"repeat-y", 0, 25},
    {"no-repeat", 0, 26},
    {"currentcolor", 0, 27},
    {"content-box", 0, 28},
    {"border-box", 0, 29},
    {"padding-box", 0, 45},
    {"initial", 0, 30},
    {"unset", 0, 31},
    {"static", 0, 32},
    {"relative", 0, 33},
    {"absolute", 0, 34},
    {"fixed", 0, 35},
    {"hidden", 0, 36},
    {"visible", 0, 37},
    {"groove", 0, 41},
    {"ridge", 0, 42},
    {"inset", 0, 43},
    {"outset", 0, 44},
    {"cover", 0, 46},
    {"contain", 0, 47},
    {"uppercase", 0, 38},
    {"lowercase", 0, 39},
    {"capitalize", 0, 40},
};
static_assert(std::size(kKeywords) == 47);

struct PseudoRow {
    std::string_view name;
    uint32_t bit;
};
constexpr PseudoRow kPseudoClasses[] = {
    {"hover", 0x1},
    {"active", 0x2},
    {"focus", 0x4},
    {"focus-visible", 0x8},
    {"focus-within", 0x10},
    {"disabled", 0x20},
    {"checked", 0x40},
    {"selected", 0x80},
    {"first-child", 0x100},
    {"last-child", 0x200},
    {"only-child", 0x400},
    {"empty", 0x800},
    {"indeterminate", 0x8000},
    {"link", 0x10000},
    {"visited", 0x20000},
    {"root", 0x40000},
};
static_assert(std::size(kPseudoClasses) == 16);

constexpr ShorthandRow kShorthands[] = {
    {"border-radius", 4, {26, 27, 28, 29}},
    {"border-color", 4, {18, 19, 20, 21}},
    {"border-width", 4, {14, 15, 16, 17}},
    {"border", 8, {18, 19, 20, 21, 14, 15, 16, 17}},
    {"padding", 4, {0, 1, 2, 3}},
    {"margin", 4, {4, 5, 6, 7}},
    {"outline", 3, {31, 30, 33}},
    {"background-position", 2, {65, 66}},
    {"gap", 2, {12, 13}},
};

struct ColorRow {
    std::string_view name;
    uint32_t rgb; // 0xRRGGBB
};
constexpr ColorRow kNamedColors[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};
static_assert(std::size(kNamedColors) == 148);

// Row indexes of a table in byte order of the names, made at compile time.
template <auto& Table> constexpr auto sortedIndex() {
    std::array<uint8_t, std::size(Table)> index{};
    for (size_t i = 0; i < index.size(); ++i) index[i] = uint8_t(i);
    std::sort(index.begin(), index.end(), [](uint8_t a, uint8_t b) { return Table[a].name < Table[b].name; });
    return index;
}
constexpr auto kPropertyIndex = sortedIndex<kProperties>();
constexpr auto kKeywordIndex = sortedIndex<kKeywords>();
constexpr auto kColorIndex = sortedIndex<kNamedColors>();
static_assert(std::is_sorted(std::begin(kNamedColors), std::end(kNamedColors),
                             [](const ColorRow& a, const ColorRow& b) { return a.name < b.name; }));

// Binary search of a name-sorted index; the row index or -1.
template <auto& Table, auto& Index> int searchFolded(std::string_view name) {
    size_t lo = 0, hi = Index.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int c = compareFolded(name, Table[Index[mid]].name);
        if (c == 0) return Index[mid];
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

} // namespace

int compareFolded(std::string_view text, std::string_view lowerName) {
    const size_t n = std::min(text.size(), lowerName.size());
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = uint8_t(text[i]);
        if (c >= 'A' && c <= 'Z') c = uint8_t(c + 32);
        const uint8_t r = uint8_t(lowerName[i]);
        if (c != r) return c < r ? -1 : 1;
    }
    return text.size() == lowerName.size() ? 0 : text.size() < lowerName.size() ? -1 : 1;
}

uint8_t lookupPropertyId(std::string_view name) {
    const int row = searchFolded<kProperties, kPropertyIndex>(name);
    return row < 0 ? kUnknownProperty : kProperties[row].id;
}

std::string_view propertyName(uint8_t id) {
    for (const NameId& r : kProperties)
        if (r.id == id) return r.name;
    for (const NameId& r : kInternalNames)
        if (r.id == id) return r.name;
    return {};
}

const KeywordRow* findKeyword(std::string_view name) {
    const int row = searchFolded<kKeywords, kKeywordIndex>(name);
    return row < 0 ? nullptr : &kKeywords[row];
}

uint32_t findPseudoClass(std::string_view name) {
    for (const PseudoRow& r : kPseudoClasses)
        if (compareFolded(name, r.name) == 0) return r.bit;
    return 0;
}

std::string_view pseudoClassName(uint32_t bit) {
    for (const PseudoRow& r : kPseudoClasses)
        if (r.bit == bit) return r.name;
    return {};
}

const ShorthandRow* findShorthand(std::string_view name) {
    for (const ShorthandRow& r : kShorthands)
        if (compareFolded(name, r.name) == 0) return &r;
    return nullptr;
}

bool findNamedColor(std::string_view name, uint32_t& packed) {
    const int row = searchFolded<kNamedColors, kColorIndex>(name);
    if (row < 0) return false;
    const uint32_t rgb = kNamedColors[row].rgb;
    packed = (rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | 0xFF000000u;
    return true;
}

} // namespace qv::css
