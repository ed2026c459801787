// A host's stream handed to setState: its behaviour (seekable or not, with
// a length or not, short reads, a failing read) and its bytes come from the
// input. A refused state must leave the instrument's sound as it was; an
// accepted one must write back out with that sound.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vst3/tests/mini_host.h"

namespace {

mini_host::Instance& instance() {
    static mini_host::Instance* i = [] {
        auto* created = new mini_host::Instance;
        if (!created->start(256, 48000.0)) std::abort();
        return created;
    }();
    return *i;
}

// The sound the instrument holds (the host's saves give a state it
// refused back until the sound changes).
std::vector<uint8_t> sound() {
    qva::PluginRuntime& runtime = instance().runtime();
    std::vector<uint8_t> b(runtime.stateSize());
    b.resize(runtime.writeState(b.data(), b.size()));
    return b;
}

std::vector<uint8_t> saved() {
    mini_host::MemoryStream s;
    if (instance().component()->getState(&s) != vst3::kResultOk) std::abort();
    return s.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    mini_host::MemoryStream stream(std::vector<uint8_t>(data + 3, data + size));
    stream.noSeek = mode & 1;
    stream.noLength = mode & 2;
    stream.maxRead = (mode & 4) ? 1 + data[1] * 16 : 0;
    stream.failAt = (mode & 8) ? int64_t(data[2]) * 8 : -1;
    stream.pos = (mode & 16) ? stream.bytes.size() / 2 : 0;
    const std::vector<uint8_t> before = sound();
    const vst3::tresult r = instance().component()->setState(&stream);
    if (r != vst3::kResultOk && sound() != before) std::abort();
    // What a save gives back reads as a state, or is the refused one.
    const std::vector<uint8_t> out = saved();
    if (r == vst3::kResultOk && !qva::PluginRuntime::sameSound(out, sound())) std::abort();
    return 0;
}
