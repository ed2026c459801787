// The Debug Info window as a player meets it in the program's 1400 x 449
// editor: Ctrl+Shift+I opens it inside the editor with its title and close
// button in view, no tab cut off, an expandable widget tree, check boxes
// that show, the lines the program logged at start on the Log page, and
// Mouse Cursors tiles in wrapped rows whose content springs back when it
// is dragged beyond its ends.
// The pointer glides to everything it clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "devtools/gui_driver/tests/png_reply.h"
#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen.h"

namespace qv {
namespace {

#ifdef KMO_STANDALONE_PROGRAM

using e2e::ask;
using e2e::TempFolder;

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool inside(const Box& o) const {
        return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
    }
};

Box boxOf(const nlohmann::json& w) {
    return {int(w["rect"]["x"]), int(w["rect"]["y"]), int(w["rect"]["w"]), int(w["rect"]["h"])};
}

int luma(uint32_t abgr) {
    return (int(abgr & 0xFF) * 2126 + int((abgr >> 8) & 0xFF) * 7152 + int((abgr >> 16) & 0xFF) * 722) /
           10000;
}

// Pixels brighter than `level` inside a box of the picture.
int brightIn(const test::Picture& p, const Box& b, int level) {
    int n = 0;
    for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, p.height); ++y)
        for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, p.width); ++x) n += luma(p.at(x, y)) > level;
    return n;
}

// Each check box is of a size to click and its outline shows.
void expectBoxesDrawn(const test::Picture& picture, const std::vector<Box>& boxes) {
    for (const Box& b : boxes) {
        EXPECT_GE(b.w, 10);
        EXPECT_GT(brightIn(picture, b, 90), 8) << "the box's outline is drawn";
    }
}

