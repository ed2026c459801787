// The standalone KMOstrel at the desktop's scale (Xft.dpi 144 and 192),
// met with the real pointer and keyboard: the preset save dialog with its
// bank tree fits the window and keeps the keyboard; the preset manager's
// details pane follows the selection and shows its captions whole; a
// tooltip and a menu are drawn at the scale, as large as it makes them
// and as sharp as at 96; what the strip's DELETE says is drawn whole.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "tools/gui_shell/tests/e2e/bank_files.h"
#include "tools/gui_shell/tests/e2e/desktop_scale.h"
#include "tools/gui_shell/tests/e2e/managed_presets.h"
#include "tools/gui_shell/tests/e2e/save_dialog_probe.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

class DesktopScaleAt : public DesktopScaleE2E, public ::testing::WithParamInterface<int> {
protected:
    // The running program's scale.
    double scale() const { return shownDpi / 96.0; }
    nlohmann::json pickNth(const std::string& by, const std::string& val, int nth = 0) {
        return e2e::pickNth(*client, by, val, nth);
    }
    bool clickExact(const std::string& text) {
        nlohmann::json w;
        if (!waitUntil(*client, [&] { return !(w = shownWithText(*client, text)).is_null(); })) return false;
        click(boxOf(w));
        return true;
    }
    std::string nameField() {
        const nlohmann::json f = pickNth("class", "pm-field");
        return f.is_null() ? std::string("(none)") : f["text"].get<std::string>();
    }
};

// 0xBBGGRR as the screenshots hold it, from a CSS colour's channels.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

bool near(uint32_t p, uint32_t q, int by = 16) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > by) return false;
    return true;
}

int level(uint32_t c) {
    return std::max({int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)});
}

// How a popup's 1-px border is drawn on the row y, from its box's left
// edge inwards: the run of pixels in the border's colour, and the pixels
// after it, before the popup's ground, that are of neither colour. A
// picture drawn at 1x and enlarged smears the edge over those.
struct Edge {
    int run = 0, between = 0;
};

Edge leftEdge(const test::Picture& p, const Box& b, int y, uint32_t border, uint32_t ground) {
    Edge e;
    int x = std::max(0, b.x - 2);
    while (x < b.x + 4 && !near(p.at(x, y), border)) ++x;
    for (; x < b.x + b.w && near(p.at(x, y), border); ++x) ++e.run;
    for (; x < b.x + b.w && e.between < 8 && !near(p.at(x, y), ground); ++x) ++e.between;
    return e;
}

std::string show(const Edge& e) {
    return "border run " + std::to_string(e.run) + ", " + std::to_string(e.between) + " blended after it";
}

// The share of the lettering's pixels in the box that are of the ink's
// full strength: strokes drawn at the scale grow thicker while their
// anti-aliased rims stay one pixel wide, so the share grows with the
// scale; an enlarged picture keeps it (or, smoothed, lowers it).
double fullInkShare(const test::Picture& p, const Box& b) {
    std::map<uint32_t, int> counts;
    int ink = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) {
            ++counts[p.at(x, y) & 0xFFFFFF];
            ink = std::max(ink, level(p.at(x, y)));
        }
    uint32_t ground = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) most = n, ground = colour;
    const int g = level(ground);
    int full = 0, rim = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) {
            const double t = double(level(p.at(x, y)) - g) / std::max(1, ink - g);
            full += t >= 0.85;
            rim += t > 0.15 && t < 0.85;
        }
    return full + rim > 0 ? double(full) / (full + rim) : 0.0;
}

// The box shrunk by d on each side.
Box inset(const Box& b, int d) {
    return {b.x + d, b.y + d, b.w - 2 * d, b.h - 2 * d};
}

