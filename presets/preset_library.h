#pragma once
// The preset library: the factory programs and the user's preset folders
// gathered into one tree of banks with presets, their tags and fields kept
// in one metadata file, the edits that change the library on disk, bank
// files and the moves of presets between banks.
//
// Every operation runs on the UI thread. Indices into the library's lists
// are valid until the next rescan; presets are found again by path, banks
// by id or folder. Failures are results with a short lower-case message in
// an error text.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/background_writer.h"
#include "base/platform_file_system.h"
#include "presets/preset_files.h"

namespace qva {

class PluginRuntime;

enum class FieldKind : int32_t { Text = 0, LongText = 1, Toggle = 2, Rating = 3 };

struct FieldDef {
    std::string key;
    std::string label;
    FieldKind kind = FieldKind::Text;
    bool searchable = false;
};

struct PresetMeta {
    std::vector<uint16_t> tags; // indices into tagNames, no repeats
    std::map<std::string, std::string> fields;

    bool empty() const { return tags.empty() && fields.empty(); }
};

struct BankLayout {
    std::string name;
    int32_t slotCount = 0; // 0 or less: no slots
    std::function<std::string(int32_t slot)> slotLabel;
    // The slot of a file base name (negative: none) and its display name.
    std::function<int32_t(const std::string& baseName, std::string& name)> parseSlotName;
    std::function<std::string(int32_t slot, const std::string& name)> slotFileName;
};

struct BankRec {
    std::string id;
    std::string name;
    std::string folder; // empty for the factory banks
    int32_t parent = -1;
    std::vector<int32_t> children;
    std::vector<int32_t> presets;
    const BankLayout* layout = nullptr;
    bool readOnly = false;
    bool programBank = false;
};

struct PresetRec {
    int32_t program = -1; // factory program index, -1 for a user file
    std::string path;
    std::string name;
    int32_t bank = -1;
    int32_t slot = -1;
    std::string key; // the metadata key
    PresetMeta meta;
    PresetMeta defaultMeta;
    std::string searchText;
};

// A missing slot and a missing "order" sort as this.
constexpr int32_t kNoOrder = 0x40000000;

struct LibraryData {
    std::vector<BankRec> banks;
    std::vector<PresetRec> presets;
    std::vector<std::string> tagNames;
    std::vector<FieldDef> fieldDefs;
    std::map<std::string, PresetMeta> orphanMeta;

    int32_t ensureBank(const std::string& id);
    int32_t bankIndexById(std::string_view id) const;
    // A bank whose id differs only in the case of its ASCII letters, as the
    // bank tree tells names apart ("factory" names the Factory bank's row).
    int32_t bankIndexByFoldedId(std::string_view id) const;
    int32_t presetAtSlot(int32_t bank, int32_t slot) const;
    int32_t firstFreeSlot(int32_t bank, int32_t start) const;
    // The index of the cleaned tag (letters compared without case); with
    // create a new non-empty name is appended. -1 when there is none.
    // Looked up in a hash map over tagNames, kept as the list grows; a list
    // that shrank or was replaced (noticed by its length or its last
    // indexed name) is indexed again.
    int32_t tagIndex(std::string_view tag, bool create);
    std::string displayName(int32_t preset) const;
    bool hasSlots(int32_t bank) const;
    // The first user preset with the path, -1 when there is none. Looked
    // up in a hash index over the paths, built again when the list changed
    // its length or was replaced (forgetPathIndex) and checked on every
    // hit; a path the index does not hold is looked for in the list too,
    // so a path changed in place is still found.
    int32_t userPresetAt(std::string_view path) const;
    // As userPresetAt where no path was changed in place since the list
    // last changed its length: a path the index does not hold is none.
    int32_t indexedUserPresetAt(std::string_view path) const;
    // The list of presets was replaced: the path index is built anew.
    void forgetPathIndex() const;
    // Records left the list, each of the others moved from i to to[i] (-1
    // for those that left): an index of the whole list follows them
    // (cheaper than building it anew), its lookups at once and its
    // entries in place at followDroppedIndex or its next change; any
    // other index is forgotten.
    void followDroppedRecords(std::vector<int32_t> to) const;
    void followDroppedIndex() const;
    // An index of a list that only grew since takes in the new records
    // (so that a drop follows it, not forgets it); any other is left.
    void extendPathIndex() const;

    // The banks of folders right below the bank's folder; below the preset
    // folder (root) for -1, the User bank itself left out.
    std::vector<int32_t> folderBanksBelow(int32_t bank, std::string_view root) const;

    void buildSearchText(int32_t preset);
    void rebuildSearchTexts();
    // Every bank's children and presets in their order.
    void rebuildBankLists();
    // Applies a metadata text.
    void readMetadataText(std::string_view text);

private:
    int32_t lookUpTag(const std::string& folded);

    // Folded tag name to its first index in tagNames, for the first
    // tagIndexed_ names.
    std::unordered_map<std::string, uint16_t> tagLookup_;
    size_t tagIndexed_ = 0;
    std::string lastTagIndexed_;

