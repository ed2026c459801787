#pragma once
// Style sheet loading and sharing: parsed sheets live in one process-wide
// list and serve every context that loads the same source again, unless
// their parse read the loading context's variables (then the context owns
// its private copy).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/immutable_string.h"
#include "ui/css/css_parser.h"

namespace qv::css {

class EngineStyleContext;
class StyleSheet;

// An image url a shared sheet met, with what the first context's image
// table held for it.
struct SharedStyleSheetImage {
    jx::ImmutableString url;
    uint32_t loadFlags = 0;
    float size = 0;
};

struct SharedStyleSheetEntry {
    jx::ImmutableString sourceName;
    jx::ImmutableString sourceText;
    std::vector<ImportRecord> imports;
    StyleSheet* sheet = nullptr;
    int32_t refCount = 0;
    std::vector<SharedStyleSheetImage> images;
};

using SharedStyleSheetList = std::vector<SharedStyleSheetEntry*>;

// The process-wide list (made on first use).
SharedStyleSheetList& sharedStyleSheets();

// Attaches the text's sheet to the context with the origin, parsing it only
// when no shared entry of the same name, text and import answers exists;
// false without a context or with an empty text.
bool loadStyleSheet(SharedStyleSheetList& list, EngineStyleContext* context, std::string_view sourceName,
                    std::string_view text, uint16_t origin, ImportResolver resolver, void* userData);
// The file through the virtual file system; @import names resolve against
// the file's folder through the same file system.
bool loadStyleSheetFile(EngineStyleContext* context, std::string_view path, uint16_t origin);
// A text under the source name "<text>", without import resolution.
bool loadStyleSheetText(EngineStyleContext* context, std::string_view text, uint16_t origin);

SharedStyleSheetEntry* findSharedStyleSheet(SharedStyleSheetList& list, std::string_view sourceName,
                                            std::string_view text, ImportResolver resolver, void* userData);
// Drops one use of the entry holding the sheet; the last use destroys the
// sheet and removes its entry (the list's last entry takes its place). A
// sheet no entry holds is ignored. All operations on shared lists are
// thread-safe.
void releaseSharedStyleSheet(SharedStyleSheetList& list, const StyleSheet* sheet);
// Destroys every entry (process shutdown); answers how many were still in
// use (a context that still lists one of them holds a dangling sheet).
size_t destroySharedStyleSheets(SharedStyleSheetList& list);

} // namespace qv::css