class PlayerDebugWindow : public ::testing::Test {
protected:
    // The program's arguments: silent audio, and no MIDI unless a test asks.
    virtual std::vector<std::string> programArgs() const { return {"--null-audio", "--no-midi"}; }
    void SetUp() override {
        ASSERT_TRUE(screen.ready()) << "no Xvfb of our own";
        ASSERT_TRUE(e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config,
                                              screen.displayEntry(), programArgs()));
        const test::Picture first = shot();
        ASSERT_GT(first.width, 0);
        editor = {0, 0, first.width, first.height};
    }
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    test::Picture shot() { return test::decodePng(test::pngOfReply(ask(client, "SCREENSHOT_B64", 60000))); }
    // The pointer moves to (x, y) in small steps, as a hand moves it.
    void glide(int x, int y) {
        for (int i = 1; i <= 8; ++i)
            ask(client, "MOUSE_MOVE " + std::to_string(px + (x - px) * i / 8) + " " +
                            std::to_string(py + (y - py) * i / 8));
        px = x, py = y;
        ask(client, "WAIT 2");
    }
    void clickAt(int x, int y) {
        glide(x, y);
        EXPECT_EQ(ask(client, "MOUSE_CLICK " + std::to_string(x) + " " + std::to_string(y)), "OK\n");
        ask(client, "WAIT 5");
    }
    void clickCentre(const Box& b) { clickAt(b.x + b.w / 2, b.y + b.h / 2); }
    nlohmann::json pick(const std::string& by, const std::string& val, int nth = 0) {
        return e2e::jsonOf(ask(client, "PICK by=" + by + " val=\"" + val + "\" nth=" + std::to_string(nth)));
    }
    // The first shown widget whose text is `text` and whose type holds `type`.
    nlohmann::json shownText(const std::string& text, const std::string& type) {
        for (int nth = 0; nth < 40; ++nth) {
            const nlohmann::json w = pick("text", text, nth);
            if (!w.is_object()) break;
            if (w["text"] != text || !w["visible"].get<bool>() || int(w["rect"]["w"]) <= 0) continue;
            if (std::string(w["type"]).find(type) != std::string::npos) return w;
        }
        return nlohmann::json();
    }
    // Every widget that PICK finds by `by` (a CSS class or a type), shown
    // and of some size, inside `within`.
    std::vector<Box> shown(const std::string& by, const std::string& val, const Box& within) {
        std::vector<Box> out;
        for (int nth = 0; nth < 400; ++nth) {
            const nlohmann::json w = pick(by, val, nth);
            if (!w.is_object()) break;
            const Box b = boxOf(w);
            if (w["visible"].get<bool>() && b.w > 0 && b.h > 0 && b.inside(within)) out.push_back(b);
        }
        return out;
    }
    std::vector<Box> shownOfClass(const std::string& cls, const Box& within) {
        return shown("class", cls, within);
    }
    std::vector<Box> shownOfType(const std::string& type, const Box& within) {
        return shown("type", type, within);
    }
    Box rectOf(const std::string& id) {
        Box b;
        EXPECT_TRUE(e2e::rectOf(client, id, b.x, b.y, b.w, b.h)) << id;
        return b;
    }
    Box openWindow() {
        glide(editor.w / 3, editor.h / 2);
        EXPECT_EQ(ask(client, "KEY_PRESS i ctrl+shift"), "OK\n");
        nlohmann::json window;
        EXPECT_TRUE(e2e::waitUntil(client, [&] {
            return (window = pick("type", "QVDebugWindow")).is_object();
        })) << "the Debug Info window did not open";
        // Placed and laid out over frames of its own: its box once it stays put.
        if (window.is_object())
            window = e2e::jsonOf(e2e::settledPick(client, "PICK by=type val=QVDebugWindow"));
        return window.is_object() ? boxOf(window) : Box{};
    }
    void openTab(const char* title) {
        const nlohmann::json tab = shownText(title, "Button");
        ASSERT_TRUE(tab.is_object()) << title;
        clickCentre(boxOf(tab));
    }

    // The lines of the Log page, top to bottom. PICK walks the whole tree,
    // and the closed preset manager's rows lie under this window too: a
    // line is the log's when the pointer on it finds it.
    std::vector<Box> logLines() {
        std::vector<Box> lines;
        for (const Box& b : shownOfType("QVTextArea", rectOf("log"))) {
            const std::string at = ask(client, "QUERY_WIDGET_AT " + std::to_string(b.x + b.w / 2) + " " +
                                                   std::to_string(b.y + b.h / 2));
            char rect[64];
            std::snprintf(rect, sizeof rect, " rect=%d,%d,%d,%d ", b.x, b.y, b.w, b.h);
            if (at.find(rect) != std::string::npos) lines.push_back(b);
        }
        std::sort(lines.begin(), lines.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
        return lines;
    }

    e2e::WideScreen screen;
    TempFolder dir, config;
    GUIClient client;
    Box editor;
    int px = 0, py = 0;
};

TEST_F(PlayerDebugWindow, OpensInsideTheEditorWithItsTitleCloseButtonAndEveryTab) {
    EXPECT_EQ(editor.w, 1400);
    EXPECT_EQ(editor.h, 449);
    const Box window = openWindow();
    ASSERT_GT(window.w, 0);
    EXPECT_TRUE(window.inside(editor)) << window.x << "," << window.y << " " << window.w << "x" << window.h;
    const nlohmann::json title = shownText("Debug Info", "Label");
    ASSERT_TRUE(title.is_object()) << "no title in view";
    const Box caption = boxOf(title);
    EXPECT_TRUE(caption.inside(window));
    EXPECT_LT(caption.y - window.y, 20) << "the title heads the window";
    const Box tabs = rectOf("debug_tabs");
    EXPECT_GE(tabs.y, caption.y + caption.h) << "the tabs begin below the title";
    EXPECT_TRUE(tabs.inside(window));
    const Box close = rectOf("QVWindow.close");
    EXPECT_GT(close.w, 6);
    EXPECT_TRUE(close.inside(window));
    EXPECT_LE(close.y + close.h, tabs.y) << "the close button is not under the tabs";

    const test::Picture picture = shot();
    ASSERT_EQ(picture.width, editor.w);
    EXPECT_GT(brightIn(picture, caption, 150), 20) << "the title is drawn";
    EXPECT_GT(brightIn(picture, close, 110), 4) << "the close glyph is drawn";
    const nlohmann::json fonts = shownText("Fonts", "Button");
    ASSERT_TRUE(fonts.is_object()) << "the last tab";
    const Box last = boxOf(fonts);
    EXPECT_TRUE(last.inside(tabs)) << "Fonts cut at " << last.x << "+" << last.w;
    EXPECT_GT(brightIn(picture, last, 60), 4) << "Fonts is drawn";

    // The close button, reached by the pointer, closes the window.
    clickCentre(close);
    std::string after;
    e2e::waitUntil(client,
                   [&] { return (after = ask(client, "PICK by=type val=QVDebugWindow")) == "OK null\n"; });
    EXPECT_EQ(after, "OK null\n");
}

