/*
 * Renders the instrument's stereo output block by block. process reads the parameters, evaluates a
 * graph of nodes at the oversampled internal rate, then decimates, scales and fades the result and
 * watches for silence. The nodes talk through buffers in Impl, and the graph's edges set their
 * order. prepare must come first: it sizes the buffers, settles the circuits or copies them from a
 * store shared by the process, and ends in the reset sequence. reset later restarts the stream
 * from that held state without settling again.
 */
#include "audio/instrument/ostrel_dsp.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <list>
#include <mutex>

#include <pthread.h>

#include "audio/denormal_guard.h"
#include "audio/instrument/filter_node.h"
#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/mixing_bus.h"
#include "audio/instrument/ostrel_dsp_impl.h"

namespace ostrel {

namespace {

// Indexed by the clamped kOversample position: 0, 1 and 2 give factors 1, 2 and 4.
constexpr int kFactors[3] = {1, 2, 4};
// Marks a stepped parameter as not read yet. The next block's rounded value differs from it, which
// counts as a change; where a selector is clamped it reads as position 0.
constexpr int32_t kUnknownStep = -1000;
constexpr double kOutputScale = 2.044;

inline bool isStepped(const qva::ParameterRow& row) {
    return (row.flags & qva::kParamStepped) != 0;
}

// The warm-up settles the circuits from their initial records under the
// default parameters only, one second at the internal rate of the factor in
// force, in chunks of the maximum block and with denormals flushed as in
// every processed block, so its result depends on that rate and block
// alone: not on the calling thread or which processor settled first. It is
// computed once per rate and block in a process and then copied, which
// keeps prepare cheap in the host's setup path. An entry not yet ready is
// being settled by another thread: a prepare for it waits rather than
// settling the same second twice. A settling stopped unfinished removes its
// entry, and a waiter then settles in place. Resets never come here: they
// copy what their own processor holds.
struct SettledCircuits {
    double rate;
    uint32_t chunk;
    bool ready = false;
    EnvelopeCircuit envelope;
    FilterCircuit filter;
    AmplifierCircuit amplifier;
};

// The mutex guards entries and each entry's contents. One condition variable serves every key, so
// a woken waiter has to look up its own entry again.
struct SettledStore {
    std::mutex mutex;
    std::condition_variable changed;
    std::list<SettledCircuits> entries;

    // The caller must hold the mutex. Rates are compared exactly, and the same rate with another
    // chunk size is a separate entry.
    std::list<SettledCircuits>::iterator find(double rate, uint32_t chunk) {
        return std::find_if(entries.begin(), entries.end(), [rate, chunk](const SettledCircuits& c) {
            return c.rate == rate && c.chunk == chunk;
        });
    }
};

SettledStore& settledStore() {
    static SettledStore store;
    return store;
}

// Tuning constants of the tone node, in octaves.
constexpr double kMasterSpan = 0.10638297872340426;
constexpr double kVoiceSpan = 0.49999999999999994;
constexpr double kVibratoScale = 0.010638297872340425;
constexpr double kEnsembleDepth = 0.01425531914893617;

} // namespace

// ---------------------------------------------------------------------------
// Node bodies that drive the self-contained node classes.

void keysNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count) {
    const qva::BlockContext* ctx = s.context;
    s.keys.process(ctx ? ctx->events : nullptr, ctx ? ctx->eventCount : 0, s.blockLength, s.keysFactor, start,
                   count, s.gate.data(), s.note.data());
}

void lfoNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count) {
    s.lfo.process(s.param(kLfoRate), s.stepped[kLfoWave], s.internalRate, start, count, s.lfoOut.data(),
                  s.ensembleA.data(), s.ensembleB.data());
}