    void indexPaths() const;
    bool pathIndexOfAGrownList() const;
    bool userPresetHolds(int32_t i, std::string_view path) const;
    // A user preset's path hash to its first index; for the first
    // pathsIndexed_ presets (SIZE_MAX: no index yet). The last indexed
    // record's path and program tell a list that only grew since (its new
    // records are added) from one replaced (indexed anew).
    mutable std::unordered_map<uint64_t, int32_t> pathLookup_;
    // Drops its entries do not follow yet: an entry's record is at
    // indexTo_[entry] (none where negative).
    mutable std::vector<int32_t> indexTo_;
    int32_t indexed(int32_t entry) const {
        if (indexTo_.empty()) return entry;
        return size_t(entry) < indexTo_.size() ? indexTo_[size_t(entry)] : -1;
    }
    mutable size_t pathsIndexed_ = SIZE_MAX;
    mutable std::string lastPathIndexed_;
    mutable int32_t lastProgramIndexed_ = -1;
};

// The natural order of names: digit runs by value (more leading zeros
// first), other bytes with A-Z folded, as signed bytes.
bool naturalLess(std::string_view a, std::string_view b);
// The "order" field as a decimal number; kNoOrder when missing or empty.
int32_t presetOrder(const PresetMeta& meta);

std::string normaliseTag(std::string_view tag);
std::string escapeMetaText(std::string_view text);
std::string unescapeMetaText(std::string_view text);
std::string writeMetadataText(const LibraryData& data);
// What writeMetadataText reads of the library, and no more (the keys and
// metadata of the presets that have some or whose key an orphan has, the
// orphans, the tag names), packed into a few buffers: a metadata write's
// copy made in the frame without an allocation for each preset, and
// unpacked on the writer's thread.
class MetadataSnapshot {
public:
    explicit MetadataSnapshot(const LibraryData& data);
    // The copy: the same text from writeMetadataText.
    LibraryData libraryData() const;
    // The presets it holds.
    size_t presetCount() const { return presets_.size(); }
    // The library's metadata text is this snapshot's for certain (false
    // can still mean the same text).
    bool sameAs(const LibraryData& data) const;

private:
    struct Span {
        size_t at = 0, size = 0;
    };
    struct Meta {
        Span tags, fields; // into tags_; into fields_ (a key and a value each)
    };
    struct Section {
        int32_t program = -1;
        Span key;
        Meta meta, defaultMeta;
    };
    Span keep(std::string_view text);
    Meta keep(const PresetMeta& meta);
    std::string_view textOf(Span span) const { return std::string_view(text_).substr(span.at, span.size); }
    PresetMeta unpack(const Meta& meta) const;
    bool matches(const PresetMeta& meta, const Meta& packed) const;

    std::vector<std::string> tagNames_;
    std::string text_; // keys, field names and values, back to back
    std::vector<uint16_t> tags_;
    std::vector<std::pair<Span, Span>> fields_;
    std::vector<Section> presets_;
    std::vector<std::pair<Span, Meta>> orphans_; // in the map's order
};
// A metadata save's merge: the sections `mine` changed since `base` taken
// from it, every other one from `theirs` (the file as another program left
// it); the tag vocabulary is theirs less the tags this program dropped,
// then this program's new ones.
std::string mergeMetadataText(std::string_view base, std::string_view mine, std::string_view theirs);
void writePresetMeta(std::string& out, const LibraryData& data, const std::string& key,
                     const PresetMeta& meta, const PresetMeta& defaults);
std::string formatTagsLine(const LibraryData& data, const std::vector<uint16_t>& tags);

// A typed name made safe as a file or folder name, at most
// kMaxCleanNameBytes long; may be empty.
std::string cleanFileName(std::string_view name);
constexpr size_t kMaxCleanNameBytes = 200;

class PresetLibrary;

struct ImportFormat {
    std::string name;
    std::vector<std::string> extensions; // without the leading dot
    std::function<bool(PresetLibrary&, const std::string& path, std::vector<std::string>& folders,
                       std::string& error)>
        importFile;
    std::function<bool(PresetLibrary&, int32_t bank, const std::string& path, std::string& error)> exportFile;
};

// Paths kept in one text, not a string each: a list of thousands is
// made without an allocation for each (entry k ends at ends[k]).
struct PackedPaths {
    std::string text;
    std::vector<size_t> ends;
    void reserve(size_t count) { ends.reserve(count); }
    void push(std::string_view path) {
        text += path;
        ends.push_back(text.size());
    }
    std::string_view at(size_t k) const {
        const size_t from = k == 0 ? 0 : ends[k - 1];
        return std::string_view(text).substr(from, ends[k] - from);
    }
};

class PresetLibrary {
public:
    std::function<const BankLayout*(const BankRec&)> layoutFor;
    std::function<std::string(uint32_t)> programSubBank;
    std::function<bool(uint32_t, std::vector<uint8_t>&)> programContentProvider;
    std::function<bool(uint32_t)> keepParameter;
    std::function<void(uint32_t, std::vector<std::string>&, std::map<std::string, std::string>&)> programMeta;
    std::vector<ImportFormat> importFormats;
    std::function<void()> onChanged;
    // The deferred upkeep's change report in parts, in place of onChanged
    // there: called once a frame while it answers true.
    std::function<bool()> onChangedInParts;
    std::string folderOverride;
    std::string presetExtension = ".preset";
    std::string configuredBankExtension;
    std::string factoryBankName = "Factory";
    std::string userBankName = "User";
    std::string metadataFileName = ".library";
    int32_t maxFolderDepth = 6;
    std::vector<FieldDef> fieldDefs;
    std::string favouriteKey = "favorite";
    std::vector<std::string> suggestedTags;
    LibraryData data;
    PluginRuntime* runtime = nullptr;

