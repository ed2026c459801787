// Look files and names: what the reader accepts, skips and makes safe,
// that writing and reading agree, how save names are cleaned and cut, how
// listed files are named, and where a save lands.
#include "analyzers/analyzer_looks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace qv::test {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr AnalyzerMode kSpectrum = AnalyzerMode::Spectrum;
constexpr AnalyzerMode kScope = AnalyzerMode::Oscilloscope;

// The low byte goes out first whatever the host's byte order; the cast drops the upper bits, so
// 0x1234 becomes 34 12.
void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
}
Bytes header(uint32_t magic = kLookMagic, uint32_t version = 1) {
    Bytes b;
    put32(b, magic);
    put32(b, version);
    return b;
}
// A value record takes 12 bytes: key, length 8, then the bits of the double with the low half
// first. The bits are copied with memcpy because reading a double through an integer pointer is
// undefined.
void valueRecord(Bytes& b, uint16_t key, double v) {
    put16(b, key);
    put16(b, 8);
    uint64_t u;
    std::memcpy(&u, &v, 8);
    put32(b, uint32_t(u));
    put32(b, uint32_t(u >> 32));
}
// The stated length always matches the zero bytes that follow, so a reader that rejects the length
// for this key can still step over the record to the next one.
void rawRecord(Bytes& b, uint16_t key, uint16_t n) {
    put16(b, key);
    put16(b, n);
    for (uint16_t i = 0; i < n; ++i) b.push_back(0);
}
// Uses EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. The records come back even when the check fails.
std::vector<LookRecord> parsed(AnalyzerMode mode, const Bytes& b, bool expect = true) {
    std::vector<LookRecord> out;
    EXPECT_EQ(parseLook(mode, b.data(), b.size(), out), expect);
    return out;
}

TEST(AnalyzerLooksTest, RefusedFiles) {
    // In order: no bytes, seven bytes (one short of the 8-byte header), a complete header with
    // another magic, and the versions on both sides of 1.
    const Bytes cases[] = {Bytes{}, Bytes{'A', 'N', 'L', 'V', 1, 0, 0}, header(0x564C4E42u),
                           header(kLookMagic, 2), header(kLookMagic, 0)};
    for (const Bytes& b : cases) {
        // The list starts with one record in it, so finding it empty proves that a refused file
        // also clears what the caller passed in.
        std::vector<LookRecord> out(1);
        EXPECT_FALSE(parseLook(kScope, b.data(), b.size(), out));
        EXPECT_TRUE(out.empty());
    }
    std::vector<LookRecord> none;
    EXPECT_FALSE(parseLook(kScope, nullptr, 100, none));
}

TEST(AnalyzerLooksTest, SkipsWhatNamesNoLookRowOfTheMode) {
    Bytes b = header();
    for (uint16_t key : {1, 5, 9, 86, 200, 10, 11, 71})
        valueRecord(b, key, 1.0); // 10, 11: no look rows; 71: scope
    // Both records have a well-formed length that does not fit their key. They must be stepped
    // over by that length, or the record for key 29 after them would be read from the wrong
    // offset.
    rawRecord(b, 18, 4);          // a value record of length 4
    rawRecord(b, 24, 8);          // a colour record of length 8
    valueRecord(b, 29, 50);
    EXPECT_EQ(parsed(kSpectrum, b).size(), 1u);
    // A record names the row's index in the settings table, not the key in the file: key 29 is row
    // 19.
    EXPECT_EQ(parsed(kSpectrum, b)[0].row, 19);
    EXPECT_EQ(parsed(kSpectrum, b)[0].value, 50.0);
    // A file with nothing for the mode is still accepted; parsed() expects true here and only the
    // list is empty.
    EXPECT_TRUE(parsed(AnalyzerMode::Spectrogram, b).empty());
}

