#pragma once
// The developer tools' part of the program's start: the overlays' hooks of
// the UI context (the frame counter, the render statistics window, the
// debug style sheet's release at shutdown) and the start-up batch of the
// developer tools' widget types. The
// keyboard hook is installed per UI context by
// installDebugWindowShortcuts.
namespace qv {

void installDeveloperTools();

} // namespace qv
