// The GUI driver's widget queries, JSON replies and event log over a widget
// context with a recording back end and a main viewport.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "driver_fixture.h"
#include "ui/core/tests/input_fixture.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/windows/window.h"

namespace qv::test {
namespace {

// A widget with a text of its own.
class TextProbe : public QVWidget {
    QVOBJECT(TextProbe, QVWidget)
public:
    jx::ImmutableString text;
    int32_t value = 0;
    jx::ImmutableString getText() const override { return text; }
    int32_t getValue() const override { return value; }
};

class TextWindow : public QVWindow {
public:
    jx::ImmutableString text;
    jx::ImmutableString getText() const override { return text; }
};

class WidgetQueryTest : public DriverFixtureT<InputFixture> {
protected:
    WidgetQueryTest() {
        host.context = &ctx();
        box = place(root(), {10, 20, 300, 200});
        box->setId(QVID("main"));
        probe = place<TextProbe>(box, {5, 6, 100, 30});
        probe->setId(QVID("probe"));
        probe->text = jx::ImmutableString("Hello");
        probe->value = 7;
        plain = place<TextProbe>(box, {5, 40, 100, 30});
        window1 = place<TextWindow>(root(), {400, 0, 100, 100});
        window1->setId(QVID("window1"));
        window1->text = jx::ImmutableString("Window One");
        window2 = place<TextWindow>(root(), {400, 200, 100, 100});
        window2->setId(QVID("window2"));
        window2->text = jx::ImmutableString("Window Two");
        driver = GUIDriver::createIfRequested();
    }
    std::string ask(const std::string& line) {
        send(line + "\n");
        frame();
        return response();
    }

    QVWidget* box = nullptr;
    TextProbe* probe = nullptr;
    TextProbe* plain = nullptr;
    TextWindow* window1 = nullptr;
    TextWindow* window2 = nullptr;
    GUIDriver* driver = nullptr;
};

TEST_F(WidgetQueryTest, OneLineQueries) {
    ASSERT_NE(driver, nullptr);
    const std::string probeHash = std::to_string(QVID("probe").value);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"QUERY_WIDGET probe", "OK type=TextProbe id=(unavailable) id_hash=" + probeHash +
                                   " text=\"Hello\" value=7 rect=15,26,100,30 visible=1 enabled=1"
                                   " css_classes=\"\"\n"},
        {"QUERY_WIDGET", "ERROR missing widget id\n"},
        {"QUERY_WIDGET nosuch", "ERROR widget not found\n"},
        {"QUERY_TEXT probe", "OK text=\"Hello\"\n"},
        {"QUERY_VALUE probe", "OK value=7\n"},
        {"QUERY_RECT probe", "OK rect=15,26,100,30\n"},
        {"QUERY_WIDGET_AT 700 500", "OK none\n"},
        {"QUERY_FOCUSED", "OK none\n"},
        {"INSPECT nosuch", "OK null\n"},
        {"INSPECT", "ERROR INSPECT requires id=...\n"},
        {"PICK by=type", "ERROR PICK requires val=... for this predicate\n"},
        {"PICK val=x", "ERROR PICK requires by=... [val=...]\n"},
        {"PICK by=colour val=red", "OK null\n"},
    };
    for (const auto& [line, reply] : cases) EXPECT_EQ(ask(line), reply) << line;
    EXPECT_EQ(ask("QUERY_WIDGET_AT 20 40").rfind("OK type=TextProbe id=(unavailable)", 0), 0u);
    plain->addClass(QVID("a"));
    plain->addClass(QVID("b"));
    char classes[40];
    snprintf(classes, sizeof classes, "#%08x.#%08x", QVID("a").value, QVID("b").value);
    EXPECT_EQ(ask("QUERY_WIDGET_AT 20 65"),
              "OK type=TextProbe id= id_hash=0 text=\"\" value=0 rect=15,60,100,30 visible=1 "
              "enabled=1 css_classes=\"" +
                  std::string(classes) + "\"\n");
}

