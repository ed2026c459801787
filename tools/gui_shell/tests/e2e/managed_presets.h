#pragma once
// The standalone program on a preset folder of four user presets (one in a
// bank "Pads", one with tags, author, comment and rating), its Trash
// private, and what the preset manager's tests ask of it: widgets picked
// by their texts and classes, clicked with the real pointer, the status
// line, the details pane's chips, and a file manager's Restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "tools/gui_shell/tests/e2e/preset_program.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv::e2e {

// The first and last columns of the box where something other than its
// most common colour is drawn; -1, -1 for none.
inline std::pair<int, int> inkColumns(const test::Picture& p, const Box& b) {
    std::map<uint32_t, int> counts;
    for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, p.height); ++y)
        for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, p.width); ++x) ++counts[p.at(x, y) & 0xFFFFFF];
    uint32_t ground = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) most = n, ground = colour;
    int first = -1, last = -1;
    for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, p.height); ++y)
        for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, p.width); ++x) {
            const uint32_t c = p.at(x, y) & 0xFFFFFF;
            int off = 0;
            for (int shift = 0; shift < 24; shift += 8)
                off = std::max(off, std::abs(int((c >> shift) & 0xFF) - int((ground >> shift) & 0xFF)));
            if (off <= 40) continue;
            first = first < 0 ? x : std::min(first, x);
            last = std::max(last, x);
        }
    return {first, last};
}

// The strip's word (SAVE, DELETE, SURE?) that reads the text; an empty box
// when none does.
inline Box stripWord(GUIClient& client, const std::string& text) {
    for (int nth = 0; nth < 12; ++nth) {
        const nlohmann::json b = pickNth(client, "class", "strip-text", nth);
        if (b.is_null()) break;
        if (b["text"].get<std::string>() == text) return boxOf(b);
    }
    return Box{};
}

// Waits until the label beside the strip's DELETE reads the text.
inline bool stripNoticeReads(GUIClient& client, const std::string& text) {
    return waitUntil(client, [&] {
        const nlohmann::json w = pickNth(client, "class", "strip-notice", 0);
        return !w.is_null() && w["text"].get<std::string>() == text;
    });
}

class ManagedPresets : public PresetProgram {
protected:
    void SetUp() override {
        folder = config.path + "/KM-Ostrel/presets";
        trash = home.path + "/data/Trash";
        // A saved state that sets nothing: tag, version 1, state version 1,
        // no parameters, no processor section.
        const std::string state("SAVQ\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20);
        for (const char* name : {"Bright Lead", "Pad", "Keys One", "Pads/Warm"})
            ASSERT_TRUE(writeFile(folder + "/" + name + ".ostrelpreset", state));
        ASSERT_TRUE(writeFile(folder + "/.library", std::string(kLeadSection)));
        launch(KMO_STANDALONE_PROGRAM);
    }
    // Waits for the widget, then clicks it.
    bool clickWhenThere(const std::string& by, const std::string& val, int nth = 0, unsigned button = 1) {
        Box b;
        return waitUntil(
                   client, [&] { return pickedBox(client, by, val, b, nth); }, 10000) &&
               clickPicked(by, val, nth, button);
    }
    nlohmann::json pickNth(const std::string& by, const std::string& val, int nth) {
        return e2e::pickNth(client, by, val, nth);
    }
    nlohmann::json find(const std::string& by, const std::string& val) { return pickNth(by, val, 0); }
    nlohmann::json exact(const std::string& text) { return shownWithText(client, text); }
    bool clickExact(const std::string& text, unsigned button = 1) {
        nlohmann::json w;
        if (!waitUntil(
                client, [&] { return !(w = exact(text)).is_null(); }, 10000))
            return false;
        click(boxOf(w), button);
        return true;
    }
    std::string status() { return managerStatus(client); }
    bool statusReads(const std::string& text) {
        return waitUntil(client, [&] { return status() == text; });
    }
    // The manager's status line reads the text and draws it whole: its ink
    // spans some five pixels a letter of the 12 px monospace font or more.
    void expectStatusDrawn(const std::string& text) {
        ASSERT_TRUE(statusReads(text)) << status();
        const Box line = boxOf(find("class", "pm-status"));
        std::pair<int, int> ink{-1, -1};
        const int wanted = std::min(line.w - 8, int(text.size()) * 5);
        EXPECT_TRUE(waitUntil(
            client,
            [&] {
                ink = inkColumns(screenshot(client), line);
                return ink.first >= 0 && ink.second - ink.first >= wanted;
            },
            20000))
            << "\"" << text << "\" drawn over columns " << ink.first << ".." << ink.second << " of "
            << show(line);
    }
    void openManager() {
        ASSERT_TRUE(clickWhenThere("class", "qva-library"));
        ASSERT_TRUE(waitUntil(client, [&] {
            const nlohmann::json d = find("class", "pm-root");
            return !d.is_null() && d["visible"].get<bool>() && !find("text", "EXPORT").is_null();
        }));
        ask(client, "WAIT 10");
    }
    // A bank's row by its name and count ("User  3"), or its name alone.
    bool clickBank(const std::string& name, int count) {
        return clickExact(name + "  " + std::to_string(count));
    }
    void showUser() {
        ASSERT_TRUE(clickBank("User", 3));
        ASSERT_TRUE(waitUntil(client, [&] { return status().rfind("User: ", 0) == 0; })) << status();
    }
    template <class Text> nlohmann::json detailsChip(Text text) { return e2e::detailsChip(client, text); }
    // The preset buttons' DELETE.
    Box presetDelete() {
        for (int nth = 0; nth < 8; ++nth) {
            const nlohmann::json b = pickNth("class", "pm-presetbtn", nth);
            if (b.is_null()) break;
            if (b["text"].get<std::string>() == "DELETE" || b["text"].get<std::string>() == "SURE?")
                return boxOf(b);
        }
        return {};
    }
    // A drag with the real pointer: pressed on `from`, moved in small steps
    // out of it and on to `to`, released there, frames drawn between.
    void drag(const Box& from, const Box& to) {
        pointer.moveTo(ox + from.x + from.w / 2, oy + from.y + from.h / 2);
        ask(client, "WAIT 2");
        pointer.press(1, true);
        ask(client, "WAIT 2");
        pointer.moveTo(ox + from.x + from.w / 2 + 20, oy + from.y + from.h / 2 + 10);
        ask(client, "WAIT 2");
        pointer.moveTo(ox + to.x + to.w / 2, oy + to.y + to.h / 2);
        ask(client, "WAIT 5");
        pointer.press(1, false);
        ask(client, "WAIT 5");
    }
    // What a file manager's Restore does.
    void restore(const std::string& file) {
        std::filesystem::rename(trash + "/files/" + file, folder + "/" + file);
        std::filesystem::remove(trash + "/info/" + file + ".trashinfo");
    }

    static constexpr const char* kLeadSection = "[Bright Lead.ostrelpreset]\ntags=Bass,Pad\nauthor=Ann\n"
                                                "comment=warm\nrating=4\n";
    std::string folder, trash;
};

} // namespace qv::e2e
#endif
