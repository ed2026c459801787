#pragma once
// File operations of the preset library over the process's virtual file
// system, and the pieces of paths it takes apart.

#include <string>
#include <vector>

namespace qva {

// The text after the last "/" (the whole text without one).
std::string fileNameOf(const std::string& path);
// A file name without the part from its last "." on; a name whose only "."
// is its first byte stays whole.
std::string baseNameOf(const std::string& fileName);
// The text before the last "/" (empty without one).
std::string folderOf(const std::string& path);
// The subfolders of a folder whose names do not begin with ".", as full
// paths in byte order.
std::vector<std::string> listSubfolders(const std::string& folder);
bool pathExists(const std::string& path);
bool isFolder(const std::string& path);
// A regular file that holds bytes.
bool isNonEmptyFile(const std::string& path);
bool deleteFileAt(const std::string& path);
// Never replaces what is at the target, even when it appeared just now.
bool moveWithoutReplacing(const std::string& from, const std::string& to);
// Makes every folder of the target's folder part, then moves without
// replacing.
bool moveFileCreatingFolders(const std::string& from, const std::string& to);
// Deletes a folder with its contents; subfolders whose names begin with "."
// are left, and so is their parent. True when everything went.
bool removeFolderTree(const std::string& folder);

} // namespace qva
