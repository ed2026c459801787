#pragma once
// What the standalone program's end-to-end tests share: widget boxes from
// the driver's replies, clicks on them, screenshots and their pixel
// measures, and the windows (viewports) the program opens over its panel.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "devtools/gui_driver/tests/png_reply.h"
#include "tools/gui_shell/tests/e2e/e2e_support.h"

namespace qv::e2e {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// The box of a widget as PICK describes it.
inline Box boxOf(const nlohmann::json& w) {
    return {w["rect"]["x"].get<int>(), w["rect"]["y"].get<int>(), w["rect"]["w"].get<int>(),
            w["rect"]["h"].get<int>()};
}

inline bool inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// "x,y wxh", for messages.
inline std::string show(const Box& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" +
           std::to_string(b.h);
}

// Screenshots are encoded on the thread pool of a debug build: give them time.
inline test::Picture screenshot(GUIClient& client) {
    return test::decodePng(test::pngOfReply(ask(client, "SCREENSHOT_B64", 60000)));
}

// The share of the pixels inside the box (cut to both pictures) that
// differ between them by more than a little in some channel.
inline double differingShare(const test::Picture& a, const test::Picture& b, const Box& box) {
    int differing = 0, total = 0;
    for (int y = std::max(box.y, 0); y < std::min({box.y + box.h, a.height, b.height}); ++y)
        for (int x = std::max(box.x, 0); x < std::min({box.x + box.w, a.width, b.width}); ++x) {
            const uint32_t p = a.at(x, y), q = b.at(x, y);
            bool differs = false;
            for (int shift = 0; shift < 24; shift += 8)
                differs |= std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 12;
            differing += differs;
            ++total;
        }
    return total > 0 ? double(differing) / total : 0.0;
}

// The share of the box's pixels that differ from its most common colour:
// above a few percent where text or rows are drawn.
inline double markedShare(const test::Picture& p, const Box& box) {
    std::map<uint32_t, int> counts;
    int total = 0;
    for (int y = std::max(box.y, 0); y < std::min(box.y + box.h, p.height); ++y)
        for (int x = std::max(box.x, 0); x < std::min(box.x + box.w, p.width); ++x) {
            ++counts[p.at(x, y) & 0xFFFFFF];
            ++total;
        }
    int most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    return total > 0 ? double(total - most) / total : 0.0;
}

// The rectangle in the target viewport of the nth widget that PICK finds.
inline bool pickedBox(GUIClient& client, const std::string& by, const std::string& val, Box& out,
                      int nth = 0) {
    const std::string reply =
        ask(client, "PICK by=" + by + " val=\"" + val + "\" nth=" + std::to_string(nth));
    if (reply.rfind("OK {", 0) != 0) return false;
    const nlohmann::json w = jsonOf(reply);
    out = {w["rect"]["x"].get<int>(), w["rect"]["y"].get<int>(), w["rect"]["w"].get<int>(),
           w["rect"]["h"].get<int>()};
    return out.w > 0 && out.h > 0;
}

// The nth widget PICK finds, null for none.
inline nlohmann::json pickNth(GUIClient& client, const std::string& by, const std::string& val, int nth = 0) {
    const std::string reply =
        ask(client, "PICK by=" + by + " val=\"" + val + "\" nth=" + std::to_string(nth));
    return reply.rfind("OK {", 0) == 0 ? jsonOf(reply) : nlohmann::json();
}

// The first shown widget whose text is exactly this (PICK matches any
// text that holds it, in any case), null for none.
inline nlohmann::json shownWithText(GUIClient& client, const std::string& text) {
    for (int nth = 0; nth < 64; ++nth) {
        const nlohmann::json w = pickNth(client, "text", text, nth);
        if (w.is_null()) break;
        if (w["text"].get<std::string>() == text && w["visible"].get<bool>() && boxOf(w).w > 0) return w;
    }
    return nlohmann::json();
}

// The preset manager's status line, empty when there is none.
inline std::string managerStatus(GUIClient& client) {
    const nlohmann::json s = pickNth(client, "class", "pm-status");
    return s.is_null() ? std::string() : s["text"].get<std::string>();
}

// The preset manager's details-pane chip whose text passes, null for none.
template <class Text> nlohmann::json detailsChip(GUIClient& client, Text text) {
    const Box pane = boxOf(pickNth(client, "class", "pm-details"));
    for (int nth = 0; nth < 64; ++nth) {
        const nlohmann::json b = pickNth(client, "class", "pm-chip", nth);
        if (b.is_null()) break;
        const Box at = boxOf(b);
        if (at.x >= pane.x && at.x < pane.x + pane.w && text(b["text"].get<std::string>())) return b;
    }
    return nlohmann::json();
}

// The preset manager's search field as PICK describes it, or an empty
// object.
inline nlohmann::json searchField(GUIClient& client) {
    const std::string reply = ask(client, "PICK by=class val=pm-search");
    return reply.rfind("OK {", 0) == 0 ? jsonOf(reply) : nlohmann::json::object();
}

inline std::string searchText(GUIClient& client) {
    return searchField(client).value("text", std::string());
}

// The search field, or a widget inside it, has the keyboard focus.
inline bool searchFocused(GUIClient& client) {
    for (const nlohmann::json& state : searchField(client).value("state", nlohmann::json::array()))
        if (state == "focus" || state == "child-focused") return true;
    return false;
}

inline bool clickCentre(GUIClient& client, const Box& b, const char* command = "MOUSE_CLICK") {
    return ask(client, std::string(command) + " " + std::to_string(b.x + b.w / 2) + " " +
                           std::to_string(b.y + b.h / 2)) == "OK\n";
}

// The handle of the window other than the main one whose title starts with
// the prefix, 0 for none.
inline int viewportTitled(GUIClient& client, const std::string& prefix) {
    const nlohmann::json list = jsonOf(ask(client, "LIST_VIEWPORTS"));
    for (const nlohmann::json& v : list["viewports"])
        if (!v["is_main"].get<bool>() && v["title"].get<std::string>().rfind(prefix, 0) == 0)
            return v["handle"].get<int>();
    return 0;
}

// Waits until the window that find names is open (and makes it the
// driver's target) or gone.
template <class Find> bool waitForViewport(GUIClient& client, bool open, Find find) {
    int handle = 0;
    if (!waitUntil(client, [&] { return ((handle = find(client)) != 0) == open; })) return false;
    return !open || ask(client, "SELECT_VIEWPORT " + std::to_string(handle)).rfind("OK ", 0) == 0;
}

// Opens the driver's folder, starts the standalone program with `args` and
// its settings in `config`, hides the cursor and lets ten frames pass.
inline bool launchStandalone(GUIClient& client, const char* program, const TempFolder& dir,
                             const TempFolder& config,
                             const std::vector<std::string>& args = {"--null-audio", "--no-midi"}) {
    if (!client.openFolder(dir.path) ||
        !client.launch(program, args, {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path},
                       30000))
        return false;
    ask(client, "CURSOR hide");
    ask(client, "WAIT 10");
    return true;
}

// Starts the standalone program without a session bus (and so without the
// desktop's file chooser: the framework's own file dialogs answer), HOME
// and the runtime folder private, and opens its preset manager.
// `extraEnv` is one more environment entry ("DISPLAY=:140"), or empty;
// `moreEnv` further entries.
inline bool launchWithPresetManager(GUIClient& client, const char* program, const TempFolder& dir,
                                    const TempFolder& config, const TempFolder& home,
                                    const TempFolder& runtime, const std::string& extraEnv = std::string(),
                                    const std::vector<std::string>& moreEnv = {}) {
    std::vector<std::string> env = {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path,
                                    "HOME=" + home.path, "XDG_RUNTIME_DIR=" + runtime.path,
                                    "DBUS_SESSION_BUS_ADDRESS="};
    if (!extraEnv.empty()) env.push_back(extraEnv);
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    if (!client.openFolder(dir.path) || !client.launch(program, {"--null-audio", "--no-midi"}, env, 30000))
        return false;
    ask(client, "CURSOR hide");
    ask(client, "WAIT 10");
    Box library, button;
    if (!waitUntil(client, [&] { return pickedBox(client, "class", "qva-library", library); }) ||
        !clickCentre(client, library))
        return false;
    // A closed drawer stays in the tree, placed but invisible: wait for the
    // drawer itself to be shown.
    const bool shown = waitUntil(client, [&] {
        const std::string drawer = ask(client, "PICK by=class val=\"pm-root\"");
        return drawer.rfind("OK {", 0) == 0 && jsonOf(drawer)["visible"].get<bool>() &&
               pickedBox(client, "text", "EXPORT", button);
    });
    ask(client, "WAIT 10");
    return shown;
}

// The audio settings window's rectangle in its parent (the viewport's
// root) from the tree dump; false when the tree holds none.
inline bool settingsWindowIn(const std::string& tree, Box& out) {
    const size_t at = tree.find("QVAudioDeviceSettingsWindow ");
    if (at == std::string::npos) return false;
    const size_t rect = tree.find(" rect=", at);
    return rect != std::string::npos &&
           sscanf(tree.c_str() + rect, " rect=%d,%d,%d,%d", &out.x, &out.y, &out.w, &out.h) == 4;
}

// Waits until the audio settings window is open (its box in box) or gone.
inline bool waitForSettingsWindow(GUIClient& client, bool open, Box& box) {
    return waitUntil(client, [&] { return settingsWindowIn(ask(client, "QUERY_TREE"), box) == open; });
}

} // namespace qv::e2e
