// Sheet loading and sharing: one parse per source, use counts, imports
// that change, sheets that read a context's variables, file loading.
#include "ui/css/style_loading.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/text_id.h"
#include "base/virtual_file_system.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace {

using qv::css::EngineStyleContext;
using qv::css::SharedStyleSheetList;

// An import source held in memory. The map is the complete set of files the callback can see, so a
// test changes an import by assigning a new text between two loads.
struct Imports {
    std::map<std::string, std::string> files;
    // The user pointer must be the Imports object handed over together with this function, because
    // the cast is unchecked. A name that is not in the map returns false and leaves out untouched.
    static bool resolve(void* user, std::string_view name, jx::ImmutableString& out) {
        auto* self = static_cast<Imports*>(user);
        auto it = self->files.find(std::string(name));
        if (it == self->files.end()) return false;
        out = jx::ImmutableString(jx::StringView(it->second));
        return true;
    }
};

class StyleLoading : public ::testing::Test {
protected:
    // Runs after the test body, so contexts local to the body are already destroyed when the
    // entries still in the list go.
    void TearDown() override { qv::css::destroySharedStyleSheets(list); }
    // Loads into the fixture's own list. Without an Imports object the loader gets a null callback
    // as well as a null user pointer, so the two are present or absent together.
    bool load(EngineStyleContext* c, const char* name, const std::string& text, Imports* imports = nullptr) {
        return qv::css::loadStyleSheet(list, c, name, text, 1, imports ? &Imports::resolve : nullptr,
                                       imports);
    }
    // Separate from the process list and new for each test, which lets the tests expect exact
    // sizes and fixed indexes.
    SharedStyleSheetList list;
};

TEST_F(StyleLoading, OneSourceIsParsedOnceAndSharedByCount) {
    const std::string text = ".a { color: red }";
    EngineStyleContext one, two;
    ASSERT_TRUE(load(&one, "a.css", text));
    ASSERT_TRUE(load(&two, "a.css", text));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->refCount, 2);
    // Compares pointers, not contents: both contexts must hold the one parsed sheet rather than
    // equal copies.
    EXPECT_EQ(one.sheetList()[0].sheet, two.sheetList()[0].sheet);
    // A second load into one context attaches nothing more.
    ASSERT_TRUE(load(&one, "a.css", text));
    EXPECT_EQ(list[0]->refCount, 2);
    EXPECT_EQ(one.sheetList().size(), 1u);
    qv::css::releaseSharedStyleSheet(list, nullptr); // not held: ignored
    EXPECT_EQ(list[0]->refCount, 2);
    // The contexts' own releases go to the process list, which holds none
    // of these; the test gives their uses back by hand.
    one.shutdown();
    two.shutdown();
}

// The last context that uses a shared sheet takes it with it: destroying
// one of two keeps the sheet, destroying both removes its entries, and the
// next load parses anew.
TEST(StyleLoadingShared, TheLastUseDestroysTheSheetAndRemovesItsEntry) {
    SharedStyleSheetList& list = qv::css::sharedStyleSheets();
    // The process list outlives a single test and may already hold entries, so sizes here are
    // checked relative to this one.
    const size_t before = list.size();
    const std::string text = ".a { color: red }", other = ".b { color: blue }";
    // Allocated on the heap so that the test decides when each context dies and can look at the
    // list in between.
    auto* one = new EngineStyleContext;
    auto* two = new EngineStyleContext;
    ASSERT_TRUE(qv::css::loadStyleSheet(list, one, "last.css", text, 1, nullptr, nullptr));
    ASSERT_TRUE(qv::css::loadStyleSheet(list, two, "last.css", text, 1, nullptr, nullptr));
    ASSERT_TRUE(qv::css::loadStyleSheet(list, two, "other.css", other, 1, nullptr, nullptr));
    ASSERT_EQ(list.size(), before + 2);
    // Two contexts hold last.css, so this pointer stays valid after the first delete (2 uses
    // become 1) and dangles after the second.
    qv::css::SharedStyleSheetEntry* entry =
        qv::css::findSharedStyleSheet(list, "last.css", text, nullptr, nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->refCount, 2);
    delete one;
    EXPECT_EQ(qv::css::findSharedStyleSheet(list, "last.css", text, nullptr, nullptr), entry);
    EXPECT_EQ(entry->refCount, 1);
    EXPECT_EQ(two->sheetList()[0].sheet, entry->sheet);
    delete two;
    // From here the entry must not be read through the old pointer; a fresh lookup shows that it
    // is gone. The sheet that only the second context used goes at the same time.
    EXPECT_EQ(qv::css::findSharedStyleSheet(list, "last.css", text, nullptr, nullptr), nullptr);
    EXPECT_EQ(qv::css::findSharedStyleSheet(list, "other.css", other, nullptr, nullptr), nullptr);
    EXPECT_EQ(list.size(), before);
    EngineStyleContext three;
    ASSERT_TRUE(qv::css::loadStyleSheet(list, &three, "last.css", text, 1, nullptr, nullptr));
    ASSERT_EQ(list.size(), before + 1);
    EXPECT_EQ(list.back()->refCount, 1) << "parsed anew, one use";
    three.shutdown();
    // shutdown() alone gives the use back; the list shrinks before the destructor has run.
    EXPECT_EQ(list.size(), before);
}

