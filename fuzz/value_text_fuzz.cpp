// Value texts of any bytes, as a user types them for a parameter or a host
// sends them: every row's text-to-value function refuses the text or gives a
// finite value, and a stepped row's text of that value reads back; the
// render tool's reading gives a value inside the row's range or fails; and
// every row's formatter writes a terminated text within any buffer for any
// value, NaN and infinities included.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/instrument/instrument_parameters.h"
#include "audio/parameter_table.h"
#include "tools/ostrel_render/value_reading.h"

namespace {

void checkTextToValue(const qva::ParameterRow& row, const std::string& text) {
    if (row.textToValue == nullptr) return;
    float value = 0.25f;
    if (!row.textToValue(text.c_str(), &value)) return;
    if (!std::isfinite(value)) std::abort();
    char shown[64];
    row.valueText(value, shown, sizeof shown);
    float again = 0;
    if (row.steps > 0 && !row.textToValue(shown, &again)) std::abort();
}

void checkFormatter(const qva::ParameterRow& row, float value, size_t bufferSize) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    row.valueText(value, buffer, bufferSize);
    if (std::memchr(buffer, '\0', bufferSize) == nullptr || buffer[bufferSize] != 'x') std::abort();
}

} // namespace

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
        checkTextToValue(row, text);
        checkFormatter(row, value, bufferSize);
    }
    return 0;
}
