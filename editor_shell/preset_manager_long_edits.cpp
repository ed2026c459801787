// The preset manager's long edits: a paste, a drop on a bank, a delete
// into the Trash and a bank import run a
// bounded number of presets a frame, so that the window keeps drawing and
// answering while thousands of files are written. The first step runs in
// the command itself (a paste the start planned only in part has had its
// step there); the upkeep runs one a frame after it and asks for the next
// frame until the edit ends.
#include "base/disposal.h"
#include "base/wake_up.h"
#include "editor_shell/preset_manager_long_edit.h"
#include "presets/preset_library.h"

namespace qv {

namespace {

// The next part of a job's take-in once its files are done; true when the
// edit can end: at once after a take-in of one part, else in the frame
// after the take-in's end (which drops records and indexes the paths
// again), so that the lists' refresh has a frame of its own.
template <typename Job, typename TakeIn> bool tookIn(Job& job, TakeIn takeIn) {
    const bool endedBefore = job.takeInDone, parted = job.takingIn();
    return job.done() && takeIn() && (endedBefore || !parted);
}

} // namespace

void PresetManager::startTransfer(const std::vector<int32_t>& list, int32_t b, int32_t slot, bool move,
                                  const std::string& id, TransferWords words) {
    auto edit = std::make_unique<LongEdit>();
    std::string error;
    if (!library->beginTransfer(edit->transfer, list, nullptr, b, slot, move, false, error)) {
        currentBank = b >= 0 ? library->data.bankIndexById(id) : -1;
        refreshAndSelect("0" + words.done + words.where + (error.empty() ? std::string() : " - " + error),
                         -1);
        return;
    }
    edit->bankId = id;
    edit->words = std::move(words);
    longEdit = std::move(edit);
    // A list the start planned in part leaves the next part to the next
    // frame: the start already took a part's time.
    if (!longEdit->transfer.planning) return stepLongEdit();
    showLongEditProgress();
    requestWakeUp();
}

bool PresetManager::startImport(const std::string& path, bool dropped) {
    if (!library->isBankFilePath(path)) return false;
    std::string error;
    auto edit = std::make_unique<LongEdit>();
    // The new bank's report and save wait for the frames after the start
    // (the lists show the library as before the import until its end).
    library->deferUpkeep = true;
    edit->import = qva::beginBankImport(*library, path, error);
    library->deferUpkeep = false;
    if (library->upkeepDeferred()) requestWakeUp();
    if (!edit->import && dropped) {
        noteDroppedImport(path, -1, error);
        return true;
    }
    if (!edit->import) {
        refreshAndSelect("not imported: " + error, -1);
        return true;
    }
    if (dropped) edit->droppedPath = path;
    // A bank of a step or less is imported at once, its syncs waited for.
    const bool small = edit->import->total() <= kLongEditStep;
    longEdit = std::move(edit);
    if (small)
        endLongEdit(false);
    else
        stepLongEdit();
    return true;
}

void PresetManager::importDroppedFiles(const std::vector<jx::ImmutableString>& paths) {
    if (refuseWhileBusy()) return;
    droppedFiles = std::make_unique<DroppedFiles>();
    for (const jx::ImmutableString& p : paths) droppedFiles->paths.emplace_back(p.sv());
    importNextDroppedFile();
}

// A bank file goes as a long import, whose end comes back here; a file of
// another format is imported at once. Once none is left the status says
// how each went.
void PresetManager::importNextDroppedFile() {
    if (!droppedFiles || droppedFiles->walking) return;
    droppedFiles->walking = true;
    while (droppedFiles->next < droppedFiles->paths.size()) {
        const std::string path = droppedFiles->paths[droppedFiles->next++];
        if (startImport(path, true)) {
            if (!longEdit) continue; // done at once
            droppedFiles->walking = false;
            return;
        }
        std::string error;
        const int32_t i = library->importFile(path, error);
        noteDroppedImport(path, i, error);
    }
    const std::unique_ptr<DroppedFiles> done = std::move(droppedFiles);
    if (done->last >= 0) currentBank = done->last;
    std::string text = done->imported.empty() ? "" : "imported " + done->imported;
    if (!done->refused.empty())
        text += (text.empty() ? "" : "; ") + std::string("not imported: ") + done->refused;
    refreshAndSelect(text, -1);
}

void PresetManager::noteDroppedImport(const std::string& path, int32_t bank, const std::string& error) {
    DroppedFiles& d = *droppedFiles;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::string& list = bank >= 0 ? d.imported : d.refused;
    if (!list.empty()) list += ", ";
    if (bank >= 0) {
        d.last = bank;
        list += name + " into " + library->data.banks[size_t(bank)].id;
        if (!error.empty()) list += " (" + error + ")";
    } else {
        list += name + " (" + error + ")";
    }
}

void PresetManager::startTrash(const std::vector<int32_t>& list) {
    auto edit = std::make_unique<LongEdit>();
    library->beginTrash(edit->trash, list);
    edit->isTrash = true;
    edit->words = {"delete", "moving", "", " to the trash"};
    longEdit = std::move(edit);
    stepLongEdit();
}

std::pair<size_t, size_t> PresetManager::longEditProgress() const {
    if (!longEdit) return {0, 0};
    if (longEdit->isTrash) return {longEdit->trash.next, longEdit->trash.total()};
    if (longEdit->isImport()) return {longEdit->import->done(), longEdit->import->total()};
    return {longEdit->transfer.next, longEdit->transfer.total()};
}

void PresetManager::showLongEditProgress() {
    const auto [done, total] = longEditProgress();
    const std::string counts = std::to_string(done) + " of " + std::to_string(total);
    if (longEdit->importCancelled)
        setStatus("cancelling the import after " + counts + " presets: naming those written");
    else if (longEditTakingIn())
        setStatus(longEdit->words.verbing + " " + counts + longEdit->words.where + " - listing them");
    else
        setStatus(longEdit->isImport()
                      ? "importing " + counts + " - Esc cancels"
                      : longEdit->words.verbing + " " + counts + longEdit->words.where + " - Esc cancels");
}

bool PresetManager::longEditTakingIn() const {
    if (!longEdit || longEdit->isImport()) return false;
    return longEdit->isTrash ? longEdit->trash.takingIn() : longEdit->transfer.takingIn();
}

bool PresetManager::refuseWhileBusy() {
    if (!longEdit) return false;
    const auto [done, total] = longEditProgress();
    setStatus((longEdit->isImport() ? std::string("importing") : longEdit->words.verbing) + " " +
              std::to_string(done) + " of " + std::to_string(total) +
              ": wait until it ends, or Esc to cancel it");
    return true;
}

bool PresetManager::settlingLongEdit() const {
    return !longEdit && library && library->upkeepDeferred();
}

void PresetManager::stepLongEdit(bool inFrame) {
    if (!longEdit || !library) return;
    bool finished;
    if (longEdit->isImport()) {
        longEdit->import->step(kLongEditStep);
        finished = longEdit->import->finished();
    } else if (longEdit->isTrash) {
        // Once its files are moved or written, a big edit's records are
        // taken in a part a frame too.
        qva::PresetLibrary::TrashJob& job = longEdit->trash;
        if (!job.done()) library->stepTrash(job, kLongEditStep);
        finished = tookIn(job, [&] { return library->takeInTrash(job, library->longEditPart); });
    } else {
        qva::PresetLibrary::TransferJob& job = longEdit->transfer;
        if (!job.done()) library->stepTransfer(job, kLongEditStep);
        finished = tookIn(job, [&] { return library->takeInTransfer(job, library->longEditPart); });
    }
    if (finished) {
        // The library's records, the drawer's lists and the status follow
        // in this frame; the save of the metadata and the strip's list in
        // the next ones, so that no frame takes all of it at once.
        library->deferUpkeep = inFrame;
        endLongEdit(longEdit->importCancelled);
        library->deferUpkeep = false;
        if (library->upkeepDeferred()) requestWakeUp();
        return;
    }
    showLongEditProgress();
    requestWakeUp();
}

void PresetManager::cancelLongEdit() {
    if (!longEdit) return;
    // Its files all written, an edit being taken in is past cancelling.
    if (longEditTakingIn()) return;
    if (!longEdit->isImport()) return endLongEdit(true);
    // The records written still get their names, a step a frame.
    longEdit->import->cancel();
    longEdit->importCancelled = true;
    stepLongEdit();
}

void PresetManager::endLongEdit(bool cancelled) {
    const std::unique_ptr<LongEdit> edit = std::move(longEdit);
    if (!library) return;
    const auto done = [&] { return std::to_string(edit->transfer.next); };
    std::string error;
    if (edit->isImport()) {
        const size_t read = edit->import->done(), total = edit->import->total();
        const int32_t i = edit->import->finish(error);
        if (!edit->droppedPath.empty() && droppedFiles) {
            // Escape ends the drop's imports with this one.
            if (cancelled) {
                const std::string after =
                    "cancelled after " + std::to_string(read) + " of " + std::to_string(total) + " presets";
                error = error.empty() || i < 0 ? after : after + "; " + error;
            }
            noteDroppedImport(edit->droppedPath, i, error);
            for (DroppedFiles& d = *droppedFiles; cancelled && d.next < d.paths.size();)
                noteDroppedImport(d.paths[d.next++], -1, "cancelled");
            importNextDroppedFile();
            return;
        }
        std::string text;
        if (i >= 0) {
            currentBank = i;
            text = (cancelled ? "import cancelled after " + std::to_string(read) + " of " +
                                    std::to_string(total) + " presets: imported into "
                              : std::string("imported into ")) +
                   library->data.banks[size_t(i)].id;
            if (!error.empty()) text += " - " + error;
        } else {
            text = cancelled && read == 0 ? std::string("import cancelled: nothing imported")
                                          : "not imported: " + error;
        }
        refreshAndSelect(text, -1);
        return;
    }
    if (edit->isTrash) {
        const qva::PresetLibrary::TrashResult r = library->finishTrash(edit->trash);
        const std::string lead = cancelled ? "delete cancelled after " + std::to_string(edit->trash.next) +
                                                 " of " + std::to_string(edit->trash.total()) + ": "
                                           : std::string();
        reportTrashed(r.moved, r.refused, r.why, lead);
        jx::disposeElsewhere(std::move(edit->trash));
        return;
    }
    // The first that arrived is selected: only it is looked up.
    std::vector<int32_t> first;
    const std::string total = std::to_string(edit->transfer.total());
    library->finishTransfer(edit->transfer, first, error, 1);
    currentBank = library->data.bankIndexById(edit->bankId);
    const TransferWords& w = edit->words;
    std::string text = std::to_string(edit->transfer.arrived.size()) + w.done + w.where;
    if (cancelled) text = w.noun + " cancelled after " + done() + " of " + total + ": " + text;
    if (!error.empty()) text += " - " + error;
    refreshAndSelect(text, first.empty() ? -1 : first.front());
    // A big edit's plan and take-in are freed on the disposal thread.
    jx::disposeElsewhere(std::move(edit->transfer));
}

} // namespace qv
