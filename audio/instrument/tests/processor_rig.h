#pragma once
// Drives OstrelDSP block by block without the plug-in runtime: plain values,
// smoothing records at rest unless a test moves them, and two output channels.

#include <cstring>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/instrument/ostrel_dsp_impl.h"
#include "audio/processor.h"

namespace ostrel::test {

struct Rig {
    // With reuseSettled false the processor runs its warm-up in place,
    // whatever earlier processors settled.
    explicit Rig(double rate = 48000.0, uint32_t block = 256, bool reuseSettled = true) : block(block) {
        const qva::ParameterRow* rows = parameterTable();
        for (uint32_t p = 0; p < kParameterCount; ++p) {
            values[p] = rows[p].defaultValue;
            smoothing[p].current = smoothing[p].target = values[p];
            smoothing[p].epsilon = (rows[p].maximum - rows[p].minimum) * 1e-6f;
            smoothing[p].rate =
                rows[p].smoothingMs > 0 ? 1.0f / (rows[p].smoothingMs * 0.001f * float(rate)) : 0.0f;
        }
        qva::StreamSetup setup;
        setup.sampleRate = rate;
        setup.maxBlock = block;
        setup.mainOutputs = 2;
        if (!reuseSettled) const_cast<OstrelDSP::Impl&>(dsp.impl()).useSettledCache = false;
        dsp.prepare(setup);
    }

    // Sets a parameter at once, as a program change does.
    void set(uint32_t p, float v) {
        values[p] = v;
        smoothing[p].current = smoothing[p].target = v;
    }
    // Sets a parameter as a host automation step: the smoother glides.
    void move(uint32_t p, float v) {
        values[p] = v;
        smoothing[p].target = v;
    }
    void applyProgram(const qva::FactoryProgram& prog) {
        for (uint32_t p = 0; p < kParameterCount; ++p) set(p, prog.values[p]);
    }

    void noteOn(uint32_t offset, uint8_t note, float velocity = 0.8f) {
        pending.push_back({offset, qva::kEventNoteOn, note, 0, 0, velocity});
    }
    void noteOff(uint32_t offset, uint8_t note) {
        pending.push_back({offset, qva::kEventNoteOff, note, 0, 0, 0.0f});
    }

    // Renders one block of n frames (block size when 0) into left/right and
    // appends it to the recordings.
    void run(uint32_t n = 0) {
        if (n == 0) n = block;
        left.assign(n, -7.0f);
        right.assign(n, -7.0f);
        float* outs[2] = {left.data(), right.data()};
        qva::BlockContext ctx;
        ctx.outputs = outs;
        ctx.frames = n;
        ctx.events = pending.data();
        ctx.eventCount = static_cast<uint32_t>(pending.size());
        ctx.values = values;
        ctx.smoothing = smoothing;
        ctx.parameterCount = kParameterCount;
        dsp.process(ctx);
        pending.clear();
        recorded.insert(recorded.end(), left.begin(), left.end());
    }
    // Renders whole blocks covering at least the given seconds.
    void runSeconds(double seconds, double rate = 48000.0) {
        const auto total = static_cast<uint64_t>(seconds * rate);
        for (uint64_t done = 0; done < total; done += block) run();
    }

    std::vector<double> recordedFrom(size_t start) const {
        return std::vector<double>(recorded.begin() + static_cast<long>(start), recorded.end());
    }

    OstrelDSP dsp;
    uint32_t block;
    float values[kParameterCount];
    qva::SmoothingRecord smoothing[kParameterCount];
    std::vector<qva::EventRecord> pending;
    std::vector<float> left, right;
    std::vector<float> recorded;
};

} // namespace ostrel::test
