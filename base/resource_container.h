#pragma once
// The embedded resource container and the resource file system.
//
// A container (magic "QVVF", version 1) holds named files: a 16-byte
// header {magic, version, entry count, reserved}, then 16-byte entries
// {name offset, name length, data offset, data length}; every integer is
// unsigned 32-bit little-endian and offsets count from the container's
// first byte. Names are absolute paths without terminator; data is stored
// as it is.
//
// The build packs the files of a resource list into a container and links
// it into the program or the plug-in library (see cmake/resources.cmake).
// Win32ResourceFileSystem indexes every container linked into the module
// that holds this code and serves the files read-only, straight from the
// module's memory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/memory_file_system.h"
#include "base/virtual_file_system.h"

namespace jx {

constexpr uint32_t kResourceContainerVersion = 1;
constexpr size_t kResourceContainerHeaderSize = 16;
constexpr size_t kResourceContainerEntrySize = 16;

// What a module records for each linked container (in the section
// "qv2vfs"): where the container lies and its byte size.
struct ResourceContainerDescriptor {
    const void* data;
    uint64_t size;
};

enum class ContainerReadResult {
    Read,      // every entry was valid
    Truncated, // an entry pointed outside the container; the entries before it were delivered
    Rejected,  // too small, wrong magic or version, no entries or a table that does not fit
};

// Delivers the entries of one container in table order until the first
// entry whose name or data lies outside the container.
ContainerReadResult readResourceContainer(
    const void* container, size_t size,
    const std::function<void(StringView name, const uint8_t* data, uint32_t length)>& onEntry);

struct ResourceSourceFile {
    std::string name; // absolute path inside the container
    std::vector<uint8_t> bytes;
};

// A container with the files sorted by name: table, names, then data.
// False (out emptied) when there are no files, a name is not a normalised
// absolute path, two names are equal, or the container would pass 4 GiB.
bool writeResourceContainer(std::vector<ResourceSourceFile> files, std::vector<uint8_t>& out,
                            std::string* error);

// The containers linked into this module.
std::vector<ResourceContainerDescriptor> linkedResourceContainers();

class ResourceFile : public FileSystemFileI {
public:
    ResourceFile(const void* data, int64_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    int64_t size() override { return size_; }
    size_t read(void* buffer, size_t elementSize, size_t count) override;
    size_t write(const void*, size_t, size_t) override { return 0; }
    bool seek(int64_t offset, int origin) override;
    int64_t tell() override { return position_; }
    bool eof() override { return position_ >= size_; }
    FileStorage storage() override { return FileStorage::Memory; }
    ByteView data() override { return ByteView{data_, size_}; }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t position_ = 0;
};

class Win32ResourceFileSystem : public IndexedFileSystem {
    QVOBJECT(Win32ResourceFileSystem, FileSystemFileSystemI)

public:
    using FileEntry = MemoryFileEntry;

    // Indexes the containers linked into this module.
    Win32ResourceFileSystem() : Win32ResourceFileSystem(true) {}
    explicit Win32ResourceFileSystem(bool indexModule);

    // Indexes one container; its memory must outlive the file system.
    ContainerReadResult addContainer(const void* container, size_t size);
    void addFile(StringView name, const void* data, int64_t length) {
        index_.add(name, data, nullptr, length);
    }

    FileSystemFileI* openRead(StringView path) override;
};

} // namespace jx