// After SAVE and CHOOSE... the dialog with its bank tree lies inside the
// window, its SAVE, CANCEL and status line drawn there; letters typed
// after the click on CHOOSE... reach the name field, and a held one
// lights none of the panel's keys beside the dialog; the real pointer's
// click on CANCEL closes it. At the smallest window the dialog opens with
// the tree it remembers, fits, and its SAVE saves.
TEST_P(DesktopScaleAt, TheSaveDialogWithItsTreeFitsTheWindowAndKeepsTheKeyboard) {
    ASSERT_TRUE(start(GetParam())) << "the window never came at its scale: " << mainViewport(*client).dump();
    GUIClient& c = *client;
    ASSERT_TRUE(pointer->focus("KM-Ostrel"));
    Box save, dialogSave, choose, tree;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "text", "SAVE", save); }));
    click(save);
    ASSERT_TRUE(shownInDialog(c, "class", "pm-save", dialogSave)) << "the dialog did not open";
    pointer->type("in");
    ASSERT_TRUE(waitUntil(c, [&] { return dialogNameText(c) == "in"; })) << dialogNameText(c);
    ASSERT_TRUE(shownInDialog(c, "text", "CHOOSE...", choose));
    click(choose);
    ASSERT_TRUE(shownInDialog(c, "class", "pm-banks", tree)) << "the tree did not show";
    expectTheFooterInSight(c, "with the tree at " + std::to_string(GetParam()));
    const Box window = windowBox(c);
    Box dialog;
    ASSERT_TRUE(saveDialogBox(c, dialog));
    EXPECT_TRUE(inside(tree, window)) << show(tree) << " outside " << show(window);
    EXPECT_TRUE(inside(dialog, window)) << show(dialog) << " outside " << show(window);

    pointer->type(" lea");
    EXPECT_TRUE(waitUntil(c, [&] { return dialogNameText(c) == "in lea"; })) << dialogNameText(c);
    Box beside;
    ASSERT_TRUE(keysBesideTheDialog(c, beside)) << "no keys right of the dialog";
    const test::Picture before = screenshot(c);
    pointer->key(XK_d, true);
    EXPECT_TRUE(waitUntil(c, [&] { return dialogNameText(c) == "in lead"; })) << dialogNameText(c);
    ask(c, "WAIT 10");
    const test::Picture held = screenshot(c);
    pointer->key(XK_d, false);
    EXPECT_LT(differingShare(before, held, beside), 0.001) << "a held letter lit the panel's keys";

    Box cancel;
    ASSERT_TRUE(shownInDialog(c, "text", "CANCEL", cancel));
    click(cancel);
    EXPECT_TRUE(saveDialogHidden(c)) << "CANCEL at " << show(cancel) << " did not close the dialog";

    // The smallest window the program allows (900 x 289 at 96), at the
    // scale: the dialog opens with its remembered tree and fits there too,
    // and its SAVE saves under the name typed. The size rules may round
    // it by a pixel or two.
    const int smallW = int(900 * scale() + 0.5), smallH = int(289 * scale() + 0.5);
    ASSERT_TRUE(pointer->resize("KM-Ostrel", smallW, smallH));
    Box smallest;
    ASSERT_TRUE(waitUntil(c, [&] {
        smallest = windowBox(c);
        return std::abs(smallest.w - smallW) <= 3 && std::abs(smallest.h - smallH) <= 3;
    })) << show(smallest);
    ASSERT_TRUE(pickedBox(c, "text", "SAVE", save));
    click(save);
    ASSERT_TRUE(shownInDialog(c, "class", "pm-banks", tree)) << "the remembered tree did not show";
    pointer->type("small");
    ASSERT_TRUE(waitUntil(c, [&] { return dialogNameText(c) == "small"; })) << dialogNameText(c);
    expectTheFooterInSight(c, "the smallest window at " + std::to_string(GetParam()));
    ASSERT_TRUE(saveDialogBox(c, dialog));
    smallest = windowBox(c);
    EXPECT_TRUE(inside(tree, smallest)) << show(tree) << " outside " << show(smallest);
    EXPECT_TRUE(inside(dialog, smallest)) << show(dialog) << " outside " << show(smallest);
    ASSERT_TRUE(shownInDialog(c, "class", "pm-save", dialogSave));
    click(dialogSave);
    ASSERT_TRUE(saveDialogHidden(c)) << "SAVE at " << show(dialogSave)
                                     << " did not save: " << dialogStatus(c);
    EXPECT_TRUE(waitUntil(c, [&] { return presetSaved(*config, "small"); }));
}

