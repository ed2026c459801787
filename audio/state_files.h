#pragma once
// Whole-file reading and writing for state and preset files, folder
// creation, listings by suffix and the application's user folders.
//
// Every file access goes through one small seam (FileAccess) so the
// functions can be pointed at another implementation; the default one goes
// through the process's virtual file system, whose whole-file writes go to a
// temporary file in the same folder, every step checked, then a rename.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qva {

struct FileAccess {
    // Reads the whole file; false when it is missing or cannot be read.
    bool (*readWhole)(const std::string& path, std::vector<uint8_t>& out) = nullptr;
    // Replaces the file with the bytes; the old content survives a failure,
    // and why (when given) says for the user why it failed ("the bytes did
    // not reach the disk (Input/output error)").
    bool (*writeAtomic)(const std::string& path, const uint8_t* bytes, size_t size,
                        std::string* why) = nullptr;
    // Creates one folder; an existing folder counts as success.
    bool (*createDirectory)(const std::string& path) = nullptr;
    // Appends the paths of a folder's entries ("folder/name").
    bool (*listFolder)(const std::string& folder, std::vector<std::string>& out) = nullptr;
};

// The process's virtual file system.
const FileAccess& virtualFileAccess();
const FileAccess& fileAccess();
// Points every function below at another implementation (null: the virtual
// file system's).
void setFileAccess(const FileAccess* access);

// False for a missing or empty file and on a short read (the vector is then empty).
bool readFileToVector(const std::string& path, std::vector<uint8_t>& out);
// False for no bytes; creates the parent folders first. On failure why
// (when given) holds the system's reason.
bool writeFileCreatingFolders(const std::string& path, const uint8_t* bytes, size_t size,
                              std::string* why = nullptr);
// Creates every prefix ending before a '/' or '\\', then the whole path.
void createParentFolders(const std::string& path);
// Appends the folder's entries whose path ends with the suffix (case-sensitive),
// the new ones sorted by byte order; answers how many were appended.
uint32_t listFilesWithExtension(const std::string& folder, const std::string& suffix,
                                std::vector<std::string>& list);
// The part of a path before its last separator ("" when it has none).
std::string parentPath(const std::string& path);

// $XDG_CONFIG_HOME/<name>, else ~/.config/<name>.
std::string userDataFolder(const std::string& name);
// <user data folder>/presets.
std::string userPresetFolder(const std::string& name);
// $XDG_CACHE_HOME/<name>, else ~/.cache/<name>: what may be lost and made again.
std::string userCacheFolder(const std::string& name);
// The XDG music folder (user-dirs.dirs), else ~/Music, then /<name>.
std::string userMusicFolder(const std::string& name);

} // namespace qva
