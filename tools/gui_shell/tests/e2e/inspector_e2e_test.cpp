// The Debug Info window in the running shell: Ctrl+Shift+I through the
// driver opens it, its armed picker takes a click on the probe (which
// never sees it) and the identity line names the probe.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "ui/core/widget.h"

namespace qv {
namespace {

using e2e::ask;
using e2e::centreOf;
using e2e::TempFolder;

class InspectorE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.openFolder(dir.path));
        ASSERT_TRUE(client.launch(KMO_GUI_SHELL, {}, {"QV2_GUI_DRIVER_DIR=" + dir.path}, 30000));
    }
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    bool click(const std::string& id) {
        int x = 0, y = 0;
        return centreOf(client, id, x, y) &&
               ask(client, "MOUSE_CLICK " + std::to_string(x) + " " + std::to_string(y)) == "OK\n";
    }
    TempFolder dir;
    GUIClient client;
};

TEST_F(InspectorE2E, TheArmedPickerTakesTheProbesClickAndNamesIt) {
    EXPECT_EQ(ask(client, "PICK by=type val=QVDebugWindow"), "OK null\n");
    EXPECT_EQ(ask(client, "KEY_PRESS i ctrl+shift"), "OK\n");
    ask(client, "WAIT 3");
    const nlohmann::json window = e2e::jsonOf(ask(client, "PICK by=type val=QVDebugWindow"));
    ASSERT_TRUE(window.is_object());
    EXPECT_EQ(window["type"], "QVDebugWindow");
    EXPECT_EQ(window["text"], "Debug Info");
    EXPECT_EQ(ask(client, "QUERY_TEXT css_header"), "OK text=\"(no selection)\"\n");

    ASSERT_TRUE(click("inspect_arm"));
    ask(client, "WAIT 3");
    EXPECT_EQ(ask(client, "QUERY_VALUE inspect_arm"), "OK value=1\n");
    ASSERT_TRUE(click("probe"));
    ask(client, "WAIT 3");
    EXPECT_EQ(ask(client, "QUERY_VALUE probe"), "OK value=0\n") << "the probe never saw the click";
    EXPECT_EQ(ask(client, "QUERY_VALUE inspect_arm"), "OK value=0\n") << "the toggle popped out";
    const std::string header = ask(client, "QUERY_TEXT css_header");
    EXPECT_EQ(header.rfind("OK text=\"ShellProbe#(unavailable)", 0), 0u) << header;

    ASSERT_TRUE(click("probe"));
    ask(client, "WAIT 3");
    EXPECT_EQ(ask(client, "QUERY_VALUE probe"), "OK value=1\n") << "disarmed, the probe takes clicks";
    EXPECT_EQ(ask(client, "KEY_PRESS i ctrl+shift"), "OK\n");
    ask(client, "WAIT 3");
    EXPECT_EQ(ask(client, "PICK by=type val=QVDebugWindow nth=1"), "OK null\n") << "still one window";
}

} // namespace
} // namespace qv

namespace qv {
namespace {

using e2e::ask;

// The shell with an application sheet: STYLES answers the matched rules.
class StylesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.openFolder(dir.path));
        ASSERT_TRUE(client.launch(KMO_GUI_SHELL,
                                  {"--layout", KMO_TEST_SOURCE_DIR "/tests/fixtures/styles_layout.txt",
                                   "--css", KMO_TEST_SOURCE_DIR "/tests/fixtures/shell_styles.css"},
                                  {"QV2_GUI_DRIVER_DIR=" + dir.path}, 30000));
        ask(client, "WAIT 2");
    }
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    nlohmann::ordered_json styles(const std::string& address) {
        const std::string reply = ask(client, "STYLES " + address);
        EXPECT_EQ(reply.back(), '\n');
        EXPECT_EQ(reply.rfind("OK ", 0), 0u) << reply;
        return nlohmann::ordered_json::parse(reply.substr(3));
    }
    e2e::TempFolder dir;
    GUIClient client;
};

