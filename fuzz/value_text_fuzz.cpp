// Value texts of any bytes, as a user types them for a parameter: reading
// gives a value inside the row's range or fails, for every row of the
// instrument; and every row's formatter writes a terminated text within any
// buffer for any value, NaN and infinities included.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/instrument_parameters.h"
#include "tools/ostrel_render/value_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > 256) return 0;
    float value;
    std::memcpy(&value, data, 4);
    const size_t bufferSize = 1 + data[4] % 48;
    const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
    const qva::ParameterRow* rows = ostrel::parameterTable();
    for (uint32_t i = 0; i < ostrel::kParameterCount; ++i) {
        const qva::ParameterRow& row = rows[i];
        float plain = 0.0f;
        if (ostrel_render::readRowValue(row, text, plain) && !(plain >= row.minimum && plain <= row.maximum))
            std::abort();
        if (row.textToValue != nullptr) row.textToValue(text.c_str(), &plain);
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        row.valueText(value, buffer, bufferSize);
        if (std::memchr(buffer, '\0', bufferSize) == nullptr || buffer[bufferSize] != 'x') std::abort();
    }
    return 0;
}
