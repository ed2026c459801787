// Style sheet loading and the process-wide list of shared sheets.
#include "ui/css/style_loading.h"

#include <algorithm>
#include <mutex>

#include "base/text_id.h"
#include "base/virtual_file_system.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

namespace {
// The process list outlives every static: contexts held by other statics
// (a process environment) release their sheets after this file's statics
// are gone.
SharedStyleSheetList& processList() {
    static auto* list = new SharedStyleSheetList;
    return *list;
}
} // namespace

SharedStyleSheetList& sharedStyleSheets() {
    return processList();
}

namespace {

// Guards every shared list: UI threads of several contexts load and release
// sheets at once. Recursive, since a sheet's loading may reach a resolver
// that loads another.
std::recursive_mutex& sharedListMutex() {
    static auto* m = new std::recursive_mutex; // used by releases at exit
    return *m;
}

// An entry owns its sheet. Callers hold the list's lock and take the pointer off the list
// themselves.
void destroyEntry(SharedStyleSheetEntry* e) {
    delete e->sheet;
    delete e;
}

// Asks the resolver again for each recorded import and compares both outcome and text, so an
// edited import makes the entry unfit for reuse. Without a resolver each import counts as
// unresolved with empty text.
bool sameImports(const SharedStyleSheetEntry& e, ImportResolver resolver, void* userData) {
    for (const ImportRecord& r : e.imports) {
        jx::ImmutableString text;
        const bool resolved = resolver ? resolver(userData, r.name.sv(), text) : false;
        if (resolved != r.resolved || text.sv() != r.text.sv()) return false;
    }
    return true;
}

void addImageRecords(SharedStyleSheetEntry& entry, const std::vector<jx::ImmutableString>& urls,
                     EngineStyleContext& context) {
    for (const jx::ImmutableString& url : urls) {
        const bool known =
            std::any_of(entry.images.begin(), entry.images.end(),
                        [&url](const SharedStyleSheetImage& i) { return i.url.sv() == url.sv(); });
        if (known) continue;
        const uint32_t key = QVID(url.sv()).value;
        entry.images.push_back({url, context.imageMode(key), context.imageSize(key)});
    }
}

// A sheet parsed for another context: its urls registered here with the
// load flags and size hints the first context's table held.
void registerSharedImages(const SharedStyleSheetEntry& entry, EngineStyleContext& context) {
    // All urls get their flags and sizes before the first request goes out, hence the two loops.
    for (const SharedStyleSheetImage& image : entry.images) {
        context.registerImage(image.url.sv(), image.url.sv(), image.loadFlags, false, true);
        if (image.size > 0) context.setImageSize(QVID(image.url.sv()).value, image.size);
    }
    for (const SharedStyleSheetImage& image : entry.images) context.requestImage(QVID(image.url.sv()).value);
}

} // namespace

SharedStyleSheetEntry* findSharedStyleSheet(SharedStyleSheetList& list, std::string_view sourceName,
                                            std::string_view text, ImportResolver resolver, void* userData) {
    // loadStyleSheet calls this with the lock already held, which the recursive mutex permits.
    // Name and text are compared first, since checking the imports may read files.
    std::lock_guard<std::recursive_mutex> lock(sharedListMutex());
    for (SharedStyleSheetEntry* e : list)
        if (e->sourceName.sv() == sourceName && e->sourceText.sv() == text &&
            sameImports(*e, resolver, userData))
            return e;
    return nullptr;
}