TEST_F(StylesE2E, TheProbesRulesInheritedGroupsAndComputedValues) {
    const nlohmann::ordered_json s = styles("id=probe");
    std::vector<std::string> keys;
    for (const auto& [key, value] : s.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "id", "id_hash", "css_classes", "state",
                                              "matched_rules", "inherited", "computed"}));
    EXPECT_EQ(s["type"], "ShellProbe");
    EXPECT_EQ(s["id"], "(unavailable)");
    EXPECT_EQ(s["id_hash"], QVID("probe").value);
    EXPECT_EQ(s["css_classes"], nlohmann::ordered_json({"probe-a", "probe-b"})) << "two blanks, two names";
    ASSERT_EQ(s["matched_rules"].size(), 2u);
    const nlohmann::ordered_json& strongest = s["matched_rules"][0];
    EXPECT_EQ(strongest["selector"], "<selector>");
    EXPECT_EQ(strongest["origin"], "app");
    EXPECT_EQ(strongest["specificity"], nlohmann::ordered_json({0, 2, 0}));
    EXPECT_EQ(strongest["declarations"][0],
              nlohmann::ordered_json::parse(R"({"property":"background-color","value":"#102030",)"
                                            R"("important":true,"overridden":false,"color":true})"));
    const nlohmann::ordered_json& plain = s["matched_rules"][1];
    EXPECT_EQ(plain["specificity"], nlohmann::ordered_json({0, 1, 0}));
    bool paddingWithoutColour = false;
    for (const auto& d : plain["declarations"])
        if (d["property"] == "padding-top") paddingWithoutColour = !d.contains("color");
    EXPECT_TRUE(paddingWithoutColour) << "\"color\" only for a colour value";
    ASSERT_GE(s["inherited"].size(), 1u);
    EXPECT_EQ(s["inherited"][0]["from"].get<std::string>().rfind("QVBoxLayout", 0), 0u);
    EXPECT_EQ(s["inherited"][0]["rules"][0]["declarations"][0]["overridden"], true);
    bool colour = false;
    for (const auto& c : s["computed"])
        if (c["property"] == "color") colour = c["value"] == "#ff0000" && c["color"] == true;
    EXPECT_TRUE(colour);
}

// The content attribute, an id the sheet keeps as an integer, reads as
// attr(<id>), not as a signed number.
TEST_F(StylesE2E, TheContentAttributeReadsAsAttr) {
    const nlohmann::ordered_json s = styles("id=probe2");
    char want[32];
    std::snprintf(want, sizeof want, "attr(<%#010x>)", QVID("title").value);
    bool seen = false;
    for (const auto& r : s["matched_rules"])
        for (const auto& d : r["declarations"])
            if (d["property"] == "-qv-content-attr") {
                seen = true;
                EXPECT_EQ(d["value"], want);
            }
    EXPECT_TRUE(seen) << s.dump();
}

TEST_F(StylesE2E, AddressesStatesAndErrors) {
    int x = 0, y = 0;
    ASSERT_TRUE(e2e::centreOf(client, "probe", x, y));
    EXPECT_EQ(ask(client, "MOUSE_MOVE " + std::to_string(x) + " " + std::to_string(y)), "OK\n");
    ask(client, "WAIT 2");
    bool hover = false;
    const nlohmann::ordered_json hovered = styles("probe");
    for (const auto& name : hovered["state"]) hover |= name == "hover";
    EXPECT_TRUE(hover);
    EXPECT_EQ(styles("by=type val=ShellProbe nth=1")["id_hash"], QVID("probe2").value);
    EXPECT_EQ(ask(client, "STYLES id=nothing_here"), "OK null\n");
    EXPECT_EQ(ask(client, "STYLES"), "ERROR STYLES requires id=... or by=...[ val=...]\n");
}

} // namespace
} // namespace qv
