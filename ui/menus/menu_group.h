#pragma once
// Menu buttons of one group: the widgets with the same group id under the
// nearest group root (a menu bar), in tree order.
#include "ui/core/widget.h"

namespace qv {

// The nearest ancestor marked as a group root, else the tree's root.
QVWidget* groupRootOf(const QVWidget* widget);
// The next (or previous) shown widget of the widget's group within that
// root, by the widget core's group walks; past the end it wraps around when
// asked, else null.
QVWidget* neighbourInGroup(QVWidget* widget, bool forward, bool wrap);
// Both carry the same non-zero group id, are of one group by the widget
// core's rule and have the same group root.
bool inSameMenuGroup(const QVWidget* a, const QVWidget* b);

} // namespace qv
