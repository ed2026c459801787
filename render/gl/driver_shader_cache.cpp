#include "render/gl/driver_shader_cache.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/logger.h"

namespace qv::gl {

namespace {

// Mesa's index: a 64-bit size and 65536 keys of 20 bytes.
constexpr off_t kIndexBytes = off_t(8) + off_t(65536) * 20;

bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool isTrue(const char* name) {
    const char* v = std::getenv(name);
    return v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0 || std::strcmp(v, "yes") == 0);
}

// The driver's cache folder as Mesa finds it.
std::string cacheFolder() {
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"})
        if (isSet(name)) return std::string(std::getenv(name)) + "/mesa_shader_cache";
    if (isSet("XDG_CACHE_HOME")) return std::string(std::getenv("XDG_CACHE_HOME")) + "/mesa_shader_cache";
    std::string home = isSet("HOME") ? std::getenv("HOME") : "";
    if (home.empty())
        if (const passwd* p = getpwuid(getuid()); p && p->pw_dir) home = p->pw_dir;
    return home.empty() ? std::string() : home + "/.cache/mesa_shader_cache";
}

// Makes the folder and its parents as the driver would (0700); errno on
// failure.
int makeFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    struct stat s;
    if (stat(path.c_str(), &s) != 0) return errno;
    return S_ISDIR(s.st_mode) ? 0 : ENOTDIR;
}

// A complete index is there: the driver maps blocks the disk holds.
bool completeIndex(const std::string& folder) {
    struct stat s;
    if (stat((folder + "/index").c_str(), &s) != 0) return false;
    return S_ISREG(s.st_mode) && s.st_size == kIndexBytes && off_t(s.st_blocks) * 512 >= kIndexBytes;
}

// Whether the folder takes a file of the index's size (errno if not).
int takesIndex(const std::string& folder) {
    std::string path = folder + "/.kmo-probe-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return errno;
    int error = posix_fallocate(fd, 0, kIndexBytes);
    if (error == EOPNOTSUPP || error == EINVAL) error = 0; // no way to ask: assume it does
    if (::close(fd) != 0 && error == 0) error = errno;
    unlink(path.c_str());
    return error;
}

} // namespace

DriverShaderCacheCheck checkDriverShaderCache() {
    DriverShaderCacheCheck check;
    if (isTrue("MESA_SHADER_CACHE_DISABLE") || isTrue("MESA_GLSL_CACHE_DISABLE")) return check;
    check.folder = cacheFolder();
    if (check.folder.empty() || completeIndex(check.folder)) return check;
    int error = makeFolders(check.folder);
    if (error == 0) error = takesIndex(check.folder);
    if (error == 0) return check;
    check.switchedOff = true;
    check.full = error == ENOSPC || error == EDQUOT;
    check.reason = std::strerror(error);
    // Read by the driver when a display opens: Mesa's, older Mesa's and
    // NVIDIA's switches.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
    setenv("__GL_SHADER_DISK_CACHE", "0", 1);
    return check;
}

std::string driverShaderCacheNote(const DriverShaderCacheCheck& check) {
    if (!check.switchedOff) return std::string();
    if (check.full)
        return "GL: the disk is full: \"" + check.folder +
               "\" cannot take the graphics driver's shader cache (" + check.reason +
               "); it is off, and nothing else can be saved there until space is freed";
    return "GL: \"" + check.folder + "\" cannot take the graphics driver's shader cache (" + check.reason +
           "); it is off";
}

namespace {

// The listener and a note that waits for one.
struct NoteRoute {
    std::mutex mutex;
    DriverShaderCacheListener listener;
    std::string held;
};

NoteRoute& noteRoute() {
    static NoteRoute route;
    return route;
}

// The note goes to the listener outside the lock: a listener may set
// another.
void deliver(DriverShaderCacheListener& to, std::string note) {
    if (to && !note.empty()) to(note);
}

} // namespace

void setDriverShaderCacheListener(DriverShaderCacheListener listener) {
    NoteRoute& route = noteRoute();
    std::string note;
    DriverShaderCacheListener to;
    {
        std::lock_guard<std::mutex> lock(route.mutex);
        route.listener = std::move(listener);
        if (!route.listener) return;
        note.swap(route.held);
        if (!note.empty()) to = route.listener;
    }
    deliver(to, std::move(note));
}

void reportDriverShaderCache(const DriverShaderCacheCheck& check) {
    if (!check.switchedOff) return;
    std::string note = driverShaderCacheNote(check);
    jx::reportError("%s\n", note.c_str());
    NoteRoute& route = noteRoute();
    DriverShaderCacheListener to;
    {
        std::lock_guard<std::mutex> lock(route.mutex);
        if (!route.listener) {
            route.held = std::move(note);
            return;
        }
        to = route.listener;
    }
    deliver(to, std::move(note));
}

const DriverShaderCacheCheck& prepareDriverShaderCache() {
    static DriverShaderCacheCheck check;
    static std::once_flag once;
    std::call_once(once, [] {
        check = checkDriverShaderCache();
        reportDriverShaderCache(check);
    });
    return check;
}

} // namespace qv::gl
