#pragma once
// The standalone program's saved sound at start: state.qva read into the
// runtime, or, when the runtime refuses it or it cannot be read at all,
// kept aside as state.qva.bad (.bad.1 ... .bad.9) before the exit writes a
// new one, with a line that says so.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/plugin_runtime.h"

namespace ostrel {

enum class SavedStateResult : uint8_t {
    None,      // no file, an empty one, or one that is no regular file
    Restored,  // the runtime took it
    KeptAside, // refused or unreadable, and kept aside
    Refused,   // refused or unreadable, and it could not be kept aside
};

struct SavedState {
    SavedStateResult result = SavedStateResult::None;
    std::string keptAs; // where it was kept (KeptAside)
    std::string report; // the line for the user (KeptAside, Refused; Restored with values clamped)
};

// Refused state files kept aside: <path>.bad, <path>.bad.1 ... .bad.9.
constexpr uint32_t kKeptStateFiles = 10;

// Restores the state file at path. A file the runtime refuses is copied
// aside (to the first name that is free or holds the same bytes); one that
// cannot be read, or is larger than a state can be, is moved aside
// without being read (to the first free name), so the file written at
// exit is a new one.
SavedState restoreSavedState(qva::PluginRuntime& runtime, const std::string& path);

// Copies the bytes of a file at path that is not taken aside, to the first
// of <path>.bad ... .bad.9 that is free or holds the same bytes, before a
// new file is written over it; the copy's path, or empty when it could not
// be written.
std::string keepCopyAside(const std::string& path, const std::vector<uint8_t>& blob);

// Why the folder (made first when it is missing) takes no new file, for
// the user ("it takes no new files (Read-only file system)"); empty when a
// file can be made there (one is made and removed again).
std::string folderTakesNoFiles(const std::string& folder);

} // namespace ostrel