TEST_F(PlayerDebugWindow, TheWidgetTreeOpensByItsExpanders) {
    const Box window = openWindow();
    ASSERT_GT(window.w, 0);
    const Box tree = rectOf("tree");
    const std::vector<Box> before = shownOfClass("expand-btn", tree);
    ASSERT_FALSE(before.empty()) << "no row shows an expander";
    const test::Picture picture = shot();
    for (const Box& b : before) EXPECT_GT(brightIn(picture, b, 90), 2) << "the expander's chevron is drawn";
    // A closed row's expander opens it: more rows show their expanders.
    nlohmann::json closed;
    for (int nth = 0; nth < 100 && !closed.is_object(); ++nth) {
        const nlohmann::json w = pick("class", "expand-btn", nth);
        if (!w.is_object()) break;
        if (w["visible"].get<bool>() && int(w["value"]) == 0 && boxOf(w).inside(tree)) closed = w;
    }
    ASSERT_TRUE(closed.is_object()) << "every row is open";
    clickCentre(boxOf(closed));
    ask(client, "WAIT 5");
    EXPECT_GT(shownOfClass("expand-btn", tree).size() + shownOfType("QVLabel", tree).size(),
              before.size() + 2)
        << "the row opened";
}

TEST_F(PlayerDebugWindow, BooleanRowsShowTheirCheckBoxes) {
    const Box window = openWindow();
    ASSERT_GT(window.w, 0);
    // The property list of a widget picked on the panel with the picker.
    clickCentre(rectOf("inspect_arm"));
    clickAt(120, 200);
    ask(client, "WAIT 10");
    EXPECT_NE(ask(client, "QUERY_TEXT css_header"), "OK text=\"(no selection)\"\n");
    // The property list's groups open by a click on their rows.
    const Box properties = rectOf("property_list");
    for (int open = 0; open < 3 && shownOfType("QVCheckmark", properties).empty(); ++open) {
        const std::vector<Box> groups = shownOfClass("expand-btn", properties);
        if (groups.size() <= size_t(open)) break;
        clickCentre(groups[size_t(open)]);
    }
    const std::vector<Box> checks = shownOfType("QVCheckmark", properties);
    EXPECT_FALSE(checks.empty()) << "no Bool row shows a check box";
    expectBoxesDrawn(shot(), checks);
    openTab("Config");
    // The hidden Widget Tree page's boxes still answer as shown: leave them out.
    std::vector<Box> config;
    for (const Box& b : shownOfType("QVCheckmark", window)) {
        bool hidden = false;
        for (const Box& c : checks) hidden = hidden || (c.x == b.x && c.y == b.y);
        if (!hidden) config.push_back(b);
    }
    EXPECT_GE(config.size(), 3u) << "the Config page's settings";
    expectBoxesDrawn(shot(), config);
}

