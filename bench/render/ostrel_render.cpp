// Offline renderer: drives the plug-in runtime with the instrument for a
// fixed length, plays the given notes, optionally writes a 32-bit float
// stereo WAV, and reports the real-time factor of the processing thread.
//
//   ostrel_render [--rate HZ] [--block N] [--seconds S] [--program I]
//                 [--set "NAME=VALUE"]... [--note NOTE:START:LENGTH[:VELOCITY]]...
//                 [--out FILE.wav]

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/instrument_parameters.h"
#include "audio/plugin_runtime.h"

namespace {

// One --note argument. Start and length are in seconds from the beginning of the render; main
// turns them into frames once the rate is known.
struct NoteSpec {
    int note;
    double start;
    double length;
    float velocity;
};

// index is a row of ostrel::parameterTable(), and value is already checked against that row's
// range by parseSetting.
struct Setting {
    uint32_t index;
    float value;
};

// A program of -1 means none is applied, and an empty out means no samples are kept or written.
struct Options {
    double rate = 48000.0;
    uint32_t block = 512;
    double seconds = 2.0;
    int program = -1;
    std::vector<Setting> settings;
    std::vector<NoteSpec> notes;
    std::string out;
};

// Ends the process with status 2 for bad arguments; main returns 1 when the runtime or the WAV
// fails. Being noreturn, it lets parseSetting end on a call to it without a return value.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "ostrel_render: %s\n", message.c_str());
    std::exit(2);
}

// Accepts the text only if strtod consumes all of it, so "1.5x" is refused, and so are "inf" and
// "nan", which strtod itself takes. out is left alone on failure.
bool parseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    // strtod sets errno on a range error but never clears it, so a stale value would refuse good
    // input.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Same whole-text rule as parseDouble, with both limits inclusive. Base 10 is fixed, so "010" is
// 10 and not octal.
bool parseInt(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || v < min || v > max) return false;
    out = v;
    return true;
}

// Empty pieces are kept: "60::1" gives "60", "" and "1", so parseNote sees the gap and parseDouble
// refuses it. Empty text gives one empty piece.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t at = text.find(sep, begin);
        parts.push_back(text.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
        if (at == std::string::npos) break;
        begin = at + 1;
    }
    return parts;
}

Setting parseSetting(const std::string& text) {
    // The first '=' splits, so a value may hold further ones but a parameter name can't.
    const size_t eq = text.find('=');
    if (eq == std::string::npos) fail("--set needs NAME=VALUE, got \"" + text + "\"");
    const std::string name = text.substr(0, eq);
    const std::string value = text.substr(eq + 1);
    const qva::ParameterRow* rows = ostrel::parameterTable();
    for (uint32_t i = 0; i < ostrel::kParameterCount; ++i) {
        if (name != rows[i].name) continue;
        double v = 0.0;
        // A plain number is taken as the parameter's raw value; only text that isn't one goes to
        // the row's textToValue, which a row may lack.
        if (!parseDouble(value, v)) {
            float parsed = 0.0f;
            if (!rows[i].textToValue || !rows[i].textToValue(value.c_str(), &parsed))
                fail("bad value \"" + value + "\" for \"" + name + "\"");
            v = parsed;
        }
        // Checked after both ways of reading the value, so converted text has to lie in the row's
        // range too.
        if (v < rows[i].minimum || v > rows[i].maximum)
            fail("value " + value + " for \"" + name + "\" is outside " + std::to_string(rows[i].minimum) +
                 ".." + std::to_string(rows[i].maximum));
        return {i, static_cast<float>(v)};
    }
    fail("unknown parameter \"" + name + "\"");
}

// "60:0.5:1" has three parts and keeps the velocity of 0.8; "60:0.5:1:0.25" sets it to 0.25. A
// length of zero is refused, a start of zero is fine.
NoteSpec parseNote(const std::string& text) {
    const std::vector<std::string> p = split(text, ':');
    if (p.size() < 3 || p.size() > 4) fail("--note needs NOTE:START:LENGTH[:VELOCITY], got \"" + text + "\"");
    NoteSpec n{0, 0.0, 0.0, 0.8f};
    long note = 0;
    double start = 0.0, length = 0.0, velocity = 0.8;
    if (!parseInt(p[0], 0, 127, note)) fail("bad note number \"" + p[0] + "\" (0..127)");
    if (!parseDouble(p[1], start) || start < 0.0) fail("bad note start \"" + p[1] + "\"");
    if (!parseDouble(p[2], length) || length <= 0.0) fail("bad note length \"" + p[2] + "\"");
    if (p.size() == 4 && (!parseDouble(p[3], velocity) || velocity < 0.0 || velocity > 1.0))
        fail("bad velocity \"" + p[3] + "\" (0..1)");
    n.note = static_cast<int>(note);
    n.start = start;
    n.length = length;
    n.velocity = static_cast<float>(velocity);
    return n;
}

