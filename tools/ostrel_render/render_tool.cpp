// One offline render of the instrument, its WAV file and its closing lines.

#include "tools/ostrel_render/render_tool.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "base/platform_file_system.h"

namespace ostrel_render {

// A note's event at its frame of the render.
struct TimedEvent {
    uint64_t frame;
    // The record's own offset stays 0 here; playBlock fills it in once it knows which block the
    // event falls in.
    qva::EventRecord record;
};

namespace {

// Counts the CPU time of the calling thread alone, so waiting does not add to it. Only the
// difference between two readings on the same thread means anything.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Turns each note into an on and an off at absolute frames, sorted by time because playBlock walks
// the list once and never goes back. At 48000 Hz a note at 0.005 s lasting 0.06 s gives frames 240
// and 3120.
std::vector<TimedEvent> noteEvents(const Options& o) {
    std::vector<TimedEvent> events;
    for (const NoteSpec& n : o.notes) {
        const uint64_t on = static_cast<uint64_t>(std::llround(n.start * o.rate));
        const uint64_t off = static_cast<uint64_t>(std::llround((n.start + n.length) * o.rate));
        const auto note = static_cast<uint8_t>(n.note);
        events.push_back({on, {0, qva::kEventNoteOn, note, 0, 0, n.velocity}});
        // A length that rounds to no frames still gets one: the off falls at least a frame after
        // its on, so the sort can't put it first.
        events.push_back({std::max(off, on + 1), {0, qva::kEventNoteOff, note, 0, 0, 0.0f}});
    }
    // The sort is stable, so events on the same frame keep the order in which the notes were
    // listed.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
    return events;
}

// Low byte first whatever the host's byte order, as WAV requires: 0x0102 becomes 02 01.
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

constexpr uint32_t kFrameBytes = 8; // two 32-bit float samples
// Serves twice: as the largest size a 32-bit field can hold, and as the mark RF64 leaves in such a
// field when the real size is in ds64.
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;
// A RIFF file's chunk sizes, WAVE to data, before the samples.
constexpr uint64_t kRiffOverhead = 4 + (8 + 18) + (8 + 4) + 8;
constexpr uint64_t kDs64Chunk = 8 + 28;

// Frames played and written per piece of the file: 512 KiB of samples.
constexpr uint32_t kPieceFrames = 65536;

// The WAV's bytes as the file writer asks for them: the header, then the
// render's samples, interleaved, one piece at a time.
class WavSource final : public jx::ByteSource {
public:
    // The header states the full length before any sample is played, so the render must come in
    // with nothing played yet. It is held by reference and must outlive this source.
    WavSource(Render& render, uint32_t rate)
        : render_(render), header_(wavHeader(render.totalFrames(), rate)) {}

    // Returns 1 with a piece, 0 at the end and -1 with an error. The piece points into this
    // object's buffers, and the next piece of samples overwrites the last.
    int next(const uint8_t*& data, size_t& size, jx::ImmutableString& error) override {
        if (!headerGiven_) {
            headerGiven_ = true;
            data = header_.data();
            size = header_.size();
            return 1;
        }
        left_.resize(kPieceFrames);
        right_.resize(kPieceFrames);
        const uint32_t n = render_.next(left_.data(), right_.data(), kPieceFrames);
        // No frames means either the end or a failure. The count of frames done tells them apart,
        // so a render that stops early is not taken for the full length the header states.
        if (n == 0) {
            if (render_.framesDone() == render_.totalFrames()) return 0;
            error = jx::ImmutableString("the render stopped short");
            return -1;
        }
        bytes_.clear();
        bytes_.reserve(size_t(n) * kFrameBytes);
        for (uint32_t i = 0; i < n; ++i) {
            for (float s : {left_[i], right_[i]}) {
                uint32_t bits;
                std::memcpy(&bits, &s, 4);
                put32(bytes_, bits);
            }
        }
        data = bytes_.data();
        size = bytes_.size();
        return 1;
    }

private:
    Render& render_;
    std::vector<uint8_t> header_;
    bool headerGiven_ = false;
    std::vector<float> left_, right_;
    std::vector<uint8_t> bytes_;
};

// Full scale is 1.0, so 0.5 reads "-6.0 dBFS". Zero needs its own branch because its logarithm is
// not finite.
std::string decibels(double level) {
    char text[32];
    if (level > 0.0)
        std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(level));
    else
        std::snprintf(text, sizeof text, "-inf dBFS");
    return text;
}

} // namespace