TEST_F(PlayerDebugWindow, TheLogPageHoldsTheLinesOfTheStart) {
    const Box window = openWindow();
    ASSERT_GT(window.w, 0);
    openTab("Log");
    const std::vector<Box> lines = logLines();
    ASSERT_FALSE(lines.empty()) << "the Log page is empty";
    const test::Picture picture = shot();
    EXPECT_GT(brightIn(picture, lines.front(), 110), 10) << "the first line is drawn";
}

// The program as a player starts it, looking for MIDI ports.
class PlayerDebugWindowWithMidi : public PlayerDebugWindow {
protected:
    std::vector<std::string> programArgs() const override { return {"--null-audio"}; }
};

TEST_F(PlayerDebugWindowWithMidi, TheLogPageShowsTheFirstStartLine) {
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "an ALSA sequencer here: no such start line";
    const Box window = openWindow();
    ASSERT_GT(window.w, 0);
    openTab("Log");
    const Box log = rectOf("log");
    nlohmann::json line;
    for (int i = 0; i < 40 && !line.is_object(); ++i) {
        const nlohmann::json w = pick("text", "MIDI: no ALSA sequencer", i);
        if (!w.is_object()) break;
        if (w["visible"].get<bool>() && boxOf(w).inside(log)) line = w;
    }
    ASSERT_TRUE(line.is_object()) << "the line written before the window existed is not on the Log page";
    const Box row = boxOf(line);
    EXPECT_GT(brightIn(shot(), row, 110), 40) << "the line is drawn";
    // It heads the page: the program wrote it first.
    for (const Box& other : shownOfType("QVTextArea", log)) EXPECT_GE(other.y, row.y);
}

// The ink columns of a row band of the picture within [x0, x1).
std::vector<bool> inkColumns(const test::Picture& p, int x0, int x1, int y0, int y1, int level) {
    std::vector<bool> ink(size_t(std::max(0, x1 - x0)), false);
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1 && !ink[size_t(x - x0)]; ++y) ink[size_t(x - x0)] = luma(p.at(x, y)) > level;
    return ink;
}

// Runs of ink columns (at most `join` blank columns inside one word) as
// [first, last] pairs.
std::vector<std::pair<int, int>> inkWords(const std::vector<bool>& ink, int x0, int join) {
    std::vector<std::pair<int, int>> words;
    int blank = join + 1;
    for (int i = 0; i < int(ink.size()); ++i) {
        if (!ink[size_t(i)]) {
            ++blank;
            continue;
        }
        if (blank > join || words.empty())
            words.push_back({x0 + i, x0 + i});
        else
            words.back().second = x0 + i;
        blank = 0;
    }
    return words;
}

// The first and last ink columns inside a box, or {-1, -1}.
std::pair<int, int> inkSpan(const test::Picture& p, const Box& b, int level) {
    const std::vector<std::pair<int, int>> words =
        inkWords(inkColumns(p, b.x, b.x + b.w, b.y, b.y + b.h, level), b.x, 1 << 20);
    return words.empty() ? std::pair<int, int>{-1, -1} : words.front();
}

// The labels of a row or header, left to right.
std::vector<Box> labelsIn(const std::vector<Box>& labels, const Box& within) {
    std::vector<Box> out;
    for (const Box& l : labels)
        if (l.inside(within)) out.push_back(l);
    std::sort(out.begin(), out.end(), [](const Box& a, const Box& b) { return a.x < b.x; });
    return out;
}

// Pixels of a box that differ between two pictures by more than a little
// in some channel.
int changedIn(const test::Picture& a, const test::Picture& b, const Box& box) {
    int n = 0;
    for (int y = std::max(box.y, 0); y < std::min(box.y + box.h, std::min(a.height, b.height)); ++y)
        for (int x = std::max(box.x, 0); x < std::min(box.x + box.w, std::min(a.width, b.width)); ++x)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((a.at(x, y) >> shift) & 0xFF) - int((b.at(x, y) >> shift) & 0xFF)) > 24) {
                    ++n;
                    break;
                }
    return n;
}

