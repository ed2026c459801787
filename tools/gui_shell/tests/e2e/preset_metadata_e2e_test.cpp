// The preset manager's metadata file as the world leaves it, met under Xvfb
// with the real pointer (XTest motion in small steps): on a new HOME, with
// no presets folder yet, the first tag is saved and kept after the quit;
// with a metadata file over its cap the manager says its tags and fields
// are read-only and refuses a tag with the reason, and the file keeps its
// bytes, and the summary that says so is drawn whole at the desktop's
// scale too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/gui_shell/tests/e2e/desktop_scale.h"
#include "tools/gui_shell/tests/e2e/managed_presets.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

// A metadata file one byte over its cap.
std::string overCap() {
    std::string big = "tags=Lead\n[Gone.ostrelpreset]\ncomment=";
    big.resize((size_t(4) << 20) + 1, 'c');
    return big;
}

// The program on a configuration folder of the test's own, laid out by the
// test before the start.
class PresetMetadata : public ManagedPresets {
protected:
    void SetUp() override {
        folder = config.path + "/KM-Ostrel/presets";
        trash = home.path + "/data/Trash";
    }
    // The Factory bank's Init, selected in the open manager, and its Lead
    // chip in the details pane clicked.
    void tagInitWithLead() {
        ASSERT_TRUE(clickExact("Factory  16")) << "no Factory bank row";
        ASSERT_TRUE(clickExact("Init"));
        nlohmann::json lead;
        ASSERT_TRUE(waitUntil(client, [&] {
            lead = detailsChip([](const std::string& t) { return t == "Lead"; });
            return !lead.is_null();
        })) << "no Lead chip in the details";
        click(boxOf(lead));
    }
    // Where the screenshots go for a look, when KMO_E2E_SHOTS names a folder.
    void keepShot(const char* name) {
        if (const char* shots = std::getenv("KMO_E2E_SHOTS"))
            writeFile(std::string(shots) + "/" + name + ".png",
                      test::pngOfReply(ask(client, "SCREENSHOT_B64", 60000)));
    }
};

// A new HOME: the first tag says it was done, is drawn so, and the file
// the quit leaves holds it.
TEST_F(PresetMetadata, TheFirstTagOnANewHomeIsSavedAndKept) {
    ASSERT_FALSE(fs::exists(folder));
    launch(KMO_STANDALONE_PROGRAM);
    openManager();
    tagInitWithLead();
    expectStatusDrawn("tagged 1 with Lead");
    keepShot("first-tag");
    EXPECT_EQ(client.quit(30000), 0);
    const std::string text = readFile(folder + "/.library");
    EXPECT_NE(text.find("[factory:Factory/Init]\ntags=Lead\n"), std::string::npos) << text;
}

// A metadata file over 4 MiB: the summary says tags and fields are
// read-only and why, a tag is refused with the reason, drawn whole, and
// the file keeps every byte.
TEST_F(PresetMetadata, AMetadataFileOverItsCapIsSaidAndATagRefused) {
    const std::string big = overCap();
    ASSERT_TRUE(writeFile(folder + "/.library", big));
    launch(KMO_STANDALONE_PROGRAM);
    const std::string why = "the metadata file .library is larger than 4 MiB; it is left as it is";
    openManager();
    ASSERT_TRUE(clickExact("Factory  16")) << "no Factory bank row";
    expectStatusDrawn(
        "Factory: 16 presets, read-only - tags and fields read-only (.library is larger than 4 MiB)");
    keepShot("over-cap-summary");
    tagInitWithLead();
    expectStatusDrawn("tag Lead not changed: " + why);
    keepShot("over-cap-refused");
    const nlohmann::json lead = detailsChip([](const std::string& t) { return t == "Lead"; });
    ASSERT_FALSE(lead.is_null());
    EXPECT_EQ(lead["value"].get<int>(), 0) << "the chip is drawn as not set";
    EXPECT_EQ(client.quit(30000), 0);
    EXPECT_EQ(readFile(folder + "/.library"), big);
}

class PresetMetadataAtScale : public DesktopScaleE2E {};

// At 150 % the summary that says the file is over its cap is drawn whole
// in the status line: its ink spans the text and ends inside the line.
TEST_F(PresetMetadataAtScale, TheOverCapSummaryIsDrawnWholeAt144) {
    ASSERT_TRUE(start(144, [](const std::string& folder) {
        return writeFile(folder + "/KM-Ostrel/presets/.library", overCap());
    }));
    GUIClient& c = *client;
    Box library;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "class", "qva-library", library); }));
    click(library);
    ASSERT_TRUE(waitUntil(c, [&] {
        const nlohmann::json d = pickNth(c, "class", "pm-root");
        return !d.is_null() && d["visible"].get<bool>() && !pickNth(c, "text", "EXPORT").is_null();
    }));
    ask(c, "WAIT 10");
    nlohmann::json row;
    ASSERT_TRUE(waitUntil(c, [&] { return !(row = shownWithText(c, "Factory  16")).is_null(); }));
    click(boxOf(row));
    const std::string text =
        "Factory: 16 presets, read-only - tags and fields read-only (.library is larger than 4 MiB)";
    ASSERT_TRUE(waitUntil(c, [&] { return managerStatus(c) == text; })) << managerStatus(c);
    const Box line = boxOf(pickNth(c, "class", "pm-status"));
    std::pair<int, int> ink{-1, -1};
    EXPECT_TRUE(waitUntil(c,
                          [&] {
                              ink = inkColumns(screenshot(c), line);
                              return ink.first >= 0 && ink.second - ink.first >= int(text.size()) * 7;
                          }))
        << "drawn over columns " << ink.first << ".." << ink.second << " of " << show(line);
    EXPECT_LT(ink.second, line.x + line.w - 2) << "the text is cut at the line's end, " << show(line);
    if (const char* shots = std::getenv("KMO_E2E_SHOTS"))
        writeFile(std::string(shots) + "/over-cap-144.png",
                  test::pngOfReply(ask(c, "SCREENSHOT_B64", 60000)));
}

} // namespace
} // namespace qv
#endif
