// The piano roll's tool cursors: the carried cursor files of the ten kinds
// and their registration in the memory file system on first use.
#include <array>
#include <cstdio>
#include <mutex>

#include "base/virtual_file_system.h"
#include "sequencing/piano_roll.h"

namespace qv::pianoroll {

const char* toolCursorName(int32_t kind) {
    static const char* const kNames[10] = {"draw",  "paint",  "paintdrum", "delete", "mute",
                                           "slice", "select", "zoom",      "play",   "copy"};
    return kind >= 1 && kind <= 10 ? kNames[kind - 1] : "";
}

std::string toolCursorPath(int32_t kind) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!toolCursorFile(kind, data, size)) return {};
    char path[64];
    std::snprintf(path, sizeof path, "/resources/qvaudio/cursors/%s.cur", toolCursorName(kind));
    // Once per process and kind, whether or not a file system is mounted yet.
    static std::array<std::once_flag, 11> attempted;
    std::call_once(attempted[size_t(kind)], [&] {
        const jx::VirtualFileSystem vfs = jx::virtualFileSystem();
        const jx::StringView at(path);
        if (!vfs.exists(at)) vfs.addMemoryFile(at, data, int64_t(size));
    });
    return path;
}

} // namespace qv::pianoroll
