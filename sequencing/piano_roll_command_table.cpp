// The piano roll's command table: names and shortcuts of commands 1..179,
// their shortcut labels and key matching.
#include <cstdio>
#include <mutex>

#include "sequencing/piano_roll.h"

namespace qv::pianoroll {

namespace {
// Modifier bits, combined with | in a row, so kC | kS is 3. shortcutLabel prints them as Ctrl,
// Shift and Alt, and commandMatchesKey keeps the same three bits with its mask of 7, so a new bit
// here needs a change in both.
constexpr uint8_t kC = 1, kS = 2, kA = 4;
// commandMatchesKey compares these codes directly with the key its caller passes in, so they must
// stay equal to the codes the keyboard side uses. A code also needs a text in keyText before
// shortcutLabel can print it.
constexpr uint8_t kEnter = 11, kSpace = 13, kBack = 14, kUp = 15, kDown = 16, kLeft = 17, kRight = 18,
                  kIns = 19, kDel = 20, kHome = 21, kPgUp = 23, kPgDn = 24, kF3 = 39;
// Letter codes run without gaps from 69: L('A') is 69, L('M') is 81 and L('Z') is 94. The argument
// must be an upper-case letter, as nothing here checks it.
constexpr uint8_t L(char c) {
    return uint8_t(69 + (c - 'A'));
}
// Digit codes sit just below the letters: D(0) is 59 and D(9) is 68. Digits and letters thus form
// one range, 59 to 94, which keyText relies on.
constexpr uint8_t D(int d) {
    return uint8_t(59 + d);
}

// Source form of one command. The id travels with the row, so the order of kRows does not decide
// where commands() puts an entry.
struct Row {
    // Used unchecked as an index into the built table, so it must be at least 0 and below
    // kCommandCount.
    int16_t id;
    const char* name;
    // 0 means that the command has no shortcut; it then gets no label and matches no key.
    uint8_t key;
    uint8_t modifiers;
};

// clang-format off
const Row kRows[] = {
    {1, "Open score...", 0, 0}, {2, "Save score as...", 0, 0}, {3, "Import MIDI file...", L('M'), kC},
    {4, "Export as MIDI file...", L('M'), kC | kS}, {5, "Paste from MIDI clipboard...", L('V'), kC | kS},
    {6, "Copy to MIDI clipboard...", 0, 0}, {7, "Export as score sheet...", 0, 0},
    {8, "Undo / redo last edit", L('Z'), kC}, {9, "Undo step by step", L('Z'), kC | kA}, {10, "Redo", 0, 0},
    {11, "Cut", L('X'), kC}, {12, "Copy", L('C'), kC}, {13, "Paste", L('V'), kC}, {14, "Duplicate", L('B'), kC},
    {15, "Delete", kDel, 0}, {16, "Shift left", kLeft, kS}, {17, "Shift right", kRight, kS},
    {18, "Rotate left", kLeft, kC | kS}, {19, "Rotate right", kRight, kC | kS},
    {20, "Transpose up", kUp, kS}, {21, "Transpose down", kDown, kS},
    {22, "Transpose one octave up", kUp, kC}, {23, "Transpose one octave down", kDown, kC},
    {24, "Discard lengths", L('D'), kS}, {25, "Allow resizing from left", kHome, kC | kA},
    {26, "Nudge notes with mouse wheel", 0, 0}, {27, "Change color", L('C'), kA}, {28, "Mute", L('M'), kA},
    {29, "Unmute", L('M'), kS | kA}, {30, "Insert space", kIns, kC}, {31, "Slice & insert space", kIns, kC | kA},
    {32, "Delete space", kDel, kC}, {33, "Trim selection", 0, 0},
    {34, "Insert current controller value", L('I'), kC}, {35, "Turn into automation clip", 0, 0},
    {36, "Riff machine...", L('E'), kA}, {37, "Generate chord progression...", L('P'), kA},
    {38, "Quick legato", L('L'), kC}, {39, "Articulate...", L('L'), kA}, {40, "Quick quantize", L('Q'), kC | kA},
    {41, "Quick quantize start times", L('Q'), kS}, {42, "Quantize...", L('Q'), kA}, {43, "Quick chop", L('U'), kC},
    {44, "Chop...", L('U'), kA}, {45, "Glue", L('G'), kC}, {46, "Arpeggiate...", L('A'), kA},
    {47, "Strum...", L('S'), kA}, {48, "Flam...", L('F'), kA}, {49, "Claw machine...", L('W'), kA},
    {50, "Limit...", L('K'), kA}, {51, "Flip...", L('Y'), kA}, {52, "Randomize...", L('R'), kA},
    {53, "Scale levels...", L('X'), kA}, {54, "LFO...", L('O'), kA}, {55, "Run last script again", L('Y'), kC | kA},
    {56, "Note properties...", 0, 0}, {57, "Only one", 0, 0}, {58, "(none)", 0, 0},
    {59, "Automatic chord (top-down)", 0, 0}, {60, "Automatic chord (bottom-up)", 0, 0},
    {61, "Grid color...", L('G'), kC | kA}, {62, "High", 0, 0}, {63, "Medium", 0, 0}, {64, "Low", 0, 0},
    {65, "Invert grid", 0, 0}, {66, "Keep labels on screen", 0, 0}, {67, "Shadow", 0, 0}, {68, "Rounded", 0, 0},
    {69, "Reset note colors", 0, 0}, {70, "Incremental scrolling", 0, 0}, {71, "Precise time indicator", 0, 0},
    {72, "Mini piano roll preview", 0, 0}, {73, "Note grid highlights", L('B'), kA}, {74, "Default", 0, 0},
    {75, "Black notes", 0, 0}, {76, "Automatic", 0, 0}, {77, "Note length in properties", 0, 0},
    {78, "Ghost channels", L('V'), kA}, {79, "Editable ghosts", L('V'), kC | kA},
    {80, "Background waveform", L('N'), kA}, {81, "Rename...", 0, 0}, {82, "Classic", 0, 0}, {83, "Modern", 0, 0},
    {84, "Flat", 0, 0}, {85, "Dark", 0, 0}, {86, "List", 0, 0}, {87, "Reset", 0, 0}, {88, "None", 0, 0},
    {89, "All notes", 0, 0}, {90, "Root notes", 0, 0}, {91, "Highlighted notes", 0, 0},
    {92, "White notes only", 0, 0}, {93, "Swap panels", 0, 0}, {94, "Flip separator", kEnter, kS},
    {95, "Keyboard view mode", L('M'), 0}, {96, "Deselect", L('D'), kC}, {97, "Select all", L('A'), kC},
    {98, "Select one at random", L('R'), kS}, {99, "Select more at random", L('M'), kS},
    {100, "Select by color", L('C'), kS}, {101, "Select odd", L('O'), kS}, {102, "Select muted", 0, 0},
    {103, "Select overlapping notes", 0, 0}, {104, "Select stacked notes", 0, 0},
    {105, "Invert selection", L('I'), kS}, {106, "Select time around selection", kEnter, kC},
    {107, "Select previous time", kLeft, kC}, {108, "Select next time", kRight, kC}, {109, "Magic lasso", 0, 0},
    {110, "Group", L('G'), kS}, {111, "Ungroup", L('G'), kA}, {112, "Note grouping", 0, 0},
    {113, "Zoom in", kPgUp, 0}, {114, "Zoom out", kPgDn, 0}, {115, "Quick-zoom 1", D(1), kS},
    {116, "Quick-zoom 2", D(2), kS}, {117, "Quick-zoom 3", D(3), kS}, {118, "Zoom out far", D(4), kS},
    {119, "On selection", D(5), kS}, {120, "Add one", L('T'), kA}, {121, "Add auto", L('T'), kC},
    {122, "Add two", 0, 0}, {123, "Bar", 0, 0}, {124, "2 bars", 0, 0}, {125, "4 bars", 0, 0}, {126, "8 bars", 0, 0},
    {127, "Add time signature change...", L('T'), kS | kA}, {128, "Add key marker", 0, 0}, {129, "Delete", 0, 0},
    {130, "Rename...", 0, 0}, {131, "Delete", 0, 0}, {132, "Move content left", 0, 0},
    {133, "Move content right", 0, 0}, {134, "None", 0, 0}, {135, "Pattern length", 0, 0},
    {136, "Time signature", 0, 0}, {137, "Start recording", 0, 0}, {138, "Stop recording", 0, 0},
    {139, "Set time signature...", 0, 0}, {140, "Auto locate channel", 0, 0}, {141, "Auto smoothing", 0, 0},
    {142, "Preview notes during playback", 0, 0}, {143, "Center", D(0), kS}, {144, "Detached", 0, 0},
    {145, "Snap to scale", 0, 0}, {146, "Monophonic painting", 0, 0}, {147, "Click-and-hold functions", 0, 0},
    {148, "Auto scroll", 0, 0}, {149, "Alternate undo mode", 0, 0}, {150, "Snap incoming MIDI", 0, 0},
    {151, "Edit palette...", 0, 0}, {152, "Save preset as...", 0, 0}, {153, "Browse presets...", 0, 0},
    {154, "Save preset as...", 0, 0}, {155, "Browse presets...", 0, 0}, {156, "Tool selector", kF3, 0},
    {157, "Zoom to fit", 0, 0}, {158, "Draw", L('P'), 0}, {159, "Paint", L('B'), 0},
    {160, "Paint drum sequencer mode", L('N'), 0}, {161, "Delete", L('D'), 0}, {162, "Mute", L('T'), 0},
    {163, "Interpolate", L('I'), 0}, {164, "Slice", L('C'), 0}, {165, "Select", L('E'), 0},
    {166, "Zoom to selection", L('Z'), 0}, {167, "Play selected", L('Y'), 0}, {168, "Portamento", L('O'), 0},
    {169, "Slide", L('S'), 0}, {170, "Show next property", L('F'), 0},
    {171, "Cycle through note properties", L('F'), kS}, {172, "Select the channel above", L('G'), 0},
    {173, "Select the channel below", L('K'), 0}, {174, "Select the channel above with notes", L('H'), 0},
    {175, "Select the channel below with notes", L('J'), 0}, {176, "Play / pause", kSpace, 0},
    {177, "Stop", 0, 0}, {178, "Toggle snap", kBack, 0}, {179, "Ghost channel panel", 0, 0},
};
// clang-format on

const char* keyText(uint8_t key) {
    // Named keys are answered here; digits and letters fall through to the table below. A code
    // found in neither gives an empty string, which shortcutLabel takes as "no label".
    switch (key) {
    case kEnter:
        return "Enter";
    case kSpace:
        return "Space";
    case kBack:
        return "Backspace";
    case kUp:
        return "Up";
    case kDown:
        return "Down";
    case kLeft:
        return "Left";
    case kRight:
        return "Right";
    case kIns:
        return "Ins";
    case kDel:
        return "Del";
    case kHome:
        return "Home";
    case kPgUp:
        return "PgUp";
    case kPgDn:
        return "PgDn";
    default:
        break;
    }
    // The order must follow the key codes, since a character's index is its code minus 59.
    static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Static storage starts as zeros, so the second byte of each entry is already the terminator
    // and the loop below writes just the first.
    static char texts[36][2];
    static std::once_flag once;
    // call_once lets one thread fill the texts while others that arrive at the same time wait, so
    // no caller reads a half-filled table.
    std::call_once(once, [] {
        for (int i = 0; i < 36; ++i) texts[i][0] = kChars[i];
    });
    // Key 81 gives index 22, which is "M". The range test also keeps 0 and unnamed keys from
    // indexing outside the 36 texts.
    return key >= 59 && key <= 94 ? texts[key - 59] : "";
}
} // namespace

// Returns the table indexed by command id. It is built on the first call, inside the initializer
// of a static local, which the language runs once even when threads race. Later calls just return
// the same pointer, which stays valid until the program ends.
const Command* commands() {
    static const Command* table = [] {
        static Command built[kCommandCount];
        // Places a row at its id. kCommandCount must therefore be greater than the highest id,
        // 179. If two rows had the same id, the later one would win, and an id without a row keeps
        // the entry's initial value.
        for (const Row& r : kRows) built[r.id] = {r.name, r.key, r.modifiers};
        return built;
    }();
    return table;
}

// Ids outside the table give an empty string. For an id with a row the result points to the
// literal in kRows, so the caller must not free it.
const char* commandName(int32_t id) {
    return id >= 0 && id < kCommandCount ? commands()[id].name : "";
}

// Joins the modifier prefixes in the fixed order Ctrl, Shift, Alt and then the key text. Command 4
// has modifiers 3 and key 81, which gives "Ctrl+Shift+M".
std::string shortcutLabel(int32_t id) {
    if (id < 1 || id >= kCommandCount) return {};
    const Command& c = commands()[id];
    const char* key = keyText(c.key);
    if (c.key == 0 || !*key) return {};
    // The longest text is "Ctrl+Shift+Alt+Backspace", 24 characters and a terminator, so 40 bytes
    // hold it.
    char text[40];
    std::snprintf(text, sizeof text, "%s%s%s%s", (c.modifiers & kC) ? "Ctrl+" : "",
                  (c.modifiers & kS) ? "Shift+" : "", (c.modifiers & kA) ? "Alt+" : "", key);
    return text;
}

// The modifiers must match exactly, not merely be included: Ctrl+Alt+Z is 5 and matches command 9,
// but not command 8, whose modifiers are 1.
bool commandMatchesKey(int32_t id, int32_t key, int32_t modifiers) {
    if (id < 1 || id >= kCommandCount) return false;
    const Command& c = commands()[id];
    // The test for 0 keeps an incoming key code of 0 from matching the commands without a
    // shortcut. Modifier bits above the lowest three are ignored.
    return c.key != 0 && c.key == key && (modifiers & 7) == c.modifiers;
}

} // namespace qv::pianoroll