TEST(AnalyzerLooksTest, TruncatedRecordEndsTheReading) {
    Bytes b = header();
    valueRecord(b, 71, 9);
    valueRecord(b, 72, 1.5);
    // The second record still states 8 bytes but has 7 left. It is dropped, the complete record
    // before it is kept, and the file still counts as read.
    b.pop_back();
    const auto records = parsed(kScope, b);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].row, kRowBeam);
    // Fewer than four bytes after the last record end it quietly.
    Bytes c = header();
    valueRecord(c, 71, 9);
    c.push_back(0x47);
    EXPECT_EQ(parsed(kScope, c).size(), 1u);
}

TEST(AnalyzerLooksTest, ValuesFromOutsideAreMadeSafe) {
    Bytes b = header();
    valueRecord(b, 71, NAN);       // BEAM: skipped
    valueRecord(b, 74, 1e300);     // PERSIST: clamped to 1 (2 s), not infinite
    valueRecord(b, 72, -INFINITY); // GAIN: skipped
    valueRecord(b, 90, 0.7);       // BLEND: an option index
    valueRecord(b, 81, -3);        // LIFT: clamped to 0
    const auto records = parsed(kScope, b);
    // Five records go in and the two that are not finite drop out. The rest keep their file order:
    // PERSIST, BLEND, LIFT.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].row, kRowPersist);
    EXPECT_EQ(records[0].value, 1.0);
    // BLEND picks an option, so 0.7 is rounded to the whole index 1.
    EXPECT_EQ(records[1].value, 1.0);
    EXPECT_EQ(records[2].value, 0.0);
}

TEST(AnalyzerLooksTest, GradientRecords) {
    Bytes empty = header();
    put16(empty, 25);
    put16(empty, 2);
    put16(empty, 0);
    auto r = parsed(kSpectrum, empty);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, LookRecord::Type::Gradient);
    // A gradient of zero stops is still reported as a record, only marked invalid, unlike a value
    // that is skipped outright.
    EXPECT_FALSE(r[0].valid);

    // Two stops announced, one present: invalid; stop values out of range are clamped.
    Bytes b = header();
    put16(b, 69);
    put16(b, 2 + 12);
    put16(b, 2);
    for (int i = 0; i < 12; ++i) b.push_back(0);
    put16(b, 70);
    put16(b, 2 + 24);
    put16(b, 2);
    // The positions 7 and -1 are clamped to 1 and 0, which reverses their order, and the NAN
    // beside the first one does not make the gradient invalid.
    const float p0 = 7.0f, m0 = NAN, p1 = -1.0f, m1 = 0.25f;
    uint32_t u;
    for (float f : {p0, m0}) std::memcpy(&u, &f, 4), put32(b, u);
    put32(b, 0xFF2A7682u);
    for (float f : {p1, m1}) std::memcpy(&u, &f, 4), put32(b, u);
    put32(b, 0x80000000u);
    r = parsed(kScope, b);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].valid);
    ASSERT_TRUE(r[1].valid);
    ASSERT_EQ(r[1].stops.count(), 2u);
    // Stops come out in order of position, so the one written second is now first. The colour
    // 0xFF2A7682 was written first and is therefore found at index 1.
    EXPECT_EQ(r[1].stops[0].position, 0.0f);
    EXPECT_EQ(r[1].stops[1].position, 1.0f);
    EXPECT_EQ(r[1].stops[1].colour.packed(), 0xFF82762Au); // red and blue swapped
}

