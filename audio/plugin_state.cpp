// The state blob: parameter values by id, the processor's section, output
// gain, controller assignments, program and the application's extra data.
//
//   "SAVQ", u32 1, u32 state version, u32 n, n x {u32 id, f32 plain},
//   u32 S, S bytes, f32 gain dB, u32 m, m x {u32 id, i32 controller},
//   i32 program, u32 E, E bytes            (little-endian)

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/plugin_runtime.h"
#include "audio/state_files.h"

namespace qva {

namespace {

constexpr uint32_t kTag = 0x51564153; // "SAVQ"
constexpr uint32_t kFormatVersion = 1;

// The shifts give the same value whatever the byte order of the machine, and p needs no alignment.
// Callers make sure that four bytes are there.
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float readF32(const uint8_t* p) {
    const uint32_t u = readU32(p);
    float f;
    // Copying the bits keeps each float exact, NaN and infinity included, so checking for finite
    // values is left to the callers.
    std::memcpy(&f, &u, 4);
    return f;
}

void writeU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void writeF32(uint8_t* p, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    writeU32(p, u);
}

// A blob taken apart and checked before anything is applied.
struct ParsedState {
    uint32_t stateVersion = 0;
    // This and the other pointers lead into the caller's blob and nothing is copied, so the blob
    // must outlive the ParsedState.
    const uint8_t* entries = nullptr;
    uint32_t entryCount = 0;
    const uint8_t* section = nullptr;
    uint32_t sectionSize = 0;
    bool hasGain = false;
    float gainDb = 0.0f;
    bool hasAssignments = false;
    const uint8_t* assignments = nullptr;
    uint64_t assignmentCount = 0; // entries actually present
    // Stays -1 when the blob ends before its program field.
    int32_t program = -1;
    const uint8_t* extra = nullptr;
    uint64_t extraSize = 0;
};

// Takes the blob apart; why it cannot (for the user), empty when it can.
std::string parseState(const uint8_t* b, uint64_t size, ParsedState& s) {
    // The tag is tested before the length, so a short foreign file is called foreign and only a
    // blob with the right tag, or one under four bytes, is called cut short.
    if (b != nullptr && size >= 4 && readU32(b) != kTag) return "is no state of this instrument";
    // 20 bytes are the least a blob can have: the 16-byte header and the section's size field.
    if (b == nullptr || size < 20) return "is cut short";
    if (readU32(b + 4) != kFormatVersion)
        return "is in another format (version " + std::to_string(readU32(b + 4)) + ")";
    s.stateVersion = readU32(b + 8);
    const uint64_t n = readU32(b + 12);
    // Dividing avoids a product of an unchecked count, and the 20 keeps room for the section's
    // size field. A blob of 36 bytes allows n up to 2: the entries end at 32 and the size field
    // fills the last four bytes.
    if (n > (size - 20) / 8) return "is cut short";
    s.entries = b + 16;
    s.entryCount = static_cast<uint32_t>(n);
    uint64_t pos = 16 + 8 * n;
    const uint64_t sectionSize = readU32(b + pos);
    pos += 4;
    // pos never passes size here or below, so size - pos cannot wrap.
    if (sectionSize > size - pos) return "is cut short";
    s.section = b + pos;
    s.sectionSize = static_cast<uint32_t>(sectionSize);
    pos += sectionSize;

    // From here on a blob may end before any field and still be accepted. The has flags let
    // readState tell an absent gain or assignment list from one that is present.
    if (size - pos >= 4) {
        s.hasGain = true;
        s.gainDb = readF32(b + pos);
        if (!std::isfinite(s.gainDb)) return "holds an output gain that is not a number";
        pos += 4;
    }
    if (size - pos >= 4) {
        s.hasAssignments = true;
        const uint64_t m = readU32(b + pos);
        pos += 4;
        s.assignments = b + pos;
        // A count larger than the bytes left is cut down rather than refused: m of 5 with 16 bytes
        // left gives 2 entries and puts pos at the end.
        s.assignmentCount = std::min<uint64_t>(m, (size - pos) / 8);
        pos += 8 * s.assignmentCount;
    }
    if (size - pos >= 4) {
        const int32_t program = static_cast<int32_t>(readU32(b + pos));
        s.program = program < -1 ? -1 : program;
        pos += 4;
    }
    if (size - pos >= 4) {
        const uint64_t e = readU32(b + pos);
        pos += 4;
        // A length beyond the end leaves extra null without refusing the blob. A length of zero
        // still sets the pointer, which soundPartSize relies on to find where the extra data
        // begins.
        if (e <= size - pos) {
            s.extra = b + pos;
            s.extraSize = e;
        }
    }
    return {};
}

} // namespace

uint64_t PluginRuntime::stateBound(uint64_t sectionSize, uint64_t extraSize) const {
    uint64_t saved = 0;
    for (uint32_t i = 0; i < count_; ++i)
        if ((table_.row(i).flags & kParamNotSaved) == 0) ++saved;
    // The 36 bytes are the 16-byte header plus five 4-byte fields: section size, gain, assignment
    // count, program and extra size. Every parameter is counted as assigned, so this is an upper
    // limit: 10 parameters with 8 saved, a section of 100 and 50 extra bytes give 36 + 64 + 80 +
    // 100 + 50 = 330.
    return 36 + 8 * saved + 8 * uint64_t(count_) + sectionSize + extraSize;
}

uint64_t PluginRuntime::stateSize() {
    if (descriptor_ == nullptr || !processor_) return 0;
    // The processor is told of the save before it is asked for its size, in the same order as in
    // writeState.
    processor_->willSaveState();
    uint64_t saved = 0, assigned = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        if ((table_.row(i).flags & kParamNotSaved) == 0) ++saved;
        if (controllerOf(i) >= 0) ++assigned;
    }
    size_t extra;
    {
        std::lock_guard<std::mutex> lock(extraMutex_);
        extra = extraData_.size();
    }
    return 36 + 8 * saved + 8 * assigned + processor_->stateSize() + extra;
}

