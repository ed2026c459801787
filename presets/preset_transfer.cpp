// Copies, moves, pastes and drops of presets between banks, the duplicate
// of a bank and the order of the presets within a bank.

#include <algorithm>
#include <set>

#include "audio/state_files.h"
#include "base/disposal.h"
#include "presets/bank_file.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"

namespace qva {

namespace {

struct BankTransfer {
    int32_t preset = -1;
    std::string source;
    std::string target;
    bool rename = false;
    bool placed = false;
};

} // namespace

void PresetLibrary::carryMeta(const std::string& path, PresetMeta meta, bool dropOrder) {
    if (dropOrder) meta.fields.erase("order");
    forgetTrashedAt(path);
    if (!meta.empty()) data.orphanMeta[metadataKey(path)] = std::move(meta);
}

// The cleaned name of a preset as a file base name.
static std::string arrivingBaseName(const LibraryData& data, int32_t preset) {
    const PresetRec& p = data.presets[size_t(preset)];
    std::string base = cleanFileName(p.name.empty() ? data.displayName(preset) : p.name);
    if (base.empty()) base = cleanFileName(data.displayName(preset));
    return base.empty() ? std::string("Preset") : base;
}

// The preset a planned transfer takes, found again by its path or program
// when the library was scanned since it was planned; -1 when it is gone.
static int32_t plannedPreset(const LibraryData& data, int32_t preset, int32_t program,
                             std::string_view source, bool stale) {
    if (!stale) return preset;
    if (program < 0) return data.userPresetAt(source);
    for (size_t i = 0; i < data.presets.size(); ++i)
        if (data.presets[i].program == program) return int32_t(i);
    return -1;
}

static int32_t plannedPreset(const LibraryData& data, const PresetLibrary::TransferJob::Planned& t,
                             bool stale) {
    return plannedPreset(data, t.preset, t.program, t.source, stale);
}

// What is left of a plan: the list's presets (their paths and programs,
// to find them again after a scan), the target and the names and slots
// taken so far.
struct PresetLibrary::TransferJob::Planning {
    struct Item {
        int32_t preset = -1; // -1 where the list's entry names none
        int32_t program = -1;
    };
    std::vector<Item> items; // one per list entry
    PackedPaths sources;     // their paths (empty where an entry names none)
    size_t nextItem = 0;
    std::vector<int32_t> slots;
    // The target bank's folder and layout (not its record: its list of
    // presets may be long).
    std::string folder;
    const BankLayout* layout = nullptr;
    int32_t bank = -1, slotCount = 0, current = -1;
    bool slotted = false, move = false, replace = false;
    std::vector<uint8_t> taken;
    std::set<std::string> claimed;
    std::function<bool(const std::string&)> takenOrClaimed;
    std::unique_ptr<ImportNames> names;
    MarkedAhead ahead; // the planned presets' metadata, "order" left out
};

bool PresetLibrary::beginTransfer(TransferJob& job, const std::vector<int32_t>& list,
                                  const std::vector<int32_t>* slots, int32_t bank, int32_t startSlot,
                                  bool move, bool replace, std::string& error) {
    job = TransferJob();
    job.scan = scanCount;
    if (!checkWritableBank(bank, error)) return false;
    auto plan = std::make_shared<TransferJob::Planning>();
    TransferJob::Planning& s = *plan;
    const BankRec& target = data.banks[size_t(bank)];
    s.folder = target.folder;
    s.layout = target.layout;
    s.bank = bank;
    s.slotted = data.hasSlots(bank);
    s.slotCount = s.slotted ? s.layout->slotCount : 0;
    s.move = move;
    s.replace = replace;
    if (slots != nullptr) s.slots = *slots;
    s.taken.assign(size_t(s.slotCount), 0);
    if (s.slotted)
        for (int32_t p : target.presets)
            if (data.presets[size_t(p)].slot >= 0 && data.presets[size_t(p)].slot < s.slotCount)
                s.taken[size_t(data.presets[size_t(p)].slot)] = 1;
    s.current = startSlot < 0 ? -1 : startSlot;
    if (startSlot < 0 && s.slotted) s.current = data.firstFreeSlot(bank, 0);
    s.items.resize(list.size());
    s.sources.reserve(list.size());
    for (size_t j = 0; j < list.size(); ++j) {
        const int32_t index = list[j];
        const bool named = index >= 0 && size_t(index) < data.presets.size();
        if (named) s.items[j] = {index, data.presets[size_t(index)].program};
        s.sources.push(named ? std::string_view(data.presets[size_t(index)].path) : std::string_view());
    }
    // The free names of presets from other folders: per name the next
    // number to try is kept, so that many presets of one name look at a
    // name or two each, not at every copy made before them.
    s.takenOrClaimed = [&s](const std::string& path) {
        return pathTaken(path) || s.claimed.count(path) != 0 || pendingFileBytes(path) != nullptr;
    };
    s.names = std::make_unique<ImportNames>(s.takenOrClaimed);
    job.listSize = list.size();
    job.planning = std::move(plan);
    planTransferPart(job);
    return true;
}

// The path the list's entry j (the preset index) takes, and the preset
// whose slot it takes (holder); empty when it fits in no slot.
std::string PresetLibrary::planTarget(TransferJob& job, size_t j, int32_t index, int32_t bank,
                                      int32_t& holder) {
    TransferJob::Planning& s = *job.planning;
    const PresetRec& p = data.presets[size_t(index)];
    if (!s.slotted) {
        const std::string base = arrivingBaseName(data, index);
        if (p.program >= 0 || folderOf(p.path) != s.folder)
            return s.names->pick(s.folder, base, presetExtension);
        std::string path = s.folder + "/" + base + presetExtension;
        for (int k = 2; s.takenOrClaimed(path) && path != p.path; ++k)
            path = s.folder + "/" + base + " (" + std::to_string(k) + ")" + presetExtension;
        return path;
    }
    int32_t& current = s.current;
    const int32_t n = s.slotCount;
    if (j < s.slots.size() && s.slots[j] >= 0) current = s.slots[j];
    if (!s.replace)
        while (current >= 0 && current < n && s.taken[size_t(current)] != 0) ++current;
    if (current < 0 || current >= n) return std::string();
    holder = data.presetAtSlot(bank, current);
    if (holder >= 0 && holder != index && !s.replace) return std::string();
    if (holder == index) holder = -1;
    s.taken[size_t(current)] = 1;
    return s.folder + "/" + s.layout->slotFileName(current++, cleanFileName(p.name)) + presetExtension;
}

// First every target is chosen, then the metadata goes ahead under the new
// names, then the files move: a program killed on the way leaves each
// preset's metadata under one of its names. A long list is planned a part
// a step; a scan between the parts finds its presets again by path.
void PresetLibrary::planTransferPart(TransferJob& job) {
    TransferJob::Planning& s = *job.planning;
    const bool stale = job.scan != scanCount;
    const int32_t bank = stale ? bankIndexByFolder(s.folder) : s.bank;
    if (bank < 0) s.nextItem = s.items.size(); // the bank went: the rest stays
    const size_t stop = partEnd(s.nextItem, s.items.size(), longEditPart);
    for (size_t j = s.nextItem; j < stop; ++j) {
        const TransferJob::Planning::Item& item = s.items[j];
        const int32_t index =
            item.preset < 0 ? -1 : plannedPreset(data, item.preset, item.program, s.sources.at(j), stale);
        if (index < 0) continue;
        const PresetRec& p = data.presets[size_t(index)];
        int32_t holder = -1;
        const std::string path = planTarget(job, j, index, bank, holder);
        if (path.empty()) {
            ++job.misfits;
            continue;
        }
        if (path == p.path) continue;
        s.claimed.insert(path);
        const bool move = s.move && p.program < 0 && !data.banks[size_t(p.bank)].readOnly;
        job.plan.push_back({index, p.program, p.path, path,
                            holder >= 0 ? data.presets[size_t(holder)].path : std::string(), move});
        if (p.meta.empty()) continue;
        PresetMeta meta = p.meta;
        meta.fields.erase("order");
        markAhead({path, move ? p.key : std::string(), std::move(meta)}, s.ahead);
    }
    s.nextItem = stop;
    if (stop < s.items.size()) return;
    MarkedAhead ahead = std::move(s.ahead);
    job.spentPlan = std::move(job.planning);
    // With a writer the copies and moves go to its thread: the metadata
    // ahead, each file and the metadata that settles them land in that
    // order, after the writes before them (a moved file's own save among
    // them), and the lists show the files where they go at once (pending
    // files); the preset whose slot one takes is deleted by the writer
    // first.
    job.queued = metadataWriter != nullptr;
    if (!job.queued) settleFileWrites();
    writeMarkedAhead(std::move(ahead), job.queued);
}

size_t PresetLibrary::stepTransfer(TransferJob& job, size_t most) {
    if (job.planning) {
        planTransferPart(job);
        return 0;
    }
    size_t stepped = 0;
    const bool stale = job.scan != scanCount;
    for (; stepped < most && !job.done(); ++stepped) {
        const TransferJob::Planned& t = job.plan[job.next++];
        const int32_t preset = plannedPreset(data, t, stale);
        if (preset < 0) {
            job.error = t.source + " is gone";
            continue;
        }
        const PresetRec& p = data.presets[size_t(preset)];
        if (!t.holderPath.empty() && job.queued)
            queueRemoval(FileKind::Delete, t.holderPath, baseNameOf(fileNameOf(t.holderPath)), false, true);
        else if (!t.holderPath.empty())
            deleteFileAt(t.holderPath);
        bool ok;
        std::string why;
        if (t.move) {
            ok = job.queued ? queueMove(p.path, t.path, p.name)
                            : moveFileCreatingFolders(p.path, t.path, &why);
            if (!ok && job.queued) why = "the file cannot be read";
            if (ok) job.moved.emplace_back(p.path, t.path);
        } else {
            std::vector<uint8_t> content;
            if (!presetContent(preset, content)) {
                job.error = "could not read " + p.path;
                continue;
            }
            ok = true;
            if (job.queued)
                queueCopy(t.path, std::move(content), p.name);
            else
                ok = writeFileInTree(t.path, content.data(), content.size(), &why);
        }
        if (!ok) {
            job.error = "could not write " + t.path + (why.empty() ? std::string() : ": " + why);
            continue;
        }
        job.arrived.emplace_back(t.path, p.meta);
        if (t.move) data.presets[size_t(preset)].meta = PresetMeta();
    }
    return stepped;
}

// A part's arrivals carry their metadata to their keys before its paths
// are taken in (a scan since the start took some of the files in already,
// without the metadata it found no file for then: theirs is set here).
bool PresetLibrary::takeInTransfer(TransferJob& job, size_t most) {
    if (job.takeInDone || job.arrived.empty()) return true;
    const bool first = job.takenIn == 0;
    if (first) job.scannedBefore = job.scan != scanCount;
    const size_t ran = std::min(job.next, job.plan.size());
    const size_t stop = partEnd(job.takenIn, ran, most);
    std::vector<std::string> paths;
    for (; job.takenIn < stop; ++job.takenIn) {
        const TransferJob::Planned& e = job.plan[job.takenIn];
        if (job.carried < job.arrived.size() && job.arrived[job.carried].first == e.path) {
            auto& [path, meta] = job.arrived[job.carried++];
            if (const int32_t p = job.scannedBefore ? data.userPresetAt(path) : -1; p >= 0) {
                data.presets[size_t(p)].meta = meta;
                data.presets[size_t(p)].meta.fields.erase("order");
            }
            carryMeta(path, meta, true);
        }
        // A copy leaves its source as it was.
        paths.push_back(e.path);
        if (e.move) paths.push_back(e.source);
        if (!e.holderPath.empty()) paths.push_back(e.holderPath);
    }
    job.takeInDone = takeInPart(paths, job.takeIn, first, job.takenIn >= ran);
    return job.takeInDone;
}

void PresetLibrary::finishTransfer(TransferJob& job, std::vector<int32_t>& out, std::string& error,
                                   size_t lookUp) {
    out.clear();
    if (job.planning) jx::disposeElsewhere(std::move(job.planning));
    if (!job.error.empty()) error = job.error;
    if (job.misfits > 0)
        error =
            std::to_string(job.misfits) + (job.misfits == 1 ? " preset did" : " presets did") + " not fit";
    movedPaths = std::move(job.moved);
    if (job.arrived.empty()) {
        dropWrittenAhead();
        return;
    }
    while (!takeInTransfer(job, longEditPart)) {
    }
    upkeepAfterEdit();
    for (size_t i = 0; i < job.arrived.size() && i < lookUp; ++i)
        out.push_back(findUserPreset(job.arrived[i].first));
}

void PresetLibrary::transferPresets(std::vector<int32_t>& out, const std::vector<int32_t>& list,
                                    const std::vector<int32_t>* slots, int32_t bank, int32_t startSlot,
                                    bool move, bool replace, std::string& error) {
    out.clear();
    movedPaths.clear();
    TransferJob job;
    if (!beginTransfer(job, list, slots, bank, startSlot, move, replace, error)) return;
    while (!job.done()) stepTransfer(job, job.total());
    finishTransfer(job, out, error);
}

void PresetLibrary::placePresets(std::vector<int32_t>& out, const std::vector<int32_t>& list, int32_t bank,
                                 int32_t position, bool move, std::string& error) {
    out.clear();
    if (!checkWritableBank(bank, error)) return;
    if (!data.hasSlots(bank)) return arrangePresets(out, list, bank, position, move, error);
    if (metadataWriter == nullptr) settleFileWrites();
    placeSlotted(out, list, bank, position, move, error);
}

void PresetLibrary::placeSlotted(std::vector<int32_t>& out, const std::vector<int32_t>& given, int32_t bank,
                                 int32_t position, bool move, std::string& error) {
    const BankRec& b = data.banks[size_t(bank)];
    const int32_t n = b.layout->slotCount;
    int32_t j = std::clamp(position, 0, n);
    std::vector<int32_t> contents(size_t(n), -1);
    std::vector<uint8_t> freed(size_t(n), 0), placed(size_t(n), 0);
    for (int32_t p : b.presets)
        if (data.presets[size_t(p)].slot >= 0 && data.presets[size_t(p)].slot < n)
            contents[size_t(data.presets[size_t(p)].slot)] = p;
    std::vector<int32_t> list;
    for (int32_t p : given)
        if (p >= 0 && size_t(p) < data.presets.size()) list.push_back(p);
    const auto keyOf = [&](int32_t p) {
        return data.presets[size_t(p)].bank == bank ? data.presets[size_t(p)].slot : n + 1;
    };
    std::stable_sort(list.begin(), list.end(), [&](int32_t x, int32_t y) { return keyOf(x) < keyOf(y); });
    if (move)
        for (int32_t p : list) {
            const int32_t s = data.presets[size_t(p)].slot;
            if (data.presets[size_t(p)].bank == bank && s >= 0 && s < n)
                contents[size_t(s)] = -1, freed[size_t(s)] = 1;
        }
    for (int32_t p : list) {
        int32_t s = -1;
        const auto freeFreed = [&](int32_t k) {
            return k >= 0 && k < n && freed[size_t(k)] && contents[size_t(k)] < 0;
        };
        for (int32_t d = 0; d < n && s < 0; ++d)
            s = freeFreed(j - d - 1) ? j - d - 1 : freeFreed(j + d) ? j + d : -1;
        for (int32_t k = j; k < n && s < 0; ++k)
            if (contents[size_t(k)] < 0) s = k;
        for (int32_t k = j - 1; k >= 0 && s < 0; --k)
            if (contents[size_t(k)] < 0) s = k;
        if (s < 0) {
            error = "the bank is full";
            return;
        }
        freed[size_t(s)] = 0;
        if (s < j) {
            for (int32_t k = s; k + 1 < j; ++k)
                contents[size_t(k)] = contents[size_t(k + 1)], placed[size_t(k)] = placed[size_t(k + 1)];
            contents[size_t(j - 1)] = p, placed[size_t(j - 1)] = 1;
        } else {
            for (int32_t k = s; k > j; --k)
                contents[size_t(k)] = contents[size_t(k - 1)], placed[size_t(k)] = placed[size_t(k - 1)];
            contents[size_t(j)] = p, placed[size_t(j)] = 1;
            ++j;
        }
    }
    std::vector<BankTransfer> plan;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t p = contents[size_t(k)];
        if (p < 0) continue;
        const PresetRec& rec = data.presets[size_t(p)];
        BankTransfer t;
        t.preset = p;
        t.source = rec.path;
        t.placed = placed[size_t(k)] != 0;
        t.rename = rec.program < 0 && !data.banks[size_t(rec.bank)].readOnly && (!t.placed || move);
        if (t.rename && rec.bank == bank && rec.slot == k) continue;
        const std::string name = cleanFileName(rec.name.empty() ? data.displayName(p) : rec.name);
        t.target = b.folder + "/" + b.layout->slotFileName(k, name) + presetExtension;
        plan.push_back(std::move(t));
    }
    if (plan.empty()) return;
    movedPaths.clear();
    // With a writer the files move on its thread, the same way, after the
    // writes before them; the lists show them in their slots at once.
    std::vector<SlotStep> steps;
    for (size_t i = 0; i < plan.size() && metadataWriter != nullptr; ++i) {
        BankTransfer& t = plan[i];
        const PresetRec& rec = data.presets[size_t(t.preset)];
        std::vector<uint8_t> content;
        if (!(t.rename ? readPresetBytes(rec.path, content) : presetContent(t.preset, content))) {
            error = "could not read " + rec.path;
            t.target.clear();
            continue;
        }
        const std::string temp =
            b.folder + "/" + std::string(kMoveTempPrefix) + std::to_string(i) + presetExtension;
        steps.push_back({rec.path, temp, t.target, t.rename,
                         std::make_shared<const std::vector<uint8_t>>(std::move(content)), false});
        if (t.rename) movedPaths.emplace_back(rec.path, t.target);
        carryMeta(t.target, rec.meta, false);
        if (t.rename) data.presets[size_t(t.preset)].meta = PresetMeta();
    }
    if (!steps.empty()) queueSlotPlacing(b.folder, b.id, std::move(steps));
    // Every file that gets a new name steps aside first, so that no rename
    // meets a file that is still to leave.
    for (size_t t = 0; t < plan.size() && metadataWriter == nullptr; ++t) {
        if (!plan[t].rename) continue;
        const std::string temp =
            b.folder + "/" + std::string(kMoveTempPrefix) + std::to_string(t) + presetExtension;
        if (moveWithoutReplacing(plan[t].source, temp)) plan[t].source = temp;
    }
    for (BankTransfer& t : plan) {
        if (metadataWriter != nullptr) break;
        const PresetRec& rec = data.presets[size_t(t.preset)];
        bool ok;
        std::string why;
        if (t.rename) {
            ok = moveFileCreatingFolders(t.source, t.target, &why);
        } else {
            std::vector<uint8_t> content;
            why = "the preset cannot be read";
            ok = presetContent(t.preset, content) &&
                 writeFileInTree(t.target, content.data(), content.size(), &why);
        }
        if (ok) {
            if (t.rename) movedPaths.emplace_back(rec.path, t.target);
            carryMeta(t.target, rec.meta, false);
            if (t.rename) data.presets[size_t(t.preset)].meta = PresetMeta();
            continue;
        }
        error = "could not write " + t.target + ": " + why;
        t.target.clear();
        // A file left under its temporary name goes back where it was, or
        // to a free name beside its old one.
        if (t.rename && t.source != rec.path && !moveWithoutReplacing(t.source, rec.path))
            moveWithoutReplacing(t.source,
                                 freePresetPath(folderOf(rec.path), baseNameOf(fileNameOf(rec.path))));
    }
    std::vector<std::string> newPaths;
    for (int32_t p : list) {
        std::string path = data.presets[size_t(p)].path;
        for (const BankTransfer& t : plan)
            if (t.preset == p && t.placed) path = t.target;
        newPaths.push_back(path);
    }
    refresh();
    for (const std::string& path : newPaths)
        if (!path.empty()) out.push_back(findUserPreset(path));
}

