#pragma once
// The name tables of style-sheet text: property names and ids, the
// internal property names, keywords, pseudo-classes, shorthands and the
// 148 CSS named colours. Lookups fold ASCII case.
#include <cstdint>
#include <string_view>

namespace qv::css {

constexpr uint8_t kUnknownProperty = 120;
constexpr uint8_t kPropertyCount = 120;

// The property id of a name, kUnknownProperty when it is none.
uint8_t lookupPropertyId(std::string_view name);
// The first name of an id in the property table, else in the internal
// table, else empty.
std::string_view propertyName(uint8_t id);

// Keyword kinds: plain (type 1), inherit (type 6), transparent (a colour),
// line widths (their width in px, read only where border widths are).
enum : uint8_t {
    kKeywordKindPlain = 0,
    kKeywordKindInherit = 1,
    kKeywordKindTransparent = 2,
    kKeywordKindLineWidth = 3
};
struct KeywordRow {
    std::string_view name;
    uint8_t kind;
    uint16_t id;
};
const KeywordRow* findKeyword(std::string_view name);

// The bit of a pseudo-class name, 0 when none.
uint32_t findPseudoClass(std::string_view name);
// The name of exactly one pseudo-class bit, else empty.
std::string_view pseudoClassName(uint32_t bit);

struct ShorthandRow {
    std::string_view name;
    uint8_t count;
    uint8_t ids[8];
};
const ShorthandRow* findShorthand(std::string_view name);

// A named colour (opaque, packed 0xAABBGGRR); false when the name is none.
bool findNamedColor(std::string_view name, uint32_t& packed);

// Byte order of an ASCII-folded text against a lower-case name: <0, 0, >0.
int compareFolded(std::string_view text, std::string_view lowerName);

} // namespace qv::css
