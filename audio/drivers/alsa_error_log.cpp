#include "audio/drivers/alsa_error_log.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "base/logger.h"
#include "base/process_services.h"

namespace qva {

namespace {

// A thread without a log of its own (the stream thread among them) has the
// process logger, which writes nothing: nothing is formatted for it.
void logAlsaError(const char* file, int line, const char* function, int err, const char* format, ...) {
    jx::Logger& log = qv::threadLogger();
    if (log.level() == jx::kLogNever || log.level() > jx::kLogDebug) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    log.log(jx::kLogDebug, "ALSA: %s:%d (%s) %s%s%s", file ? file : "?", line, function ? function : "?",
            text, err ? ": " : "", err ? snd_strerror(err) : "");
}

} // namespace

void routeAlsaErrorsToLog() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&logAlsaError); });
}

} // namespace qva
