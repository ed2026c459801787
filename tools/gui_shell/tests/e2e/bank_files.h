#pragma once
// Preset and bank files as the end-to-end tests write and read them: whole
// files, the bank file format's bytes, and the standalone program's saved
// state (what a preset file holds).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tools/gui_shell/tests/e2e/e2e_support.h"

namespace qv::e2e {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out.flush());
}

inline void appendU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

inline void appendText(std::string& out, const std::string& t) {
    appendU32(out, uint32_t(t.size()));
    out += t;
}

// A bank file of the given records (name, content), without metadata.
inline std::string bankFile(const std::vector<std::pair<std::string, std::string>>& records, uint32_t count) {
    std::string out("APBANK1\n");
    appendText(out, "");
    appendText(out, "");
    appendU32(out, count);
    for (const auto& [name, content] : records) {
        appendU32(out, 0xFFFFFFFFu);
        appendText(out, name);
        appendText(out, "");
        appendText(out, content);
    }
    return out;
}

#ifdef KMO_STANDALONE_PROGRAM
// The standalone program's saved state: what a preset file holds. Made
// once, by a run of the program that is quit at once.
inline const std::string& savedState() {
    static const std::string state = [] {
        TempFolder dir, config;
        GUIClient client;
        if (!client.openFolder(dir.path) ||
            !client.launch(KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"},
                           {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path}, 30000))
            return std::string();
        ask(client, "WAIT 5");
        client.quit(30000);
        return readFile(config.path + "/KM-Ostrel/state.qva");
    }();
    return state;
}
#endif

} // namespace qv::e2e
