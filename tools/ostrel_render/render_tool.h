#pragma once
// The offline renderer behind ostrel_render: its command line, one render of
// the instrument through the plug-in runtime, the WAV it writes and the lines
// it closes with.

#include <cstdint>
#include <memory>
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
    uint32_t rate = 48000; // whole hertz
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

// What a render played: its length and levels, counted as it went.
struct RenderResult {
    uint64_t frames = 0;
    double peak = 0.0;            // the largest finite sample, either channel
    double sumSquares = 0.0;      // of the finite samples, both channels
    double cpuSeconds = 0.0;      // processing thread time spent in the runtime
    uint64_t nonFiniteBlocks = 0; // blocks the instrument silenced
    // Samples whose every solve attempt failed, per circuit.
    uint64_t failedEnvelope = 0, failedFilter = 0, failedAmplifier = 0;
    bool initialised = false;
};

// One render played a piece at a time, so that nothing holds more of it
// than the piece asked for, whatever its length.
class Render {
public:
    explicit Render(const Options& options);
    ~Render();
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    bool initialised() const;
    uint64_t totalFrames() const { return total_; }
    uint64_t framesDone() const { return done_; }
    // Plays up to `capacity` more frames into left and right: the number
    // played, 0 once the render is whole.
    uint32_t next(float* left, float* right, uint32_t capacity);
    // What was played so far, with the instrument's counts.
    RenderResult result() const;

private:
    bool playBlock();

    struct Engine;
    std::unique_ptr<Engine> engine_;
    const Options options_;
    uint64_t total_ = 0, done_ = 0;
    RenderResult counted_;
};

// Plays what is left of the render without keeping its samples.
RenderResult play(Render& render);

// The header of a 32-bit float stereo WAV of `frames` frames: RIFF while
// every size fits 32 bits, else RF64 (its ds64 chunk holds the sizes).
std::vector<uint8_t> wavHeader(uint64_t frames, uint32_t rate);

// Plays the render into a 32-bit float stereo WAV, a piece at a time,
// through a fresh temporary file renamed over `path` once every write and
// the close have succeeded; false (with `path` untouched) and `error`
// saying why otherwise.
bool writeWav(const std::string& path, Render& render, uint32_t rate, std::string& error);

// The closing lines: what was rendered and written, the speed in words, and
// last the line "rtf X" that scripts read.
std::string summaryText(const Options& options, const RenderResult& result);

} // namespace ostrel_render
