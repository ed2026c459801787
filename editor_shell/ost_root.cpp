#include "editor_shell/ost_root.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "audio/plugin_runtime.h"
#include "base/wake_up.h"
#include "editor_shell/preset_manager.h"
#include "editor_shell/preset_save_dialog.h"
#include "editor_shell/status_strip.h"
#include "presets/preset_field.h"
#include "presets/preset_files.h"
#include "presets/strip_caps.h"
#include "render/draw_list.h"
#include "ui/core/widget_event.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"

namespace qv {

OstRoot::OstRoot() : framePoll(std::make_shared<FramePoll>()) {
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    flags |= kFocusable;
    // A typed note shows on the panel once a block took it: the panel
    // keyboard looks for it in the frames after.
    keyboard.onEventSent = [poll = framePoll] { poll->markEventSent(); };
}

OstRoot::~OstRoot() {
    // Held notes end before anything else goes.
    keyboard.releaseAll();
    keyboard.setTarget(nullptr);
    if (std::string why; !writePendingMetadata(&why))
        std::fprintf(stderr, "KMOstrel: presets or their metadata not saved: %s\n", why.c_str());
}

// The writes handed to the writer finish first; what is still pending is
// then written in place.
// Presets saved meanwhile that could not be written are tried once more
// in place, before the metadata that names them.
bool OstRoot::writePendingMetadata(std::string* why) {
    // What a long edit's end left for the frames after it runs now.
    library.finishDeferredUpkeep();
    if (jx::BackgroundWriter* writer = library.metadataWriter) {
        writer->waitForAll(std::chrono::seconds(60));
        followMetadataWrites();
    }
    std::string filesFailed;
    const bool filesWritten = library.writeFailedFilesInPlace(&filesFailed);
    library.metadataWriter = nullptr;
    bool written = !library.metadataUnsaved();
    std::string error;
    if (!written) {
        lastMetadataTry = std::chrono::steady_clock::now();
        written = library.saveMetadata(&error);
    }
    library.metadataWriter = writerInUse;
    // "could not write P: why" as one part, "P: why" as the next.
    constexpr std::string_view lead = "could not write ";
    if (!filesWritten)
        error = std::string(lead) + filesFailed +
                (written ? "" : "; " + (error.rfind(lead, 0) == 0 ? error.substr(lead.size()) : error));
    if (!(written && filesWritten) && why != nullptr) *why = error;
    return written && filesWritten;
}

void OstRoot::useMetadataWriter() {
    writerInUse = &metadataWriter;
    library.metadataWriter = writerInUse;
}

void OstRoot::followMetadataWrites() {
    const qva::PresetLibrary::MetadataWrites w = library.takeMetadataWrites();
    bool transfersDone = false;
    for (const qva::PresetLibrary::FileWrite& f : w.files) {
        tellFileWrite(f);
        transfersDone = transfersDone || f.transfer;
    }
    followSlowPresetWrite();
    PresetManager* m = presetManager;
    // The copies' edit says it is saved once they all are.
    if (m && transfersDone && library.transfersUnderWay() == 0 &&
        m->statusText().rfind(m->lastFileEdit + " - " + PresetManager::kSavingNote, 0) == 0)
        m->setStatus(m->lastFileEdit);
    // The edit's status says it is being saved until its write is done.
    const std::string saving = m ? m->lastMetadataEdit + " - " + PresetManager::kSavingNote : std::string();
    if (w.failed) {
        metadataPendingSeen = true;
        lastMetadataTry = std::chrono::steady_clock::now();
    }
    if (w.finished && m) {
        if (w.failed)
            // An edit of files (a copy, a save) has no tag edit to name.
            m->setStatus(retryingMetadata              ? "tags and fields still not saved: " + w.error
                         : m->lastMetadataEdit.empty() ? "tags and fields not saved: " + w.error +
                                                             "; kept, and written as soon as it can be"
                                                       : m->lastMetadataEdit + " - not saved: " + w.error +
                                                             "; kept, and written as soon as it can be");
        else if (retryingMetadata && !library.metadataUnsaved())
            m->setStatus("the tags and fields kept back are saved now");
        else if (!library.metadataWriteUnderWay() && m->statusText().rfind(saving, 0) == 0)
            m->setStatus(m->lastMetadataEdit);
    }
    if (!library.metadataWriteUnderWay()) {
        retryingMetadata = false;
        slowWriteShown = false;
        return;
    }
    // A write that takes long shows in the status.
    std::string path;
    std::chrono::steady_clock::duration running{};
    if (m && !slowWriteShown && library.metadataWriter && library.metadataWriter->current(path, running) &&
        running >= kSlowWrite && m->statusText().rfind(saving, 0) == 0) {
        slowWriteShown = true;
        m->setStatus(saving + " " + path + ": the disk is slow");
    }
}

// What one of the writer's jobs did, in full, for the manager's status and
// the strip's tooltip.
std::string OstRoot::fileWriteText(const qva::PresetLibrary::FileWrite& f) {
    if (f.ok)
        return f.trashed   ? f.name + " moved to the trash"
               : f.deleted ? f.name + " deleted"
                           : "saved " + f.name;
    if (f.trashed)
        return f.name + " not moved to the trash: could not move " + f.path + ": " + f.why +
               "; it stays where it was";
    if (f.deleted)
        return f.name + " not deleted: could not delete " + f.path + ": " + f.why +
               "; what stayed is listed again";
    if (f.slots) return f.name + ": not every preset placed: " + f.why + "; those stay where they were";
    if (f.imported)
        return f.from.empty() ? "imported into " + f.name + ", but " + f.why
                              : f.name + " not imported: could not write " + f.path + ": " + f.why;
    if (f.bank)
        return "the bank " + f.name + " not renamed: could not move " + f.from + " to " + f.path + ": " +
               f.why + "; it keeps its old name";
    if (!f.from.empty())
        return f.name + " not moved: could not move " + f.from + " to " + f.path + ": " + f.why +
               "; it stays where it was";
    return f.name + " not saved: could not write " + f.path + ": " + f.why +
           (f.kept ? "; kept, and written as soon as it can be" : "");
}

// What a preset save or a bank export handed to the writer did: the
// strip says it beside DELETE (and the manager, when it shows), a failure
// with the file and the reason.
void OstRoot::tellFileWrite(const qva::PresetLibrary::FileWrite& f) {
    PresetManager* m = presetManager;
    if (f.export_) {
        if (m)
            m->setStatus(f.ok ? "written " + f.path
                              : "not written: could not write " + f.path + ": " + f.why);
        return;
    }
    presetWriteSlowShown = false;
    // The strip's DELETE says when its move is done; a save of the file
    // that went on before it is not said as saved.
    if (f.trashed && f.ok && f.path == presetBank.trashingPath) {
        presetBank.trashingPath.clear();
        presetBank.showNotice(f.name + " moved to the trash", kSavedNoticeSeconds);
        return;
    }
    if (f.ok && !f.trashed && !f.deleted &&
        (f.path == presetBank.trashingPath || qva::removalPending(f.path)))
        return;
    if (f.trashed && f.path == presetBank.trashingPath) presetBank.trashingPath.clear();
    const std::string text = fileWriteText(f);
    // A copy says nothing of its own once it is written: its edit does.
    if (f.transfer && f.ok) return;
    // The strip has room for the file's name and the reason; its tooltip
    // holds the whole text, with the folder and what happens next.
    const std::string file = qva::fileNameOf(f.path);
    const std::string brief = f.ok             ? text
                              : f.trashed      ? "not to the trash: " + file + ": " + f.why
                              : f.deleted      ? "not deleted: " + file + ": " + f.why
                              : f.slots        ? "not placed: " + f.why
                              : f.imported     ? "not imported: " + file + ": " + f.why
                              : f.bank         ? "bank not renamed: " + file + ": " + f.why
                              : f.from.empty() ? "not saved: " + file + ": " + f.why
                                               : "not moved: " + file + ": " + f.why;
    presetBank.showNotice(brief, f.ok ? kSavedNoticeSeconds : kFailedNoticeSeconds,
                          f.ok ? std::string() : text);
    if (m && m->getVisibility() == 0) m->setStatus(f.transfer ? m->lastFileEdit + " - " + text : text);
    if (f.kept) lastFileTry = std::chrono::steady_clock::now();
}

// A preset write under way: the strip says so, and after kSlowWrite that
// the disk is slow.
void OstRoot::followSlowPresetWrite() {
    std::string path;
    std::chrono::steady_clock::duration running{};
    jx::BackgroundWriter* writer = library.metadataWriter;
    if (!writer || presetWriteSlowShown || !writer->current(path, running) || running < kSlowWrite) return;
    // The manager's edit of files that waits for it says so (the
    // metadata written ahead of a bank's rename among its writes).
    PresetManager* m = presetManager;
    const std::string saving = m ? m->lastFileEdit + " - " + PresetManager::kSavingNote : std::string();
    const bool editWaits = m && !m->lastFileEdit.empty() && m->statusText() == saving;
    const std::string words = library.fileWorkWords(path);
    if (words.empty() && !editWaits) return;
    presetWriteSlowShown = true;
    if (editWaits)
        m->setStatus(words.empty() ? saving + " " + path + ": the disk is slow"
                                   : saving + " (" + words + ": the disk is slow)");
    if (!words.empty()) presetBank.showNotice(words + ": the disk is slow", kFailedNoticeSeconds);
}

void OstRoot::retryPendingMetadata() {
    const auto now = std::chrono::steady_clock::now();
    if (library.failedFileWrites() > 0 && now - lastFileTry >= kMetadataRetry) {
        lastFileTry = now;
        library.retryFileWrites();
    }
    if (!library.metadataUnsaved()) {
        metadataPendingSeen = false;
        return;
    }
    // The failed write was the first try.
    if (!metadataPendingSeen) {
        metadataPendingSeen = true;
        lastMetadataTry = now;
    }
    if (now - lastMetadataTry < kMetadataRetry) return;
    if (library.metadataWriter != nullptr) {
        // Handed to the writer; followMetadataWrites says how it went.
        if (library.metadataWriteUnderWay()) return;
        lastMetadataTry = now;
        retryingMetadata = true;
        library.saveMetadata();
        return;
    }
    std::string why;
    const bool written = writePendingMetadata(&why);
    if (presetManager)
        presetManager->setStatus(written ? "the tags and fields kept back are saved now"
                                         : "tags and fields still not saved: " + why);
}

QV_CSS_TYPE(OstRoot, "QVWidget")

void OstRoot::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    painter.fillRect(0, 0, float(rect.width), float(rect.height), 0xff000000);
}

