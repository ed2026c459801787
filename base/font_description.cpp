#include "base/font_description.h"

#include <cmath>

namespace jx {
namespace {

constexpr int kWeights[12] = {0, 100, 200, 300, 350, 400, 500, 600, 700, 800, 900, 950};
// Upper bound of each code's band; weights above the last bound get code 11.
constexpr int kBandTops[10] = {150, 250, 325, 375, 450, 550, 650, 750, 850, 925};

} // namespace

int FontDescription::weightOfCode(int code) {
    return code >= 1 && code <= 11 ? kWeights[code] : 0;
}

int FontDescription::codeOfWeight(int weight) {
    if (weight <= 0) return 0;
    for (int i = 0; i < 10; ++i)
        if (weight <= kBandTops[i]) return i + 1;
    return 11;
}

void FontDescription::setSize(double size) {
    if (!(size > 0.0)) {
        setSizeQuarters(0);
        return;
    }
    if (size > kMaxSize) size = kMaxSize;
    setSizeQuarters(uint32_t(size * 4.0));
}

uint32_t FontDescription::key() const {
    const uint32_t family = uint16_t(familyId + 1);
    return (word & kFaceBitsMask) | (family << kSizeShift);
}

void FontDescription::setFromPacked(uint32_t faceKey) {
    familyId = uint16_t(((faceKey >> kSizeShift) & 0xFFFFu) - 1u);
    word = (word & ~kFaceBitsMask) | (faceKey & kFaceBitsMask);
}

bool FontDescription::isComplete() const {
    return sizeQuarters() != 0 && weightCode() != 0 && style() != 0 && stretch() != 0;
}

void FontDescription::fillDefaults() {
    if (weightCode() == 0) setWeightCode(kDefaultWeightCode);
    if (style() == 0) setStyle(kStyleNormal);
    if (stretch() == 0) setStretch(kDefaultStretch);
}

} // namespace jx