// Switches and selectors are read once for the range, while tuning, vibrato and ensemble are
// summed in octaves for each sample. keysNode and lfoNode must already have filled note, lfoOut
// and the ensemble buffers for this range.
void toneNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count) {
    ToneConfig cfg;
    const int regs[3] = {kReg1, kReg2, kReg3};
    const int waves[3] = {kWave1, kWave2, kWave3};
    const int vib[3] = {kVibrato1, kVibrato2, kVibrato3};
    const int tunes[3] = {kTune1, kTune2, kTune3};
    bool vibOn[3];
    for (int v = 0; v < 3; ++v) {
        // The clamps keep kUnknownStep and out-of-range values from reaching the bank.
        cfg.reg[v] = std::clamp(s.stepped[regs[v]], 0, 4);
        cfg.wave[v] = std::clamp(s.stepped[waves[v]], 0, 2);
        vibOn[v] = s.stepped[vib[v]] != 0;
    }
    cfg.unison = s.stepped[kUnison] != 0;
    cfg.mod1x3 = s.stepped[kMod1x3] != 0;
    const bool strings = s.stepped[kStrings] != 0;
    const ParamSignal tune = s.param(kTune);
    const ParamSignal depth = s.param(kVibratoDepth);
    const ParamSignal voiceTune[3] = {s.param(tunes[0]), s.param(tunes[1]), s.param(tunes[2])};
    for (uint32_t j = start; j < start + count; ++j) {
        // The pot's centre is zero detune and its ends are about 0.106 octave either way, or 1.28
        // semitones. The voice pots below work alike with half an octave each way.
        const double master = (tune.at(j) - 0.5) * 2.0 * kMasterSpan;
        // At full depth a square LFO of 1.0 gives 4.84 * kVibratoScale, about 0.0515 octave or 62
        // cents. The triangle, which peaks at 0.499, gives about half of that.
        const double vibrato = depth.at(j) * s.lfoOut[j] * 4.84;
        double pitch[3];
        for (int v = 0; v < 3; ++v) {
            pitch[v] = (voiceTune[v].at(j) - 0.5) * 2.0 * kVoiceSpan + master;
            if (vibOn[v]) pitch[v] += vibrato * kVibratoScale;
        }
        // Voices 2 and 3 follow triangles a third of a cycle apart, each swinging about 17 cents
        // either way, so they drift against each other and against voice 1, which stays put.
        if (strings) {
            pitch[1] += kEnsembleDepth * s.ensembleB[j];
            pitch[2] += kEnsembleDepth * s.ensembleA[j];
        }
        double out[4];
        s.bank.renderSample(s.note[j], cfg, pitch, out);
        for (int k = 0; k < 4; ++k) s.tone[k][j] = out[k];
    }
}

void busNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count) {
    const ParamSignal levels[4] = {s.param(kVoice1Level), s.param(kVoice2Level), s.param(kVoice3Level),
                                   s.param(kUnison16)};
    const bool on[3] = {s.stepped[kVoice1On] != 0, s.stepped[kVoice2On] != 0, s.stepped[kVoice3On] != 0};
    const double* tones[4] = {s.tone[0].data(), s.tone[1].data(), s.tone[2].data(), s.tone[3].data()};
    double lastG = 0.0;
    s.busVaries =
        MixingBus::process(levels, on, tones, start, count, s.audio.data(), s.busConductance.data(), lastG);
    // With levels at rest one conductance holds for the whole range and is handed to the filter as
    // a single number. Otherwise the values differ by sample and stay in the busConductance
    // buffer.
    if (!s.busVaries) s.filter.inputs().busConductance = lastG;
}

// ---------------------------------------------------------------------------
// Processor state.

OstrelDSP::Impl::Impl() {
    std::fill(std::begin(stepped), std::end(stepped), kUnknownStep);
    smoother.buildList(parameterTable(), static_cast<int>(kParameterCount));
    smoother.initialised = false;
    resetCircuits(); // circuit rates match the 48 kHz default until prepare
    buildGraph();
}

