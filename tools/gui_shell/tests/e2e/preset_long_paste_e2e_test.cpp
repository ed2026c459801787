// A paste of thousands of presets as a player meets it in the standalone
// KMOstrel under Xvfb, with the real pointer and the real keyboard: the
// status line counts the presets pasted while the window keeps drawing,
// Escape ends the paste early, and the presets pasted until then stay, on
// disk and in the list.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <string>

#include "tools/gui_shell/tests/e2e/managed_presets.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

constexpr int kMany = 3000;

size_t presetFilesIn(const std::string& folder) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".ostrelpreset") ++n;
    return n;
}

// The managed presets and a bank "Many" of kMany presets.
class LongPaste : public ManagedPresets {
protected:
    void SetUp() override {
        const std::string state("SAVQ\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20);
        const std::string many = config.path + "/KM-Ostrel/presets/Many/";
        for (int i = 0; i < kMany; ++i)
            ASSERT_TRUE(writeFile(many + "M" + std::to_string(i) + ".ostrelpreset", state));
        ManagedPresets::SetUp();
    }
};

TEST_F(LongPaste, TheStatusCountsThePasteAndEscapeEndsItKeepingWhatWasPasted) {
    openManager();
    ASSERT_TRUE(clickBank("Many", kMany));
    ASSERT_TRUE(clickExact("M0"));
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    typeKey(XK_a, XK_Control_L);
    typeKey(XK_c, XK_Control_L);
    ASSERT_TRUE(statusReads(std::to_string(kMany) + " copied: pick a bank (and a slot) and PASTE"))
        << status();
    ASSERT_TRUE(clickBank("Pads", 1));
    const std::string pads = folder + "/Pads";
    ASSERT_TRUE(clickExact("PASTE"));

    // The count goes up while the window draws it.
    const Box line = boxOf(find("class", "pm-status"));
    std::string first;
    ASSERT_TRUE(waitUntil(client, [&] { return (first = status()).rfind("pasting ", 0) == 0; })) << status();
    EXPECT_NE(first.find(" of " + std::to_string(kMany) + " into Pads - Esc cancels"), std::string::npos)
        << first;
    const test::Picture early = screenshot(client);
    ASSERT_TRUE(waitUntil(client, [&] { return status() != first && status().rfind("pasting ", 0) == 0; }))
        << status();
    std::pair<int, int> ink{-1, -1};
    EXPECT_TRUE(waitUntil(client,
                          [&] {
                              const test::Picture now = screenshot(client);
                              ink = inkColumns(now, line);
                              return differingShare(early, now, line) > 0.002 &&
                                     ink.second - ink.first >= 30 * 5;
                          }))
        << "the count is not drawn going up: ink over " << ink.first << ".." << ink.second;
    EXPECT_LT(presetFilesIn(pads), size_t(1 + kMany)) << "the paste ended before Escape";

    typeKey(XK_Escape);
    // The copies go to the disk off the UI thread: the status says " -
    // saving" until the last of them is written.
    const auto ends = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    ASSERT_TRUE(waitUntil(client, [&] {
        const std::string s = status();
        return s.rfind("paste cancelled after ", 0) == 0 && !ends(s, " - saving");
    })) << status();
    const std::string said = status();
    // "paste cancelled after N of 3000: N pasted into Pads"
    const size_t n = std::stoul(said.substr(std::string("paste cancelled after ").size()));
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, size_t(kMany));
    EXPECT_EQ(said, "paste cancelled after " + std::to_string(n) + " of " + std::to_string(kMany) + ": " +
                        std::to_string(n) + " pasted into Pads");
    expectStatusDrawn(said);
    EXPECT_EQ(presetFilesIn(pads), 1 + n);
    EXPECT_TRUE(pointer.focus("KM-Ostrel"));
    ask(client, "WAIT 10");
    EXPECT_EQ(presetFilesIn(pads), 1 + n) << "the paste went on after Escape";
    // The drawer stays open, its Pads row counting what was pasted.
    EXPECT_TRUE(find("class", "pm-root")["visible"].get<bool>());
    EXPECT_TRUE(waitUntil(client, [&] { return !exact("Pads  " + std::to_string(1 + n)).is_null(); }));
}

} // namespace
} // namespace qv
#endif