bool loadStyleSheet(SharedStyleSheetList& list, EngineStyleContext* context, std::string_view sourceName,
                    std::string_view text, uint16_t origin, ImportResolver resolver, void* userData) {
    if (!context || text.empty()) return false;
    // Held from the search to the insertion, so two threads loading the same source cannot both
    // miss and add two entries.
    std::lock_guard<std::recursive_mutex> lock(sharedListMutex());
    if (SharedStyleSheetEntry* e = findSharedStyleSheet(list, sourceName, text, resolver, userData)) {
        // A context that already has the sheet adds no use and attaches nothing, so a repeated
        // load leaves the count as it was and does not look at the new origin.
        if (context->hasOwnSheet(e->sheet)) return true;
        ++e->refCount;
        registerSharedImages(*e, *context);
        context->attachSharedSheet(e->sheet, origin);
        return true;
    }
    auto* sheet = new StyleSheet();
    SheetDependencies deps;
    parseStyleSheetText(text.data(), text.size(), *sheet, context, resolver, userData, false, &deps);
    // The result then depends on this context's variables and could be wrong for another, so no
    // entry is made and the next load parses again.
    if (deps.readsContextVariables) {
        context->attachSheet(sheet, origin, true);
        return true;
    }
    auto* entry = new SharedStyleSheetEntry();
    entry->sourceName = jx::ImmutableString(jx::StringView(sourceName.data(), sourceName.size()));
    entry->sourceText = jx::ImmutableString(jx::StringView(text.data(), text.size()));
    entry->imports = std::move(deps.imports);
    entry->sheet = sheet;
    entry->refCount = 1;
    // Has to follow the parse, which fills deps.urls; flags and sizes are read from this context's
    // table for the contexts that share the sheet later.
    addImageRecords(*entry, deps.urls, *context);
    list.push_back(entry);
    context->attachSharedSheet(sheet, origin);
    return true;
}

namespace {

struct FileImports {
    std::string folder; // with its trailing '/', empty for none
};

// A name starting with '/' is used as it stands; others are joined to the folder without
// normalising, so "b.css" under "ui/css/" reads "ui/css/b.css". On failure text is left untouched.
bool resolveFileImport(void* userData, std::string_view name, jx::ImmutableString& text) {
    const auto* imports = static_cast<const FileImports*>(userData);
    std::string path =
        (!name.empty() && name.front() == '/') ? std::string(name) : imports->folder + std::string(name);
    std::vector<uint8_t> bytes;
    if (!jx::virtualFileSystem().readWholeFile(jx::StringView(path.data(), path.size()), bytes)) return false;
    text = jx::ImmutableString(jx::StringView(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

} // namespace

bool loadStyleSheetFile(EngineStyleContext* context, std::string_view path, uint16_t origin) {
    if (!context) return false;
    std::vector<uint8_t> bytes;
    if (!jx::virtualFileSystem().readWholeFile(jx::StringView(path.data(), path.size()), bytes)) return false;
    FileImports imports;
    // "ui/main.css" gives the folder "ui/", while "main.css" has no slash and leaves it empty, so
    // its imports are looked up by their bare names.
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) imports.folder = std::string(path.substr(0, slash + 1));
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The path is the source name, so one file under two spellings gets two entries, and a file
    // whose content changed misses the old one.
    return loadStyleSheet(sharedStyleSheets(), context, path, text, origin, &resolveFileImport, &imports);
}

bool loadStyleSheetText(EngineStyleContext* context, std::string_view text, uint16_t origin) {
    // All such texts share one name, so only the text tells their entries apart.
    return loadStyleSheet(sharedStyleSheets(), context, "<text>", text, origin, nullptr, nullptr);
}

void releaseSharedStyleSheet(SharedStyleSheetList& list, const StyleSheet* sheet) {
    std::lock_guard<std::recursive_mutex> lock(sharedListMutex());
    auto it = std::find_if(list.begin(), list.end(),
                           [sheet](SharedStyleSheetEntry* e) { return e->sheet == sheet; });
    if (it == list.end()) return;
    SharedStyleSheetEntry* entry = *it;
    // The old count is compared: 2 drops to 1 and the entry stays, while 1 goes on to removal.
    if (entry->refCount-- > 1) return;
    // The last use: the sheet goes with its entry, whose place the last
    // entry takes.
    *it = list.back();
    list.pop_back();
    destroyEntry(entry);
}

size_t destroySharedStyleSheets(SharedStyleSheetList& list) {
    std::lock_guard<std::recursive_mutex> lock(sharedListMutex());
    size_t inUse = 0;
    for (SharedStyleSheetEntry* e : list) {
        // Entries are destroyed whatever their count; the number only reports those that still had
        // a use.
        if (e->refCount > 0) ++inUse;
        destroyEntry(e);
    }
    list.clear();
    return inUse;
}

} // namespace qv::css
