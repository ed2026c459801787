// The render drawing as the SVG panel and the control factory read it: its
// size, its 64 controls, their fit and proportions, and that it rasterises
// with the design guides hidden.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "audio/instrument/instrument_parameters.h"
#include "instrument_ui/param_enum.h"
#include "tools/ostrel_art/panel_layout.h"
#include "tools/ostrel_art/tests/art_test_support.h"
#include "ui/image/svg/svg_image.h"
#include "ui/image/svg/svg_rasterizer.h"

namespace ostrel_art::testing {
namespace {

// Parsed on first use and shared by the tests. A failed parse leaves the list empty, and loops
// over it then check nothing; the count of 64 in HoldsTheSixtyFourControls is what reports that.
const std::vector<Group>& groups() {
    static const std::vector<Group> g = controlGroups(drawingText());
    return g;
}

// Being a set, the result drops repeated ids, so a duplicate shows up as a count that is too
// small.
std::set<std::string> idsWithRole(const char* role) {
    std::set<std::string> out;
    for (const Group& g : groups())
        if (g.role == role) out.insert(g.id);
    return out;
}

// Reads the travel as "a,b" and fails unless both numbers are there. By the direction checks
// below, a is the position at value 1 and b the position at value 0, on the same axis as the
// group's box.
bool travelOf(const Group& g, double& a, double& b) {
    return std::sscanf(g.travel.c_str(), "%lf,%lf", &a, &b) == 2;
}

TEST(RenderDrawing, IsADesignOf2652By804InTheSvgSubset) {
    const std::string svg = drawingText();
    ASSERT_FALSE(svg.empty());
    // Everything up to the first '>' is taken as the root tag, so the file has to open with the
    // svg element itself. The leading space in the searches keeps width from matching inside a
    // longer name such as stroke-width.
    const std::string root = svg.substr(0, svg.find('>') + 1);
    EXPECT_NE(root.find(" width=\"2652\""), std::string::npos) << root;
    EXPECT_NE(root.find(" height=\"804\""), std::string::npos);
    EXPECT_NE(root.find(" viewBox=\"0 0 2652 804\""), std::string::npos);
    std::set<std::string> elements;
    // Collects the letters and digits after each '<': "<path d=" gives "path". Closing tags and
    // comments give an empty name and are skipped.
    for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        size_t end = at + 1;
        while (end < svg.size() && std::isalnum(static_cast<unsigned char>(svg[end]))) ++end;
        if (end > at + 1) elements.insert(svg.substr(at + 1, end - at - 1));
    }
    EXPECT_EQ(elements, (std::set<std::string>{"svg", "g", "path"})) << "paths only: no text, no filters";
}

TEST(RenderDrawing, HoldsTheSixtyFourControls) {
    double width = 0, height = 0;
    // Parses afresh to get the drawing's size, which stays 0 by 0 if the parse fails.
    EXPECT_EQ(controlGroups(drawingText(), &width, &height).size(), 64u);
    EXPECT_EQ(width, 2652.0);
    EXPECT_EQ(height, 804.0);
    ASSERT_EQ(groups().size(), 64u);
    EXPECT_EQ(idsWithRole("slider"),
              (std::set<std::string>{"tune-1",           "tune-2",        "tune-3",        "lfo-rate",
                                     "vibrato-depth",    "tremolo-depth", "tune",          "filter-range",
                                     "filter-sharpness", "filter-depth",  "filter-attack", "filter-decay",
                                     "filter-level",     "amp-attack",    "amp-decay",     "amp-level",
                                     "volume",           "voice-1-level", "voice-2-level", "voice-3-level",
                                     "unison-16"}));
    // Three registers of five caps, three waveforms of three and four LFO waves: 15 + 9 + 4. With
    // 21 sliders, 14 toggles and the keyboard that makes 64.
    EXPECT_EQ(idsWithRole("radio").size(), 28u);
    EXPECT_EQ(idsWithRole("keyboard"), std::set<std::string>{"keyboard"});
    std::map<std::string, std::set<std::string>> toggles;
    for (const Group& g : groups())
        if (g.role == "toggle") toggles[g.options].insert(g.id);
    EXPECT_EQ(toggles["round"],
              (std::set<std::string>{"vibrato-1", "vibrato-2", "vibrato-3", "voice-1-on", "voice-2-on",
                                     "voice-3-on", "mod-1x3", "tremolo", "unison", "strings"}));
    EXPECT_EQ(toggles["square"], (std::set<std::string>{"key-track-1", "key-track-2", "decay-switch"}));
    EXPECT_EQ(toggles["square-red"], std::set<std::string>{"power"});
    // Catches a toggle with an unknown style. The lookups above insert missing keys, but their own
    // comparisons have failed by then.
    EXPECT_EQ(toggles.size(), 3u);
    for (const Group& g : groups()) {
        if (g.role == "keyboard") {
            EXPECT_EQ(g.options, "41|44");
        }
    }
}

TEST(RenderDrawing, SlidersCarryAnOrientAndATravelInsideTheirAxis) {
    const std::set<std::string> colours = {"red", "yellow", "black", "blue"};
    for (const Group& g : groups()) {
        if (g.role != "slider") continue;
        EXPECT_TRUE(colours.count(g.options)) << g.id << " " << g.options;
        ASSERT_TRUE(g.orient == "h" || g.orient == "v") << g.id;
        double a = 0, b = 0;
        ASSERT_TRUE(travelOf(g, a, b)) << g.id << " " << g.travel;
        // The box's extent along the slider's own axis. Both travel ends must lie strictly inside
        // it, because the thumb needs room beyond its centre at each end.
        const double lo = g.orient == "h" ? g.x : g.y, hi = lo + (g.orient == "h" ? g.w : g.h);
        EXPECT_GT(a, lo) << g.id;
        EXPECT_LT(a, hi) << g.id;
        EXPECT_GT(b, lo) << g.id;
        EXPECT_LT(b, hi) << g.id;
        EXPECT_NE(a, b) << g.id;
    }
}

TEST(RenderDrawing, SliderDirectionsFollowTheirScales) {
    for (const Group& g : groups()) {
        if (g.role != "slider") continue;
        double a = 0, b = 0;
        ASSERT_TRUE(travelOf(g, a, b));
        // rfind with position 0 is a prefix test. The filter and amp sliders run downwards, so b,
        // their value 0, has the smaller y; other vertical sliders have value 1 at the top.
        const bool zeroAtTop = g.id.rfind("filter-", 0) == 0 || g.id.rfind("amp-", 0) == 0;
        if (g.orient == "h")
            EXPECT_LT(b, a) << g.id << ": value 0 at the left";
        else if (zeroAtTop)
            EXPECT_LT(b, a) << g.id << ": value 0 at the top";
        else
            EXPECT_LT(a, b) << g.id << ": value 1 at the top";
    }
}

TEST(RenderDrawing, RadioCapsCoverEveryValueOnce) {
    std::map<std::string, std::set<int>> seen;
    for (const Group& g : groups()) {
        if (g.role != "radio") continue;
        EXPECT_EQ(g.options, "round") << g.id;
        ASSERT_FALSE(g.index.empty()) << g.id;
        // insert reports false when the parameter already has a cap with this index, so duplicates
        // fail here and gaps fail in the comparison with expected.
        EXPECT_TRUE(seen[g.param].insert(std::stoi(g.index)).second) << g.id;
        EXPECT_EQ(g.id.rfind(g.param + "-", 0), 0u) << g.id;
    }
    const std::map<std::string, std::set<int>> expected = {
        {"reg-1", {0, 1, 2, 3, 4}}, {"reg-2", {0, 1, 2, 3, 4}}, {"reg-3", {0, 1, 2, 3, 4}},
        {"wave-1", {0, 1, 2}},      {"wave-2", {0, 1, 2}},      {"wave-3", {0, 1, 2}},
        {"lfo-wave", {0, 1, 2, 3}},
    };
    EXPECT_EQ(seen, expected);
}

TEST(RenderDrawing, EveryKeyButTheKeyboardsNamesAParameter) {
    const qva::PluginDescriptor& d = ostrel::pluginDescriptor();
    // The scope is made before the lookup table is fetched and stays alive until the last lookup.
    qv::ParamEnumScope scope(d.parameters, d.parameterCount);
    const qv::ParamEnumInfo& info = qv::paramEnumInfo();
    for (const Group& g : groups()) {
        // A control is bound by its param attribute, or by its id when it has none, as with radio
        // caps, which share one param. An index of 0 or less counts as no parameter.
        const std::string key = g.param.empty() ? g.id : g.param;
        const int32_t i = info.indexOfName(jx::StringView(key));
        if (g.role == "keyboard")
            EXPECT_LE(i, 0) << key;
        else
            EXPECT_GT(i, 0) << key << " names no parameter";
    }
}

TEST(RenderDrawing, ControlsLieInsideTheWindowAndApart) {
    const auto& gs = groups();
    for (size_t i = 0; i < gs.size(); ++i) {
        const Group& a = gs[i];
        EXPECT_GE(a.x, 17) << a.id;
        EXPECT_GE(a.y, 5) << a.id;
        EXPECT_LE(a.x + a.w, 2635) << a.id;
        EXPECT_LE(a.y + a.h, 790) << a.id;
        for (size_t j = i + 1; j < gs.size(); ++j) {
            const Group& b = gs[j];
            // Two boxes are apart if one ends before the other begins on either axis. Touching
            // edges pass. Each pair is compared once.
            const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << a.id << " overlaps " << b.id;
        }
    }
}

// The sprite row a control draws, by the control factory's rules.
int thumbRow(const Group& g) {
    // The order matters: black wins in both directions, and volume gets the metal thumb by its id,
    // unless its colour is black or blue. The numbers are the rows drawRow paints.
    if (g.options == "black") return 11;
    if (g.orient == "h") return g.options == "yellow" ? 7 : 6;
    return g.options == "blue" ? 9 : g.id == "volume" ? 10 : 8;
}

void expectAspect(const std::string& id, double w, double h, const SpriteRow& row) {
    // The tolerance is on the ratio of the two aspects, so it is 2 percent whatever the shape: a
    // body of aspect 0.5 accepts about 0.49 to 0.51.
    const double want = row.bodyW / row.bodyH, got = w / h;
    EXPECT_NEAR(got / want, 1.0, 0.02) << id << ": " << w << " x " << h;
}

TEST(RenderDrawing, EveryControlKeepsItsSpriteBodysAspect) {
    std::set<int> rows;
    for (const Group& g : groups()) {
        if (g.role == "slider") {
            double a = 0, b = 0;
            ASSERT_TRUE(travelOf(g, a, b));
            const int row = thumbRow(g);
            rows.insert(row);
            const double along = g.orient == "h" ? g.w : g.h, across = g.orient == "h" ? g.h : g.w;
            // The box covers the thumb's whole sweep, so what the travel leaves over is the
            // thumb's length: a box 200 long with a travel of 160 holds a thumb of 40.
            const double thumb = along - std::fabs(a - b);
            if (g.orient == "h")
                expectAspect(g.id, thumb, across, kSpriteRows[row]);
            else
                expectAspect(g.id, across, thumb, kSpriteRows[row]);
        } else if (g.role == "keyboard") {
            // The width is shared by 26 white keys, and 0.974 is the part of the pitch that
            // whiteKey in sprites.cpp gives to the body. Change the two together.
            expectAspect(g.id, g.w / 26 * 0.974, g.h, kSpriteRows[14]);
        } else {
            // Compares with the unlit or off row of each style; radio caps are round and use row
            // 0.
            const int row = g.options == "square-red" ? 4 : g.options == "square" ? 2 : 0;
            expectAspect(g.id, g.w, g.h, kSpriteRows[row]);
        }
    }
    EXPECT_EQ(rows, (std::set<int>{6, 7, 8, 9, 10, 11})) << "every thumb row is used";
}

// Draws the image at scale 1 and counts the pixels with any alpha; magenta receives how many of
// them have the guides' colour. The shapes' visibility flags are changed in spite of the const
// image, and stay changed after the call.
int countInk(const qv::SvgImage& image, bool hideGuides, int& magenta) {
    std::vector<uint8_t> px(size_t(kDrawingWidth) * kDrawingHeight * 4);
    for (qv::SvgShape* s = image.shapes; s; s = s->next) {
        const bool guide = std::strstr(s->classes, "no-render") != nullptr;
        // The flag is written for every shape, set as well as cleared, so a call does not depend
        // on what an earlier one left behind.
        s->flags =
            uint8_t(guide && hideGuides ? s->flags & ~qv::kSvgShapeVisible : s->flags | qv::kSvgShapeVisible);
    }
    qv::SvgRasterizer* r = qv::createSvgRasterizer();
    qv::rasterizeSvg(r, &image, 0, 0, 1.0f, px.data(), kDrawingWidth, kDrawingHeight, kDrawingWidth * 4);
    qv::deleteSvgRasterizer(r);
    int ink = 0;
    magenta = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        if (px[i + 3] == 0) continue;
        ++ink;
        if (px[i] > 200 && px[i + 1] < 80 && px[i + 2] > 200) ++magenta;
    }
    return ink;
}

