/*
 * Keeps the factory programs and the user's preset files as one list numbered by row, and loads a
 * row into the plugin runtime. Rows below factoryCount() are programs. The rows after them index
 * three parallel vectors of paths, names and groups, so these must keep the same length and order.
 * The vectors are filled either by walking the folders on disk or, in resumable steps, from the
 * library's records; both ways end in the same sorting and naming code. A load changes the current
 * row only once it has succeeded.
 */
#include "presets/preset_bank.h"

#include <algorithm>
#include <utility>

#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "base/disposal.h"
#include "base/logger.h"
#include "base/process_services.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"

namespace qva {

std::string PresetBank::presetFolder() const {
    if (runtime == nullptr || runtime->descriptor() == nullptr) return {};
    return userPresetFolder(runtime->descriptor()->name);
}

// The offset between menu rows and the user vectors. The callback, when set, takes precedence over
// the descriptor's count.
uint32_t PresetBank::factoryCount() const {
    if (runtime == nullptr) return 0;
    if (programCount) return programCount();
    return runtime->descriptor() != nullptr ? runtime->descriptor()->programCount : 0;
}

int32_t PresetBank::presetCount() const {
    if (runtime == nullptr) return 0;
    return static_cast<int32_t>(factoryCount() + userPresetPaths.size());
}

std::string PresetBank::presetGroup(int32_t row) const {
    const auto programs = static_cast<int32_t>(factoryCount());
    if (row >= 0 && row < programs) return programGroup ? programGroup(uint32_t(row)) : std::string();
    if (row >= programs && size_t(row - programs) < userPresetGroups.size())
        return userPresetGroups[size_t(row - programs)];
    // Reached for negative rows and for rows past the end of the list.
    return "User";
}

// The lists made again in place: the scan's names take the memory the
// ones before it leave.
void PresetBank::scanUserPresets() {
    // A build in parts still under way is dropped, or its result would later replace the lists
    // read here.
    building_.reset();
    StripLists lists;
    lists.paths = std::move(userPresetPaths);
    lists.names = std::move(userPresetNames);
    lists.groups = std::move(userPresetGroups);
    lists.paths.clear();
    lists.names.clear();
    lists.groups.clear();
    scanInto(lists);
    userPresetPaths = std::move(lists.paths);
    userPresetNames = std::move(lists.names);
    userPresetGroups = std::move(lists.groups);
}

void PresetBank::scanInto(StripLists& out) {
    if (runtime == nullptr) return;
    const std::string root = presetFolder();
    // Sub-folders come before the root's own files, so the "User" group ends the list.
    // beginListBuild queues its banks in the same order.
    if (maxFolderDepth > 0)
        for (const std::string& sub : listSubfolders(root, true)) walkFolder(sub, fileNameOf(sub), 1, out);
    addFolderPresets(root, "User", out, true);
}

// The lists before are freed on the disposal thread: they are the
// library's size.
void PresetBank::takeLists(StripLists&& lists) {
    jx::disposeElsewhere(std::exchange(userPresetPaths, std::move(lists.paths)));
    jx::disposeElsewhere(std::exchange(userPresetNames, std::move(lists.names)));
    jx::disposeElsewhere(std::exchange(userPresetGroups, std::move(lists.groups)));
}

namespace {

// The banks below a bank (or the top ones) in the order the folders list.
std::vector<int32_t> subBanks(const LibraryData& data, int32_t parent, const std::string& root) {
    std::vector<int32_t> out = data.folderBanksBelow(parent, root);
    std::sort(out.begin(), out.end(), [&](int32_t a, int32_t b) {
        return data.banks[size_t(a)].folder < data.banks[size_t(b)].folder;
    });
    return out;
}

} // namespace

// Only plans the build: it queues the banks with their labels, and stepListBuild takes the
// records. Every check comes before the first change to build, so after false the caller can still
// scan the disk into build.lists.
bool PresetBank::beginListBuild(ListBuild& build) const {
    if (library == nullptr || runtime == nullptr || library->rootFolder() != presetFolder() ||
        library->maxFolderDepth != maxFolderDepth || library->presetExtension != presetExtension)
        return false;
    const LibraryData& data = library->data;
    const int32_t user = library->userBankIndex();
    // stepListBuild takes a record's name as its file's base name, which holds only where no bank
    // has slots.
    for (size_t b = 0; b < data.banks.size(); ++b)
        if (data.hasSlots(int32_t(b))) return false;
    if (user < 0) return false;
    // As the folders are walked: a bank's presets, then its sub-banks'.
    const std::function<void(int32_t, const std::string&)> walk = [&](int32_t bank,
                                                                      const std::string& label) {
        // A bank "Bass" with a sub-bank "Sub" gives the labels "Bass" and "Bass/Sub". The walk
        // needs no depth check, as the library's maxFolderDepth had to equal this one above.
        build.banks.emplace_back(bank, label);
        for (int32_t sub : subBanks(data, bank, std::string()))
            walk(sub, label + "/" + fileNameOf(data.banks[size_t(sub)].folder));
    };
    if (maxFolderDepth > 0)
        for (int32_t top : subBanks(data, -1, data.banks[size_t(user)].folder))
            walk(top, fileNameOf(data.banks[size_t(top)].folder));
    build.banks.emplace_back(user, "User");
    // These counts are compared again before a later step. The bank and record positions kept in
    // build mean something only while the library is unchanged.
    build.scan = library->scanCount;
    build.upkeeps = library->upkeepCount();
    build.records = data.presets.size();
    StripLists& out = build.lists;
    out.paths.reserve(data.presets.size());
    out.names.reserve(data.presets.size());
    out.groups.reserve(data.presets.size());
    return true;
}

bool PresetBank::builtFromLibraryAsIs(const ListBuild& build) const {
    return library != nullptr && library->scanCount == build.scan &&
           library->upkeepCount() == build.upkeeps && library->data.presets.size() == build.records;
}

// A record's name is its file's base name (no bank has slots).
bool PresetBank::stepListBuild(ListBuild& build, size_t most) const {
    // Goes on from build.bank and build.record, so the caller must first know that the library is
    // still as it was. With most = 8192 and a bank of 10000 records, the first call takes 8192 and
    // returns false; the second takes the other 1808, lists the bank and has 6384 left for the
    // banks after it.
    const LibraryData& data = library->data;
    for (size_t taken = 0; build.bank < build.banks.size();) {
        const auto& [bank, label] = build.banks[build.bank];
        const std::vector<int32_t>& list = data.banks[size_t(bank)].presets;
        if (build.record == 0) build.found.reserve(list.size());
        for (; build.record < list.size() && taken < most; ++build.record, ++taken) {
            const PresetRec& r = data.presets[size_t(list[build.record])];
            // Factory programs are rows of their own already. A skipped record still counts
            // towards most.
            if (r.program >= 0) continue;
            const int32_t key = recordSortKey ? recordSortKey(r) : presetSortKey ? presetSortKey(r.path) : 0;
            build.found.push_back({key, r.name, r.path});
        }
        // A bank is sorted as a whole, so nothing of it is listed until its last record is in
        // found.
        if (build.record < list.size()) return false;
        addListed(build.found, label, build.lists);
        jx::disposeElsewhere(std::exchange(build.found, {}));
        ++build.bank;
        build.record = 0;
    }
    return true;
}

void PresetBank::walkFolder(const std::string& folder, const std::string& label, int32_t depth,
                            StripLists& out) {
    addFolderPresets(folder, label, out);
    // The top sub-folders come in at depth 1. With maxFolderDepth 2 their own sub-folders are
    // listed too, at depth 2, and nothing deeper.
    if (depth < maxFolderDepth)
        for (const std::string& sub : listSubfolders(folder))
            walkFolder(sub, label + "/" + fileNameOf(sub), depth + 1, out);
}

void PresetBank::addFolderPresets(const std::string& folder, const std::string& label, StripLists& out,
                                  bool root) {
    // The same files as the library's scan: the preset folder may be a
    // link, no link inside it is followed.
    std::vector<std::string> found = listPresetFiles(folder, presetExtension, root);
    // A move's temporary files are not presets.
    found.erase(
        std::remove_if(found.begin(), found.end(),
                       [](const std::string& p) { return fileNameOf(p).rfind(kMoveTempPrefix, 0) == 0; }),
        found.end());
    addListed(found, label, out);
}

void PresetBank::addListed(std::vector<std::string>& found, const std::string& label, StripLists& out) const {
    std::vector<ListedPreset> keyed;
    keyed.reserve(found.size());
    for (std::string& p : found) {
        const int32_t key = presetSortKey ? presetSortKey(p) : 0;
        const std::string file = fileNameOf(p);
        // A file name no longer than the extension, such as ".preset" alone, is kept whole.
        std::string base = file.size() > presetExtension.size() ? baseNameOf(file) : file;
        keyed.push_back({key, std::move(base), std::move(p)});
    }
    addListed(keyed, label, out);
}

void PresetBank::addListed(std::vector<ListedPreset>& keyed, const std::string& label,
                           StripLists& out) const {
    using Keyed = ListedPreset;
    // By the names the menu shows, as the manager orders them: the
    // extension would put "Name (2)" before "Name". A list in that order
    // already (the library's) is not sorted again.
    const auto before = [](const Keyed& a, const Keyed& b) {
        // The key outranks the name. Entries equal in both keep the order they came in, as the
        // sort is stable.
        if (a.key != b.key) return a.key < b.key;
        return naturalLess(a.base, b.base);
    };
    if (!std::is_sorted(keyed.begin(), keyed.end(), before))
        std::stable_sort(keyed.begin(), keyed.end(), before);
    for (auto& [key, base, path] : keyed) {
        std::string group = label, name = base;
        if (splitPresetName) {
            splitPresetName(base, label, group, name);
        } else if (const size_t first = base.find(" - "); first != std::string::npos) {
            // "Bass - Warm - Deep Sub" becomes "Deep Sub" in the group "Bass/Warm", in place of
            // the folder's label. With a single " - " the label and the full name stay. The sort
            // above has already used the unsplit name.
            if (const size_t second = base.find(" - ", first + 3); second != std::string::npos) {
                group = base.substr(0, first) + "/" + base.substr(first + 3, second - first - 3);
                name = base.substr(second + 3);
            }
        }
        // Must run before the path is moved out below. The size before the push is the row the
        // entry is about to get, and only the first match counts.
        if (out.watchedAt < 0 && !out.watched.empty() && path == out.watched)
            out.watchedAt = int64_t(out.paths.size());
        out.paths.push_back(std::move(path));
        out.names.push_back(std::move(name));
        out.groups.push_back(std::move(group));
    }
}

bool PresetBank::selectPreset(int32_t row) {
    const int32_t n = presetCount();
    if (runtime == nullptr || n == 0) return false;
    // In C++ the remainder keeps the sign, hence the second step: with 10 rows, -1 gives -1, then
    // 9, and 10 gives 0. The strip's previous and next rely on this to wrap around.
    row = ((row % n) + n) % n;
    // Called before the load, so also for a row that then fails to load.
    if (onPresetChosen) onPresetChosen(row);
    const auto programs = static_cast<int32_t>(factoryCount());
    if (row < programs) {
        if (!runtime->selectProgram(row)) return false;
    } else if (!loadUserRow(row)) {
        return false;
    }
    // With loadedRow equal to the runtime's current program, syncWithRuntime sees no change and
    // does not handle this load again.
    currentRow = loadedRow = row;
    // A list being made follows the preset chosen meanwhile.
    if (building_) {
        // The build may already have passed the new path's row, so endResync is told to search the
        // finished list. For a factory row the path is empty, and endResync then leaves the
        // current program alone.
        currentUserPath(building_->lists.watched);
        building_->lists.findWatched = true;
    }
    // While this counts down, checkModified retakes the snapshot instead of comparing, so values
    // that settle just after the load do not mark the preset as modified.
    settleCountdown = settleFrames;
    takeSnapshot();
    // A preset chosen: the word on the host's state has had its time, in
    // every editor of the instance.
    if (!stateNotice.empty()) {
        stateNotice.clear();
        runtime->noteStateReading(std::string());
        // Read after the notice is cleared, so takeStateNotice does not take the clearing for
        // news.
        seenStateNotices = runtime->stateNoticeCount();
    }
    updateWell();
    if (onDisplayChanged) onDisplayChanged(row);
    return true;
}

// Reads the preset file into the runtime: why it did not load ("could not
// be read", or why the runtime refused its state), empty when it did.
std::string PresetBank::readPresetState(const std::string& path) {
    std::vector<uint8_t> blob;
    if (!readPresetBytes(path, blob)) return "could not be read";
    PluginRuntime::StateReading reading;
    if (runtime->readState(blob.data(), blob.size(), &reading)) return {};
    // A failure must give some text, because loadUserRow takes an empty string for success.
    return reading.refused.empty() ? "could not be read" : reading.refused;
}

bool PresetBank::loadUserRow(int32_t row) {
    const auto programs = static_cast<int32_t>(factoryCount());
    const uint32_t count = runtime->parameters().count();
    std::vector<float> noted;
    // Values are noted for all parameters, so that noted[i] lines up with parameter i when the
    // kept ones are put back.
    if (keepParameter)
        for (uint32_t i = 0; i < count; ++i) noted.push_back(runtime->parameters().plain(i));
    if (beforePresetLoad) beforePresetLoad();
    const size_t at = size_t(row - programs);
    loadError.clear();
    // A file larger than any state is refused unread.
    const int64_t size = at < userPresetPaths.size() ? presetFileSize(userPresetPaths[at]) : -1;
    if (size > int64_t(PluginRuntime::kMaxStateBytes))
        loadError = "is too large (" + std::to_string(size) + " bytes; a state holds at most " +
                    std::to_string(PluginRuntime::kMaxStateBytes >> 20) + " MiB)";
    else if (at < userPresetPaths.size())
        loadError = readPresetState(userPresetPaths[at]);
    if (at >= userPresetPaths.size() || !loadError.empty()) {
        // Logged before the rescan, which replaces the vector the path is read from.
        if (at < userPresetPaths.size())
            qv::threadLogger().log(jx::kLogWarning, "preset %s could not be loaded: it %s",
                                   userPresetPaths[at].c_str(), loadError.c_str());
        scanUserPresets();
        return false;
    }
    // Kept parameters are put back before afterPresetLoad runs, and only where the load changed
    // them.
    if (keepParameter)
        for (uint32_t i = 0; i < count; ++i)
            if (keepParameter(i) && runtime->parameters().plain(i) != noted[i])
                runtime->setParameter(i, noted[i]);
    if (afterPresetLoad) afterPresetLoad();
    runtime->setCurrentProgram(row);
    return true;
}

// Looks in the list first and rescans the disk once if the path is missing. A preset that is found
// but fails to load is not tried again.
bool PresetBank::selectPresetPath(const std::string& path) {
    settleList();
    for (int pass = 0; pass < 2; ++pass) {
        const auto it = std::find(userPresetPaths.begin(), userPresetPaths.end(), path);
        if (it != userPresetPaths.end()) {
            return selectPreset(static_cast<int32_t>(factoryCount() + size_t(it - userPresetPaths.begin())));
        }
        if (pass == 0) scanUserPresets();
    }
    return false;
}

// Two results in one: a factory row is returned with out empty, while a user preset returns -1
// with its path in out. With nothing valid loaded it is -1 and an empty path.
int32_t PresetBank::currentUserPath(std::string& out) const {
    out.clear();
    if (runtime == nullptr) return -1;
    const int32_t row = runtime->currentProgram();
    if (row < 0 || row >= presetCount()) return -1;
    const auto programs = static_cast<int32_t>(factoryCount());
    if (row < programs) return row;
    out = userPresetPaths[size_t(row - programs)];
    return -1;
}

void PresetBank::saveNewUserPreset() {
    if (runtime == nullptr) return;
    settleList();
    const std::string folder = presetFolder();
    std::string path;
    // Takes the lowest free number on disk: with "User 1" and "User 3" there, the new preset is
    // "User 2".
    for (int k = 1;; ++k) {
        path = folder + "/User " + std::to_string(k) + presetExtension;
        if (!pathTaken(path)) break;
    }
    if (!runtime->saveStateFile(path)) return;
    // The new file needs a row before it can be selected. Selecting it loads it back, making it
    // the current preset.
    scanUserPresets();
    selectPresetPath(path);
}

int32_t loadedLibraryPreset(const PresetBank& bank, const PresetLibrary& library) {
    std::string path;
    const int32_t program = bank.currentUserPath(path);
    // Programs are matched by number, user presets by path.
    if (program >= 0) {
        for (size_t i = 0; i < library.data.presets.size(); ++i)
            if (library.data.presets[i].program == program) return static_cast<int32_t>(i);
        return -1;
    }
    return path.empty() ? -1 : library.findUserPreset(path);
}

} // namespace qva
