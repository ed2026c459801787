/*
 * Turns looks into bytes and back, and keeps the list of looks a user can choose from. parseLook
 * walks the records of a file, finds each key's row in kAnalyzerSettings and keeps what
 * decodeRecord accepts, while LookWriter emits the same layout one record at a time. Both
 * directions pass colours through swapRedBlue, so the file order and the framework's packing stay
 * apart. LookCatalog lists the built-in names first and the files after them, so an index below
 * builtins is a built-in look. Its rebuild must run before savePath or proposedName can give a
 * useful answer for a selection.
 */
#include "analyzers/analyzer_looks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv {

// clang-format off
const SpectrumLook kSpectrumLooks[kSpectrumBuiltinLooks] = {
    {"THEME", 0x00000000u, {}, 0, 0, 40, 1, 0.3, 1, 1, 1.5, 0x00000000u},
    {"OUTLINE", 0xFFE8F0F8u, {}, 0, 0, 40, 1, 0, 0, 1, 1.25, 0xA0FFB040u},
    {"OCEAN", 0xFF40A8FFu, {{0, 0xA040A8FFu}, {0.6f, 0x40104080u}, {1, 0x00082040u}}, 3,
     0, 60, 0.5, 0.5, 1, 1, 2, 0x90C0E8FFu},
    {"HEAT", 0xC0FFFFFFu, {{0, 0xE0FF3020u}, {0.3f, 0xC0FFA020u}, {0.6f, 0x9020C060u}, {1, 0x601040A0u}}, 4,
     1, 40, 1, 0, 1, 1, 1, 0xA0FFFFFFu},
    {"SUNSET", 0xFFFFB050u, {{0, 0xB0FF6040u}, {0.5f, 0x60A02060u}, {1, 0x00200820u}}, 3,
     0, 36, 0, 0.4, 1, 1, 1.75, 0x90FFE0A0u},
    {"PHOSPHOR", 0xFF50FF90u, {{0, 0x5050FF90u}, {1, 0x0050FF90u}}, 2, 0, 24, 0, 0.3, 1, 1, 1, 0x8050FF90u},
    {"NEON", 0xFFFF40C0u, {{0, 0x70FF40C0u}, {0.5f, 0x304060FFu}, {1, 0x004060FFu}}, 3,
     0, 30, 0.3, 0.6, 1, 1, 2, 0xA040E0FFu},
};

