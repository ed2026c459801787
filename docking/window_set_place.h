#pragma once
// Before the docks are rebuilt from a merged set: the floating windows of
// the live arrangement are carried over to the target's floating windows
// of their type, the nearest first, and every window node is given a
// window within the instance limits, real windows moving where a limit
// requires and placeholders standing in their old places.
#include <cstdint>

#include "docking/window_set.h"

namespace qv {

class WindowManager;

// Merges current (its floating windows set aside) with target into result
// (twin windows not kept), adds the target's floating windows as new and
// the live ones that none of them took as removed, then places the
// windows: a window moves only where an instance limit makes it.
void mergeAndPlace(WindowManager& manager, WindowSet& current, const WindowSet& target, WindowSet& result);

// One matching pass over the result's floating Window nodes without a
// window: pass 0 those in their own viewport, 1 the others, 2 all. Each
// takes the window of the held node of its type whose centre is nearest,
// and that node leaves current.
void matchFloatingWindows(WindowSet& result, WindowSet& current, uint16_t holding, int32_t pass);

// Gives unfilled window nodes the windows of removed nodes where a type's
// instance limit or the manager's pool of instances requires, leaving
// placeholders behind, and deletes the smallest removed windows when the
// pool would still overflow.
void placeWindows(WindowManager& manager, WindowSet& result);

} // namespace qv
