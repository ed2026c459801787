#include "base/resource_container.h"

#include <algorithm>
#include <cstring>

#include "base/file_path.h"

// The linker marks the bounds of the "qv2vfs" section of this module, where
// each embedded container leaves one descriptor. Weak and hidden: a module
// without containers gets null bounds, and a plug-in library sees its own
// section, never the host program's.
extern "C" {
extern const jx::ResourceContainerDescriptor __start_qv2vfs[] __attribute__((weak, visibility("hidden")));
extern const jx::ResourceContainerDescriptor __stop_qv2vfs[] __attribute__((weak, visibility("hidden")));
}

namespace jx {

namespace {

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void writeU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
    out[at + 2] = uint8_t(v >> 16);
    out[at + 3] = uint8_t(v >> 24);
}

} // namespace

ContainerReadResult
readResourceContainer(const void* container, size_t size,
                      const std::function<void(StringView, const uint8_t*, uint32_t)>& onEntry) {
    const auto* bytes = static_cast<const uint8_t*>(container);
    if (!bytes || size < kResourceContainerHeaderSize) return ContainerReadResult::Rejected;
    if (std::memcmp(bytes, "QVVF", 4) != 0 || readU32(bytes + 4) != kResourceContainerVersion)
        return ContainerReadResult::Rejected;
    uint64_t count = readU32(bytes + 8);
    if (count == 0 || uint64_t(size) < kResourceContainerHeaderSize + kResourceContainerEntrySize * count)
        return ContainerReadResult::Rejected;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + kResourceContainerHeaderSize + kResourceContainerEntrySize * i;
        uint64_t nameOffset = readU32(e), nameLength = readU32(e + 4);
        uint64_t dataOffset = readU32(e + 8), dataLength = readU32(e + 12);
        if (nameOffset + nameLength > size || dataOffset + dataLength > size)
            return ContainerReadResult::Truncated;
        onEntry(StringView(reinterpret_cast<const char*>(bytes + nameOffset), size_t(nameLength)),
                bytes + dataOffset, uint32_t(dataLength));
    }
    return ContainerReadResult::Read;
}

bool writeResourceContainer(std::vector<ResourceSourceFile> files, std::vector<uint8_t>& out,
                            std::string* error) {
    out.clear();
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        out.clear();
        return false;
    };
    if (files.empty()) return fail("no files to pack");
    std::sort(files.begin(), files.end(), [](const ResourceSourceFile& a, const ResourceSourceFile& b) {
        return comparePathText(a.name, b.name) < 0;
    });
    for (size_t i = 0; i < files.size(); ++i) {
        if (!isNormalizedAbsolute(files[i].name) || files[i].name == "/")
            return fail("not a normalised absolute path: " + files[i].name);
        if (i > 0 && files[i].name == files[i - 1].name) return fail("packed twice: " + files[i].name);
    }
    uint64_t total = kResourceContainerHeaderSize + kResourceContainerEntrySize * files.size();
    for (const ResourceSourceFile& f : files) total += f.name.size() + f.bytes.size();
    if (total > UINT32_MAX) return fail("the container would pass 4 GiB");

    out.assign(size_t(total), 0);
    std::memcpy(out.data(), "QVVF", 4);
    writeU32(out, 4, kResourceContainerVersion);
    writeU32(out, 8, uint32_t(files.size()));
    size_t at = kResourceContainerHeaderSize + kResourceContainerEntrySize * files.size();
    for (size_t i = 0; i < files.size(); ++i) {
        size_t entry = kResourceContainerHeaderSize + kResourceContainerEntrySize * i;
        writeU32(out, entry, uint32_t(at));
        writeU32(out, entry + 4, uint32_t(files[i].name.size()));
        std::memcpy(out.data() + at, files[i].name.data(), files[i].name.size());
        at += files[i].name.size();
    }
    for (size_t i = 0; i < files.size(); ++i) {
        size_t entry = kResourceContainerHeaderSize + kResourceContainerEntrySize * i;
        writeU32(out, entry + 8, uint32_t(at));
        writeU32(out, entry + 12, uint32_t(files[i].bytes.size()));
        if (!files[i].bytes.empty())
            std::memcpy(out.data() + at, files[i].bytes.data(), files[i].bytes.size());
        at += files[i].bytes.size();
    }
    return true;
}

std::vector<ResourceContainerDescriptor> linkedResourceContainers() {
    std::vector<ResourceContainerDescriptor> result;
    const ResourceContainerDescriptor* begin = __start_qv2vfs;
    const ResourceContainerDescriptor* end = __stop_qv2vfs;
    if (!begin || !end) return result;
    for (const ResourceContainerDescriptor* d = begin; d < end; ++d) result.push_back(*d);
    return result;
}

size_t ResourceFile::read(void* buffer, size_t elementSize, size_t count) {
    return readWholeElements(data_, size_, position_, buffer, elementSize, count);
}

bool ResourceFile::seek(int64_t offset, int origin) {
    return seekWithin(size_, position_, offset, origin);
}

Win32ResourceFileSystem::Win32ResourceFileSystem(bool indexModule) {
    if (!indexModule) return;
    for (const ResourceContainerDescriptor& d : linkedResourceContainers())
        addContainer(d.data, size_t(d.size));
}

ContainerReadResult Win32ResourceFileSystem::addContainer(const void* container, size_t size) {
    return readResourceContainer(container, size,
                                 [this](StringView name, const uint8_t* data, uint32_t length) {
                                     addFile(name, data, int64_t(length));
                                 });
}

FileSystemFileI* Win32ResourceFileSystem::openRead(StringView path) {
    const MemoryFileEntry* e = index_.findForOpen(path);
    if (!e) return nullptr;
    return new ResourceFile(e->data, e->size);
}

} // namespace jx