// An edge from one node to another means the second reads what the first writes, as tone reads
// note and lfoOut. A node that starts to read another buffer needs an edge from its writer, added
// before compile. The lambdas capture this, so the Impl must stay at its address.
void OstrelDSP::Impl::buildGraph() {
    const int32_t k = graph.addNode("keys", [this](uint32_t a, uint32_t n) { keysNode(*this, a, n); });
    const int32_t l = graph.addNode("lfo", [this](uint32_t a, uint32_t n) { lfoNode(*this, a, n); });
    const int32_t t = graph.addNode("tone", [this](uint32_t a, uint32_t n) { toneNode(*this, a, n); });
    const int32_t b = graph.addNode("bus", [this](uint32_t a, uint32_t n) { busNode(*this, a, n); });
    const int32_t e = graph.addNode("env", [this](uint32_t a, uint32_t n) { envNode(*this, a, n); });
    const int32_t f = graph.addNode("vcf", [this](uint32_t a, uint32_t n) { vcfNode(*this, a, n); });
    const int32_t v = graph.addNode("vca", [this](uint32_t a, uint32_t n) { vcaNode(*this, a, n); });
    graph.addEdge(k, t);
    graph.addEdge(l, t);
    graph.addEdge(t, b);
    graph.addEdge(k, e);
    graph.addEdge(b, f);
    graph.addEdge(k, f);
    graph.addEdge(l, f);
    graph.addEdge(e, f);
    graph.addEdge(f, v);
    graph.addEdge(e, v);
    graph.compile();
}

void OstrelDSP::Impl::resizeBuffers(uint32_t block) {
    maxBlock = block;
    // Four is the largest entry of kFactors, so a block of 512 gets 2048 samples and a change of
    // factor needs no new buffers. internalRate must be set before this call, because the
    // smoother's coefficients are derived from it below.
    const size_t n = static_cast<size_t>(block) * 4;
    note.assign(n, 60);
    for (std::vector<double>* b : {&gate,           &lfoOut,
                                   &ensembleA,      &ensembleB,
                                   &tone[0],        &tone[1],
                                   &tone[2],        &tone[3],
                                   &audio,          &loudnessEnv,
                                   &filterEnv,      &ampControl,
                                   &cutoffVoltage,  &cutoffConductance,
                                   &busConductance, &loudAttack,
                                   &loudDecay,      &loudLevelV,
                                   &loudLevelG,     &filtAttack,
                                   &filtDecay,      &filtLevelV,
                                   &filtLevelG,     &sharpness})
        b->resize(n, 0.0);
    smoother.updateCoefficients(internalRate, static_cast<uint32_t>(n));
}

void OstrelDSP::Impl::setCircuitRates() {
    envelope.setInternalRate(internalRate);
    filter.setInternalRate(internalRate);
    amplifier.setInternalRate(internalRate);
}

void OstrelDSP::Impl::resetCircuits() {
    envelope.reset();
    filter.reset();
    amplifier.reset();
    // Applied after the resets, so the circuits leave here at internalRate whatever their reset
    // did to the rate.
    setCircuitRates();
}

void OstrelDSP::Impl::updateFilterLimits() {
    cutoffLow = cutoffVoltageForFrequency(internalRate / 6.0);
    cutoffHigh = cutoffVoltageForFrequency(internalRate * 0.3);
    // Keeps the high limit strictly above the low one. The negated comparison is also true when
    // cutoffHigh is NaN.
    if (!(cutoffHigh > cutoffLow)) cutoffHigh = cutoffLow + 0.001;
}

