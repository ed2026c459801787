/*
 * Three guard classes change the disk, the environment or the working directory in their
 * constructor and put things back in their destructor. The last two act on the whole process, so
 * nested guards of one kind have to end in reverse order, as local variables do. writeText and
 * readText use the standard streams, while readAll goes through the file interface, which lets a
 * test compare the two ways.
 */
#pragma once
// Helpers of the file-system tests: a temporary folder removed afterwards,
// environment variables set for one scope, whole-file reads.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/virtual_file_system.h"

namespace filetest {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kmo-files-XXXXXX").string();
        // mkdtemp overwrites the X's in the buffer it gets, so pattern holds the final name
        // afterwards. On failure path_ stays empty and the destructor removes nothing.
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            // Copied, because the pointer from getenv may not survive the setenv below.
            old_ = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    // Tells an unset variable from one set to empty text, so the destructor can restore either.
    bool had_ = false;
};

class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& path) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads a file through its interface and closes it; "<null>" for no file.
inline std::string readAll(jx::FileSystemFileI* file) {
    if (!file) return "<null>";
    std::unique_ptr<jx::FileSystemFileI> owner(file);
    std::string out;
    char buffer[333];
    size_t n;
    while ((n = file->read(buffer, 1, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
}

} // namespace filetest
