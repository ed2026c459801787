#pragma once
// Analyzer looks: the appearance rows of the spectrum and the oscilloscope
// as built-in tables and as ".qvalook" files. A file is the bytes "ANLV",
// a u32 version 1, then records back to back: u16 key, u16 length n and n
// bytes (an f64 value, a u32 colour 0xAARRGGBB, or a u16 stop count c and
// c stops of f32 position, f32 midpoint, u32 colour). Everything is
// little-endian. Files come from outside: the parser checks every length,
// skips what it does not know and makes every value safe for its row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyzers/analyzer_settings.h"
#include "ui/editors/gradient_stops.h"

namespace qv {

constexpr uint32_t kLookMagic = 0x564C4E41u; // "ANLV"
constexpr uint32_t kLookVersion = 1;
constexpr size_t kLookHeaderBytes = 8;
// The largest valid look is 240 + 12 x 128 bytes; larger files are refused.
constexpr size_t kMaxLookFileBytes = 64 * 1024;
constexpr uint32_t kMaxWrittenStops = 64;
constexpr size_t kLookNameBytes = 48; // with the terminating NUL
constexpr const char* kLookExtension = ".qvalook";
constexpr int32_t kSpectrumBuiltinLooks = 7;
constexpr int32_t kScopeBuiltinLooks = 14;

struct LookStop {
    float position;
    uint32_t argb;
};

struct SpectrumLook {
    const char* name;
    uint32_t color; // 0xAARRGGBB
    LookStop ramp[4];
    int32_t rampStops;
    int32_t rampBy;
    double depth, stretch, even;
    int32_t fill, line;
    double width;
    uint32_t peak;
};

struct ScopeLook {
    const char* name;
    LookStop trace[4];
    int32_t traceStops;
    LookStop trace2[3];
    int32_t trace2Stops;
    double beam, gain, persistSeconds, trail, gamma;
    int32_t bloom;
    double glow, radius;
    uint32_t face; // 0xRRGGBB, opaque
    double lift, vignette, scan, grain, glass, bend, dust;
    int32_t blend;
    uint32_t grid; // 0xAARRGGBB
};

extern const SpectrumLook kSpectrumLooks[kSpectrumBuiltinLooks];
extern const ScopeLook kScopeLooks[kScopeBuiltinLooks];

// Stops of a built-in table (midpoints 0.5) in the framework's colours.
GradientStops lookStops(const LookStop* stops, int32_t count);
// The number of built-in looks of a mode (0 for the spectrogram).
int32_t builtinLookCount(AnalyzerMode mode);
const char* builtinLookName(AnalyzerMode mode, int32_t index);

// ---- the file format ----

// One record as the view applies it; colours in the framework's packing.
struct LookRecord {
    enum class Type : uint8_t { Value, Colour, Gradient };
    int32_t row = -1;
    Type type = Type::Value;
    double value = 0;
    uint32_t colour = 0;
    // Gradient records: whether the stops are usable (at least one stop).
    bool valid = false;
    GradientStops stops;
};

// The records of a look of one mode, in file order: keys of no row, of
// another mode or without the look flag are skipped, and so are records of
// the wrong length and values that are not finite. Values are clamped into
// their row's range (option rows rounded to an index; a latch is on for
// anything but 0). False, with out empty, for fewer than 8 bytes, another
// magic or another version; a truncated record ends the reading.
bool parseLook(AnalyzerMode mode, const uint8_t* bytes, size_t size, std::vector<LookRecord>& out);

class LookWriter {
public:
    LookWriter();
    void value(uint16_t key, double v);
    void colour(uint16_t key, uint32_t packed);
    // An empty record (c = 0) for null; at most 64 stops.
    void gradient(uint16_t key, const GradientStops* stops);
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    void header(uint16_t key, uint16_t length);
    void u16(uint16_t v);
    void u32(uint32_t v);
    std::vector<uint8_t> bytes_;
};

// ---- names ----

// At most max bytes of text, cut before a character that does not fit.
std::string cutOnCharacter(std::string_view text, size_t max);
// The name a look is saved under: leading and trailing spaces and dots
// go, control bytes, the characters "*/:<>?\| and bytes that form no valid
// UTF-8 become "-", cut at 47 bytes on a character boundary.
std::string cleanLookName(std::string_view name);
// The listed name of a look file: the file name without its extension
// (shorter names whole), cut at 47 bytes on a character boundary.
std::string lookNameOfFile(std::string_view path);
// "{folder}/{name}.qvalook".
std::string lookPath(std::string_view folder, std::string_view name);

struct LookEntry {
    char name[kLookNameBytes] = {};
    std::string path; // empty for built-in looks
};

// One mode's catalogue: its built-in looks, then its folder's files.
struct LookCatalog {
    std::vector<LookEntry> entries;
    std::vector<const char*> itemNames;
    std::string folder;
    int32_t selected = 0;
    int32_t builtins = 0;

    // Rebuilds the entries from the built-in names and the listed paths;
    // answers the new selection: the remembered file's entry when listed
    // again, else the old index when it is built-in, else 0.
    int32_t rebuild(AnalyzerMode mode, const std::vector<std::string>& listed);
    int32_t count() const { return int32_t(entries.size()); }
    bool isFileEntry(int32_t index) const { return index >= builtins && index < count(); }
    // The path a save under a cleaned name writes: a built-in name gets
    // " 2"; a path that exists but is not the selected entry's gets the
    // first free " 2", " 3", ... (within 47 bytes). Empty when none is free.
    std::string savePath(AnalyzerMode mode, const std::string& cleaned,
                         bool (*exists)(const std::string&)) const;
    // What a save proposes: the file look's own name, "{name} 2" for a
    // built-in one, " 2" without a valid selection.
    std::string proposedName() const;
};

} // namespace qv
