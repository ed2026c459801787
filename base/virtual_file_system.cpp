#include "base/virtual_file_system.h"

#include <algorithm>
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

bool VirtualFileSystem::removeDirectory(StringView path) const {
    bool result = true;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        if (!fs->stat(path).isDirectory()) return false;
        result = fs->removeDirectory(path);
        return true;
    });
    return result;
}

bool VirtualFileSystem::deleteFile(StringView path) const {
    bool result = true;
    lastMountedFirst(state_, [&](FileSystemFileSystemI* fs) {
        if (!fs->stat(path).exists()) return false;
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
        result = fs->move(source, target);
        return true;
    });
    return result;
}

bool VirtualFileSystem::copyFile(StringView source, StringView target, bool overwrite) const {
    if (source == target) return true;
    if (!overwrite && exists(target)) return false;
    FileSystemFileI* in = openRead(source);
    if (!in) return false;
    FileSystemFileI* out = openWrite(target);
    if (!out) {
        delete in;
        return false;
    }
    static constexpr size_t kChunk = 16384;
    auto buffer = std::make_unique<uint8_t[]>(kChunk);
    bool ok = true;
    for (;;) {
        size_t got = in->read(buffer.get(), 1, kChunk);
        if (got == 0) break;
        if (out->write(buffer.get(), 1, got) != got) {
            ok = false;
            break;
        }
    }
    if (ok) ok = in->eof();
    delete in;
    delete out;
    return ok;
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
    FileSystemFileSystemI* fs = currentFileSystem();
    if (!fs) {
        out = ImmutableString();
        return false;
    }
    if (!fs->entryDisplayName(out, handle_) || out.empty()) out = ImmutableString(current_.fileName());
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

void FileHandle::close() {
    delete file_;
    file_ = nullptr;
    mode_ = Closed;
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
