// The panel as a player reads it in the program's default 1400 x 449
// window: the smallest captions and the scale numbers stand at least 6
// pixels tall in the screenshot, and the strip's disabled DELETE stands
// out from the strip's black by at least 3:1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The heights of the runs of screen rows that hold silk-screen ink (the
// legends are off-white on the dark enamel) within a rectangle.
std::vector<int> inkRuns(const test::Picture& p, int x0, int y0, int x1, int y1) {
    std::vector<int> runs;
    int run = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, p.height - 1); ++y) {
        bool ink = false;
        for (int x = std::max(x0, 0); x <= std::min(x1, p.width - 1) && !ink; ++x)
            ink = luma(p.at(x, y)) > 120;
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

TEST_F(PanelLegibility, CaptionsAndScaleNumbersStandSixPixelsTall) {
    EXPECT_EQ(picture.width, 1400);
    EXPECT_EQ(picture.height, 449);
    EXPECT_NEAR(scale, 0.534, 0.01);
    struct Place {
        const char* what;
        double u0, v0, u1, v1;
        size_t lines;
    };
    // Under the filter's attack fader: "ATTACK" over "АТАКА"; over the
    // first key-tracking switch: "KBD CONTROL" over "КЛАВИАТУРА"; the "10"
    // and the "0" of the filter depth's scale; a voice's tune caption.
    const Place places[] = {
        {"ATTACK / АТАКА", 1905, 436, 1965, 478, 2},     {"KBD CONTROL / КЛАВИАТУРА", 2120, 98, 2220, 140, 2},
        {"the scale's 10", 1820, 402, 1832, 422, 1},     {"the scale's 0", 1820, 112, 1832, 132, 1},
        {"TUNE 1 · НАСТРОЙКА 1", 200, 176, 300, 198, 1},
    };
    for (const Place& p : places) {
        const std::vector<int> runs = runsAt(p.u0, p.v0, p.u1, p.v1);
        ASSERT_EQ(runs.size(), p.lines) << p.what;
        for (int h : runs) EXPECT_GE(h, 6) << p.what;
    }
}

TEST_F(PanelLegibility, TheDisabledDeleteStandsOutFromTheStrip) {
    nlohmann::json del;
    for (int nth = 0; nth < 10 && !del.is_object(); ++nth) {
        const nlohmann::json w =
            e2e::jsonOf(ask(client, "PICK by=text val=DELETE nth=" + std::to_string(nth)));
        if (!w.is_object()) break;
        if (w["visible"].get<bool>() && std::string(w["type"]).find("Button") != std::string::npos) del = w;
    }
    ASSERT_TRUE(del.is_object()) << "the strip's DELETE";
    EXPECT_FALSE(del["enabled"].get<bool>()) << "nothing to delete at start";
    const int x = del["rect"]["x"], y = del["rect"]["y"], w = del["rect"]["w"], h = del["rect"]["h"];
    double brightest = 0, darkest = 1;
    for (int j = y; j < y + h && j < picture.height; ++j)
        for (int i = x; i < x + w && i < picture.width; ++i) {
            brightest = std::max(brightest, luminance(picture.at(i, j)));
            darkest = std::min(darkest, luminance(picture.at(i, j)));
        }
    EXPECT_LT(darkest, 0.01) << "the strip is black";
    const double contrast = (brightest + 0.05) / (darkest + 0.05);
    EXPECT_GE(contrast, 3.0) << "DELETE's brightest ink against the strip";
}

#endif

} // namespace
} // namespace qv
