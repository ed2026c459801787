#pragma once
// The bank file's layout: the magic "APBANK1\n", the layout name, the bank
// name, the preset count and per preset its slot, name, metadata text and
// content; integers are u32 little-endian, texts a u32 length and bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
};

// False when the bytes do not start with the magic. Every length is checked
// against the bytes left before anything is taken; views point into bytes.
bool parseBankFile(const uint8_t* bytes, size_t size, BankFileContents& out);

// Appends a u32 and a text in the bank file's encoding.
void appendU32(std::string& out, uint32_t value);
void appendText(std::string& out, std::string_view text);

} // namespace qva
