#pragma once
// Loading the editor's style sheets into a style context: a file with its
// imports resolved against the file's folder, a text, and the count of the
// sheets of one origin a context holds (so a sheet is loaded only once).
// Parsing, sharing and the cascade are the CSS engine's.
#include <cstdint>
#include <string_view>

#include "base/immutable_string.h"

namespace qv {
class StyleContext;
}

namespace qva {

// False for an empty path or no context, or when the file does not open.
bool loadStyleSheetFile(std::string_view path, qv::StyleContext* context, uint16_t origin);
// False for an empty text or no context; the source name is "<text>".
bool loadStyleSheetText(std::string_view text, qv::StyleContext* context, uint16_t origin);
// The context's attached sheets of the origin; 0 without a context.
uint32_t countSheetsOfOrigin(const qv::StyleContext* context, uint16_t origin);
// The import callback: the import path against the base folder (with its
// trailing "/"; null or empty for none), read through the virtual file
// system. An absolute or empty import path is taken as it stands.
bool resolveStyleImport(const char* base, std::string_view importPath, jx::ImmutableString& out);

} // namespace qva