TEST_F(PlayerDebugWindow, ADragFromOneLogLineIntoTheNextSelectsAcrossBoth) {
    const Box window = openWindow();
    ASSERT_GT(window.w, 0);
    openTab("Log");
    const std::vector<Box> lines = logLines();
    ASSERT_GE(lines.size(), 2u) << "two lines to select across";
    const test::Picture before = shot();
    const Box& first = lines[0];
    const Box& second = lines[1];
    const std::pair<int, int> inkFirst = inkSpan(before, first, 110),
                              inkSecond = inkSpan(before, second, 110);
    ASSERT_GT(inkFirst.second - inkFirst.first, 40) << "the first line's text";
    ASSERT_GT(inkSecond.second - inkSecond.first, 40) << "the second line's text";
    // Press near the start of the first line and glide into the middle of
    // the second one's text, as a hand drags.
    const int sx = inkFirst.first + 3, sy = first.y + first.h / 2;
    const int ex = (inkSecond.first + inkSecond.second) / 2, ey = second.y + second.h / 2;
    glide(sx, sy);
    ASSERT_EQ(ask(client, "MOUSE_DOWN " + std::to_string(sx) + " " + std::to_string(sy)), "OK\n");
    glide(ex, ey);
    const Box firstTail{inkFirst.first + 12, first.y, inkFirst.second - inkFirst.first - 14, first.h};
    const Box secondHead{inkSecond.first + 2, second.y, ex - inkSecond.first - 10, second.h};
    test::Picture during;
    for (int i = 0; i < 50; ++i) {
        during = shot();
        if (changedIn(before, during, secondHead) > secondHead.w * secondHead.h / 3) break;
        ask(client, "WAIT 2");
    }
    ASSERT_EQ(ask(client, "MOUSE_UP " + std::to_string(ex) + " " + std::to_string(ey)), "OK\n");
    ask(client, "WAIT 5");
    const test::Picture after = shot();
    // The selection stays after the release: behind the first line's text
    // from the press on, and the second line's up to the pointer.
    EXPECT_GT(changedIn(before, after, firstTail), firstTail.w * firstTail.h / 3)
        << "the first line is selected";
    EXPECT_GT(changedIn(before, after, secondHead), secondHead.w * secondHead.h / 3)
        << "the second line is selected up to the pointer";
    const Box secondTail{ex + 10, second.y, std::max(inkSecond.second - ex - 10, 0), second.h};
    EXPECT_LT(changedIn(before, after, secondTail), secondTail.w * secondTail.h / 10 + 1)
        << "nothing after the pointer";
    if (lines.size() > 2) {
        EXPECT_LT(changedIn(before, after, lines[2]), lines[2].w) << "the third line is not";
    }
}