TEST(AnalyzerLooksTest, WritingAndReadingAgree) {
    LookWriter w;
    GradientStops stops = lookStops(kScopeLooks[1].trace, kScopeLooks[1].traceStops);
    w.gradient(69, &stops);
    w.gradient(70, nullptr);
    w.value(71, 9);
    w.colour(80, 0xFF82762Au);
    const Bytes& b = w.bytes();
    // Eight bytes of header, then a gradient of three 12-byte stops (4 + 2 + 36), a null gradient
    // that is only a stop count of zero (4 + 2), a value record (12) and a colour record (4 + 4):
    // 76 in all.
    EXPECT_EQ(b.size(), 8u + 4 + 2 + 36 + 4 + 2 + 12 + 8);
    // The index works out as 72, the first payload byte of the colour record, just past its key
    // and length.
    EXPECT_EQ(b[8 + 4 + 2 + 36 + 6 + 12 + 4], 0x82); // 0xFF2A7682 little-endian: blue first
    const auto r = parsed(kScope, b);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_TRUE(r[0].stops == stops);
    EXPECT_FALSE(r[1].valid);
    EXPECT_EQ(r[2].value, 9.0);
    EXPECT_EQ(r[3].colour, 0xFF82762Au);

    GradientStops many;
    // A hundred stops are offered, but the record written below holds 64, which makes 8 + 4 + 2 +
    // 768 = 782 bytes.
    for (int i = 0; i < 100; ++i) many.insertStop(float(i) / 100.0f, jx::Color(1, 2, 3), 0.5f);
    LookWriter big;
    big.gradient(25, &many);
    EXPECT_EQ(big.bytes().size(), 8u + 4 + 2 + 12 * 64);
}

TEST(AnalyzerLooksTest, BuiltinTables) {
    // A set counts a name once even if both tables use it, so 21 is the number of distinct names.
    std::set<std::string> names;
    for (const SpectrumLook& l : kSpectrumLooks) names.insert(l.name);
    for (const ScopeLook& l : kScopeLooks) names.insert(l.name);
    EXPECT_EQ(names.size(), 21u);
    EXPECT_STREQ(builtinLookName(kSpectrum, 0), "THEME");
    EXPECT_STREQ(builtinLookName(kScope, 13), "LCD");
    EXPECT_EQ(builtinLookName(kScope, 14), nullptr);
    EXPECT_EQ(builtinLookCount(AnalyzerMode::Spectrogram), 0);
    for (const ScopeLook& l : kScopeLooks) {
        EXPECT_EQ(l.trace[0].position, 0.0f) << l.name;
        EXPECT_EQ(l.trace[l.traceStops - 1].position, 1.0f) << l.name;
        EXPECT_EQ(l.trace2[l.trace2Stops - 1].position, 1.0f) << l.name;
    }
    EXPECT_EQ(kScopeLooks[12].blend, 1);
    EXPECT_EQ(kScopeLooks[1].face, 0x2A7682u);
    // The chip position is logarithmic from 0.5 ms to 2 s, a ratio of 4000. Fifty milliseconds is
    // 100 times the lower end, so it sits at log 100 / log 4000, about 0.555.
    EXPECT_NEAR(persistChipOfSeconds(kScopeLooks[4].persistSeconds), std::log(100.0) / std::log(4000.0),
                1e-12);
}

