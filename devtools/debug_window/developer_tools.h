#pragma once
// The developer tools' part of the program's start: the overlays' hooks of
// the UI context (the frame counter, the render statistics window). The
// keyboard hook is installed per UI context by
// installDebugWindowShortcuts.
namespace qv {

void installDeveloperTools();

} // namespace qv
