// The standalone KMOstrel with its preset manager's drawer open, met with
// the real pointer (XTest, in small steps): once the drawer has slid in
// and stands still, the program draws only what changes on the screen,
// the CPU readout and the search field's blinking caret, and wakes only
// for those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen_program.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::Box;
using e2e::jsonOf;
using e2e::show;
using e2e::TempFolder;

class PresetDrawerIdleE2E : public e2e::WideScreenProgram {
protected:
    // Starts the program with real frames, its preset library private,
    // and opens the drawer as a user does: the pointer moves onto the
    // strip's library button in small steps, clicks, and moves down off
    // the window (where no tooltip or hover waits for it).
    void openTheDrawer() {
        ASSERT_TRUE(screen.ready()) << "no Xvfb of our own";
        ASSERT_TRUE(pointer.open());
        ASSERT_TRUE(e2e::launchWithRealFrames(
            client, KMO_STANDALONE_PROGRAM, dir, config, screen.displayEntry(), {"--null-audio", "--no-midi"},
            {"HOME=" + home.path, "XDG_RUNTIME_DIR=" + runtime.path, "DBUS_SESSION_BUS_ADDRESS="}));
        ASSERT_TRUE(findWindow());
        Box library;
        ASSERT_TRUE(
            e2e::waitUntil(client, [&] { return e2e::pickedBox(client, "class", "qva-library", library); }));
        const int lx = library.x + library.w / 2, ly = library.y + library.h / 2;
        pointer.place(originX + lx - 40, originY + ly - 30);
        toScreen(lx, ly);
        ask(client, "WAIT 3");
        pointer.click(1);
        // A closed drawer stays in the tree, placed but invisible.
        ASSERT_TRUE(e2e::waitUntil(client, [&] {
            const std::string drawer = ask(client, "PICK by=class val=pm-root");
            return drawer.rfind("OK {", 0) == 0 && jsonOf(drawer)["visible"].get<bool>();
        })) << "the drawer did not open";
        pointer.moveTo(originX + lx, pointer.screenHeight() - 20);
        // It stands still: placed, and its slide (which asks for every
        // frame) over, and nothing drawn any more.
        e2e::settledPick(client, "PICK by=class val=pm-root");
        e2e::waitForTheDrawingToStop(client, 5000);
    }
    TempFolder dir, config, home, runtime;
};

// The focused field's box from QUERY_FOCUSED.
bool focusedBox(GUIClient& client, Box& out) {
    const std::string reply = ask(client, "QUERY_FOCUSED");
    const size_t at = reply.find(" rect=");
    return at != std::string::npos &&
           sscanf(reply.c_str() + at, " rect=%d,%d,%d,%d", &out.x, &out.y, &out.w, &out.h) == 4;
}

// The 32-pixel tiles that hold the box (a pixel more on each side).
Box tilesOf(const Box& b) {
    const int tile = 32;
    const int x0 = std::max(0, b.x - 1) / tile * tile, y0 = std::max(0, b.y - 1) / tile * tile;
    const int x1 = (b.x + b.w + 1 + tile - 1) / tile * tile, y1 = (b.y + b.h + 1 + tile - 1) / tile * tile;
    return {x0, y0, x1 - x0, y1 - y0};
}

// The box that holds every pixel that differs between the pictures
// outside `skip`; w 0 for none.
Box changedOutside(const test::Picture& a, const test::Picture& b, const Box& skip) {
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x) {
            if (e2e::inside({x, y, 1, 1}, skip) || a.at(x, y) == b.at(x, y)) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    return x1 < 0 ? Box{} : Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The damage figures of the next drawn frames: FRAMES reset, then queries
// until a list was drawn (at most about two seconds).
nlohmann::json nextDrawnFrames(GUIClient& client) {
    nlohmann::json stats = jsonOf(ask(client, "FRAMES reset"));
    for (int i = 0; i < 40 && stats["lists_total"].get<int>() == 0; ++i) {
        usleep(50000);
        stats = jsonOf(ask(client, "FRAMES query"));
    }
    return stats;
}

// The drawer opens with the search field focused: its caret blinks, a
// change the user sees, so the program draws that and the CPU readout's
// once-a-second change, and nothing else: over three seconds at most the
// readout's frames and two blinks a second. Between them it looks at its
// instrument every 16 ms, an update that draws nothing: some 63 a second,
// never a burst of updates before a blink is due. On the
// screen only the caret's narrow bar changes outside the readout's row,
// and a blink draws again only the caret's tile (with the readout's when
// its frame comes right after the readout's: a frame redraws the last
// frame's damage too). An atlas that grows for a glyph the readout shows
// for the first time draws two whole frames: those are not counted.
TEST_F(PresetDrawerIdleE2E, OnceTheOpenDrawerStandsStillOnlyTheCaretAndTheReadoutChange) {
    openTheDrawer();
    if (HasFatalFailure()) return;
    Box field;
    ASSERT_TRUE(focusedBox(client, field)) << "the search field has the focus";
    const e2e::FrameCount count = e2e::countFramesOver(client, 3);
    const nlohmann::json& s = count.stats;
    const int lists = s["lists_total"].get<int>();
    EXPECT_LE(lists, 3 * count.secondsUp) << s.dump() << " in " << count.seconds << " s";
    EXPECT_LE(s["frames"].get<int>(), 70 * count.secondsUp + 2)
        << s.dump() << " in " << count.seconds << " s";

    // As the user sees it: screenshots until the caret has blinked.
    const Box meterTiles = tilesOf(e2e::boxOf(jsonOf(ask(client, "PICK by=type val=CpuMeter"))));
    const Box readoutRow{0, meterTiles.y, 100000, meterTiles.h};
    const test::Picture first = e2e::screenshot(client);
    ASSERT_GT(first.width, 0);
    Box caret;
    for (int i = 0; i < 40 && caret.w == 0; ++i) {
        ask(client, "WAIT 2");
        caret = changedOutside(first, e2e::screenshot(client), readoutRow);
    }
    ASSERT_GT(caret.w, 0) << "the caret blinks";
    EXPECT_TRUE(e2e::inside(caret, field)) << show(caret) << " in the field " << show(field);
    EXPECT_LE(caret.w, 4) << "only the caret's bar: " << show(caret);

    // The frames drawn next, one by one.
    const Box caretTiles = tilesOf(caret);
    const int caretAndReadout = caretTiles.w * caretTiles.h + meterTiles.w * meterTiles.h;
    int caretOnly = 0;
    for (int i = 0; i < 8; ++i) {
        const nlohmann::json next = nextDrawnFrames(client);
        if (next["whole_frames"].get<int>() > 0) continue;
        EXPECT_LE(next["damaged_px_max"].get<int>(), caretAndReadout) << next.dump();
        const nlohmann::json& b = next["damage_bounds"];
        caretOnly += b["w"].get<int>() > 0 && e2e::inside(e2e::Box{b["x"].get<int>(), b["y"].get<int>(),
                                                                   b["w"].get<int>(), b["h"].get<int>()},
                                                          caretTiles);
    }
    EXPECT_GT(caretOnly, 0) << "a blink draws the caret's tile " << show(caretTiles) << " alone";
}

} // namespace
} // namespace qv
#endif
