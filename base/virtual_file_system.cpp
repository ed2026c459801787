#include "base/virtual_file_system.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/memory_file_system.h"
#include "base/platform_file_system.h"
#include "base/resource_container.h"
#include "base/zip_file_system.h"

namespace jx {

namespace {

StaticFileTable* gStaticTables = nullptr;

template <class Fn> auto lastMountedFirst(const VirtualFileSystemState* state, Fn&& fn) {
    for (auto it = state->mounts.rbegin(); it != state->mounts.rend(); ++it)
        if (it->fileSystem && fn(it->fileSystem)) return true;
    return false;
}

} // namespace

VirtualFileSystemState::~VirtualFileSystemState() {
    VirtualFileSystem(this).unmountAll();
}

VirtualFileSystem virtualFileSystem() {
    // The process environment mounts and unmounts this registry.
    static VirtualFileSystemState state;
    return VirtualFileSystem(&state);
}

FilePath specialFolderPath(SpecialFolder kind) {
    return virtualFileSystem().specialFolder(kind);
}

bool deleteFile(StringView path) {
    return virtualFileSystem().deleteFile(path);
}

void addStaticFileTable(StaticFileTable* table) {
    if (!table) return;
    // A table linked again would point at itself: the chain would never end.
    for (StaticFileTable* t = gStaticTables; t; t = t->next)
        if (t == table) return;
    table->next = gStaticTables;
    gStaticTables = table;
}

StaticFileTable* staticFileTables() {
    return gStaticTables;
}

void VirtualFileSystem::mountDefaults() {
    // Once per registry: a second call would mount every default twice.
    if (state_->platform || state_->memory || state_->zip || state_->resources) return;
    state_->platform = new PlatformFileSystem("./");
    mount(state_->platform, QVID("platform"));
    state_->memory = new MemoryFileSystem();
    mount(state_->memory, QVID("memory"));
    state_->zip = new ZipFileSystem();
    mount(state_->zip, QVID("zip"));
    state_->resources = new Win32ResourceFileSystem();
    mount(state_->resources, QVID("win32res"));
    registerStaticFiles();
}

void VirtualFileSystem::mount(FileSystemFileSystemI* fileSystem, QVID name) {
    if (!fileSystem) return;
    state_->mounts.push_back(MountEntry{fileSystem, name});
}

void VirtualFileSystem::unmountAll() {
    for (MountEntry& m : state_->mounts) {
        if (m.fileSystem == state_->platform) state_->platform = nullptr;
        if (m.fileSystem == state_->memory) state_->memory = nullptr;
        if (m.fileSystem == state_->zip) state_->zip = nullptr;
        if (m.fileSystem == state_->resources) state_->resources = nullptr;
        delete m.fileSystem;
        m.fileSystem = nullptr;
    }
    state_->mounts.clear();
    delete state_->platform;
    delete state_->memory;
    delete state_->zip;
    delete state_->resources;
    state_->platform = nullptr;
    state_->memory = nullptr;
    state_->zip = nullptr;
    state_->resources = nullptr;
}

FileSystemFileI* VirtualFileSystem::openRead(StringView path) const {
    FileSystemFileI* file = nullptr;
    lastMountedFirst(state_,
                     [&](FileSystemFileSystemI* fs) { return (file = fs->openRead(path)) != nullptr; });
    return file;
}

FileSystemFileI* VirtualFileSystem::openWrite(StringView path) const {
    FileSystemFileI* file = nullptr;
    lastMountedFirst(state_,
                     [&](FileSystemFileSystemI* fs) { return (file = fs->openWrite(path)) != nullptr; });
    return file;
}

StatInfo VirtualFileSystem::stat(StringView path) const {
    StatInfo found;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        StatInfo s = fs->stat(path);
        if (!s.exists()) return false;
        found = s;
        return true;
    });
    return found;
}

FilePath VirtualFileSystem::specialFolder(SpecialFolder kind) const {
    FilePath result;
    if (kind == SpecialFolder::None) return result;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        FilePath p = fs->specialFolder(kind);
        if (p.isEmpty()) return false;
        result = p;
        return true;
    });
    return result;
}

bool VirtualFileSystem::createDirectory(StringView path) const {
    return lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        return fs->stat(path).isDirectory() || fs->createDirectory(path);
    });
}

