// A zip archive of any bytes: adding it and opening, reading and listing
// its entries must never crash or read outside the archive.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/zip_file_system.h"

namespace {

void walk(jx::ZipFileSystem& zfs, const jx::FilePath& folder, int depth, int& budget) {
    jx::FileSystemFileSystemI::ListingHandle h = 0;
    jx::FilePath entry;
    for (bool ok = zfs.firstEntry(h, folder.view(), entry); ok && budget > 0;
         ok = zfs.nextEntry(h, folder.view(), entry)) {
        --budget;
        jx::StatInfo s = zfs.stat(entry.view());
        if (s.isDirectory() && depth < 8) {
            walk(zfs, entry, depth + 1, budget);
        } else if (s.isFile() && s.size < (1 << 22)) {
            std::unique_ptr<jx::FileSystemFileI> f(zfs.openRead(entry.view()));
            if (f) {
                std::vector<uint8_t> bytes(size_t(f->size()) + 1);
                f->read(bytes.data(), 1, bytes.size());
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    jx::ZipFileSystem zfs;
    if (!zfs.addArchive("fuzz.zip", data, size)) return 0;
    int budget = 2000;
    walk(zfs, jx::FilePath::fromCString("/"), 0, budget);
    return 0;
}
