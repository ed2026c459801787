// Feeds arbitrary bytes to the bank file reader's parser and each record's
// metadata text to the metadata reader and, written again, back to it.
// Every view must lie inside the input, no record may be taken without its
// bytes, and the metadata reader keeps its tag indices in the vocabulary.
// The records then go through the import's tag mapping, which may add at
// most its budget of names, and its choice of file names, which must give
// every record its own name for a few looks each.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "presets/bank_file.h"
#include "presets/preset_library.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "bank file fuzz: %s\n", what);
    std::abort();
}

bool inside(std::string_view view, const uint8_t* data, size_t size) {
    if (view.empty()) return true;
    const auto* p = reinterpret_cast<const uint8_t*>(view.data());
    return p >= data && view.size() <= size && p - data <= static_cast<std::ptrdiff_t>(size - view.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qva::BankFileContents file;
    if (!qva::parseBankFile(data, size, file)) return 0;
    if (!inside(file.layoutName, data, size) || !inside(file.bankName, data, size))
        fail("header outside the input");
    if (file.records.size() > file.count || file.records.size() * 16 > size)
        fail("records without their bytes");
    if (file.headerDamaged && !file.records.empty()) fail("records after a damaged header");
    qva::LibraryData library;
    library.tagNames = {"Bass", "Pad"};
    qva::ImportedTags budget;
    std::set<std::string> made;
    uint64_t looks = 0;
    qva::ImportNames names([&](const std::string& path) {
        ++looks;
        return made.count(path) != 0;
    });
    for (size_t i = 0; i < file.records.size(); ++i) {
        const qva::BankFileRecord& rec = file.records[i];
        const qva::PresetMeta meta = qva::importedMeta(library, rec.meta, budget);
        if (library.tagNames.size() > 2 + qva::kMaxImportedTags) fail("an import added too many tags");
        for (uint16_t t : meta.tags)
            if (t >= library.tagNames.size()) fail("imported tag outside the vocabulary");
        std::string base = qva::cleanFileName(rec.name);
        if (base.empty()) base = "Preset " + std::to_string(i + 1);
        if (!made.insert(names.pick("f", base, ".p")).second) fail("two records given one file name");
        if (looks > 3 * made.size()) fail("a file name took too many looks");
    }
    for (const qva::BankFileRecord& rec : file.records) {
        if (!inside(rec.name, data, size) || !inside(rec.meta, data, size) ||
            !inside(rec.content, data, size))
            fail("record outside the input");
        qva::LibraryData scratch;
        scratch.tagNames = {"Bass", "Pad"};
        scratch.presets.emplace_back();
        scratch.presets[0].key = "p";
        scratch.readMetadataText(rec.meta);
        for (uint16_t t : scratch.presets[0].meta.tags)
            if (t >= scratch.tagNames.size()) fail("tag outside the vocabulary");
        const std::string again = qva::writeMetadataText(scratch);
        qva::LibraryData reread;
        reread.presets.emplace_back();
        reread.presets[0].key = "p";
        reread.readMetadataText(again);
        for (uint16_t t : reread.presets[0].meta.tags)
            if (t >= reread.tagNames.size()) fail("tag outside the vocabulary");
    }
    return 0;
}