// The values are positional, in the field order of ScopeLook. The number after each stop list must
// match the stops written there: unused array elements are zero, so a count that is too high would
// make lookStops add stops at position 0.
const ScopeLook kScopeLooks[kScopeBuiltinLooks] = {
    {"MODERN", {{0, 0x000000}, {0.35f, 0x3385FF}, {1, 0x00FFFF}}, 3, {{0, 0x000000}, {0.35f, 0x66FFB3}, {1, 0x33FF00}}, 3,
     15, 1, 0.01, 0.8, 0.5, 1, 0.6, 24, 0x000000, 0, 0, 0, 0, 0, 0, 0, 0, 0x00000000u},
    {"LAB CYAN", {{0, 0x000000}, {0.35f, 0xA8F6FF}, {1, 0xFFFFFF}}, 3, {{0, 0x000000}, {0.4f, 0xD8E88A}, {1, 0xFFFFE8}}, 3,
     9, 1.5, 0.015, 0.4, 0.6, 1, 0.5, 12, 0x2A7682, 0.12, 0.35, 0, 0.08, 0.25, 0.05, 0.05, 0, 0xB0102A34u},
    {"BLUE FACE", {{0, 0x000000}, {0.4f, 0x40C8F0}, {1, 0xC8F8FF}}, 3, {{0, 0x000000}, {0.4f, 0xE0D060}, {1, 0xFFFFF0}}, 3,
     9, 1.3, 0.02, 0.5, 0.55, 1, 0.6, 14, 0x1848B0, 0.25, 0.35, 0, 0.06, 0.45, 0.08, 0.03, 0, 0xA0081A48u},
    {"GREY LAB", {{0, 0x000000}, {0.4f, 0x3CE8C0}, {0.8f, 0xB8FFF0}, {1, 0xFFFFFF}}, 4,
     {{0, 0x000000}, {0.4f, 0xE8C040}, {1, 0xFFF8E0}}, 3,
     8, 1, 0.015, 0.4, 0.6, 1, 0.45, 12, 0x6C706E, 0.3, 0.5, 0, 0.1, 0.3, 0.4, 0.1, 0, 0xD0101010u},
    {"AMBER TUBE", {{0, 0x000000}, {0.35f, 0x9A3A00}, {0.7f, 0xFFA030}, {1, 0xFFF0C0}}, 4,
     {{0, 0x000000}, {0.4f, 0x8A2000}, {1, 0xFF9060}}, 3,
     8, 1, 0.05, 1, 0.5, 1, 1.6, 30, 0x120700, 0.4, 0.7, 0, 0.15, 0.15, 0.45, 0.6, 0, 0xD0FFA020u},
    {"RED GRID", {{0, 0x000000}, {0.35f, 0x1C8A5A}, {0.75f, 0x6AFFC0}, {1, 0xE8FFF4}}, 4,
     {{0, 0x000000}, {0.4f, 0x8A8A20}, {1, 0xFFFFA0}}, 3,
     7, 1, 0.08, 1.4, 0.55, 1, 1, 24, 0x0E1512, 0.25, 0.85, 0, 0.3, 0.2, 0.3, 0.15, 0, 0xA0E06A40u},
    {"SEPIA", {{0, 0x000000}, {0.35f, 0xE0B070}, {0.7f, 0xFFF4E0}, {1, 0xFFFFFF}}, 4,
     {{0, 0x000000}, {0.4f, 0xA06040}, {1, 0xFFE0D0}}, 3,
     11, 1.5, 0.02, 0.6, 0.5, 1, 1, 28, 0x54401F, 0.3, 0.6, 0, 0.55, 0.1, 0.15, 0.7, 0, 0x60FFF0D0u},
    {"P31 GREEN", {{0, 0x000000}, {0.35f, 0x1FA34A}, {0.75f, 0x7DFF9A}, {1, 0xE8FFE8}}, 4,
     {{0, 0x000000}, {0.4f, 0x9A7A12}, {1, 0xFFF1A0}}, 3,
     9, 1.1, 0.04, 1.2, 0.6, 1, 0.9, 30, 0x0A140E, 0.35, 0.55, 0, 0.15, 0.35, 0.2, 0.1, 0, 0x509FD9A8u},
    {"AMBER", {{0, 0x000000}, {0.3f, 0x7A3A00}, {0.7f, 0xFFA018}, {1, 0xFFE9B0}}, 4,
     {{0, 0x000000}, {0.4f, 0x7A2A00}, {1, 0xFF8A40}}, 3,
     9, 1.6, 0.06, 1.2, 0.55, 1, 1.1, 36, 0x140B03, 0.3, 0.6, 0.45, 0.12, 0.2, 0.25, 0, 0, 0x40FFB060u},
    {"P7 RADAR", {{0, 0x000000}, {0.25f, 0x3A5A00}, {0.6f, 0xB8E03A}, {1, 0xD8ECFF}}, 4,
     {{0, 0x000000}, {0.35f, 0x5A3A00}, {1, 0xFFD890}}, 3,
     10, 1, 0.25, 1.5, 0.45, 1, 0.8, 40, 0x06090A, 0.25, 0.75, 0, 0.2, 0.3, 0.3, 0.1, 0, 0x28A0C060u},
    {"BENCH", {{0, 0x000000}, {0.35f, 0x0E6E78}, {0.75f, 0x5FF2E6}, {1, 0xEFFFFF}}, 4,
     {{0, 0x000000}, {0.4f, 0x6A6A10}, {1, 0xFFFF90}}, 3,
     8, 1.3, 0.03, 0.9, 0.55, 1, 0.7, 22, 0x0B1112, 0.4, 0.45, 0, 0.08, 0.45, 0.1, 0, 0, 0x90FF9A4Au},
    {"VECTOR", {{0, 0x000000}, {0.4f, 0x5060A0}, {0.8f, 0xDDE6FF}, {1, 0xFFFFFF}}, 4,
     {{0, 0x000000}, {0.4f, 0xA04060}, {1, 0xFFD0E0}}, 3,
     8, 1.2, 0.02, 0.5, 0.6, 1, 1, 30, 0x000000, 0, 0.3, 0, 0.05, 0.1, 0, 0, 0, 0x00000000u},
    {"CHART", {{0, 0x000000}, {1, 0x10141C}}, 2, {{0, 0x000000}, {1, 0x8A1010}}, 2,
     9, 1.8, 0.004, 0, 0.35, 0, 0, 8, 0xDCD6C6, 0.1, 0.25, 0, 0.25, 0, 0, 0, 1, 0x70803030u},
    {"LCD", {{0, 0x000000}, {1, 0x1A2418}}, 2, {{0, 0x000000}, {1, 0x243A50}}, 2,
     9, 1.8, 0.04, 0.2, 0.4, 0, 0, 8, 0x98A488, 0.08, 0.3, 0, 0.08, 0.1, 0, 0, 1, 0x50203020u},
};
// clang-format on

