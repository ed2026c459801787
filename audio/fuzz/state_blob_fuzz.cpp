// Feeds arbitrary bytes to PluginRuntime::readState. A rejected blob must
// leave the state exactly as it was; an accepted one must leave every value
// inside its row's range and write back a blob that reads to the same state.
//
// Built with clang this is a libFuzzer target. Otherwise main() replays the
// files and folders named on the command line.

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/instrument_parameters.h"
#include "audio/plugin_runtime.h"

namespace {

class PlainProcessor final : public qva::Processor {
public:
    void prepare(const qva::StreamSetup&) override {}
    void process(qva::BlockContext&) override {}
};

qva::Processor* createPlain() {
    return new PlainProcessor;
}

std::vector<uint8_t> snapshot(qva::PluginRuntime& rt) {
    std::vector<uint8_t> blob(rt.stateSize());
    blob.resize(rt.writeState(blob.data(), blob.size()));
    return blob;
}

void fail(const char* what) {
    std::fprintf(stderr, "state blob fuzz: %s\n", what);
    std::abort();
}

qva::PluginRuntime& runtime() {
    static qva::PluginRuntime* rt = [] {
        auto* r = new qva::PluginRuntime;
        if (!r->initialize({&ostrel::pluginDescriptor, &createPlain})) fail("initialize");
        return r;
    }();
    return *rt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qva::PluginRuntime& rt = runtime();
    const std::vector<uint8_t> before = snapshot(rt);
    if (before.empty()) fail("state not writable");
    std::vector<uint8_t> extraBefore;
    rt.takeExtraData(extraBefore);

    if (!rt.readState(data, size)) {
        std::vector<uint8_t> extraAfter;
        rt.takeExtraData(extraAfter);
        if (snapshot(rt) != before || extraAfter != extraBefore) fail("a rejected blob changed the state");
        return 0;
    }
    const qva::ParameterTable& table = rt.parameters();
    for (uint32_t i = 0; i < table.count(); ++i) {
        const float v = table.plain(i);
        if (!(v >= table.row(i).minimum && v <= table.row(i).maximum)) fail("a value outside its range");
    }
    const float gain = rt.outputGainDb();
    if (!(gain >= qva::PluginRuntime::kMinOutputGainDb && gain <= qva::PluginRuntime::kMaxOutputGainDb))
        fail("an output gain outside its limits");
    for (uint32_t i = 0; i < table.count(); ++i)
        if (rt.controllerOf(i) > 127) fail("a controller outside 0..127");
    std::vector<uint8_t> extra, extraAgain;
    rt.takeExtraData(extra);
    const std::vector<uint8_t> written = snapshot(rt);
    if (written.empty() || !rt.readState(written.data(), written.size()))
        fail("the written state does not read back");
    rt.takeExtraData(extraAgain);
    if (extraAgain != extra) fail("the editor data did not survive a save");
    if (snapshot(rt) != written) fail("reading the written state changed it");
    return 0;
}

#ifndef KMO_LIBFUZZER
namespace {

int replayFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    // Every prefix too: truncation is the commonest damage.
    for (size_t n = 0; n < bytes.size(); ++n) LLVMFuzzerTestOneInput(bytes.data(), n);
    // And a fixed series of overwritten bytes, so every build runs the same damage.
    uint32_t seed = 0x9E3779B9u ^ static_cast<uint32_t>(bytes.size());
    for (int k = 0; k < 512 && !bytes.empty(); ++k) {
        std::vector<uint8_t> damaged = bytes;
        for (int flips = 0; flips <= k % 3; ++flips) {
            seed = seed * 1664525u + 1013904223u;
            damaged[(seed >> 8) % damaged.size()] = static_cast<uint8_t>(seed >> 24);
        }
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
    return 0;
}

int replay(const std::string& path, int& files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "no such corpus entry: %s\n", path.c_str());
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        ++files;
        return replayFile(path);
    }
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return 1;
    int failures = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        failures += replay(path + "/" + e->d_name, files);
    }
    closedir(dir);
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    int failures = 0, files = 0;
    for (int i = 1; i < argc; ++i) failures += replay(argv[i], files);
    std::printf("replayed %d corpus files\n", files);
    return failures == 0 && files > 0 ? 0 : 1;
}
#endif
