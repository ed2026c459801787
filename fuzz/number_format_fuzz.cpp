// Number-field format strings of any bytes (resource text and the property
// editors give them): a format the check accepts prints one int or one
// double into a 32-byte buffer without reading or writing past it, and
// the text always ends inside the buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/editors/number_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string format(reinterpret_cast<const char*>(data), size);
    char out[32];
    for (bool forDouble : {false, true}) {
        if (!qv::isNumberFormatValid(format.c_str(), forDouble)) continue;
        std::memset(out, 'x', sizeof out);
        const int32_t n = forDouble ? qv::formatNumberDouble(out, sizeof out, format.c_str(), 2, -1.25e300)
                                    : qv::formatNumberInt(out, sizeof out, format.c_str(), -2147483647 - 1);
        if (n < 0 || n > 31 || out[n] != 0) std::abort();
    }
    return 0;
}
