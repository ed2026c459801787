// The font description operations that need the process's font registry.
#include "base/font_description.h"
#include "base/font_registry.h"
#include "base/immutable_string.h"

namespace jx {

namespace {
void takeDefaultFamilyAndSize(FontDescription& d, const FontDescription& def) {
    if (d.familyId == FontDescription::kFamilyUnset) d.familyId = def.familyId;
    if (d.sizeQuarters() == 0) d.setSizeQuarters(def.sizeQuarters());
}
} // namespace

void FontDescription::inheritUnset(const FontDescription& other) {
    if (familyId == kFamilyUnset) familyId = other.familyId;
    if (sizeQuarters() == 0) setSizeQuarters(other.sizeQuarters());
    if (weightCode() == 0) setWeightCode(other.weightCode());
    if (style() == 0) setStyle(other.style());
    if (stretch() == 0) setStretch(other.stretch());
    takeDefaultFamilyAndSize(*this, qv::processFontRegistry().defaultFont());
    fillDefaults();
}

void FontDescription::fillFromDefaultFont() {
    takeDefaultFamilyAndSize(*this, qv::processFontRegistry().defaultFont());
    fillDefaults();
}

ImmutableString FontDescription::familyName() const {
    if (familyId >= kFamilyUnknown) return {};
    return qv::processFontRegistry().familyNameOf(familyId);
}

void FontDescription::setFamilies(const ImmutableString& families) {
    qv::FontRegistry& registry = qv::processFontRegistry();
    if (families.empty() || families.find(",") < 0) {
        uint16_t id = registry.familyIdOf(families.view());
        if (id < kFamilyUnknown) {
            familyId = id;
            return;
        }
        if (families.empty()) {
            // findFamily of the empty text is the unknown family.
            familyId = kFamilyUnknown;
            return;
        }
    }
    familyId = registry.findFamily(families.view());
}

void FontDescription::setFamiliesFromCString(const char* families) {
    setFamilies(ImmutableString(families));
}

void FontSpec::setFamilies(const ImmutableString& families) {
    FontDescription d;
    d.setFamilies(families);
    const uint32_t bits = (uint32_t(uint16_t(d.familyId + 1)) << FontDescription::kSizeShift);
    key = (key & ~FontDescription::kSizeMask) | bits;
}

} // namespace jx
