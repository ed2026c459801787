/*
 * Reads style sheet text through the virtual file system and hands it to the CSS engine together
 * with the shared sheet store and the target context. A sheet from a file also passes its folder
 * and a callback, through which the engine asks for the text of each import; a sheet from text
 * passes neither.
 */
#include "presets/style_sheets.h"

#include <memory>
#include <string>

#include "base/virtual_file_system.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"

namespace qva {

namespace {

// userData is the base folder as a C string, or null when the sheet's path has no folder.
bool importTrampoline(void* userData, std::string_view name, jx::ImmutableString& text) {
    return resolveStyleImport(static_cast<const char*>(userData), name, text);
}

// Closes before deleting; unique_ptr skips this for a null handle, so a failed open needs no care.
struct FileCloser {
    void operator()(jx::FileSystemFileI* f) const {
        f->close();
        delete f;
    }
};
using FileHandle = std::unique_ptr<jx::FileSystemFileI, FileCloser>;

FileHandle openFile(std::string_view path) {
    return FileHandle(jx::virtualFileSystem().openRead(jx::StringView(path.data(), path.size())));
}

// The whole content of an open file; false when it is larger than a
// whole-file read may be or reads short.
bool readAll(jx::FileSystemFileI& file, std::string& out) {
    // A file that exposes its bytes is copied straight from them; otherwise it is read by size
    // below.
    const jx::ByteView direct = file.data();
    if (direct.data) {
        if (uint64_t(direct.size) > jx::kMaxWholeFileSize) return false;
        out.assign(reinterpret_cast<const char*>(direct.data), size_t(direct.size));
        return true;
    }
    const int64_t size = file.size();
    // The sign is tested first because a negative size cast to unsigned would turn huge.
    if (size < 0 || uint64_t(size) > jx::kMaxWholeFileSize) return false;
    out.resize(size_t(size));
    return size == 0 || file.read(out.data(), 1, size_t(size)) == size_t(size);
}

// The cast is unchecked: the context must really be an EngineStyleContext.
qv::css::EngineStyleContext* engineOf(qv::StyleContext* context) {
    return static_cast<qv::css::EngineStyleContext*>(context);
}

} // namespace

bool resolveStyleImport(const char* base, std::string_view importPath, jx::ImmutableString& out) {
    std::string path(importPath);
    // With base "skins/dark/", "knobs.css" becomes "skins/dark/knobs.css", while "/knobs.css"
    // stays as it is.
    if (!importPath.empty() && importPath.front() != '/' && base && *base) path = std::string(base) + path;
    FileHandle file = openFile(path);
    if (!file) return false;
    std::string text;
    if (!readAll(*file, text)) return false;
    out = jx::ImmutableString(jx::StringView(text.data(), text.size()));
    return true;
}

bool loadStyleSheetFile(std::string_view path, qv::StyleContext* context, uint16_t origin) {
    if (path.empty() || !context) return false;
    FileHandle file = openFile(path);
    if (!file) return false;
    // "skins/dark/main.css" has its last slash at 10, giving "skins/dark/"; "main.css" gives an
    // empty base, passed on as null.
    const size_t slash = path.rfind('/');
    const std::string base =
        slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
    std::string text;
    if (!readAll(*file, text)) return false;
    // The text is a copy, so the file can be closed before parsing opens any imports.
    file.reset();
    // The base pointer is valid only until this function returns; the const_cast just fits the
    // void* parameter, as the callback only reads it.
    return qv::css::loadStyleSheet(qv::css::sharedStyleSheets(), engineOf(context), path, text, origin,
                                   &importTrampoline,
                                   const_cast<char*>(base.empty() ? nullptr : base.c_str()));
}

bool loadStyleSheetText(std::string_view text, qv::StyleContext* context, uint16_t origin) {
    if (text.empty() || !context) return false;
    return qv::css::loadStyleSheet(qv::css::sharedStyleSheets(), engineOf(context), "<text>", text, origin,
                                   nullptr, nullptr);
}

uint32_t countSheetsOfOrigin(const qv::StyleContext* context, uint16_t origin) {
    if (!context) return 0;
    uint32_t n = 0;
    // Entries without a sheet are not counted.
    for (const qv::css::SheetEntry& e : static_cast<const qv::css::EngineStyleContext*>(context)->sheetList())
        if (e.sheet && e.origin == origin) ++n;
    return n;
}

} // namespace qva
