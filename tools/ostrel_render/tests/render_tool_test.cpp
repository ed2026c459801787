#include "tools/ostrel_render/render_tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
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

Options parsed(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    EXPECT_EQ(parseArguments(args, o, error), ParseResult::Render) << error;
    return o;
}

std::string refusal(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    EXPECT_EQ(parseArguments(args, o, error), ParseResult::Error) << args[0];
    return error;
}

std::vector<float> renderWith(const std::string& setting) {
    std::vector<std::string> args = {"--seconds", "0.08", "--block", "128", "--note", "57:0.005:0.06"};
    if (!setting.empty()) args.insert(args.end(), {"--set", setting});
    const RenderResult r = ostrel_render::render(parsed(args));
    EXPECT_TRUE(r.initialised);
    std::vector<float> both = r.left;
    both.insert(both.end(), r.right.begin(), r.right.end());
    return both;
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
        std::snprintf(number, sizeof number, "%.9g", static_cast<double>(plain));
        const std::vector<float> byText = renderWith(std::string(name) + "=" + text);
        EXPECT_EQ(byText, renderWith(std::string(name) + "=" + number)) << name << " = " << text;
        EXPECT_NE(byText, plainDefault) << name << " = " << text;
    }
}

TEST(RenderTool, RefusesBadArgumentsWithOneLineNamingWhatIsAccepted) {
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
    };
    for (const auto& [args, message] : cases) {
        const std::string error = refusal(args);
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(RenderTool, ProgramsByNumberOrName) {
    const qva::FactoryProgram* programs = ostrel::factoryPrograms();
    EXPECT_EQ(parsed({"--program", "Init"}).program, 0);
    EXPECT_EQ(parsed({"--program", "5"}).program, 5);
    EXPECT_EQ(parsed({"--program", programs[7].name}).program, 7);
    std::string shouted = programs[3].name;
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(parsed({"--program", shouted}).program, 3);
    EXPECT_EQ(parsed({}).program, -1);
}

TEST(RenderTool, HelpListsProgramsParametersAndVelocity) {
    Options o;
    std::string error;
    EXPECT_EQ(parseArguments({"--seconds", "1", "--help"}, o, error), ParseResult::Help);
    const std::string usage = ostrel_render::usageText();
    const qva::FactoryProgram* programs = ostrel::factoryPrograms();
    for (uint32_t i = 0; i < ostrel::factoryProgramCount(); ++i)
        EXPECT_NE(usage.find(programs[i].name), std::string::npos) << programs[i].name;
    EXPECT_NE(usage.find("Volume:           0..1 or a value text from \"-inf dB\" to \"+0.0 dB\", default"),
              std::string::npos);
    EXPECT_NE(usage.find("Reg 1:            0..4 or one of 32', 16', 8', 4', 2', default"),
              std::string::npos);
    EXPECT_NE(usage.find("no velocity response"), std::string::npos);
}

TEST(RenderTool, ClosingLinesSayWhatWasDoneAndEndWithTheRealTimeFactor) {
    Options o = parsed({"--program", "Init", "--seconds", "0.5", "--out", "/tmp/x.wav", "--note", "60:0:1"});
    RenderResult r;
    r.left.assign(24000, 0.5f);
    r.right.assign(24000, -0.5f);
    r.cpuSeconds = 0.25;
    const std::string clean = ostrel_render::summaryText(o, r);
    EXPECT_NE(clean.find("rendered program 0 \"Init\": 1 note, 0.50 s at 48000 Hz\n"), std::string::npos)
        << clean;
    EXPECT_NE(clean.find("wrote /tmp/x.wav: 0.50 s, peak -6.0 dBFS, RMS -6.0 dBFS\n"), std::string::npos)
        << clean;
    EXPECT_NE(clean.find("2.0\u00d7 faster than real time\nrtf 2.00\n"), std::string::npos) << clean;
    EXPECT_EQ(clean.find("warning"), std::string::npos);
    EXPECT_EQ(clean.find("failed samples"), std::string::npos);
    EXPECT_EQ(clean.substr(clean.rfind('\n', clean.size() - 2) + 1), "rtf 2.00\n");

    r.nonFiniteBlocks = 3;
    const std::string warned = ostrel_render::summaryText(o, r);
    EXPECT_NE(warned.find("warning: 3 block(s) went non-finite"), std::string::npos) << warned;
    EXPECT_EQ(warned.substr(warned.rfind('\n', warned.size() - 2) + 1), "rtf 2.00\n");

    r.failedFilter = 2;
    const std::string failed = ostrel_render::summaryText(o, r);
    EXPECT_NE(failed.find("failed samples: envelope 0, filter 2, amplifier 0\n"), std::string::npos)
        << failed;
    EXPECT_LT(failed.find("failed samples"), failed.find("faster than real time"));
    EXPECT_EQ(failed.substr(failed.rfind('\n', failed.size() - 2) + 1), "rtf 2.00\n");
}

TEST(RenderTool, WavIsWrittenWholeOrNotAtAll) {
    RenderResult r;
    r.left.assign(100, 0.25f);
    r.right.assign(100, -0.25f);
    const std::string path = testing::TempDir() + "/render_tool_test.wav";
    ASSERT_TRUE(ostrel_render::writeWav(path, r, 48000));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 58 + 100 * 8);
    EXPECT_NE(stat((path + ".part").c_str(), &st), 0);
    std::remove(path.c_str());

    const std::string nowhere = testing::TempDir() + "/no_such_folder/out.wav";
    EXPECT_FALSE(ostrel_render::writeWav(nowhere, r, 48000));
    EXPECT_NE(stat(nowhere.c_str(), &st), 0);
}

TEST(RenderTool, ALinkAtTheOldTemporaryNameIsNotWrittenThrough) {
    RenderResult r;
    r.left.assign(10, 0.5f);
    r.right.assign(10, 0.5f);
    const std::string victim = testing::TempDir() + "/render_tool_victim.txt";
    const std::string path = testing::TempDir() + "/render_tool_linked.wav";
    std::remove(victim.c_str());
    std::remove((path + ".part").c_str());
    if (std::FILE* f = std::fopen(victim.c_str(), "wb")) {
        std::fputs("keep", f);
        std::fclose(f);
    }
    ASSERT_EQ(symlink(victim.c_str(), (path + ".part").c_str()), 0);
    ASSERT_TRUE(ostrel_render::writeWav(path, r, 48000));
    struct stat st {};
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4) << "the link's target keeps its bytes";
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 58 + 10 * 8);
    for (const std::string& name : {victim, path, path + ".part"}) std::remove(name.c_str());
}

} // namespace