GradientStops lookStops(const LookStop* stops, int32_t count) {
    // count must not exceed the array behind stops. A count of 0, as in THEME, yields a default
    // GradientStops.
    GradientStops g;
    for (int32_t i = 0; i < count; ++i)
        g.insertStop(stops[i].position, jx::Color::fromPacked(swapRedBlue(stops[i].argb)), 0.5f);
    return g;
}

int32_t builtinLookCount(AnalyzerMode mode) {
    if (mode == AnalyzerMode::Spectrum) return kSpectrumBuiltinLooks;
    if (mode == AnalyzerMode::Oscilloscope) return kScopeBuiltinLooks;
    return 0;
}

const char* builtinLookName(AnalyzerMode mode, int32_t index) {
    // A mode without built-in looks has a count of 0, so every index ends here and the choice
    // below only has to tell two tables apart.
    if (index < 0 || index >= builtinLookCount(mode)) return nullptr;
    return mode == AnalyzerMode::Spectrum ? kSpectrumLooks[index].name : kScopeLooks[index].name;
}

// ---- reading ----

namespace {

uint16_t readU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t readU32(const uint8_t* p) {
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // a signed int. The bytes 41 4E 4C 56 give 0x564C4E41.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float readF32(const uint8_t* p) {
    const uint32_t u = readU32(p);
    float f;
    // Copying the bits keeps this defined behaviour and asks for no alignment of p.
    std::memcpy(&f, &u, 4);
    return f;
}

double readF64(const uint8_t* p) {
    // The low word comes first, matching the order in which LookWriter::value writes the two
    // halves.
    const uint64_t u = uint64_t(readU32(p)) | uint64_t(readU32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

float unitOrZero(float v) {
    // The finite test has to come first, because clamp would hand a NaN back unchanged.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

bool gradientRecord(const uint8_t* data, size_t n, LookRecord& r) {
    r.type = LookRecord::Type::Gradient;
    const uint32_t c = n >= 2 ? readU16(data) : 0;
    // Two stops need 2 + 24 = 26 bytes. Bytes beyond the stops are tolerated, while a count of 0
    // or a length too short for its count makes the gradient invalid.
    r.valid = n >= 2 && c >= 1 && n >= 2 + 12 * size_t(c);
    // Still true, so the record is kept with valid = false and no stops, and the caller can see
    // that the row was present. This is also how the empty record of LookWriter::gradient reads
    // back.
    if (!r.valid) return true;
    for (uint32_t i = 0; i < c; ++i) {
        const uint8_t* s = data + 2 + 12 * size_t(i);
        // A stop stores position, midpoint and colour at offsets 0, 4 and 8, whereas insertStop
        // takes the midpoint last.
        r.stops.insertStop(unitOrZero(readF32(s)), jx::Color::fromPacked(swapRedBlue(readU32(s + 8))),
                           unitOrZero(readF32(s + 4)));
    }
    return true;
}

// Fills a record from its data; false when it is skipped.
bool decodeRecord(const AnalyzerSettingRow& row, const uint8_t* data, size_t n, LookRecord& r) {
    switch (row.kind) {
    case AnalyzerSettingKind::GradientSetting:
        return gradientRecord(data, n, r);
    case AnalyzerSettingKind::ColorSetting:
        if (n != 4) return false;
        r.type = LookRecord::Type::Colour;
        r.colour = swapRedBlue(readU32(data));
        return true;
    case AnalyzerSettingKind::LookSetting:
        return false;
    default:
        break;
    }
    if (n != 8) return false;
    r.type = LookRecord::Type::Value;
    r.value = readF64(data);
    if (row.kind == AnalyzerSettingKind::BarLatch) {
        r.value = r.value != 0 ? 1.0 : 0.0; // NaN counts as on
        return true;
    }
    // Drops NaN and infinity, and otherwise clamps the value and rounds it for stepped and option
    // rows.
    return sanitizeRowValue(row, r.value);
}

} // namespace

bool parseLook(AnalyzerMode mode, const uint8_t* bytes, size_t size, std::vector<LookRecord>& out) {
    // Cleared before any check, so a refused file never leaves records of an earlier call behind.
    out.clear();
    if (!bytes || size < kLookHeaderBytes) return false;
    if (readU32(bytes) != kLookMagic || readU32(bytes + 4) != kLookVersion) return false;
    size_t at = kLookHeaderBytes;
    // at never passes size, so the unsigned subtraction cannot wrap: the header check holds at the
    // start, and the length test below holds before each advance. One to three leftover bytes end
    // the loop quietly.
    while (size - at >= 4) {
        const uint16_t key = readU16(bytes + at), n = readU16(bytes + at + 2);
        at += 4;
        if (n > size - at) break;
        const uint8_t* data = bytes + at;
        // Advancing before the key is looked at lets every later continue land on the next record,
        // so unknown keys are skipped by their length alone.
        at += n;
        const int32_t row = analyzerRowOfKey(key);
        if (row < 0) continue;
        const AnalyzerSettingRow& info = kAnalyzerSettings[row];
        if (info.mode != mode || !info.look) continue;
        LookRecord r;
        r.row = row;
        // A key that occurs twice yields two records in file order; nothing here merges them.
        if (decodeRecord(info, data, n, r)) out.push_back(std::move(r));
    }
    return true;
}

// ---- writing ----

LookWriter::LookWriter() {
    // Writing the header here means bytes() begins with the eight bytes parseLook checks, even
    // when no record follows.
    u32(kLookMagic);
    u32(kLookVersion);
}

void LookWriter::u16(uint16_t v) {
    bytes_.push_back(uint8_t(v));
    bytes_.push_back(uint8_t(v >> 8));
}

void LookWriter::u32(uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
}

// length counts the data only, without these four bytes. It must equal what the caller appends
// next, or the reader loses its place.
void LookWriter::header(uint16_t key, uint16_t length) {
    u16(key);
    u16(length);
}

void LookWriter::value(uint16_t key, double v) {
    header(key, 8);
    uint64_t u;
    std::memcpy(&u, &v, 8);
    u32(uint32_t(u));
    u32(uint32_t(u >> 32));
}

void LookWriter::colour(uint16_t key, uint32_t packed) {
    header(key, 4);
    u32(swapRedBlue(packed));
}

void LookWriter::gradient(uint16_t key, const GradientStops* stops) {
    // With the cap of 64 stops the longest record is 2 + 12 * 64 = 770 bytes, which fits the u16
    // length.
    const uint32_t c = stops ? std::min(stops->count(), kMaxWrittenStops) : 0;
    header(key, uint16_t(2 + 12 * c));
    u16(uint16_t(c));
    for (uint32_t i = 0; i < c; ++i) {
        const GradientStop& s = (*stops)[i];
        uint32_t p, m;
        std::memcpy(&p, &s.position, 4);
        std::memcpy(&m, &s.midpoint, 4);
        u32(p);
        u32(m);
        u32(swapRedBlue(s.colour.packed()));
    }
}

// ---- names ----

namespace {

constexpr size_t kMaxName = kLookNameBytes - 1;

// The length of the valid UTF-8 sequence at text[i], 0 when none starts there.
size_t sequenceLength(std::string_view t, size_t i) {
    const auto b = [&](size_t k) { return uint8_t(t[k]); };
    // i must be below t.size(), as the lead byte is read without a check.
    const uint8_t c = b(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    // C0 and C1 could only start overlong forms and F5 upward only code points above 10FFFF, so
    // none of them counts as a lead byte.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (i + n > t.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b(i + k) & 0x3F);
    }
    // The lead byte alone does not exclude these. E0 80 80 decodes to 0 and is overlong, the range
    // D800 to DFFF holds surrogates, and F4 90 80 80 decodes to 110000, past the last code point.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

bool isForbidden(uint8_t c) {
    // strchr also finds the terminating NUL, but c = 0 is already caught by c < 32.
    return c < 32 || std::strchr("\"*/:<>?\\|", c) != nullptr;
}

} // namespace

std::string cutOnCharacter(std::string_view text, size_t max) {
    size_t end = 0;
    while (end < text.size()) {
        // An invalid byte counts as one, so the loop always moves on. With max = 3, "ab" followed
        // by a two-byte character comes back as "ab".
        const size_t n = std::max<size_t>(sequenceLength(text, end), 1);
        if (end + n > max) break;
        end += n;
    }
    return std::string(text.substr(0, end));
}

std::string cleanLookName(std::string_view name) {
    const auto trimmed = [](char c) { return c == ' ' || c == '.'; };
    while (!name.empty() && trimmed(name.front())) name.remove_prefix(1);
    while (!name.empty() && trimmed(name.back())) name.remove_suffix(1);
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const size_t n = sequenceLength(name, i);
        std::string_view chunk = n == 0 ? "-" : name.substr(i, n);
        if (n == 1 && isForbidden(uint8_t(name[i]))) chunk = "-";
        // Tested per whole character, so the limit never splits one. A replaced character counts
        // as the single byte of its "-".
        if (out.size() + chunk.size() > kMaxName) break;
        out.append(chunk);
        i += n == 0 ? 1 : n;
    }
    // The cut may leave a space or a dot at the end again.
    while (!out.empty() && trimmed(out.back())) out.pop_back();
    // Can be empty, for example for a name of only spaces and dots.
    return out;
}

std::string lookNameOfFile(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Removes as many bytes as the extension has without comparing them, so the listed paths are
    // expected to end in it. "a/WARM.qvalook" gives "WARM".
    if (file.size() >= 8) file.remove_suffix(8);
    return cutOnCharacter(file, kMaxName);
}

std::string lookPath(std::string_view folder, std::string_view name) {
    std::string p(folder);
    p += '/';
    p += name;
    p += kLookExtension;
    return p;
}

// ---- the catalogue ----

namespace {

void copyName(char (&to)[kLookNameBytes], const std::string& from) {
    // This cut goes by bytes and could split a character, but lookNameOfFile has already limited
    // its names to 47 bytes and the built-in names are short.
    const size_t n = std::min(from.size(), kMaxName);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

} // namespace

int32_t LookCatalog::rebuild(AnalyzerMode mode, const std::vector<std::string>& listed) {
    // Copied before builtins and entries change, since isFileEntry judges selected against the old
    // list and clear() destroys the path.
    const std::string remembered = isFileEntry(selected) ? entries[size_t(selected)].path : std::string();
    builtins = builtinLookCount(mode);
    entries.clear();
    for (int32_t i = 0; i < builtins; ++i) {
        LookEntry e;
        copyName(e.name, builtinLookName(mode, i));
        entries.push_back(std::move(e));
    }
    for (const std::string& path : listed) {
        LookEntry e;
        copyName(e.name, lookNameOfFile(path));
        e.path = path;
        entries.push_back(std::move(e));
    }
    // Uses the new mode's built-in count. selected itself is left alone; the caller has to store
    // the returned index.
    int32_t next = selected >= 0 && selected < builtins ? selected : 0;
    for (int32_t i = builtins; i < count() && !remembered.empty(); ++i)
        if (entries[size_t(i)].path == remembered) next = i;
    // The pointers lead into the name arrays inside entries, so they are taken only once the
    // vector has stopped growing. They hold until entries changes again.
    itemNames.clear();
    for (const LookEntry& e : entries) itemNames.push_back(e.name);
    return next;
}

std::string LookCatalog::savePath(AnalyzerMode mode, const std::string& cleaned,
                                  bool (*exists)(const std::string&)) const {
    // k = 1 stands for the bare name. A name equal to a built-in one, compared with case, starts
    // at 2, so "OCEAN" is saved as "OCEAN 2".
    int32_t k = 1;
    for (int32_t i = 0; i < builtinLookCount(mode); ++i)
        if (cleaned == builtinLookName(mode, i)) k = 2;
    const std::string own = isFileEntry(selected) ? entries[size_t(selected)].path : std::string();
    for (; k < 10000; ++k) {
        const std::string suffix = k == 1 ? std::string() : " " + std::to_string(k);
        // The name gives way to the suffix: for " 12" it is cut to 44 bytes, so the whole stays
        // within 47.
        const std::string path = lookPath(folder, cutOnCharacter(cleaned, kMaxName - suffix.size()) + suffix);
        // The selected file's own path is accepted although it exists, so saving a look under its
        // own name overwrites it. Without an exists callback the first candidate is taken.
        if (!exists || path == own || !exists(path)) return path;
    }
    return {};
}

std::string LookCatalog::proposedName() const {
    if (isFileEntry(selected)) return entries[size_t(selected)].name;
    if (selected >= 0 && selected < count()) return std::string(entries[size_t(selected)].name) + " 2";
    return " 2";
}

} // namespace qv
