#pragma once
// FontDescription: the compact description of a wanted font, each part
// possibly unset. The 32-bit word packs
//   bits 0-4   weight code (0 unset, 1..11; 5 = CSS 400),
//   bits 5-6   style (0 unset, 1 normal, 3 italic),
//   bits 7-10  stretch (0 unset, 1..9; 5 normal),
//   bits 11-26 size in quarter units (0 unset, at most 16383.75),
//   bits 27-31 further flags, kept by every operation here;
// the family is a 16-bit index into the font registry's families, with
// 0xFFFF for unset and 0xFFFE for a name no registered family matches.
//
// The face key packs the word's bits 0-10 with (family id + 1) in bits 11-26,
// so an unset family reads 0 there.
#include <cstdint>

namespace jx {

class ImmutableString;

struct FontDescription {
    static constexpr uint16_t kFamilyUnset = 0xFFFF;
    static constexpr uint16_t kFamilyUnknown = 0xFFFE;

    static constexpr uint32_t kWeightMask = 0x1Fu;
    static constexpr uint32_t kStyleShift = 5, kStyleMask = 0x3u << kStyleShift;
    static constexpr uint32_t kStretchShift = 7, kStretchMask = 0xFu << kStretchShift;
    static constexpr uint32_t kSizeShift = 11, kSizeMask = 0xFFFFu << kSizeShift;
    static constexpr uint32_t kFaceBitsMask = 0x7FFu; // weight, style, stretch
    static constexpr uint32_t kFlagsMask = 0xF8000000u;

    static constexpr uint32_t kDefaultWeightCode = 5;
    static constexpr uint32_t kStyleNormal = 1;
    static constexpr uint32_t kStyleItalic = 3;
    static constexpr uint32_t kDefaultStretch = 5;
    static constexpr double kMaxSize = 16383.75;

    uint32_t word = 0;
    uint16_t familyId = kFamilyUnset;
    uint16_t spare = 0;

    // CSS weight of a weight code; 0 outside 1..11.
    static int weightOfCode(int code);
    // Weight code of a CSS weight (nearest band); 0 for weights of 0 or less.
    static int codeOfWeight(int weight);

    uint32_t weightCode() const { return word & kWeightMask; }
    uint32_t style() const { return (word & kStyleMask) >> kStyleShift; }
    uint32_t stretch() const { return (word & kStretchMask) >> kStretchShift; }
    uint32_t sizeQuarters() const { return (word & kSizeMask) >> kSizeShift; }
    double size() const { return sizeQuarters() * 0.25; }
    bool hasFamily() const { return familyId != kFamilyUnset; }
    // Word 0 and no family: nothing at all is asked for.
    bool isUnset() const { return word == 0 && familyId == kFamilyUnset; }

    void setWeightCode(uint32_t code) { word = (word & ~kWeightMask) | (code & kWeightMask); }
    void setStyle(uint32_t s) { word = (word & ~kStyleMask) | ((s << kStyleShift) & kStyleMask); }
    void setStretch(uint32_t s) { word = (word & ~kStretchMask) | ((s << kStretchShift) & kStretchMask); }
    void setSizeQuarters(uint32_t q) { word = (word & ~kSizeMask) | ((q << kSizeShift) & kSizeMask); }
    // Clamped to 0 .. 16383.75 and stored as whole quarter units (truncated);
    // a NaN size is stored as unset.
    void setSize(double size);

    // The face key: weight, style and stretch bits with (family id + 1) in bits 11-26.
    uint32_t key() const;
    // Takes family, weight, style and stretch from a face key; size and flags stay.
    void setFromPacked(uint32_t faceKey);
    // Size, weight, style and stretch are all set (the family does not count).
    bool isComplete() const;
    // Unset weight -> 5 (400), unset style -> 1, unset stretch -> 5; size unchanged.
    void fillDefaults();
    void fillStyleDefaults() { fillDefaults(); }

    // The operations below ask the process's font registry.
    // Takes every unset part from other, then a still unset family or size
    // from the registry's default font, then fills the style defaults.
    void inheritUnset(const FontDescription& other);
    // Family and size from the registry's default font when unset, then the
    // style defaults.
    void fillFromDefaultFont();
    // The registry's name of the family; empty for an unset or unknown family.
    ImmutableString familyName() const;
    // A single registered name is looked up directly; a list (or an unknown
    // name) is resolved as a CSS family list, generic names included.
    void setFamilies(const ImmutableString& families);
    void setFamiliesFromCString(const char* families);

    friend bool operator==(const FontDescription& a, const FontDescription& b) {
        return a.word == b.word && a.familyId == b.familyId;
    }
};

// A font held as its face key alone: the family is set from text as a
// description's is, and (family id + 1) goes into bits 11-26 while the
// style bits 0-10 and the flag bits 27-31 stay.
struct FontSpec {
    uint32_t key = 0;

    uint16_t familyId() const { return uint16_t((key >> FontDescription::kSizeShift) - 1); }
    void setFamilies(const ImmutableString& families);
};

} // namespace jx