TEST_F(WidgetQueryTest, TheIdHashTheTreePrintsNamesTheWidget) {
    ASSERT_NE(driver, nullptr);
    // The hash as QUERY_TREE prints it, read back from its line.
    const std::string tree = ask("QUERY_TREE");
    const size_t line = tree.find("TextProbe id=(unavailable) id_hash=");
    ASSERT_NE(line, std::string::npos) << tree;
    const std::string hash = std::to_string(std::stoul(tree.substr(line + 35)));
    EXPECT_EQ(hash, std::to_string(QVID("probe").value));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"QUERY_RECT id_hash=" + hash, "OK rect=15,26,100,30\n"},
        {"QUERY_VALUE id_hash=" + hash, "OK value=7\n"},
        {"QUERY_TEXT id_hash=" + hash, "OK text=\"Hello\"\n"},
        {"QUERY_WIDGET id_hash=" + hash, "OK type=TextProbe id=(unavailable) id_hash=" + hash +
                                             " text=\"Hello\" value=7 rect=15,26,100,30 visible=1 enabled=1"
                                             " css_classes=\"\"\n"},
        {"QUERY_RECT id_hash=0", "ERROR widget not found\n"},
        {"QUERY_VALUE id_hash=12345", "ERROR widget not found\n"},
    };
    for (const auto& [command, reply] : cases) EXPECT_EQ(ask(command), reply) << command;
    EXPECT_EQ(ask("QUERY_TREE id_hash=" + hash).rfind("OK\nTextProbe id=(unavailable) id_hash=" + hash, 0),
              0u);
}

TEST_F(WidgetQueryTest, TextsAreEscapedAndWhole) {
    probe->text = jx::ImmutableString("a\"b\nc");
    EXPECT_EQ(ask("QUERY_TEXT probe"), "OK text=\"a\\\"b\\nc\"\n");
    const std::string longText(2000, 'x');
    probe->text = jx::ImmutableString(longText);
    EXPECT_EQ(ask("QUERY_TEXT probe"), "OK text=\"" + longText + "\"\n");
}

TEST_F(WidgetQueryTest, TreeDump) {
    std::string text(39, 'y');
    text += "\xc3\xa9"; // bytes 40 and 41 are one character
    probe->text = jx::ImmutableString(text);
    plain->text = jx::ImmutableString(std::string(41, 'q'));
    const std::string reply = ask("QUERY_TREE main");
    const std::string mainHash = std::to_string(QVID("main").value);
    const std::string probeHash = std::to_string(QVID("probe").value);
    EXPECT_EQ(reply, "OK\nQVWidget id=(unavailable) id_hash=" + mainHash +
                         " rect=10,20,300,200 css=\"\"\n  TextProbe id=(unavailable) id_hash=" + probeHash +
                         " rect=5,6,100,30 css=\"\" text=\"" + std::string(39, 'y') +
                         "...\"\n  TextProbe id= id_hash=0 rect=5,40,100,30 css=\"\" text=\"" +
                         std::string(40, 'q') + "...\"\n");
    const std::string whole = ask("QUERY_TREE");
    EXPECT_EQ(whole.rfind("OK\nQVViewportRoot ", 0), 0u);
    EXPECT_NE(whole.find("\n  QVWidget id=(unavailable)"), std::string::npos);
    EXPECT_NE(whole.find("\n    TextProbe"), std::string::npos);
    EXPECT_EQ(ask("QUERY_TREE nosuch"), "ERROR widget not found\n");
}

