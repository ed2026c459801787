// A resource container of any bytes: indexing must stop at the first entry
// that points outside it, and every indexed file must read back within it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/resource_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A private copy of exactly the input's size, so any over-read is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    jx::Win32ResourceFileSystem fs(false);
    fs.addContainer(copy.get(), size);
    const jx::FileEntryIndex& index = fs.index();
    std::vector<uint8_t> buffer;
    for (int32_t i = 0; i < index.count(); ++i) {
        const jx::MemoryFileEntry* e = index.at(i);
        const auto* p = static_cast<const uint8_t*>(e->data);
        if (p < copy.get() || p + e->size > copy.get() + size) std::abort();
        std::unique_ptr<jx::FileSystemFileI> f(fs.openRead(e->path.view()));
        if (!f) continue; // a relative name cannot be opened by its own spelling
        buffer.resize(size_t(f->size()) + 1);
        if (f->read(buffer.data(), 1, buffer.size()) != size_t(f->size())) std::abort();
        (void)fs.stat(e->path.view());
    }
    jx::FileSystemFileSystemI::ListingHandle h = 0;
    jx::FilePath entry;
    int guard = 0;
    for (bool ok = fs.firstEntry(h, "/", entry); ok && guard < 10000; ok = fs.nextEntry(h, "/", entry))
        ++guard;
    return 0;
}
