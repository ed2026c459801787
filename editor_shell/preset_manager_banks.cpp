// The preset manager's bank commands that make banks or carry them across
// the file system: New Bank (named in place on the next frame), importing
// a bank file chosen in an open dialog and exporting the current bank into
// a file chosen in a save dialog. The dialogs answer later on the UI
// thread, and only while the manager exists; a cancel changes nothing.
#include <algorithm>

#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "editor_shell/preset_manager.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"

namespace qv {

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool endsWithFolded(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - std::ptrdiff_t(suffix.size()),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

// An extension without its leading dot, as a dialog filter's pattern.
std::string patternOf(const std::string& extension) {
    return extension.empty() ? extension : extension.substr(1);
}

void addFilter(FileDialogRequest& request, const std::string& name,
               const std::vector<std::string>& patterns) {
    std::vector<jx::StringView> views;
    for (const std::string& p : patterns) views.emplace_back(p);
    request.addFilter(jx::StringView(name), views);
}

} // namespace

// ---- the dialogs' owner ----

// ---- new bank ----

void PresetManager::makeNewBank() {
    if (!library) return;
    const qva::LibraryData& data = library->data;
    const int32_t user = library->userBankIndex();
    const auto takesBanks = [&](int32_t b) {
        return b >= 0 && size_t(b) < data.banks.size() && !data.banks[size_t(b)].readOnly && b != user;
    };
    int32_t parent = -1;
    if (takesBanks(currentBank)) {
        parent = currentBank;
        // A bank of slots holds presets only: the new bank goes beside it.
        if (data.hasSlots(currentBank)) {
            parent = data.banks[size_t(currentBank)].parent;
            if (!takesBanks(parent)) parent = -1;
        }
    }
    std::string error;
    const int32_t i = library->createBank(parent, "New Bank", error);
    if (i < 0) {
        setStatus("no bank made: " + error);
        return;
    }
    currentBank = i;
    const std::string text = "made " + library->data.banks[size_t(i)].id + " - type its name, Enter";
    refreshAndSelect(text, -1);
    editNewBankPending = true;
    newBankKey = library->data.banks[size_t(i)].id;
}

// ---- import ----

void PresetManager::importBank() {
    if (!library) return;
    FileDialogRequest request(FileDialogKind::OpenFile);
    request.setTitle(jx::StringView("Import a bank"));
    std::vector<std::string> patterns{patternOf(library->bankExtension())};
    for (const qva::ImportFormat& format : library->importFormats)
        if (format.importFile)
            patterns.insert(patterns.end(), format.extensions.begin(), format.extensions.end());
    addFilter(request, "Banks", patterns);
    request.showWithPathCallback(
        &dialogOwner, [this](const jx::ImmutableString& path) { finishImport(std::string(path.sv())); });
}

void PresetManager::finishImport(const std::string& path) {
    if (!library || refuseWhileBusy() || startImport(path)) return;
    std::string error;
    const int32_t i = library->importFile(path, error);
    std::string text;
    if (i >= 0) {
        currentBank = i;
        text = "imported into " + library->data.banks[size_t(i)].id;
        if (!error.empty()) text += " - " + error;
    } else {
        text = "not imported: " + error;
    }
    refreshAndSelect(text, -1);
}

// ---- export ----

void PresetManager::exportBank() {
    if (!library || currentBank < 0 || size_t(currentBank) >= library->data.banks.size()) return;
    const qva::BankRec& bank = library->data.banks[size_t(currentBank)];
    const std::string extension = library->bankExtension();
    FileDialogRequest request(FileDialogKind::SaveFile);
    request.setTitle(jx::StringView("Export " + bank.id));
    addFilter(request, "Bank file (" + extension + ")", {patternOf(extension)});
    for (const qva::ImportFormat& format : library->importFormats)
        if (format.exportFile && !format.extensions.empty())
            addFilter(request, format.name, {format.extensions.front()});
    const qva::PluginRuntime* runtime = library->runtime;
    const char* name =
        runtime && runtime->descriptor() && runtime->descriptor()->name ? runtime->descriptor()->name : "";
    const std::string folder = qva::userMusicFolder(name);
    qva::createParentFolders(folder);
    request.setInitialPath(jx::StringView(folder + "/" + qva::cleanFileName(bank.name) + extension));
    // The bank is held by its id: indices do not outlive a rescan, and the
    // library may be rescanned while the dialog is open.
    request.showWithPathCallback(&dialogOwner, [this, id = bank.id](const jx::ImmutableString& path) {
        writeExportedBank(std::string(path.sv()), id);
    });
}

void PresetManager::writeExportedBank(const std::string& chosen, const std::string& bankId) {
    if (!library) return;
    const int32_t b = library->data.bankIndexById(bankId);
    std::string path = chosen, error;
    bool written = false;
    const qva::ImportFormat* format = library->findImportFormat(path);
    if (b < 0) {
        error = "no bank";
    } else if (format && format->exportFile) {
        written = format->exportFile(*library, b, path, error);
    } else {
        const std::string extension = library->bankExtension();
        if (!endsWithFolded(path, extension)) {
            path += extension;
            // The dialog asked about the name without the extension: a file
            // at the extended name (or a link, to nothing too) was never
            // offered for replacing.
            if (qva::pathTaken(path)) {
                setStatus("not written: " + path + " is there already");
                return;
            }
        }
        // With the editor's writer the file is written by its thread; the
        // status says how it went once it is done (OstRoot).
        if (std::string bytes; library->metadataWriter != nullptr) {
            if (library->bankFileBytes(b, bytes, error)) {
                library->queueExport(path, std::move(bytes), library->data.banks[size_t(b)].id);
                setStatus("writing " + path + " - " + kSavingNote);
                return;
            }
        } else {
            written = library->writeBankFile(b, path, error);
        }
    }
    setStatus(written ? "written " + path : "not written: " + error);
}

} // namespace qv