    // --- model ------------------------------------------------------------
    void rescan();
    // rescan, unless the folders and the metadata file hold what the
    // library shows (the scan would make the same lists): true when it
    // scanned. The folders whose times moved since they last matched are
    // listed.
    bool rescanUnlessMatching();
    // Counts the scans: indices taken before the count moved are stale.
    uint64_t scanCount = 0;
    // A scan found the preset folder; it is not there now (moved away or
    // removed while the program ran).
    bool rootFolderSeen = false;
    bool rootFolderGone() const;
    void refresh();
    // An edit of this program that knows the preset files it made, removed
    // or moved (both paths of a move) takes them in as the next scan would
    // find them, without a scan: their records added or removed, only
    // their banks' lists and their search texts made again, the path index
    // and the metadata kept right. False, with nothing changed, where that
    // cannot be sure (a folder that is no bank yet, a bank with slots, a
    // metadata file left as it is); the caller then scans.
    bool updatePaths(const std::vector<std::string>& paths);
    // refresh() for such an edit: updatePaths, else a scan.
    void refreshPaths(const std::vector<std::string>& paths);
    // The same for a bank folder this program made (and filled): its bank
    // put where a scan puts it and its presets taken in. False, with the
    // library as it was, where the scan would find more than that (a
    // folder in it, one too deep, a bank with slots).
    bool updateNewBank(const std::string& folder);
    void refreshNewBank(const std::string& folder);
    // While set, refreshPaths and refreshNewBank leave the metadata's save
    // and the change report for runDeferredUpkeep, so that the end of a
    // long edit spreads its work over the frames after it.
    bool deferUpkeep = false;
    // One of the deferred steps (the change report, then the save); true
    // while one is left. finishDeferredUpkeep runs them all.
    bool runDeferredUpkeep();
    void finishDeferredUpkeep();
    bool upkeepDeferred() const { return changeDeferred_ || saveDeferred_; }
    bool changeReportDeferred() const { return changeDeferred_; }
    // Counts the edits' upkeeps (made now or deferred): what was read from
    // the library before the count moved may be out of date.
    uint64_t upkeepCount() const { return upkeeps_; }
    // Another program changed the folder or the metadata file: the folder
    // scanned again and the file read again, with this program's changes
    // not yet saved kept over it; then the change report. Writes nothing.
    // False, with no report, when the library is as it was (the folder's
    // change was this program's own).
    bool reloadFromDisk();
    // Its check of the disk a part a call, for a frame each: the folders
    // whose times moved are listed (by the writer's thread where there is
    // a writer: the calls until that read is done do nothing), and
    // compared with the records, about diskCheckPart files a call (begun
    // again where the library changed meanwhile). Going while more is
    // left; where the disk differs, reloadAfterMismatch does the rest of
    // reloadFromDisk.
    struct DiskCheck {
        enum Result { Going, Matches, Differs } result = Going;
        size_t bank = 0;                // the next bank's folder to look at
        std::vector<std::string> files; // the listing of the one being compared
        size_t compared = 0;
        bool listed = false;
        FolderStamp stamp;
        bool settled = false;
        uint64_t scan = 0, upkeeps = 0; // the library's counts it began at
        // In parts with a writer, each folder is read on the writer's
        // thread, and compared once the read is done.
        bool inParts = false;
        std::shared_ptr<FolderRead> read;
    };
    DiskCheck::Result checkDiskInParts();
    bool reloadAfterMismatch();
    size_t diskCheckPart = 16384;
    std::string rootFolder() const;
    std::string metadataKey(const std::string& path) const;
    int32_t userBankIndex() const { return data.bankIndexById(userBankName); }
    int32_t findUserPreset(std::string_view path) const;
    int32_t bankIndexByFolder(std::string_view folder) const;
    bool isFavourite(int32_t preset) const;

    // --- metadata file ----------------------------------------------------
    // The metadata file read: at most this many bytes and sections (keys);
    // a larger one is left as it is, like one that cannot be read.
    static constexpr size_t kMaxMetadataBytes = size_t(4) << 20;
    static constexpr size_t kMaxMetadataSections = 50000;
    std::string readMetadataFile();
    // Writes the metadata file; on failure error (when given) says so and
    // the in-memory state stays for the next write, which writes it all.
    bool saveMetadata(std::string* error = nullptr);
    // The last write of the metadata file failed.
    bool metadataUnsaved() const { return metadataUnsaved_; }
    // Where the metadata file is written (null: in place, by saveMetadata
    // itself). With a writer saveMetadata hands a copy of the metadata to
    // its thread and answers at once; takeMetadataWrites, on this thread,
    // takes in what the writes did.
    // The same writer writes the saved presets and the exported banks (see
    // "files written off the UI thread" below), all in the order handed in.
    jx::BackgroundWriter* metadataWriter = nullptr;
    // What one file write of the writer did.
    struct FileWrite {
        std::string path;
        std::string name; // the preset's name, or the bank's of an export
        bool ok = false;
        bool export_ = false;  // an exported bank, not a preset of the library
        bool transfer = false; // a preset copied or moved by an edit
        std::string why;       // for the user, when it failed
        std::string from;      // a move's file, where it stays when the move failed
        bool kept = false;     // failed, and kept for the next try
        bool trashed = false;  // a preset or bank moved into the Trash (path: where it was)
        bool deleted = false;  // a preset or bank deleted for good
        bool bank = false;     // of those, or a rename (from: the old folder), a bank's folder
        bool imported = false; // a bank import's record given its name (from: its temporary
                               // name), or the import's sync (path: the bank's folder)
        bool slots = false;    // presets placed into a slotted bank (path: its folder)
    };
    struct MetadataWrites {
        bool finished = false; // a metadata write was taken in
        bool failed = false;   // one of them failed (error says why; the change stays pending)
        std::string error;
        std::vector<FileWrite> files; // the file writes taken in, in their order
    };
    // What the writes did since the last call.
    MetadataWrites takeMetadataWrites();
    // A metadata write handed to the writer and not taken in yet.
    bool metadataWriteUnderWay() const { return !metadataWrites_.empty(); }
    // The file is there but could not be read: it is not written over.
    bool metadataBlocked() const { return metadataBlocked_; }
    // Why, for the user ("the metadata file .library is larger than 4 MiB;
    // it is left as it is"); empty when it is not blocked.
    std::string metadataBlockedReason() const;
    // The same in short ("is larger than 4 MiB"), after the file's name.
    const std::string& metadataBlockedCause() const { return metadataBlockedWhy_; }

