/*
 * Defines the constants and plain records that the piano-roll document and its note tools
 * exchange, with almost no logic of their own. Times are 64-bit ticks measured against
 * kPrWholeNote, and pitches run from 0 to kPrMaxPitch. Clipboard, ghost and undo records own
 * copies of their notes in vectors, while a ToolPattern only points at notes held elsewhere. Tool
 * records start from the defaults written here and share LevelWeights and ToolPattern;
 * RiffMachineParams nests several of them to describe a chain of steps in one value.
 */
#pragma once
// The records of the piano-roll document: notes, markers, meter segments,
// controller lanes, ghost channels, the clipboard, undo records and the
// parameter records of the note tools.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qv::seq {

// The note lengths divide exactly: a whole note is 4 quarters, 16 sixteenths or 128 of kPr128th.
// Two whole notes no longer fit in 32 bits, so tick arithmetic has to stay in int64_t.
inline constexpr int64_t kPrWholeNote = 0xC0000000;
inline constexpr int64_t kPrQuarter = 0x30000000;
inline constexpr int64_t kPrSixteenth = 0x0C000000;
inline constexpr int64_t kPr128th = 0x01800000;
// Stands for an open end. It is 2 to the power 60, an eighth of the int64_t range, which leaves
// room to add ordinary times to it without overflow.
inline constexpr int64_t kPrNoEnd = 0x1000000000000000;
inline constexpr int32_t kPrMaxPitch = 131;
// Must stay kPrMaxPitch + 1, since pitches count from 0.
inline constexpr int32_t kPrKeys = 132;

struct PianoRollNote {
    // Each flag is a separate bit, so they combine freely in the flags byte: a selected slide note
    // holds 9.
    static constexpr uint8_t kSlide = 1;
    static constexpr uint8_t kPortamento = 2;
    static constexpr uint8_t kMuted = 4;
    static constexpr uint8_t kSelected = 8;

    int64_t start = 0;
    int64_t length = 0;
    uint32_t id = 0;
    uint16_t group = 0;
    uint8_t pitch = 60;
    uint8_t velocity = 102;  // property 1
    uint8_t release = 64;    // property 2
    uint8_t pan = 64;        // property 0
    uint8_t cutoff = 128;    // property 3
    uint8_t resonance = 128; // property 4
    uint8_t finePitch = 120; // property 5
    uint8_t color = 0;
    uint8_t flags = 0;
    uint8_t repeat = 0; // property 6

    int64_t end() const { return start + length; }
    bool selected() const { return (flags & kSelected) != 0; }
    bool slide() const { return (flags & kSlide) != 0; }
    // Changes the selection bit alone. Clearing it in a flags value of 9 leaves 1, so the slide
    // flag survives.
    void setSelected(bool on) { flags = uint8_t(on ? flags | kSelected : flags & ~kSelected); }
    // Compares every member, including id and the selection bit, so two notes that differ only in
    // being selected are unequal.
    bool operator==(const PianoRollNote&) const = default;
};
// Two 8-byte times, a 4-byte id, a 2-byte group and ten single bytes make 32 with no padding.
// Adding a field breaks this check.
static_assert(sizeof(PianoRollNote) == 32);

struct NotePropertyInfo {
    const char* name;
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
    bool centred;
};

struct PianoRollMarker {
    static constexpr size_t kNameSize = 42;
    int64_t position = 0;
    uint8_t kind = 0; // 0 plain, 1 pattern length, 2 meter, 3/4 recording, 5 key
    uint8_t numerator = 4;
    uint8_t denominator = 4;
    uint8_t keyRoot = 0;
    // Signed so that it can hold -1, which hasScale treats as no scale.
    int16_t keyScale = -1;
    char name[kNameSize] = {};
    bool operator==(const PianoRollMarker&) const = default;
};
// The 8-byte position, four single bytes, the 2-byte keyScale and the 42-byte name add up to 56,
// so changing kNameSize trips this check.
static_assert(sizeof(PianoRollMarker) == 56);