void OstRoot::layoutChildren(LayoutPassContext&, bool, bool) {
    // The editor places the children; the first pass only takes the focus.
    if (firstLayoutDone) return;
    firstLayoutDone = true;
    setFocusedWidget(this, 0);
}

bool OstRoot::onEvent(WidgetEvent& event) {
    if (presetBank.handleStripClick(event)) return true;
    if (event.type == kEventMouseDown && event.target == this && (flags & kFocusable))
        setFocusedWidget(this, 2);
    return keyboard.handleKey(event);
}

bool OstRoot::wantsKeyboardInput() const {
    return keyboard.enabled();
}

namespace {

uint32_t runtimeProgramCount(const qva::PluginRuntime& runtime) {
    return runtime.descriptor() ? runtime.descriptor()->programCount : 0;
}

constexpr uint32_t kPowerRow = 41, kOversampleRow = 42;

GlyphCap* makeCap(int32_t kind, const char* icon, const char* tooltip) {
    auto* cap = new GlyphCap();
    cap->glyphKind = kind;
    cap->flags &= ~QVWidget::kFocusable;
    cap->addClass(QVID("strip-icon"));
    cap->icon.removeClass(QVID("qva-chevron-right"));
    cap->icon.addClass(QVID(icon));
    placeCapIcon(*cap, cap->icon, cap->iconShare());
    if (tooltip) QVWidget::setTooltip(cap, jx::ImmutableString(tooltip));
    return cap;
}

QVButton* makeWord(const char* text, const char* tooltip) {
    auto* word = new QVButton();
    word->flags &= ~QVWidget::kFocusable;
    word->addClass(QVID("strip-text"));
    word->setText(jx::ImmutableString(text));
    if (tooltip) QVWidget::setTooltip(word, jx::ImmutableString(tooltip));
    return word;
}

} // namespace