// Fills held with settled circuits, either copied from the store or produced by a warm-up here.
// The live circuits must have been reset beforehand, since the warm-up starts from whatever state
// they are in.
void OstrelDSP::Impl::settleCircuits() {
    const qva::ParameterRow* rows = parameterTable();
    for (uint32_t p = 0; p < kParameterCount; ++p)
        if (isStepped(rows[p])) stepped[p] = static_cast<int32_t>(std::lroundf(rows[p].defaultValue));
    // Zero marks held as empty. If the function returns early with no buffers, installSettled sees
    // it and falls back to a plain reset.
    held.rate = 0.0;
    if (maxBlock == 0) return;
    if (useSettledCache && takeSettled()) return;
    // Runs without the store's lock, so prepares for other rates or blocks are not held up. When
    // the warm-up is stopped early, held still receives the state reached so far, but the store
    // does not.
    const bool finished = runWarmUp();
    held.envelope = envelope;
    held.filter = filter;
    held.amplifier = amplifier;
    held.rate = internalRate;
    if (!useSettledCache) return;
    SettledStore& store = settledStore();
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        // The entry is the one takeSettled added for this thread. Others only wait on it while it
        // is not ready, so it is still in the list.
        auto it = store.find(internalRate, maxBlock);
        if (finished) {
            it->envelope = envelope;
            it->filter = filter;
            it->amplifier = amplifier;
            it->ready = true;
        } else {
            store.entries.erase(it);
        }
    }
    store.changed.notify_all();
}

// Answers true once held has been filled from a ready entry. False means this thread has just
// claimed the key and must settle it, then publish or erase the entry and notify; otherwise the
// waiters would sleep on.
bool OstrelDSP::Impl::takeSettled() {
    SettledStore& store = settledStore();
    const uint32_t chunk = maxBlock;
    std::unique_lock<std::mutex> lock(store.mutex);
    for (;;) {
        // Looked up afresh after each wake: the entry may have become ready, may have been erased
        // by a stopped warm-up, or the wake may concern another key. If it was erased, this thread
        // claims it.
        auto it = store.find(internalRate, chunk);
        if (it == store.entries.end()) {
            // Ours to settle: later prepares at this rate wait for it.
            SettledCircuits& mine = store.entries.emplace_back();
            mine.rate = internalRate;
            mine.chunk = chunk;
            return false;
        }
        if (it->ready) {
            held.envelope = it->envelope;
            held.filter = it->filter;
            held.amplifier = it->amplifier;
            held.rate = internalRate;
            return true;
        }
        store.changed.wait(lock);
    }
}

// Evaluates the graph for one second of internal-rate samples with the default parameters, and
// answers whether it got to the end. At 48 kHz with chunks of 512 that is 93 full chunks and a
// last one of 384.
bool OstrelDSP::Impl::runWarmUp() {
    const qva::ParameterRow* rows = parameterTable();
    const qva::DenormalGuard flushed; // as in every processed block
    qva::BlockContext empty;
    context = &empty;
    // The chunks are counted in internal samples already, so event offsets and the smoother's
    // render below use a factor of 1. process sets the real factor again for each block.
    keysFactor = 1;
    const uint32_t chunk = maxBlock;
    const long total = std::lround(internalRate);
    long done = 0;
    while (done < total) {
        // Checked once per chunk. Relaxed order is enough because no other data is passed along
        // with the flag.
        if (stopWarmUp && stopWarmUp->load(std::memory_order_relaxed)) break;
        const uint32_t n = static_cast<uint32_t>(std::min<long>(chunk, total - done));
        for (int i = 0; i < smoother.listCount(); ++i) {
            const int p = smoother.listed(i);
            smoother.setTarget(p, static_cast<double>(rows[p].defaultValue));
        }
        smoother.settle();
        smoother.render(n, 1);
        blockLength = n;
        graph.evaluate(n);
        done += n;
    }
    // The context was a local object, so the pointer must not outlive this function.
    context = nullptr;
    return done >= total;
}

void OstrelDSP::Impl::installSettled() {
    if (held.rate > 0.0) {
        envelope = held.envelope;
        filter = held.filter;
        amplifier = held.amplifier;
        // The copied circuits carry the rate they settled at, while the factor may have changed
        // since. Settled at 48 kHz and now running at factor 4, they keep their state but go on at
        // 192 kHz.
        setCircuitRates();
    } else {
        resetCircuits();
    }
    const qva::ParameterRow* rows = parameterTable();
    for (int i = 0; i < smoother.listCount(); ++i) {
        const int p = smoother.listed(i);
        smoother.setTarget(p, static_cast<double>(rows[p].defaultValue));
    }
    smoother.initialised = false;
    smoother.settle();
}

