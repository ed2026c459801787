#pragma once
// PrivateFolder: the folder of the GUI driver's files, and every access to
// it. The folder is $QV2_GUI_DRIVER_DIR when set, else $XDG_RUNTIME_DIR/qv2,
// else /tmp/qv2-<uid>. It is created 0700 when missing (its parent must
// exist), opened O_DIRECTORY | O_NOFOLLOW and accepted only when the
// descriptor is a folder owned by this user without group or other bits.
// Every file operation then goes through that descriptor with O_NOFOLLOW:
// nobody else can plant links, read replies or write commands.
#include <cstdint>
#include <string>

#include "base/byte_buffer.h"

namespace qv {

class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // The folder the environment names (without a trailing "/").
    static std::string defaultPath();

    // Creates (when missing) and checks `path`; false when it is not a
    // private folder of this user, and then nothing has been touched.
    bool open(const std::string& path);
    // Opens or creates the subfolder `name` under the same checks.
    bool openSubfolder(const PrivateFolder& parent, const std::string& name);
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    std::string pathOf(const std::string& name) const { return path_ + "/" + name; }
    int descriptor() const { return fd_; }

    // Writes `bytes` to "<name>.tmp" (a leftover there is removed first,
    // created 0600 with O_EXCL, every write and the close checked) and
    // renames it onto `name`. False when any step fails; the temporary file
    // is then removed.
    bool writeFile(const std::string& name, const void* bytes, int64_t count) const;
    // The same through any folder descriptor (a worker's own copy of one).
    static bool writeFileAt(int folderFd, const std::string& name, const void* bytes, int64_t count);
    // For a folder other people's files live in: writes `bytes` to a
    // temporary file of a fresh name beside `name` (O_EXCL | O_NOFOLLOW,
    // mode 0666 less the umask, every write and the close checked; no
    // leftover is removed) and renames it onto `name`, which replaces what
    // is there without writing through it.
    static bool replaceFileAt(int folderFd, const std::string& name, const void* bytes, int64_t count);
    bool removeFile(const std::string& name) const;
    // Whether the folder holds an entry `name` (of any kind; links are not
    // followed).
    bool hasEntry(const std::string& name) const;

    enum class ReadResult { Absent, NotRegular, Empty, TooLarge, Failed, Read };
    struct FileState {
        int64_t size = 0;
        int64_t mtimeNs = 0;
    };
    // Reads the regular file `name` owned by this user, whole, through one
    // descriptor (O_RDONLY | O_NOFOLLOW | O_NONBLOCK, fstat on it). Links,
    // FIFOs and others' files answer NotRegular and are left alone; a file
    // of more than maxBytes answers TooLarge unread.
    ReadResult readFile(const std::string& name, jx::ByteBuffer& out, FileState* state,
                        int64_t maxBytes = kMaxReadBytes) const;
    static constexpr int64_t kMaxReadBytes = 2147483646;

    // Calls `visit(name)` for every entry of the folder.
    template <class F> void forEachEntry(F&& visit) const {
        std::string names = entryNames();
        size_t start = 0;
        while (start < names.size()) {
            const size_t end = names.find('\0', start);
            visit(names.substr(start, end - start));
            start = end + 1;
        }
    }

private:
    bool adopt(int parentFd, const std::string& name, const std::string& path);
    std::string entryNames() const;

    int fd_ = -1;
    std::string path_;
};

} // namespace qv
