#pragma once
// The parts of a file dialog that do not depend on who shows it: the
// file-type entries made of the request's filters, the paths a kind starts
// with, and the result made of a file chooser's answer.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_dialog_request.h"

namespace qv::platform {

// Result codes of a file dialog.
enum FileDialogResultCode : int32_t { kDialogFailed = 0, kDialogAccepted = 1, kDialogCancelled = 2 };

// One file type: its name and its patterns joined with ';' ("*.png;*.jpg").
struct FileTypeEntry {
    std::string name;
    std::string patterns;
};

// One entry per filter (patterns prefixed with "*."), then ("", "*.*").
std::vector<FileTypeEntry> fileTypeEntries(const std::vector<FileDialogFilter>& filters);
// Kinds 0, 2 and 3 start with one empty path, kind 1 with none; false for
// a kind that runs no dialog.
bool presetDialogPaths(int32_t kind, std::vector<std::string>& paths);
// The result of a chooser's answer (0 chosen, 1 cancelled, else failed)
// with the URIs it gave; paths keep their preset unless the answer is a
// choice. A choice without a local path fails.
int32_t dialogResultFromAnswer(int32_t kind, uint32_t answer, const std::vector<std::string>& uris,
                               std::vector<std::string>& paths);

} // namespace qv::platform
