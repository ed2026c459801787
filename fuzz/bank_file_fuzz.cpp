// Feeds arbitrary bytes to the bank file reader's parser and each record's
// metadata text to the metadata reader and, written again, back to it.
// Every view must lie inside the input, no record may be taken without its
// bytes, and the metadata reader keeps its tag indices in the vocabulary.
// The records then go through the import's tag mapping, which may add at
// most its budget of names, and its choice of file names, which must give
// every record its own name for a few looks each, names that are UTF-8
// whatever the bytes. A read capped at a few records takes the same first
// ones and tells of the rest.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "base/text_functions.h"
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

bool wellFormedUtf8(const std::string& s) {
    const char* cursor = s.data();
    const char* const end = s.data() + s.size();
    while (cursor < end) {
        const char* at = cursor;
        jx::utf8Decode(cursor, end);
        if (cursor == at) return false;
    }
    return true;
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
    // A capped read takes the same first records and tells of the rest.
    const size_t cap = size % 4;
    qva::BankFileContents capped;
    qva::parseBankFile(data, size, capped, cap);
    if (capped.records.size() > cap) fail("more records than the cap");
    if (capped.tooMany != (file.records.size() > cap)) fail("records beyond the cap not told");
    for (size_t i = 0; i < capped.records.size(); ++i)
        if (capped.records[i].name.data() != file.records[i].name.data()) fail("a capped read differs");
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
        if (!wellFormedUtf8(base)) fail("a cleaned name that is not UTF-8");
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
