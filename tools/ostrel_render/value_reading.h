#pragma once
// Reading a parameter's value as the user gives it: the plain value as a bare
// number, or the row's own value text ("-6.0 dB", "+2 st", "440 Hz", "SAW").
//
// Stepped rows read their texts through the row's text-to-value function.
// Continuous rows have none, so their texts are read back through the row's
// formatter: the number and unit of the text are matched against the texts
// the formatter prints across the row's range, and the value is the middle
// of the positions that print the same number (or the range's end when that
// prints it).

#include <cstdint>
#include <string>

#include "audio/plugin_descriptor.h"

namespace ostrel_render {

// The row's text for a plain value, through its formatter ("%g" without one).
std::string formatRowValue(const qva::ParameterRow& row, float plain);

// The plain value of `text` for `row`: true with `plain` inside the row's
// range, false when the text is neither a number in range nor a value text
// of the row.
bool readRowValue(const qva::ParameterRow& row, const std::string& text, float& plain);

// What a row accepts, in words, for error messages and the usage text:
// "0..1 or a value text such as \"-6.0 dB\"", "0..4 or one of 32', 16', ...".
std::string describeAcceptedValues(const qva::ParameterRow& row);

} // namespace ostrel_render