// Answers the bytes used, or 0 on failure, when the buffer may already be partly written. Sizes
// are counted afresh, because controllers, section and extra data can differ from what an earlier
// stateSize saw.
uint64_t PluginRuntime::writeState(uint8_t* buffer, uint64_t capacity) {
    if (buffer == nullptr || descriptor_ == nullptr || !processor_) return 0;
    uint64_t n = 0, m = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        if ((table_.row(i).flags & kParamNotSaved) == 0) ++n;
        if (controllerOf(i) >= 0) ++m;
    }
    processor_->willSaveState();
    const uint64_t sectionSize = processor_->stateSize();
    std::vector<uint8_t> extra;
    // Working on a copy keeps size and bytes consistent to the end, even if setExtraData runs
    // meanwhile.
    takeExtraData(extra);
    const uint64_t fixed = 36 + 8 * n + 8 * m;
    // This is the same limit stateRefusal applies when reading.
    if (stateBound(sectionSize, extra.size()) > kMaxStateBytes) return 0;
    // Each part is subtracted only after it is known to fit, so no difference wraps.
    if (capacity < fixed || capacity - fixed < sectionSize || capacity - fixed - sectionSize < extra.size())
        return 0;

    writeU32(buffer, kTag);
    writeU32(buffer + 4, kFormatVersion);
    writeU32(buffer + 8, descriptor_->stateVersion);
    writeU32(buffer + 12, static_cast<uint32_t>(n));
    uint64_t used = 16;
    for (uint32_t i = 0; i < count_; ++i) {
        if (table_.row(i).flags & kParamNotSaved) continue;
        writeU32(buffer + used, table_.row(i).id);
        writeF32(buffer + used + 4, table_.plain(i));
        used += 8;
    }
    // Room for the processor: what is left after the fields that follow it.
    const uint64_t room = capacity - used - 20 - 8 * m;
    // The section is written four bytes ahead, leaving a gap for its size, which is known only
    // afterwards. The capacity check above keeps room from wrapping; it equals capacity - fixed,
    // so the processor may also use the space meant for the extra data.
    const uint64_t written = processor_->writeState(buffer + used + 4, room);
    if (written > room || written > UINT32_MAX) return 0;
    writeU32(buffer + used, static_cast<uint32_t>(written));
    used += 4 + written;

    writeF32(buffer + used, outputGainDb());
    used += 4;
    // The place of the count is kept and filled after the loop, since an assignment may be removed
    // between the first count and this pass.
    const uint64_t countAt = used;
    used += 4;
    uint32_t assignments = 0;
    // Only m entries have room set aside, so an assignment added since the count must not be
    // written.
    for (uint32_t i = 0; i < count_ && assignments < m; ++i) {
        const int32_t c = controllerOf(i);
        if (c < 0) continue;
        writeU32(buffer + used, table_.row(i).id);
        writeU32(buffer + used + 4, static_cast<uint32_t>(c));
        used += 8;
        ++assignments;
    }
    writeU32(buffer + countAt, assignments);
    writeU32(buffer + used, static_cast<uint32_t>(currentProgram_.load(std::memory_order_relaxed)));
    used += 4;

    // The extra data needs its size field and its bytes; a processor that
    // wrote more than it announced may have taken that room.
    uint64_t extraSize = extra.size();
    // The extra data is dropped whole, never shortened, and its size field then says 0. With 50
    // extra bytes and a section announced as 100, room is 150; a section of 120 leaves 30, too few
    // for the 50.
    if (capacity - used < 4 || capacity - used - 4 < extraSize) extraSize = 0;
    writeU32(buffer + used, static_cast<uint32_t>(extraSize));
    used += 4;
    if (extraSize > 0) std::memcpy(buffer + used, extra.data(), extraSize);
    used += extraSize;
    return used;
}