// Returns everything that carries over between blocks to its starting point, with the circuits
// taken from held. The oversampling factor and the buffers stay as they are.
void OstrelDSP::Impl::resetSequence() {
    decimator.resetStages();
    keys.reset();
    lfo.reset();
    bank.reset();
    silence.silentRun = 0;
    silence.silent = false;
    installSettled();
    smoother.initialised = false;
    // Forces the next block to read every stepped parameter as changed, which also keeps that
    // block out of the silence shortcut.
    std::fill(std::begin(stepped), std::end(stepped), kUnknownStep);
    // The stream starts at full level with no fade-in. If the first block has the power off, it
    // fades down from here.
    powerFade = 1.0;
}

// internalRate has to be updated first, as the gate delay, circuits, bank, filter limits and
// smoother all take it from there. The circuits keep their state and get only a new rate, whereas
// the decimator's stages are cleared.
void OstrelDSP::Impl::setFactor(int f) {
    factor = f;
    internalRate = factor * baseRate;
    decimator.configure(factor);
    decimator.resetStages();
    keys.gateDelay = gateDelayFor(internalRate);
    setCircuitRates();
    bank.setRate(internalRate);
    updateFilterLimits();
    smoother.updateCoefficients(internalRate, maxBlock * 4);
}

// ---------------------------------------------------------------------------
// Processor.

OstrelDSP::OstrelDSP() : impl_(std::make_unique<Impl>()) {}

OstrelDSP::~OstrelDSP() = default;

uint64_t OstrelDSP::nonFiniteBlocks() const {
    return impl_->nonFiniteBlocks;
}

OstrelDSP::FailedSamples OstrelDSP::failedSamples() const {
    return impl_->failed;
}

// The circuits settle at the internal rate of the factor in force (the
// parameter is read by the next block, not here), and the reset sequence
// starts the stream from what settled.
void OstrelDSP::prepare(const qva::StreamSetup& setup) {
    Impl& s = *impl_;
    // A rate that is zero or negative falls back to 48 kHz, and a zero block size to 4096 below.
    s.baseRate = setup.sampleRate > 0.0 ? setup.sampleRate : 48000.0;
    s.internalRate = s.factor * s.baseRate;
    s.decimator.configure(s.factor);
    s.resizeBuffers(setup.maxBlock > 0 ? setup.maxBlock : 4096);
    // About 0.0000158, which is -96 dB relative to 1.0. Output must stay below it for the five
    // seconds that follow, 240000 frames at 48 kHz, before blocks are skipped.
    s.silence.threshold = std::pow(10.0, -4.8);
    s.silence.holdLength = static_cast<uint64_t>(std::ceil(5.0 * s.baseRate));
    s.keys.gateDelay = gateDelayFor(s.internalRate);
    s.bank.setRate(s.internalRate);
    s.updateFilterLimits();
    s.resetCircuits();
    s.keys.reset();
    s.lfo.reset();
    s.bank.reset();
    s.smoother.initialised = false;
    // Needs the resets above, so that the warm-up starts from the initial records. The warm-up
    // also advances the keys, LFO, bank and smoother, which is why resetSequence has to follow.
    s.settleCircuits();
    s.resetSequence();
    soundingNote_.store(-1, std::memory_order_relaxed);
}

