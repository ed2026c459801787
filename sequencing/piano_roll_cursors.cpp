// The piano roll's tool cursors: the carried cursor files of the ten kinds
// and their registration in the memory file system on first use.
#include <array>
#include <cstdio>
#include <mutex>

#include "base/virtual_file_system.h"
#include "sequencing/piano_roll.h"
#include "ui/core/widget_context.h"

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
    // Registered when the memory file system has no file there: once per
    // process and kind while the file systems live, again after they were
    // mounted anew (a later run of the process environment).
    static std::mutex registering;
    std::lock_guard<std::mutex> lock(registering);
    const jx::VirtualFileSystem vfs = jx::virtualFileSystem();
    const jx::StringView at(path);
    if (!vfs.exists(at)) vfs.addMemoryFile(at, data, int64_t(size));
    return path;
}

const void* toolCursor(int32_t kind) {
    if (kind < 1 || kind > 10) return nullptr;
    WidgetContext* c = WidgetContext::current();
    WidgetServices* services = c ? c->services : nullptr;
    if (!services) return nullptr;
    // One attempt per kind for the services that load them; their handles
    // live as long as the process, or until another owner's services ask.
    static const WidgetServices* owner = nullptr;
    static uint64_t ownerValue = 0;
    static std::array<const void*, 11> slots{};
    static std::array<bool, 11> tried{};
    if (owner != services || ownerValue != services->cursorOwner()) {
        owner = services;
        ownerValue = services->cursorOwner();
        slots.fill(nullptr);
        tried.fill(false);
    }
    if (!tried[size_t(kind)]) {
        tried[size_t(kind)] = true;
        const std::string path = toolCursorPath(kind);
        slots[size_t(kind)] = services->loadCursorFile(path.c_str());
    }
    return slots[size_t(kind)];
}

} // namespace qv::pianoroll
