#pragma once
// QVBoxLayout's class table: the widget base properties followed by the
// box's own settings, spacing first.
#include "ui/properties/property_base.h"

namespace qv {

// Built on first use (a call from inside the fill gets the partly filled table).
PropertyTable* boxLayoutPropertyTable();
// Makes QVBoxLayout::getProperties answer boxLayoutPropertyTable (through
// installPropertyTables at start-up).
void installBoxLayoutPropertyTable();

} // namespace qv
