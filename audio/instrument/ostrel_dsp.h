#pragma once
// The instrument's audio processor (what the plug-in runtime runs), its
// entry points, and the settler that simulates the circuits' warm-up ahead
// of the first prepare at a sample rate.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "audio/plugin_descriptor.h"
#include "audio/processor.h"

namespace ostrel {

// The instrument's audio processor: three divider voices, LFO, resistor
// mixer, envelope, ladder filter and amplifier, run through the processing
// graph at 1, 2 or 4 times the base rate, then decimated, faded by the Power
// switch, scaled by the volume and written to both output channels.
class OstrelDSP final : public qva::Processor {
public:
    struct Impl;

    OstrelDSP();
    ~OstrelDSP() override;

    void prepare(const qva::StreamSetup& setup) override;
    void reset() override;
    void process(qva::BlockContext& context) override;
    float tailSeconds() const override { return 12.0f; }

    // The note the keys node gates after the last block, -1 with the gate
    // closed. The audio thread writes it at the end of each block; the
    // editor reads it once a frame.
    int32_t soundingNote() const { return soundingNote_.load(std::memory_order_relaxed); }
    // Blocks processed since the processor was made, counted after each
    // block's sounding note is written: once it has grown by two since an
    // event entered the runtime's input ring, a block that took the event
    // has ended (the one running at the time may have read the ring first).
    uint64_t processedBlocks() const { return processedBlocks_.load(std::memory_order_acquire); }
    // Blocks silenced because a non-finite sample reached the output stage.
    uint64_t nonFiniteBlocks() const;
    // Samples of processed blocks (not the warm-up) whose every solve attempt
    // failed, per circuit, since the processor was made.
    struct FailedSamples {
        uint64_t envelope = 0;
        uint64_t filter = 0;
        uint64_t amplifier = 0;
    };
    FailedSamples failedSamples() const;

    const Impl& impl() const { return *impl_; }

private:
    friend class CircuitSettler;
    std::unique_ptr<Impl> impl_;
    std::atomic<int32_t> soundingNote_{-1};
    std::atomic<uint64_t> processedBlocks_{0};
};

// Settles the circuits for streams of one sample rate on a thread of its own,
// so that the first prepare at that rate copies them, or waits only for what
// is left, instead of simulating their warm-up second itself. The output of
// a processor does not change by a sample. The destructor stops a settling
// still running and joins the thread; a later prepare then settles in place.
// `done` tells, without waiting, that the thread's settling has ended: a
// prepare at its rate from then on copies what settled.
class CircuitSettler {
public:
    // The settling thread's name (in a profiler, `top -H` and
    // /proc/PID/task/*/comm).
    static constexpr const char* kCircuitSettlerThreadName = "circuit settle";

    // For streams of that rate and maximum block (0: 4096) prepared by a
    // processor at its first oversampling factor.
    CircuitSettler(double sampleRate, uint32_t maxBlock);
    ~CircuitSettler();
    CircuitSettler(const CircuitSettler&) = delete;
    CircuitSettler& operator=(const CircuitSettler&) = delete;

    bool done() const { return done_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The processor factory of the instrument's entry points.
qva::Processor* createOstrelDSP();
// The instrument's entry functions: its descriptor and processor factory.
const qva::PluginEntryPoints& pluginEntryPoints();

} // namespace ostrel
