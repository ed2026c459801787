/*
 * Passes once the widget header compiles and the test binary runs.
 */
#include <gtest/gtest.h>

#include "ui/core/widget.h"

TEST(WidgetSmoke, Builds) { SUCCEED(); }