    // The temporary files that writes of a program killed meanwhile left
    // in the preset folder, its bank folders and the folder above it
    // (preset files, bank files, the metadata and dialog files, the
    // program's state files), and only those: a file of a process that
    // runs stays. Answers how many went. Run at the start.
    size_t removeLeftTemporaries();

    // --- edits ------------------------------------------------------------
    // The files and folders the last edit moved, (from, to), a folder's
    // paths ending in "/": kept for the change report (onChanged), so that
    // what follows a preset by its path (the strip) finds it again.
    std::vector<std::pair<std::string, std::string>> movedPaths;
    // The path after the moves of movedPaths; the path itself when none
    // moved it.
    std::string followMoves(const std::string& path) const;
    bool checkWritableBank(int32_t bank, std::string& error) const;
    // Without overwrite a new name is committed by a rename that never
    // replaces: a file another program put there first, before the scan or
    // while this one wrote, stays and refuses the save ("occupied", and
    // nameTaken set when given, so the caller can ask to replace it).
    int32_t savePreset(int32_t bank, int32_t slot, const std::string& name, bool overwrite,
                       std::string& error, bool* nameTaken = nullptr);
    // --- files written off the UI thread ---
    // With metadataWriter set a saved preset is in the lists at once (a
    // pending file, preset_files.h: listed, loaded and exported from its
    // bytes) and its file is written by the writer's thread; takeMetadataWrites
    // says how it went. A failed one stays pending, listed, for
    // retryFileWrites. Copies, moves and renames of presets go the same
    // way, behind the writes before them, and so do the moves into the
    // Trash, the deletes and a bank's rename: the lists show the library
    // as it will be at once (pending removals and folder moves,
    // preset_files.h); one that fails puts it back as the disk is (the
    // preset in its bank, the bank under its old name, its metadata with
    // it) at the next takeMetadataWrites, which says why. A move that
    // replaces a slot's preset waits for the writes first
    // (settleFileWrites).
    // Preset writes handed in or failed and not written since.
    size_t pendingFileWrites() const;
    // Copies and moves of presets handed in and not done yet.
    size_t transfersUnderWay() const;
    // Of those, the ones that failed and wait for the next try.
    size_t failedFileWrites() const;
    // The preset's name when a write of it at the path is handed in and not
    // done; empty otherwise.
    std::string presetWriteName(const std::string& path) const;
    // What the writer does with the path, for a status ("saving Lead",
    // "moving Lead to the trash", "renaming the bank Keys"); empty when
    // it does nothing with it.
    std::string fileWorkWords(const std::string& path) const;
    // The failed ones, handed to the writer again; how many.
    size_t retryFileWrites();
    // Waits (at most `limit`) for the writer's file writes; what they did
    // is kept for takeMetadataWrites.
    void settleFileWrites(std::chrono::steady_clock::duration limit = std::chrono::seconds(10));
    // At the end: the failed ones written in place; false with each
    // "path: reason" in why when some still cannot be.
    bool writeFailedFilesInPlace(std::string* why);
    // The temporary files exports killed before their rename left beside
    // the bank file.
    void removeExportLeftovers(const std::string& path) const;
    // The bank file as writeBankFile makes it, without writing it.
    bool bankFileBytes(int32_t bank, std::string& out, std::string& error);
    // An exported bank's bytes handed to the writer (whole-file, replacing
    // what is there); no retry: the library keeps the bank.
    void queueExport(const std::string& path, std::string bytes, std::string bankName);

