// Numbers typed into a spin box, any bytes: the reading equals a 64-bit
// reference over the same rules (spaces, a sign, digits up to the first
// other character), saturated to 32 bits.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "ui/widgets/spin_box.h"

namespace {

int32_t reference(const std::string& t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    int64_t n = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        if ((n = n * 10 + (t[i] - '0')) > 3000000000LL) n = 3000000000LL;
    const int64_t v = negative ? -n : n;
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (qv::QVSpinBox::parseNumber(jx::StringView(text.data(), text.size())) != reference(text)) std::abort();
    return 0;
}