TEST_F(PlayerDebugWindow, TheTexturesTableKeepsItsColumnsApartAndItsHeadersWhole) {
    const Box window = openWindow();
    ASSERT_GT(window.w, 0);
    openTab("Textures");
    const Box list = rectOf("tree");
    const std::vector<std::string> titles = {"Name", "Size", "Memory", "Format"};
    // The page is laid out in frames after the tab's click (many on a
    // loaded machine): its headers once they are shown.
    e2e::waitUntil(client, [&] { return shownText(titles[0], "ColumnButton").is_object(); });
    std::vector<Box> headers;
    for (const std::string& t : titles) {
        const nlohmann::json cell = shownText(t, "ColumnButton");
        ASSERT_TRUE(cell.is_object()) << t;
        headers.push_back(boxOf(cell));
    }
    const std::vector<Box> labels = shownOfType("QVLabel", list);
    const test::Picture picture = shot();
    for (size_t i = 0; i < headers.size(); ++i) {
        const Box& h = headers[i];
        EXPECT_TRUE(h.inside(list)) << titles[i] << " lies outside the table";
        if (i + 1 < headers.size()) {
            EXPECT_LE(h.x + h.w, headers[i + 1].x) << titles[i] << " overlaps";
        }
        // The title's ink ends short of the edge its label clips it at.
        const std::vector<Box> title = labelsIn(labels, h);
        ASSERT_EQ(title.size(), 1u) << titles[i];
        const std::pair<int, int> ink = inkSpan(picture, title.front(), 100);
        ASSERT_GE(ink.first, 0) << titles[i] << " is not drawn";
        EXPECT_LE(ink.second, title.front().x + title.front().w - 3) << titles[i] << " is cut at its edge";
    }
    // Each row's values, read in their columns, stand apart by more than a
    // space of their type.
    const std::vector<Box> rows = shownOfType("QVListRow", list);
    ASSERT_FALSE(rows.empty());
    for (const Box& row : rows) {
        for (size_t i = 0; i + 1 < headers.size(); ++i) {
            const Box here{headers[i].x, row.y, headers[i].w, row.h};
            const Box next{headers[i + 1].x, row.y, headers[i + 1].w, row.h};
            const int end = inkSpan(picture, here, 100).second, start = inkSpan(picture, next, 100).first;
            ASSERT_GE(start, 0) << "column " << i + 1 << " of the row at y " << row.y << " is empty";
            EXPECT_GE(start - end, 12)
                << "the row at y " << row.y << " runs column " << i << " into the next";
        }
    }
}

// Ctrl+Shift+S shows the render statistics window of the program: its
// figures' values stand in one column beside their captions, however long
// the captions are (the window may be a platform window of its own, so
// its place is asked of the driver rather than read from the editor's
// screenshot).
TEST_F(PlayerDebugWindow, TheRenderStatisticsStandInOneColumnOfValues) {
    glide(editor.w / 3, editor.h / 2);
    EXPECT_EQ(ask(client, "KEY_PRESS s ctrl+shift"), "OK\n");
    nlohmann::json window;
    ASSERT_TRUE(e2e::waitUntil(client, [&] {
        return (window = pick("type", "RenderStatsWindow")).is_object();
    })) << "the render statistics window did not open";
    // Its drawer slides open by the clock: its box once it stays put.
    e2e::settledPick(client, "PICK by=id val=toggle_container");
    const char* values[] = {"text_fps",         "text_frame_time", "text_draw_calls",   "text_triangles",
                            "text_cmdlist_mem", "text_vb_mem",     "text_ib_mem",       "text_cacheon",
                            "atlas_size",       "atlas_count",     "atlas_percent_full"};
    const Box first = rectOf(values[0]);
    EXPECT_GT(first.w, 0);
    for (const char* id : values) {
        const Box v = rectOf(id);
        EXPECT_EQ(v.x, first.x) << id << ": the values do not stand in one column";
        EXPECT_EQ(v.w, first.w) << id;
        EXPECT_GT(v.h, 0) << id;
    }
    const nlohmann::json caption = shownText("Atlas Entries", "Label");
    ASSERT_TRUE(caption.is_object());
    EXPECT_LE(boxOf(caption).x + boxOf(caption).w, first.x) << "the longest caption reaches into the values";
}

