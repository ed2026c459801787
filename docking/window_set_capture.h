#pragma once
// The live arrangement of a window manager's docks as a window set. When
// saving, windows in the middle of their closing fade are left out;
// before an apply they are kept, since their widgets are still there.
#include "docking/window_manager.h"
#include "docking/window_set.h"

namespace qv {

// Clears the set and fills it; without a desktop it stays a lone root.
void captureWindowSet(WindowManager& manager, WindowSet& set, bool forSaving);

} // namespace qv
