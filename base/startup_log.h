#pragma once
// The start-up log: where a program's time goes on the way to its first
// presented frame. Off unless a program turns it on (the standalone's
// "--log-startup"); then each mark prints one line to stderr with the wall
// time since the log was turned on, the calling thread's CPU time since its
// own previous mark (or since the thread began, for its first), and the
// phase that just ended. `startupLogDone` prints the calling thread's
// total and turns the log off, so later frames print nothing.
//
//   startup    3.1 ms wall  ui    1.9 ms cpu  renderer created
#include <cstdint>

namespace jx {

void enableStartupLog(bool on);
bool startupLogEnabled();
// One line for the phase that ends now (a no-op while the log is off).
void startupMark(const char* phase);
// The calling thread's CPU total and the end of the log.
void startupLogDone(const char* phase);

} // namespace jx
