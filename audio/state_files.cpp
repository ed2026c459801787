/*
 * Reads, writes and lists whole files through a replaceable table of functions, and works out the
 * user's folders from the environment. The file functions fetch the table through fileAccess()
 * when called, so one set by setFileAccess serves later calls; only its pointer is kept, so the
 * table must stay alive while in use. Folder lookups prefer absolute XDG paths and fall back to
 * the home folder. They only build paths and create nothing, and user-dirs.dirs is read directly,
 * not through the table.
 */
#include "audio/state_files.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>

#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"

namespace qva {

namespace {

// Whole files through the process's virtual file system: reads capped at
// jx::kMaxWholeFileSize, writes by temporary file and rename
// (jx::writeFileAtomically, the one implementation for every whole file).
bool vfsReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    return jx::virtualFileSystem().readWholeFile(jx::StringView(path), out);
}

bool vfsWriteAtomic(const std::string& path, const uint8_t* bytes, size_t size, std::string* why) {
    jx::ImmutableString error;
    if (jx::virtualFileSystem().writeWholeFile(jx::StringView(path), bytes, size, &error)) return true;
    // An empty error after a failure is taken to mean that no file system accepted the path.
    if (why != nullptr)
        *why = error.empty() ? std::string("no file system here takes files")
                             : jx::writeFailureReason(error.view());
    return false;
}

bool vfsCreateDirectory(const std::string& path) {
    return jx::virtualFileSystem().createDirectory(jx::StringView(path));
}

bool vfsListFolder(const std::string& folder, std::vector<std::string>& out) {
    // Without this test a missing folder would look like an empty one; an empty folder answers
    // true and adds nothing.
    if (!jx::virtualFileSystem().stat(jx::StringView(folder)).isDirectory()) return false;
    jx::DirectoryIterator it = jx::virtualFileSystem().openDirectory(jx::StringView(folder));
    for (; it.isValid(); it.next()) out.emplace_back(it.path().view().sv());
    return true;
}

const FileAccess kVirtual = {vfsReadWhole, vfsWriteAtomic, vfsCreateDirectory, vfsListFolder};
// Starts at kVirtual and is never set to null, so fileAccess can dereference it unchecked.
std::atomic<const FileAccess*> gAccess{&kVirtual};

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    // Reached when HOME is unset or empty; the current folder is the last resort.
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return ".";
}

std::string configHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
    return homeFolder() + "/.config";
}

// XDG_MUSIC_DIR from user-dirs.dirs: a quoted value that is "$HOME/..." or absolute.
std::string xdgMusicFolder() {
    std::ifstream in(configHome() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_MUSIC_DIR=";
        const size_t at = line.find_first_not_of(" \t");
        // The key must start at the first character that is not blank, so indented lines count and
        // lines commented out with # do not.
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
        std::string value = line.substr(at + key.size());
        if (value.size() < 2 || value.front() != '"') continue;
        const size_t close = value.find('"', 1);
        if (close == std::string::npos) continue;
        value = value.substr(1, close - 1);
        if (value.rfind("$HOME", 0) == 0) {
            // Dropping the five characters of $HOME keeps the slash: "$HOME/Music/" with a home of
            // /home/u becomes /home/u/Music/, and the loop below trims the last slash. The first
            // usable line wins.
            value = homeFolder() + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;
        }
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        return value;
    }
    return {};
}

} // namespace

const FileAccess& virtualFileAccess() {
    return kVirtual;
}
const FileAccess& fileAccess() {
    // The acquire pairs with the release in setFileAccess, so a table filled in before it was set
    // is seen complete.
    return *gAccess.load(std::memory_order_acquire);
}
void setFileAccess(const FileAccess* access) {
    gAccess.store(access != nullptr ? access : &kVirtual, std::memory_order_release);
}

bool readFileToVector(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    if (path.empty() || !fileAccess().readWhole(path, out)) {
        // A failed read may have left some bytes behind, so they are removed again.
        out.clear();
        return false;
    }
    return !out.empty();
}

bool writeFileCreatingFolders(const std::string& path, const uint8_t* bytes, size_t size, std::string* why) {
    // Refusing empty input here, before anything is touched, keeps an existing file from being
    // replaced by an empty one.
    if (bytes == nullptr || size == 0 || path.empty()) {
        if (why != nullptr) *why = "there is nothing to write";
        return false;
    }
    // Folder failures are not reported here; a folder that is really missing shows up as a failed
    // write.
    createParentFolders(parentPath(path));
    std::string reason;
    if (fileAccess().writeAtomic(path, bytes, size, &reason)) return true;
    if (why != nullptr) *why = reason.empty() ? std::string("the write failed") : reason;
    return false;
}

void createParentFolders(const std::string& path) {
    if (path.empty()) return;
    const FileAccess& fs = fileAccess();
    // Starting at 1 skips a leading slash, so no empty path is passed: "/a/b" creates "/a" and
    // then "/a/b".
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/' || path[i] == '\\') fs.createDirectory(path.substr(0, i));
    fs.createDirectory(path);
}

std::string parentPath(const std::string& path) {
    const size_t at = path.find_last_of("/\\");
    if (at == std::string::npos) return {};
    // A separator at the very start is kept, so "/x" gives "/" and not an empty path.
    return path.substr(0, at == 0 ? 1 : at);
}

uint32_t listFilesWithExtension(const std::string& folder, const std::string& suffix,
                                std::vector<std::string>& list) {
    std::vector<std::string> entries;
    if (!fileAccess().listFolder(folder, entries)) return 0;
    // Remembering the old length leaves the caller's earlier entries out of both the sort and the
    // count.
    const size_t first = list.size();
    for (std::string& e : entries)
        if (e.size() >= suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)
            list.push_back(std::move(e));
    // Byte order; std::string's comparison puts a prefix first.
    std::stable_sort(list.begin() + static_cast<std::ptrdiff_t>(first), list.end());
    return static_cast<uint32_t>(list.size() - first);
}

std::string userDataFolder(const std::string& name) {
    return configHome() + "/" + name;
}

std::string userCacheFolder(const std::string& name) {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg + ("/" + name);
    return homeFolder() + "/.cache/" + name;
}

std::string userPresetFolder(const std::string& name) {
    return userDataFolder(name) + "/presets";
}

std::string userMusicFolder(const std::string& name) {
    std::string music = xdgMusicFolder();
    if (music.empty()) music = homeFolder() + "/Music";
    return music + "/" + name;
}

} // namespace qva