// A user preset selected: the details show it, each field's caption
// whole, its lettering ending clear of the field beside it. A search that
// hides it: the details show nothing selected (the name empty and drawn
// so, the tag buttons disabled).
TEST_P(DesktopScaleAt, TheDetailsFollowTheSelectionAndShowTheirCaptionsWhole) {
    const auto presets = [](const std::string& config) {
        const std::string state("SAVQ\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20);
        const std::string folder = config + "/KM-Ostrel/presets";
        for (const char* name : {"Bright Lead", "Pad", "Keys One"})
            if (!writeFile(folder + "/" + name + ".ostrelpreset", state)) return false;
        return writeFile(folder + "/.library", "[Bright Lead.ostrelpreset]\ntags=Bass,Pad\n");
    };
    ASSERT_TRUE(start(GetParam(), presets)) << mainViewport(*client).dump();
    GUIClient& c = *client;
    Box library;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "class", "qva-library", library); }));
    click(library);
    ASSERT_TRUE(waitUntil(c, [&] {
        const nlohmann::json d = pickNth("class", "pm-root");
        return !d.is_null() && d["visible"].get<bool>() && !shownWithText(c, "EXPORT").is_null();
    })) << "the preset manager did not open";
    ASSERT_TRUE(clickExact("User  3"));
    ASSERT_TRUE(waitUntil(c, [&] { return managerStatus(c).rfind("User: ", 0) == 0; })) << managerStatus(c);
    ASSERT_TRUE(clickExact("Keys One"));
    ASSERT_TRUE(waitUntil(c, [&] { return nameField() == "Keys One"; })) << nameField();
    const Box name = boxOf(pickNth("class", "pm-field"));
    const Box pane = boxOf(pickNth("class", "pm-details"));

    // Each caption in sight: its lettering ends a gap (2 px at 96) before
    // its box's right edge, where its field begins.
    ask(c, "WAIT 5");
    const test::Picture shot = screenshot(c);
    const int gap = int(std::lround(2 * scale()));
    int seen = 0;
    for (int nth = 0; nth < 16; ++nth) {
        const nlohmann::json w = pickNth("class", "pm-caption", nth);
        if (w.is_null()) break;
        const Box cap = boxOf(w);
        const std::string text = w["text"].get<std::string>();
        if (!w["visible"].get<bool>() || text.empty() || !inside(cap, pane) || cap.y < name.y + name.h)
            continue;
        ++seen;
        // Light lettering on the pane's dark ground, looked for up to a
        // few pixels past the box.
        int last = -1;
        for (int x = cap.x; x < std::min(shot.width, cap.x + cap.w + 6); ++x)
            for (int y = cap.y + cap.h / 4; y < cap.y + 3 * cap.h / 4; ++y)
                if (level(shot.at(x, y)) > 90) last = x;
        SCOPED_TRACE(text + " at " + show(cap));
        ASSERT_GE(last, cap.x) << "the caption is not drawn";
        EXPECT_LE(last, cap.x + cap.w - 1 - gap)
            << "its lettering runs to " << last << ", cut at its box's edge " << cap.x + cap.w;
    }
    EXPECT_GE(seen, 2) << "no field captions in the pane " << show(pane);

    // A search that hides it.
    Box search;
    ASSERT_TRUE(pickedBox(c, "class", "pm-search", search));
    click(search);
    ASSERT_TRUE(waitUntil(c, [&] { return searchFocused(c); })) << "the search did not take the keyboard";
    pointer->type("zzz");
    ASSERT_TRUE(waitUntil(c, [&] { return managerStatus(c) == "0 presets"; })) << managerStatus(c);
    ASSERT_TRUE(waitUntil(c, [&] { return nameField().empty(); })) << "the name still reads " << nameField();
    const nlohmann::json tag = detailsChip(c, [](const std::string& t) { return t == "Bass"; });
    ASSERT_FALSE(tag.is_null()) << "no Bass tag button in the details";
    EXPECT_FALSE(tag["enabled"].get<bool>()) << "the details' tag buttons still take presses";
    // The name field is drawn empty: where "Keys One" was, one colour.
    const Box lettering = inset(name, int(std::lround(4 * scale())));
    test::Picture now;
    EXPECT_TRUE(waitUntil(c,
                          [&] {
                              now = screenshot(c);
                              return markedShare(now, lettering) < 0.01;
                          }))
        << "the name field still shows lettering: " << markedShare(now, lettering) << " was "
        << markedShare(shot, lettering);
}

