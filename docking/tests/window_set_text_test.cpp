// Window sets as node-tree text: the written form, reading back, the
// tolerance for odd values and the limits of what is read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/node_tree.h"
#include "base/process_services.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/window_set.h"
#include "docking/window_type_registry.h"
#include "testing/process_env/least_process_env.h"

namespace {

using qv::QVNode;
using qv::WindowSet;
using qv::WindowSetNode;
using Kind = WindowSetNode::Kind;

// Builds small window sets from shape strings, writes them as node-tree text and reads text back,
// then compares either the exact text or the described shape. text() goes from a set through
// writeWindowSet to a string, and read() goes from a string through readWindowSet to a set. Both
// use the same registry, which turns type ids into names on writing and takes in new names on
// reading. Complaints land in log, which lasts for a whole test, so loops that count its lines
// clear it before the read they check.
class WindowSetText : public ::testing::Test {
protected:
    WindowSetText() {
        env.logger().addSink(&log, false);
        // Nodes hold type ids, while the text holds names. Without these two entries the ids of
        // WindowA and WindowB would be written as empty text.
        registry.registerType(jx::ImmutableString("WindowA"), nullptr, 0, 0);
        registry.registerType(jx::ImmutableString("WindowB"), nullptr, 0, 0);
    }
    // Members are destroyed in reverse order, so log goes before env. The sink has to come off
    // here, or the logger would briefly point at a dead object.
    ~WindowSetText() override { env.logger().removeSink(&log); }

    // The set's text as the layouts document holds it.
    std::string text(const WindowSet& set) {
        // The unnamed holder takes the set's node as a child, so the text starts with the
        // window_layout line at no indentation.
        std::unique_ptr<QVNode> holder(QVNode::create(""));
        holder->appendChild(qv::writeWindowSet(set, registry));
        jx::ImmutableString out;
        EXPECT_TRUE(holder->writeString(out, QVNode::kWriteNumberLists));
        return std::string(out.sv());
    }
    // Reads the first node of the text into the set.
    bool read(WindowSet& set, const std::string& body) {
        std::unique_ptr<QVNode> holder(QVNode::create(""));
        // The checks are EXPECT rather than ASSERT because a fatal gtest assertion cannot be used
        // in a function that returns a value. The last line therefore tests firstChild() again,
        // and text without a node gives false instead of passing null on.
        EXPECT_TRUE(holder->readData(jx::StringView(body)));
        EXPECT_NE(holder->firstChild(), nullptr);
        return holder->firstChild() && qv::readWindowSet(set, holder->firstChild(), registry);
    }
    // A named set of the given shape.
    void build(WindowSet& set, const char* name, const std::string& shape) {
        set.setName(jx::ImmutableString(name));
        qv::test::SetBuilder(set).build(shape);
    }