void PresetLibrary::arrangePresets(std::vector<int32_t>& out, const std::vector<int32_t>& list, int32_t bank,
                                   int32_t position, bool move, std::string& error) {
    out.clear();
    if (!checkWritableBank(bank, error)) return;
    const std::string id = data.banks[size_t(bank)].id;
    std::vector<std::string> rows;
    for (int32_t p : data.banks[size_t(bank)].presets) rows.push_back(data.presets[size_t(p)].path);
    const size_t pos = size_t(std::clamp<int64_t>(position, 0, int64_t(rows.size())));
    std::vector<std::string> block;
    std::vector<int32_t> incoming;
    for (int32_t p : list) {
        if (p < 0 || size_t(p) >= data.presets.size()) continue;
        if (move && data.presets[size_t(p)].bank == bank)
            block.push_back(data.presets[size_t(p)].path);
        else
            incoming.push_back(p);
    }
    const std::set<std::string> local(block.begin(), block.end());
    std::string anchor;
    for (size_t r = pos; r < rows.size() && anchor.empty(); ++r)
        if (local.count(rows[r]) == 0) anchor = rows[r];
    if (!incoming.empty()) {
        std::vector<int32_t> arrived;
        transferPresets(arrived, incoming, nullptr, bank, -1, move, false, error);
        for (int32_t p : arrived)
            if (p >= 0) block.push_back(data.presets[size_t(p)].path);
    }
    bank = data.bankIndexById(id);
    if (bank < 0 || block.empty()) return;
    const std::set<std::string> inBlock(block.begin(), block.end());
    std::vector<std::string> order;
    bool inserted = false;
    for (int32_t p : data.banks[size_t(bank)].presets) {
        const std::string& path = data.presets[size_t(p)].path;
        if (inBlock.count(path) != 0) continue;
        if (!inserted && !anchor.empty() && path == anchor) {
            order.insert(order.end(), block.begin(), block.end());
            inserted = true;
        }
        order.push_back(path);
    }
    if (!inserted) order.insert(order.end(), block.begin(), block.end());
    for (size_t k = 0; k < order.size(); ++k) {
        const int32_t p = findUserPreset(order[k]);
        if (p < 0) continue;
        data.presets[size_t(p)].meta.fields["order"] = std::to_string(k);
        data.buildSearchText(p);
    }
    saveMetadata();
    data.rebuildBankLists();
    for (const std::string& path : block) out.push_back(findUserPreset(path));
    if (onChanged) onChanged();
}

