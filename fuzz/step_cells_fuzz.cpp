// Step-cell clipboard text of any bytes, as another program may leave it on
// the clipboard: a failed read leaves the model's clipboard and origin as
// they were; an accepted text writes out again as text that reads back to
// the same cells; and pasting the cells keeps every step inside the pattern
// with a ratchet of 1 .. 8.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sequencing/model/step_cells_text.h"

namespace {

bool sameCells(const std::vector<qv::seq::EditStep>& a, const std::vector<qv::seq::EditStep>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), qv::seq::sameCellFields);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    qv::seq::StepEditModel model(64, 24);
    for (int i = 0; i < 8; ++i) model.defaultParams[i] = uint8_t(i * 31);
    model.clipboard.resize(1);
    model.clipboardStep = -3;
    model.clipboardRow = -4;
    if (!qv::seq::parseStepCells(model, text, size)) {
        if (model.clipboard.size() != 1 || model.clipboardStep != -3 || model.clipboardRow != -4)
            std::abort();
        return 0;
    }
    if (model.clipboard.empty() || model.clipboard.size() > 1024) std::abort();
    const jx::ImmutableString written = model.writeStepCells();
    qv::seq::StepEditModel back(64, 24);
    if (!qv::seq::parseStepCells(back, written.data(), written.length())) std::abort();
    if (!sameCells(back.clipboard, model.clipboard) || back.clipboardStep != model.clipboardStep ||
        back.clipboardRow != model.clipboardRow)
        std::abort();

    model.paste(size % 7 == 0 ? -2 : 1, int32_t(size % 5) - 1);
    if (model.steps.size() > size_t(qv::seq::StepEditModel::kMaxSteps)) std::abort();
    for (const qv::seq::EditStep& s : model.steps)
        if (s.step < 0 || s.step >= model.stepCount() || s.row < 0 || s.row > 127 || s.ratchet < 1 ||
            s.ratchet > 8 || s.velocity < 1 || s.velocity > 127 || !s.selected)
            std::abort();
    return 0;
}