// Removed by the first file system that holds a folder there; the removal
// is tried before the folder is looked for, which only a failure needs.
bool VirtualFileSystem::removeDirectory(StringView path) const {
    bool result = true;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        if (fs->removeDirectory(path)) return true;
        if (!fs->stat(path).isDirectory()) return false;
        result = false;
        return true;
    });
    return result;
}

// The file system that holds an entry at the path answers, whatever the
// entry is: a link to a folder or a dangling link is no file to stat, yet
// it is there and must go (the link itself). Nothing anywhere counts as
// deleted.
bool VirtualFileSystem::deleteFile(StringView path) const {
    bool result = true;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        if (!fs->stat(path).exists()) {
            const EntryType t = fs->entryType(path);
            if (t == EntryType::Unknown || t == EntryType::Missing) return false;
        }
        result = fs->deleteFile(path);
        return true;
    });
    return result;
}

bool VirtualFileSystem::moveFile(StringView source, StringView target, bool overwrite) const {
    if (!overwrite && exists(target)) return false;
    bool result = false;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        if (!fs->stat(source).exists()) return false;
        // A failed move leaves its own errno, not one of the looks before.
        errno = 0;
        result = overwrite ? fs->move(source, target) : fs->moveNoReplace(source, target);
        return true;
    });
    return result;
}

EntryType FileSystemFileSystemI::entryType(StringView path) {
    const StatInfo s = stat(path);
    if (s.isFile()) return EntryType::File;
    if (s.isDirectory()) return EntryType::Directory;
    if (s.entryKind() == EntryKind::NotFound) return EntryType::Missing;
    return EntryType::Unknown;
}

// A file system that holds an entry at the path answers; Missing only when
// every one said so.
EntryType VirtualFileSystem::entryType(StringView path) const {
    EntryType found = EntryType::Unknown;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        const EntryType t = fs->entryType(path);
        if (t == EntryType::Missing) found = t;
        if (t == EntryType::Unknown || t == EntryType::Missing) return false;
        found = t;
        return true;
    });
    return found;
}

bool VirtualFileSystem::readSymbolicLink(StringView path, ImmutableString& target) const {
    return lastMountedFirst(state_,
                            [&](FileSystemFileSystemI* fs) { return fs->readSymbolicLink(path, target); });
}

bool VirtualFileSystem::createSymbolicLink(StringView path, StringView target) const {
    return lastMountedFirst(state_,
                            [&](FileSystemFileSystemI* fs) { return fs->createSymbolicLink(path, target); });
}

bool VirtualFileSystem::createNewDirectory(StringView path) const {
    return lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) { return fs->createNewDirectory(path); });
}

FileSystemFileI* VirtualFileSystem::createNewFile(StringView path) const {
    FileSystemFileI* file = nullptr;
    lastMountedFirst(state_,
                     [&](FileSystemFileSystemI* fs) { return (file = fs->createNewFile(path)) != nullptr; });
    return file;
}

bool VirtualFileSystem::syncToDisk(StringView path) const {
    bool result = false;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        const EntryType t = fs->entryType(path);
        if (t == EntryType::Unknown || t == EntryType::Missing) return false;
        result = fs->syncToDisk(path);
        return true;
    });
    return result;
}

// As removeDirectory: the entry's type is asked only when the removal
// failed, to tell a file system that holds it from one that does not.
bool VirtualFileSystem::removeEntry(StringView path) const {
    bool result = false;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        if (fs->deleteFile(path)) {
            result = true;
            return true;
        }
        const EntryType t = fs->entryType(path);
        return t != EntryType::Unknown && t != EntryType::Missing;
    });
    return result;
}

NewFileCopy VirtualFileSystem::copyToNewFile(StringView source, StringView target) const {
    NewFileCopy result = NewFileCopy::Unsupported;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        result = fs->copyToNewFile(source, target);
        return result != NewFileCopy::NotHere;
    });
    return result == NewFileCopy::NotHere ? NewFileCopy::Unsupported : result;
}

FolderEmptying VirtualFileSystem::emptyFolder(StringView folder) const {
    FolderEmptying result = FolderEmptying::Unsupported;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        result = fs->emptyFolder(folder);
        return result != FolderEmptying::NotHere;
    });
    return result == FolderEmptying::NotHere ? FolderEmptying::Unsupported : result;
}