QVWidget* OstRoot::buildBrowser(StatusStrip* statusStrip, QVWidget* hostRegion) {
    qva::PresetBank& bank = presetBank;
    GlyphCap* libraryCap =
        makeCap(2, "qva-library", "Browse the presets: banks, search, tags and favourites");
    GlyphCap* previous = makeCap(0, "qva-chevron-left", nullptr);
    auto* well = new qva::PresetField();
    well->addClass(QVID("strip-well"));
    GlyphCap* next = makeCap(1, "qva-chevron-right", nullptr);
    QVButton* save = makeWord("SAVE", nullptr);
    QVButton* del = makeWord("DELETE", "Delete the loaded user preset");
    // The two words' own colour (strip.css).
    for (QVButton* word : {save, del}) word->addClass(QVID("strip-compact"));
    // What DELETE has to say (the Trash refused the preset, it was deleted
    // for good) stands beside it.
    auto* notice = new QVLabel();
    notice->flags &= ~QVWidget::kFocusable;
    notice->addClass(QVID("strip-notice"));
    if (statusStrip) {
        statusStrip->addSegment(StatusStrip::kLeft, libraryCap, 40, 6);
        statusStrip->addSegment(StatusStrip::kLeft, previous, 40, 0);
        statusStrip->addSegment(StatusStrip::kLeft, well, 440, 0);
        statusStrip->addSegment(StatusStrip::kLeft, next, 40, 0);
        statusStrip->addSegment(StatusStrip::kLeft, save, 84, 0);
        statusStrip->addSegment(StatusStrip::kLeft, del, 110, 0);
        statusStrip->addSegment(StatusStrip::kLeft, notice, 1500, 0);
    }
    bank.presetExtension = ".ostrelpreset";
    bank.presetMenuId = "ostrel-preset-menu";
    bank.firstItemId = 44560;
    bank.menuOptions = &stripMenuOptions();
    bank.maxFolderDepth = 6;
    const auto keptRows = [](uint32_t row) { return row == kPowerRow || row == kOversampleRow; };
    bank.ignoreParameter = keptRows;
    bank.keepParameter = keptRows;
    bank.host.set(hostRegion);
    watchedHost.set(hostRegion);
    strip = statusStrip;
    bank.runtime = runtime;
    bank.well = well;
    bank.previousCap = previous;
    bank.nextCap = next;
    bank.saveWord = save;
    bank.deleteWord = del;
    bank.noticeLabel = notice;
    bank.libraryCap = libraryCap;
    well->owner = &bank;
    well->wellStyle = &presetFieldStyle();
    bank.scanUserPresets();
    bank.syncWithRuntime();
    return buildManager(statusStrip);
}

