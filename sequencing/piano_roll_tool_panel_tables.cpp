// The tool panel's row tables: labels, kinds, ranges, defaults, units and
// choice texts of the sixteen panels, and the scale list with "(none)".
#include <algorithm>

#include "sequencing/model/piano_roll_tools.h"
#include "sequencing/piano_roll_tool_panel.h"

namespace qv::pianoroll {

namespace {
// Headings hold no value, but they still take a place in the table and so count in the row
// numbers.
constexpr PanelRow head(const char* label) {
    return {label, kRowHeading, 0, 0, 0, nullptr, 0, ""};
}
constexpr PanelRow slider(const char* label, float lo, float hi, float def, const char* unit = "") {
    return {label, kRowSlider, lo, hi, def, nullptr, 0, unit};
}
// A switch is stored as 0 or 1 and read as on above 0.5.
constexpr PanelRow toggle(const char* label, float def) {
    return {label, kRowSwitch, 0, 1, def, nullptr, 0, ""};
}
// The value is an index into the texts. N comes from the array itself, so the maximum follows the
// list: four texts give 0 to 3.
template <int N> constexpr PanelRow choice(const char* label, float def, const char* const (&texts)[N]) {
    return {label, kRowChoice, 0, float(N - 1), def, texts, N, ""};
}
// A choice over the scale table; "scale+none" puts "(none)" first.
constexpr PanelRow scaleChoice(const char* unit) {
    // The length of the scale list is not known to this row, so its maximum stays 0 and its texts
    // null. Code that needs the real upper bound must ask rowMaximum, as the painting and input
    // do. The unit field carries the list's tag here, not a text to print.
    return {"Scale", kRowChoice, 0, 0, 0, nullptr, 0, unit};
}
// Bounds and value are floats like those of the other kinds; whole numbers of this size are held
// exactly. A unit that needs a gap before it brings its own leading space.
constexpr PanelRow integer(const char* label, float lo, float hi, float def, const char* unit = "") {
    return {label, kRowInteger, lo, hi, def, nullptr, 0, unit};
}

// In these lists the position is the stored value, and the row defaults below are positions too.
// Reordering or inserting a text changes what an existing number selects.
const char* const kQuantizeModes[] = {"Quantize duration", "Quantize end time", "Leave duration",
                                      "Leave end time"};
const char* const kChopTimeMul[] = {"8x faster", "4x faster", "2x faster", "1x",
                                    "2x slower", "4x slower", "8x slower"};
// Not interchangeable with the chopper's list: index 5 is "3x slower" here and "4x slower" there.
// Both have "1x" at 3, the default of their rows.
const char* const kArpTimeMul[] = {"8x faster", "4x faster", "2x faster", "1x",
                                   "2x slower", "3x slower", "4x slower"};
const char* const kArpPattern[] = {"Normal", "Flip vertical", "Alternate"};
const char* const kRangePattern[] = {"Normal", "Flip", "Alternate"};
const char* const kSync[] = {"Time", "Block", "Chord"};
const char* const kFlamOptions[] = {"(custom)", "Flam", "Drag", "Ruff"};
const char* const kPeriods[] = {"1/2 beat", "Beat", "2 beats", "Bar", "2 bars"};
const char* const kTrash[] = {"1/2", "1/3", "1/4", "1/6", "1/8"};
const char* const kKeys[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const kSnap[] = {"Above", "Under", "Alternate"};
const char* const kShapes[] = {"Sine", "Triangle", "Square"};
const char* const kArticulations[] = {
    "(custom)", "Legato", "Portato", "Staccato", "Ensure small gap between notes", "Just chop chords"};
const char* const kChordLengths[] = {"1/2 bar", "Bar", "2 bars"};
const char* const kVoicings[] = {"Block", "Open", "Octave", "Stacked"};
const char* const kDenominators[] = {"2", "4", "8", "16", "32"};

// Expands to six sliders, so it fills six row numbers. It is a macro because an array cannot be
// spliced into another array's initialiser. The lower bound is 0 for plain levels and -100 where
// levels may go both ways.
#define LEVEL_ROWS(lo)                                                                                       \
    slider("PAN", lo, 100, 0, "%"), slider("VEL", lo, 100, 0, "%"), slider("REL", lo, 100, 0, "%"),          \
        slider("MOD X", lo, 100, 0, "%"), slider("MOD Y", lo, 100, 0, "%"), slider("PITCH", lo, 100, 0, "%")

// Values are kept by row position, headings included: Swing is 4, the heading 5, and the level
// sliders 6 to 11. A row inserted in the middle renumbers all that follow, so code that reads
// values by number must change with it.
const PanelRow kQuantizer[] = {
    slider("Start time", 0, 100, 100, "%"),
    slider("Sensitivity", 0, 100, 100, "%"),
    slider("Duration", 0, 100, 100, "%"),
    choice("Quantize mode", 1, kQuantizeModes),
    slider("Swing", 0, 100, 0, "%"),
    head("Levels"),
    LEVEL_ROWS(0),
};
// The level sliders are rows 2 to 7, which puts the two switches at 8 and 9.
const PanelRow kChopper[] = {
    choice("Time mul", 3, kChopTimeMul), head("Levels"),           LEVEL_ROWS(0),
    toggle("Absolute pattern", 1),       toggle("Group notes", 0),
};
// Gate starts at 2, so its range has no zero length. The level sliders are rows 7 to 12, and
// "Group notes" is 13.
const PanelRow kArpeggiator[] = {
    choice("Pattern", 0, kArpPattern),
    choice("Time mul", 3, kArpTimeMul),
    integer("Range", 1, 8, 2, " oct"),
    choice("Range pattern", 0, kRangePattern),
    choice("Sync", 1, kSync),
    slider("Gate", 2, 100, 100, "%"),
    head("Levels"),
    LEVEL_ROWS(0),
    toggle("Group notes", 0),
};
// Labels repeat between the two halves, so only the position tells rows apart: "Enabled" is row 1
// for the start and 9 for the end, "Time strength" 2 and 10.
const PanelRow kStrumizer[] = {
    head("Start"),
    toggle("Enabled", 1),
    slider("Time strength", -100, 100, 25, "%"),
    slider("Time tension", -100, 100, 0, "%"),
    slider("Velocity strength", -100, 100, 0, "%"),
    slider("Velocity tension", -100, 100, 0, "%"),
    toggle("Preserve end", 0),
    toggle("Trigger ahead", 0),
    head("End"),
    toggle("Enabled", 0),
    slider("Time strength", -100, 100, 0, "%"),
    slider("Time tension", -100, 100, 0, "%"),
    head("Misc"),
    toggle("Chop chords", 0),
    toggle("Alternate direction", 0),
};
const PanelRow kFlamer[] = {
    choice("Options", 0, kFlamOptions),
    slider("Time", 0, 100, 25, "%"),
    toggle("Absolute", 0),
    toggle("Before", 1),
    slider("Velocity", 0, 100, 50, "%"),
    toggle("Group notes", 0),
};
const PanelRow kClaw[] = {
    choice("Period", 1, kPeriods),          choice("Trash every", 2, kTrash),
    slider("Time dist", -100, 100, 0, "%"), toggle("Remove short notes", 1),
    toggle("Stretch to compensate", 0),
};
// The "scale+none" list begins with "(none)", so the default 0 selects no scale, and scale i of
// the scale table is value i + 1.
const PanelRow kLimiter[] = {
    choice("Key", 0, kKeys),
    scaleChoice("scale+none"),
    choice("Snap", 0, kSnap),
    toggle("Wrap to bottom", 0),
    integer("Range low", 0, 131, 48, "key"),
    integer("Range high", 0, 131, 79, "key"),
    integer("Transpose", -48, 48, 0, " st"),
};
const PanelRow kFlipper[] = {
    toggle("Flip horizontally", 1),
    toggle("Preserve start times", 0),
    toggle("Flip vertically", 0),
};
// There are two "Seed" rows, 12 for the pattern and 23 for the levels, and two "Enabled" rows, 1
// and 14. The scale row uses the list without "(none)", so its default 0 is a real scale.
const PanelRow kRandomizer[] = {
    head("Pattern"),
    toggle("Enabled", 1),
    integer("Octave", 0, 10, 4),
    integer("Range", 1, 8, 3, " oct"),
    choice("Key", 0, kKeys),
    scaleChoice("scale"),
    integer("Length", 1, 16, 1, " steps"),
    slider("Variation", -100, 100, 0, "%"),
    slider("Population", 0, 100, 50, "%"),
    integer("Stack", 1, 8, 1),
    toggle("Random portamento", 0),
    toggle("Glue same notes", 0),
    integer("Seed", 1, 9999, 1),
    head("Levels"),
    toggle("Enabled", 0),
    LEVEL_ROWS(-100),
    toggle("Reset before processing", 0),
    toggle("Bipolar", 0),
    integer("Seed", 1, 9999, 1),
};
const PanelRow kLevelScaling[] = {
    slider("Center", -100, 100, 0),
    slider("Tension", -100, 100, 0),
    slider("Multiply", 0, 200, 100, "%"),
    slider("Offset", -100, 100, 0),
};
// Speed starts at 0.25 and so cannot reach zero. Its range of 31.75 makes one wheel step 0.635.
const PanelRow kLfo[] = {
    head("Start"),
    slider("Value", 0, 100, 50, "%"),
    slider("Range", 0, 100, 50, "%"),
    slider("Speed", 0.25f, 32, 1, " /bar"),
    head("End"),
    toggle("Enabled", 0),
    slider("Value", 0, 100, 50, "%"),
    slider("Range", 0, 100, 50, "%"),
    slider("Speed", 0.25f, 32, 1, " /bar"),
    toggle("Log", 0),
    head("Shape"),
    choice("Shape", 0, kShapes),
    slider("Phase", 0, 100, 0, "%"),
};
// The default is index 1, "Legato", not the "(custom)" entry at 0.
const PanelRow kArticulator[] = {
    choice("Options", 1, kArticulations),
    slider("Multiply", 10, 100, 100, "%"),
    slider("Gap", 0, 100, 0, "% step"),
    slider("Variation", 0, 100, 0, "%"),
    integer("Seed", 1, 9999, 1),
    toggle("Chop chords", 0),
    toggle("Use lengths", 0),
    toggle("Only with selection", 0),
};
// The numbered switches open the eight sections in place of headings, so each section row also
// holds a value; only the first starts on. "Preview up to step" runs from 1 to 8 to match them.
// VEL comes before PAN here, the reverse of LEVEL_ROWS. With 30 rows this is the longest table, so
// kPanelMaxRows cannot go below 30.
const PanelRow kRiff[] = {
    toggle("1 Note progression", 1),
    integer("Octave", 0, 10, 4),
    integer("Range", 1, 8, 2, " oct"),
    choice("Key", 0, kKeys),
    scaleChoice("scale"),
    slider("Population", 0, 100, 60, "%"),
    integer("Note length", 1, 16, 2, " steps"),
    integer("Seed", 1, 9999, 1),
    toggle("2 Chord progression", 0),
    integer("Chord size", 2, 5, 3),
    toggle("3 Arpeggiation", 0),
    choice("Arp pattern", 0, kArpPattern),
    integer("Arp range", 1, 8, 1, " oct"),
    slider("Arp gate", 2, 100, 100, "%"),
    toggle("4 Mirroring notes", 0),
    toggle("Flip horizontally", 1),
    toggle("Flip vertically", 0),
    toggle("5 Levels & panning", 0),
    slider("VEL", -100, 100, 20, "%"),
    slider("PAN", -100, 100, 0, "%"),
    toggle("6 Articulation", 0),
    slider("Multiply", 10, 100, 80, "%"),
    toggle("7 Groove", 0),
    slider("Swing", 0, 100, 30, "%"),
    toggle("8 Fit", 0),
    integer("Range low", 0, 131, 48, "key"),
    integer("Range high", 0, 131, 84, "key"),
    integer("Preview up to step", 1, 8, 8),
    toggle("Work on existing score", 0),
    integer("Length", 1, 64, 4, " bars"),
};
const PanelRow kChords[] = {
    integer("Count", 1, 16, 4),
    integer("Octave", 0, 9, 4),
    choice("Length", 1, kChordLengths),
    choice("Key", 0, kKeys),
    scaleChoice("scale"),
    slider("Conventional - Adventurous", 0, 100, 25, "%"),
    toggle("Bass note", 1),
    choice("Voicing", 0, kVoicings),
    integer("Seed", 1, 9999, 1),
};
// Start bar and step count from 1, while ticks and all duration parts count from 0, so a note can
// be shorter than a bar or a step. The default length is one step. PITCH is in cents, unlike the
// percent sliders above it.
const PanelRow kNoteProperties[] = {
    slider("PAN", -100, 100, 0, "%"),
    slider("VEL", 0, 100, 78, "%"),
    slider("REL", 0, 100, 50, "%"),
    slider("MOD X", -100, 100, 0, "%"),
    slider("MOD Y", -100, 100, 0, "%"),
    slider("PITCH", -1200, 1200, 0, " cents"),
    toggle("Slide", 0),
    toggle("Porta", 0),
    integer("Color", 1, 16, 1),
    head("Time"),
    integer("Start bar", 1, 9999, 1),
    integer("Start step", 1, 64, 1),
    integer("Start tick", 0, 23, 0),
    integer("Duration bars", 0, 9999, 0),
    integer("Duration steps", 0, 63, 1),
    integer("Duration ticks", 0, 23, 0),
};
// The denominator is stored as an index: 1 selects "4", so the defaults give 4/4.
const PanelRow kTimeSignature[] = {
    integer("Numerator", 1, 32, 4),
    choice("Denominator", 1, kDenominators),
};
#undef LEVEL_ROWS

// The row count is taken from the array, and a table longer than kPanelMaxRows fails to compile.
// Only a pointer to the rows is kept, which is sound because the tables are static.
template <int N> constexpr PanelKindInfo info(const char* title, const PanelRow (&rows)[N]) {
    static_assert(N <= kPanelMaxRows);
    return {title, rows, N};
}

// The position is the panel's kind number, which the panel code tests directly: 12 and 13 choose
// the seed button's caption, 14 and 15 change what Reset does. Moving an entry breaks those tests.
const PanelKindInfo kKinds[kPanelKinds] = {
    info("Quantizer", kQuantizer),
    info("Chopper", kChopper),
    info("Arpeggiator", kArpeggiator),
    info("Strumizer", kStrumizer),
    info("Flamer", kFlamer),
    info("Claw machine", kClaw),
    info("Limiter / transposer", kLimiter),
    info("Score flipper", kFlipper),
    info("Randomizer", kRandomizer),
    info("Level scaling", kLevelScaling),
    info("LFO", kLfo),
    info("Articulator", kArticulator),
    info("Riff machine", kRiff),
    info("Chord progression", kChords),
    info("Note properties", kNoteProperties),
    info("Time signature change", kTimeSignature),
};
} // namespace

// A kind outside the table gives the first entry, the quantizer, so the returned reference is
// valid for any number.
const PanelKindInfo& panelKind(int32_t kind) {
    return kKinds[kind >= 0 && kind < kPanelKinds ? kind : 0];
}

const std::vector<const char*>& scaleNoneList() {
    // A function-local static: built once, thread-safely.
    static const std::vector<const char*> list = [] {
        std::vector<const char*> out{"(none)"};
        // The limit of 64 includes "(none)", so at most 63 scales are listed.
        for (int32_t i = 0; i < seq::kScaleCount && out.size() < 64; ++i)
            out.push_back(seq::scaleInfo(i).name);
        return out;
    }();
    return list;
}

} // namespace qv::pianoroll
