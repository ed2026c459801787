#pragma once
// The program's side of the GUI automation driver: answers its questions
// over the process environment and the calling thread's UI context.
// installFrameworkLibraries installs it; GUIDriver::createIfRequested, called
// from an application's start hook, then finds it.
namespace qv {

void installGUIDriverHost();
// Ends the driver (removing its registry record) when it runs and the
// calling UI context is the last one: the application's stop hook calls
// it, before ProcessEnv::shutdown. A UI context started later starts the
// driver again (GUIDriver::createIfRequested).
void stopGUIDriver();

} // namespace qv