PresetManager* OstRoot::buildManager(StatusStrip* statusStrip) {
    strip = statusStrip;
    qva::configureLibrary(library);
    library.onChanged = [this] { presetBank.resync(); };
    library.onChangedInParts = [this] { return presetBank.resyncPart(); };
    presetBank.presetSortKey = [this](const std::string& path) {
        const int32_t p = library.findUserPreset(path);
        return p >= 0 ? qva::presetOrder(library.data.presets[size_t(p)].meta) : qva::kNoOrder;
    };
    presetBank.recordSortKey = [](const qva::PresetRec& p) { return qva::presetOrder(p.meta); };
    library.runtime = runtime;
    // What writes of a program killed meanwhile left behind goes first.
    library.removeLeftTemporaries();
    library.rescan();
    presetBank.resync();
    presetBank.library = &library;
    if (folderWatcher) folderWatch.start(*folderWatcher, library.rootFolder());
    presetFolderThere = qva::isFolder(library.rootFolder());
    if (!presetManager) {
        presetManager = new PresetManager();
        insertChild(presetManager, 0, nullptr, 0);
    }
    PresetManager& m = *presetManager;
    m.onLoadPreset = [this](int32_t p) { loadLibraryPreset(p); };
    m.currentPresetOf = [this] { return qva::loadedLibraryPreset(presetBank, library); };
    m.onClosed = [this] { setFocusedWidget(this, 2); };
    m.library = &library;
    m.bankSource.lockedBankId = library.userBankName;
    m.refreshFromLibrary();
    m.menuStyle = &stripMenuOptions();
    m.menuHost.set(watchedHost.get());
    m.setVisibility(QVWidget::kInvisible);
    presetBank.onLibrary = [this] { togglePresetManager(); };
    presetBank.onSave = [this] { openSaveDialog(); };
    return presetManager;
}

