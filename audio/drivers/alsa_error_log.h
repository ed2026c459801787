#pragma once
// ALSA's library reports its errors through one process-wide handler that
// prints "ALSA lib ..." lines on standard error: without a sound card a
// start printed sixteen of them before the program's own line. Once routed,
// they go to the calling thread's log at debug level instead, where the
// developer tools show them.
namespace qva {

// Installs the handler; any later call does nothing.
void routeAlsaErrorsToLog();

} // namespace qva