    bool renamePreset(int32_t preset, const std::string& name, std::string& error,
                      int32_t* newIndex = nullptr);
    bool renameBank(int32_t bank, const std::string& name, std::string& error);
    // Refused, deleting nothing, when the bank's folder holds a folder that
    // is no bank of the library (deeper than the scan goes).
    bool deleteBank(int32_t bank, std::string& error);
    // What a bank's folder holds that the library does not show, as the
    // message of a refused delete; empty when it shows all its folders.
    std::string unshownFolder(int32_t bank);
    int32_t deletePresets(const std::vector<int32_t>& presets);
    // --- the desktop's Trash ---
    // A preset or bank moved to the Trash keeps its tags and fields in the
    // metadata file under its key, marked (field kTrashedField) with the
    // Trash entry that holds the file: a file restored from the Trash
    // finds them there, and they go once the Trash no longer holds it.
    struct TrashResult {
        int32_t moved = 0;
        std::vector<std::string> refused; // paths of the presets the Trash could not take
        std::string why;                  // why, for the first of them
    };
    // Factory programs and presets of read-only banks are passed over.
    TrashResult trashPresets(const std::vector<int32_t>& presets);
    // Many paths taken in a part at a time (one a frame): the records that
    // came are added part by part, those that went only marked until the
    // end drops them, so that no index held between the parts moves.
    struct PathsTakeIn {
        std::vector<bool> gone;
        std::vector<std::string> goneKeys;
        std::vector<std::string> left; // keys the arrived sections came from
        std::unordered_set<std::string> addedKeys;
        uint64_t scan = 0;      // the count after the last part
        bool scanAtEnd = false; // a part could not be sure, or the library moved between parts
        int endStep = 0;        // of endPathsUpdateStep
        size_t forgotten = 0;   // of goneKeys, their identities
    };
    // One part of a long edit's take-in (the first starts it); the last
    // ends it, with a scan where a part could not be sure or the library
    // moved between the parts, in a call of its own (with no paths) after
    // a take-in of more than one part. True once ended.
    bool takeInPart(const std::vector<std::string>& paths, PathsTakeIn& t, bool first, bool last);
    // The next part of paths[0, end) from takenIn (moved past it), at most
    // `most` of them, through takeInPart; true once the take-in ended.
    bool takeInNext(const std::vector<std::string>& paths, size_t end, size_t most, size_t& takenIn,
                    PathsTakeIn& t);
    // Where a part from `from` of at most `most` (at least one) entries of
    // [0, end) ends.
    static size_t partEnd(size_t from, size_t end, size_t most) {
        return end - from <= most ? end : from + std::max<size_t>(most, 1);
    }
    // The metadata saved and the change reported after an edit taken in
    // (or left for runDeferredUpkeep); upkeepNow does it at once.
    void upkeepAfterEdit();
    // The same in steps: each moves at most a given number of presets, the
    // end takes the library in with one scan. Between the steps the
    // library is as before (a step after a scan finds its presets again
    // by path); ended early, what went stays in the Trash.
    struct TrashJob {
        std::vector<int32_t> presets;
        // Their paths as the job began: a step after a scan finds its
        // presets by them.
        PackedPaths startPaths;
        // The paths of the presets stepped, for the take-in.
        std::vector<std::string> paths;
        size_t next = 0;
        uint64_t scan = 0;
        TrashResult result;
        // The take-in at the end, a part a call.
        size_t takenIn = 0;
        bool takeInDone = false;
        PathsTakeIn takeIn;
        size_t total() const { return presets.size(); }
        bool done() const { return next >= presets.size(); }
        bool takingIn() const { return takenIn > 0 || takeInDone; }
    };
    void beginTrash(TrashJob& job, const std::vector<int32_t>& presets) const;
    size_t stepTrash(TrashJob& job, size_t most);
    // Takes in the next `most` of the presets that went; true once all
    // are in. finishTrash takes in what is left.
    bool takeInTrash(TrashJob& job, size_t most);
    TrashResult finishTrash(TrashJob& job);
    // As deleteBank, into the Trash; refused: the checks passed but the
    // Trash could not take the folder (error says why), which deleteBank
    // would still delete.
    bool trashBank(int32_t bank, std::string& error, bool& refused);
    // A bank name the library's views give a row of their own; no bank
    // folder takes it (letters compared without case).
    bool isReservedBankName(std::string_view name) const;
    // A file made anew at the path is no preset back from the Trash: the
    // metadata of a trashed one there goes.
    void forgetTrashedAt(const std::string& path);
    std::vector<std::string> reservedBankNames;
    // --- metadata written ahead of a file operation ---
    // A file about to get a new name (a rename, a move, an import) has its
    // metadata written first under the key it will have, marked
    // (kArrivingField, holding the key it leaves, or kNewFileMark); the
    // next scan keeps that section for the file that arrived and drops the
    // one it left, or drops the marked section when the file never came.
    // So a program killed at any moment of the operation leaves the
    // metadata under one of the file's names.
    struct Arrival {
        std::string path;    // where the file will be
        std::string fromKey; // the key it leaves; empty for a new file
        PresetMeta meta;
    };
    // Writes the metadata file with each arrival's marked section; the
    // sections stay in memory (orphans) until the scan settles them.
    // Queued: handed to the writer (when there is one) ahead of the files
    // it writes next, instead of on disk before this returns.
    void writeAhead(const std::vector<Arrival>& arrivals, bool queued = false);
    // The same in two halves: each arrival's section made (its key and its
    // metadata marked; none when it keeps its key), then the sections
    // written ahead, so that a long plan makes them a part at a time.
    using MarkedAhead = std::vector<std::pair<std::string, PresetMeta>>;
    void markAhead(Arrival&& arrival, MarkedAhead& out) const;
    void writeMarkedAhead(MarkedAhead&& marked, bool queued);
    // The operation failed before any file moved: the marked sections go
    // again.
    void dropWrittenAhead();
    int32_t createBank(int32_t parent, const std::string& name, std::string& error);