TEST(AnalyzerLooksTest, CleaningNames) {
    struct Case {
        std::string in, out;
    };
    // The limit is 47 bytes, not characters. Trailing dots and spaces must go after the cut: in
    // the last case the cut leaves 46 letters and a space, and that space has to go too. Each byte
    // that is not valid UTF-8 becomes its own dash.
    const Case cases[] = {
        {"  name..", "name"},
        {"a/b:c", "a-b-c"},
        {". . ..", ""},
        {std::string(60, 'x'), std::string(47, 'x')},
        {"tab\there", "tab-here"},
        {"q\"*<>?\\|", "q-------"},
        {std::string(46, 'x') + "\xC3\xA9", std::string(46, 'x')}, // "é" would end past 47 bytes
        {std::string(45, 'x') + "\xC3\xA9", std::string(45, 'x') + "\xC3\xA9"},
        {"bad\xFF\xC3", "bad--"},
        {"ok \xE2\x82\xAC", "ok \xE2\x82\xAC"},
        {std::string(46, 'x') + " .y", std::string(46, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanLookName(c.in), c.out) << c.in;
}

TEST(AnalyzerLooksTest, ListedNames) {
    EXPECT_EQ(lookNameOfFile("/looks/abc.qvalook"), "abc");
    EXPECT_EQ(lookNameOfFile("/looks/short"), "short");
    // The dot in the folder name must not be taken for the start of an extension.
    EXPECT_EQ(lookNameOfFile("dir.v/a.qvalook"), "a");
    // A 70-byte file name: cut to 47 bytes, never inside a character.
    const std::string longName = std::string(46, 'y') + "\xC3\xA9" + std::string(14, 'z') + ".qvalook";
    ASSERT_EQ(longName.size(), 70u);
    // Byte 47 would be the first half of the two-byte character, so the whole character is left
    // out and 46 bytes remain.
    EXPECT_EQ(lookNameOfFile("/f/" + longName), std::string(46, 'y'));
    EXPECT_EQ(lookPath("/f", "x"), "/f/x.qvalook");
}

// savePath takes a plain function pointer, which cannot carry state, so the set of files reaches
// exists() through this global. It must be set before the first savePath call, because exists()
// does not check for null.
std::set<std::string>* existing = nullptr;
bool exists(const std::string& p) {
    return existing->count(p) > 0;
}

TEST(AnalyzerLooksTest, CatalogueAndWhereSavesGo) {
    LookCatalog c;
    c.folder = "/f";
    // rebuild returns the index to select but leaves storing it to the caller. The 14 built-in
    // looks come first, so the two files become items 14 and 15.
    c.selected = c.rebuild(kScope, {"/f/a-b.qvalook", "/f/mine.qvalook"});
    EXPECT_EQ(c.count(), 16);
    EXPECT_STREQ(c.itemNames[14], "a-b");
    EXPECT_EQ(c.selected, 0);
    EXPECT_EQ(c.proposedName(), "MODERN 2");

    std::set<std::string> files = {"/f/a-b.qvalook", "/f/mine.qvalook", "/f/MODERN 2.qvalook"};
    existing = &files;
    // MODERN belongs to a built-in look and "MODERN 2" is already on disk, so the first free
    // number is 3.
    EXPECT_EQ(c.savePath(kScope, "MODERN", &exists), "/f/MODERN 3.qvalook");
    // No file is called LCD, yet the name gets a number because a built-in look of this mode has
    // it.
    EXPECT_EQ(c.savePath(kScope, "LCD", &exists), "/f/LCD 2.qvalook");
    // "a:b" cleans to an existing look's name: that look is kept.
    EXPECT_EQ(c.savePath(kScope, cleanLookName("a:b"), &exists), "/f/a-b 2.qvalook");
    const std::string full(47, 'n');
    files.insert("/f/" + full + ".qvalook");
    // The suffix " 2" needs two bytes, so the 47-byte name is cut to 45 to stay within the limit.
    EXPECT_EQ(c.savePath(kScope, full, &exists), "/f/" + std::string(45, 'n') + " 2.qvalook");

    // The selected file look is replaced by a save under its own name.
    c.selected = 15;
    EXPECT_EQ(c.proposedName(), "mine");
    EXPECT_EQ(c.savePath(kScope, "mine", &exists), "/f/mine.qvalook");

    // Relisting keeps the selected file wherever it lands.
    EXPECT_EQ(c.rebuild(kScope, {"/f/0.qvalook", "/f/a-b.qvalook", "/f/mine.qvalook"}), 16);
    // Index 3 is a built-in look and survives a listing without files, whereas 99 is beyond the
    // end and falls back to 0.
    c.selected = 3;
    EXPECT_EQ(c.rebuild(kScope, {}), 3);
    c.selected = 99;
    EXPECT_EQ(c.rebuild(kScope, {}), 0);
    c.selected = -1;
    EXPECT_EQ(c.proposedName(), " 2");
    // The set is a local of this test, so the global must not go on pointing at it.
    existing = nullptr;
}

} // namespace
} // namespace qv::test