Options parseArguments(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference: taking the value advances i, so the loop's own step then lands
        // on the next option. Whatever follows counts as the value, even another option's name.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--rate") {
            const std::string v = value();
            // parseDouble stores into o.rate before the range is tested; that is harmless because
            // fail doesn't return.
            if (!parseDouble(v, o.rate) || o.rate < 8000.0 || o.rate > 384000.0)
                fail("bad rate \"" + v + "\" (8000..384000)");
        } else if (arg == "--block") {
            const std::string v = value();
            long n = 0;
            if (!parseInt(v, 1, 8192, n)) fail("bad block length \"" + v + "\" (1..8192)");
            o.block = static_cast<uint32_t>(n);
        } else if (arg == "--seconds") {
            const std::string v = value();
            if (!parseDouble(v, o.seconds) || o.seconds <= 0.0 || o.seconds > 3600.0)
                fail("bad length \"" + v + "\" (0..3600 seconds)");
        } else if (arg == "--program") {
            const std::string v = value();
            long n = 0;
            if (!parseInt(v, 0, static_cast<long>(ostrel::factoryProgramCount()) - 1, n))
                fail("bad program \"" + v + "\" (0.." + std::to_string(ostrel::factoryProgramCount() - 1) +
                     ")");
            o.program = static_cast<int>(n);
        } else if (arg == "--set") {
            // Settings keep their command-line order, and main applies them in it.
            o.settings.push_back(parseSetting(value()));
        } else if (arg == "--note") {
            o.notes.push_back(parseNote(value()));
        } else if (arg == "--out") {
            o.out = value();
            if (o.out.empty()) fail("--out needs a file name");
        } else {
            fail("unknown argument \"" + arg + "\"");
        }
    }
    return o;
}