TEST_F(WidgetQueryTest, PickAndInspectAnswerJson) {
    const std::string w2 = std::to_string(QVID("window2").value);
    const std::string json = "OK {\"type\":\"QVWindow\",\"id\":\"(unavailable)\",\"id_hash\":" + w2 +
                             ",\"value\":0,\"text\":\"Window Two\",\"rect\":{\"x\":400,\"y\":200,"
                             "\"w\":100,\"h\":100},\"visible\":true,\"enabled\":true,";
    EXPECT_EQ(ask("PICK by=window nth=1").rfind(json, 0), 0u);
    EXPECT_EQ(ask("PICK by=text val=\"WINDOW TWO\"").rfind(json, 0), 0u);
    EXPECT_EQ(ask("PICK by=id val=window2").rfind(json, 0), 0u);
    EXPECT_EQ(ask("PICK by=type val=qvwindow nth=1").rfind(json, 0), 0u);
    EXPECT_EQ(ask("INSPECT id=window2").rfind(json, 0), 0u);
    EXPECT_EQ(ask("PICK by=window nth=2"), "OK null\n");
    probe->addClass(QVID("big"));
    const std::string inspect = ask("INSPECT probe");
    EXPECT_NE(inspect.find(",\"css_classes\":[" + std::to_string(QVID("big").value) + "]}\n"),
              std::string::npos);
    EXPECT_EQ(ask("PICK by=class val=big").rfind("OK {\"type\":\"TextProbe\"", 0), 0u);
}

TEST_F(WidgetQueryTest, ResolveWidgetAddresses) {
    EXPECT_EQ(driver->resolveWidget("id=probe", "SCROLL_TO"), probe);
    EXPECT_EQ(driver->resolveWidget("id_hash=" + std::to_string(QVID("probe").value), "X"), probe);
    EXPECT_EQ(driver->resolveWidget("by=window nth=1", "X"), window2);
    EXPECT_EQ(driver->resolveWidget("id_hash=0", "X"), nullptr);
    EXPECT_EQ(response(), "ERROR widget not found\n");
    EXPECT_EQ(driver->resolveWidget("id_hash=4294967295", "X"), nullptr);
    window1->setId(QVID(0xFFFFFFFFu));
    EXPECT_EQ(driver->resolveWidget("id_hash=4294967295", "X"), window1);
    EXPECT_EQ(driver->resolveWidget("nth=1", "SCROLL_TO"), nullptr);
    EXPECT_EQ(response(), "ERROR SCROLL_TO requires id=, id_hash=, or by=/nth=\n");
}