// What a popup looks like at a scale: its size, its border on one row,
// and the full-ink share of its lettering.
struct PopupLook {
    Box box;
    // A row's lettering, where the popup has rows.
    Box rowText;
    Edge edge;
    double fullInk = 0;
};

std::string show(const PopupLook& l) {
    return show(l.box) + " (a row's text " + show(l.rowText) + "), " + show(l.edge) + ", full ink " +
           std::to_string(l.fullInk);
}

class PopupsAtScale : public DesktopScaleAt {
protected:
    // Waits until a widget of that type is shown, holds still, and the
    // screen shows its ground inside it (a tooltip fades in); its look,
    // the border looked at on the row `edgeRow` gives for its box.
    template <class Row>
    bool look(const std::string& type, uint32_t border, uint32_t ground, Row edgeRow, PopupLook& out) {
        GUIClient& c = *client;
        const double s = scale();
        if (!waitUntil(c, [&] {
                const nlohmann::json w = pickNth("type", type);
                return !w.is_null() && w["visible"].get<bool>();
            }))
            return false;
        out.box = boxOf(jsonOf(settledPick(c, "PICK by=type val=" + type)));
        const Box b = out.box;
        const int y = edgeRow(b);
        test::Picture shot;
        if (!waitUntil(c, [&] {
                shot = screenshot(c);
                return shot.width > b.x + b.w && near(shot.at(b.x + int(std::lround(4 * s)), y), ground, 4);
            }))
            return false;
        out.edge = leftEdge(shot, b, y, border, ground);
        out.fullInk = fullInkShare(shot, inset(b, int(std::lround(3 * s))));
        return true;
    }
    // The tooltip of the typing keyboard's switch, hovered by the real
    // pointer coming from its left.
    bool lookAtTheKeysTooltip(PopupLook& out) {
        GUIClient& c = *client;
        Box keys;
        if (!waitUntil(c, [&] { return pickedBox(c, "type", "StripKeysToggle", keys); })) return false;
        pointer->place(originX + keys.x - 20, originY + keys.y + keys.h / 2);
        pointer->moveTo(originX + keys.x + keys.w / 2, originY + keys.y + keys.h / 2);
        const auto middle = [](const Box& b) { return b.y + b.h / 2; };
        return look("QVTooltip", rgb(0x5b, 0x66, 0x74), rgb(0x0b, 0x0c, 0x0e), middle, out);
    }
    // The menu of VOICE 1 LEVEL (the mixer's first tall fader), opened by
    // the real pointer's right click; its border on a row of its bottom
    // padding, clear of the rows a hover marks.
    bool lookAtTheFadersMenu(PopupLook& out) {
        GUIClient& c = *client;
        nlohmann::json fader;
        for (int nth = 0; nth < 64 && fader.is_null(); ++nth) {
            const nlohmann::json f = pickNth("type", "OstSlider", nth);
            if (f.is_null()) break;
            if (f["rect"]["h"].get<int>() > 3 * f["rect"]["w"].get<int>()) fader = f;
        }
        if (fader.is_null()) return false;
        const Box f = boxOf(fader);
        pointer->moveTo(originX + f.x + f.w / 2, originY + f.y + f.h / 3);
        ask(c, "WAIT 3");
        pointer->click(3);
        const int up = int(std::lround(4 * scale()));
        const auto padding = [up](const Box& b) { return b.y + b.h - up; };
        if (!look("QVMenuWindow", rgb(0x3a, 0x39, 0x34), rgb(0x16, 0x16, 0x14), padding, out)) return false;
        const nlohmann::json first = shownWithText(c, "Set to Default");
        out.rowText = first.is_null() ? Box{} : boxOf(first);
        return true;
    }
};