// The defaults describe 4/4 from the start with no end: four beats of kPrQuarter fill a barLength
// of kPrWholeNote.
struct MeterSegment {
    int64_t start = 0;
    int64_t end = kPrNoEnd;
    int64_t barLength = kPrWholeNote;
    int64_t beatLength = kPrQuarter;
    int32_t firstBar = 0;
    uint32_t numerator = 4;
    uint32_t denominator = 4;
};

struct LanePoint {
    int64_t position = 0;
    float value = 0.0f;
    bool operator==(const LanePoint&) const = default;
};

struct ControllerLane {
    static constexpr size_t kNameSize = 19;
    uint32_t controller = 0;
    float defaultValue = 0.0f;
    // Two flag bytes the embedding code sets; the one after the name, when
    // set, draws the lane's values around its middle line (centred).
    uint8_t laneFlag = 0;
    char name[kNameSize] = {};
    uint8_t centredFlag = 0;
    uint64_t userA = 0;
    uint64_t userB = 0;
    std::vector<LanePoint> points;

    void setName(std::string_view text);
};

struct GhostChannel {
    static constexpr size_t kTextSize = 32;
    char text[kTextSize] = {};
    int32_t channelIndex = -1;
    uint8_t locked = 0;
    int64_t longestNoteLength = 0;
    std::vector<PianoRollNote> notes;

    void setText(std::string_view value);
};

struct NoteClipboard {
    std::vector<PianoRollNote> notes;
    int64_t length = 0;
};

struct UndoRecord {
    // Not owned: the text must outlive the record, as a string literal does.
    const char* name = "";
    std::vector<PianoRollNote> notes;
    std::vector<PianoRollMarker> markers;
    // Keeps the points alone. Controller numbers, names, defaults and flags are not recorded, so
    // nothing in the record itself tells which lane a list belongs to.
    std::vector<std::vector<LanePoint>> lanePoints;

    int64_t size() const;
};

// Copies text into a fixed name field of size bytes: at most size - 1 bytes,
// cut at a UTF-8 character boundary, NUL-terminated and zero-filled.
void storeName(char* field, size_t size, std::string_view text);

// ---- Tool records ---------------------------------------------------------

struct ToolPattern {
    // Borrowed: whoever fills in the pattern must keep the notes alive and in place while the
    // record, or a copy of it, is in use.
    const PianoRollNote* notes = nullptr;
    int32_t count = 0;
    int64_t length = 0; // 0: automatic
    // Both tests are needed before reading notes[0]: a pointer with a count of 0 is an empty
    // pattern, not a usable one.
    bool present() const { return notes != nullptr && count > 0; }
};

// Weights of "PAN", "VEL", "REL", "MOD X", "MOD Y", "PITCH" (properties 0..5).
struct LevelWeights {
    // The index is the note property number, because blendLevels uses one k for both the weight
    // and the property. Zero leaves a property untouched, and property 6 has no weight.
    float w[6] = {};
};

struct QuantizeParams {
    float startTime = 1.0f;
    float sensitivity = 1.0f;
    float duration = 0.0f;
    uint8_t mode = 2; // 0 duration, 1 end time, 2 leave duration, 3 leave end
    float swing = 0.0f;
    LevelWeights levels;
    ToolPattern groove;
};

struct ChopParams {
    int32_t timeMul = 0;
    uint8_t absolutePattern = 0;
    uint8_t groupNotes = 0;
    LevelWeights levels;
    ToolPattern pattern;
};

struct ArticulateParams {
    float multiply = 1.0f;
    int64_t gap = 0;
    float variation = 0.0f;
    int32_t seed = 0;
    uint8_t chopChords = 0;
    uint8_t useLengths = 0;
    uint8_t onlyWithSelection = 0;
};

struct StrumParams {
    uint8_t startEnabled = 1;
    float timeStrength = 0.0f;
    float timeTension = 0.0f;
    float velocityStrength = 0.0f;
    float velocityTension = 0.0f;
    uint8_t preserveEnd = 0;
    uint8_t triggerAhead = 0;
    uint8_t endEnabled = 0;
    float endTimeStrength = 0.0f;
    float endTimeTension = 0.0f;
    uint8_t chopChords = 0;
    uint8_t alternateDirection = 0;
};

