#include "presets/preset_files.h"

#include <algorithm>
#include <memory>

#include "audio/state_files.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"

namespace qva {

namespace {

jx::VirtualFileSystem files() {
    return jx::virtualFileSystem();
}

struct Entry {
    std::string path;
    bool folder = false; // a real folder: a link never is one
    bool file = false;   // a file or a link to one
};

// followLink lists a folder that is a link; inside, links stay entries.
std::vector<Entry> listEntries(const std::string& folder, bool followLink = false) {
    std::vector<Entry> out;
    if (folder.empty()) return out;
    if (!isFolder(folder) &&
        !(followLink && files().entryType(jx::StringView(folder)) == jx::EntryType::SymbolicLink))
        return out;
    jx::DirectoryIterator it = files().openDirectory(jx::StringView(folder));
    for (; it.isValid(); it.next()) {
        const jx::StatInfo info = it.info();
        out.push_back({std::string(it.path().view().sv()), info.isDirectory(), info.isFile()});
    }
    return out;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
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

std::vector<std::string> listSubfolders(const std::string& folder, bool followLink) {
    std::vector<std::string> out;
    for (Entry& e : listEntries(folder, followLink))
        if (e.folder && fileNameOf(e.path).rfind('.', 0) != 0) out.push_back(std::move(e.path));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> listPresetFiles(const std::string& folder, const std::string& extension,
                                         bool followLink) {
    std::vector<std::string> out;
    for (Entry& e : listEntries(folder, followLink))
        if (e.file && endsWith(e.path, extension)) out.push_back(std::move(e.path));
    std::sort(out.begin(), out.end());
    return out;
}

bool pathExists(const std::string& path) {
    return !path.empty() && files().exists(jx::StringView(path));
}

bool pathTaken(const std::string& path) {
    if (path.empty()) return false;
    const jx::EntryType t = files().entryType(jx::StringView(path));
    return t != jx::EntryType::Missing && t != jx::EntryType::Unknown;
}

bool isFolder(const std::string& path) {
    return !path.empty() && files().stat(jx::StringView(path)).isDirectory();
}

bool isNonEmptyFile(const std::string& path) {
    const jx::StatInfo st = files().stat(jx::StringView(path));
    return st.isFile() && st.size > 0;
}

int64_t fileSizeOf(const std::string& path) {
    const jx::StatInfo st = files().stat(jx::StringView(path));
    return st.isFile() ? st.size : -1;
}

std::string readFileStart(const std::string& path, size_t n) {
    std::string out(n, '\0');
    std::unique_ptr<jx::FileSystemFileI> file(files().openRead(jx::StringView(path)));
    out.resize(file ? file->read(out.data(), 1, n) : 0);
    return out;
}

bool removeEmptyFolder(const std::string& path) {
    return !path.empty() && files().removeDirectory(jx::StringView(path));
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

bool removeFolderTree(const std::string& folder, std::vector<std::string>* left) {
    bool ok = true;
    const auto stays = [&](const std::string& path) {
        ok = false;
        if (left != nullptr) left->push_back(path);
    };
    const std::vector<Entry> entries = listEntries(folder);
    for (const Entry& e : entries)
        if (e.folder) {
            if (fileNameOf(e.path).rfind('.', 0) == 0)
                stays(e.path);
            else
                ok = removeFolderTree(e.path, left) && ok;
        }
    // Files, links (to folders and dangling ones too) and special files
    // go themselves; what a link points to is never touched.
    for (const Entry& e : entries)
        if (!e.folder && !files().removeEntry(jx::StringView(e.path))) stays(e.path);
    if (files().removeDirectory(jx::StringView(folder))) return ok;
    if (ok) stays(folder);
    return false;
}

bool writeFileInTree(const std::string& path, const uint8_t* bytes, size_t size, std::string* why) {
    if (files().entryType(jx::StringView(path)) != jx::EntryType::SymbolicLink)
        return writeFileCreatingFolders(path, bytes, size, why);
    // A new file beside the link, renamed over it: the rename replaces the
    // link itself.
    std::string temp;
    for (int k = 0; temp.empty() || pathTaken(temp); ++k)
        temp = folderOf(path) + "/.pm-save-" + std::to_string(k);
    if (!writeFileCreatingFolders(temp, bytes, size, why)) return false;
    if (files().moveFile(jx::StringView(temp), jx::StringView(path), true)) return true;
    if (why != nullptr) *why = "the new file could not take the link's place";
    files().removeEntry(jx::StringView(temp));
    return false;
}

bool writeNewFile(const std::string& path, const uint8_t* bytes, size_t size) {
    if (path.empty() || bytes == nullptr || size == 0) return false;
    std::unique_ptr<jx::FileSystemFileI> file(files().createNewFile(jx::StringView(path)));
    if (!file) return false;
    const bool ok = file->write(bytes, 1, size) == size && file->close();
    file.reset();
    if (!ok) files().removeEntry(jx::StringView(path));
    return ok;
}

bool syncToDisk(const std::string& path) {
    return !path.empty() && files().syncToDisk(jx::StringView(path));
}

bool moveToTrash(const std::string& path, std::string& entry, std::string& why) {
    entry.clear();
    jx::RecycleOutcome outcome;
    if (!path.empty() && jx::moveToRecycleBin(jx::FilePath::fromView(jx::StringView(path)), &outcome)) {
        entry = outcome.entry;
        why.clear();
        return true;
    }
    using Failure = jx::RecycleOutcome::Failure;
    why = outcome.failure == Failure::OtherFileSystem ? "the trash is on another file system"
          : outcome.failure == Failure::NoTrashFolder ? "no trash folder can be made"
                                                      : "the trash cannot take it";
    return false;
}

} // namespace qva