    // --- bank files and preset content -------------------------------------
    bool writeBankFile(int32_t bank, const std::string& path, std::string& error);
    int32_t importFile(const std::string& path, std::string& error);
    // The path names a bank file of this library's own format.
    bool isBankFilePath(const std::string& path) const;
    const ImportFormat* findImportFormat(const std::string& path) const;
    std::string bankExtension() const;
    bool programContent(int32_t program, std::vector<uint8_t>& out);
    bool presetContent(int32_t preset, std::vector<uint8_t>& out);

    // --- moves and order --------------------------------------------------
    // A copy or move of presets into a bank run in steps: every target is
    // chosen and their metadata written ahead at the start, then each step
    // writes or moves at most a given number of files, and the end takes
    // in what arrived with one scan. Between the steps the library is as
    // before the transfer (its files arrive on disk only); a step after a
    // scan finds its presets again by path. Ended early, the presets that
    // arrived stay and the rest never come.
    struct TransferJob {
        struct Planned {
            int32_t preset = -1;
            int32_t program = -1;
            std::string source;     // the preset's path when planned
            std::string path;       // where it goes
            std::string holderPath; // a preset whose slot it takes, deleted first
            bool move = false;
        };
        std::vector<Planned> plan;
        size_t next = 0;
        std::vector<std::pair<std::string, PresetMeta>> arrived;
        std::vector<std::pair<std::string, std::string>> moved;
        int32_t misfits = 0;
        std::string error;
        uint64_t scan = 0;
        bool queued = false; // the files go through the metadata's writer
        // A list longer than a plan part is planned a part a step: what
        // is left of it, with the state its names and slots are chosen by.
        struct Planning;
        std::shared_ptr<Planning> planning;
        // The plan once done, kept to the edit's end: freed while the files
        // are written, it would contend for the allocator with their frames.
        std::shared_ptr<Planning> spentPlan;
        size_t listSize = 0;
        // The take-in at the end, a part a call: the planned entries taken
        // in, the arrivals whose metadata went to their keys.
        size_t takenIn = 0, carried = 0;
        bool scannedBefore = false, takeInDone = false;
        PathsTakeIn takeIn;
        size_t total() const { return planning ? listSize : plan.size(); }
        bool done() const { return !planning && next >= plan.size(); }
        bool takingIn() const { return takenIn > 0 || takeInDone; }
    };
    // The entries a long edit plans a step, and takes in a call, at most
    // (10-15 ms of a frame at 50,000 presets; tests make it small).
    size_t longEditPart = 1000;
    // False, with error set, when the bank takes no presets.
    bool beginTransfer(TransferJob& job, const std::vector<int32_t>& list, const std::vector<int32_t>* slots,
                       int32_t bank, int32_t startSlot, bool move, bool replace, std::string& error);
    // Writes or moves the next files, at most `most`; answers how many. A
    // step of a list still being planned plans its next part instead (and
    // answers 0).
    size_t stepTransfer(TransferJob& job, size_t most);
    // Takes in the next `most` of the entries that ran (their metadata
    // carried to their keys, their records added, the gone ones dropped at
    // the end); true once all are in. finishTransfer takes in what is left.
    bool takeInTransfer(TransferJob& job, size_t most);
    // Takes in what arrived (out: the first lookUp of those presets, in
    // order; job.arrived holds them all); error says what went wrong on
    // the way.
    void finishTransfer(TransferJob& job, std::vector<int32_t>& out, std::string& error,
                        size_t lookUp = SIZE_MAX);
    void transferPresets(std::vector<int32_t>& out, const std::vector<int32_t>& list,
                         const std::vector<int32_t>* slots, int32_t bank, int32_t startSlot, bool move,
                         bool replace, std::string& error);
    void placePresets(std::vector<int32_t>& out, const std::vector<int32_t>& list, int32_t bank,
                      int32_t position, bool move, std::string& error);
    void arrangePresets(std::vector<int32_t>& out, const std::vector<int32_t>& list, int32_t bank,
                        int32_t position, bool move, std::string& error);
    void copyBankPresets(int32_t from, int32_t to, std::string& error, bool replace);
    int32_t duplicateBank(int32_t bank, std::string& error);

private:
    // The checks of deleteBank and trashBank.
    bool checkDeletableBank(int32_t bank, std::string& error);
    // Trashed presets whose files are back lose their mark; marks whose
    // Trash entry is gone go with their metadata.
    void settleTrashed();
    // Marked sections of files that arrived lose their mark (and the
    // sections they left go); those of files that never came go.
    void settleArrivals();
    void settleUpdated(const std::vector<int32_t>& added, PathsTakeIn& t);
    // updatePaths in parts: a part adds the records that came and marks
    // those that went (false where a scan must decide: then nothing of
    // that part changed); the end drops the marked ones and settles the
    // metadata the parts left.
    bool updatePathsPart(const std::vector<std::string>& paths, PathsTakeIn& t);
    void endPathsUpdate(PathsTakeIn& t);
    // The same a step a call, true once done (a take-in of many parts
    // ends over several frames): the marked records dropped, the path
    // index following them, the sections the arrivals left and those of
    // files that never came removed, the identities of what went
    // forgotten (in parts). Each is a pass over the library.
    bool endPathsUpdateStep(PathsTakeIn& t);
    void sweepArrivedSections(PathsTakeIn& t);
    // The next `most` of them; true once all are.
    bool forgetGoneIdentities(PathsTakeIn& t, size_t most);
    // The next part of a transfer's plan; the last writes its metadata.
    void planTransferPart(TransferJob& job);
    std::string planTarget(TransferJob& job, size_t j, int32_t index, int32_t bank, int32_t& holder);
    void upkeepNow();
    // Every bank's folder and the metadata file hold what the library
    // shows (so a change the watch reported was this program's own): the
    // folders whose times moved since they last matched are listed again.
    bool matchesDisk();
    void beginDiskCheck(DiskCheck& c);
    void checkDiskPart(DiskCheck& c, size_t most);
    void checkBankFolder(DiskCheck& c, const std::string& root, size_t most, size_t& spent);
    bool subfoldersMatch(int32_t bank, const std::string& root, FolderRead* read = nullptr) const;
    static void differs(DiskCheck& c);
    std::unique_ptr<DiskCheck> diskCheck_;
    std::unordered_map<std::string, FolderStamp> matchedStamps_;
    void scanFolder(const std::string& folder, const std::string& id, int32_t depth);
    void loadFolderPresets(int32_t bank, const std::string& folder);
    void addFactoryPrograms();
    void setLayout(int32_t bank);
    void recoverMoveLeftovers(const std::string& folder);
    // The runtime's state as a file in the preset folder (writeFileInTree).
    // Without overwrite: 1 written, 0 the path was taken, -1 failed (why
    // the writer's reason).
    int writeRunningState(const std::string& path, bool overwrite = true, std::string* why = nullptr);
    std::string presetPath(int32_t bank, int32_t slot, const std::string& cleanedName) const;
    std::string freePresetPath(const std::string& folder, const std::string& base,
                               const std::string& own = std::string()) const;
    void carryMeta(const std::string& path, PresetMeta meta, bool dropOrder);
    void placeSlotted(std::vector<int32_t>& out, const std::vector<int32_t>& list, int32_t bank,
                      int32_t position, bool move, std::string& error);