struct FlamParams {
    float time = 1.0f;
    uint8_t absolute = 0;
    uint8_t before = 0;
    float velocity = 1.0f;
    uint8_t groupNotes = 0;
    int32_t count = 1;
};

struct ClawMachineParams {
    int64_t period = kPrWholeNote;
    int32_t divisions = 2;
    float timeDist = 0.0f;
    uint8_t removeShortNotes = 0;
    uint8_t stretchToCompensate = 0;
};

struct ArpeggiateParams {
    uint32_t order = 0; // "Pattern": 0 normal, 1 flip vertical, 2 alternate
    int32_t timeMul = 0;
    int32_t range = 1;
    uint8_t rangePattern = 0; // 0 normal, 1 flip, 2 alternate
    uint8_t sync = 0;         // 0 time, 1 block, 2 chord
    float gate = 1.0f;
    uint8_t groupNotes = 0;
    LevelWeights levels;
    ToolPattern pattern;
};

// The defaults restrict nothing: scale -1 makes scaleMask return all twelve classes, and 0 to 131
// is the full pitch range.
struct LimitParams {
    int32_t key = 0;
    int32_t scale = -1;
    uint8_t snap = 0; // 0 above, 1 under, 2 alternate
    uint8_t wrapToBottom = 0;
    int32_t rangeLow = 0;
    int32_t rangeHigh = 131;
    int32_t transpose = 0;
};

struct FlipParams {
    uint8_t horizontally = 0;
    uint8_t preserveStartTimes = 0;
    uint8_t vertically = 0;
};

struct LevelScalingParams {
    float center = 0.0f;
    float tension = 0.0f;
    float multiply = 1.0f;
    float offset = 0.0f;
};

struct LfoParams {
    float startValue = 0.5f;
    float startRange = 1.0f;
    float startSpeed = 1.0f;
    uint8_t endEnabled = 0;
    float endValue = 0.5f;
    float endRange = 1.0f;
    float endSpeed = 1.0f;
    uint8_t log = 0;
    uint8_t shape = 0; // 0 sine, 1 triangle, 2 square
    float phase = 0.0f;
};

// In contrast to LimitParams, scale starts at 0, which is a real scale: with key 0 it is the first
// table row, C major.
struct ChordProgressionParams {
    int32_t count = 4;
    int32_t octave = 4;
    int64_t chordLength = kPrWholeNote;
    int32_t key = 0;
    int32_t scale = 0;
    float adventurous = 0.25f;
    uint8_t bassNote = 1;
    int32_t voicing = 0; // 0 block, 1 open, 2 octave, 3 stacked
    int32_t seed = 1;
};

struct RandomizeParams {
    uint8_t patternEnabled = 1;
    int32_t octave = 4;
    int32_t range = 1;
    int32_t key = 0;
    int32_t scale = 0;
    int32_t length = 1;
    float variation = 0.0f;
    float population = 0.5f;
    int32_t stack = 1;
    uint8_t randomPortamento = 0;
    uint8_t glueSameNotes = 0;
    int32_t seed = 1;
    uint8_t levelsEnabled = 0;
    float levelAmounts[6] = {};
    uint8_t resetBeforeProcessing = 0;
    uint8_t bipolar = 0;
    // Separate from seed, so that either one can change while the other stays.
    int32_t levelsSeed = 1;
};

// The nested records are held by value, so a copy carries its own settings for each step. The
// exceptions are arpeggiate.pattern and quantize.groove, whose note pointers the copies share.
struct RiffMachineParams {
    uint8_t noteProgression = 1;
    RandomizeParams randomize;
    uint8_t chordProgression = 0;
    int32_t chordSize = 3;
    uint8_t arpeggiation = 0;
    ArpeggiateParams arpeggiate;
    uint8_t mirroring = 0;
    FlipParams flip;
    uint8_t levelsAndPanning = 0;
    uint8_t articulation = 0;
    ArticulateParams articulate;
    uint8_t groove = 0;
    QuantizeParams quantize;
    uint8_t fit = 0;
    LimitParams limit;
    int32_t previewUpToStep = 8;
    uint8_t workOnExistingScore = 0;
    int32_t lengthBars = 1;
};

} // namespace qv::seq