TEST_F(PlayerDebugWindow, TheMouseCursorsPageScrollsToItsLastRow) {
    const Box window = openWindow();
    ASSERT_GT(window.w, 0);
    openTab("Mouse Cursors");
    const Box view = rectOf("cursor_scroll");
    ASSERT_GT(view.h, 0);
    // Its rows do not fit: a scroll bar shows it.
    bool bar = false;
    const test::Picture first = shot();
    for (const Box& b : shownOfType("QVScrollBar", view))
        bar = bar || (b.w >= 4 && b.h > view.h / 2 && brightIn(first, b, 80) > 20);
    EXPECT_TRUE(bar) << "no scroll bar beside the cursors";
    glide(view.x + view.w / 2, view.y + view.h / 2);
    // The wheel brings the last row in (turned one way, then the other).
    Box last;
    for (int turn = 0; turn < 12; ++turn) {
        const nlohmann::json w = shownText("zoom-out", "CursorTestWidget");
        ASSERT_TRUE(w.is_object()) << "no zoom-out button";
        last = boxOf(w);
        if (last.inside(view)) break;
        ask(client,
            "MOUSE_WHEEL " + std::to_string(px) + " " + std::to_string(py) + (turn < 6 ? " 0 -1" : " 0 1"));
        ask(client, "WAIT 3");
    }
    EXPECT_TRUE(last.inside(view)) << "zoom-out at y " << last.y << "+" << last.h << ", the view ends at "
                                   << view.y + view.h;
    EXPECT_GT(brightIn(shot(), last, 110), 10) << "its name is drawn";
}

// The Mouse Cursors page open, with its tiles (name and rectangle) in
// child order, and a pointer that drags its content in small steps.
class CursorsPage : public PlayerDebugWindow {
protected:
    using Tile = std::pair<std::string, Box>;
    void SetUp() override {
        PlayerDebugWindow::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_GT(openWindow().w, 0);
        openTab("Mouse Cursors");
        view = rectOf("cursor_scroll");
        ASSERT_GT(view.h, 0);
        before = tiles();
        ASSERT_GE(before.size(), 12u);
        first = before[0].second;
        ASSERT_GT(first.w, 0);
        ASSERT_EQ(before[1].second.y, first.y) << "the first two tiles stand in different rows";
        pitch = before[1].second.x - first.x;
        gap = int(std::lround(10.0 * first.w / 120.0));
        // The tiles' own margins, alike on every side.
        margin = (pitch - first.w - gap) / 2;
    }
    std::vector<Tile> tiles() {
        std::vector<Tile> out;
        for (int nth = 0; nth < 100; ++nth) {
            const nlohmann::json w = pick("type", "QVCursorTestWidget", nth);
            if (!w.is_object()) break;
            out.emplace_back(std::string(w["text"]), boxOf(w));
        }
        return out;
    }
    Box tileNamed(const std::string& name) {
        for (const auto& [n, b] : tiles())
            if (n == name) return b;
        ADD_FAILURE() << "no tile " << name;
        return Box{};
    }
    // The flex box that holds the tiles.
    Box flexBox() {
        for (int nth = 0; nth < 10; ++nth) {
            const nlohmann::json w = pick("type", "QVFlexBox", nth);
            if (!w.is_object()) break;
            const Box b = boxOf(w);
            if (w["visible"].get<bool>() && b.x >= view.x && b.x < view.x + view.w) return b;
        }
        return Box{};
    }
    // Presses at (x, y), moves to y + dy in steps of 5 pixels a frame and
    // holds still there.
    void pressAndDrag(int x, int y, int dy) {
        glide(x, y);
        ASSERT_EQ(ask(client, "MOUSE_DOWN " + std::to_string(x) + " " + std::to_string(y)), "OK\n");
        const int steps = std::max(1, std::abs(dy) / 5);
        for (int i = 1; i <= steps; ++i) {
            ask(client, "MOUSE_MOVE " + std::to_string(x) + " " + std::to_string(y + dy * i / steps));
            ask(client, "WAIT 1");
        }
        px = x, py = y + dy;
        ask(client, "WAIT 5");
    }
    void release() { ask(client, "MOUSE_UP " + std::to_string(px) + " " + std::to_string(py)); }
    // The tile's place once it is the same over two looks.
    Box restingPlace(const std::string& name) {
        Box last = tileNamed(name);
        for (int i = 0; i < 100; ++i) {
            ask(client, "WAIT 3");
            const Box now = tileNamed(name);
            if (now.y == last.y) return now;
            last = now;
        }
        ADD_FAILURE() << name << " never came to rest";
        return last;
    }