// The layout, the size bound, the version and every value the blob holds
// for a parameter it reads: a value that is not a number refuses the whole
// blob; one out of the parameter's range is taken clamped.
std::string PluginRuntime::stateRefusal(const uint8_t* bytes, uint64_t size,
                                        std::vector<uint32_t>* clamped) const {
    // Changes nothing in the runtime. The list, when given, receives row indices in blob order,
    // and an id that occurs twice out of range is listed twice.
    if (clamped != nullptr) clamped->clear();
    if (descriptor_ == nullptr || !processor_) return "cannot be read before the instrument starts";
    if (size > kMaxStateBytes) return "is larger than a state can be";
    ParsedState s;
    if (std::string why = parseState(bytes, size, s); !why.empty()) return why;
    if (stateBound(s.sectionSize, s.extraSize) > kMaxStateBytes) return "is larger than a state can be";
    // Older state versions pass; readState hands the number to the processor along with its
    // section.
    if (s.stateVersion > descriptor_->stateVersion)
        return "was saved by a newer version (state version " + std::to_string(s.stateVersion) +
               "; this one reads up to " + std::to_string(descriptor_->stateVersion) + ")";
    for (uint32_t k = 0; k < s.entryCount; ++k) {
        const uint8_t* e = s.entries + 8 * size_t(k);
        const int32_t row = table_.indexOfId(readU32(e));
        // Entries with an unknown id or for an unsaved parameter are skipped before their value is
        // looked at, so a NaN there refuses nothing.
        if (row < 0 || (table_.row(uint32_t(row)).flags & kParamNotSaved)) continue;
        const ParameterRow& r = table_.row(uint32_t(row));
        const float v = readF32(e + 4);
        if (!std::isfinite(v)) return std::string("holds a value that is not a number for ") + r.name;
        if ((v < r.minimum || v > r.maximum) && clamped != nullptr) clamped->push_back(uint32_t(row));
    }
    return {};
}

bool PluginRuntime::checkState(const uint8_t* bytes, uint64_t size) const {
    return stateRefusal(bytes, size).empty();
}

bool PluginRuntime::stateValues(const uint8_t* bytes, uint64_t size, std::vector<float>& out) const {
    out.clear();
    ParsedState s;
    // stateRefusal keeps its parsed result to itself, so the blob is parsed a second time to fill
    // s.
    if (!checkState(bytes, size) || !parseState(bytes, size, s).empty()) return false;
    // Starting from the current values fills one slot per row, and parameters the blob does not
    // name keep what they have now.
    for (uint32_t i = 0; i < count_; ++i) out.push_back(table_.plain(i));
    for (uint32_t k = 0; k < s.entryCount; ++k) {
        const uint8_t* e = s.entries + 8 * size_t(k);
        const int32_t row = table_.indexOfId(readU32(e));
        if (row < 0 || (table_.row(uint32_t(row)).flags & kParamNotSaved)) continue;
        // When an id occurs twice the later entry wins, as in readState. Lock flags are not
        // consulted here.
        out[size_t(row)] = table_.quantize(uint32_t(row), readF32(e + 4));
    }
    return true;
}