void PresetLibrary::copyBankPresets(int32_t from, int32_t to, std::string& error, bool replace) {
    if (from < 0 || to < 0 || size_t(from) >= data.banks.size()) return;
    const BankRec& source = data.banks[size_t(from)];
    const std::vector<int32_t> list = source.presets;
    std::vector<int32_t> slots(list.size(), -1);
    const bool sameSlots = data.hasSlots(from) && data.hasSlots(to) &&
                           source.layout->slotCount == data.banks[size_t(to)].layout->slotCount;
    if (sameSlots)
        for (size_t i = 0; i < list.size(); ++i) slots[i] = data.presets[size_t(list[i])].slot;
    std::vector<int32_t> out;
    transferPresets(out, list, &slots, to, -1, false, replace, error);
}

int32_t PresetLibrary::duplicateBank(int32_t bank, std::string& error) {
    if (bank < 0 || size_t(bank) >= data.banks.size()) {
        error = "no bank";
        return -1;
    }
    const BankRec source = data.banks[size_t(bank)];
    int32_t parent = source.parent;
    if (source.readOnly || parent < 0 || parent == userBankIndex() || data.banks[size_t(parent)].readOnly)
        parent = -1;
    const std::string name = source.programBank ? factoryBankName + " " + source.name : source.name + " copy";
    const int32_t made = createBank(parent, name, error);
    if (made < 0) return -1;
    const std::string folder = data.banks[size_t(made)].folder;
    copyBankPresets(data.bankIndexById(source.id), made, error, false);
    return bankIndexByFolder(folder);
}

} // namespace qva