// CPU time of the calling thread alone: time spent waiting or preempted isn't counted, nor is work
// done on other threads.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Low byte first, as RIFF wants, whatever the host's byte order.
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// 48000 (0xBB80) becomes 80 BB 00 00.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so "fmt " needs its trailing space.
void putTag(std::vector<uint8_t>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

// RIFF/WAVE, IEEE float (format 3), two channels, interleaved.
bool writeWav(const std::string& path, const std::vector<float>& interleaved, uint32_t rate) {
    const uint32_t frames = static_cast<uint32_t>(interleaved.size() / 2);
    // Two channels of four bytes make eight bytes a frame.
    const uint32_t dataBytes = frames * 8;
    std::vector<uint8_t> h;
    putTag(h, "RIFF");
    // Counts everything after this field: "WAVE", then the fmt, fact and data chunks, each with
    // its 8-byte header. 96,000 frames give 4 + 26 + 12 + 768,008 = 768,050, in a file of 768,058
    // bytes.
    put32(h, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    // Sixteen bytes of basic format plus the two-byte extension size, written as 0 below.
    put32(h, 18);
    put16(h, 3); // IEEE float
    put16(h, 2);
    put32(h, rate);
    put32(h, rate * 8);
    put16(h, 8);
    put16(h, 32);
    put16(h, 0);
    putTag(h, "fact");
    put32(h, 4);
    put32(h, frames);
    putTag(h, "data");
    put32(h, dataBytes);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    for (float s : interleaved) {
        uint32_t bits;
        std::memcpy(&bits, &s, 4);
        const uint8_t b[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
        // After one failed write ok stays false and the remaining writes are skipped.
        ok = ok && std::fwrite(b, 1, 4, f) == 4;
    }
    // fclose comes first so the file is closed even after a failed write; it also reports errors
    // that surface only when the buffer is flushed.
    return std::fclose(f) == 0 && ok;
}

// frame counts from the start of the render; record.offset stays 0 until the block loop in main
// makes it relative to its block.
struct TimedEvent {
    uint64_t frame;
    qva::EventRecord record;
};

} // namespace

int main(int argc, char** argv) {
    const Options opt = parseArguments(argc, argv);

    qva::PluginRuntime runtime;
    if (!runtime.initialize(ostrel::pluginEntryPoints())) {
        std::fprintf(stderr, "ostrel_render: the runtime did not initialise\n");
        return 1;
    }
    runtime.setHostEditReader(false);
    // The program goes in before the settings, so that each --set lands on top of it.
    if (opt.program >= 0) runtime.applyProgram(static_cast<uint32_t>(opt.program), false);
    for (const Setting& s : opt.settings) runtime.setParameterFromHost(s.index, s.value);

    qva::StreamSetup setup;
    setup.sampleRate = opt.rate;
    setup.maxBlock = opt.block;
    setup.mainOutputs = 2;
    runtime.prepareStream(setup);

    // Rounded, so a product just under a whole number doesn't lose a frame. A length under half a
    // frame gives 0: no block is processed and the factor prints as 0.00.
    const uint64_t total = static_cast<uint64_t>(std::llround(opt.seconds * opt.rate));
    std::vector<TimedEvent> events;
    for (const NoteSpec& n : opt.notes) {
        const uint64_t on = static_cast<uint64_t>(std::llround(n.start * opt.rate));
        // Rounds the end time rather than the length, so a note ending at 1 s and one starting at
        // 1 s meet on the same frame.
        const uint64_t off = static_cast<uint64_t>(std::llround((n.start + n.length) * opt.rate));
        const auto note = static_cast<uint8_t>(n.note);
        events.push_back({on, {0, qva::kEventNoteOn, note, 0, 0, n.velocity}});
        // A length that rounds to no frames still gets its note-off one frame after the note-on.
        events.push_back({std::max(off, on + 1), {0, qva::kEventNoteOff, note, 0, 0, 0.0f}});
    }
    // Stable, so events on one frame keep command-line order: with 60:0:1 then 60:1:1 at 48 kHz,
    // the first note's off at frame 48,000 stays ahead of the second's on.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });

    std::vector<float> left(opt.block), right(opt.block);
    float* outs[2] = {left.data(), right.data()};
    std::vector<float> recording;
    if (!opt.out.empty()) recording.reserve(static_cast<size_t>(total) * 2);
    std::vector<qva::EventRecord> blockEvents;
    qva::TransportInfo transport;
    size_t next = 0;
    double cpu = 0.0;
    float peak = 0.0f;
    bool finite = true;
    for (uint64_t done = 0; done < total;) {
        // The last block may be shorter: 96,000 frames in blocks of 512 are 187 full ones and one
        // of 256.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(opt.block, total - done));
        blockEvents.clear();
        // The events are sorted, so next only moves forward. One at frame 24,000 falls in the
        // block starting at 23,552 and gets offset 448; events at or past total are never sent.
        while (next < events.size() && events[next].frame < done + n) {
            qva::EventRecord e = events[next].record;
            e.offset = static_cast<uint32_t>(events[next].frame - done);
            blockEvents.push_back(e);
            ++next;
        }
        // Only process() lies between the two clock readings; gathering events, the peak scan and
        // recording stay out of the factor.
        const double t0 = threadCpuSeconds();
        runtime.process(nullptr, outs, n, transport, blockEvents.data(),
                        static_cast<uint32_t>(blockEvents.size()), nullptr, 0);
        cpu += threadCpuSeconds() - t0;
        for (uint32_t j = 0; j < n; ++j) {
            // A NaN compares false and so never raises the peak; this flag is what reports it, and
            // once false it stays so.
            finite = finite && std::isfinite(left[j]) && std::isfinite(right[j]);
            peak = std::max(peak, std::max(std::fabs(left[j]), std::fabs(right[j])));
            if (!opt.out.empty()) {
                recording.push_back(left[j]);
                recording.push_back(right[j]);
            }
        }
        done += n;
    }

    // The header holds whole hertz, so a fractional rate is rounded here while the render itself
    // used opt.rate.
    if (!opt.out.empty() && !writeWav(opt.out, recording, static_cast<uint32_t>(std::lround(opt.rate)))) {
        std::fprintf(stderr, "ostrel_render: cannot write \"%s\"\n", opt.out.c_str());
        return 1;
    }
    // The cast gives null for a processor of another type, and guard then prints 0.
    const auto* dsp = dynamic_cast<const ostrel::OstrelDSP*>(runtime.processor());
    std::printf("frames %llu rate %.0f peak %.6f finite %s guard %llu\n",
                static_cast<unsigned long long>(total), opt.rate, static_cast<double>(peak),
                finite ? "yes" : "no", static_cast<unsigned long long>(dsp ? dsp->nonFiniteBlocks() : 0));
    // Seconds of audio per CPU second: 2 s rendered in 0.05 s prints 40.00, and above 1 is faster
    // than real time.
    const double audio = static_cast<double>(total) / opt.rate;
    std::printf("rtf %.2f\n", cpu > 0.0 ? audio / cpu : 0.0);
    return 0;
}