bool PluginRuntime::readState(const uint8_t* bytes, uint64_t size) {
    return readState(bytes, size, nullptr);
}

bool PluginRuntime::readState(const uint8_t* bytes, uint64_t size, StateReading* reading) {
    if (reading != nullptr) *reading = StateReading();
    std::vector<uint32_t> clamped;
    std::string why = stateRefusal(bytes, size, &clamped);
    ParsedState s;
    if (why.empty()) why = parseState(bytes, size, s);
    // All refusals happen before the first value is stored, so a refused blob leaves the current
    // state as it was.
    if (!why.empty()) {
        if (reading != nullptr) reading->refused = std::move(why);
        return false;
    }

    // A processor that refuses its own section does not hold back the rest
    // of the state: the call answers its refusal once everything is applied.
    for (uint32_t k = 0; k < s.entryCount; ++k) {
        const uint8_t* e = s.entries + 8 * size_t(k);
        const int32_t row = table_.indexOfId(readU32(e));
        if (row < 0) continue;
        const uint32_t i = static_cast<uint32_t>(row);
        if (table_.row(i).flags & kParamNotSaved) continue;
        // A locked parameter keeps its value, but only while the lock switch is on and the flags
        // exist.
        if (lockSwitch_ != 0 && lockFlags_ && lockFlags_[i] != 0) continue;
        storeValue(i, table_.quantize(i, readF32(e + 4)));
    }
    // The parameters are stored before the processor reads its section, and stateLoaded follows
    // even when it refuses that section.
    const bool accepted = processor_->readState(s.section, s.sectionSize, s.stateVersion);
    programStateChanges_.fetch_add(1, std::memory_order_relaxed);
    processor_->stateLoaded();
    if (s.hasGain) setOutputGainDb(s.gainDb);
    if (s.hasAssignments) {
        // The blob's list replaces the old one entirely: a list of zero entries clears every
        // assignment, while a blob without the list leaves them alone.
        for (uint32_t i = 0; i < count_; ++i) assignController(i, -1);
        for (uint64_t k = 0; k < s.assignmentCount; ++k) {
            const uint8_t* a = s.assignments + 8 * k;
            const int32_t row = table_.indexOfId(readU32(a));
            if (row >= 0) assignController(static_cast<uint32_t>(row), static_cast<int32_t>(readU32(a + 4)));
        }
    }
    currentProgram_.store(s.program, std::memory_order_relaxed);
    // The bytes are copied, so the blob may go afterwards. A blob without extra data passes null,
    // which clears what an earlier state left.
    setExtraData(s.extra, static_cast<size_t>(s.extraSize));
    if (reading != nullptr) {
        reading->note = clampedNote(clamped);
        if (!accepted)
            reading->note = "the instrument did not take its own section" +
                            (reading->note.empty() ? std::string() : "; " + reading->note);
    }
    return accepted;
}

std::string PluginRuntime::clampedNote(const std::vector<uint32_t>& rows) const {
    if (rows.empty()) return {};
    std::string names;
    // At most three names are given: five rows A to E read "5 values were out of range and set to
    // the nearest it can take: A, B, C and 2 more".
    for (size_t k = 0; k < rows.size() && k < 3; ++k)
        names += (k ? ", " : "") + std::string(table_.row(rows[k]).name);
    if (rows.size() > 3) names += " and " + std::to_string(rows.size() - 3) + " more";
    return std::to_string(rows.size()) + (rows.size() == 1 ? " value was" : " values were") +
           " out of range and set to the nearest it can take: " + names;
}