// Removing an entry moves the last one into its place; the others stay.
TEST_F(StyleLoading, ARemovedEntrysPlaceGoesToTheLastEntry) {
    EngineStyleContext c;
    ASSERT_TRUE(load(&c, "a.css", ".a{}"));
    ASSERT_TRUE(load(&c, "b.css", ".b{}"));
    ASSERT_TRUE(load(&c, "c.css", ".c{}"));
    ASSERT_EQ(list.size(), 3u);
    // Both pointers are taken before the removal, since the indexes change with it.
    qv::css::SharedStyleSheetEntry *b = list[1], *last = list[2];
    // The context holds one use of each sheet, so one release takes the count to 0. The list a, b,
    // c becomes c, b: the last entry fills slot 0 and b keeps slot 1.
    qv::css::releaseSharedStyleSheet(list, list[0]->sheet);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], last);
    EXPECT_EQ(list[1], b);
    qv::css::releaseSharedStyleSheet(list, b->sheet);
    qv::css::releaseSharedStyleSheet(list, last->sheet);
    EXPECT_TRUE(list.empty());
    c.shutdown();
}

// Editors on several UI threads load and release the same sheets at once:
// every entry goes with its last use.
TEST_F(StyleLoading, ContextsOnSeveralThreadsShareOneEntry) {
    const std::string text = ".a { color: red } .b { margin: 2px }";
    std::vector<std::thread> threads;
    // Four threads with 20 rounds each make 80 loads and 80 releases. The test takes no lock, so
    // loading and releasing have to guard the list themselves. How often the entry is parsed
    // depends on how the rounds overlap, so only the final state is checked.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                EngineStyleContext c;
                ASSERT_TRUE(load(&c, "shared.css", text));
                // The context is new in each round, so its only sheet is at index 0. The use goes
                // back to the fixture's list by hand, because shutdown() releases to the process
                // list.
                qv::css::releaseSharedStyleSheet(list, c.sheetList()[0].sheet);
                c.shutdown();
            }
        });
    // The list is read without a lock below, which is sound only once the threads have ended.
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(list.empty());
}

TEST_F(StyleLoading, NamesTextsAndImportsKeyTheEntries) {
    EngineStyleContext c;
    // An empty text and a null context are both refused, and neither attempt leaves an entry
    // behind.
    EXPECT_FALSE(load(&c, "x.css", ""));
    EXPECT_FALSE(load(nullptr, "x.css", ".a{}"));
    EXPECT_TRUE(list.empty());
    const std::string text = "@import \"base.css\"; .a { color: red }";
    Imports imports;
    imports.files["base.css"] = ".b { color: blue }";
    EngineStyleContext d, e;
    ASSERT_TRUE(load(&d, "one.css", text, &imports));
    ASSERT_TRUE(load(&d, "two.css", text, &imports));
    EXPECT_EQ(list.size(), 2u);
    ASSERT_TRUE(load(&e, "one.css", text, &imports));
    EXPECT_EQ(list.size(), 2u);
    // The name and the sheet's own text stay the same and only the imported text differs. The next
    // load must still miss the old entry, so the imported text has to count in the comparison.
    imports.files["base.css"] = ".b { color: green }";
    ASSERT_TRUE(load(&e, "one.css", text, &imports));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->refCount, 2); // the old entry stays for its holders
    EXPECT_EQ(list[2]->refCount, 1);
    EXPECT_NE(list[0]->sheet, list[2]->sheet);
    for (EngineStyleContext* ctx : {&d, &e}) {
        // Four uses go back here: d lists one.css and two.css, and e lists one.css twice, with the
        // old and the new import. That matches the counts 2, 1 and 1 of the three entries.
        for (const qv::css::SheetEntry& s : ctx->sheetList()) qv::css::releaseSharedStyleSheet(list, s.sheet);
        ctx->shutdown();
    }
    EXPECT_TRUE(list.empty()) << "every entry went with its last use";
}

