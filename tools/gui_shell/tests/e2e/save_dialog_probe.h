#pragma once
// The standalone program's preset save dialog as the driver shows it: its
// box, its widgets that are shown inside that box (the preset manager's
// widgets of the same classes lie outside it), once they hold still, its
// name field's text and its status line, the window's box, and the
// presets it saved.
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "tools/gui_shell/tests/e2e/standalone_support.h"

namespace qv::e2e {

inline bool saveDialogBox(GUIClient& client, Box& out) {
    const std::string dialog = ask(client, "PICK by=type val=PresetSaveDialog");
    if (dialog.rfind("OK {", 0) != 0 || !jsonOf(dialog)["visible"].get<bool>()) return false;
    return pickedBox(client, "class", "pm-dialog", out);
}

// The first shown widget inside the dialog's box that PICK finds.
inline bool dialogWidget(GUIClient& client, const std::string& by, const std::string& val, Box& out) {
    Box box;
    if (!saveDialogBox(client, box)) return false;
    for (int nth = 0; nth < 40; ++nth) {
        const std::string reply =
            ask(client, "PICK by=" + by + " val=\"" + val + "\" nth=" + std::to_string(nth));
        if (reply.rfind("OK {", 0) != 0) return false;
        const nlohmann::json w = jsonOf(reply);
        out = boxOf(w);
        if (w["visible"].get<bool>() && out.w > 0 && out.h > 0 && inside(out, box)) return true;
    }
    return false;
}

// Waits for that widget, then until its box stays the same for a fifth
// of a second.
inline bool shownInDialog(GUIClient& client, const std::string& by, const std::string& val, Box& out) {
    using Clock = std::chrono::steady_clock;
    bool found = false;
    Clock::time_point since;
    return waitUntil(client, [&] {
        Box now;
        if (!dialogWidget(client, by, val, now)) {
            found = false;
            return false;
        }
        if (!found || now.x != out.x || now.y != out.y || now.w != out.w || now.h != out.h) {
            found = true;
            out = now;
            since = Clock::now();
            return false;
        }
        return Clock::now() - since >= std::chrono::milliseconds(200);
    });
}

// The program saved a preset of that name somewhere in its configuration.
inline bool presetSaved(const TempFolder& config, const std::string& name) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(config.path + "/KM-Ostrel", error))
        if (entry.path().filename() == name + ".ostrelpreset") return true;
    return false;
}

// Waits until the dialog is gone.
inline bool saveDialogHidden(GUIClient& client) {
    return waitUntil(client, [&] {
        const std::string reply = ask(client, "PICK by=type val=PresetSaveDialog");
        return reply.rfind("OK {", 0) != 0 || !jsonOf(reply)["visible"].get<bool>();
    });
}

// The program's window: its root's box.
inline Box windowBox(GUIClient& client) {
    return boxOf(jsonOf(ask(client, "PICK by=type val=OstRoot")));
}

// The text of the dialog's first field (the name), top to bottom.
inline std::string dialogNameText(GUIClient& client) {
    Box box;
    if (!pickedBox(client, "class", "pm-dialog", box)) return "(no dialog)";
    std::string text = "(no name field)";
    int top = box.y + box.h;
    for (int nth = 0; nth < 16; ++nth) {
        const std::string reply = ask(client, "PICK by=class val=pm-field nth=" + std::to_string(nth));
        if (reply.rfind("OK {", 0) != 0) break;
        const nlohmann::json w = jsonOf(reply);
        const Box b = boxOf(w);
        if (w["visible"].get<bool>() && b.w > 0 && inside(b, box) && b.y < top) {
            top = b.y;
            text = w.value("text", std::string());
        }
    }
    return text;
}

// The dialog's status line, empty when it is not shown.
inline std::string dialogStatus(GUIClient& client) {
    Box box;
    if (!saveDialogBox(client, box)) return std::string();
    for (int nth = 0; nth < 8; ++nth) {
        const std::string reply = ask(client, "PICK by=class val=pm-status nth=" + std::to_string(nth));
        if (reply.rfind("OK {", 0) != 0) break;
        const nlohmann::json w = jsonOf(reply);
        if (inside(boxOf(w), box)) return w.value("text", std::string());
    }
    return std::string();
}

// SAVE, CANCEL and the status line lie inside the window and their
// lettering is drawn there.
inline void expectTheFooterInSight(GUIClient& client, const std::string& where) {
    SCOPED_TRACE(where);
    const Box win = windowBox(client);
    Box save, cancel, status;
    ASSERT_TRUE(shownInDialog(client, "class", "pm-save", save));
    ASSERT_TRUE(shownInDialog(client, "text", "CANCEL", cancel));
    ASSERT_TRUE(shownInDialog(client, "class", "pm-status", status));
    const test::Picture shot = screenshot(client);
    const Box picture{0, 0, shot.width, shot.height};
    for (const auto& [name, box] : {std::pair{"SAVE", save}, {"CANCEL", cancel}, {"status", status}}) {
        EXPECT_TRUE(inside(box, win)) << name << " at " << show(box) << " outside " << show(win);
        EXPECT_TRUE(inside(box, picture))
            << name << " at " << show(box) << " outside the screenshot's " << show(picture);
    }
    EXPECT_GT(markedShare(shot, save), 0.05) << "SAVE not drawn at " << show(save);
    EXPECT_GT(markedShare(shot, cancel), 0.05) << "CANCEL not drawn at " << show(cancel);
}

// The panel's keys right of the dialog's box, where a note played would
// light one.
inline bool keysBesideTheDialog(GUIClient& client, Box& out) {
    Box keys, box;
    if (!pickedBox(client, "type", "OstKeys", keys) || !pickedBox(client, "class", "pm-dialog", box))
        return false;
    out = {box.x + box.w + 4, keys.y, keys.x + keys.w - (box.x + box.w + 4), keys.h};
    return out.w > 0;
}

} // namespace qv::e2e
