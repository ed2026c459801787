// The parameter context menu of the standalone KMOstrel as a user meets
// it: the real pointer (XTest, in small steps) right-clicks the VOICE 1
// LEVEL fader, the menu opens at the pointer, is drawn at its own size,
// keeps its rectangle and stays open while the pointer crosses every item
// in 2-pixel steps, and a click on "Set to Default" sets the fader to its
// default.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "devtools/gui_driver/tests/png_reply.h"
#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::jsonOf;
using e2e::Pointer;
using e2e::TempFolder;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

Rect rectOf(const nlohmann::json& j) {
    const nlohmann::json& r = j["rect"];
    return {r["x"].get<int>(), r["y"].get<int>(), r["w"].get<int>(), r["h"].get<int>()};
}

std::string show(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

// Columns of a box in the picture holding light ink (the menu's text).
void inkColumns(const test::Picture& p, const Rect& box, int& first, int& last) {
    first = -1, last = -1;
    for (int x = std::max(0, box.x); x < std::min(p.width, box.x + box.w); ++x)
        for (int y = std::max(0, box.y); y < std::min(p.height, box.y + box.h); ++y) {
            const uint32_t c = p.at(x, y);
            const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
            if (r > 170 && g > 170 && b > 150) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
}

class ParamMenuE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pointer.open());
        ASSERT_TRUE(e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config));
        bool placed = false;
        for (int i = 0; i < 100 && !placed; ++i) {
            placed = pointer.windowOrigin("KM-Ostrel", originX, originY);
            if (!placed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(placed) << "the main window is not on the screen";
        // VOICE 1 LEVEL: the first of the mixer's tall faders.
        for (int nth = 0; nth < 64 && fader.is_null(); ++nth) {
            const nlohmann::json f =
                jsonOf(ask(client, "PICK by=type val=OstSlider nth=" + std::to_string(nth)));
            if (f.is_null()) break;
            if (f["rect"]["h"].get<int>() > 3 * f["rect"]["w"].get<int>()) fader = f;
        }
        ASSERT_FALSE(fader.is_null());
        hash = std::to_string(fader["id_hash"].get<uint32_t>());
    }
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    nlohmann::json menu() { return jsonOf(ask(client, "PICK by=type val=QVMenuWindow")); }
    // The fader as drawn: its column of the window's pixels.
    std::vector<uint32_t> faderPixels() {
        const test::Picture shot = test::decodePng(test::pngOfReply(ask(client, "SCREENSHOT_B64")));
        std::vector<uint32_t> out;
        int x = 0, y = 0, w = 0, h = 0;
        EXPECT_TRUE(e2e::rectOf(client, "id_hash=" + hash, x, y, w, h));
        for (int yy = y; yy < std::min(shot.height, y + h); ++yy)
            for (int xx = x; xx < std::min(shot.width, x + w); ++xx) out.push_back(shot.at(xx, yy));
        return out;
    }
    // Where the driver's viewport point lies on the screen.
    void toScreen(int x, int y) { pointer.moveTo(originX + x, originY + y); }

    TempFolder dir, config;
    GUIClient client;
    Pointer pointer;
    nlohmann::json fader;
    std::string hash;
    int originX = 0, originY = 0;
};

