/*
 * Checks the render tool from its arguments to the bytes on disk. Most tests build their options
 * through the real argument parser, then play a Render directly or write it with writeWav and
 * compare samples, sizes or text exactly. The header and closing-line tests need no rendering and
 * work from numbers filled in by hand. A Render can be played through only once, so a test that
 * needs the same sound twice builds a second one from the same options. Files go to the test's
 * temporary folder and are removed by the test that made them.
 */
#include "tools/ostrel_render/render_tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/instrument/instrument_parameters.h"
#include "tools/ostrel_render/tests/instrument_rows.h"
#include "tools/ostrel_render/value_reading.h"

namespace {

using ostrel_render::Options;
using ostrel_render::parseArguments;
using ostrel_render::ParseResult;
using ostrel_render::RenderResult;

// A refusal is reported here with the parser's message, but the test goes on with whatever options
// were filled in.
Options parsed(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    EXPECT_EQ(parseArguments(args, o, error), ParseResult::Render) << error;
    return o;
}

// The list must hold at least one argument, since the first one labels a failure.
std::string refusal(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    EXPECT_EQ(parseArguments(args, o, error), ParseResult::Error) << args[0];
    return error;
}

// The whole render, left channel then right, played in uneven pieces.
std::vector<float> playedSamples(const Options& o) {
    ostrel_render::Render render(o);
    EXPECT_TRUE(render.initialised());
    std::vector<float> left(render.totalFrames()), right(render.totalFrames());
    uint32_t piece = 1;
    // Piece lengths run 1, 14, 27, 40 and on, never above 1009, so requests start and end at
    // shifting places inside the instrument's blocks. The result must not depend on that.
    for (uint64_t at = 0; at < left.size(); piece = piece % 997 + 13) {
        const uint32_t n = render.next(left.data() + at, right.data() + at,
                                       static_cast<uint32_t>(std::min<uint64_t>(piece, left.size() - at)));
        // Without this a render that stops early would loop for ever; the count check below then
        // reports it.
        if (n == 0) break;
        at += n;
    }
    EXPECT_EQ(render.framesDone(), left.size());
    // Frame i of channel c ends up at c * frames + i, the layout the file test indexes.
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// At the default 48000 Hz this is 3840 frames, or 30 blocks of 128. The note starts at frame 240,
// inside the second block, and ends at 3120. An empty setting gives the default sound.
std::vector<float> renderWith(const std::string& setting) {
    std::vector<std::string> args = {"--seconds", "0.08", "--block", "128", "--note", "57:0.005:0.06"};
    if (!setting.empty()) args.insert(args.end(), {"--set", setting});
    return playedSamples(parsed(args));
}

// A value given as its text renders exactly as the plain value the text reads
// to, and differently from the default (so the setting reached the sound).
TEST(RenderTool, AValueTextRendersAsThePlainValueItReadsTo) {
    const std::pair<const char*, const char*> settings[] = {
        {"Volume", "-6.0 dB"},        // a level in dB
        {"Tune 1", "+5 st"},          // a tuning
        {"Filter Range", "1.20 kHz"}, // a frequency
        {"Amp Attack", "137 ms"},     // a time
        {"Wave 1", "SAW"},            // a switch by name
    };
    const std::vector<float> plainDefault = renderWith("");
    for (const auto& [name, text] : settings) {
        float plain = 0.0f;
        ASSERT_TRUE(ostrel_render::readRowValue(rowNamed(name), text, plain)) << name;
        char number[32];
        // Nine significant digits are enough to bring any 32-bit float back exactly, so the number
        // carries the same value as the text.
        std::snprintf(number, sizeof number, "%.9g", static_cast<double>(plain));
        const std::vector<float> byText = renderWith(std::string(name) + "=" + text);
        // The samples are compared for exact equality, which also relies on two renders of the
        // same options giving the same output.
        EXPECT_EQ(byText, renderWith(std::string(name) + "=" + number)) << name << " = " << text;
        // If a setting were ignored in both forms the two renders would still match; only this
        // comparison with the default shows it.
        EXPECT_NE(byText, plainDefault) << name << " = " << text;
    }
}

TEST(RenderTool, RefusesBadArgumentsWithOneLineNamingWhatIsAccepted) {
    // Each expected text is only a part of the message, so the rest of the wording can change. The
    // rates 7999 and 384001 lie one step outside the accepted range at either end.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--set", "Nope=1"}, "unknown parameter \"Nope\""},
        {{"--set", "Volume=loud"}, "bad value \"loud\" for \"Volume\": it takes 0..1 or a value text from"},
        {{"--set", "Wave 2=SAWS"}, "it takes 0..2 or one of SQUARE, PULSE, SAW"},
        {{"--set", "Volume"}, "--set needs NAME=VALUE"},
        {{"--program", "Nope"}, "unknown program \"Nope\""},
        {{"--program", "16"}, "unknown program \"16\""},
        {{"--note", "60:0:1:0"}, "bad velocity \"0\""},
        {{"--note", "128:0:1"}, "bad note number"},
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--out", ""}, "--out needs a file name"},
        {{"--rate", "44100.5"}, "bad rate \"44100.5\" (a whole number of hertz, 8000..384000)"},
        {{"--rate", "7999"}, "bad rate \"7999\""},
        {{"--rate", "384001"}, "bad rate \"384001\""},
        {{"--seconds", "3600.001"}, "bad length \"3600.001\""},
    };
    for (const auto& [args, message] : cases) {
        const std::string error = refusal(args);
        EXPECT_NE(error.find(message), std::string::npos) << error;
        // The message must stay on a single line, so it can't hold a line break even at its end.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(RenderTool, ProgramsByNumberOrName) {
    const qva::FactoryProgram* programs = ostrel::factoryPrograms();
    EXPECT_EQ(parsed({"--program", "Init"}).program, 0);
    EXPECT_EQ(parsed({"--program", "5"}).program, 5);
    EXPECT_EQ(parsed({"--program", programs[7].name}).program, 7);
    std::string shouted = programs[3].name;
    // toupper is undefined for a negative char, hence the step through unsigned char. The shouted
    // name must still find program 3, so names match without regard to case.
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(parsed({"--program", shouted}).program, 3);
    // With no program asked for, -1 stays, which Render takes as no program to apply.
    EXPECT_EQ(parsed({}).program, -1);
}

TEST(RenderTool, HelpListsProgramsParametersAndVelocity) {
    Options o;
    std::string error;
    // Help wins even when valid arguments for a render come before it.
    EXPECT_EQ(parseArguments({"--seconds", "1", "--help"}, o, error), ParseResult::Help);
    const std::string usage = ostrel_render::usageText();
    const qva::FactoryProgram* programs = ostrel::factoryPrograms();
    for (uint32_t i = 0; i < ostrel::factoryProgramCount(); ++i)
        EXPECT_NE(usage.find(programs[i].name), std::string::npos) << programs[i].name;
    // The run of spaces is part of what is checked, so a change to the column width in the help
    // text fails here.
    EXPECT_NE(usage.find("Volume:           0..1 or a value text from \"-inf dB\" to \"+0.0 dB\", default"),
              std::string::npos);
    EXPECT_NE(usage.find("Reg 1:            0..4 or one of 32', 16', 8', 4', 2', default"),
              std::string::npos);
    EXPECT_NE(usage.find("no velocity response"), std::string::npos);
}

TEST(RenderTool, ClosingLinesSayWhatWasDoneAndEndWithTheRealTimeFactor) {
    Options o = parsed({"--program", "Init", "--seconds", "0.5", "--out", "/tmp/x.wav", "--note", "60:0:1"});
    RenderResult r;
    // 24000 frames at 48000 Hz are 0.5 s. The sum is that of a steady level of 0.5 in both
    // channels, so peak and RMS both read -6.0 dBFS, and 0.5 s over 0.25 s of CPU time gives a
    // factor of 2.
    r.frames = 24000;
    r.peak = 0.5;
    r.sumSquares = 2 * 24000 * 0.25;
    r.cpuSeconds = 0.25;
    const std::string clean = ostrel_render::summaryText(o, r);
    EXPECT_NE(clean.find("rendered program 0 \"Init\": 1 note, 0.50 s at 48000 Hz\n"), std::string::npos)
        << clean;
    EXPECT_NE(clean.find("wrote /tmp/x.wav: 0.50 s, peak -6.0 dBFS, RMS -6.0 dBFS\n"), std::string::npos)
        << clean;
    EXPECT_NE(clean.find("2.0\u00d7 faster than real time\nrtf 2.00\n"), std::string::npos) << clean;
    EXPECT_EQ(clean.find("warning"), std::string::npos);
    EXPECT_EQ(clean.find("failed samples"), std::string::npos);
    // The search starts before the final line break, so it finds the one that ends the line
    // before; what follows it is the last line alone.
    EXPECT_EQ(clean.substr(clean.rfind('\n', clean.size() - 2) + 1), "rtf 2.00\n");

    r.nonFiniteBlocks = 3;
    const std::string warned = ostrel_render::summaryText(o, r);
    EXPECT_NE(warned.find("warning: 3 block(s) went non-finite"), std::string::npos) << warned;
    EXPECT_EQ(warned.substr(warned.rfind('\n', warned.size() - 2) + 1), "rtf 2.00\n");

    // The earlier warning count is still set, so both notices appear here. One count above 0
    // brings out all three, the zeros included.
    r.failedFilter = 2;
    const std::string failed = ostrel_render::summaryText(o, r);
    EXPECT_NE(failed.find("failed samples: envelope 0, filter 2, amplifier 0\n"), std::string::npos)
        << failed;
    // The notices come before the speed, which keeps the factor on the last line.
    EXPECT_LT(failed.find("failed samples"), failed.find("faster than real time"));
    EXPECT_EQ(failed.substr(failed.rfind('\n', failed.size() - 2) + 1), "rtf 2.00\n");
}

// Puts the bytes together by hand, low byte first, rather than through the tool's own code, so a
// wrong byte order there can't cancel out here. The caller makes sure that four bytes follow.
uint32_t word32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint64_t word64(const std::vector<uint8_t>& b, size_t at) {
    return uint64_t(word32(b, at)) | uint64_t(word32(b, at + 4)) << 32;
}
std::string tagAt(const std::vector<uint8_t>& b, size_t at) {
    return std::string(b.begin() + long(at), b.begin() + long(at) + 4);
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        // An int, because EOF has to differ from the byte 0xFF. A file that can't be opened gives
        // an empty list, which the caller's size check catches.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

// Sizes that fit 32 bits make a RIFF file; past them, RF64 with the real
// sizes in its ds64 chunk and the 32-bit fields at their "unknown" value.
TEST(RenderTool, WavHeaderSizesFitOrMoveToRf64) {
    struct Case {
        uint64_t frames;
        bool rf64;
    };
    // This comes to 536870905 frames, whose size of 4294967290 still fits; one frame more goes
    // past the 32-bit limit.
    const uint64_t lastRiff = (0xFFFFFFFFull - 50) / 8; // 50: the chunk sizes before the samples
    const Case cases[] = {
        {0, false}, {24000, false}, {lastRiff, false}, {lastRiff + 1, true}, {3600ull * 384000, true}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> h = ostrel_render::wavHeader(c.frames, 384000);
        const uint64_t data = c.frames * 8;
        // 58 bytes are the 8 of the outer tag and size plus 50; RF64 adds the 36 of ds64. The test
        // stops here on a wrong length because the reads below index by it.
        ASSERT_EQ(h.size(), c.rf64 ? 94u : 58u) << c.frames;
        EXPECT_EQ(tagAt(h, 0), c.rf64 ? "RF64" : "RIFF");
        EXPECT_EQ(tagAt(h, 8), "WAVE");
        EXPECT_EQ(tagAt(h, h.size() - 8), "data");
        // The rate follows 12 bytes of file header, 8 of chunk header and 4 of format and channel
        // count, which makes 24; the ds64 chunk moves it to 60.
        EXPECT_EQ(word32(h, c.rf64 ? 60 : 24), 384000u) << "the rate";
        if (c.rf64) {
            EXPECT_EQ(word32(h, 4), 0xFFFFFFFFu);
            EXPECT_EQ(tagAt(h, 12), "ds64");
            EXPECT_EQ(word64(h, 20), h.size() - 8 + data) << "the file's size less 8";
            EXPECT_EQ(word64(h, 28), data);
            EXPECT_EQ(word64(h, 36), c.frames);
            EXPECT_EQ(word32(h, h.size() - 4), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(word32(h, 4), h.size() - 8 + data) << c.frames;
            EXPECT_EQ(word32(h, h.size() - 4), data) << c.frames;
            // The frame count is the last field before the 8-byte head of the data chunk, so it
            // starts 12 bytes from the end.
            EXPECT_EQ(word32(h, h.size() - 12), c.frames) << "the fact chunk";
        }
    }
}

// The file is the header and every sample the render plays, interleaved,
// and the closing counts are those of the whole render.
TEST(RenderTool, WavHoldsTheWholeRenderPlayedInPieces) {
    // 163200 frames make two full pieces of 65536 and one of 32128, and the last block of 512 is
    // cut to 384, so both kinds of short ending are covered.
    const Options o = parsed({"--seconds", "1.7", "--rate", "96000", "--note", "45:0.1:1.2"});
    const std::vector<float> samples = playedSamples(o);
    const size_t frames = samples.size() / 2;
    ASSERT_GT(frames, 65536u * 2) << "more than one piece of the file";
    const std::string path = testing::TempDir() + "/render_tool_whole.wav";
    // A second render of the same options: the file's large pieces are held against the uneven
    // small ones played above.
    ostrel_render::Render render(o);
    std::string error;
    ASSERT_TRUE(ostrel_render::writeWav(path, render, o.rate, error)) << error;
    const std::vector<uint8_t> bytes = fileBytes(path);
    std::remove(path.c_str());
    ASSERT_EQ(bytes.size(), 58 + frames * 8);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 58),
              ostrel_render::wavHeader(frames, 96000));
    size_t differing = 0;
    double peak = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            const float expected = samples[channel * frames + i];
            float got;
            const uint32_t bits = word32(bytes, 58 + i * 8 + size_t(channel) * 4);
            std::memcpy(&got, &bits, 4);
            // Differences are counted rather than checked one by one, so a broken file gives one
            // failure instead of thousands. A NaN also counts, as it never equals itself.
            differing += got != expected;
            peak = std::max(peak, double(std::fabs(expected)));
        }
    }
    EXPECT_EQ(differing, 0u);
    const RenderResult r = render.result();
    EXPECT_EQ(r.frames, frames);
    // Two silent renders would match as well, so the note has to be heard for the comparison to
    // mean something.
    EXPECT_GT(peak, 0.01) << "the note sounds";
    // Exact equality holds because both sides take the largest of the same floats, widened to
    // double without rounding.
    EXPECT_EQ(r.peak, peak);
}