// Prepares a temporary processor on a thread of its own. The processor is dropped when the thread
// ends; what can outlast it is the entry settleCircuits publishes in the shared store. The thread
// uses this object's members, so the object must stay in place until the join.
CircuitSettler::CircuitSettler(double sampleRate, uint32_t maxBlock) {
    thread_ = std::thread([this, sampleRate, maxBlock] {
        // Its own name, not that of the thread that started it (a profile
        // would show the settling as the UI thread's).
        pthread_setname_np(pthread_self(), kCircuitSettlerThreadName);
        OstrelDSP dsp;
        // Must be set before prepare, which is where the warm-up reads it.
        dsp.impl_->stopWarmUp = &stop_;
        qva::StreamSetup setup;
        setup.sampleRate = sampleRate;
        setup.maxBlock = maxBlock;
        dsp.prepare(setup);
        // The release store lets a thread that reads true with acquire order also see what prepare
        // wrote.
        done_.store(true, std::memory_order_release);
    });
}

CircuitSettler::~CircuitSettler() {
    // Set before the join so that a running warm-up ends at its next chunk instead of finishing
    // its second.
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
}

void OstrelDSP::reset() {
    impl_->resetSequence();
    soundingNote_.store(-1, std::memory_order_relaxed);
}

namespace {

void writeSilence(float* const* outputs, uint32_t frames) {
    if (!outputs) return;
    for (int c = 0; c < 2; ++c)
        if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.0f);
}

// Counts the block when it ends, whichever way it returns; only the audio
// thread writes the count.
class BlockCounter {
public:
    explicit BlockCounter(std::atomic<uint64_t>& count) : count_(count) {}
    // With a single writer, a plain load and store do the work of an atomic increment. The release
    // order makes the block's earlier writes, such as the sounding note, visible to a reader that
    // acquires the new count.
    ~BlockCounter() { count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    BlockCounter(const BlockCounter&) = delete;
    BlockCounter& operator=(const BlockCounter&) = delete;

private:
    std::atomic<uint64_t>& count_;
};

} // namespace

