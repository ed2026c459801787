#pragma once
// Copied steps as one line of text on the system clipboard:
//
//   QVSTEPCELLS <version> <count> <origin column> <origin row> <cells...>
//
// Each cell is step, row, velocity, flags, ratchet and octave, and in
// version 2 the eight parameter bytes after them. Tokens are decimal
// integers separated by space, tab, line feed or carriage return. The
// writer (StepEditModel::writeStepCells) always writes version 2; the reader
// takes versions 1 and 2.
#include <cstddef>
#include <cstdint>

#include "sequencing/model/step_edit_model.h"

namespace qv::seq {

// The longest step-cell text taken from the clipboard. The writer's longest
// (a full pattern of parameter-laden cells) is under 60 KB; the rest leaves
// room for another program's spacing. Longer clipboard texts are not read.
constexpr size_t kMaxStepCellsTextBytes = size_t(256) << 10;

// Reads the text (length bytes, no terminator needed) into the model's
// clipboard and origin. On any failure returns false and leaves the model
// as it was.
bool parseStepCells(StepEditModel& model, const char* text, size_t length);

// True when two cells agree in every field the text carries (all but
// reserved, id and selected).
bool sameCellFields(const EditStep& a, const EditStep& b);

// A cursor over clipboard text from the current position to the end.
struct StepCellReader {
    static constexpr int32_t kMaxMagnitude = 1000000;

    const char* at = nullptr;
    const char* end = nullptr;

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipSpace() {
        while (at < end && isSpace(*at)) ++at;
    }
    // One integer token: an optional '-', digits, then white space or the end
    // of the text. Fails past a magnitude of 1000000.
    bool readInt(int32_t& value);
};

} // namespace qv::seq
