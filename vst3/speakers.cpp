#include "vst3/speakers.h"

#include <bit>

#include "audio/channel_layout.h"
#include "vst3/abi/processing.h"

namespace qva {

namespace {

using namespace vst3::speaker;

struct LayoutSpeakers {
    uint8_t count;
    uint64_t order[16];
    uint64_t variant[16]; // all zero when the layout has no variant order
};

constexpr uint64_t kAcn[16] = {acn(0), acn(1), acn(2),  acn(3),  acn(4),  acn(5),  acn(6),  acn(7),
                               acn(8), acn(9), acn(10), acn(11), acn(12), acn(13), acn(14), acn(15)};

const LayoutSpeakers kLayouts[18] = {
    {0, {}, {}},
    {0, {}, {}}, // discrete: bit i for channel i
    {1, {kM}, {}},
    {2, {kL, kR}, {}},
    {3, {kL, kR, kC}, {}},
    {4, {kL, kR, kLs, kRs}, {}},
    {5, {kL, kR, kC, kLs, kRs}, {}},
    {6, {kL, kR, kC, kLfe, kLs, kRs}, {}},
    {7, {kL, kR, kC, kSl, kSr, kLs, kRs}, {}},
    {8, {kL, kR, kC, kLfe, kSl, kSr, kLs, kRs}, {}},
    {8, {kL, kR, kC, kLfe, kLs, kRs, kTsl, kTsr}, {kL, kR, kC, kLfe, kLs, kRs, kTfl, kTfr}},
    {10, {kL, kR, kC, kLfe, kLs, kRs, kTfl, kTfr, kTrl, kTrr}, {}},
    {10,
     {kL, kR, kC, kLfe, kSl, kSr, kLs, kRs, kTsl, kTsr},
     {kL, kR, kC, kLfe, kSl, kSr, kLs, kRs, kTfl, kTfr}},
    {12, {kL, kR, kC, kLfe, kSl, kSr, kLs, kRs, kTfl, kTfr, kTrl, kTrr}, {}},
    {16, {kL, kR, kC, kLfe, kSl, kSr, kLs, kRs, kLw, kRw, kTfl, kTfr, kTsl, kTsr, kTrl, kTrr}, {}},
    {4, {kAcn[0], kAcn[1], kAcn[2], kAcn[3]}, {}},
    {9, {kAcn[0], kAcn[1], kAcn[2], kAcn[3], kAcn[4], kAcn[5], kAcn[6], kAcn[7], kAcn[8]}, {}},
    {16,
     {kAcn[0], kAcn[1], kAcn[2], kAcn[3], kAcn[4], kAcn[5], kAcn[6], kAcn[7], kAcn[8], kAcn[9], kAcn[10],
      kAcn[11], kAcn[12], kAcn[13], kAcn[14], kAcn[15]},
     {}},
};

const LayoutSpeakers& layout(uint8_t code) {
    return kLayouts[code <= 17 ? code : 0];
}

} // namespace

bool layoutHasVariant(uint8_t code) {
    return layout(code).variant[0] != 0;
}

uint64_t speakerArrangementFor(uint8_t code, uint32_t count, bool variant) {
    if (code == 1) {
        const uint32_t n = count < 64 ? count : 64;
        return n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
    }
    const LayoutSpeakers& l = layout(code);
    const uint64_t* bits = variant && layoutHasVariant(code) ? l.variant : l.order;
    uint64_t a = 0;
    for (uint32_t i = 0; i < l.count; ++i) a |= bits[i];
    return a;
}

uint64_t speakerArrangementForCount(uint32_t count) {
    const uint8_t code = busLayoutCode(count);
    return speakerArrangementFor(code, count, false);
}

bool matchesArrangement(uint64_t arrangement, uint8_t code, uint32_t count, bool& variant) {
    variant = false;
    if (arrangement == speakerArrangementFor(code, count, false)) return true;
    if (layoutHasVariant(code) && arrangement == speakerArrangementFor(code, count, true)) {
        variant = true;
        return true;
    }
    return false;
}

void channelOrderFor(uint8_t code, uint32_t count, bool variant, uint8_t* map) {
    for (uint32_t i = 0; i < 16; ++i) map[i] = static_cast<uint8_t>(i);
    if (code == 1 || code > 17) return;
    const LayoutSpeakers& l = layout(code);
    const uint64_t* bits = variant && layoutHasVariant(code) ? l.variant : l.order;
    const uint64_t arrangement = speakerArrangementFor(code, count, variant);
    for (uint32_t i = 0; i < l.count && i < 16; ++i)
        map[i] = static_cast<uint8_t>(std::popcount(arrangement & (bits[i] - 1)));
}

} // namespace qva