namespace {

// An open file read in chunks as a byte source; a short read is a failure.
class FileSource : public ByteSource {
public:
    explicit FileSource(FileSystemFileI* file) : file_(file), left_(file->size()) {}
    int next(const uint8_t*& data, size_t& size, ImmutableString& error) override {
        if (left_ <= 0) return 0;
        const size_t wanted = size_t(std::min<int64_t>(left_, int64_t(kChunk)));
        if (file_->read(buffer_.get(), 1, wanted) != wanted) {
            error = ImmutableString("the source file read short");
            return -1;
        }
        left_ -= int64_t(wanted);
        data = buffer_.get();
        size = wanted;
        return 1;
    }

private:
    static constexpr size_t kChunk = 65536;
    FileSystemFileI* file_;
    int64_t left_;
    std::unique_ptr<uint8_t[]> buffer_ = std::make_unique<uint8_t[]>(kChunk);
};

void setError(ImmutableString* error, const char* text) {
    if (error) *error = ImmutableString(text);
}

} // namespace

bool VirtualFileSystem::copyFile(StringView source, StringView target, bool overwrite,
                                 ImmutableString* error) const {
    if (source == target) return true;
    if (!overwrite && exists(target)) {
        setError(error, "the target exists");
        return false;
    }
    std::unique_ptr<FileSystemFileI> in(openRead(source));
    if (!in) {
        setError(error, "the source file cannot be opened");
        return false;
    }
    FileSource bytes(in.get());
    return writeWholeFile(target, bytes, error, overwrite);
}

bool VirtualFileSystem::writeWholeFile(StringView path, const void* bytes, size_t size,
                                       ImmutableString* error, bool overwrite) const {
    if (!bytes && size > 0) {
        setError(error, "no bytes to write");
        return false;
    }
    BlockByteSource source(bytes, size);
    return writeWholeFile(path, source, error, overwrite);
}

bool VirtualFileSystem::writeWholeFile(StringView path, ByteSource& source, ImmutableString* error,
                                       bool overwrite) const {
    ImmutableString why("no file system can write the path");
    // The first file system (last mounted first) that writes files answers;
    // the others pass. A failed write is not tried again elsewhere: its
    // source may be spent.
    bool written = false;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        ImmutableString message;
        written = fs->writeWhole(path, source, overwrite, message);
        if (!written && !message.empty()) why = message;
        return written || !message.empty();
    });
    if (!written && error) *error = why;
    return written;
}

bool VirtualFileSystem::readWholeFile(StringView path, std::vector<uint8_t>& out, ImmutableString* error,
                                      uint64_t limit) const {
    out.clear();
    std::unique_ptr<FileSystemFileI> in(openRead(path));
    if (!in) {
        setError(error, "the file cannot be opened");
        return false;
    }
    const int64_t size = in->size();
    if (size < 0 || uint64_t(size) > limit) {
        setError(error, "the file is larger than the limit for whole-file reads");
        return false;
    }
    out.resize(size_t(size));
    if (size > 0 && in->read(out.data(), 1, size_t(size)) != size_t(size)) {
        out.clear();
        setError(error, "the file read short");
        return false;
    }
    return true;
}

void VirtualFileSystem::addMemoryFile(StringView path, const void* data, int64_t size) const {
    if (state_->memory) state_->memory->addBlock(path, data, size);
}

void VirtualFileSystem::registerStaticFiles() const {
    for (StaticFileTable* t = gStaticTables; t; t = t->next)
        for (uint64_t i = 0; i < t->count; ++i)
            addMemoryFile(StringView(t->records[i].path), t->records[i].data, int64_t(t->records[i].size));
}

DirectoryIterator VirtualFileSystem::openDirectory(StringView path) const {
    return DirectoryIterator(*this, FilePath::fromView(path));
}

FilePath expandPath(StringView path) {
    FilePath given = FilePath::fromView(path);
    if (given.isAbsolute()) return given;
    FilePath result = virtualFileSystem().specialFolder(SpecialFolder::CurrentDirectory);
    if (!path.empty() && path[0] == '~')
        result.appendView(StringView(path.data() + 1, path.length() - 1));
    else
        result.appendView(path);
    return result;
}

