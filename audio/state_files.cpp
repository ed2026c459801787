#include "audio/state_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace qva {

namespace {

bool posixReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    if (done != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

bool posixWriteAtomic(const std::string& path, const uint8_t* bytes, size_t size) {
    static std::atomic<uint32_t> serial{0};
    const std::string temp =
        path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    const bool ok = done == size && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool posixCreateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st;
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool posixListFolder(const std::string& folder, std::vector<std::string>& out) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        out.push_back(prefix + e->d_name);
    }
    ::closedir(dir);
    return true;
}

const FileAccess kPlatform = {posixReadWhole, posixWriteAtomic, posixCreateDirectory, posixListFolder};
std::atomic<const FileAccess*> gAccess{&kPlatform};

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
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
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
        std::string value = line.substr(at + key.size());
        if (value.size() < 2 || value.front() != '"') continue;
        const size_t close = value.find('"', 1);
        if (close == std::string::npos) continue;
        value = value.substr(1, close - 1);
        if (value.rfind("$HOME", 0) == 0) {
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

const FileAccess& platformFileAccess() {
    return kPlatform;
}
const FileAccess& fileAccess() {
    return *gAccess.load(std::memory_order_acquire);
}
void setFileAccess(const FileAccess* access) {
    gAccess.store(access != nullptr ? access : &kPlatform, std::memory_order_release);
}

bool readFileToVector(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    if (path.empty() || !fileAccess().readWhole(path, out)) {
        out.clear();
        return false;
    }
    return !out.empty();
}

bool writeFileCreatingFolders(const std::string& path, const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size == 0 || path.empty()) return false;
    createParentFolders(parentPath(path));
    return fileAccess().writeAtomic(path, bytes, size);
}

void createParentFolders(const std::string& path) {
    if (path.empty()) return;
    const FileAccess& fs = fileAccess();
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/' || path[i] == '\\') fs.createDirectory(path.substr(0, i));
    fs.createDirectory(path);
}

std::string parentPath(const std::string& path) {
    const size_t at = path.find_last_of("/\\");
    if (at == std::string::npos) return {};
    return path.substr(0, at == 0 ? 1 : at);
}

uint32_t listFilesWithExtension(const std::string& folder, const std::string& suffix,
                                std::vector<std::string>& list) {
    std::vector<std::string> entries;
    if (!fileAccess().listFolder(folder, entries)) return 0;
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

std::string userPresetFolder(const std::string& name) {
    return userDataFolder(name) + "/presets";
}

std::string userMusicFolder(const std::string& name) {
    std::string music = xdgMusicFolder();
    if (music.empty()) music = homeFolder() + "/Music";
    return music + "/" + name;
}

} // namespace qva
