#pragma once
// The program's side of the GUI automation driver: answers its questions
// over the process environment and the calling thread's UI context.
// installFrameworkLibraries installs it; GUIDriver::createIfRequested, called
// from an application's start hook, then finds it.
namespace qv {

void installGUIDriverHost();
// Ends the driver (removing its registry record) when it runs: the program
// calls this when its last UI context stops, before ProcessEnv::shutdown.
void stopGUIDriver();

} // namespace qv
