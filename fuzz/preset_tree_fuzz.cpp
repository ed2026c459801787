// Builds a small preset folder from the input (folders, preset files of
// given sizes, other files, links to files and folders inside and outside
// the folder, dangling links; the preset folder itself may be a link) and
// scans it with the preset library and the preset menu's list. Both must
// list the files that a walk of the tree finds, no bank or preset may lie
// behind a link inside the folder, a bank delete must remove all it can,
// and a replace and a bank delete must leave everything outside the preset
// folder (and outside the deleted bank) as it was.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"
#include "presets/preset_bank.h"
#include "presets/preset_library.h"

namespace {

namespace fs = std::filesystem;

void fail(const char* what, const std::string& path = std::string()) {
    std::fprintf(stderr, "preset tree fuzz: %s %s\n", what, path.c_str());
    std::abort();
}

struct World {
    std::string base; // holds config/ (with the preset folder) and outside/
    std::string root;
    qva::PluginRuntime runtime;

    World() {
        // A folder in memory where there is one: every write is synced,
        // which on a disk would cost most of the run.
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/kmo-preset-tree-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) fail("no temporary folder");
        base = pattern;
        setenv("HOME", base.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        jx::VirtualFileSystem files = jx::virtualFileSystem();
        if (files.state()->mounts.empty()) files.mount(new jx::PlatformFileSystem("./"), QVID("platform"));
        if (!runtime.initialize(ostrel::pluginEntryPoints())) fail("no runtime");
        root = qva::userPresetFolder(runtime.descriptor()->name);
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    static World& world() {
        static World w;
        return w;
    }
};

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
};

// A name of 1 to 10 bytes from a small alphabet; never "." or "..".
std::string nameFrom(Input& in) {
    static const char kAlphabet[] = "abAB01 .-_()Z9";
    const size_t length = in.next() % 10 + 1;
    std::string name;
    for (size_t i = 0; i < length; ++i) name.push_back(kAlphabet[in.next() % (sizeof kAlphabet - 1)]);
    if (name == "." || name == "..") name = "x" + name;
    return name;
}

// Every entry under a folder, links not followed: path to kind and bytes;
// the entries under the skipped folders are left out.
std::map<std::string, std::string> snapshot(const std::string& folder,
                                            const std::vector<std::string>& skip = {}) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec))) return out;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        bool skipped = false;
        for (const std::string& k : skip) skipped = skipped || path == k || path.rfind(k + "/", 0) == 0;
        if (skipped) continue;
        const fs::file_status st = it->symlink_status(ec);
        std::string value;
        if (fs::is_symlink(st)) {
            value = "link:" + fs::read_symlink(it->path(), ec).string();
        } else if (fs::is_regular_file(st)) {
            std::ifstream f(path, std::ios::binary);
            value = "file:" + std::string(std::istreambuf_iterator<char>(f), {});
        } else {
            value = "folder";
        }
        out[path] = value;
    }
    return out;
}

void makeFile(const std::string& path, size_t size, uint8_t fill) {
    std::ofstream(path, std::ios::binary) << std::string(size, char(fill));
}

// The tree the input describes; answers the folders made, the root first.
std::vector<std::string> buildTree(Input& in, World& w) {
    std::error_code ec;
    fs::remove_all(w.base + "/config", ec);
    fs::remove_all(w.base + "/outside", ec);
    const std::string outside = w.base + "/outside";
    fs::create_directories(outside + "/Folder/Inner", ec);
    makeFile(outside + "/File.ostrelpreset", 40, 'o');
    makeFile(outside + "/Folder/Inner/Deep.ostrelpreset", 20, 'd');
    if (in.next() & 1) {
        fs::create_directories(w.base + "/config/real", ec);
        fs::create_directories(fs::path(w.root).parent_path(), ec);
        fs::create_directory_symlink(w.base + "/config/real", w.root, ec);
    } else {
        fs::create_directories(w.root, ec);
    }
    std::vector<std::string> folders{w.root};
    for (int op = 0; op < 40 && !in.done(); ++op) {
        const uint8_t kind = in.next() % 8;
        const std::string parent = folders[in.next() % folders.size()];
        const std::string path =
            parent + "/" + nameFrom(in) + ((kind == 1 || kind >= 3) ? ".ostrelpreset" : "");
        switch (kind) {
        case 0:
            if (fs::create_directory(path, ec)) folders.push_back(path);
            break;
        case 1:
        case 2:
            makeFile(path, size_t(in.next()) * 3, in.next());
            break;
        case 3:
            fs::create_symlink(outside + "/File.ostrelpreset", path, ec);
            break;
        case 4:
            fs::create_directory_symlink(outside + "/Folder", path, ec);
            break;
        case 5:
            fs::create_symlink(w.base + "/nowhere", path, ec);
            break;
        default: // a link back into the tree: to the root or a folder made
            fs::create_directory_symlink(folders[in.next() % folders.size()], path, ec);
            break;
        }
    }
    return folders;
}

// No component between the preset folder and the path is a link.
void checkInside(const std::string& root, const std::string& path, const char* what) {
    if (path == root) return;
    if (path.rfind(root + "/", 0) != 0) fail(what, path);
    std::error_code ec;
    for (fs::path p = path; p.string().size() > root.size(); p = p.parent_path())
        if (fs::is_symlink(fs::symlink_status(p, ec)) && p.string() != path) fail(what, path);
}

