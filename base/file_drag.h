#pragma once
// Outgoing file drags: a widget hands a list of file paths, with itself as
// the drag's source, to the platform back end of the UI, which starts the
// drag out of the program (on X11 an XDND drag of a text/uri-list). The
// composition root installs the starter when its back end can drag; without
// one nothing is dragged. UI thread.
#include <vector>

#include "base/immutable_string.h"

namespace qv {

// source: the widget (QVWidget) the drag starts from, or null. True when
// the back end took the drag.
using FileDragStarter = bool (*)(void* user, const std::vector<jx::ImmutableString>& paths, void* source);

// Replaces the installed starter; null removes it.
void installFileDragStarter(FileDragStarter starter, void* user);
// Hands the paths on; false without a starter or paths, or when the back
// end refused.
bool startFileDrag(const std::vector<jx::ImmutableString>& paths, void* source);

} // namespace qv
