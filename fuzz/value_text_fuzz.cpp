// Parameter value texts of any bytes through every row's text-to-value
// function: a text is refused, or it gives a finite value; the text of a
// value reads back as a value too.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/instrument_parameters.h"
#include "audio/parameter_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const qva::ParameterRow* rows = ostrel::parameterTable();
    for (uint32_t i = 0; i < ostrel::kParameterCount; ++i) {
        if (rows[i].textToValue == nullptr) continue;
        float value = 0.25f;
        if (rows[i].textToValue(text.c_str(), &value)) {
            if (!std::isfinite(value)) std::abort();
            char shown[64];
            rows[i].valueText(value, shown, sizeof shown);
            float again = 0;
            if (rows[i].steps > 0 && !rows[i].textToValue(shown, &again)) std::abort();
        }
    }
    return 0;
}
