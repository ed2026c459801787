// The command line: the usage text names every option the parser takes,
// and the GUI driver's flag counts only as the driver reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standalone/command_line.h"

namespace ostrel {
namespace {

// Feeds word lists to the command line parser and checks both its verdict and its texts. The
// helper builds an argv from the words and returns the parser's result, leaving options and error
// to the caller. One test ties the accepted options to the usage text; the other checks that near
// misses of a flag are refused.
bool parses(std::vector<std::string> words, StandaloneOptions& options, std::string& error) {
    // The first argument is the program's name, which the parser does not read as an option.
    words.insert(words.begin(), "KMOstrel");
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so the list must be complete before this loop
    // and stay unchanged until the parser returns.
    for (std::string& w : words) argv.push_back(w.data());
    return parseCommandLine(int(argv.size()), argv.data(), options, error);
}

TEST(CommandLine, TheUsageNamesEveryOptionTheParserTakes) {
    const std::vector<std::vector<std::string>> options = {{"--headless"},
                                                           {"--null-audio"},
                                                           {"--list-devices"},
                                                           {"--list-midi"},
                                                           {"--no-midi"},
                                                           {"--help"},
                                                           {"-h"},
                                                           {"--device", "Out"},
                                                           {"--rate", "48000"},
                                                           {"--block", "256"},
                                                           {"--midi-in", "1"},
                                                           {"--program", "5"},
                                                           {"--gui-driver"},
                                                           {"--log-startup"}};
    const std::string usage = usageText();
    for (const std::vector<std::string>& words : options) {
        StandaloneOptions parsed;
        std::string error;
        EXPECT_TRUE(parses(words, parsed, error)) << words[0] << ": " << error;
        // The leading space keeps "-h" from matching inside "--help". An option with a value must
        // also be followed by a space, as in " --rate ".
        EXPECT_NE(usage.find(" " + words[0] + (words.size() > 1 ? " " : "")), std::string::npos)
            << words[0] << " is missing from the usage:\n"
            << usage;
    }
}

TEST(CommandLine, TheDriverFlagCountsOnlyAsTheDriverReadsIt) {
    // An attached value, an extra letter and capitals: the flag must match whole and in its exact
    // case.
    for (const char* word : {"--gui-driver=1", "--gui-driverx", "--GUI-DRIVER"}) {
        StandaloneOptions parsed;
        std::string error;
        EXPECT_FALSE(parses({word}, parsed, error)) << word;
        EXPECT_EQ(error, std::string("unknown option \"") + word + "\"");
    }
}

} // namespace
} // namespace ostrel
