// The panel as a player reads it in the program's default 1400 x 449
// window: the smallest captions and the scale numbers stand at least 7
// pixels tall in the screenshot, and the strip's SAVE and DELETE (disabled
// at the start) have capitals as tall and stand out from the strip's black
// by at least 4.5:1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devtools/gui_driver/tests/png_reply.h"
#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen.h"

namespace qv {
namespace {

#ifdef KMO_STANDALONE_PROGRAM

using e2e::ask;
using e2e::TempFolder;

int luma(uint32_t abgr) {
    return (int(abgr & 0xFF) * 2126 + int((abgr >> 8) & 0xFF) * 7152 + int((abgr >> 16) & 0xFF) * 722) /
           10000;
}

double linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(uint32_t abgr) {
    return 0.2126 * linear(int(abgr & 0xFF)) + 0.7152 * linear(int((abgr >> 8) & 0xFF)) +
           0.0722 * linear(int((abgr >> 16) & 0xFF));
}

// The heights of the runs of screen rows that hold ink brighter than
// `level` (the legends are off-white on the dark enamel) within a rectangle.
std::vector<int> inkRuns(const test::Picture& p, int x0, int y0, int x1, int y1, int level = 120) {
    std::vector<int> runs;
    int run = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, p.height - 1); ++y) {
        bool ink = false;
        for (int x = std::max(x0, 0); x <= std::min(x1, p.width - 1) && !ink; ++x)
            ink = luma(p.at(x, y)) > level;
        if (ink) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run > 0) runs.push_back(run);
    return runs;
}

class PanelLegibility : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ready()) << "no Xvfb of our own";
        ASSERT_TRUE(
            e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config, screen.displayEntry()));
        ask(client, "WAIT 10");
        picture = test::decodePng(test::pngOfReply(ask(client, "SCREENSHOT_B64", 60000)));
        ASSERT_GT(picture.width, 0);
        const nlohmann::json plate = e2e::jsonOf(ask(client, "PICK by=class val=ost-plate"));
        ASSERT_TRUE(plate.is_object());
        ox = plate["rect"]["x"], oy = plate["rect"]["y"];
        scale = double(plate["rect"]["w"]) / 2652.0;
    }
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    // Ink runs of a rectangle given in drawing units.
    std::vector<int> runsAt(double u0, double v0, double u1, double v1) const {
        return inkRuns(picture, int(std::floor(ox + u0 * scale)), int(std::floor(oy + v0 * scale)),
                       int(std::ceil(ox + u1 * scale)), int(std::ceil(oy + v1 * scale)));
    }

    e2e::WideScreen screen;
    TempFolder dir, config;
    GUIClient client;
    test::Picture picture;
    int ox = 0, oy = 0;
    double scale = 0;
};

TEST_F(PanelLegibility, CaptionsAndScaleNumbersStandSevenPixelsTall) {
    EXPECT_EQ(picture.width, 1400);
    EXPECT_EQ(picture.height, 449);
    EXPECT_NEAR(scale, 0.534, 0.01);
    struct Place {
        const char* what;
        double u0, v0, u1, v1;
        size_t lines;
    };
    // Over the filter's attack fader: "ATTACK" over "АТАКА"; under its
    // decay fader: "DECAY" over "ЗАТУХАНИЕ"; over the first key-tracking
    // switch: "KBD CONTROL" over "КЛАВИАТУРА"; the "10" and the "0" of the
    // filter depth's scale; a voice's tune caption.
    const Place places[] = {
        {"ATTACK / АТАКА", 1900, 58, 1970, 100, 2},
        {"DECAY / ЗАТУХАНИЕ", 1965, 438, 2050, 481, 2},
        {"KBD CONTROL / КЛАВИАТУРА", 2120, 100, 2220, 142, 2},
        {"the scale's 10", 1822, 414, 1846, 432, 1},
        {"the scale's 0", 1817, 112, 1833, 132, 1},
        {"TUNE 1 · НАСТРОЙКА 1", 140, 176, 200, 198, 1},
    };
    for (const Place& p : places) {
        const std::vector<int> runs = runsAt(p.u0, p.v0, p.u1, p.v1);
        ASSERT_EQ(runs.size(), p.lines) << p.what;
        for (int h : runs) EXPECT_GE(h, 7) << p.what;
        // The brightest ink against the darkest enamel around it.
        double brightest = 0, darkest = 1;
        for (int y = int(oy + p.v0 * scale); y <= int(oy + p.v1 * scale); ++y)
            for (int x = int(ox + p.u0 * scale); x <= int(ox + p.u1 * scale); ++x) {
                brightest = std::max(brightest, luminance(picture.at(x, y)));
                darkest = std::min(darkest, luminance(picture.at(x, y)));
            }
        const double contrast = (brightest + 0.05) / (darkest + 0.05);
        EXPECT_GE(contrast, 4.5) << p.what;
        std::printf("%s: %d px, %.2f:1\n", p.what, *std::min_element(runs.begin(), runs.end()), contrast);
    }
}

TEST_F(PanelLegibility, SaveAndDeleteStandSevenPixelsTallInContrast) {
    double saveInk = 0;
    for (const char* word : {"SAVE", "DELETE"}) {
        nlohmann::json button;
        for (int nth = 0; nth < 10 && !button.is_object(); ++nth) {
            const nlohmann::json w = e2e::jsonOf(
                ask(client, std::string("PICK by=text val=") + word + " nth=" + std::to_string(nth)));
            if (!w.is_object()) break;
            if (w["text"] == word && w["visible"].get<bool>() &&
                std::string(w["type"]).find("Button") != std::string::npos)
                button = w;
        }
        ASSERT_TRUE(button.is_object()) << "the strip's " << word;
        if (std::string(word) == "DELETE") {
            EXPECT_FALSE(button["enabled"].get<bool>()) << "nothing to delete";
        }
        const int x = button["rect"]["x"], y = button["rect"]["y"], w = button["rect"]["w"],
                  h = button["rect"]["h"];
        double brightest = 0, darkest = 1;
        for (int j = y; j < y + h && j < picture.height; ++j)
            for (int i = x; i < x + w && i < picture.width; ++i) {
                brightest = std::max(brightest, luminance(picture.at(i, j)));
                darkest = std::min(darkest, luminance(picture.at(i, j)));
            }
        EXPECT_LT(darkest, 0.01) << "the strip is black";
        const double contrast = (brightest + 0.05) / (darkest + 0.05);
        EXPECT_GE(contrast, 4.5) << word << "'s brightest ink against the strip";
        // Capitals only: the one run of rows whose ink reaches half the
        // word's brightest is their height.
        int peak = 0;
        for (int j = y; j < y + h && j < picture.height; ++j)
            for (int i = x; i < x + w && i < picture.width; ++i)
                peak = std::max(peak, luma(picture.at(i, j)));
        const std::vector<int> runs = inkRuns(picture, x, y, x + w - 1, y + h - 1, peak / 2);
        ASSERT_EQ(runs.size(), 1u) << word;
        EXPECT_GE(runs.front(), 7) << word;
        std::printf("%s: %d px, %.2f:1\n", word, runs.front(), contrast);
        if (std::string(word) == "SAVE")
            saveInk = brightest;
        else
            EXPECT_LT(brightest, saveInk * 0.8) << "the disabled DELETE is dimmer than SAVE";
    }
}

#endif

} // namespace
} // namespace qv