    kmo_test::LeastProcessEnv env;
    qv::test::LogLines log;
    qv::WindowTypeRegistry registry;
};

// The two-window example: one docked, one floating.
const char* const kExample = "window_layout Editing\r\n"
                             "\titem DockContainer\r\n"
                             "\t\titem DockContainerMain\r\n"
                             "\t\t\taxis y\r\n"
                             "\t\t\titem Window\r\n"
                             "\t\t\t\tid WindowA\r\n"
                             "\titem Window\r\n"
                             "\t\tid WindowB\r\n"
                             "\t\trect 40 60 300 200\r\n";

// Covers both directions with one constant: the set must write exactly kExample, and kExample must
// read back to the same description. The a1 on the main container is what appears as "axis y".
TEST_F(WindowSetText, TheExampleSetWritesItsNineLinesAndReadsBackEqual) {
    WindowSet set;
    build(set, "Editing", "D(M{a1}(W{iWindowA})),W{iWindowB,r40:60:300:200}");
    EXPECT_EQ(text(set), kExample);
    WindowSet back;
    ASSERT_TRUE(read(back, kExample)) << (log.texts.empty() ? "" : log.texts.back());
    EXPECT_EQ(qv::test::describe(back), qv::test::describe(set));
    // The set's id is derived from its name, and the root node carries the same id, so both must
    // be restored by reading the name.
    EXPECT_EQ(back.id(), QVID("Editing").value);
    EXPECT_EQ(back.node(back.root()).id, QVID("Editing").value);
    // The two handles are not in the text. Reading has to find them again from the node kinds.
    EXPECT_EQ(back.node(back.dockContainerHandle).kind, Kind::DockContainer);
    EXPECT_EQ(back.node(back.dockContainerMainHandle).kind, Kind::DockContainerMain);
    EXPECT_TRUE(log.texts.empty());
}

// Writing does not demand a complete set, but reading does. The failure gives exactly one line,
// whose prefix drops the name, and the space before it, when the name is empty.
TEST_F(WindowSetText, AnEmptySetWritesABareNodeAndFailsToReadForWantOfADockContainer) {
    for (const char* name : {"", "Editing"}) {
        WindowSet set;
        set.setName(jx::ImmutableString(name));
        const std::string written = text(set);
        EXPECT_EQ(written, *name ? "window_layout Editing\r\n" : "window_layout\r\n");
        WindowSet back;
        log.texts.clear();
        EXPECT_FALSE(read(back, written));
        ASSERT_EQ(log.texts.size(), 1u) << name;
        EXPECT_EQ(log.texts[0], *name ? "[WindowSet Editing] No DockContainer found"
                                      : "[WindowSet] No DockContainer found");
    }
}

// A scale is left out when it is within a millionth of 1: 1.0000005 is off by 0.0000005 and comes
// back as the default 1.0, while 1.00001 is off by 0.00001 and is written.
TEST_F(WindowSetText, DragScaleIsWrittenBeyondAMillionthAndReadBack) {
    struct Case {
        double scale;
        bool written;
        double back;
    };
    for (const Case& c :
         {Case{1.0000005, false, 1.0}, Case{1.00001, true, 1.00001}, Case{0.25, true, 0.25}}) {
        WindowSet set;
        build(set, "S", "D(M(L{d2}(W{iWindowA},W{iWindowB})))");
        // The steps down are main container, its layout, then the layout's first window, which is
        // WindowA.
        const uint16_t window = set.firstChild(set.firstChild(set.dockContainerMainHandle));
        set.node(window).dragScale = c.scale;
        const std::string written = text(set);
        EXPECT_EQ(written.find("drag-scale") != std::string::npos, c.written) << written;
        WindowSet back;
        ASSERT_TRUE(read(back, written));
        const uint16_t again = back.firstChild(back.firstChild(back.dockContainerMainHandle));
        EXPECT_DOUBLE_EQ(back.node(again).dragScale, c.back) << written;
    }
    WindowSet set;
    ASSERT_TRUE(
        read(set, "window_layout S\n\titem DockContainer\n\t\titem DockContainerMain\n\t\t\tdrag-scale 2\n"));
    EXPECT_EQ(set.node(set.dockContainerMainHandle).dragScale, 2.0);
    // A value that is not a number does not fail the read; the default stands. As set held 2.0
    // from the read before, 1.0 also shows that nothing is carried over.
    ASSERT_TRUE(read(
        set, "window_layout S\n\titem DockContainer\n\t\titem DockContainerMain\n\t\t\tdrag-scale big\n"));
    EXPECT_EQ(set.node(set.dockContainerMainHandle).dragScale, 1.0);
}

// The docked WindowA has a rectangle too, but it must not appear in the text. The floating window
// and the floating container, both direct children of the root, do write theirs.
TEST_F(WindowSetText, RectsAreWrittenForFloatingWindowsAndReadOnlyAsFourNumbers) {
    WindowSet set;
    build(set, "S", "D(M(W{iWindowA,r1:2:3:4})),W{iWindowB,r5:6:7:8},C{v1,r9:9:9:9}");
    const std::string written = text(set);
    EXPECT_EQ(written.find("rect 1 2 3 4"), std::string::npos) << written;
    EXPECT_NE(written.find("\t\trect 5 6 7 8\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\t\tviewport 1\r\n\t\trect 9 9 9 9\r\n"), std::string::npos) << written;

    // The head ends in an open floating Window, so a case's lines, indented by two tabs, become
    // properties of that window.
    const std::string head =
        "window_layout S\n\titem DockContainer\n\t\titem DockContainerMain\n\titem Window\n";
    struct Case {
        const char* lines;
        const char* expected;
    };
    // A rect counts with exactly four plain numbers; three, five or a quoted string leave it
    // unset. The viewport must be a number as well: 3 is reduced to v1, while the word yes and the
    // quoted "1" are ignored. None of these fails the read.
    const Case cases[] = {
        {"\t\trect 1 2 3 4\n", "W{r1:2:3:4}"}, {"\t\trect 1 2 3\n", "W"},   {"\t\trect: \"1 2 3 4\"\n", "W"},
        {"\t\trect 1 2 3 4 5\n", "W"},         {"\t\tviewport yes\n", "W"}, {"\t\tviewport 3\n", "W{v1}"},
        {"\t\tviewport: \"1\"\n", "W"},
    };
    for (const Case& c : cases) {
        WindowSet back;
        EXPECT_TRUE(read(back, head + c.lines)) << c.lines;
        EXPECT_EQ(qv::test::describe(back), std::string("D(M),") + c.expected) << c.lines;
    }
}

// Gravity is a bit sum: left 1, right 2, top 4, bottom 8, so 15 is all. "left sideways top" skips
// the unknown word and gives 1 + 4 = 5. "top-bottom right" gives 4 + 8 + 2 = 14, so a hyphen parts
// words too.
TEST_F(WindowSetText, GravityWordsAreMatchedExactlyAndWrittenWhenNotAll) {
    const std::string head =
        "window_layout S\n\titem DockContainer\n\t\titem DockContainerMain\n\titem Window\n";
    struct Case {
        const char* value;
        uint32_t gravity;
    };
    // "sideways Left" holds no known word, since case matters, and falls back to 15. The word none
    // is different: it is known and gives 0.
    for (const Case& c : {Case{"left sideways top", 5}, Case{"sideways Left", 15}, Case{"all left", 15},
                          Case{"none", 0}, Case{"top-bottom right", 14}}) {
        WindowSet back;
        EXPECT_TRUE(read(back, head + "\t\tgravity " + c.value + "\n")) << c.value;
        EXPECT_EQ(back.node(back.lastChild(back.root())).gravity, c.gravity) << c.value;
    }
    // Zero has to be written out in some form, because a window whose gravity names nothing known
    // reads as 15, not 0.
    for (uint32_t gravity : {5u, 0u, 14u}) {
        WindowSet set;
        build(set, "S", "D(M),W{iWindowB,ustate}");
        set.node(set.lastChild(set.root())).gravity = gravity;
        const std::string written = text(set);
        if (gravity == 5) {
            EXPECT_NE(written.find("\t\tui-state state\r\n\t\tgravity left top\r\n"), std::string::npos)
                << written;
        }
        WindowSet back;
        ASSERT_TRUE(read(back, written));
        EXPECT_EQ(back.node(back.lastChild(back.root())).gravity, gravity) << written;
    }
}

TEST_F(WindowSetText, TypeIdsAreTextAndUnknownNamesAreLearned) {
    const std::string head =
        "window_layout S\n\titem DockContainer\n\t\titem DockContainerMain\n\titem Window\n";
    WindowSet back;
    // An unquoted 123 is a number, not text, so the id stays 0 although the read succeeds.
    ASSERT_TRUE(read(back, head + "\t\tid 123\n"));
    EXPECT_EQ(back.node(back.lastChild(back.root())).id, 0u);
    // With two id lines the later one wins, and the name that lost is not learned: the registry
    // knows Last but not Other.
    ASSERT_TRUE(read(back, head + "\t\tid Other\n\t\tid Last\n"));
    EXPECT_EQ(back.node(back.lastChild(back.root())).id, QVID("Last").value);
    EXPECT_EQ(std::string(registry.windowTypeName(QVID("Last")).sv()), "Last");
    EXPECT_EQ(registry.windowTypeName(QVID("Other")).length(), 0u);

    // A type named like a number is quoted, and learned on reading.
    qv::WindowTypeRegistry numbers;
    numbers.registerType(jx::ImmutableString("123"), nullptr, 0, 0);
    WindowSet set;
    build(set, "S", "D(M),W{i123}");
    std::unique_ptr<QVNode> holder(QVNode::create(""));
    holder->appendChild(qv::writeWindowSet(set, numbers));
    jx::ImmutableString out;
    ASSERT_TRUE(holder->writeString(out, QVNode::kWriteNumberLists));
    EXPECT_NE(std::string(out.sv()).find("\t\tid: \"123\"\r\n"), std::string::npos) << out.sv();
    // read() uses the fixture's registry, so the name found below can only have come from this
    // text. The quotes matter: without them the id would be 0, as above.
    ASSERT_TRUE(read(back, std::string(out.sv())));
    EXPECT_EQ(back.node(back.lastChild(back.root())).id, QVID("123").value);
    EXPECT_EQ(std::string(registry.windowTypeName(QVID("123")).sv()), "123");
    // An id the registry does not know is written as empty text.
    WindowSet unknown;
    build(unknown, "S", "D(M),W{iNobody}");
    EXPECT_NE(text(unknown).find("\t\tid: \"\"\r\n"), std::string::npos);
}

TEST_F(WindowSetText, TheLaterMainIsKeptAndTheChainIsNormalised) {
    WindowSet two;
    // The read fails, yet the set stays filled and can be inspected. Axis 1 belongs to the second
    // main container, which shows that the handle moved on to the later one.
    EXPECT_FALSE(read(two, "window_layout S\n\titem DockContainer\n\t\titem DockContainerMain\n"
                           "\t\titem DockContainerMain\n\t\t\taxis y\n"));
    EXPECT_EQ(two.node(two.dockContainerMainHandle).axis, 1u);
    EXPECT_EQ(two.dockContainerMainHandle, two.lastChild(two.dockContainerHandle));

    // Four children around the chain, the chain child third: the first goes
    // with its subtree, the neighbours become side layouts.
    WindowSet chain;
    ASSERT_TRUE(read(chain, "window_layout S\n\titem DockContainer\n\t\titem Layout\n"
                            "\t\t\titem Layout\n\t\t\t\titem Window\n\t\t\t\t\tid WindowA\n"
                            "\t\t\titem Layout\n\t\t\t\titem Layout\n"
                            "\t\t\titem Layout\n\t\t\t\tgravity left\n\t\t\t\titem DockContainerMain\n"
                            "\t\t\t\t\titem Layout\n\t\t\t\t\t\tauto-delete never\n"
                            "\t\t\titem Layout\n"))
        << (log.texts.empty() ? "" : log.texts.back());
    // The layout with WindowA is gone. The neighbour before the chain gets gravity 13 (left, top,
    // bottom) and the one after it 14 (right, top, bottom), both with d1. The chain layout loses
    // its "gravity left" and is back at the default, which the description omits. Empty content
    // layouts end up as d2.
    EXPECT_EQ(qv::test::describe(chain), "D(L{d2}(L{g13,d1}(L{d2}),L{d2}(M(L{d2})),L{g14,d1}))");
}

// A node of kind N has no name to write, so it is left out with its whole subtree: WindowA
// vanishes, while its sibling WindowB stays a direct child of the main container.
TEST_F(WindowSetText, NodesWithoutAKindNameAreSkippedAndUnknownItemsFailTheRead) {
    WindowSet set;
    build(set, "S", "D(M(N(W{iWindowA}),W{iWindowB}))");
    const std::string written = text(set);
    EXPECT_EQ(written.find("WindowA"), std::string::npos) << written;
    EXPECT_NE(written.find("\t\t\titem Window\r\n\t\t\t\tid WindowB\r\n"), std::string::npos) << written;
    // Kind names are matched exactly, including case. The item is quoted so that "3" and the empty
    // name arrive as text.
    for (const char* item : {"Windows", "window", "3", ""}) {
        WindowSet back;
        log.texts.clear();
        EXPECT_FALSE(
            read(back, std::string("window_layout S\n\titem DockContainer\n\t\titem DockContainerMain\n"
                                   "\t\t\titem: \"") +
                           item + "\"\n"))
            << item;
        ASSERT_EQ(log.texts.size(), 1u) << item;
        EXPECT_NE(log.texts[0].find("[WindowSet S] Unknown node kind"), std::string::npos) << log.texts[0];
    }
}

// Every pairing of 8 names and 4 states must survive, 32 round trips in all. Values that look like
// flags, numbers or lists have to stay text: "1.50" may not return as 1.5, nor " padded " without
// its spaces.
TEST_F(WindowSetText, NamesAndStatesThatLookLikeOtherValuesRoundTripExactly) {
    for (const char* name : {"yes", "1.50", "3 4", "a\nb", "no", "-7", " padded ", "@file x"}) {
        for (const char* state :
             {"plain", "line\nitem Window\n\tid WindowB", "tab\there \"quoted\"", "true"}) {
            WindowSet set;
            build(set, name, "D(M(W{iWindowA})),W{iWindowB}");
            set.node(set.lastChild(set.root())).uiState = jx::ImmutableString(state);
            const std::string written = text(set);
            WindowSet back;
            ASSERT_TRUE(read(back, written)) << written;
            EXPECT_EQ(std::string(back.name().sv()), name) << written;
            EXPECT_EQ(back.id(), QVID(name).value);
            EXPECT_EQ(std::string(back.node(back.lastChild(back.root())).uiState.sv()), state) << written;
            // One state contains lines that look like a further Window item. Comparing
            // descriptions catches the case where such a state breaks out of its value and becomes
            // a node.
            EXPECT_EQ(qv::test::describe(back), qv::test::describe(set)) << written;
        }
    }
}

TEST_F(WindowSetText, DeepAndLargeLayoutsFailTheRead) {
    // Content layouts nested n levels below the root (the dock container
    // and its content layout take two).
    auto nested = [](int levels) {
        std::string t = "window_layout Deep\n\titem DockContainer\n\t\titem DockContainerMain\n";
        for (int depth = 3; depth <= levels; ++depth) t += std::string(size_t(depth), '\t') + "item Layout\n";
        return t;
    };
    WindowSet set;
    EXPECT_TRUE(read(set, nested(64))) << (log.texts.empty() ? "" : log.texts.back());
    log.texts.clear();
    EXPECT_FALSE(read(set, nested(65)));
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "[WindowSet Deep] Layout nested deeper than 64 levels");

    auto wide = [](int windows) {
        std::string t = "window_layout Wide\n\titem DockContainer\n\t\titem DockContainerMain\n";
        for (int i = 0; i < windows; ++i) t += "\t\t\titem Window\n";
        return t;
    };
    // 1022 windows and the two containers make 1024 nodes, the largest count that reads, so the
    // root is not part of the count. The set is the one the failed read above left behind, so a
    // new read must start afresh.
    EXPECT_TRUE(read(set, wide(1022)));
    log.texts.clear();
    EXPECT_FALSE(read(set, wide(1023)));
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], "[WindowSet Wide] Layout has more than 1024 nodes");
}

} // namespace
