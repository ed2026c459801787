#pragma once
// The instrument's parameter row of a name, for the render tool's tests.
#include <gtest/gtest.h>

#include <string>

#include "audio/instrument/instrument_parameters.h"

inline const qva::ParameterRow& rowNamed(const std::string& name) {
    const qva::ParameterRow* rows = ostrel::parameterTable();
    for (uint32_t i = 0; i < ostrel::kParameterCount; ++i)
        if (name == rows[i].name) return rows[i];
    ADD_FAILURE() << "no parameter " << name;
    return rows[0];
}