// At 96 and at the scale: the tooltip and the menu are 1.5 or 2 times as
// large (the menu as wide and high, its rows' lettering as wide), their 1-px border as many pixels wide and
// no wider smear, and their lettering at least as full as at 96 (drawn at the scale, not a 1x picture
// enlarged).
TEST_P(PopupsAtScale, ATooltipAndAMenuAreDrawnAtTheScale) {
    PopupLook tip[2], menu[2];
    const int dpis[2] = {96, GetParam()};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(dpis[i]));
        ASSERT_TRUE(start(dpis[i])) << mainViewport(*client).dump();
        ASSERT_TRUE(lookAtTheKeysTooltip(tip[i])) << "no tooltip over the typing keyboard's switch";
        ASSERT_TRUE(lookAtTheFadersMenu(menu[i])) << "no menu on VOICE 1 LEVEL";
        stop();
    }
    const double s = GetParam() / 96.0;
    const int stroke = int(std::lround(s));
    for (const auto& [name, at96, now] :
         {std::tuple{"tooltip", tip[0], tip[1]}, {"menu", menu[0], menu[1]}}) {
        SCOPED_TRACE(std::string(name) + " at 96: " + show(at96) + "; at the scale: " + show(now));
        // As wide as the scale makes it (a menu measured while a scroll bar
        // it no longer shows still took room came out wider), as high, and
        // its rows' lettering as wide.
        EXPECT_NEAR(now.box.w, at96.box.w * s, 3);
        if (now.rowText.w != 0) {
            EXPECT_NEAR(now.rowText.w, at96.rowText.w * s, 2);
            EXPECT_NEAR(now.rowText.h, at96.rowText.h * s, 2);
        }
        EXPECT_NEAR(now.box.h, at96.box.h * s, 2);
        EXPECT_EQ(at96.edge.run, 1);
        EXPECT_GE(now.edge.run, 1);
        EXPECT_LE(now.edge.run, stroke);
        EXPECT_LE(now.edge.run + now.edge.between, stroke + 1);
        EXPECT_GE(now.fullInk, at96.fullInk - 0.02);
    }
}

// The strip's DELETE when the Trash cannot take the loaded preset (the data
// folder is a file): the refusal, with why, and then "deleted for good"
// stand beside DELETE, drawn whole at the desktop's scale.
TEST_P(DesktopScaleAt, WhatTheStripsDeleteSaysIsDrawnWhole) {
    const auto presets = [this](const std::string& config) {
        const std::string state("SAVQ\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20);
        return writeFile(config + "/KM-Ostrel/presets/Pad.ostrelpreset", state) &&
               writeFile(home->path + "/data", "x");
    };
    ASSERT_TRUE(start(GetParam(), presets)) << mainViewport(*client).dump();
    GUIClient& c = *client;
    Box library;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "class", "qva-library", library); }));
    click(library);
    ASSERT_TRUE(clickExact("User  1"));
    ASSERT_TRUE(clickExact("Pad"));
    click(library);
    ASSERT_TRUE(waitUntil(c, [&] { return pickNth("class", "pm-root")["visible"] == false; }));
    const Box del = stripWord(c, "DELETE");
    ASSERT_GT(del.w, 0);
    Box notice;
    ASSERT_TRUE(pickedBox(c, "class", "strip-notice", notice));
    click(del);
    ASSERT_TRUE(waitUntil(c, [&] { return stripWord(c, "SURE?").w > 0; }));
    click(del);
    const std::string said =
        "not to the trash (no trash folder can be made): DELETE again deletes Pad for good";
    ASSERT_TRUE(stripNoticeReads(c, said));
    ask(c, "WAIT 5");
    const test::Picture shot = screenshot(c);
    const auto [first, last] = inkColumns(shot, notice);
    // Some 0.6 of the 26-unit face a letter, at the strip's scale.
    EXPECT_GT(last - first, int(said.size() * notice.h * 0.3)) << "the refusal is not drawn whole";
    EXPECT_LT(last, std::min(notice.x + notice.w, shot.width) - 2) << "the refusal runs past its place";
    click(del);
    ASSERT_TRUE(stripNoticeReads(c, "Pad deleted for good"));
    EXPECT_FALSE(std::filesystem::exists(config->path + "/KM-Ostrel/presets/Pad.ostrelpreset"));
}

INSTANTIATE_TEST_SUITE_P(Dpi, DesktopScaleAt, ::testing::Values(144, 192));
INSTANTIATE_TEST_SUITE_P(Dpi, PopupsAtScale, ::testing::Values(144, 192));

} // namespace
} // namespace qv
#endif