void PluginRuntime::noteStateReading(const std::string& text) {
    std::lock_guard<std::mutex> lock(extraMutex_);
    stateNotice_ = text;
    // The count goes up after the text is set and under the same lock, so whoever sees the new
    // count and then calls stateNotice gets this text or a later one.
    stateNotices_.fetch_add(1, std::memory_order_release);
}

std::string PluginRuntime::stateNotice() const {
    std::lock_guard<std::mutex> lock(extraMutex_);
    return stateNotice_;
}

namespace {

// The bytes of a blob before its extra data and the length ahead of it.
uint64_t soundPartSize(const std::vector<uint8_t>& blob) {
    ParsedState s;
    // A blob that does not parse or has no extra data counts whole. Otherwise the 4 removes the
    // length field: extra data starting at 204 gives 200.
    if (!parseState(blob.data(), blob.size(), s).empty() || s.extra == nullptr) return blob.size();
    return uint64_t(s.extra - blob.data()) - 4;
}

} // namespace

bool PluginRuntime::sameSound(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const uint64_t n = soundPartSize(a);
    // The lengths are compared first, which keeps std::equal from running past the end of b. Gain,
    // assignments and program lie within the compared part.
    return n == soundPartSize(b) && std::equal(a.begin(), a.begin() + ptrdiff_t(n), b.begin());
}

void PluginRuntime::takeExtraData(std::vector<uint8_t>& out) const {
    std::lock_guard<std::mutex> lock(extraMutex_);
    out = extraData_;
}

void PluginRuntime::setExtraData(const uint8_t* bytes, size_t size) {
    {
        std::lock_guard<std::mutex> lock(extraMutex_);
        if (bytes == nullptr || size == 0)
            extraData_.clear();
        else
            extraData_.assign(bytes, bytes + size);
    }
    // Counts every call, even one that sets the same bytes again.
    extraChanges_.fetch_add(1, std::memory_order_relaxed);
}

namespace {

constexpr uint8_t kEditorSizeTag[4] = {'Q', 'V', 'E', 'S'};

void putU32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}

uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

void PluginRuntime::encodeEditorSize(const EditorSizeRecord& r, uint8_t out[kEditorSizeRecordBytes]) {
    // The record fills bytes 0 to 15: tag, width, height and the bits of the scale, each four
    // bytes long.
    std::memcpy(out, kEditorSizeTag, 4);
    putU32(out + 4, uint32_t(r.width));
    putU32(out + 8, uint32_t(r.height));
    uint32_t scale = 0;
    std::memcpy(&scale, &r.scale, 4);
    putU32(out + 12, scale);
}

bool PluginRuntime::decodeEditorSize(const uint8_t* bytes, size_t size, EditorSizeRecord& out) {
    // Bytes after the record are ignored, and out is left untouched on every false answer.
    if (bytes == nullptr || size < kEditorSizeRecordBytes || std::memcmp(bytes, kEditorSizeTag, 4) != 0)
        return false;
    const int32_t width = int32_t(getU32(bytes + 4)), height = int32_t(getU32(bytes + 8));
    const uint32_t bits = getU32(bytes + 12);
    float scale = 0.0f;
    std::memcpy(&scale, &bits, 4);
    // A window of at most 32767 pixels a side (X's limit), a scale a
    // desktop sets.
    if (width < 1 || width > 32767 || height < 1 || height > 32767 || !(scale >= 0.5f && scale <= 8.0f))
        return false;
    out = {width, height, scale};
    return true;
}

bool PluginRuntime::saveStateFile(const std::string& path, std::string* why) {
    const uint64_t size = stateSize();
    std::vector<uint8_t> blob(size);
    const uint64_t written = size > 0 ? writeState(blob.data(), size) : 0;
    if (written == 0) {
        if (why != nullptr) *why = "the instrument gave no state";
        return false;
    }
    // Only the bytes written go to the file, as the section may come out shorter than announced.
    return writeFileCreatingFolders(path, blob.data(), static_cast<size_t>(written), why);
}

bool PluginRuntime::loadStateFile(const std::string& path) {
    std::vector<uint8_t> blob;
    if (!readFileToVector(path, blob)) return false;
    // False can also mean that the processor refused its section, in which case the rest of the
    // state has been applied.
    return readState(blob.data(), blob.size());
}

} // namespace qva
