#pragma once
// The bank file's layout: the magic "APBANK1\n", the layout name, the bank
// name, the preset count and per preset its slot, name, metadata text and
// content; integers are u32 little-endian, texts a u32 length and bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "presets/preset_library.h"

namespace qva {

constexpr std::string_view kBankMagic{"APBANK1\n", 8};

struct BankFileRecord {
    uint32_t slot = 0xFFFFFFFFu;
    std::string_view name;
    std::string_view meta;
    std::string_view content;
};

struct BankFileContents {
    std::string_view layoutName;
    std::string_view bankName;
    uint32_t count = 0;
    std::vector<BankFileRecord> records; // the whole records, in file order
    bool headerDamaged = false;          // the names or the count run past the end
    bool damaged = false;                // a record runs past the end
    bool tooMany = false;                // whole records beyond maxRecords were there
};

// False when the bytes do not start with the magic. Every length is checked
// against the bytes left before anything is taken; views point into bytes.
// At most maxRecords records are taken; tooMany tells of one more.
bool parseBankFile(const uint8_t* bytes, size_t size, BankFileContents& out, size_t maxRecords = SIZE_MAX);

// One import makes at most this many presets, and an export writes no bank
// of more: a bank file of more records is refused before anything is made.
constexpr size_t kMaxBankPresets = 4096;

// A bank import adds at most this many names to the library's tags; the
// rest are left out of the imported presets and reported.
constexpr size_t kMaxImportedTags = 256;

struct ImportedTags {
    size_t added = 0;
    std::unordered_set<std::string> dropped; // the new names left out, letters folded
};

// A record's metadata text as the library's own tags and fields: tags are
// mapped by name, a name the library lacks is added while the import's
// budget lasts.
PresetMeta importedMeta(LibraryData& library, std::string_view text, ImportedTags& tags);

// The free file names of one import: per base name the next number to try
// is kept, so records of one name cost a look or two each, not one per
// file made before them.
class ImportNames {
public:
    explicit ImportNames(std::function<bool(const std::string&)> taken) : taken_(std::move(taken)) {}
    // folder/base + extension, else folder/base (k) + extension with the
    // first k from 2 whose path is not taken.
    std::string pick(const std::string& folder, const std::string& base, const std::string& extension);

private:
    std::function<bool(const std::string&)> taken_;
    std::unordered_map<std::string, uint64_t> next_;
};

// Appends a u32 and a text in the bank file's encoding.
void appendU32(std::string& out, uint32_t value);
void appendText(std::string& out, std::string_view text);

} // namespace qva