// The preset files a scan must find, walked here on its own: real folders
// (no links) up to six levels below the preset folder, hidden folders
// left out, files (or links to files) with the preset extension.
void expectedPresets(const std::string& folder, int depth, std::set<std::string>& out) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string path = it->path().string();
        const std::string name = it->path().filename().string();
        if (fs::is_directory(it->symlink_status(ec))) {
            if (name[0] != '.' && depth < 6) expectedPresets(path, depth + 1, out);
        } else if (name.size() >= 13 && name.compare(name.size() - 13, 13, ".ostrelpreset") == 0 &&
                   fs::is_regular_file(fs::status(path, ec))) {
            out.insert(path);
        }
    }
}

// A folder below which (links not followed) a folder's name begins with
// ".": a bank delete leaves such folders, and their parents, in place.
bool holdsHiddenFolder(const std::string& folder) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (fs::is_directory(it->symlink_status(ec)) && it->path().filename().string()[0] == '.') return true;
    return false;
}

// A folder under the bank's that the library does not show as a bank
// (deeper than its scan, say): the library refuses to delete what it never
// showed.
bool holdsUnshownFolder(const std::string& folder, const qva::PresetLibrary& lib) {
    std::set<std::string> shown;
    for (const qva::BankRec& b : lib.data.banks) shown.insert(b.folder);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (fs::is_directory(it->symlink_status(ec)) && shown.count(it->path().string()) == 0) return true;
    return false;
}

void checkScan(World& w, qva::PresetLibrary& lib) {
    std::error_code ec;
    std::set<std::string> libraryPaths;
    for (const qva::BankRec& b : lib.data.banks) {
        if (b.folder.empty()) continue;
        checkInside(w.root, b.folder, "a bank behind a link:");
        if (b.folder != w.root && !fs::is_directory(fs::symlink_status(b.folder, ec)))
            fail("a bank that is no folder:", b.folder);
    }
    for (const qva::PresetRec& p : lib.data.presets) {
        if (p.program >= 0) continue;
        checkInside(w.root, p.path, "a preset behind a link:");
        if (!fs::is_regular_file(fs::status(p.path, ec))) fail("a preset that is no file:", p.path);
        if (!libraryPaths.insert(p.path).second) fail("a preset listed twice:", p.path);
    }
    std::set<std::string> expected;
    expectedPresets(w.root, 0, expected);
    if (expected != libraryPaths) fail("the library did not list the preset files of the tree");
    qva::PresetBank menu;
    menu.presetExtension = lib.presetExtension;
    menu.maxFolderDepth = lib.maxFolderDepth;
    menu.runtime = &w.runtime;
    menu.scanUserPresets();
    const std::set<std::string> menuPaths(menu.userPresetPaths.begin(), menu.userPresetPaths.end());
    if (menuPaths != libraryPaths) fail("the preset menu and the library list different files");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = World::world();
    Input in{data, size};
    buildTree(in, w);
    qva::PresetLibrary lib;
    qva::configureLibrary(lib);
    lib.runtime = &w.runtime;
    lib.rescan();
    checkScan(w, lib);
    const std::string outside = w.base + "/outside";
    const auto outsideBefore = snapshot(outside);

    // A replace of one of the user presets by the running state.
    std::vector<int32_t> users;
    for (size_t i = 0; i < lib.data.presets.size(); ++i)
        if (lib.data.presets[i].program < 0) users.push_back(int32_t(i));
    if (!users.empty()) {
        const qva::PresetRec p = lib.data.presets[size_t(users[in.next() % users.size()])];
        std::string error;
        lib.savePreset(p.bank, -1, p.name, true, error);
        if (snapshot(outside) != outsideBefore) fail("a replace changed a file outside:", p.path);
        checkScan(w, lib);
    }

    // A delete of one of the banks with a folder below the preset folder.
    std::vector<int32_t> banks;
    for (size_t i = 0; i < lib.data.banks.size(); ++i)
        if (!lib.data.banks[i].folder.empty() && lib.data.banks[i].folder != w.root)
            banks.push_back(int32_t(i));
    if (!banks.empty()) {
        const std::string folder = lib.data.banks[size_t(banks[in.next() % banks.size()])].folder;
        std::error_code ec;
        // The bank's folder by the path the library knows and, under a linked
        // preset folder, by the path of the real folder.
        const std::vector<std::string> bank{folder, fs::weakly_canonical(folder, ec).string()};
        const auto before = snapshot(w.base, bank);
        const bool deletable = !holdsHiddenFolder(folder) && !holdsUnshownFolder(folder, lib);
        std::string error;
        const bool deleted = lib.deleteBank(lib.bankIndexByFolder(folder), error);
        if (deleted && fs::exists(fs::symlink_status(folder, ec))) fail("a deleted bank stayed:", folder);
        if (deletable && !deleted) fail("a bank delete left entries it could remove:", folder);
        // Only the bank's own entries went; the metadata file and the lock
        // file its writes take may change.
        auto after = snapshot(w.base, bank);
        auto kept = before;
        const auto metadata = [](const std::string& path) {
            const fs::path name = fs::path(path).filename();
            return name == ".library" || name == ".library.lock";
        };
        for (auto* m : {&after, &kept})
            for (auto it = m->begin(); it != m->end();)
                it = metadata(it->first) ? m->erase(it) : std::next(it);
        if (after != kept) fail("a bank delete changed something outside the bank:", folder);
        checkScan(w, lib);
    }
    return 0;
}
