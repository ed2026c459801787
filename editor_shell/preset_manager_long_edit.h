#pragma once
// The state of the preset manager's running paste or bank import.
#include <memory>
#include <string>

#include "editor_shell/preset_manager.h"
#include "presets/preset_library.h"

namespace qv {

struct PresetManager::LongEdit {
    // A paste or a drop: the transfer, the target bank's id and the
    // status texts' words.
    qva::PresetLibrary::TransferJob transfer;
    std::string bankId;
    TransferWords words;
    // An import: the bank file being read.
    std::unique_ptr<qva::BankImport> import;
    // Escape ended its writing: the records written are being named.
    bool importCancelled = false;
    // The import is of a dropped file (its path): its end goes on with
    // the drop's next file.
    std::string droppedPath;
    bool isImport() const { return import != nullptr; }
    // A delete into the Trash.
    qva::PresetLibrary::TrashJob trash;
    bool isTrash = false;
};

// A drop's files, the next to import, and what the status says of those
// done.
struct PresetManager::DroppedFiles {
    std::vector<std::string> paths;
    size_t next = 0;
    std::string imported, refused;
    int32_t last = -1;
    bool walking = false; // importNextDroppedFile is going through them
};

} // namespace qv
