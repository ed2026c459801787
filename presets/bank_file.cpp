// Bank files: writing a bank, reading one into a new user bank, the import
// dispatch and the preset content of every preset.

#include "presets/bank_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <unordered_set>

#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"

namespace qva {

namespace {

// Reads from a byte range; a read past the end sets the damaged flag and
// gives 0 or an empty text, and so does every read after it.
struct Reader {
    const uint8_t* bytes;
    uint64_t size;
    uint64_t pos = 0;
    bool damaged = false;

    uint32_t u32() {
        if (damaged || size - pos < 4) {
            damaged = true;
            return 0;
        }
        const uint8_t* b = bytes + pos;
        pos += 4;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    std::string_view text() {
        const uint64_t length = u32();
        if (damaged || length > size - pos) {
            damaged = true;
            return {};
        }
        const std::string_view t(reinterpret_cast<const char*>(bytes + pos), size_t(length));
        pos += length;
        return t;
    }
};

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// The refusals of a bank of more presets than an import makes.
std::string tooManyToWrite(uint64_t count) {
    return "the bank holds " + std::to_string(count) + " presets; a bank file carries at most " +
           std::to_string(kMaxBankPresets);
}
std::string tooManyToRead(uint64_t count) {
    return "the bank file holds " + std::to_string(count) + " presets; an import makes at most " +
           std::to_string(kMaxBankPresets);
}

uint32_t readU32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

} // namespace

void appendU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(value >> (8 * i))));
}

