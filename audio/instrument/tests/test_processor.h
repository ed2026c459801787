/*
 * Backs runtime tests with a plug-in whose processor keeps no data of its own. Its callbacks read
 * from and write to one shared Recorder, so a test sets the behaviour fields first, drives the
 * runtime, then reads what arrived. The entry points pair this processor with either the
 * instrument's descriptor or an editable copy. Recorder and copy outlive a test, so resetRecorder
 * has to run before the next one.
 */
#pragma once
// A small processor of the tests' own that records what the runtime hands it.

#include <xmmintrin.h>

#include <cstring>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/plugin_runtime.h"
#include "audio/processor.h"

namespace testing_runtime {

struct Recorder {
    int prepares = 0;
    int processes = 0;
    int resets = 0;
    int stateLoads = 0;
    int stateReads = 0;
    void* nativeContext = nullptr;
    int nativeCalls = 0;
    std::vector<std::pair<uint32_t, float>> changes;
    std::vector<qva::EventRecord> lastEvents;
    std::vector<std::vector<qva::EventRecord>> blocks;
    std::vector<uint8_t> lastMidiInput; // status bytes of the MIDI input list
    uint32_t lastFrames = 0;
    std::vector<qva::SmoothingRecord> smoothing;
    // MXCSR as read inside the last process call, which shows the floating-point mode in force
    // there.
    unsigned csrInside = 0;
    // Behaviour.
    float outputValue = 0.25f;
    bool reportSilent = false;
    bool acceptState = true;
    std::vector<uint8_t> section;       // what writeState writes
    std::vector<uint8_t> readSection;   // what readState was given
    uint32_t overwrite = 0;             // extra bytes written beyond the announced size
    std::vector<qva::EventRecord> emit; // output events to append
};

inline Recorder& recorder() {
    static Recorder r;
    return r;
}

class TestProcessor final : public qva::Processor {
public:
    void prepare(const qva::StreamSetup&) override { ++recorder().prepares; }
    void reset() override { ++recorder().resets; }
    void setNativeContext(void* context) override {
        recorder().nativeContext = context;
        ++recorder().nativeCalls;
    }
    void parameterChanged(uint32_t index, float plain) override {
        recorder().changes.emplace_back(index, plain);
    }
    void process(qva::BlockContext& c) override {
        Recorder& r = recorder();
        ++r.processes;
        r.csrInside = _mm_getcsr();
        r.lastFrames = c.frames;
        // The arrays are copied, so a test can read them after the block has ended.
        r.smoothing.assign(c.smoothing, c.smoothing + c.parameterCount);
        r.lastEvents.assign(c.events, c.events + c.eventCount);
        // Grows by one entry per process call, while lastEvents keeps just the newest block.
        r.blocks.push_back(r.lastEvents);
        r.lastMidiInput.clear();
        if (c.midiInput != nullptr)
            for (uint32_t i = 0; i < c.midiInputCount; ++i)
                r.lastMidiInput.push_back(c.midiInput->packets[i].bytes[0]);
        for (uint32_t ch = 0; c.outputs != nullptr && ch < 2; ++ch)
            if (c.outputs[ch] != nullptr)
                for (uint32_t j = 0; j < c.frames; ++j) c.outputs[ch][j] = r.outputValue;
        // The list is not consumed: the same events go out again in each block, and those beyond
        // the capacity are dropped.
        for (const qva::EventRecord& e : r.emit)
            if (c.outputEvents != nullptr && c.outputEventCount < c.outputEventCapacity)
                c.outputEvents[c.outputEventCount++] = e;
        // Independent of the samples written above, so a test can claim silence over a non-zero
        // output.
        c.silentOutput = r.reportSilent ? 1 : 0;
    }
    uint64_t stateSize() override { return recorder().section.size(); }
    uint64_t writeState(uint8_t* buffer, uint64_t capacity) override {
        const std::vector<uint8_t>& s = recorder().section;
        // With a 10-byte section and overwrite 4 this is 14, while stateSize still announces 10.
        // If 14 exceeds the capacity, nothing is written and the needed size is returned.
        const uint64_t n = s.size() + recorder().overwrite;
        if (n > capacity) return n;
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!s.empty()) std::memcpy(buffer, s.data(), s.size());
        std::memset(buffer + s.size(), 0xEE, recorder().overwrite);
        return n;
    }
    bool readState(const uint8_t* bytes, uint32_t size, uint32_t) override {
        ++recorder().stateReads;
        // Stored before the verdict, so a refused section can be inspected too.
        recorder().readSection.assign(bytes, bytes + size);
        return recorder().acceptState;
    }
    void stateLoaded() override { ++recorder().stateLoads; }
};

inline qva::Processor* createTestProcessor() {
    return new TestProcessor;
}

// A descriptor the tests may change; it starts as the instrument's.
inline qva::PluginDescriptor& testDescriptor() {
    static qva::PluginDescriptor d = ostrel::pluginDescriptor();
    return d;
}
// Adds const to fit the entry point's signature; it refers to the live copy, so later edits show
// through it.
inline const qva::PluginDescriptor& testDescriptorFn() {
    return testDescriptor();
}

inline qva::PluginEntryPoints instrumentWithTestProcessor() {
    return {&ostrel::pluginDescriptor, &createTestProcessor};
}
inline qva::PluginEntryPoints testEntryPoints() {
    return {&testDescriptorFn, &createTestProcessor};
}

// Assigns into the existing objects, so references already taken from recorder() stay valid.
inline void resetRecorder() {
    recorder() = Recorder{};
    testDescriptor() = ostrel::pluginDescriptor();
}

} // namespace testing_runtime
