// Layouts documents from anywhere: how many sets and window type names one
// document may bring, what a set that fails to read keeps, and how the log
// tells about many failures.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/node_tree.h"
#include "base/text_id.h"
#include "base/virtual_file_system.h"
#include "docking/tests/dock_fixture.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/window_manager.h"

namespace qv::test {
namespace {

class WindowLayoutsLimits : public DockTest {
protected:
    WindowLayoutsLimits() { env.logger().addSink(&log, false); }
    ~WindowLayoutsLimits() override { env.logger().removeSink(&log); }

    bool load(const std::string& text) {
        std::unique_ptr<QVNode> document(QVNode::create(""));
        if (!document->readData(jx::StringView(text.data(), text.size()), QVNode::kReadNoDirectives))
            return false;
        return manager.loadLayouts(document.get(), true);
    }
    // A valid set whose main container holds windows named prefix0, prefix1, ...
    static std::string setWithWindows(const std::string& name, const std::string& prefix, int count) {
        std::string text =
            "\twindow_layout " + name + "\n\t\titem DockContainer\n\t\t\titem DockContainerMain\n";
        for (int i = 0; i < count; ++i)
            text += "\t\t\t\titem Window\n\t\t\t\t\tid " + prefix + std::to_string(i) + "\n";
        return text;
    }

    // What a manager holds after a load, as the text its save writes and
    // the names it learned.
    static std::string held(WindowManager& m) {
        std::unique_ptr<QVNode> saved(QVNode::create("layouts_document"));
        m.saveLayouts(saved.get());
        jx::ImmutableString text;
        EXPECT_TRUE(saved->writeString(text, QVNode::kWriteNumberLists));
        std::string out =
            std::string(text.sv()) + "current " + std::to_string(m.currentSetId()) + "\nlearned";
        for (const auto& learned : m.registry().learnedNames()) out += " " + std::string(learned.first.sv());
        return out;
    }
    // The lines one level deeper.
    static std::string indented(const std::string& text) {
        std::string out;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            out += "\t" + text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }
    // The memory file system serves the bytes in place: keep them alive.
    void file(const std::string& path, const std::string& text) {
        texts.push_back(text);
        jx::virtualFileSystem().addMemoryFile(jx::StringView(path.data(), path.size()), texts.back().data(),
                                              int64_t(texts.back().size()));
    }