TEST_F(ParamMenuE2E, OpensAtThePointerKeepsItsRectangleAndSetsTheDefault) {
    const Rect f = rectOf(fader);
    // The fader away from its default first: a drag of its cap.
    const int cx = f.x + f.w / 2;
    const std::vector<uint32_t> atDefault = faderPixels();
    ASSERT_FALSE(atDefault.empty());
    toScreen(cx, f.y + 10);
    pointer.press(1, true);
    toScreen(cx, f.y + 70);
    pointer.press(1, false);
    // On a loaded machine the drag's motion can take many frames to arrive.
    bool moved = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !moved && std::chrono::steady_clock::now() < until;) {
        ask(client, "WAIT 1");
        moved = faderPixels() != atDefault;
    }
    ASSERT_TRUE(moved) << "the drag moved the fader";
    // And it stays where the drag left it: once the release has closed the
    // value's bubble, the fader is drawn away from its default still.
    ASSERT_TRUE(e2e::waitUntil(client, [&] {
        return jsonOf(ask(client, "PICK by=type val=QVKnobTooltip")).is_null();
    })) << "the release leaves the value's bubble open";
    ask(client, "WAIT 2");
    ASSERT_NE(faderPixels(), atDefault) << "the drag's end put the fader back at its default";

    // The real pointer comes from below the fader and right-clicks it.
    const int px = cx, py = f.y + f.h / 3;
    pointer.place(originX + px, originY + py + 60);
    toScreen(px, py);
    ask(client, "WAIT 3");
    pointer.click(3);
    // The click comes through the X server, the menu opens over frames
    // of its own: its rectangle once it stays put.
    ASSERT_TRUE(e2e::waitUntil(client, [&] { return !menu().is_null(); })) << "no menu opened";
    const Rect opened = rectOf(jsonOf(e2e::settledPick(client, "PICK by=type val=QVMenuWindow")));
    EXPECT_LE(std::abs(opened.x - px), 4) << show(opened) << " at the pointer " << px << "," << py;
    EXPECT_LE(std::abs(opened.y - py), 4) << show(opened);
    EXPECT_LT(opened.w, 400) << "as wide as its items: " << show(opened);
    const nlohmann::json viewports = jsonOf(ask(client, "LIST_VIEWPORTS"));
    const nlohmann::json& main = viewports["viewports"][0];
    EXPECT_LE(opened.x + opened.w, main["logical_width"].get<int>()) << "inside the window";
    // It fits: no scroll arrow over its rows.
    for (int nth = 0; nth < 2; ++nth) {
        const nlohmann::json arrow =
            jsonOf(ask(client, "PICK by=class val=menu-scroll-arrow nth=" + std::to_string(nth)));
        EXPECT_TRUE(arrow.is_null() || !arrow["visible"].get<bool>()) << arrow.dump();
    }

    // Its own pixels: the items' text starts at the menu's left and ends
    // near its right edge (the row's padding and the list's 140px minimum).
    // Under load the text can come a few frames after the menu's box: the
    // pixels are read from the first screenshot that shows it.
    test::Picture shot;
    int first = -1, last = -1;
    e2e::waitUntil(client, [&] {
        shot = test::decodePng(test::pngOfReply(ask(client, "SCREENSHOT_B64")));
        if (shot.width > 0) inkColumns(shot, opened, first, last);
        return first >= 0;
    });
    ASSERT_GT(shot.width, 0);
    ASSERT_GE(first, 0) << "no text drawn in the menu";
    EXPECT_LE(first - opened.x, 24) << "left-aligned items";
    EXPECT_LE(opened.x + opened.w - last, 64) << "no empty stretch at the right: text ends at " << last;

    // Across every item in 2-pixel steps: the rectangle never changes and
    // the menu stays open.
    const nlohmann::json set = jsonOf(ask(client, "PICK by=text val=\"Set to Default\""));
    ASSERT_FALSE(set.is_null());
    const Rect item = rectOf(set);
    const int across = opened.x + opened.w / 2;
    toScreen(across, opened.y + 2);
    for (int y = opened.y + 2; y < opened.y + opened.h - 2; y += 2) {
        toScreen(across + (y % 6) - 2, y);
        ask(client, "WAIT 1");
        const nlohmann::json now = menu();
        ASSERT_FALSE(now.is_null()) << "closed at y " << y;
        ASSERT_EQ(rectOf(now), opened) << "at y " << y << ": " << show(rectOf(now));
    }
    // And a click on "Set to Default".
    toScreen(item.x + item.w / 3, item.y + item.h / 2);
    ask(client, "WAIT 3");
    EXPECT_EQ(rectOf(menu()), opened);
    pointer.click(1);
    e2e::waitUntil(client, [&] { return menu().is_null(); });
    EXPECT_TRUE(menu().is_null()) << "the choice closes the menu";
    e2e::waitUntil(client, [&] { return faderPixels() == atDefault; });
    EXPECT_EQ(faderPixels(), atDefault) << "back at its default, as it was drawn at launch";
}

