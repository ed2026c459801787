#pragma once
// The tests' view of the notes the editor sends: a runtime prepared for
// small blocks, and the note events of its next block as the recording
// processor of audio/instrument/tests/test_processor.h saw them.
#include <vector>

#include "audio/instrument/tests/test_processor.h"
#include "audio/plugin_runtime.h"

namespace qv::test {

struct Note {
    uint8_t type, note;
    float value;
    bool operator==(const Note& o) const { return type == o.type && note == o.note && value == o.value; }
};

inline void prepareSmallBlocks(qva::PluginRuntime& rt) {
    qva::StreamSetup s;
    s.sampleRate = 48000.0;
    s.maxBlock = 64;
    s.mainOutputs = 2;
    rt.prepareStream(s);
}

// Processes one block and answers the note events the processor got.
inline std::vector<Note> nextBlockNotes(qva::PluginRuntime& rt) {
    std::vector<float> l(16), r(16);
    float* outs[2] = {l.data(), r.data()};
    rt.process(nullptr, outs, 16, {}, nullptr, 0, nullptr, 0);
    std::vector<Note> out;
    for (const qva::EventRecord& e : testing_runtime::recorder().lastEvents)
        if (e.type <= qva::kEventNoteOff) out.push_back({e.type, e.data, e.value});
    return out;
}

} // namespace qv::test