TEST_F(WidgetQueryTest, EventLog) {
    for (int i = 0; i < 1500; ++i) driver->recordEvent(0, 0, probe);
    std::string reply = ask("EVENTS");
    EXPECT_EQ(reply.rfind("OK {\"next_seq\":1500,\"first_seq\":477,\"events\":[{\"seq\":477,", 0), 0u);
    const std::string one = "{\"seq\":1500,\"kind\":\"event\",\"type\":\"Click\",\"widget_id_hash\":" +
                            std::to_string(QVID("probe").value) +
                            ",\"widget_class\":\"TextProbe\",\"widget_id\":\"(unavailable)\"}]}\n";
    EXPECT_NE(reply.find(one), std::string::npos);
    auto countOf = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find("\"seq\""); at != std::string::npos; at = text.find("\"seq\"", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(countOf(reply), 1024u);
    reply = ask("EVENTS since=1400");
    EXPECT_EQ(countOf(reply), 100u);
    EXPECT_NE(reply.find("\"first_seq\":1401,\"events\":[{\"seq\":1401,"), std::string::npos);
    EXPECT_EQ(countOf(ask("EVENTS max=0")), 1024u);
    EXPECT_EQ(countOf(ask("EVENTS max=5000")), 1024u);
    EXPECT_EQ(countOf(ask("EVENTS since=1498 max=1")), 1u);
    EXPECT_EQ(ask("EVENTS since=1500"), "OK {\"next_seq\":1500,\"first_seq\":1501,\"events\":[]}\n");
}

TEST_F(WidgetQueryTest, EventNamesAndFocusRecords) {
    for (uint16_t type : {uint16_t(0), uint16_t(10), uint16_t(25), uint16_t(26)})
        driver->recordEvent(0, type, nullptr);
    const std::string reply = ask("EVENTS");
    EXPECT_NE(reply.find("{\"seq\":1,\"kind\":\"event\",\"type\":\"Click\",\"widget_id_hash\":0}"),
              std::string::npos);
    EXPECT_NE(reply.find("\"type\":\"Changed\""), std::string::npos);
    EXPECT_NE(reply.find("\"type\":\"Custom\""), std::string::npos);
    EXPECT_NE(reply.find("\"seq\":4,\"kind\":\"event\",\"type\":\"Other\""), std::string::npos);
    ctx().focusSignal.emit(probe, false, 44);
    ctx().focusSignal.emit(plain, true, 44);
    const std::string focus = ask("EVENTS since=4");
    EXPECT_NE(focus.find("{\"seq\":5,\"kind\":\"focus_lost\",\"reason\":44,\"widget_id_hash\":" +
                         std::to_string(QVID("probe").value)),
              std::string::npos);
    EXPECT_NE(focus.find("{\"seq\":6,\"kind\":\"focus_gained\",\"reason\":44,\"widget_id_hash\":0,"
                         "\"widget_class\":\"TextProbe\"}"),
              std::string::npos);
    WidgetEvent click(kEventClick);
    bool handled = false;
    ctx().eventHook.emit(probe, click, handled);
    EXPECT_EQ(driver->eventCount(), 7u);
}

TEST_F(WidgetQueryTest, EventsSinceBeforeTheWrapListAcrossIt) {
    driver->setEventCountForTest(0xFFFFFFFEull);
    for (int i = 0; i < 4; ++i) driver->recordEvent(0, 0, nullptr);
    const std::string reply = ask("EVENTS since=4294967294");
    EXPECT_EQ(reply, "OK {\"next_seq\":2,\"first_seq\":4294967295,\"events\":["
                     "{\"seq\":4294967295,\"kind\":\"event\",\"type\":\"Click\",\"widget_id_hash\":0},"
                     "{\"seq\":0,\"kind\":\"event\",\"type\":\"Click\",\"widget_id_hash\":0},"
                     "{\"seq\":1,\"kind\":\"event\",\"type\":\"Click\",\"widget_id_hash\":0},"
                     "{\"seq\":2,\"kind\":\"event\",\"type\":\"Click\",\"widget_id_hash\":0}]}\n");
    EXPECT_EQ(ask("EVENTS since=1"), "OK {\"next_seq\":2,\"first_seq\":2,\"events\":["
                                     "{\"seq\":2,\"kind\":\"event\",\"type\":\"Click\","
                                     "\"widget_id_hash\":0}]}\n");
}

TEST_F(WidgetQueryTest, EveryJsonReplyParses) {
    probe->text = jx::ImmutableString(std::string("q\"\\\n\t\x01\x7f\xc3\x28 \xc3\xa9", 12));
    for (int i = 0; i < 3; ++i) driver->recordEvent(uint8_t(i), 3, i ? probe : nullptr);
    for (const char* line : {"INSPECT probe", "PICK by=id val=probe", "EVENTS", "INSPECT nosuch"}) {
        const std::string reply = ask(line);
        ASSERT_EQ(reply.rfind("OK ", 0), 0u) << line;
        const auto parsed = nlohmann::json::parse(reply.substr(3), nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << reply;
    }
    const auto widget = nlohmann::json::parse(ask("INSPECT probe").substr(3));
    EXPECT_EQ(widget["text"].get<std::string>(), "q\"\\\n\t\x01\x7f\xef\xbf\xbd( \xc3\xa9");
    std::vector<std::string> keys;
    const std::string raw = ask("INSPECT probe");
    for (const char* key : {"type", "id", "id_hash", "value", "text", "rect", "visible", "enabled",
                            "state_bits", "state", "css_classes"})
        keys.push_back(std::string("\"") + key + "\":");
    size_t at = 0;
    for (const std::string& key : keys) {
        const size_t found = raw.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    EXPECT_TRUE(nlohmann::json::parse(readWhole(record)).is_object());
}

} // namespace
} // namespace qv::test