TEST_F(StyleLoading, ASheetThatReadsTheContextsVariablesStaysWithIt) {
    EngineStyleContext c, d;
    const std::string vars = ":root { --c: red }";
    ASSERT_TRUE(load(&c, "vars.css", vars));
    ASSERT_TRUE(load(&d, "vars.css", vars));
    // The colour depends on the value --c has in the loading context, so a parsed result is right
    // only for that context.
    const std::string text = ".a { color: shade(var(--c), 0.5) }";
    ASSERT_TRUE(load(&c, "uses.css", text));
    ASSERT_TRUE(load(&d, "uses.css", text));
    EXPECT_EQ(list.size(), 1u); // only the variables' sheet is shared
    // The two contexts hold equal variables, yet each still gets a sheet of its own.
    EXPECT_NE(c.sheetList().back().sheet, d.sheetList().back().sheet);
    for (EngineStyleContext* ctx : {&c, &d}) {
        // The variables were loaded first, so the front sheet is the shared one. The other sheet
        // is not in the list and has no use to give back there.
        qv::css::releaseSharedStyleSheet(list, ctx->sheetList().front().sheet);
        ctx->shutdown();
    }
}

TEST(StyleLoadingFiles, FilesResolveTheirImportsBesideThem) {
    jx::virtualFileSystem().mountDefaults();
    // The file system receives a bare pointer and a length, and static strings keep those bytes in
    // place after the test returns.
    static const std::string base = ":root { --b: red }";
    static const std::string main = "@import \"base.css\"; @import \"missing.css\"; :root { --m: blue }";
    jx::virtualFileSystem().addMemoryFile("/styles/base.css", base.data(), int64_t(base.size()));
    jx::virtualFileSystem().addMemoryFile("/styles/main.css", main.data(), int64_t(main.size()));
    EngineStyleContext c;
    EXPECT_FALSE(qv::css::loadStyleSheetFile(&c, "/styles/none.css", 1));
    ASSERT_TRUE(qv::css::loadStyleSheetFile(&c, "/styles/main.css", 1));
    // Colours carry alpha in the top byte and red in the lowest, so red reads 0xFF0000FF and blue
    // 0xFFFF0000. Finding --b shows that base.css was looked up in the folder of main.css.
    EXPECT_EQ(qv::StyleContext::lookupVariableColor(&c, QVID("--b").value, 0), 0xFF0000FFu);
    EXPECT_EQ(qv::StyleContext::lookupVariableColor(&c, QVID("--m").value, 0), 0xFFFF0000u);
    const qv::css::StyleSheet* sheet = c.sheetList()[0].sheet;
    bool reported = false;
    // The unresolved import does not fail the load; it only leaves a message. The flag is
    // accumulated, so other diagnostics and their order do not matter.
    for (const qv::css::SheetDiagnostic& d : sheet->diagnostics)
        reported |= d.message.sv() == "@import target could not be resolved";
    EXPECT_TRUE(reported);
    EXPECT_TRUE(qv::css::loadStyleSheetText(&c, ".t { color: red }", 1));
    EXPECT_EQ(std::string(qv::css::sharedStyleSheets().back()->sourceName.sv()), "<text>");
    c.shutdown();
    for (const qv::css::SharedStyleSheetEntry* entry : qv::css::sharedStyleSheets())
        EXPECT_NE(std::string(entry->sourceName.sv()), "/styles/main.css") << "gone with its last use";
    EXPECT_EQ(qv::css::destroySharedStyleSheets(qv::css::sharedStyleSheets()), 0u);
    EXPECT_TRUE(qv::css::sharedStyleSheets().empty());
}

} // namespace
