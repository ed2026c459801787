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

namespace {

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct TimedEvent {
    uint64_t frame;
    qva::EventRecord record;
};

std::vector<TimedEvent> noteEvents(const Options& o) {
    std::vector<TimedEvent> events;
    for (const NoteSpec& n : o.notes) {
        const uint64_t on = static_cast<uint64_t>(std::llround(n.start * o.rate));
        const uint64_t off = static_cast<uint64_t>(std::llround((n.start + n.length) * o.rate));
        const auto note = static_cast<uint8_t>(n.note);
        events.push_back({on, {0, qva::kEventNoteOn, note, 0, 0, n.velocity}});
        events.push_back({std::max(off, on + 1), {0, qva::kEventNoteOff, note, 0, 0, 0.0f}});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
    return events;
}

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putTag(std::vector<uint8_t>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

// RIFF/WAVE, IEEE float (format 3), two channels, interleaved.
std::vector<uint8_t> wavBytes(const RenderResult& r, uint32_t rate) {
    const uint32_t frames = static_cast<uint32_t>(r.left.size());
    const uint32_t dataBytes = frames * 8;
    std::vector<uint8_t> b;
    b.reserve(58 + size_t(dataBytes));
    putTag(b, "RIFF");
    put32(b, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 18);
    put16(b, 3); // IEEE float
    put16(b, 2);
    put32(b, rate);
    put32(b, rate * 8);
    put16(b, 8);
    put16(b, 32);
    put16(b, 0);
    putTag(b, "fact");
    put32(b, 4);
    put32(b, frames);
    putTag(b, "data");
    put32(b, dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        for (float s : {r.left[i], r.right[i]}) {
            uint32_t bits;
            std::memcpy(&bits, &s, 4);
            put32(b, bits);
        }
    }
    return b;
}

std::string decibels(double level) {
    char text[32];
    if (level > 0.0)
        std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(level));
    else
        std::snprintf(text, sizeof text, "-inf dBFS");
    return text;
}

} // namespace

RenderResult render(const Options& o) {
    RenderResult result;
    qva::PluginRuntime runtime;
    if (!runtime.initialize(ostrel::pluginEntryPoints())) return result;
    result.initialised = true;
    runtime.setHostEditReader(false);
    if (o.program >= 0) runtime.applyProgram(static_cast<uint32_t>(o.program), false);
    for (const Setting& s : o.settings) runtime.setParameterFromHost(s.index, s.value);

    qva::StreamSetup setup;
    setup.sampleRate = o.rate;
    setup.maxBlock = o.block;
    setup.mainOutputs = 2;
    runtime.prepareStream(setup);

    const uint64_t total = static_cast<uint64_t>(std::llround(o.seconds * o.rate));
    const std::vector<TimedEvent> events = noteEvents(o);
    result.left.resize(total);
    result.right.resize(total);
    std::vector<qva::EventRecord> blockEvents;
    qva::TransportInfo transport;
    size_t next = 0;
    for (uint64_t done = 0; done < total;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(o.block, total - done));
        blockEvents.clear();
        for (; next < events.size() && events[next].frame < done + n; ++next) {
            qva::EventRecord e = events[next].record;
            e.offset = static_cast<uint32_t>(events[next].frame - done);
            blockEvents.push_back(e);
        }
        float* outs[2] = {result.left.data() + done, result.right.data() + done};
        const double t0 = threadCpuSeconds();
        runtime.process(nullptr, outs, n, transport, blockEvents.data(),
                        static_cast<uint32_t>(blockEvents.size()), nullptr, 0);
        result.cpuSeconds += threadCpuSeconds() - t0;
        done += n;
    }
    const auto* dsp = dynamic_cast<const ostrel::OstrelDSP*>(runtime.processor());
    result.nonFiniteBlocks = dsp ? dsp->nonFiniteBlocks() : 0;
    if (dsp) {
        const ostrel::OstrelDSP::FailedSamples failed = dsp->failedSamples();
        result.failedEnvelope = failed.envelope;
        result.failedFilter = failed.filter;
        result.failedAmplifier = failed.amplifier;
    }
    return result;
}

bool writeWav(const std::string& path, const RenderResult& result, uint32_t rate) {
    const std::vector<uint8_t> bytes = wavBytes(result, rate);
    jx::ImmutableString error;
    return jx::writeFileAtomically(jx::StringView(path.data(), path.size()), bytes.data(), bytes.size(),
                                   error);
}

std::string summaryText(const Options& o, const RenderResult& r) {
    const double seconds = static_cast<double>(r.left.size()) / o.rate;
    double peak = 0.0, sum = 0.0;
    for (size_t i = 0; i < r.left.size(); ++i) {
        for (double s : {static_cast<double>(r.left[i]), static_cast<double>(r.right[i])}) {
            if (!std::isfinite(s)) continue;
            peak = std::max(peak, std::fabs(s));
            sum += s * s;
        }
    }
    const double rms = r.left.empty() ? 0.0 : std::sqrt(sum / (2.0 * static_cast<double>(r.left.size())));
    char line[512];
    std::string text;
    const size_t notes = o.notes.size();
    if (o.program >= 0)
        std::snprintf(line, sizeof line, "rendered program %d \"%s\"", o.program,
                      ostrel::factoryPrograms()[o.program].name);
    else
        std::snprintf(line, sizeof line, "rendered the default settings");
    text += line;
    std::snprintf(line, sizeof line, "%s: %zu note%s, %.2f s at %.0f Hz\n",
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