std::vector<uint8_t> wavHeader(uint64_t frames, uint32_t rate) {
    const uint64_t dataBytes = frames * kFrameBytes;
    // The size is 50 bytes plus 8 per frame: 536870905 frames give 4294967290 and stay RIFF, one
    // more gives 4294967298 and needs RF64. The sum is even, so a RIFF size never equals the odd
    // marker value.
    const bool large = kRiffOverhead + dataBytes > kUnknownSize;
    std::vector<uint8_t> b;
    putTag(b, large ? "RF64" : "RIFF");
    put32(b, large ? kUnknownSize : static_cast<uint32_t>(kRiffOverhead + dataBytes));
    putTag(b, "WAVE");
    if (large) {
        // ds64 must be the first chunk after WAVE, so that a reader has the real sizes before it
        // meets a field holding the marker.
        putTag(b, "ds64");
        put32(b, 28);
        put64(b, kRiffOverhead + kDs64Chunk + dataBytes); // the RF64 chunk's size
        put64(b, dataBytes);
        put64(b, frames);
        put32(b, 0); // no table of other chunks' sizes
    }
    putTag(b, "fmt ");
    // 16 bytes of format fields plus the 2-byte length of an extension, written as 0 below.
    put32(b, 18);
    put16(b, 3); // IEEE float
    put16(b, 2);
    put32(b, rate);
    put32(b, rate * kFrameBytes);
    put16(b, kFrameBytes);
    put16(b, 32);
    put16(b, 0);
    putTag(b, "fact");
    put32(b, 4);
    put32(b, large ? kUnknownSize : static_cast<uint32_t>(frames));
    putTag(b, "data");
    // The samples fill a multiple of 8 bytes, so the chunk never needs the padding byte RIFF asks
    // for after an odd size.
    put32(b, large ? kUnknownSize : static_cast<uint32_t>(dataBytes));
    return b;
}

struct Render::Engine {
    qva::PluginRuntime runtime;
    std::vector<TimedEvent> events;
    size_t nextEvent = 0;
    std::vector<qva::EventRecord> blockEvents;
    qva::TransportInfo transport;
    bool initialised = false;
    // The last block played and how much of it was handed out.
    std::vector<float> left, right;
    // handed never passes played. When they are equal the block is used up, which is also the
    // starting state, so the first call to next plays a block.
    uint32_t played = 0, handed = 0;
    uint64_t blockEnd = 0; // the frame after it
};

// If the runtime doesn't start, the constructor leaves early with total_ at 0, and next then hands
// out nothing. Callers tell this from an empty render by initialised().
Render::Render(const Options& o) : engine_(std::make_unique<Engine>()), options_(o) {
    qva::PluginRuntime& runtime = engine_->runtime;
    if (!runtime.initialize(ostrel::pluginEntryPoints())) return;
    engine_->initialised = counted_.initialised = true;
    runtime.setHostEditReader(false);
    // The program goes in before the single settings, so that a setting given beside it has the
    // last word on its parameter. A negative number applies no program.
    if (o.program >= 0) runtime.applyProgram(static_cast<uint32_t>(o.program), false);
    for (const Setting& s : o.settings) runtime.setParameterFromHost(s.index, s.value);

    qva::StreamSetup setup;
    setup.sampleRate = o.rate;
    setup.maxBlock = o.block;
    setup.mainOutputs = 2;
    runtime.prepareStream(setup);
    // Rounded rather than cut off, so that a product landing just under a whole number doesn't
    // lose a frame.
    total_ = static_cast<uint64_t>(std::llround(o.seconds * o.rate));
    engine_->events = noteEvents(o);
}

Render::~Render() = default;

bool Render::initialised() const {
    return engine_->initialised;
}

// The instrument always plays whole blocks of the given length (the last
// one shorter), so that the pieces asked for never change the sound: a
// block's frames are handed out from its buffer.
uint32_t Render::next(float* left, float* right, uint32_t capacity) {
    if (!engine_->initialised) return 0;
    Engine& e = *engine_;
    uint32_t given = 0;
    while (given < capacity) {
        // With blocks of 512, a request for 700 frames takes one whole block and 188 frames of the
        // next; the other 324 wait for the following call.
        if (e.handed == e.played && !playBlock()) break;
        const uint32_t n = std::min(capacity - given, e.played - e.handed);
        std::copy_n(e.left.data() + e.handed, n, left + given);
        std::copy_n(e.right.data() + e.handed, n, right + given);
        e.handed += n;
        given += n;
    }
    for (uint32_t i = 0; i < given; ++i) {
        for (double s : {static_cast<double>(left[i]), static_cast<double>(right[i])}) {
            // One infinity or NaN would spoil the peak or the sum for the rest of the render, so
            // it is left out of the levels. The caller still receives the sample as it was played.
            if (!std::isfinite(s)) continue;
            counted_.peak = std::max(counted_.peak, std::fabs(s));
            counted_.sumSquares += s * s;
        }
    }
    // Counts frames handed out, which can trail the frames played by part of a block.
    done_ += given;
    counted_.frames = done_;
    return given;
}

