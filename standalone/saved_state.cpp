#include "standalone/saved_state.h"

#include <vector>

#include "audio/state_files.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"

namespace ostrel {

namespace {

std::string keptName(const std::string& path, uint32_t i) {
    return path + ".bad" + (i ? "." + std::to_string(i) : std::string());
}

// The first of the kept names that is free or already holds these bytes,
// so a copy kept before is never overwritten; once every name is taken the
// last one holds the newest copy.
std::string keptCopyPath(const std::string& path, const std::vector<uint8_t>& blob) {
    std::string name;
    for (uint32_t i = 0; i < kKeptStateFiles; ++i) {
        name = keptName(path, i);
        std::vector<uint8_t> old;
        if (!qva::readFileToVector(name, old) || old == blob) break;
    }
    return name;
}

// The first kept name with nothing there, else the last one.
std::string keptMovePath(const std::string& path) {
    const jx::VirtualFileSystem files = jx::virtualFileSystem();
    std::string name;
    for (uint32_t i = 0; i < kKeptStateFiles; ++i) {
        name = keptName(path, i);
        if (files.entryType(jx::StringView(name)) == jx::EntryType::Missing) break;
    }
    return name;
}

SavedState keptAside(const std::string& path, const std::string& why, const std::string& aside, bool kept) {
    SavedState out;
    out.result = kept ? SavedStateResult::KeptAside : SavedStateResult::Refused;
    out.report = "KMOstrel: the saved state " + path + " " + why;
    if (kept) {
        out.keptAs = aside;
        out.report += "; kept as " + aside;
    }
    return out;
}

} // namespace

SavedState restoreSavedState(qva::PluginRuntime& runtime, const std::string& path) {
    const jx::VirtualFileSystem files = jx::virtualFileSystem();
    const jx::StatInfo st = files.stat(jx::StringView(path));
    if (!st.isFile() || st.size <= 0) return {};
    std::vector<uint8_t> blob;
    const bool small = uint64_t(st.size) <= qva::PluginRuntime::kMaxStateBytes;
    if (small && qva::readFileToVector(path, blob)) {
        qva::PluginRuntime::StateReading reading;
        if (runtime.readState(blob.data(), blob.size(), &reading)) {
            SavedState out{SavedStateResult::Restored, {}, {}};
            // Taken with values clamped: the exit writes them so, and says so now.
            if (!reading.note.empty()) out.report = "KMOstrel: the saved state " + path + ": " + reading.note;
            return out;
        }
        // Kept aside before anything writes a new one.
        const std::string aside = keepCopyAside(path, blob);
        const std::string why = reading.refused.empty() ? "" : " (it " + reading.refused + ")";
        return keptAside(path, "was not accepted" + why, aside.empty() ? keptCopyPath(path, blob) : aside,
                         !aside.empty());
    }
    // Never read: moved aside whole, so the state written at exit is a new
    // file of the user's own mode, not a copy of this one's.
    const std::string why = small ? "could not be read"
                                  : "is larger than a state can be (" + std::to_string(st.size) +
                                        " bytes; at most " +
                                        std::to_string(qva::PluginRuntime::kMaxStateBytes >> 20) + " MiB)";
    const std::string aside = keptMovePath(path);
    return keptAside(path, why, aside, files.moveFile(jx::StringView(path), jx::StringView(aside), true));
}

std::string keepCopyAside(const std::string& path, const std::vector<uint8_t>& blob) {
    const std::string aside = keptCopyPath(path, blob);
    return qva::writeFileCreatingFolders(aside, blob.data(), blob.size()) ? aside : std::string();
}

std::string folderTakesNoFiles(const std::string& folder) {
    qva::createParentFolders(folder);
    return jx::whyFolderTakesNoFiles(folder);
}

} // namespace ostrel
