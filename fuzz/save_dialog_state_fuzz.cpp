// Feeds arbitrary bytes to the save preset dialog's state file reader.
// What it reads must come back unchanged through the writer and the reader
// again: values hold no line feed, keys no "=".

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "editor_shell/preset_save_dialog.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "save dialog state fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::SaveDialogState state;
    qv::parseSaveDialogState(std::string_view(reinterpret_cast<const char*>(data), size), state);
    if (state.bank.find('\n') != std::string::npos) fail("line feed in the bank");
    for (const auto& [key, value] : state.values)
        if (key.find('=') != std::string::npos || key.find('\n') != std::string::npos ||
            value.find('\n') != std::string::npos)
            fail("a field entry spans lines or keys");
    const std::string text = qv::writeSaveDialogState(state);
    qv::SaveDialogState again;
    qv::parseSaveDialogState(text, again);
    if (again.treeShown != state.treeShown || again.bank != state.bank || again.values != state.values)
        fail("the written state reads back differently");
    return 0;
}