void OstRoot::loadLibraryPreset(int32_t p) {
    if (p < 0 || size_t(p) >= library.data.presets.size()) return;
    const qva::PresetRec& rec = library.data.presets[size_t(p)];
    bool loaded = false;
    const bool user = rec.program < 0;
    if (user) {
        loaded = presetBank.selectPresetPath(rec.path);
    } else {
        const uint32_t offered = !presetBank.runtime       ? 0
                                 : presetBank.programCount ? presetBank.programCount()
                                                           : (runtimeProgramCount(*presetBank.runtime));
        if (uint32_t(rec.program) >= offered) return;
        loaded = presetBank.selectPreset(rec.program);
    }
    // A preset that could not be read leaves the loaded one as it was.
    if (!loaded && presetManager)
        presetManager->reportNotLoaded(p, user ? presetBank.loadError : std::string());
}

void OstRoot::reloadLibrary() {
    if (!checkingDisk) {
        folderWatch.takeChange();
        lastReload = std::chrono::steady_clock::now();
    }
    // The program's own writes are reported too: they change nothing
    // here, and a big folder's check goes on over the next frames.
    const qva::PresetLibrary::DiskCheck::Result check = library.checkDiskInParts();
    checkingDisk = check == qva::PresetLibrary::DiskCheck::Going;
    if (checkingDisk) {
        requestWakeUp();
        return;
    }
    if (check == qva::PresetLibrary::DiskCheck::Differs) {
        // Indices change with the scan: the selection is kept by path.
        PresetManager::PresetKeys selected;
        if (presetManager) presetManager->selectedPresetKeys(selected);
        if (library.reloadAfterMismatch() && presetManager) presetManager->refreshSelecting(selected);
    }
    // The preset folder moved away or removed (a file manager, a restore
    // under way) is said, and so is its return: the lists follow it.
    const std::string root = library.rootFolder();
    const bool there = qva::isFolder(root);
    if (presetFolderThere && !there) {
        presetFolderGone = true;
        if (presetManager)
            presetManager->setStatus(
                "the preset folder " + root +
                " is gone (moved or removed): its presets are listed again when it is back");
    } else if (presetFolderGone && there) {
        presetFolderGone = false;
        if (presetManager) presetManager->setStatus("the preset folder " + root + " is back");
    }
    presetFolderThere = there;
}

