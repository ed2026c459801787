#include "ui/text/fonts/font_file.h"

#include <new>

#include "base/file_path.h"

namespace qv {

bool openFontFile(jx::StringView path, FontFileBytes& out) {
    jx::FileHandle file;
    return file.open(jx::FilePath::fromView(path)) && openFontFile(std::move(file), out);
}

bool openFontFile(jx::FileHandle&& file, FontFileBytes& out) {
    out.file = std::move(file);
    if (!out.file.isOpen()) return false;
    const int64_t size = out.file.size();
    if (size <= 0) return false;
    const jx::ByteView bytes = out.file.data();
    if (bytes.data && bytes.size == size) {
        out.data = bytes.data;
        out.size = uint64_t(size);
        return true;
    }
    out.owned.reset(new (std::nothrow) uint8_t[size_t(size)]);
    if (!out.owned || out.file.read(out.owned.get(), 1, size_t(size)) != size_t(size)) return false;
    out.file.close();
    out.data = out.owned.get();
    out.size = uint64_t(size);
    return true;
}

} // namespace qv