    WindowManager manager;
    LogLines log;
    std::deque<std::string> texts;
};

TEST_F(WindowLayoutsLimits, SetsPastTheLimitAreSkippedAndFailuresSummarised) {
    const int32_t limit = WindowManager::kMaxLayoutsSets;
    std::string text = "layouts\n" + setWithWindows("Good", "W", 1);
    for (int i = 1; i < limit + 50; ++i) text += "\twindow_layout Empty" + std::to_string(i) + "\n";
    ASSERT_TRUE(load(text));
    ASSERT_EQ(manager.windowSetCount(), limit);
    EXPECT_EQ(manager.windowSetAt(0)->nodeCount(), 4) << "the good set is whole";
    EXPECT_EQ(std::string(manager.windowSetAt(limit - 1)->name().sv()), "Empty" + std::to_string(limit - 1));
    EXPECT_EQ(log.count("No DockContainer found"), 8u) << "the first failures in full";
    EXPECT_EQ(log.count("[WindowSet] " + std::to_string(limit - 1 - 8) + " more layouts not read"), 1u);
    EXPECT_EQ(log.count("[WindowSet] 50 layouts past the first " + std::to_string(limit) + " skipped"), 1u);
    EXPECT_LE(log.texts.size(), 12u) << "one line per failure no more";
}

TEST_F(WindowLayoutsLimits, AFailedSetKeepsWhatWasReadOfIt) {
    // Broken at its last item: everything before it is read and kept (the
    // per-set node bound limits what that costs).
    std::string broken = setWithWindows("Broken", "B", 200) + "\t\t\t\titem NoSuchKind\n";
    ASSERT_TRUE(load("layouts\n" + broken + setWithWindows("Fine", "F", 2)));
    ASSERT_EQ(manager.windowSetCount(), 2);
    const WindowSet* failed = manager.windowSetAt(0);
    EXPECT_EQ(std::string(failed->name().sv()), "Broken");
    EXPECT_EQ(failed->id(), QVID("Broken").value);
    EXPECT_EQ(failed->nodeCount(), 203) << "the root, the two containers and the 200 windows read";
    EXPECT_EQ(manager.windowSetAt(1)->nodeCount(), 5);
    EXPECT_LE(manager.windowSetAt(1)->handleCapacity(), 16u);
}

TEST_F(WindowLayoutsLimits, WhatFailedSetsKeepIsBoundedAcrossTheDocument) {
    // The most sets a document keeps, each failing at its end after 126
    // windows of types of their own: the first ones keep what was read up
    // to the bound, the rest their names, and every set stays listed.
    const int32_t limit = WindowManager::kMaxLayoutsSets;
    std::string text = "layouts\n";
    for (int s = 0; s < limit; ++s)
        text += setWithWindows("Broken" + std::to_string(s), "S" + std::to_string(s) + "_", 126) +
                "\t\t\t\titem NoSuchKind\n";
    ASSERT_TRUE(load(text));
    ASSERT_EQ(manager.windowSetCount(), limit);
    int64_t kept = 0;
    int32_t whole = 0;
    for (int32_t i = 0; i < limit; ++i) {
        const WindowSet* set = manager.windowSetAt(i);
        EXPECT_EQ(std::string(set->name().sv()), "Broken" + std::to_string(i));
        ASSERT_TRUE(set->nodeCount() == 129 || set->nodeCount() == 1) << i << ": " << set->nodeCount();
        if (set->nodeCount() == 129) {
            EXPECT_EQ(whole, i) << "the first sets keep theirs";
            ++whole;
            kept += set->nodeCount();
        } else {
            EXPECT_LE(set->handleCapacity(), 16u) << "a name costs a small store";
        }
    }
    EXPECT_EQ(whole, WindowManager::kMaxKeptNodesOfFailedSets / 129);
    EXPECT_LE(kept, WindowManager::kMaxKeptNodesOfFailedSets);
    EXPECT_EQ(log.count("[WindowSet] " + std::to_string(limit - whole) +
                        " layouts not read kept by their names only"),
              1u);
    // Saved and loaded again: the same sets, the first ones whole.
    std::unique_ptr<QVNode> saved(QVNode::create("layouts_document"));
    manager.saveLayouts(saved.get());
    ASSERT_TRUE(manager.loadLayouts(saved.get(), false));
    ASSERT_EQ(manager.windowSetCount(), limit);
    EXPECT_EQ(manager.windowSetAt(0)->nodeCount(), 129);
    EXPECT_EQ(manager.windowSetAt(limit - 1)->nodeCount(), 1);
}

// A layouts file is read a set at a time, never as one tree of the whole
// text: every kind of document gives what reading its whole tree gives.
TEST_F(WindowLayoutsLimits, AFileReadsSetBySetAsItsWholeDocumentWould) {
    const std::string good = setWithWindows("Good", "G", 3);
    const std::string broken = setWithWindows("Broken", "B", 2) + "\t\t\t\titem NoSuchKind\n";
    std::string many = "layouts\n";
    for (int i = 0; i < WindowManager::kMaxLayoutsSets + 3; ++i)
        many += setWithWindows("S" + std::to_string(i), "M" + std::to_string(i) + "_", i % 3);
    const struct {
        const char* name;
        std::string text;
    } documents[] = {
        {"sets, the current one and the live arrangement",
         "last_layout Good\nwindow_layout active_layout\n\titem DockContainer\n\t\titem DockContainerMain\n"
         "\t\t\titem Window\n\t\t\t\tid A1\nlayouts\n" +
             good + broken + setWithWindows("Third", "T", 1)},
        {"the live arrangement after the sets", "layouts\n" + good +
                                                    "last_layout Good\nwindow_layout "
                                                    "active_layout\n\titem DockContainer\n"},
        {"other nodes among and around the sets",
         "junk 1\n\tmore\n\t\tdeeper\nlayouts\n\tstray 2\n\t\tchild\n" + good + "\tstray 3\n" + broken +
             "tail\n\twindow_layout NotStored\n"},
        {"only the first layouts node counts", "layouts\n" + good + "layouts\n" + broken},
        {"an empty first layouts node", "layouts\nlayouts\n" + good},
        {"sets past the most a document keeps", many},
        {"sets behind conditionals", "layouts\n" + good + "\t@if 0\n" + indented(broken) + "\t@else\n" +
                                         indented(setWithWindows("Chosen", "C", 1))},
        {"layouts behind a conditional", "@if 1\n\tlayouts\n" + indented(good)},
        {"a set of the text's last line", "layouts\n\twindow_layout Last"},
        {"no layouts node", "last_layout Good\nwindow_layout active_layout\n"},
    };
    int index = 0;
    for (const auto& d : documents) {
        // Each holds a set of its own before: a document that does not
        // read leaves it.
        WindowManager whole;
        whole.registerWindowType(jx::ImmutableString("A1"), nullptr, 0, 0);
        whole.saveCurrentWindowSetAs(jx::ImmutableString("Before"));
        std::unique_ptr<QVNode> document(QVNode::create(""));
        ASSERT_TRUE(
            document->readData(jx::StringView(d.text.data(), d.text.size()), QVNode::kReadNoDirectives));
        const bool wholeRead = whole.loadLayouts(document.get(), true);
        const std::vector<std::string> wholeLog = log.texts;
        log.texts.clear();

        WindowManager fromFile;
        fromFile.registerWindowType(jx::ImmutableString("A1"), nullptr, 0, 0);
        fromFile.saveCurrentWindowSetAs(jx::ImmutableString("Before"));
        const std::string path = "/mem/set-by-set-" + std::to_string(index++) + ".layouts";
        file(path, d.text);
        EXPECT_EQ(fromFile.loadLayoutsFile(jx::StringView(path.data(), path.size())), wholeRead) << d.name;
        EXPECT_EQ(held(fromFile), held(whole)) << d.name;
        EXPECT_EQ(log.texts, wholeLog) << d.name;
        log.texts.clear();
    }
}

// Whatever a save writes the next load reads whole: a save whose file the
// load would refuse (more text than it reads, more sets than it keeps) is
// refused before it writes, the old file stays, and the log names the file
// and the reason.
TEST_F(WindowLayoutsLimits, ASaveNeverWritesAFileTheLoadRefuses) {
    char folder[] = "/tmp/kmo_layouts_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/layouts.txt";
    const auto contents = [&path] {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string oldFile = "layouts\r\n\twindow_layout Old\r\n";
    std::ofstream(path, std::ios::binary) << oldFile;
    // Sets of 200 windows each, read from a file of line feeds; CRLF line
    // ends on the way back add a byte a line.
    const std::string set = setWithWindows("S", "W", 200);
    const auto withSets = [&set](size_t bytes) {
        std::string text = "layouts\n";
        for (int i = 0; text.size() + set.size() < bytes; ++i)
            text += "\twindow_layout S" + std::to_string(i) + set.substr(set.find('\n'));
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        int32_t extraSets;
        const char* why;
    } cases[] = {
        {"a document well under the size", withSets(WindowManager::kMaxLayoutsFileSize / 2), 0, nullptr},
        {"a readable file whose save passes the size", withSets(WindowManager::kMaxLayoutsFileSize - 4096), 0,
         "bytes, the most a layouts file can hold"},
        {"more sets than a load keeps", "layouts\n" + setWithWindows("First", "W", 1),
         WindowManager::kMaxLayoutsSets, "1025 layouts are more than a layouts file can hold (1024)"},
    };
    int index = 0;
    for (const auto& c : cases) {
        ASSERT_LE(c.text.size(), WindowManager::kMaxLayoutsFileSize) << c.name;
        const std::string input = "/mem/save-limits-" + std::to_string(index++) + ".layouts";
        file(input, c.text);
        WindowManager saving;
        ASSERT_TRUE(saving.loadLayoutsFile(jx::StringView(input.data(), input.size()))) << c.name;
        for (int32_t i = 0; i < c.extraSets; ++i)
            saving.saveCurrentWindowSetAs(jx::ImmutableString("More" + std::to_string(i)));
        const int32_t sets = saving.windowSetCount();
        log.texts.clear();
        const bool saved = saving.saveLayoutsFile(path);
        if (!c.why) {
            ASSERT_TRUE(saved) << c.name;
            EXPECT_GT(contents().size(), c.text.size()) << c.name;
            WindowManager reading;
            EXPECT_TRUE(reading.loadLayoutsFile(path)) << c.name;
            EXPECT_EQ(reading.windowSetCount(), sets) << c.name;
            std::ofstream(path, std::ios::binary) << oldFile;
            continue;
        }
        EXPECT_FALSE(saved) << c.name;
        EXPECT_TRUE(contents() == oldFile) << c.name << ": the old file stays";
        EXPECT_EQ(log.count("[WindowSet] Layouts file '" + path + "' not saved: "), 1u) << c.name;
        EXPECT_EQ(log.count(c.why), 1u) << c.name;
        EXPECT_EQ(saving.windowSetCount(), sets) << c.name << ": the sets stay";
    }
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(WindowLayoutsLimits, OneDocumentTeachesABoundedNumberOfNames) {
    const int32_t limit = WindowManager::kMaxLearnedNamesPerDocument;
    std::string text = "layouts\n";
    for (int s = 0; s * 1000 < limit + 100; ++s)
        text += setWithWindows("Set" + std::to_string(s), "N" + std::to_string(s) + "_", 1000);
    ASSERT_TRUE(load(text));
    const size_t learned = manager.registry().learnedNames().size();
    EXPECT_EQ(learned, size_t(limit));
    const int32_t refused = int32_t(5 * 1000 - limit);
    EXPECT_EQ(log.count("[WindowSet] " + std::to_string(refused) + " window type names past the first " +
                        std::to_string(limit) + " not learned"),
              1u);
    EXPECT_EQ(std::string(manager.windowTypeName(QVID("N0_0")).sv()), "N0_0");
    EXPECT_EQ(manager.windowTypeName(QVID("N4_999")).length(), 0u);

    // The budget is one document's: the next one learns again, and so do
    // callers outside a load.
    ASSERT_TRUE(load("layouts\n" + setWithWindows("Later", "L", 3)));
    EXPECT_EQ(std::string(manager.windowTypeName(QVID("L2")).sv()), "L2");
    manager.learnWindowTypeName(QVID("Direct").value, jx::ImmutableString("Direct"));
    EXPECT_EQ(std::string(manager.windowTypeName(QVID("Direct")).sv()), "Direct");
    EXPECT_EQ(manager.registry().learnedNames().size(), learned + 4);
}

TEST_F(WindowLayoutsLimits, LearnedNamesKeepTheirOrderAndTheFirstNameOfAnId) {
    WindowTypeRegistry registry;
    registry.registerType(jx::ImmutableString("Known"), nullptr, 0, 0);
    registry.noteName(QVID("Known").value, jx::ImmutableString("Known"));
    registry.noteName(QVID("B").value, jx::ImmutableString("B"));
    registry.noteName(QVID("A").value, jx::ImmutableString("A"));
    registry.learnWindowTypeName(QVID("B").value, jx::ImmutableString("B again"));
    registry.noteName(0, jx::ImmutableString("zero"));
    ASSERT_EQ(registry.learnedNames().size(), 2u);
    EXPECT_EQ(std::string(registry.learnedNames()[0].first.sv()), "B");
    EXPECT_EQ(std::string(registry.learnedNames()[1].first.sv()), "A");
    EXPECT_EQ(std::string(registry.windowTypeName(QVID("B")).sv()), "B");
    registry.setLearningBudget(1);
    registry.noteName(QVID("C").value, jx::ImmutableString("C"));
    registry.noteName(QVID("D").value, jx::ImmutableString("D"));
    registry.noteName(QVID("A").value, jx::ImmutableString("A"));
    EXPECT_EQ(registry.namesRefused(), 1) << "a name learned already costs nothing";
    EXPECT_EQ(registry.windowTypeName(QVID("D")).length(), 0u);
}

} // namespace
} // namespace qv::test
