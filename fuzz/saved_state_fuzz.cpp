// The standalone program's start-up state: any bytes as state.qva, read
// the way the program's start reads it. A state it takes must be one the
// runtime can write again within the state limit and read back, reported
// only for values it clamped; a state it refuses must be kept aside whole,
// byte for byte, and reported.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"
#include "standalone/saved_state.h"

namespace {

namespace fs = std::filesystem;

void fail(const char* what) {
    std::fprintf(stderr, "saved state fuzz: %s\n", what);
    std::abort();
}

struct World {
    std::string folder;
    qva::PluginRuntime runtime, again;

    World() {
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/kmo-saved-state-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) fail("no temporary folder");
        folder = pattern;
        jx::VirtualFileSystem files = jx::virtualFileSystem();
        if (files.state()->mounts.empty()) files.mount(new jx::PlatformFileSystem("./"), QVID("platform"));
        if (!runtime.initialize(ostrel::pluginEntryPoints()) ||
            !again.initialize(ostrel::pluginEntryPoints()))
            fail("no runtime");
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    static World& world() {
        static World w;
        return w;
    }
};

std::vector<uint8_t> stateOf(qva::PluginRuntime& rt) {
    std::vector<uint8_t> blob(rt.stateSize());
    blob.resize(rt.writeState(blob.data(), blob.size()));
    return blob;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = World::world();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(w.folder, ec)) fs::remove(e.path(), ec);
    const std::string path = w.folder + "/state.qva";
    const std::vector<uint8_t> bytes(data, data + size);
    if (size > 0 && !qva::writeFileCreatingFolders(path, bytes.data(), bytes.size())) fail("cannot write");
    const ostrel::SavedState saved = ostrel::restoreSavedState(w.runtime, path);
    switch (saved.result) {
    case ostrel::SavedStateResult::None:
        if (size > 0) fail("a file with bytes was neither taken nor kept aside");
        break;
    case ostrel::SavedStateResult::Restored: {
        // What the start took, the exit writes, and the next start takes.
        const std::vector<uint8_t> written = stateOf(w.runtime);
        if (written.empty()) fail("a state that was taken cannot be written");
        if (written.size() > qva::PluginRuntime::kMaxStateBytes) fail("the written state is over the limit");
        if (!w.again.readState(written.data(), written.size())) fail("the written state does not read back");
        if (stateOf(w.again) != written) fail("the state read back differs");
        // Taken with values clamped: the line says so, naming the file.
        if (!saved.report.empty() && (saved.report.find(" out of range ") == std::string::npos ||
                                      saved.report.find(path) == std::string::npos))
            fail("a taken state was reported without values out of range");
        break;
    }
    case ostrel::SavedStateResult::KeptAside: {
        std::vector<uint8_t> kept;
        if (!qva::readFileToVector(saved.keptAs, kept) || kept != bytes) fail("the kept copy differs");
        if (saved.report.find(saved.keptAs) == std::string::npos) fail("the report names no kept copy");
        break;
    }
    case ostrel::SavedStateResult::Refused:
        fail("a writable folder could not keep the state aside");
    }
    return 0;
}
