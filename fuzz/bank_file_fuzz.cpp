// Feeds arbitrary bytes to the bank file reader's parser and each record's
// metadata text to the metadata reader and, written again, back to it.
// Every view must lie inside the input, no record may be taken without its
// bytes, and the metadata reader keeps its tag indices in the vocabulary.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
