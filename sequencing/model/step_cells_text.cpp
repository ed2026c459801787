// The step-cell clipboard text: writer and reader.
#include "sequencing/model/step_cells_text.h"

#include <fmt/format.h>

#include <cstring>
#include <utility>
#include <vector>

namespace qv::seq {

namespace {

constexpr char kMagic[] = "QVSTEPCELLS";
// sizeof counts the terminating NUL, which is not part of the text, so the length is 11.
constexpr size_t kMagicLength = sizeof(kMagic) - 1;
// Limits the count read from the text before parseStepCells allocates that many cells.
constexpr int32_t kMaxCells = StepEditModel::kMaxSteps;

// Reads one token and checks it against an inclusive range.
bool readIn(StepCellReader& r, int32_t lo, int32_t hi, int32_t& value) {
    // The range is tested only after a successful read. An out-of-range number has already been
    // stored in value by then, so callers must give up on false.
    return r.readInt(value) && value >= lo && value <= hi;
}

bool readCell(StepCellReader& r, bool withParams, const uint8_t* defaults, EditStep& cell) {
    int32_t v[6];
    // The order of these reads is the text format and must match the list in writeStepCells.
    if (!readIn(r, 0, 255, v[0]) || !readIn(r, 0, 127, v[1]) || !readIn(r, 1, 127, v[2]) ||
        !readIn(r, 0, 255, v[3]) || !readIn(r, 0, 8, v[4]) || !readIn(r, -8, 8, v[5]))
        return false;
    cell = EditStep{};
    cell.step = v[0];
    cell.row = int16_t(v[1]);
    cell.velocity = uint8_t(v[2]);
    cell.flags = uint8_t(v[3]);
    cell.ratchet = uint8_t(v[4]);
    cell.octave = int8_t(v[5]);
    cell.id = 0;
    cell.selected = 0;
    for (int i = 0; i < 8; ++i) {
        // Version 1 text carries no parameters, so the model's defaults fill them; in version 2
        // each default is overwritten by the value read.
        int32_t p = defaults[i];
        if (withParams && !readIn(r, 0, 255, p)) return false;
        cell.params[i] = uint8_t(p);
    }
    return true;
}

} // namespace

bool sameCellFields(const EditStep& a, const EditStep& b) {
    return a.step == b.step && a.row == b.row && a.velocity == b.velocity && a.flags == b.flags &&
           a.ratchet == b.ratchet && a.octave == b.octave &&
           std::memcmp(a.params, b.params, sizeof a.params) == 0;
}

bool StepCellReader::readInt(int32_t& value) {
    skipSpace();
    if (at >= end) return false;
    const bool negative = *at == '-';
    if (negative && ++at >= end) return false;
    if (*at < '0' || *at > '9') return false;
    int32_t v = 0;
    while (at < end && *at >= '0' && *at <= '9') {
        v = v * 10 + (*at - '0');
        // Checked after each digit, so v is at most 1000000 before the next multiplication and the
        // product stays far below the int32_t limit.
        if (v > kMaxMagnitude) return false;
        ++at;
    }
    // A number must end at white space or at the end of the text, so 12a fails instead of reading
    // as 12.
    if (at < end && !isSpace(*at)) return false;
    value = negative ? -v : v;
    return true;
}

bool parseStepCells(StepEditModel& model, const char* text, size_t length) {
    if (!text || length == 0) return false;
    StepCellReader r{text, text + length};
    r.skipSpace();
    if (size_t(r.end - r.at) < kMagicLength || std::memcmp(r.at, kMagic, kMagicLength) != 0) return false;
    r.at += kMagicLength;
    // The magic word must stand alone: QVSTEPCELLS2 is refused.
    if (r.at < r.end && !StepCellReader::isSpace(*r.at)) return false;
    int32_t version = 0, count = 0, originStep = 0, originRow = 0;
    if (!readIn(r, 1, 2, version) || !readIn(r, 1, kMaxCells, count) ||
        !readIn(r, 0, StepCellReader::kMaxMagnitude, originStep) ||
        !readIn(r, 0, StepCellReader::kMaxMagnitude, originRow))
        return false;
    // Cells are gathered in a local vector, and the model is assigned only after the last check,
    // so a failure halfway leaves its clipboard intact.
    std::vector<EditStep> cells(static_cast<size_t>(count));
    for (EditStep& cell : cells)
        if (!readCell(r, version == 2, model.defaultParams, cell)) return false;
    int32_t extra = 0;
    if (r.readInt(extra)) return false; // more values than the count calls for
    model.clipboard = std::move(cells);
    model.clipboardStep = originStep;
    model.clipboardRow = originRow;
    return true;
}

// A single cell at step 4, row 2, with velocity 100, flags 0, ratchet 1, octave 0 and origin 0, 0
// gives QVSTEPCELLS 2 1 0 0 4 2 100 0 1 0, followed by its eight parameters.
jx::ImmutableString StepEditModel::writeStepCells() const {
    if (clipboard.empty()) return jx::ImmutableString();
    fmt::memory_buffer out;
    out.append(kMagic, kMagic + kMagicLength);
    auto token = [&](int64_t value) {
        const fmt::format_int digits(value);
        // The space goes before each number, which also parts the first one from the magic word
        // and leaves none at the end.
        out.push_back(' ');
        out.append(digits.data(), digits.data() + digits.size());
    };
    // The version must agree with what follows: 2 promises eight parameters after each cell's six
    // fields.
    token(2);
    token(int64_t(clipboard.size()));
    token(clipboardStep);
    token(clipboardRow);
    for (const EditStep& c : clipboard) {
        for (int64_t v : {int64_t(c.step), int64_t(c.row), int64_t(c.velocity), int64_t(c.flags),
                          int64_t(c.ratchet), int64_t(c.octave)})
            token(v);
        for (uint8_t p : c.params) token(p);
    }
    return jx::ImmutableString::fromView(out.data(), out.size());
}

} // namespace qv::seq
