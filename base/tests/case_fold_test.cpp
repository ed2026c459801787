// Unicode simple case folding: single code points across the scripts the
// tables cover, and whole UTF-8 texts with bytes that are not UTF-8.
#include "base/case_fold.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(CaseFold, CodePointsFoldAsTheUnicodeTableSays) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {'A', 'a'},       {'z', 'z'},         {'@', '@'},         {0xC0, 0xE0},     // À
        {0xD7, 0xD7},     {0xDF, 0xDF},       {0xB5, 0x3BC},      {0x100, 0x101},   // µ, Ā
        {0x101, 0x101},   {0x17F, 's'},       {0x178, 0xFF},      {0x3A3, 0x3C3},   // ſ, Ÿ, Σ
        {0x3C2, 0x3C3},   {0x410, 0x430},     {0x42F, 0x44F},     {0x401, 0x451},   // ς, А, Я, Ё
        {0x430, 0x430},   {0x460, 0x461},     {0x1E9E, 0xDF},     {0x2126, 0x3C9},  // ѡ, ẞ, Ω
        {0x212A, 'k'},    {0x130, 0x130},     {0x13F8, 0x13F0},   {0xAB70, 0x13A0}, // K, İ, Cherokee
        {0xFF21, 0xFF41}, {0x10400, 0x10428}, {0x1E900, 0x1E922}, {0x10FFFF, 0x10FFFF},
    };
    for (const auto& [cp, folded] : cases) EXPECT_EQ(jx::simpleCaseFold(cp), folded) << std::hex << cp;
}

TEST(CaseFold, TextsFoldLetterByLetterAndKeepOtherBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"04 Trumpet (\u0422\u0440\u0443\u0431\u0430)", "04 trumpet (\u0442\u0440\u0443\u0431\u0430)"},
        {"\u0421\u041a\u0420\u0418\u041f\u041a\u0418", "\u0441\u043a\u0440\u0438\u043f\u043a\u0438"},
        {"STRASSE \u1E9E", "strasse \u00DF"},   // one code point each: no "ss"
        {"\xC3\x28 A \xFF", "\xC3\x28 a \xFF"}, // invalid sequences kept byte for byte
        {"\xE2\x82", "\xE2\x82"},               // truncated at the end
        {"", ""},
    };
    for (const auto& [text, folded] : cases) EXPECT_EQ(jx::caseFoldUtf8(text), folded) << text;
}

} // namespace
