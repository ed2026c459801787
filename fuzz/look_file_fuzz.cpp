// Feeds arbitrary bytes to the analyzer look reader for both modes with
// looks. Every record it hands out must name a look row of that mode with
// a finite value inside the row's range; writing the records again and
// reading them back must give the same records. The bytes also go through
// the save-name cleaning, whose result must be short, valid UTF-8 and free
// of the characters a file name may not carry.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analyzers/analyzer_looks.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "look file fuzz: %s\n", what);
    std::abort();
}

void checkRecord(qv::AnalyzerMode mode, const qv::LookRecord& r) {
    if (r.row < 0 || r.row >= qv::kAnalyzerSettingCount) fail("row outside the table");
    const qv::AnalyzerSettingRow& row = qv::kAnalyzerSettings[r.row];
    if (row.mode != mode || !row.look) fail("a row of another mode or without the look flag");
    if (r.type == qv::LookRecord::Type::Value) {
        if (!std::isfinite(r.value)) fail("a value that is not finite");
        if (r.value < row.minimum || r.value > row.maximum) fail("a value outside its row's range");
    }
    if (r.type == qv::LookRecord::Type::Gradient && r.valid && r.stops.empty())
        fail("a valid empty gradient");
    for (uint32_t i = 0; i < r.stops.count(); ++i) {
        const qv::GradientStop& s = r.stops[i];
        if (!(s.position >= 0 && s.position <= 1)) fail("a stop position outside 0..1");
    }
}

std::vector<uint8_t> rewrite(const std::vector<qv::LookRecord>& records) {
    qv::LookWriter w;
    for (const qv::LookRecord& r : records) {
        const uint16_t key = qv::kAnalyzerSettings[r.row].key;
        if (r.type == qv::LookRecord::Type::Value) w.value(key, r.value);
        if (r.type == qv::LookRecord::Type::Colour) w.colour(key, r.colour);
        if (r.type == qv::LookRecord::Type::Gradient) w.gradient(key, r.valid ? &r.stops : nullptr);
    }
    return w.bytes();
}

void checkName(const uint8_t* data, size_t size) {
    const std::string name = qv::cleanLookName(std::string_view(reinterpret_cast<const char*>(data), size));
    if (name.size() > qv::kLookNameBytes - 1) fail("a cleaned name longer than 47 bytes");
    if (qv::cutOnCharacter(name, name.size()) != name) fail("a cleaned name that is not valid UTF-8");
    for (char c : name)
        if (uint8_t(c) < 32 || std::strchr("\"*/:<>?\\|", c)) fail("a forbidden character in a cleaned name");
    if (!name.empty() && (name.front() == ' ' || name.back() == '.')) fail("an untrimmed cleaned name");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (qv::AnalyzerMode mode : {qv::AnalyzerMode::Spectrum, qv::AnalyzerMode::Oscilloscope}) {
        std::vector<qv::LookRecord> records;
        if (!qv::parseLook(mode, data, size, records)) {
            if (!records.empty()) fail("a refused file with records");
            continue;
        }
        for (const qv::LookRecord& r : records) checkRecord(mode, r);
        const std::vector<uint8_t> again = rewrite(records);
        std::vector<qv::LookRecord> back;
        if (!qv::parseLook(mode, again.data(), again.size(), back)) fail("a written look is refused");
        if (back.size() != records.size()) fail("a written look reads back with other records");
        for (size_t i = 0; i < back.size(); ++i) {
            const qv::LookRecord &a = records[i], &b = back[i];
            if (a.row != b.row || a.type != b.type || a.value != b.value || a.colour != b.colour ||
                a.valid != b.valid || (a.stops.count() <= qv::kMaxWrittenStops && !(a.stops == b.stops)))
                fail("a record changed through writing and reading");
        }
    }
    checkName(data, size < 256 ? size : 256);
    return 0;
}
