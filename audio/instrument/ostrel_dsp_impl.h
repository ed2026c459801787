#pragma once
// The private state of the instrument's processor, shared by the node bodies.

#include <atomic>
#include <cstdint>
#include <vector>

#include "audio/instrument/amplifier_circuit.h"
#include "audio/instrument/envelope_circuit.h"
#include "audio/instrument/filter_circuit.h"
#include "audio/instrument/halfband_decimator.h"
#include "audio/instrument/keys_node.h"
#include "audio/instrument/lfo_node.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/instrument/param_smoother.h"
#include "audio/instrument/processing_graph.h"
#include "audio/instrument/tone_generator.h"

namespace ostrel {

constexpr int kStepped = 43;

// Gate delay of the keys node: 3 ms of internal-rate samples, rounded.
inline uint32_t gateDelayFor(double internalRate) {
    return static_cast<uint32_t>(internalRate * 0.003 + 0.5);
}

struct SilenceDetector {
    double threshold = 1.5848931924611136e-05; // 10^-4.8
    uint64_t holdLength = 240000;
    uint64_t silentRun = 0;
    bool silent = false;
};

struct OstrelDSP::Impl {
    Impl();

    void resizeBuffers(uint32_t maxBlock);
    void resetCircuits();
    void setCircuitRates();
    // Settles the circuits at the internal rate into held (prepare only: it
    // may wait for another thread's settling and take a second to run).
    void settleCircuits();
    // Copies the settled circuits of the internal rate and the maximum block
    // from the process-wide
    // store into held, waiting while another thread settles them; false
    // when this processor is to settle them.
    bool takeSettled();
    // False when stopped before the simulated second ends.
    bool runWarmUp();
    // The circuits := held at the internal rate, the smoother at rest on the
    // defaults. Copies only: no lock, no allocation, no simulation.
    void installSettled();
    void resetSequence();
    void updateFilterLimits();
    void buildGraph();
    void setFactor(int factor);

    ParamSignal param(int p) const { return smoother.signal(p); }

    EnvelopeCircuit envelope;
    FilterCircuit filter;
    AmplifierCircuit amplifier;
    // The circuits as the warm-up left them at the internal rate of the last
    // prepare (rate 0 before one): what every reset starts from, at the
    // internal rate then in force.
    struct HeldCircuits {
        double rate = 0.0;
        EnvelopeCircuit envelope;
        FilterCircuit filter;
        AmplifierCircuit amplifier;
    } held;
    ParamSmoother smoother;
    ProcessingGraph graph;
    SilenceDetector silence;
    KeysNode keys;
    LfoNode lfo;
    OscillatorBank bank;

    double cutoffLow = 1e9;
    double cutoffHigh = 2e9;

    double baseRate = 48000.0;
    int32_t factor = 1;
    double internalRate = 48000.0;
    uint32_t maxBlock = 0;
    uint32_t keysFactor = 1;

    HalfbandDecimator decimator;
    int32_t stepped[kStepped];
    double powerFade = 1.0;

    const qva::BlockContext* context = nullptr;
    uint32_t blockLength = 0;
    uint64_t nonFiniteBlocks = 0;
    OstrelDSP::FailedSamples failed;
    // Reuse the settled circuits of an earlier warm-up at the same rate.
    bool useSettledCache = true;
    // Set by the thread that settles ahead of the host: stops its warm-up.
    const std::atomic<bool>* stopWarmUp = nullptr;

    // Per-sample signals at internal-rate indices, 4 x the maximum block.
    std::vector<int32_t> note;
    std::vector<double> gate, lfoOut, ensembleA, ensembleB;
    std::vector<double> tone[4];
    std::vector<double> audio;
    std::vector<double> loudnessEnv, filterEnv, ampControl;
    std::vector<double> cutoffVoltage, cutoffConductance;
    std::vector<double> busConductance;
    bool busVaries = false;
    std::vector<double> loudAttack, loudDecay, loudLevelV, loudLevelG;
    std::vector<double> filtAttack, filtDecay, filtLevelV, filtLevelG;
    std::vector<double> sharpness;
};

// Node bodies over internal-rate samples start .. start + count - 1.
void keysNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count);
void lfoNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count);
void toneNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count);
void busNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count);
void envNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count);
void vcfNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count);
void vcaNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count);

} // namespace ostrel