    Box view, first;
    std::vector<Tile> before;
    int pitch = 0, gap = 0, margin = 0;
};

// The tiles stand in rows as long as the box lets them, a gap of 10 apart
// along a row and between the rows, and their names are drawn.
TEST_F(CursorsPage, TheTilesWrapInRowsTenApart) {
    const Box flex = flexBox();
    ASSERT_GT(flex.w, 0) << "no flex box in the view";
    EXPECT_GE(margin, 0);
    EXPECT_EQ(first.x - margin, flex.x) << "the first row does not start at the box's edge";
    int rowStart = 0, rows = 1;
    for (size_t i = 1; i < before.size(); ++i) {
        const Box& prev = before[i - 1].second;
        const Box& b = before[i].second;
        EXPECT_EQ(b.w, first.w) << before[i].first;
        if (b.y == prev.y) {
            EXPECT_EQ(b.x, prev.x + pitch) << before[i].first << " after " << before[i - 1].first;
            continue;
        }
        // A new row: the row before could take no further tile.
        const int rowEnd = prev.x + prev.w + margin;
        EXPECT_LE(rowEnd, flex.x + flex.w) << before[i - 1].first << " stands out of the box";
        EXPECT_GT(rowEnd + pitch, flex.x + flex.w) << before[i - 1].first << " ends its row early";
        EXPECT_EQ(b.x, first.x) << before[i].first << " starts a row elsewhere";
        EXPECT_EQ(b.y, before[size_t(rowStart)].second.y + first.h + 2 * margin + gap) << before[i].first;
        rowStart = int(i);
        ++rows;
    }
    EXPECT_GE(rows, 3);
    const test::Picture picture = shot();
    for (const auto& [name, b] : before) {
        if (b.inside(view)) {
            EXPECT_GT(brightIn(picture, b, 110), 10) << name << ": its name is drawn";
        }
    }
}

// Dragged beyond either end, the content follows the pointer only part of
// the way and springs back to that end when it is let go.
TEST_F(CursorsPage, DraggedBeyondItsEndsTheContentSpringsBack) {
    const Box held = before[size_t(std::min<int>(int(before.size()) - 1, 7))].second;
    ASSERT_TRUE(held.inside(view)) << "the tile to press is not in the view";
    const int sx = held.x + held.w / 2, sy = held.y + held.h / 2;

    const std::string& topName = before[0].first;
    pressAndDrag(sx, sy, 120);
    const Box pulled = tileNamed(topName);
    EXPECT_GT(pulled.y, first.y + 10) << "the content did not follow the pointer beyond its top";
    EXPECT_LT(pulled.y, first.y + 100) << "the content went as far as the pointer beyond its top";
    EXPECT_GT(brightIn(shot(), pulled, 110), 10) << "the pulled tile is drawn where it went";
    release();
    EXPECT_EQ(restingPlace(topName).y, first.y) << "the content did not spring back to its top";

    const std::string& lastName = before.back().first;
    const Box lastTile = before.back().second;
    pressAndDrag(sx, sy, -120);
    const Box up = tileNamed(lastName);
    EXPECT_LT(up.y + up.h + margin, view.y + view.h - 10)
        << "the content did not follow the pointer past its end";
    EXPECT_LT(lastTile.y - up.y, 100) << "the content went as far as the pointer past its end";
    EXPECT_GT(brightIn(shot(), up, 110), 10) << "the last tile is drawn where it went";
    release();
    const Box rest = restingPlace(lastName);
    EXPECT_TRUE(rest.inside(view)) << "the last tile rests at " << rest.y << "+" << rest.h
                                   << ", the view ends at " << view.y + view.h;
    EXPECT_LE(view.y + view.h - (rest.y + rest.h), 2 * margin + gap) << "the content rests away from its end";
    EXPECT_GT(brightIn(shot(), rest, 110), 10) << "the last tile is drawn at rest";
}

#endif

} // namespace
} // namespace qv