bool Render::playBlock() {
    Engine& e = *engine_;
    const uint64_t start = e.blockEnd;
    if (start >= total_) return false;
    // Two seconds at 48000 Hz are 96000 frames: 187 blocks of 512 and a last one of 256.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(options_.block, total_ - start));
    e.blockEvents.clear();
    // Takes the events before the block's end; one exactly at the end opens the next block at
    // offset 0. An event at or past the end of the render is never sent.
    for (; e.nextEvent < e.events.size() && e.events[e.nextEvent].frame < start + n; ++e.nextEvent) {
        qva::EventRecord record = e.events[e.nextEvent].record;
        // The runtime gets offsets from the block's start: frame 1000 in the block that starts at
        // 512 becomes 488.
        record.offset = static_cast<uint32_t>(e.events[e.nextEvent].frame - start);
        e.blockEvents.push_back(record);
    }
    e.left.resize(options_.block);
    e.right.resize(options_.block);
    float* outs[2] = {e.left.data(), e.right.data()};
    // The clock brackets the process call alone, so neither sorting events into blocks nor writing
    // the file counts towards the speed.
    const double t0 = threadCpuSeconds();
    e.runtime.process(nullptr, outs, n, e.transport, e.blockEvents.data(),
                      static_cast<uint32_t>(e.blockEvents.size()), nullptr, 0);
    counted_.cpuSeconds += threadCpuSeconds() - t0;
    e.played = n;
    e.handed = 0;
    e.blockEnd = start + n;
    return true;
}

RenderResult Render::result() const {
    RenderResult result = counted_;
    // The cast gives null for a processor of another type; the instrument's own counts then stay 0
    // while the length and levels are still returned.
    const auto* dsp = dynamic_cast<const ostrel::OstrelDSP*>(engine_->runtime.processor());
    if (!engine_->initialised || !dsp) return result;
    result.nonFiniteBlocks = dsp->nonFiniteBlocks();
    const ostrel::OstrelDSP::FailedSamples failed = dsp->failedSamples();
    result.failedEnvelope = failed.envelope;
    result.failedFilter = failed.filter;
    result.failedAmplifier = failed.amplifier;
    return result;
}

RenderResult play(Render& render) {
    std::vector<float> left(kPieceFrames), right(kPieceFrames);
    while (render.next(left.data(), right.data(), kPieceFrames) != 0) {
    }
    return render.result();
}

bool writeWav(const std::string& path, Render& render, uint32_t rate, std::string& error) {
    WavSource source(render, rate);
    jx::ImmutableString why;
    if (jx::writeFileAtomically(jx::StringView(path.data(), path.size()), source, true, why)) return true;
    error = std::string(why.sv());
    return false;
}

std::string summaryText(const Options& o, const RenderResult& r) {
    const double seconds = static_cast<double>(r.frames) / o.rate;
    const double peak = r.peak;
    // The sum covers both channels, hence twice the frames. A sum of 12000 over 24000 frames gives
    // the root of 0.25, which is 0.5. An empty render skips the division by 0.
    const double rms = r.frames == 0 ? 0.0 : std::sqrt(r.sumSquares / (2.0 * static_cast<double>(r.frames)));
    char line[512];
    std::string text;
    const size_t notes = o.notes.size();
    // The number indexes the program table directly, so it must already lie within it.
    if (o.program >= 0)
        std::snprintf(line, sizeof line, "rendered program %d \"%s\"", o.program,
                      ostrel::factoryPrograms()[o.program].name);
    else
        std::snprintf(line, sizeof line, "rendered the default settings");
    text += line;
    // The temporary string behind c_str() lives until the end of this whole statement, so the
    // pointer holds for the call.
    std::snprintf(line, sizeof line, "%s: %zu note%s, %.2f s at %u Hz\n",
                  o.settings.empty() ? ""
                                     : (" with " + std::to_string(o.settings.size()) + " setting(s)").c_str(),
                  notes, notes == 1 ? "" : "s", seconds, o.rate);
    text += line;
    if (o.out.empty())
        std::snprintf(line, sizeof line,
                      "no file written (--out FILE.wav keeps the audio): peak %s, RMS %s\n",
                      decibels(peak).c_str(), decibels(rms).c_str());
    else
        std::snprintf(line, sizeof line, "wrote %s: %.2f s, peak %s, RMS %s\n", o.out.c_str(), seconds,
                      decibels(peak).c_str(), decibels(rms).c_str());
    text += line;
    if (r.nonFiniteBlocks != 0) {
        std::snprintf(line, sizeof line,
                      "warning: %llu block(s) went non-finite inside the instrument and were silenced\n",
                      static_cast<unsigned long long>(r.nonFiniteBlocks));
        text += line;
    }
    if (r.failedEnvelope != 0 || r.failedFilter != 0 || r.failedAmplifier != 0) {
        std::snprintf(line, sizeof line, "failed samples: envelope %llu, filter %llu, amplifier %llu\n",
                      static_cast<unsigned long long>(r.failedEnvelope),
                      static_cast<unsigned long long>(r.failedFilter),
                      static_cast<unsigned long long>(r.failedAmplifier));
        text += line;
    }
    // Seconds of sound per second of CPU time: 0.5 s played in 0.25 s gives 2.00. With no time
    // counted it stays 0 instead of dividing by 0.
    const double rtf = r.cpuSeconds > 0.0 ? seconds / r.cpuSeconds : 0.0;
    if (rtf >= 1.0)
        std::snprintf(line, sizeof line, "the render ran %.1f\u00d7 faster than real time\nrtf %.2f\n", rtf,
                      rtf);
    else
        std::snprintf(line, sizeof line, "the render ran slower than real time (%.2f\u00d7)\nrtf %.2f\n", rtf,
                      rtf);
    text += line;
    return text;
}

} // namespace ostrel_render