// Works in stages whose order matters: stepped parameters, factor, smoother, the power and silence
// shortcuts, the graph, output, then silence tracking. The two shortcuts return before the graph
// runs, so the nodes do not advance during those blocks.
void OstrelDSP::process(qva::BlockContext& ctx) {
    Impl& s = *impl_;
    const uint32_t frames = ctx.frames;
    if (frames == 0) return;
    // Placed after the empty-block return, so a call with zero frames is not counted.
    const BlockCounter counted(processedBlocks_);
    if (frames > s.maxBlock) s.resizeBuffers(frames);

    const qva::ParameterRow* rows = parameterTable();
    bool steppedChanged = false;
    if (ctx.values) {
        for (uint32_t p = 0; p < kParameterCount; ++p) {
            if (!isStepped(rows[p])) continue;
            const int32_t v = static_cast<int32_t>(std::lroundf(ctx.values[p]));
            if (v != s.stepped[p]) {
                s.stepped[p] = v;
                steppedChanged = true;
            }
        }
    }

    const int newFactor = kFactors[std::clamp(s.stepped[kOversample], 0, 2)];
    // Has to precede the smoother's render and the graph, because the factor decides how many
    // samples both produce for this block.
    if (newFactor != s.factor) s.setFactor(newFactor);

    s.smoother.beginBlock(ctx.smoothing, frames);
    s.smoother.render(frames, s.factor);

    float* const* outputs = ctx.outputs;
    const bool powerOn = s.stepped[kPower] != 0;
    if (!powerOn) {
        s.keys.releaseAll();
        // With the power off, blocks are still rendered until the fade reaches zero, so the sound
        // dies away rather than being cut. After that the output is plain silence.
        if (s.powerFade <= 0.0) {
            s.smoother.snap();
            writeSilence(outputs, frames);
            soundingNote_.store(-1, std::memory_order_relaxed);
            return;
        }
    }

    // An event, a changed switch or a moving pot ends the silent state and restarts its count, so
    // the block is rendered in full.
    if (ctx.eventCount > 0 || steppedChanged || s.smoother.anyActive()) {
        s.silence.silent = false;
        s.silence.silentRun = 0;
    } else if (s.silence.silent) {
        s.smoother.snap();
        writeSilence(outputs, frames);
        return;
    }

    s.context = &ctx;
    s.blockLength = frames;
    s.keysFactor = static_cast<uint32_t>(s.factor);
    // The engines' counters restart with every circuit reset; the block's
    // share is taken before the guard below may reset them.
    const uint64_t failedBefore[3] = {s.envelope.engine().stats.failedSamples,
                                      s.filter.engine().stats.failedSamples,
                                      s.amplifier.engine().stats.failedSamples};
    s.graph.evaluate(frames * static_cast<uint32_t>(s.factor));
    s.failed.envelope += s.envelope.engine().stats.failedSamples - failedBefore[0];
    s.failed.filter += s.filter.engine().stats.failedSamples - failedBefore[1];
    s.failed.amplifier += s.amplifier.engine().stats.failedSamples - failedBefore[2];

    // The power fade takes 5 ms counted in output frames: 240 steps at 48 kHz.
    const double fadeStep = 1.0 / (s.baseRate * 0.005);
    const ParamSignal volume = s.param(kVolume);
    float* left = outputs ? outputs[0] : nullptr;
    float* right = outputs ? outputs[1] : nullptr;
    const int f = s.factor;
    bool bad = false;
    for (uint32_t j = 0; j < frames; ++j) {
        s.powerFade = powerOn ? std::min(s.powerFade + fadeStep, 1.0) : std::max(s.powerFade - fadeStep, 0.0);
        // Each output frame consumes f internal samples; at factor 4, frame 3 starts at sample 12.
        // Volume is indexed the same way, at the frame's first internal sample.
        const double x =
            f == 1 ? s.audio[j] : s.decimator.decimate(s.audio.data() + static_cast<size_t>(f) * j);
        const double vol = volume.at(static_cast<uint32_t>(f) * j);
        double y = vol * x * s.powerFade / kOutputScale;
        if (!std::isfinite(y)) {
            y = 0.0;
            bad = true;
        }
        const float out = static_cast<float>(y);
        if (left) left[j] = out;
        if (right) right[j] = out;
    }
    // A non-finite value would live on in the circuits and the decimator and spoil later blocks,
    // so both are reset and the whole block is silenced. The circuits restart from their initial
    // records here, not from the settled ones in held.
    if (bad) {
        ++s.nonFiniteBlocks;
        writeSilence(outputs, frames);
        s.resetCircuits();
        s.decimator.resetStages();
    }

    // Follows the gate, not the keys: during the gate delay a held key still reports -1.
    soundingNote_.store(s.keys.gateOpen() ? s.keys.currentNote() : -1, std::memory_order_relaxed);

    if (s.keys.heldCount() > 0 || s.keys.gateOpen()) {
        s.silence.silentRun = 0;
    } else {
        // Finds how many frames at the block's end are quiet on every connected channel. With 512
        // frames and the last loud one at index 499, t is 12. The next fully quiet block adds 512
        // to make 524, while a loud sample starts the count over.
        uint32_t t = frames;
        for (float* ch : {left, right}) {
            if (!ch) continue;
            uint32_t trailing = frames;
            for (uint32_t i = frames; i-- > 0;) {
                if (std::fabs(ch[i]) >= s.silence.threshold) {
                    trailing = frames - i - 1;
                    break;
                }
            }
            t = std::min(t, trailing);
        }
        if (t < frames)
            s.silence.silentRun = t;
        else
            s.silence.silentRun += frames;
        // Takes effect from the next block, which may then skip rendering.
        if (s.silence.silentRun >= s.silence.holdLength) s.silence.silent = true;
    }
    // The context belongs to the caller and is not kept past the block.
    s.context = nullptr;
}

// Ownership of the new processor passes to the caller.
qva::Processor* createOstrelDSP() {
    return new OstrelDSP();
}

const qva::PluginEntryPoints& pluginEntryPoints() {
    static const qva::PluginEntryPoints entries{&pluginDescriptor, &createOstrelDSP};
    return entries;
}

} // namespace ostrel