TEST(RenderDrawing, RasterisesWithTheGuidesHidden) {
    std::string svg = drawingText();
    // The deleter frees the image even when an assertion leaves the test early.
    std::unique_ptr<qv::SvgImage, void (*)(qv::SvgImage*)> image(qv::parseSvg(svg.data(), "px", 96),
                                                                 qv::deleteSvgImage);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2652.0f);
    EXPECT_EQ(image->height, 804.0f);
    int guides = 0, shapes = 0;
    for (const qv::SvgShape* s = image->shapes; s; s = s->next, ++shapes)
        if (std::strstr(s->classes, "no-render")) ++guides;
    EXPECT_GT(guides, 0);
    EXPECT_GT(shapes, 100) << "legends, marks and frames";
    int magentaShown = 0, magentaHidden = 0;
    // The first pass proves that visible guides do produce magenta. Without it, a count of zero in
    // the second pass could just mean that the colour test never matches.
    countInk(*image, false, magentaShown);
    const int ink = countInk(*image, true, magentaHidden);
    EXPECT_GT(magentaShown, 1000) << "the guides draw";
    EXPECT_EQ(magentaHidden, 0) << "hidden, the guides are gone";
    EXPECT_GT(ink, 20000) << "the visible layer draws";
}

} // namespace
} // namespace ostrel_art::testing
