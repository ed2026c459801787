#include "presets/preset_files.h"

#include <algorithm>

#include "audio/state_files.h"
#include "base/virtual_file_system.h"

namespace qva {

namespace {

jx::VirtualFileSystem files() {
    return jx::virtualFileSystem();
}

struct Entry {
    std::string path;
    bool folder = false;
};

std::vector<Entry> listEntries(const std::string& folder) {
    std::vector<Entry> out;
    if (folder.empty() || !isFolder(folder)) return out;
    jx::DirectoryIterator it = files().openDirectory(jx::StringView(folder));
    for (; it.isValid(); it.next())
        out.push_back({std::string(it.path().view().sv()), it.info().isDirectory()});
    return out;
}

} // namespace

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string baseNameOf(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return fileName;
    return fileName.substr(0, dot);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> listSubfolders(const std::string& folder) {
    std::vector<std::string> out;
    for (Entry& e : listEntries(folder))
        if (e.folder && fileNameOf(e.path).rfind('.', 0) != 0) out.push_back(std::move(e.path));
    std::sort(out.begin(), out.end());
    return out;
}

bool pathExists(const std::string& path) {
    return !path.empty() && files().exists(jx::StringView(path));
}

bool isFolder(const std::string& path) {
    return !path.empty() && files().stat(jx::StringView(path)).isDirectory();
}

bool isNonEmptyFile(const std::string& path) {
    const jx::StatInfo st = files().stat(jx::StringView(path));
    return st.isFile() && st.size > 0;
}

bool deleteFileAt(const std::string& path) {
    return !path.empty() && files().deleteFile(jx::StringView(path));
}

bool moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    return files().moveFile(jx::StringView(from), jx::StringView(to), false);
}

bool moveFileCreatingFolders(const std::string& from, const std::string& to) {
    createParentFolders(folderOf(to));
    return moveWithoutReplacing(from, to);
}

bool removeFolderTree(const std::string& folder) {
    bool ok = true;
    const std::vector<Entry> entries = listEntries(folder);
    for (const Entry& e : entries)
        if (e.folder) {
            if (fileNameOf(e.path).rfind('.', 0) == 0)
                ok = false;
            else
                ok = removeFolderTree(e.path) && ok;
        }
    for (const Entry& e : entries)
        if (!e.folder) ok = deleteFileAt(e.path) && ok;
    return files().removeDirectory(jx::StringView(folder)) && ok;
}

} // namespace qva
