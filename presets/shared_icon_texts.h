#pragma once
// The shared icon files and their style sheet as static texts, generated at
// build time from resources/qva/icons/ and resources/qva/icons.css, for the
// installation step that puts them into the in-memory file system.
#include <cstddef>
#include <span>

namespace qva {

struct SharedIconFile {
    const char* path; // "/resources/qva/icons/<name>.svg"
    const char* text; // the SVG text, NUL-terminated
    size_t size;      // bytes without the NUL
};

// The 24 icon files in name order.
std::span<const SharedIconFile> sharedIconFiles();
// The icon sheet's text (NUL-terminated) and its size.
const char* sharedIconSheet();
size_t sharedIconSheetSize();

} // namespace qva
