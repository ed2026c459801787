// The standalone KMOstrel's preset search as a player types it under Xvfb:
// the factory programs' Cyrillic names are found whichever case the words
// are typed in, and the row found is drawn in the list.
#include <gtest/gtest.h>

#include <string>

#include "tools/gui_shell/tests/e2e/managed_presets.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

class PresetSearch : public ManagedPresets {
protected:
    // Replaces the search text with the words typed.
    void search(const std::string& words) {
        ASSERT_TRUE(clickWhenThere("class", "pm-search"));
        ASSERT_EQ(ask(client, "KEY_PRESS a ctrl"), "OK\n");
        ASSERT_EQ(ask(client, "TYPE " + words), "OK\n");
        ask(client, "WAIT 5");
    }
    // The list shows one row, the preset's (found by the ASCII start of
    // its name), reading its whole name, and its letters are drawn.
    void expectFound(const std::string& start, const std::string& name) {
        nlohmann::json row;
        ASSERT_TRUE(waitUntil(client,
                              [&] {
                                  row = find("text", start);
                                  return !row.is_null() && row["text"].get<std::string>().rfind(name, 0) == 0;
                              }))
            << name << ": " << (row.is_null() ? std::string("none") : row.dump());
        EXPECT_TRUE(waitUntil(client, [&] { return status() == "1 preset"; })) << status();
        const Box box = boxOf(row);
        std::pair<int, int> ink{-1, -1};
        EXPECT_TRUE(waitUntil(client,
                              [&] {
                                  ink = inkColumns(screenshot(client), box);
                                  return ink.first >= 0 && ink.second - ink.first >= 100;
                              }))
            << name << " drawn over " << ink.first << ".." << ink.second << " of " << show(box);
    }
};

TEST_F(PresetSearch, CyrillicNamesAreFoundInEitherCase) {
    openManager();
    ASSERT_TRUE(clickExact("All Presets"));
    struct Case {
        const char* words;
        const char* start;
        const char* name;
    };
    const Case cases[] = {
        {"\u0442\u0440\u0443\u0431", "04 Trumpet", "04 Trumpet (\u0422\u0440\u0443\u0431\u0430)"}, // "труб"
        {"\u0421\u041a\u0420\u0418\u041f", "11 Strings",
         "11 Strings (\u0421\u043a\u0440\u0438\u043f\u043a\u0438)"}, // "СКРИП"
        {"\u0441\u043a\u0440\u0438\u043f", "11 Strings",
         "11 Strings (\u0421\u043a\u0440\u0438\u043f\u043a\u0438)"}, // "скрип"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        search(c.words);
        expectFound(c.start, c.name);
    }
}

} // namespace
} // namespace qv
#endif
