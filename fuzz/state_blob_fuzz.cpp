// Feeds arbitrary bytes to PluginRuntime::readState. A rejected blob must
// leave the state exactly as it was; an accepted one must leave every value
// inside its row's range and write back a blob that reads to the same state.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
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

// The plug-in's editor data: a record that decodes is in range and encodes
// to the bytes it came from.
void checkEditorSize(const uint8_t* data, size_t size) {
    qva::PluginRuntime::EditorSizeRecord r;
    if (!qva::PluginRuntime::decodeEditorSize(data, size, r)) return;
    if (r.width < 1 || r.width > 32767 || r.height < 1 || r.height > 32767 ||
        !(r.scale >= 0.5f && r.scale <= 8.0f))
        fail("an editor size out of range");
    uint8_t again[qva::PluginRuntime::kEditorSizeRecordBytes];
    qva::PluginRuntime::encodeEditorSize(r, again);
    if (std::memcmp(again, data, sizeof again) != 0) fail("an editor size does not encode to its bytes");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkEditorSize(data, size);
    qva::PluginRuntime& rt = runtime();
    const std::vector<uint8_t> before = snapshot(rt);
    if (before.empty()) fail("state not writable");
    std::vector<uint8_t> extraBefore;
    rt.takeExtraData(extraBefore);

    // Reading a blob's values alone changes nothing.
    std::vector<float> peeked;
    const bool peekedOk = rt.stateValues(data, size, peeked);
    if (snapshot(rt) != before) fail("reading the values alone changed the state");

    if (!rt.readState(data, size)) {
        std::vector<uint8_t> extraAfter;
        rt.takeExtraData(extraAfter);
        if (snapshot(rt) != before || extraAfter != extraBefore) fail("a rejected blob changed the state");
        return 0;
    }
    const qva::ParameterTable& table = rt.parameters();
    if (!peekedOk || peeked.size() != table.count()) fail("a blob that reads gave no values");
    for (uint32_t i = 0; i < table.count(); ++i) {
        const float v = table.plain(i);
        if (std::memcmp(&v, &peeked[i], sizeof v) != 0) fail("the values read alone differ from the state");
        if (!(v >= table.row(i).minimum && v <= table.row(i).maximum)) fail("a value outside its range");
    }
    const float gain = rt.outputGainDb();
    if (!(gain >= qva::PluginRuntime::kMinOutputGainDb && gain <= qva::PluginRuntime::kMaxOutputGainDb))
        fail("an output gain outside its limits");
    for (uint32_t i = 0; i < table.count(); ++i)
        if (rt.controllerOf(i) > 127) fail("a controller outside 0..127");
    std::vector<uint8_t> extra, extraAgain;
    rt.takeExtraData(extra);
    checkEditorSize(extra.data(), extra.size());
    const std::vector<uint8_t> written = snapshot(rt);
    if (written.empty() || !rt.readState(written.data(), written.size()))
        fail("the written state does not read back");
    rt.takeExtraData(extraAgain);
    if (extraAgain != extra) fail("the editor data did not survive a save");
    if (snapshot(rt) != written) fail("reading the written state changed it");
    return 0;
}