void OstRoot::togglePresetManager() {
    if (!presetManager) return;
    PresetManager& m = *presetManager;
    if (m.getVisibility() == 0 && !m.isClosing()) {
        m.closeManager();
        return;
    }
    placePresetManager();
    m.flags &= ~kIgnoreInput;
    m.closing = false;
    m.setVisibility(0);
    m.animateVisibility(true);
    // Scanned again only where the disk changed since (outside the
    // watch's sight): a big library's scan would hold up the opening.
    library.rescanUnlessMatching();
    m.refreshFromLibrary();
    m.revealCurrentPreset();
    setFocusedWidget(&m.searchField, 2);
}

void OstRoot::placePresetManager() {
    if (!presetManager) return;
    const float scale = presetManager->getScale();
    const double s = scale > 0 ? double(scale) : 1.0;
    const int32_t space = rect.height - (strip ? strip->getRect().height : 0);
    const int32_t margin = int32_t(std::lround(12 * s));
    const int32_t width = std::max(0, rect.width - 2 * margin);
    const int32_t floor = std::min(int32_t(std::lround(360 * s)), space);
    const int32_t height =
        std::min(std::max(int32_t(std::lround(space * double(presetManager->heightFraction))), floor), space);
    const jx::Rect r{margin, space - height, width, height};
    if (presetManager->getRect() != r) presetManager->setRect(r);
}

void OstRoot::openSaveDialog() {
    if (!saveDialog) {
        saveDialog = new PresetSaveDialog();
        saveDialog->library = &library;
        saveDialog->onSaved = [this](int32_t preset) {
            if (preset >= 0 && size_t(preset) < library.data.presets.size()) {
                const std::string path = library.data.presets[size_t(preset)].path;
                presetBank.selectPresetPath(path);
                // Not saved before the writer says so.
                if (const std::string name = library.presetWriteName(path); !name.empty())
                    presetBank.showNotice("saving " + name, kFailedNoticeSeconds);
            }
            if (presetManager && presetManager->getVisibility() == 0) presetManager->refreshFromLibrary();
        };
        saveDialog->onClosed = [this] { setFocusedWidget(this, 2); };
        insertChild(saveDialog, 0, nullptr, 0);
    }
    if (saveDialog->getVisibility() != 0) saveDialog->open({0, 0, rect.width, rect.height});
}

void OstRoot::refreshPresets() {
    presetBank.checkModified();
    // Another program's change waits while a drag, the save dialog or a
    // long paste or import (up to the end of the upkeep it leaves) holds
    // places in the library's lists.
    // A folder that keeps changing is read again at most every quarter
    // second. The program's own writes under way are let finish first, so
    // that the change they report is found to be theirs.
    const bool writing = library.metadataWriter != nullptr && library.metadataWriter->unfinished() > 0;
    // A check of the disk under way waits likewise.
    const bool free = !writing && !(saveDialog && saveDialog->getVisibility() == 0) && !getCapturedWidget() &&
                      !(presetManager && presetManager->longEditRunning()) && !library.upkeepDeferred();
    if (free &&
        (checkingDisk || (folderWatch.changePending() &&
                          std::chrono::steady_clock::now() - lastReload >= std::chrono::milliseconds(250))))
        reloadLibrary();
    followMetadataWrites();
    retryPendingMetadata();
    if (saveDialog && saveDialog->getVisibility() == 0) {
        const jx::Rect whole{0, 0, rect.width, rect.height};
        if (saveDialog->getRect() != whole) saveDialog->setRect(whole);
        saveDialog->updateFrame();
    }
    if (!presetManager) return;
    // Placed while invisible too, so a closed drawer follows the window's
    // size and opens where it will be drawn; the rectangle is set only when
    // it changes, so an idle frame does nothing here.
    placePresetManager();
    presetManager->updateFrame();
}

} // namespace qv
