#pragma once
// The pointer's aim at an open submenu: while it moves from the submenu's
// row towards the submenu, the rows it crosses on the way neither close
// the submenu nor open their own.
#include "ui/core/widget_types.h"

namespace qv {

// Whether p lies in the triangle from apex to the ends of the submenu's
// near edge (edgeTop and edgeBottom share an x), widened by slack pixels
// all round so that a move along one of its sides still counts.
bool insideAimTriangle(WidgetPoint apex, WidgetPoint edgeTop, WidgetPoint edgeBottom, WidgetPoint p,
                       int32_t slack);

} // namespace qv
