#pragma once
// The class tables of the button family, built on first use.
#include "ui/properties/property_base.h"

namespace qv {

PropertyTable* buttonPropertyTable();
PropertyTable* linkButtonPropertyTable();
// The toggle button's table; check marks report it (a bare toggle button
// reports the widget table).
PropertyTable* toggleButtonPropertyTable();
PropertyTable* labeledControlPropertyTable();

} // namespace qv
