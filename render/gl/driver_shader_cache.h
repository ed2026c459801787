#pragma once
// The GL driver's own shader cache on disk. Mesa maps a fixed-size index
// file in the user's cache folder and fills it through the mapping: on a
// disk that cannot take the file the first write into the mapping ends the
// process with SIGBUS. Before the first display opens, the folder is tried
// with a file of that size; when it cannot take it, the driver's disk cache
// is switched off (its environment switches, read when a display opens)
// and the reason is told once. The program runs on without that cache.
#include <functional>
#include <string>

namespace qv::gl {

struct DriverShaderCacheCheck {
    // The folder the driver would write its cache to (empty: none known).
    std::string folder;
    // The cache could not be kept there and was switched off.
    bool switchedOff = false;
    // The folder's disk is full (or the user's quota is).
    bool full = false;
    // The system's reason when switched off.
    std::string reason;
};

// Tries the folder the driver would use as the environment says now
// (under MESA_SHADER_CACHE_DIR, else XDG_CACHE_HOME, else HOME's .cache) and
// switches the driver's cache off when it cannot take the index file.
// Nothing is tried when the cache is off already or a complete index is
// there. No thread may read the environment meanwhile.
DriverShaderCacheCheck checkDriverShaderCache();

// checkDriverShaderCache once per process, before the first display;
// a cache switched off is reported once (one line naming the folder and
// the reason). Returns what the one check found.
const DriverShaderCacheCheck& prepareDriverShaderCache();

// The line the report gives, empty when nothing was switched off.
std::string driverShaderCacheNote(const DriverShaderCacheCheck& check);

// Who tells the user besides the report line (the program says it in its
// window). The listener takes the note of a cache switched off: at once
// when the check was made before it was set (on the setting thread), else
// when the check is made (on that thread, which may be the one opening
// the device ahead of the window): it must be safe on any thread. Each
// note goes to one listener once; an empty listener takes none.
using DriverShaderCacheListener = std::function<void(const std::string& note)>;
void setDriverShaderCacheListener(DriverShaderCacheListener listener);

// The report of a check as prepareDriverShaderCache gives it: the line
// when it switched the cache off, and the note to the listener (held for
// one set later when none is set).
void reportDriverShaderCache(const DriverShaderCacheCheck& check);

} // namespace qv::gl