    // Presets renamed outside the program between two scans: a file new in
    // this scan without metadata that is the same file (its identity) as
    // one of the last scan whose section is now an orphan takes that
    // section. Answers how many did.
    size_t followRenamedFiles(const std::vector<std::string>& keysBefore);
    // Notes the identity of every user preset file with metadata that has
    // none noted yet, and forgets those of files without.
    void noteIdentities();
    // The identity of every user preset file with metadata, by key, as of
    // the last scan or metadata write.
    std::unordered_map<std::string, jx::FileIdentity> metaIdentities_;
    size_t followedRenames_ = 0;

    bool queueMetadataWrite();
    void saveMetadataBeforeMoving();
    struct QueuedMetadataWrite {
        uint64_t ticket = 0;
        std::shared_ptr<std::string> mine;                // the metadata text handed in, once written
        std::shared_ptr<const MetadataSnapshot> snapshot; // the metadata it was made of
        std::shared_ptr<std::string> text;                // what the write left in the file
    };
    std::deque<QueuedMetadataWrite> metadataWrites_;
    enum class FileKind { NewPreset, Preset, Export, Move, Trash, Delete, FolderMove, Place, Sync, Slots };
    // One preset of a placing into a slotted bank: moved (rename) or copied
    // to its slot's file; ok once done.
    struct SlotStep {
        std::string source, temp, target;
        bool rename = false;
        PendingBytes bytes;
        bool ok = false;
    };
    using SlotSteps = std::shared_ptr<std::vector<SlotStep>>;
    // The placing's files handed to the writer, every one stepping aside
    // first as placeSlotted does; listed where they go at once.
    void queueSlotPlacing(const std::string& folder, std::string bankName, std::vector<SlotStep> steps);
    void takeBackSlotMeta(const std::vector<SlotStep>& steps);
    // The placing itself, on the writer's thread; false with why.
    static bool placeInSlots(std::vector<SlotStep>& steps, std::string& why);
    struct QueuedFileWrite {
        uint64_t ticket = 0; // 0: failed, waiting for its retry
        std::string path, name;
        PendingBytes bytes;
        FileKind kind = FileKind::Preset;
        std::shared_ptr<bool> taken; // a new name another program took meanwhile
        bool transfer = false;       // a copy or move of a preset (a drag, a menu, a rename), not a save
        std::string from;            // a move's file as it is now
        bool folder = false;         // a Trash or Delete of a bank's folder
        std::shared_ptr<std::string> entry; // where a Trash put it
        bool hides = true;                  // a removal that keeps its file out of the lists
        SlotSteps steps;                    // of a Slots job
    };
    // A move into the Trash or a delete: no longer listed from now on, made
    // by the writer after what was handed in before; transfer as above.
    void queueRemoval(FileKind kind, const std::string& path, std::string name, bool folder, bool transfer);

public:
    // A bank import's record, written under its temporary name, given its
    // name by the writer after what was handed in before (never over a
    // file that came meanwhile; its temporary file goes when it cannot):
    // listed under its name at once, from its bytes.
    void queuePlacement(const std::string& temp, const std::string& target, PendingBytes bytes,
                        std::string name);
    // The file system that holds the folder synced by the writer, in turn
    // (an import's files reaching the disk); name: the bank's.
    void queueSync(const std::string& folder, std::string name);

private:
    // What the writer did with removals and folder moves, settled in the
    // library at the next takeMetadataWrites.
    struct RemovalDone {
        FileKind kind = FileKind::Trash;
        std::string path, from;
        bool folder = false, ok = false;
        std::string entry;
        SlotSteps steps;
    };
    std::vector<RemovalDone> removalsDone_;
    void settleRemovals();
    // Moves that failed: their metadata goes back to the file where it
    // stayed, at the next takeMetadataWrites (never while an edit holds
    // indices into the lists).
    std::vector<std::pair<std::string, std::string>> failedMoves_;
    // Preset files the writer moved or deleted away, with no later write
    // of this program's at their paths: updatePaths takes them for gone
    // without asking the disk (a scan forgets them).
    std::unordered_set<std::string> goneByOwnWrites_;
    void settleFailedMoves();
    // What is left of them when the library goes is no longer listed.
    struct QueuedFileWrites : std::deque<QueuedFileWrite> {
        QueuedFileWrites() = default;
        QueuedFileWrites(const QueuedFileWrites&) = delete;
        QueuedFileWrites& operator=(const QueuedFileWrites&) = delete;
        QueuedFileWrites(QueuedFileWrites&& other) noexcept;
        QueuedFileWrites& operator=(QueuedFileWrites&& other) noexcept;
        ~QueuedFileWrites();
        void forgetListed() noexcept;
    };
    QueuedFileWrites fileWrites_;
    // At least the number of fileWrites_ waiting for their retry (ticket
    // 0): while it is 0 no queued write needs looking through for them.
    size_t waitingWrites_ = 0;
    void countWaitingWrites() { waitingWrites_ = failedFileWrites(); }
    MetadataWrites taken_; // taken from the writer, not yet from takeMetadataWrites
    void queueFileWrite(QueuedFileWrite write);
    // A copy's bytes as a new file at a free path.
    void queueCopy(const std::string& path, std::vector<uint8_t> bytes, std::string name);
    // A preset file moved to a free path by the writer's thread, after
    // what was handed in before (its own save, the metadata written ahead
    // of it); listed there at once. False when its bytes cannot be read.
    bool queueMove(const std::string& from, const std::string& to, std::string name);
    void runFileWrite(QueuedFileWrite& write);
    // The pending view (preset_files.h) of a write handed in, and its end.
    static void noteListing(const QueuedFileWrite& write);
    static void forgetListing(const QueuedFileWrite& write) noexcept;
    void absorbWrites();
    bool takeMetadataDone(const jx::BackgroundWriter::Done& done);
    void takeMetadataWritten(const QueuedMetadataWrite& write, const jx::BackgroundWriter::Done& done);
    bool takeFileDone(const jx::BackgroundWriter::Done& done);
    // The runtime's state as a preset file's bytes; false with why.
    bool runningState(std::vector<uint8_t>& out, std::string* why);
    bool metadataBlocked_ = false;
    std::string metadataBlockedWhy_;
    bool metadataUnsaved_ = false;
    bool changeDeferred_ = false;
    uint64_t upkeeps_ = 0;
    bool saveDeferred_ = false;
    // The metadata text as this program last read or wrote it: what it
    // changed since is what a save merges into the file as it is now.
    std::string metadataBase_;
};

// A bank file read into a new user bank in steps (readBankFile in one):
// the file is read and checked and the bank made at the start, each step
// writes at most a given number of its records under temporary names and
// then gives them their names, more a step, and the end takes them in with
// one scan. Cancelled, the records written so far are imported.
class BankImport {
public:
    virtual ~BankImport() = default;
    // Writes the next records, at most `most`, and names those written
    // with what is left; answers how many it wrote.
    virtual size_t step(size_t most) = 0;
    virtual size_t total() const = 0;
    virtual size_t done() const = 0;
    // Every record written and given its name.
    virtual bool finished() const = 0;
    // The records not written yet are left out: the next steps name
    // those written; a bank that got none goes again.
    virtual void cancel() = 0;
    // The bank's index, or -1 with error set; error also says what was
    // left out of a bank that was made.
    virtual int32_t finish(std::string& error) = 0;
};
// Null, with error set, when the file makes no bank.
std::unique_ptr<BankImport> beginBankImport(PresetLibrary& library, const std::string& path,
                                            std::string& error);

// The instrument's library configuration.
void configureLibrary(PresetLibrary& library);
// Reads a bank file into a new user bank: its index, or -1.
int32_t readBankFile(PresetLibrary& library, const std::string& path, std::string& error);

// The field that marks the metadata of a preset in the Trash.
constexpr std::string_view kTrashedField = ".trashed";
// The field that marks metadata written ahead of a file's arrival, and
// its value for a file that is new (no key it leaves).
constexpr std::string_view kArrivingField = ".arriving";
constexpr std::string_view kNewFileMark = "*";
// The names the bank tree gives its own rows.
constexpr std::string_view kAllPresetsName = "All Presets";
constexpr std::string_view kFavouritesName = "Favourites";
// The text of a name that is too long for a file name (kMaxCleanNameBytes
// once cleaned), as a refusal says it; empty when it is not.
std::string nameTooLong(std::string_view name);

// Names of the move's temporary files start with this.
constexpr std::string_view kMoveTempPrefix = ".pm-move-";

} // namespace qva
