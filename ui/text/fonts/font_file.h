#pragma once
// The bytes of a font file of the virtual file system: read in place when
// the file lies in memory (the file stays open), otherwise read once into a
// buffer of the file's size.
#include <cstdint>
#include <memory>

#include "base/immutable_string.h"
#include "base/virtual_file_system.h"

namespace qv {

struct FontFileBytes {
    jx::FileHandle file; // open while its bytes are read in place
    std::unique_ptr<uint8_t[]> owned;
    const uint8_t* data = nullptr;
    uint64_t size = 0;
};

// False for a file that does not open, is empty or reads short.
bool openFontFile(jx::StringView path, FontFileBytes& out);
// The same over a file already open (taken over by out).
bool openFontFile(jx::FileHandle&& file, FontFileBytes& out);

} // namespace qv