// The longest render at the highest rate hands its header and first piece
// to the file before the rest is played: nothing waits for, or holds, the
// whole render.
TEST(RenderTool, TheLongestRenderIsWrittenAPieceAtATime) {
    // 1382400000 frames would need about 11 GB as samples. Only the first 4096, eight blocks of
    // 512, are played here, so the test stays quick.
    const Options o = parsed({"--seconds", "3600", "--rate", "384000", "--note", "60:0:3600"});
    ostrel_render::Render render(o);
    ASSERT_TRUE(render.initialised());
    ASSERT_EQ(render.totalFrames(), 3600ull * 384000);
    std::vector<float> left(4096), right(4096);
    ASSERT_EQ(render.next(left.data(), right.data(), 4096), 4096u);
    EXPECT_EQ(render.framesDone(), 4096u);
    EXPECT_EQ(render.result().frames, 4096u);
}

TEST(RenderTool, WavIsWrittenWholeOrNotAtAll) {
    const Options o = parsed({"--seconds", "0.01"});
    const std::string path = testing::TempDir() + "/render_tool_test.wav";
    std::string error;
    {
        ostrel_render::Render render(o);
        ASSERT_TRUE(ostrel_render::writeWav(path, render, o.rate, error)) << error;
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 0.01 s at 48000 Hz is 480 frames of 8 bytes after the 58-byte header: 3898 bytes.
    EXPECT_EQ(st.st_size, 58 + 480 * 8);
    std::remove(path.c_str());

    // The folder doesn't exist, so the write has to fail, name the path in its message and leave
    // nothing there.
    const std::string nowhere = testing::TempDir() + "/no_such_folder/out.wav";
    ostrel_render::Render render(o);
    EXPECT_FALSE(ostrel_render::writeWav(nowhere, render, o.rate, error));
    EXPECT_NE(error.find("no_such_folder/out.wav"), std::string::npos) << error;
    EXPECT_NE(stat(nowhere.c_str(), &st), 0);
}

TEST(RenderTool, ALinkAtTheOldTemporaryNameIsNotWrittenThrough) {
    const Options o = parsed({"--seconds", "0.001"});
    const std::string victim = testing::TempDir() + "/render_tool_victim.txt";
    const std::string path = testing::TempDir() + "/render_tool_linked.wav";
    // Leftovers from an earlier run are cleared first, as symlink fails when its name is already
    // taken.
    std::remove(victim.c_str());
    std::remove((path + ".part").c_str());
    if (std::FILE* f = std::fopen(victim.c_str(), "wb")) {
        std::fputs("keep", f);
        std::fclose(f);
    }
    // Opening the ".part" name for writing would follow the link and overwrite the other file. Its
    // 4 bytes must survive while the WAV still arrives at its own path.
    ASSERT_EQ(symlink(victim.c_str(), (path + ".part").c_str()), 0);
    ostrel_render::Render render(o);
    std::string error;
    ASSERT_TRUE(ostrel_render::writeWav(path, render, o.rate, error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4) << "the link's target keeps its bytes";
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 0.001 s is 48 frames, less than one block, so the file is 442 bytes.
    EXPECT_EQ(st.st_size, 58 + 48 * 8);
    // Removing the ".part" name takes away the link itself, not the file it points to, so each of
    // the three needs its own call.
    for (const std::string& name : {victim, path, path + ".part"}) std::remove(name.c_str());
}

} // namespace