void appendText(std::string& out, std::string_view text) {
    appendU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

bool parseBankFile(const uint8_t* bytes, size_t size, BankFileContents& out, size_t maxRecords) {
    out = BankFileContents();
    if (bytes == nullptr || size < kBankMagic.size() ||
        std::memcmp(bytes, kBankMagic.data(), kBankMagic.size()) != 0)
        return false;
    Reader r{bytes, size, kBankMagic.size()};
    out.layoutName = r.text();
    out.bankName = r.text();
    out.count = r.u32();
    if (r.damaged) {
        out.headerDamaged = out.damaged = true;
        return true;
    }
    // The count is not trusted: records are taken while their bytes are there.
    for (uint32_t i = 0; i < out.count; ++i) {
        BankFileRecord rec;
        rec.slot = r.u32();
        rec.name = r.text();
        rec.meta = r.text();
        rec.content = r.text();
        if (r.damaged) {
            out.damaged = true;
            break;
        }
        if (out.records.size() == maxRecords) {
            out.tooMany = true;
            break;
        }
        out.records.push_back(rec);
    }
    return true;
}

// --- preset content -------------------------------------------------------

bool PresetLibrary::programContent(int32_t program, std::vector<uint8_t>& out) {
    out.clear();
    if (runtime == nullptr || runtime->descriptor() == nullptr || program < 0) return false;
    const PluginDescriptor& d = *runtime->descriptor();
    if (uint32_t(program) >= d.programCount || d.programs[program].values == nullptr) return false;
    const uint64_t size = runtime->stateSize();
    if (size == 0) return false;
    out.resize(size_t(size));
    out.resize(size_t(runtime->writeState(out.data(), size)));
    const uint64_t count = out.size() >= 16 ? readU32(out.data() + 12) : 0;
    if (out.size() < 16 || (out.size() - 16) / 8 < count) {
        out.clear();
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* pair = out.data() + 16 + 8 * i;
        const uint32_t id = readU32(pair);
        for (uint32_t row = 0; row < d.parameterCount; ++row) {
            if (d.parameters[row].id != id) continue;
            if (!(keepParameter && keepParameter(row))) {
                const float value = d.programs[program].values[row];
                std::memcpy(pair + 4, &value, 4);
            }
            break;
        }
    }
    return true;
}

bool PresetLibrary::presetContent(int32_t preset, std::vector<uint8_t>& out) {
    out.clear();
    if (preset < 0 || size_t(preset) >= data.presets.size()) return false;
    const PresetRec& p = data.presets[size_t(preset)];
    if (p.program < 0) return readPresetBytes(p.path, out);
    if (programContentProvider) return programContentProvider(uint32_t(p.program), out) && !out.empty();
    return programContent(p.program, out);
}

// --- writing --------------------------------------------------------------

bool PresetLibrary::writeBankFile(int32_t bank, const std::string& path, std::string& error) {
    std::string out;
    if (!bankFileBytes(bank, out, error)) return false;
    // An export killed before its rename left its temporary file beside the
    // bank file; it goes now that the folder is written to again.
    removeExportLeftovers(path);
    if (std::string why;
        !writeFileCreatingFolders(path, reinterpret_cast<const uint8_t*>(out.data()), out.size(), &why)) {
        error = "could not write " + path + ": " + why;
        return false;
    }
    return true;
}

void PresetLibrary::removeExportLeftovers(const std::string& path) const {
    const std::string extension = bankExtension();
    jx::removeOrphanedWriteTemporaries(folderOf(path), [&extension](std::string_view target) {
        return target.size() >= extension.size() &&
               target.substr(target.size() - extension.size()) == extension;
    });
}

bool PresetLibrary::bankFileBytes(int32_t bank, std::string& out, std::string& error) {
    if (bank < 0 || size_t(bank) >= data.banks.size()) {
        error = "no bank";
        return false;
    }
    const BankRec& b = data.banks[size_t(bank)];
    if (b.presets.size() > kMaxBankPresets) {
        error = tooManyToWrite(b.presets.size());
        return false;
    }
    out = kBankMagic;
    appendText(out, b.layout != nullptr ? b.layout->name : std::string());
    appendText(out, b.name);
    appendU32(out, static_cast<uint32_t>(b.presets.size()));
    std::vector<uint8_t> content;
    for (int32_t i : b.presets) {
        if (!presetContent(i, content)) {
            error = "could not read " + data.displayName(i);
            return false;
        }
        const PresetRec& p = data.presets[size_t(i)];
        LibraryData scratch;
        scratch.tagNames = data.tagNames;
        scratch.presets.emplace_back();
        scratch.presets[0].key = "p";
        scratch.presets[0].meta = p.meta;
        appendU32(out, static_cast<uint32_t>(p.slot));
        appendText(out, p.name);
        appendText(out, writeMetadataText(scratch));
        appendText(out, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    }
    return true;
}

// --- reading --------------------------------------------------------------

PresetMeta importedMeta(LibraryData& library, std::string_view text, ImportedTags& tags) {
    // The scratch starts without the library's names: they are matched by
    // name below, and copying them for every record would cost the whole
    // vocabulary per record.
    LibraryData scratch;
    scratch.presets.emplace_back();
    scratch.presets[0].key = "p";
    scratch.readMetadataText(text);
    PresetMeta meta;
    meta.fields = std::move(scratch.presets[0].meta.fields);
    for (uint16_t t : scratch.presets[0].meta.tags) {
        const std::string& name = scratch.tagNames[t];
        int32_t index = library.tagIndex(name, false);
        if (index < 0) {
            if (tags.added >= kMaxImportedTags) {
                std::string folded = name;
                for (char& c : folded) c = lowerAscii(c);
                tags.dropped.insert(std::move(folded));
                continue;
            }
            index = library.tagIndex(name, true);
            if (index >= 0) ++tags.added;
        }
        if (index >= 0) meta.tags.push_back(uint16_t(index));
    }
    return meta;
}

std::string ImportNames::pick(const std::string& folder, const std::string& base,
                              const std::string& extension) {
    uint64_t& k = next_[base];
    if (k == 0) {
        k = 2;
        const std::string plain = folder + "/" + base + extension;
        if (!taken_(plain)) return plain;
    }
    for (;; ++k) {
        const std::string path = folder + "/" + base + " (" + std::to_string(k) + ")" + extension;
        if (!taken_(path)) {
            ++k;
            return path;
        }
    }
}

namespace {

constexpr const char* kDamagedNothing = "the bank file is damaged; nothing was imported";
constexpr const char* kDamagedSome = "the bank file is damaged; what could be read was imported";

// What an import left out, for its message.
struct ImportReport {
    size_t leftOut = 0;
    std::string first; // "record N: why" of the first one left out
    bool unsynced = false;

    void leaveOut(size_t record, const std::string& why) {
        if (leftOut++ == 0) first = "record " + std::to_string(record + 1) + ": " + why;
    }
    // nothing: no record became a preset, and the bank is gone again.
    std::string text(const ImportedTags& tags, bool damaged, bool nothing = false) const {
        std::vector<std::string> parts;
        if (leftOut == 1) parts.push_back("left out " + first);
        if (leftOut > 1)
            parts.push_back("left out " + std::to_string(leftOut) + " records, the first " + first);
        if (!tags.dropped.empty())
            parts.push_back("left out " + std::to_string(tags.dropped.size()) +
                            " new tags (a bank adds at most " + std::to_string(kMaxImportedTags) + ")");
        if (unsynced) parts.push_back("the imported files may not have reached the disk");
        if (nothing) parts.push_back(damaged ? kDamagedNothing : "nothing was imported");
        if (damaged && !nothing) parts.push_back(kDamagedSome);
        std::string out;
        for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
        return out;
    }
};

// The record's file base name in the new bank.
std::string recordBaseName(const BankLayout* layout, const BankFileRecord& rec, size_t i) {
    const auto slot = static_cast<int32_t>(rec.slot);
    if (layout != nullptr && layout->slotCount > 0 && slot >= 0 && slot < layout->slotCount &&
        layout->slotFileName)
        return layout->slotFileName(slot, cleanFileName(rec.name));
    // Cleaned first: a name of only dots or marks cleans to nothing.
    std::string base = cleanFileName(rec.name);
    if (base.empty()) base = "Preset " + std::to_string(i + 1);
    return base;
}

// Why a file did not read whole: what stands at the path when it is no
// file, a bank file larger than a whole file is read, or no bank file.
std::string unreadBankFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::string("the file cannot be read (") + std::strerror(errno) + ")";
    if (S_ISFIFO(st.st_mode)) return "a pipe, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a file";
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (S_ISSOCK(st.st_mode)) return "a socket, not a file";
    if (!S_ISREG(st.st_mode)) return "not a file";
    const int64_t size = fileSizeOf(path);
    if (size > int64_t(jx::kMaxWholeFileSize) && readFileStart(path, kBankMagic.size()) == kBankMagic)
        return "the bank file is too large (" + std::to_string(size) + " bytes; an import reads at most " +
               std::to_string(jx::kMaxWholeFileSize >> 20) + " MiB)";
    if (::access(path.c_str(), R_OK) != 0)
        return std::string("the file cannot be read (") + std::strerror(errno) + ")";
    return "not a bank file";
}

} // namespace

namespace {

// A record written under its temporary name, with the preset it becomes.
struct StagedRecord {
    size_t record;
    std::string temp;
    PresetLibrary::Arrival arrival;
};

// The written records take their names: their bytes reach the disk first
// (a sync of the folder's file system), then their tags and fields are
// written ahead under those names, then each file is renamed to its name
// (never over a file that came meanwhile). A program killed on the way
// leaves each preset whole with its metadata, or absent.
void aheadOfPlacing(PresetLibrary& library, const std::vector<StagedRecord>& staged, bool queued = false) {
    if (staged.empty()) return;
    std::vector<PresetLibrary::Arrival> ahead;
    for (const StagedRecord& s : staged) ahead.push_back(s.arrival);
    library.writeAhead(ahead, queued);
}

// Renames the staged records from `from` on, at most `most`; answers how
// many took their names.
size_t placeImported(PresetLibrary& library, std::vector<StagedRecord>& staged, size_t from, size_t most,
                     ImportReport& report) {
    size_t placed = 0;
    for (size_t i = from; i < staged.size() && i < from + most; ++i) {
        StagedRecord& s = staged[i];
        const std::string& target = s.arrival.path;
        std::string why;
        if (!moveWithoutReplacing(s.temp, target, &why)) {
            deleteFileAt(s.temp);
            report.leaveOut(s.record, "could not write " + target + ": " + why);
            library.data.orphanMeta.erase(library.metadataKey(target));
            continue;
        }
        ++placed;
        library.forgetTrashedAt(target);
        if (!s.arrival.meta.empty())
            library.data.orphanMeta[library.metadataKey(target)] = std::move(s.arrival.meta);
    }
    return placed;
}

} // namespace

namespace {

class SteppedBankImport : public BankImport {
public:
    // The records view the bytes, which move in with them.
    SteppedBankImport(PresetLibrary& library, std::vector<uint8_t> bytes, BankFileContents file, int32_t bank)
        : library_(library), bytes_(std::move(bytes)), file_(std::move(file)),
          folder_(library.data.banks[size_t(bank)].folder), layout_(library.data.banks[size_t(bank)].layout),
          damaged_(file_.damaged),
          names_([this](const std::string& p) { return picked_.count(p) != 0 || pathTaken(p); }) {}

    // Records written and never placed leave no temporary file behind.
    ~SteppedBankImport() override {
        for (size_t i = placing_; i < staged_.size(); ++i) deleteFileAt(staged_[i].temp);
    }
    size_t total() const override { return file_.records.size(); }
    size_t done() const override { return next_; }
    bool finished() const override {
        return writingDone() && aheadWritten_ && placing_ >= staged_.size() &&
               (placed_ == 0 || (lastSynced_ && takeInDone_ && !listsNext_)) && !handedOverNow_;
    }
    void cancel() override { cancelled_ = true; }
    // The records are written first, then renamed to their names: what a
    // step has left of its budget after writing goes to renames, which
    // cost far less (kRenamesPerWrite of them count as one write). The
    // two syncs (before the names are given and after) run on a thread of
    // their own: a step that finds one under way does nothing more.
    // With a writer the hand-over takes steps of its own, a part of the
    // records each, and the end comes in the step after the last.
    size_t step(size_t most) override {
        handedOverNow_ = false;
        size_t written = 0;
        for (; written < most && !writingDone(); ++written) writeRecord(next_++);
        if (!writingDone()) return written;
        if (!lastSynced_ && library_.metadataWriter != nullptr) {
            if (written > 0) return written;
            handOverPart();
            handedOverNow_ = true;
            return written;
        }
        if (!aheadWritten_) {
            if (!staged_.empty() && !synced(report_.unsynced)) return written;
            aheadWritten_ = true;
            aheadOfPlacing(library_, staged_);
        }
        if (placing_ < staged_.size()) {
            const size_t n =
                std::min(staged_.size() - placing_, std::max<size_t>(most - written, 1) * kRenamesPerWrite);
            placed_ += placeImported(library_, staged_, placing_, n, report_);
            placing_ += n;
            if (placing_ < staged_.size()) return written;
        }
        if (placed_ > 0 && !lastSynced_) {
            bool unsynced = false;
            lastSynced_ = synced(unsynced);
            report_.unsynced = report_.unsynced || unsynced;
        }
        if (placed_ > 0 && lastSynced_ && !handedOverNow_) takeInStep();
        return written;
    }
    int32_t finish(std::string& error) override {
        while (!finished()) {
            step(file_.records.size() + 1);
            if (sync_.valid()) sync_.wait();
        }
        staged_.clear();
        placing_ = 0;
        const size_t written = placed_;
        // Nothing read from a file that was meant to hold something leaves
        // no empty bank behind and is not reported as an import.
        if (written == 0 && (damaged_ || report_.leftOut > 0 || cancelled_)) {
            removeEmptyFolder(folder_);
            library_.refresh();
            error = damaged_ || report_.leftOut > 0 ? report_.text(tags_, damaged_, true) : "cancelled";
            return -1;
        }
        if (tookIn_)
            library_.upkeepAfterEdit();
        else
            library_.refreshNewBank(folder_);
        if (const std::string text = report_.text(tags_, damaged_); !text.empty()) error = text;
        const int32_t result = library_.bankIndexByFolder(folder_);
        if (result < 0 && error.empty()) error = "the new bank " + folder_ + " was not found again";
        return result;
    }

private:
    bool writingDone() const { return cancelled_ || next_ >= file_.records.size(); }
    // Once every record has its name, the bank's files are taken in a
    // part a step (a bank of many thousands would cost its end frame a
    // look at each); a bank that is no bank of the library yet is taken
    // in by the end.
    void takeInStep() {
        // After a take-in of many parts the end (the lists) comes a step
        // after the take-in's own end.
        listsNext_ = false;
        if (takeInDone_) return;
        if (takenIn_ == 0) {
            if (library_.bankIndexByFolder(folder_) < 0) {
                takeInDone_ = true;
                return;
            }
            listed_ = listPresetFiles(folder_, library_.presetExtension, false);
        }
        const bool first = takenIn_ == 0;
        takeInDone_ = tookIn_ =
            library_.takeInNext(listed_, listed_.size(), library_.longEditPart, takenIn_, takeIn_);
        listsNext_ = takeInDone_ && !first;
    }
    // With a writer the rest is its, in this order after what was handed
    // in before: the records' bytes reach the disk, their metadata is
    // written ahead, each takes its name, and the names reach the disk.
    // The lists show each under its name once it is handed in. The names
    // go a part a step (a bank of thousands would cost one frame them
    // all): the first part comes with the sync and the metadata, the last
    // with the second sync; a record not handed in yet keeps its
    // temporary name, which goes with the import when it is dropped.
    void handOverPart() {
        const bool first = !aheadWritten_;
        aheadWritten_ = true;
        if (staged_.empty()) {
            lastSynced_ = true;
            return;
        }
        const std::string bank = library_.metadataKey(folder_);
        if (first) {
            library_.queueSync(folder_, bank);
            aheadOfPlacing(library_, staged_, true);
        }
        const size_t stop = PresetLibrary::partEnd(placing_, staged_.size(), library_.longEditPart);
        for (; placing_ < stop; ++placing_) {
            const StagedRecord& s = staged_[placing_];
            const std::string_view content = file_.records[s.record].content;
            library_.forgetTrashedAt(s.arrival.path);
            library_.queuePlacement(
                s.temp, s.arrival.path,
                std::make_shared<const std::vector<uint8_t>>(content.begin(), content.end()),
                baseNameOf(fileNameOf(s.arrival.path)));
        }
        placed_ = placing_;
        if (placing_ < staged_.size()) return;
        library_.queueSync(folder_, bank);
        lastSynced_ = true;
    }
    // A sync of the folder's file system: started by the first call, true
    // once it has ended (failed: whether it failed).
    bool synced(bool& failed) {
        if (!sync_.valid()) {
            sync_ = std::async(std::launch::async, [folder = folder_] { return syncToDisk(folder); });
            return false;
        }
        if (sync_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        failed = !sync_.get();
        return true;
    }
    void writeRecord(size_t i) {
        const BankFileRecord& rec = file_.records[i];
        const auto* content = reinterpret_cast<const uint8_t*>(rec.content.data());
        if (rec.content.empty()) {
            report_.leaveOut(i, "it has no content");
            return;
        }
        // Content the state reader would refuse makes a preset that never
        // loads: such records are left out.
        if (library_.runtime != nullptr && !library_.runtime->checkState(content, rec.content.size())) {
            damaged_ = true;
            return;
        }
        const std::string base = recordBaseName(layout_, rec, i);
        if (base.find('\0') != std::string::npos) {
            report_.leaveOut(i, "its name holds a NUL byte");
            return;
        }
        const std::string target = names_.pick(folder_, base, library_.presetExtension);
        picked_.insert(target);
        // Each file is written new under a temporary name and checked; the
        // lot is synced once at the end, as a sync per file would cost more
        // than the rest of the import.
        const std::string temp = temporaryPathFor(target);
        if (!writeNewFile(temp, content, rec.content.size())) {
            report_.leaveOut(i, "could not write " + target);
            return;
        }
        staged_.push_back({i, temp, {target, std::string(), importedMeta(library_.data, rec.meta, tags_)}});
    }

    PresetLibrary& library_;
    std::vector<uint8_t> bytes_;
    BankFileContents file_;
    std::string folder_;
    const BankLayout* layout_;
    bool damaged_;
    ImportReport report_;
    ImportedTags tags_;
    // The names picked are taken too: their files get them only at the end.
    std::unordered_set<std::string> picked_;
    ImportNames names_;
    static constexpr size_t kRenamesPerWrite = 8;
    size_t next_ = 0;
    bool aheadWritten_ = false;
    size_t placing_ = 0; // the staged records before it were renamed, or handed to the writer
    size_t placed_ = 0;  // of them, those that took their names
    bool cancelled_ = false;
    bool lastSynced_ = false;
    bool handedOverNow_ = false;      // by the last step
    std::vector<std::string> listed_; // the bank's files, taken in a part a step
    size_t takenIn_ = 0;
    bool takeInDone_ = false, tookIn_ = false, listsNext_ = false;
    PresetLibrary::PathsTakeIn takeIn_;
    std::future<bool> sync_;
    std::vector<StagedRecord> staged_;
};

} // namespace

std::unique_ptr<BankImport> beginBankImport(PresetLibrary& library, const std::string& path,
                                            std::string& error) {
    std::vector<uint8_t> bytes;
    BankFileContents file;
    if (!readFileToVector(path, bytes)) {
        error = unreadBankFile(path);
        return nullptr;
    }
    if (!parseBankFile(bytes.data(), bytes.size(), file, kMaxBankPresets)) {
        error = "not a bank file";
        return nullptr;
    }
    // A damaged header makes no bank.
    if (file.headerDamaged) {
        error = kDamagedNothing;
        return nullptr;
    }
    // Refused before anything is made: the count may lie, the records do not.
    if (file.tooMany) {
        error = tooManyToRead(std::max<uint64_t>(file.count, kMaxBankPresets + 1));
        return nullptr;
    }
    const int32_t bank = library.createBank(-1, baseNameOf(fileNameOf(path)), error);
    if (bank < 0) return nullptr;
    return std::make_unique<SteppedBankImport>(library, std::move(bytes), std::move(file), bank);
}

int32_t readBankFile(PresetLibrary& library, const std::string& path, std::string& error) {
    std::unique_ptr<BankImport> import = beginBankImport(library, path, error);
    if (!import) return -1;
    import->step(import->total());
    return import->finish(error);
}

bool PresetLibrary::isBankFilePath(const std::string& path) const {
    const std::string e = lowerAscii(bankExtension());
    return path.size() > e.size() && lowerAscii(std::string_view(path).substr(path.size() - e.size())) == e;
}

std::string PresetLibrary::bankExtension() const {
    return configuredBankExtension.empty() ? presetExtension + "bank" : configuredBankExtension;
}

const ImportFormat* PresetLibrary::findImportFormat(const std::string& path) const {
    const size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : lowerAscii(path.substr(dot + 1));
    for (const ImportFormat& f : importFormats)
        for (const std::string& e : f.extensions)
            if (lowerAscii(e) == ext) return &f;
    return nullptr;
}

int32_t PresetLibrary::importFile(const std::string& path, std::string& error) {
    if (isBankFilePath(path)) return readBankFile(*this, path, error);
    const ImportFormat* format = findImportFormat(path);
    if (format == nullptr || !format->importFile) {
        error = "no format reads this file";
        return -1;
    }
    std::vector<std::string> folders;
    const bool ok = format->importFile(*this, path, folders, error);
    refresh();
    const int32_t result = ok && !folders.empty() ? bankIndexByFolder(folders.front()) : -1;
    if (result < 0 && error.empty()) error = "the import made no bank";
    return result;
}

} // namespace qva
