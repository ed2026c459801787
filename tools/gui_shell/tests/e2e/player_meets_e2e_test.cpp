// The standalone KMOstrel as a new player meets it under Xvfb, with the
// real pointer (XTest motion in small steps, each press and release in a
// frame of its own): the check mark of an armed "Learn MIDI CC", the
// strip's modified mark across a restart, the import dialog opening where
// the export went, tag chips that find presets, the sample rate's
// drop-down closing on the first click of an item, and what typing in the
// search field draws again. Each is checked in the screenshots' pixels
// where a player sees it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

bool writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out.flush());
}

// The box's pixels, row by row.
std::vector<uint32_t> pixelsOf(const test::Picture& p, const Box& b) {
    std::vector<uint32_t> out;
    for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, p.height); ++y)
        for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, p.width); ++x) out.push_back(p.at(x, y));
    return out;
}

// One run of the program with its driver, the real pointer over its
// windows.
class Player {
public:
    Player(const TempFolder& config, std::vector<std::string> env = {}) {
        env.push_back("QV2_GUI_DRIVER_DIR=" + dir.path);
        env.push_back("XDG_CONFIG_HOME=" + config.path);
        env.push_back("QV2_GUI_DRIVER_REAL_FRAMES=1");
        started = pointer.open() && client.openFolder(dir.path) &&
                  client.launch(KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"}, env, 30000);
        if (!started) return;
        ask(client, "FPS off");
        ask(client, "CURSOR hide");
        ask(client, "WAIT 10");
        started = onWindow("KM-Ostrel");
    }
    ~Player() {
        if (client.pid() > 0) {
            ask(client, "SELECT_VIEWPORT main");
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    // Makes the top-level window of that title the one the pointer's
    // coordinates are taken in.
    bool onWindow(const std::string& title) {
        for (int i = 0; i < 100; ++i) {
            if (pointer.windowOrigin(title.c_str(), originX, originY)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void moveTo(int x, int y) { pointer.moveTo(originX + x, originY + y); }
    // Moves there, then presses and releases with a frame drawn between.
    void clickAt(int x, int y, unsigned button = 1) {
        moveTo(x, y);
        ask(client, "WAIT 2");
        pointer.press(button, true);
        ask(client, "WAIT 2");
        pointer.press(button, false);
        ask(client, "WAIT 2");
    }
    void click(const Box& b, unsigned button = 1) { clickAt(b.x + b.w / 2, b.y + b.h / 2, button); }
    bool clickText(const std::string& text) {
        Box b;
        if (!pickedBox(client, "text", text, b)) return false;
        click(b);
        return true;
    }
    nlohmann::json pick(const std::string& by, const std::string& val, int nth = 0) {
        return jsonOf(ask(client, "PICK by=" + by + " val=\"" + val + "\" nth=" + std::to_string(nth)));
    }
    bool waitUntil(const std::function<bool()>& done) { return e2e::waitUntil(client, done); }
    // The first screenshot whose box passes the check.
    test::Picture shotWhere(const Box&, const std::function<bool(const test::Picture&)>& ok) {
        test::Picture shot;
        e2e::waitUntil(client, [&] {
            shot = screenshot(client);
            return shot.width > 0 && ok(shot);
        });
        return shot;
    }

    TempFolder dir;
    GUIClient client;
    Pointer pointer;
    bool started = false;
    int originX = 0, originY = 0;
};

Box boxOf(const nlohmann::json& w) {
    return {w["rect"]["x"].get<int>(), w["rect"]["y"].get<int>(), w["rect"]["w"].get<int>(),
            w["rect"]["h"].get<int>()};
}

// The driver's event log holds an event of that type for a widget of that
// class after the sequence number `since`.
bool sawEvent(GUIClient& client, uint32_t since, const std::string& type, const std::string& widgetClass) {
    const nlohmann::json log = jsonOf(ask(client, "EVENTS since=" + std::to_string(since)));
    for (const nlohmann::json& e : log["events"])
        if (e["type"] == type && e["widget_class"] == widgetClass) return true;
    return false;
}

// VOICE 1 LEVEL: the first of the mixer's tall faders.
Box firstTallFader(Player& p) {
    for (int nth = 0; nth < 64; ++nth) {
        const nlohmann::json f = p.pick("type", "OstSlider", nth);
        if (f.is_null()) break;
        if (f["rect"]["h"].get<int>() > 3 * f["rect"]["w"].get<int>()) return boxOf(f);
    }
    return {};
}

// ---- the check mark of the parameter menu ----

// "Learn MIDI CC" arms the fader; its menu, opened again, widens for the
// check column and draws the mark there. (Started with --no-midi, the item
// says learning cannot complete.)
TEST(PlayerMeetsE2E, AnArmedLearnShowsItsCheckMark) {
    const std::string learn = "Learn MIDI CC (no MIDI input: cannot complete)";
    TempFolder config;
    Player p(config);
    ASSERT_TRUE(p.started);
    const Box f = firstTallFader(p);
    ASSERT_GT(f.h, 0);
    const int fx = f.x + f.w / 2, fy = f.y + f.h / 3;
    const auto openMenu = [&] {
        p.moveTo(fx, fy + 60);
        p.clickAt(fx, fy, 3);
        return p.waitUntil([&] { return !p.pick("type", "QVMenuWindow").is_null(); });
    };
    ASSERT_TRUE(openMenu()) << "no menu opened";
    ask(p.client, "WAIT 5");
    EXPECT_TRUE(p.pick("class", "menu-checkmark").is_null()) << "nothing is checkable before";
    ASSERT_TRUE(p.clickText(learn));
    ASSERT_TRUE(p.waitUntil([&] { return p.pick("type", "QVMenuWindow").is_null(); }));

    ASSERT_TRUE(openMenu()) << "no menu opened the second time";
    nlohmann::json mark;
    ASSERT_TRUE(p.waitUntil([&] {
        mark = p.pick("class", "menu-checkmark");
        return !mark.is_null() && mark["rect"]["w"].get<int>() > 0;
    }));
    // The menu widens for the check column and lays it out over frames of
    // its own: the mark and its row once they stay where they are.
    mark = jsonOf(settledPick(p.client, "PICK by=class val=\"menu-checkmark\""));
    const Box row = boxOf(jsonOf(settledPick(p.client, "PICK by=text val=\"" + learn + "\"")));
    mark = p.pick("class", "menu-checkmark");
    const Box at = boxOf(mark);
    EXPECT_GE(at.h, row.h / 2) << "the check cell is " << at.w << "x" << at.h;
    EXPECT_TRUE(mark["visible"].get<bool>());
    // The mark's ink in its cell, and the cell level with its row.
    const Box cell{at.x, row.y, std::max(at.w, 4), row.h};
    const test::Picture shot =
        p.shotWhere(cell, [&](const test::Picture& s) { return markedShare(s, cell) > 0.04; });
    EXPECT_GT(markedShare(shot, cell), 0.04) << "no mark drawn in the check column";
    EXPECT_LT(std::abs((at.y + at.h / 2) - (row.y + row.h / 2)), row.h / 2 + 1);
}

// ---- the modified mark across a restart ----

// A factory program loaded with the next chevron, a fader moved: the
// strip marks the preset modified. After a restart the values and the
// preset come back, and so does the mark.
TEST(PlayerMeetsE2E, TheModifiedMarkComesBackAfterARestart) {
    TempFolder config;
    std::vector<uint32_t> clean, marked;
    Box well;
    {
        Player p(config);
        ASSERT_TRUE(p.started);
        Box next;
        ASSERT_TRUE(pickedBox(p.client, "class", "qva-chevron-right", next));
        ASSERT_TRUE(pickedBox(p.client, "class", "strip-well", well));
        for (int i = 0; i < 3; ++i) p.click(next);
        p.moveTo(well.x + well.w / 2, well.y - 120); // off the strip
        ask(p.client, "WAIT 10");
        clean = pixelsOf(screenshot(p.client), well);
        ASSERT_FALSE(clean.empty());
        // The fader's cap dragged down. The first move after the press only
        // starts the slider's tracking: on a loaded machine the press and
        // the whole drag reached the program in one go, its moves merged
        // into that first one, and the fader stayed put. So the drag waits
        // for the press to be taken, goes in steps the program takes one
        // by one, and ends once the cap is seen to have moved.
        const Box f = firstTallFader(p);
        ASSERT_GT(f.h, 0);
        const int cx = f.x + f.w / 2;
        p.moveTo(cx, f.y + 10);
        ask(p.client, "WAIT 2");
        const std::vector<uint32_t> capBefore = pixelsOf(screenshot(p.client), f);
        const uint32_t since = uint32_t(jsonOf(ask(p.client, "EVENTS max=1"))["next_seq"].get<uint32_t>());
        p.pointer.press(1, true);
        ASSERT_TRUE(p.waitUntil([&] { return sawEvent(p.client, since, "MouseDown", "OstSlider"); }))
            << "the fader never took the press";
        int y = f.y + 10;
        for (; y < f.y + 70; y += 2) {
            p.moveTo(cx, y + 2);
            ask(p.client, "WAIT 1");
        }
        const bool capMoved = p.waitUntil([&] {
            if (pixelsOf(screenshot(p.client), f) != capBefore) return true;
            if (y < f.y + f.h) p.moveTo(cx, y += 2); // one more step of its own
            return false;
        });
        p.pointer.press(1, false);
        ASSERT_TRUE(capMoved) << "the drag did not move the fader";
        p.moveTo(well.x + well.w / 2, well.y - 120);
        const test::Picture shot =
            p.shotWhere(well, [&](const test::Picture& s) { return pixelsOf(s, well) != clean; });
        marked = pixelsOf(shot, well);
        ASSERT_NE(marked, clean) << "the edit did not mark the preset";
        ask(p.client, "WAIT 5");
        marked = pixelsOf(screenshot(p.client), well);
    }
    Player again(config);
    ASSERT_TRUE(again.started);
    Box after;
    ASSERT_TRUE(pickedBox(again.client, "class", "strip-well", after));
    EXPECT_EQ(after.x, well.x);
    EXPECT_EQ(after.w, well.w);
    again.moveTo(well.x + well.w / 2, well.y - 120);
    const test::Picture shot =
        again.shotWhere(well, [&](const test::Picture& s) { return pixelsOf(s, well) == marked; });
    const std::vector<uint32_t> now = pixelsOf(shot, well);
    EXPECT_NE(now, clean) << "the mark was lost in the restart";
    EXPECT_EQ(now, marked) << "the well does not read as it did before the restart";
}

// ---- the preset manager ----

// The program without a session bus (its own file dialogs), HOME private,
// the user bank holding Lead (tagged Bass) and Pad, the manager open.
class ManagerE2E : public ::testing::Test {
protected:
    void SetUp() override {
        presets = config.path + "/KM-Ostrel/presets";
        // A saved state that sets nothing: tag, version 1, state version 1,
        // no parameters, no processor section.
        const std::string state("SAVQ\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20);
        for (const char* name : {"Lead", "Pad"})
            ASSERT_TRUE(writeFile(presets + "/" + name + ".ostrelpreset", state));
        ASSERT_TRUE(writeFile(presets + "/.library", "[Lead.ostrelpreset]\ntags=Bass\n"));
        player = std::make_unique<Player>(config, std::vector<std::string>{"HOME=" + home.path,
                                                                           "XDG_RUNTIME_DIR=" + runtime.path,
                                                                           "DBUS_SESSION_BUS_ADDRESS="});
        ASSERT_TRUE(player->started);
        Box library;
        ASSERT_TRUE(pickedBox(player->client, "class", "qva-library", library));
        player->click(library);
        ASSERT_TRUE(player->waitUntil([&] { return !player->pick("text", "EXPORT").is_null(); }));
        ask(player->client, "WAIT 10");
    }
    std::string status() {
        const nlohmann::json s = player->pick("class", "pm-status");
        return s.is_null() ? std::string() : s["text"].get<std::string>();
    }
    // Clicks the button, waits for the dialog's window and takes the
    // pointer and the driver there.
    bool openDialog(const std::string& button, const std::string& title) {
        if (!player->clickText(button)) return false;
        if (!waitForViewport(player->client, true, [&](GUIClient& c) { return viewportTitled(c, title); }))
            return false;
        ask(player->client, "WAIT 10");
        return player->onWindow(title);
    }
    bool backToMain(const std::string& title) {
        const bool closed =
            waitForViewport(player->client, false, [&](GUIClient& c) { return viewportTitled(c, title); });
        ask(player->client, "SELECT_VIEWPORT main");
        return closed && player->onWindow("KM-Ostrel");
    }

    TempFolder config, home, runtime;
    std::unique_ptr<Player> player;
    std::string presets;
};

// EXPORT writes the bank into the music folder; IMPORT, right after,
// opens in that folder and lists the file written there.
TEST_F(ManagerE2E, TheImportDialogOpensWhereTheExportWent) {
    ASSERT_TRUE(player->clickText("User"));
    ask(player->client, "WAIT 5");
    ASSERT_TRUE(openDialog("EXPORT", "Export User"));
    ASSERT_TRUE(player->clickText("Save"));
    ASSERT_TRUE(backToMain("Export User"));
    const std::string folder = home.path + "/Music/KM-Ostrel";
    ASSERT_TRUE(player->waitUntil([&] { return status().rfind("written ", 0) == 0; })) << status();
    ASSERT_EQ(status(), "written " + folder + "/User.ostrelbank");

    ASSERT_TRUE(openDialog("IMPORT", "Import a bank"));
    const nlohmann::json path = player->pick("id", "path_edit");
    ASSERT_FALSE(path.is_null());
    std::string shown = path["text"].get<std::string>();
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    EXPECT_EQ(shown, folder) << "the import dialog opened elsewhere";
    Box file;
    ASSERT_TRUE(player->waitUntil([&] { return pickedBox(player->client, "text", "User.ostrelbank", file); }))
        << "the exported file is not listed";
    const test::Picture shot =
        player->shotWhere(file, [&](const test::Picture& s) { return markedShare(s, file) > 0.03; });
    EXPECT_GT(markedShare(shot, file), 0.03) << "its row is not drawn";
    ASSERT_TRUE(player->clickText("Cancel"));
    ASSERT_TRUE(backToMain("Import a bank"));
}

// Every chip in the manager's top row finds presets: the factory bank,
// whose programs carry no tags, shows none; the user bank shows Bass, the
// tag Lead carries, and a click on it finds Lead.
TEST_F(ManagerE2E, EveryTagChipFindsPresets) {
    const Box search = boxOf(player->pick("type", "QVEditField"));
    const auto chipsShown = [&] {
        std::vector<std::pair<std::string, Box>> chips;
        for (int nth = 0; nth < 64; ++nth) {
            const nlohmann::json c = player->pick("class", "pm-chip", nth);
            if (c.is_null()) break;
            const Box b = boxOf(c);
            if (c["visible"].get<bool>() && b.w > 0 && b.y == search.y)
                chips.emplace_back(c["text"].get<std::string>(), b);
        }
        return chips;
    };
    const auto namesOf = [](const std::vector<std::pair<std::string, Box>>& chips) {
        std::vector<std::string> names;
        for (const auto& [name, box] : chips) names.push_back(name);
        return names;
    };
    ASSERT_TRUE(player->clickText("Factory"));
    ask(player->client, "WAIT 5");
    EXPECT_EQ(namesOf(chipsShown()), std::vector<std::string>{}) << "on the factory bank";
    // As drawn: the + button follows the favourites star, nothing between.
    Box star, plus;
    ASSERT_TRUE(pickedBox(player->client, "text", "\u2605", star));
    ASSERT_TRUE(pickedBox(player->client, "text", "+", plus));
    EXPECT_LE(plus.x - (star.x + star.w), 12) << "room kept for chips";
    const Box between{star.x + star.w + 1, star.y, std::max(0, plus.x - star.x - star.w - 2), star.h};
    const test::Picture factory = screenshot(player->client);
    EXPECT_LT(markedShare(factory, between), 0.01) << "chips drawn on the factory bank";
    ASSERT_TRUE(player->clickText("User"));
    // The bank's chips come with its list, a few frames after the click.
    player->waitUntil([&] { return !chipsShown().empty(); });
    const std::vector<std::pair<std::string, Box>> chips = chipsShown();
    EXPECT_EQ(namesOf(chips), std::vector<std::string>{"Bass"});
    const test::Picture shown = screenshot(player->client);
    for (const auto& [name, box] : chips) {
        SCOPED_TRACE(name);
        EXPECT_GT(markedShare(shown, box), 0.03) << "the chip is not drawn";
        const std::string before = status();
        player->click(box);
        player->waitUntil([&] { return status() != before; });
        EXPECT_NE(status(), "0 presets") << "a chip that finds nothing";
        const std::string found = status();
        player->click(box);
        player->waitUntil([&] { return status() != found; });
    }
    ASSERT_FALSE(chips.empty());
    player->click(chips[0].second);
    ASSERT_TRUE(player->waitUntil([&] { return status() == "1 preset"; })) << status();
    Box lead;
    EXPECT_TRUE(pickedBox(player->client, "text", "Lead", lead)) << "Lead is not listed";
}

// ---- the sample rate's drop-down ----

// Each real click on an item of the open drop-down (its press and its
// release in frames of their own) chooses it and closes the drop-down.
TEST(PlayerMeetsE2E, TheSampleRateDropDownClosesOnTheFirstClick) {
    TempFolder config;
    Player p(config);
    ASSERT_TRUE(p.started);
    const int mainX = p.originX, mainY = p.originY;
    EXPECT_EQ(ask(p.client, "KEY_PRESS comma ctrl"), "OK\n");
    Box window;
    ASSERT_TRUE(waitForSettingsWindow(p.client, true, window));
    ask(p.client, "WAIT 10");
    settledPick(p.client, "PICK by=id val=samle_rate_select");
    Box combo;
    ASSERT_TRUE(pickedBox(p.client, "id", "samle_rate_select", combo));
    // The drop-down opens in a window of its own: its handle and place.
    const auto popup = [&](int& x, int& y) {
        const nlohmann::json list = jsonOf(ask(p.client, "LIST_VIEWPORTS"));
        for (const nlohmann::json& v : list["viewports"])
            if (!v["is_main"].get<bool>()) {
                x = v["pos"]["x"].get<int>(), y = v["pos"]["y"].get<int>();
                return v["handle"].get<int>();
            }
        return 0;
    };
    int px = 0, py = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::string before = p.pick("id", "samle_rate_select")["text"].get<std::string>();
        const test::Picture closed = screenshot(p.client);
        p.click(combo);
        int handle = 0;
        ASSERT_TRUE(p.waitUntil([&] { return (handle = popup(px, py)) != 0; })) << "no drop-down";
        // The server maps and places its window, and the menu lays out its
        // rows, in frames of their own (many on a loaded machine): wait for
        // the window to stay where it is and for a row to take its height.
        int lastX = -1, lastY = -1;
        ASSERT_TRUE(p.waitUntil([&] {
            const int was = handle;
            handle = popup(px, py);
            const bool still = handle == was && handle != 0 && px == lastX && py == lastY;
            lastX = px, lastY = py;
            return still;
        })) << "the drop-down's window moves";
        ASSERT_EQ(ask(p.client, "SELECT_VIEWPORT " + std::to_string(handle)).rfind("OK", 0), 0u);
        // The rows with a rate, and of them one that is not the current rate.
        Box target;
        std::string chosen;
        int rates = 0;
        const auto findTarget = [&] {
            rates = 0;
            for (int nth = 0; nth < 32 && chosen.empty(); ++nth) {
                const nlohmann::json row = p.pick("type", "QVTextArea", nth);
                if (row.is_null()) break;
                const Box b = boxOf(row);
                const std::string text = row["text"].get<std::string>();
                if (b.h <= 0 || text.find("Hz") == std::string::npos) continue;
                ++rates;
                if (text.substr(0, text.find(" (")) != before.substr(0, before.find(" (")))
                    target = b, chosen = text;
            }
            return !chosen.empty() || rates > 0;
        };
        ASSERT_TRUE(p.waitUntil(findTarget)) << "the drop-down shows no rate";
        if (chosen.empty()) GTEST_SKIP() << "the device offers one rate only";
        // The menu fades in by the clock: the first screenshot that shows
        // the row drawn.
        const test::Picture rows =
            p.shotWhere(target, [&](const test::Picture& s) { return markedShare(s, target) > 0.03; });
        EXPECT_GT(markedShare(rows, target), 0.03) << "the row is not drawn";
        // Into the drop-down's window, in small steps, and a click whose
        // press and release come in frames of their own.
        p.originX = px, p.originY = py;
        p.click(target);
        p.originX = mainX, p.originY = mainY;
        ask(p.client, "SELECT_VIEWPORT main");
        EXPECT_TRUE(p.waitUntil([&] { return popup(px, py) == 0; })) << "the drop-down stayed open";
        const std::string now = p.pick("id", "samle_rate_select")["text"].get<std::string>();
        EXPECT_EQ(now.substr(0, now.find(" (")), chosen.substr(0, chosen.find(" ("))) << "not chosen";
        if (popup(px, py) != 0) p.click(combo);
        ASSERT_TRUE(p.waitUntil([&] { return popup(px, py) == 0; }));
        const test::Picture shot = p.shotWhere(
            combo, [&](const test::Picture& s) { return differingShare(closed, s, combo) > 0.01; });
        EXPECT_GT(differingShare(closed, shot, combo), 0.01) << "the choice is not drawn";
        p.moveTo(combo.x + combo.w / 2, combo.y - 40);
    }
}

// What the window shows, read back from the server, as 0xRRGGBB.
std::vector<uint32_t> windowPixels(const char* title, int width, int height) {
    std::vector<uint32_t> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    const Window w = platform::x11::xtest::topLevelTitled(d, title);
    XImage* image =
        w ? XGetImage(d, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap) : nullptr;
    if (image) {
        out.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return out;
}

// Typing into the search field and erasing past where the text started
// (a text that finds nothing, so the list stays as it is): the window then
// shows, pixel for pixel, what a whole redraw of the same state draws (the
// blinking caret aside, and the CPU readout, which changes once a second
// between the two pictures whenever the machine is slow), and no frame
// drew more than the field's tiles.
TEST_F(ManagerE2E, TypingInTheSearchFieldRedrawsWhatChangedAndNoMore) {
    const Box search = boxOf(player->pick("type", "QVEditField"));
    player->click(search);
    ask(player->client, "TYPE ~~~~");
    ask(player->client, "WAIT 10");
    ASSERT_EQ(jsonOf(ask(player->client, "FRAMES reset"))["frames"].get<int>(), 0);
    ask(player->client, "TYPE ~~~~~~");
    for (int i = 0; i < 8; ++i) ask(player->client, "KEY_PRESS backspace");
    ask(player->client, "WAIT 10");
    const nlohmann::json stats = jsonOf(ask(player->client, "FRAMES query"));
    const nlohmann::json field = player->pick("type", "QVEditField");
    ASSERT_FALSE(field.is_null());
    EXPECT_EQ(field["text"].get<std::string>(), "~~") << field.dump();

    const test::Picture whole = screenshot(player->client);
    ASSERT_GT(whole.width, 0);
    const std::vector<uint32_t> shown = windowPixels("KM-Ostrel", whole.width, whole.height);
    ASSERT_EQ(shown.size(), whole.pixels.size());
    const nlohmann::json meterRow = player->pick("type", "CpuMeter");
    ASSERT_FALSE(meterRow.is_null());
    const Box meter = boxOf(meterRow);
    ASSERT_GT(meter.w, 0);
    int minX = whole.width, maxX = -1, differing = 0;
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x) {
            if (x >= meter.x && x < meter.x + meter.w && y >= meter.y && y < meter.y + meter.h) continue;
            const uint32_t rgba = whole.at(x, y);
            const uint32_t rgb = (rgba & 0xFFu) << 16 | (rgba & 0xFF00u) | (rgba >> 16 & 0xFFu);
            if (shown[size_t(y) * size_t(whole.width) + size_t(x)] == rgb) continue;
            ++differing;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
        }
    EXPECT_TRUE(differing == 0 || maxX - minX < 4)
        << differing << " pixels differ, in columns " << minX << " to " << maxX << "; the field spans "
        << search.x << " to " << search.x + search.w;
    const int tile = 32;
    const int64_t x0 = (search.x - 1) / tile * tile, y0 = (search.y - 1) / tile * tile;
    const int64_t x1 = (search.x + search.w + 1 + tile - 1) / tile * tile;
    const int64_t y1 = (search.y + search.h + 1 + tile - 1) / tile * tile;
    EXPECT_GE(stats["damaged_frames"].get<int>(), 1) << stats.dump();
    EXPECT_EQ(stats["whole_frames"].get<int>(), 0) << stats.dump();
    EXPECT_LE(stats["damaged_px_max"].get<int64_t>(), (x1 - x0) * (y1 - y0)) << stats.dump();
}

} // namespace
} // namespace qv
#endif
