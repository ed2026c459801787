#pragma once
// The offline renderer behind ostrel_render: its command line, one render of
// the instrument through the plug-in runtime, the WAV it writes and the lines
// it closes with.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel_render {

struct NoteSpec {
    int note = 60;
    double start = 0.0;
    double length = 1.0;
    float velocity = 0.8f;
};

struct Setting {
    uint32_t index = 0;
    float value = 0.0f;
};

struct Options {
    double rate = 48000.0;
    uint32_t block = 512;
    double seconds = 2.0;
    int program = -1;
    std::vector<Setting> settings;
    std::vector<NoteSpec> notes;
    std::string out;
};

enum class ParseResult { Render, Help, Error };

// Reads the arguments after the program name. On Error, `error` is one line
// that names the argument and what it accepts.
ParseResult parseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

// The --help text: usage, the programs by number and name, the parameters
// with their ranges and defaults as value texts.
std::string usageText();

struct RenderResult {
    std::vector<float> left, right;
    double cpuSeconds = 0.0;      // processing thread time spent in the runtime
    uint64_t nonFiniteBlocks = 0; // blocks the instrument silenced
    // Samples whose every solve attempt failed, per circuit.
    uint64_t failedEnvelope = 0, failedFilter = 0, failedAmplifier = 0;
    bool initialised = false;
};

RenderResult render(const Options& options);

// Writes a 32-bit float stereo WAV through a fresh temporary file renamed
// over `path`; false (with `path` untouched) when any write or the close
// fails.
bool writeWav(const std::string& path, const RenderResult& result, uint32_t rate);

// The closing lines: what was rendered and written, the speed in words, and
// last the line "rtf X" that scripts read.
std::string summaryText(const Options& options, const RenderResult& result);

} // namespace ostrel_render