// A fader at the window's right edge: the menu does not fit in the window
// and gets a window of its own, which opens at the pointer on the screen
// and keeps its place and size while the pointer crosses it.
TEST_F(ParamMenuE2E, AtTheRightEdgeItsOwnWindowOpensAtThePointer) {
    nlohmann::json last;
    for (int nth = 0; nth < 64; ++nth) {
        const nlohmann::json f = jsonOf(ask(client, "PICK by=type val=OstSlider nth=" + std::to_string(nth)));
        if (f.is_null()) break;
        if (f["rect"]["h"].get<int>() > 3 * f["rect"]["w"].get<int>() &&
            (last.is_null() || f["rect"]["x"].get<int>() > last["rect"]["x"].get<int>()))
            last = f;
    }
    ASSERT_FALSE(last.is_null());
    const Rect f = rectOf(last);
    const int px = f.x + f.w / 2, py = f.y + f.h / 3;
    pointer.place(originX + px - 40, originY + py + 40);
    toScreen(px, py);
    ask(client, "WAIT 3");
    pointer.click(3);
    nlohmann::json own;
    const auto popupViewport = [this]() {
        const nlohmann::json all = jsonOf(ask(client, "LIST_VIEWPORTS"));
        for (const nlohmann::json& v : all["viewports"])
            if (!v["is_main"].get<bool>()) return v;
        return nlohmann::json();
    };
    ASSERT_TRUE(e2e::waitUntil(client, [&] { return !(own = popupViewport()).is_null(); }))
        << "the menu got no window of its own";
    // The server maps and places it: its place and size once they stay.
    ASSERT_TRUE(e2e::waitUntil(client, [&] {
        const nlohmann::json was = own;
        ask(client, "WAIT 3");
        own = popupViewport();
        return !own.is_null() && own["pos"] == was["pos"] && own["logical_width"] == was["logical_width"] &&
               own["logical_height"] == was["logical_height"];
    })) << "the menu's window does not keep its place";
    const Rect at{own["pos"]["x"].get<int>(), own["pos"]["y"].get<int>(), own["logical_width"].get<int>(),
                  own["logical_height"].get<int>()};
    const int sx = originX + px, sy = originY + py;
    // At the pointer, or moved left as far as keeps it on the screen (with
    // the popups' 4-pixel edge padding).
    const int wantX = std::min(sx, pointer.screenWidth() - 4 - at.w);
    EXPECT_LE(std::abs(at.x - wantX), 4) << show(at) << " for the pointer at " << sx << "," << sy;
    EXPECT_LE(at.x + at.w, pointer.screenWidth()) << show(at);
    EXPECT_LE(std::abs(at.y - sy), 4) << show(at);
    EXPECT_LT(at.w, 400) << show(at);
    EXPECT_LT(at.h, 120) << show(at);
    pointer.moveTo(at.x + at.w / 2, at.y + 2);
    for (int y = at.y + 2; y < at.y + at.h - 2; y += 2) {
        pointer.moveTo(at.x + at.w / 2 + (y % 6) - 2, y);
        ask(client, "WAIT 1");
        const nlohmann::json now = popupViewport();
        ASSERT_FALSE(now.is_null()) << "closed at y " << y;
        const Rect r{now["pos"]["x"].get<int>(), now["pos"]["y"].get<int>(), now["logical_width"].get<int>(),
                     now["logical_height"].get<int>()};
        ASSERT_EQ(r, at) << "at y " << y << ": " << show(r);
    }
}

} // namespace
} // namespace qv
#endif
