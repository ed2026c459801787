// The tree walks of the loader's delete, copy and move jobs. They decide
// folder or not by the entry itself (a link is never followed), create
// every destination entry exclusively and keep a record of what they made,
// so a failed copy can take back exactly its own work.
#include <memory>
#include <string>

#include "base/virtual_file_system.h"
#include "ui/filebrowser/file_loader.h"

namespace qv {

namespace {

using jx::EntryType;
using jx::FilePath;
using jx::VirtualFileSystem;

// The entries of a folder but "." and "..", read before any is touched.
std::vector<FilePath> folderEntries(const VirtualFileSystem& files, const FilePath& folder) {
    std::vector<FilePath> entries;
    for (jx::DirectoryIterator it(files, folder); it.isValid(); it.next()) {
        const jx::StringView name = it.path().fileName();
        if (name == jx::StringView(".") || name == jx::StringView("..") || name.empty()) continue;
        entries.push_back(it.path());
    }
    return entries;
}

FilePath joined(const FilePath& folder, jx::StringView name) {
    FilePath p = folder;
    p.appendView(name);
    return p;
}

// Streams the source into an open new file; false on any short read or
// write and when the close reports a failure.
bool copyContent(jx::FileSystemFileI& in, jx::FileSystemFileI& out) {
    constexpr size_t kChunk = 1 << 16;
    // One buffer per worker thread for every file it copies.
    thread_local std::unique_ptr<char[]> buffer(new char[kChunk]);
    int64_t left = in.size();
    while (left > 0) {
        const size_t wanted = size_t(std::min<int64_t>(left, int64_t(kChunk)));
        if (in.read(buffer.get(), 1, wanted) != wanted) return false;
        if (out.write(buffer.get(), 1, wanted) != wanted) return false;
        left -= int64_t(wanted);
    }
    return out.close();
}

// A name beside the target that nothing holds yet, for a replacing write.
FilePath temporaryBeside(const VirtualFileSystem& files, const FilePath& target) {
    for (int i = 0; i < 1000; ++i) {
        std::string name = "." + std::string(target.fileName().sv()) + ".kmo-copy-" + std::to_string(i);
        FilePath p = FilePath::fromView(target.directoryPart());
        p.appendView(name);
        if (files.entryType(p.view()) == EntryType::Missing) return p;
    }
    return FilePath();
}

// Makes a new entry at `at`: a file with the source's content or a link
// with the source link's text.
bool createCopyAt(const VirtualFileSystem& files, const FilePath& source, EntryType type, const FilePath& at,
                  std::vector<FilePath>& created) {
    if (type == EntryType::SymbolicLink) {
        jx::ImmutableString target;
        if (!files.readSymbolicLink(source.view(), target)) return false;
        if (!files.createSymbolicLink(at.view(), target.view())) return false;
        created.push_back(at);
        return true;
    }
    switch (files.copyToNewFile(source.view(), at.view())) {
    case jx::NewFileCopy::Copied:
        created.push_back(at);
        return true;
    case jx::NewFileCopy::PartlyCopied:
        created.push_back(at);
        return false;
    case jx::NewFileCopy::Failed:
        return false;
    default: // a file system that copies by streaming
        break;
    }
    std::unique_ptr<jx::FileSystemFileI> in(files.openRead(source.view()));
    if (!in) return false;
    std::unique_ptr<jx::FileSystemFileI> out(files.createNewFile(at.view()));
    if (!out) return false;
    created.push_back(at);
    return copyContent(*in, *out);
}

// A file or link copied over an existing file or link: made beside it
// under a free name, then renamed over it.
bool replaceWithCopy(const VirtualFileSystem& files, const FilePath& source, EntryType type,
                     const FilePath& destination, std::vector<FilePath>& created) {
    const FilePath temp = temporaryBeside(files, destination);
    if (temp.isEmpty()) return false;
    std::vector<FilePath> made;
    const bool ok = createCopyAt(files, source, type, temp, made) &&
                    files.moveFile(temp.view(), destination.view(), true);
    if (!ok) removeCreatedEntries(files, made);
    (void)created; // the replaced entry existed before: never taken back
    return ok;
}

bool copyFolder(const VirtualFileSystem& files, const FilePath& source, const FilePath& destination,
                bool overwrite, std::vector<FilePath>& created) {
    if (!(overwrite && files.entryType(destination.view()) == EntryType::Directory)) {
        if (!files.createNewDirectory(destination.view())) return false;
        created.push_back(destination);
    }
    for (const FilePath& entry : folderEntries(files, source)) {
        if (!copyPathRecursive(files, entry, joined(destination, entry.fileName()), overwrite, created))
            return false;
    }
    return true;
}

} // namespace

bool deletePathRecursive(const VirtualFileSystem& files, const FilePath& path) {
    switch (files.entryType(path.view())) {
    case EntryType::Missing:
        return true;
    case EntryType::Unknown:
        return false;
    case EntryType::Directory: {
        // At once where the file system can, else entry by entry.
        const jx::FolderEmptying emptied = files.emptyFolder(path.view());
        bool all = emptied != jx::FolderEmptying::EntriesLeft;
        if (emptied == jx::FolderEmptying::Unsupported)
            for (const FilePath& entry : folderEntries(files, path))
                all = deletePathRecursive(files, entry) && all;
        return all && files.removeDirectory(path.view()) &&
               files.entryType(path.view()) == EntryType::Missing;
    }
    default: // a file, a link or a special file: the entry itself goes
        return files.removeEntry(path.view());
    }
}

bool copyPathRecursive(const VirtualFileSystem& files, const FilePath& source, const FilePath& destination,
                       bool overwrite, std::vector<FilePath>& created) {
    const EntryType type = files.entryType(source.view());
    switch (type) {
    case EntryType::Directory:
        return copyFolder(files, source, destination, overwrite, created);
    case EntryType::File:
    case EntryType::SymbolicLink: {
        if (overwrite) {
            const EntryType there = files.entryType(destination.view());
            if (there == EntryType::File || there == EntryType::SymbolicLink)
                return replaceWithCopy(files, source, type, destination, created);
        }
        return createCopyAt(files, source, type, destination, created);
    }
    default: // missing, unreadable, fifo, socket or device
        return false;
    }
}

void removeCreatedEntries(const VirtualFileSystem& files, const std::vector<FilePath>& created) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
        if (files.entryType(it->view()) == EntryType::Directory)
            files.removeDirectory(it->view());
        else
            files.removeEntry(it->view());
    }
}

TransferOutcome transferPath(const VirtualFileSystem& files, const FilePath& source,
                             const FilePath& destination, bool move, bool overwrite) {
    if (move && files.moveFile(source.view(), destination.view(), overwrite)) return TransferOutcome::Done;
    std::vector<FilePath> created;
    if (!copyPathRecursive(files, source, destination, overwrite, created)) {
        removeCreatedEntries(files, created);
        return TransferOutcome::CopyFailed;
    }
    if (move && !deletePathRecursive(files, source)) return TransferOutcome::SourceNotRemoved;
    return TransferOutcome::Done;
}

} // namespace qv