DirectoryIterator::DirectoryIterator(VirtualFileSystem registry, const FilePath& folder) : folder_(folder) {
    for (const MountEntry& m : registry.state()->mounts) {
        if (!m.fileSystem) continue;
        if (auto* platform = typedObjectCast<PlatformFileSystem>(m.fileSystem)) {
            bool duplicate =
                std::any_of(fileSystems_.begin(), fileSystems_.end(), [&](FileSystemFileSystemI* fs) {
                    auto* other = typedObjectCast<PlatformFileSystem>(fs);
                    return other && other->root() == platform->root();
                });
            if (duplicate) continue;
        }
        fileSystems_.push_back(m.fileSystem);
    }
    openFrom(fileSystems_.empty() ? -1 : 0);
}

void DirectoryIterator::openFrom(int32_t index) {
    index_ = index;
    if (index_ < 0) return;
    while (index_ < int32_t(fileSystems_.size())) {
        current_ = FilePath::fromCString("");
        if (fileSystems_[size_t(index_)]->firstEntry(handle_, folder_.view(), current_)) return;
        handle_ = 0;
        ++index_;
    }
}

FileSystemFileSystemI* DirectoryIterator::currentFileSystem() const {
    if (index_ < 0 || index_ >= int32_t(fileSystems_.size())) return nullptr;
    return fileSystems_[size_t(index_)];
}

DirectoryIterator::~DirectoryIterator() {
    if (FileSystemFileSystemI* fs = currentFileSystem())
        if (handle_) fs->closeListing(handle_);
    handle_ = 0;
    fileSystems_.clear();
}

void DirectoryIterator::next() {
    FileSystemFileSystemI* fs = currentFileSystem();
    if (!fs) return;
    if (handle_ && fs->nextEntry(handle_, folder_.view(), current_)) return;
    handle_ = 0;
    openFrom(index_ + 1);
}

bool DirectoryIterator::displayName(ImmutableString& out) {
    if (!currentFileSystem()) {
        out = ImmutableString();
        return false;
    }
    if (!fileSystemDisplayName(out)) out = current_.fileNameText();
    return true;
}

bool DirectoryIterator::fileSystemDisplayName(ImmutableString& out) {
    FileSystemFileSystemI* fs = currentFileSystem();
    if (!fs || !fs->entryDisplayName(out, handle_) || out.empty()) {
        out = ImmutableString();
        return false;
    }
    return true;
}

StatInfo DirectoryIterator::info() {
    StatInfo s;
    if (!isValid()) return s; // past the end there is no entry to describe
    if (FileSystemFileSystemI* fs = currentFileSystem())
        if (fs->entryInfo(s, handle_, current_.view()) && s.exists()) return s;
    for (FileSystemFileSystemI* fs : fileSystems_) {
        StatInfo t;
        if (fs->entryInfo(t, 0, current_.view()) && t.exists()) return t;
    }
    return StatInfo();
}

EntryKind DirectoryIterator::kind() {
    if (!isValid()) return EntryKind::None;
    if (FileSystemFileSystemI* fs = currentFileSystem()) {
        const EntryKind k = fs->entryKind(handle_, current_.view());
        if (k == EntryKind::File || k == EntryKind::Directory) return k;
    }
    return info().entryKind();
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this == &other) return *this;
    close();
    file_ = other.file_;
    mode_ = other.mode_;
    other.file_ = nullptr;
    other.mode_ = Closed;
    return *this;
}

bool FileHandle::open(const FilePath& path) {
    close();
    file_ = virtualFileSystem().openRead(path.view());
    if (file_) mode_ = Reading;
    return file_ != nullptr;
}

bool FileHandle::openWrite(const FilePath& path) {
    close();
    file_ = virtualFileSystem().openWrite(path.view());
    if (file_) mode_ = Writing;
    return file_ != nullptr;
}

bool FileHandle::close() {
    const bool ok = file_ ? file_->close() : true;
    delete file_;
    file_ = nullptr;
    mode_ = Closed;
    return ok;
}

size_t FileHandle::read(void* buffer, size_t elementSize, size_t count) {
    return file_ ? file_->read(buffer, elementSize, count) : 0;
}
size_t FileHandle::write(const void* bytes, size_t count) {
    return file_ ? file_->write(bytes, 1, count) : 0;
}
int64_t FileHandle::size() {
    return file_ ? file_->size() : 0;
}
FileStorage FileHandle::storage() {
    return file_ ? file_->storage() : FileStorage::Stream;
}
ByteView FileHandle::data() {
    return file_ ? file_->data() : ByteView{};
}

} // namespace jx
