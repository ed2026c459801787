/*
 * Checks how node trees are read from text, resolved, included from files and written back. The
 * fixture gives a test an empty root and a log sink, so that both the resulting tree and the
 * messages can be examined; message counts add up over the whole test. Include files are served
 * from memory. Writing is mostly checked by a round trip: a tree is built, written, read into a
 * second tree, and the two are compared through `names` or `dump`.
 */
#include "base/node_tree.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "base/memory_file_system.h"
#include "base/process_services.h"
#include "base/string_table.h"
#include "testing/process_env/least_process_env.h"

namespace {

using qv::QVNode;

struct Collect : jx::LogSink {
    Collect() : jx::LogSink(jx::kLogTrace) {}
    void write(const jx::LogRecord& r) override {
        // The text is copied into a string of its own, so it can still be searched after the
        // logging call has returned.
        texts.emplace_back(r.text.sv());
        levels.push_back(r.level);
        // The low 32 bits of this field carry the line number for parse errors; a jump on the
        // second line gives 2.
        lines.push_back(int32_t(uint64_t(r.reserved64) & 0xFFFFFFFFu));
    }
    // Counts messages that contain the part, not occurrences: a message holding it twice adds one.
    size_t count(const std::string& part) const {
        size_t n = 0;
        for (const auto& t : texts) n += t.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> texts;
    std::vector<jx::LogLevel> levels;
    std::vector<int32_t> lines;
};

// The thread's logger, which the tests listen to, and the default file
// systems for "@file".
class NodeTree : public ::testing::Test {
protected:
    void SetUp() override {
        env.logger().addSink(&log, false);
        root = QVNode::create("root");
    }
    void TearDown() override {
        // The root is deleted while the sink is still attached, and the sink is detached before
        // `log` is destroyed, so the logger never holds a pointer to a dead sink.
        delete root;
        env.logger().removeSink(&log);
    }
    // The memory file system serves the bytes in place: keep them alive.
    void file(const char* path, const std::string& text) {
        texts.push_back(text);
        jx::virtualFileSystem().addMemoryFile(path, texts.back().data(), int64_t(texts.back().size()));
    }
    // A deque keeps earlier elements where they are when one is added. In a vector, growth would
    // move the strings and leave the file system with pointers to freed bytes. Being declared
    // before `env`, it is also destroyed after it.
    std::deque<std::string> texts;
    // Lists the nodes below `n`, not `n` itself, with children in brackets: a node `a` holding
    // `b`, which holds `c`, followed by `d`, gives "a(b(c)),d". Values are not shown.
    std::string names(QVNode* n) {
        std::string out;
        for (QVNode* c = n->firstChild(); c; c = c->nextSibling()) {
            if (!out.empty()) out += ",";
            out += c->name();
            if (c->firstChild()) out += "(" + names(c) + ")";
        }
        return out;
    }

    kmo_test::LeastProcessEnv env;
    Collect log;
    QVNode* root = nullptr;
};

TEST_F(NodeTree, ReferencesResolveAlongTheirPaths) {
    // `@.` starts at the node holding the reference, `@..` at its parent and `@>` at the root. So
    // `holder` goes to its own child `a` and on to `b`, which is 2, while `up` climbs from itself
    // to `group`, then to the root, and finds `x`, which is 1.
    ASSERT_TRUE(root->readData("x 1\n"
                               "holder @.>a>b\n"
                               "\ta\n"
                               "\t\tb 2\n"
                               "sib @..>x\n"
                               "group\n"
                               "\ttop @>x\n"
                               "\tup @..>..>x\n"
                               "named @panel>width\n"
                               "missing @.>nothing\n"));
    EXPECT_EQ(root->readInt("holder", -1, env.logger()), 2);
    EXPECT_EQ(root->readInt("group>top", -1, env.logger()), 1);
    EXPECT_EQ(root->readInt("group>up", -1, env.logger()), 1);
    EXPECT_EQ(root->readInt("named", -1, env.logger()), 0); // stays the unresolved text
    EXPECT_EQ(log.count("No tree found for request '@panel>width'"), 1u);
    // The default of -1 is for a node that does not exist. This node exists and only its target is
    // missing, so the read gives 0.
    EXPECT_EQ(root->readInt("missing", -1, env.logger()), 0);
    EXPECT_EQ(log.count("Node not found on request '@.>nothing'"), 1u);

    // A named tree answers "@name>path".
    QVNode* panel = QVNode::create("panel");
    panel->addChild("width")->value().setInt(20);
    qv::QVNodeRefTree tree;
    tree.name = "panel";
    tree.root = panel;
    qv::processNodeRefState().trees.addLast(&tree);
    // The node that gave 0 before now gives 20: the reference is looked up at the time of reading,
    // and the earlier failure did not replace it.
    EXPECT_EQ(root->readInt("named", -1, env.logger()), 20);
    // The list is process-wide and was given the address of a local, so the entry has to leave
    // before `tree` goes out of scope and before `panel` is deleted.
    qv::processNodeRefState().trees.remove(&tree);
    delete panel;
    for (jx::LogLevel l : log.levels) EXPECT_EQ(l, jx::kLogError);
}

TEST_F(NodeTree, AReferenceLoopIsReportedOnceAndGivesTheNodeAskedFor) {
    ASSERT_TRUE(root->readData("a @..>b\nb @..>a\n"));
    QVNode* a = root->getNodeByPath("a");
    // The path runs from `a` to `b` and back to `a`. The lookup then gives up and returns the
    // starting node instead of null.
    EXPECT_EQ(root->findNodeResolved("a", env.logger()), a);
    EXPECT_EQ(log.count("Reference loop detected"), 1u);
}

TEST_F(NodeTree, TypedReadsAndLocalisedStrings) {
    ASSERT_TRUE(root->readData("n 5\nempty\nok @OK\nflag yes\nd 2.5\n"));
    EXPECT_EQ(root->readInt("missing", 42, env.logger()), 42);
    // A node without a value reads as 0, not as the default, which serves a missing node.
    // `readIntOptional` tells the two apart: its second member is false when there was no value,
    // and the default comes back.
    EXPECT_EQ(root->readInt("empty", 42, env.logger()), 0);
    EXPECT_EQ(root->readIntOptional("empty", {9, false}, env.logger()), std::make_pair(9, false));
    EXPECT_EQ(root->readIntOptional("n", {9, false}, env.logger()), std::make_pair(5, true));
    EXPECT_TRUE(root->getBool("flag", false));
    EXPECT_DOUBLE_EQ(root->readDouble("d", 0, env.logger()), 2.5);
    // Asking for the text of the integer 5 changes the stored value itself to a string, as the
    // type check below shows. A caller that still needs the number type has to look at it first.
    EXPECT_EQ(std::string(root->getString("n").sv()), "5");
    EXPECT_EQ(root->getNodeByPath("n")->value().type(), jx::kVariantString); // converted in place
    EXPECT_EQ(std::string(root->getString("ok").sv()), "<TRANSLATE!>");
    // The string table is shared by the process, so the entry is cleared again after the check.
    // Before it is set, the read gives a placeholder text instead of the name.
    qv::processStringTable().setString(::QVID("OK"), jx::ImmutableString("Fine"));
    EXPECT_EQ(std::string(root->getString("ok").sv()), "Fine");
    qv::processStringTable().clear();
    // Paths create on request and walk "." and "..".
    QVNode* b = root->getNodeByPath("x>y", true);
    ASSERT_NE(b, nullptr);
    // The steps are x, y, back up to x, stay at x, then y again, which ends at the same node. A
    // trailing ">" adds no step, and an empty path is the node itself.
    EXPECT_EQ(root->getNodeByPath("x>y>..>.>y"), b);
    EXPECT_EQ(root->getNodeByPath("x>"), root->getNodeByPath("x"));
    EXPECT_EQ(root->getNodeByPath(""), root);
}

TEST_F(NodeTree, ConditionalsKeepTheChosenChildrenInPlace) {
    // The first `@else` follows a false condition, so its children move up into the root, and the
    // nested `@if 1` puts `inner` beside `kept`. The second `@else` negates the first, which was
    // true, so its child goes. A word such as `abc` counts as false.
    ASSERT_TRUE(root->readData("first\n"
                               "@if 0\n\tgone\n"
                               "@else\n\tkept\n\t@if 1\n\t\tinner\n"
                               "@else\n\tnegated-again\n"
                               "@if abc\n\ttext-is-false\n"
                               "last\n"));
    EXPECT_EQ(names(root), "first,kept,inner,last");
    // Each "@else" negates the condition before it.
    ASSERT_TRUE(root->readData("@if 1\n\tyes\n@else\n\tno\n@else\n\tagain\n"));
    EXPECT_EQ(names(root), "yes,again");
}

TEST_F(NodeTree, IncludeCopiesAnEarlierNodeAndRefusesAnAncestor) {
    // An include brings in copies of the children of `style`, not the node `style`, so `color` and
    // `size` lie directly below `button`.
    ASSERT_TRUE(root->readData("style\n\tcolor red\n\tsize 3\n"
                               "button\n\t@include style\n"
                               "loop\n\tinner\n\t\t@include loop\n"));
    EXPECT_EQ(root->readString("button>color", env.logger()), jx::ImmutableString("red"));
    EXPECT_TRUE(root->getNodeByPath("button>size")->isCloned());
    // `loop` is an ancestor of the include line, so it is not accepted as a source and the tree
    // cannot grow into itself. `inner` stays without children and the message is the one for a
    // name not found.
    EXPECT_EQ(names(root->getNodeByPath("loop")), "inner");
    EXPECT_EQ(log.count("Include 'loop' not found"), 1u);
}

TEST_F(NodeTree, FileIncludesAreRelativeAndAFileCannotIncludeItself) {
    file("/tree/main.txt", "top\n@file parts/a.txt\n@file parts/a.txt\nend\n");
    // The name is taken from the folder of the file that holds the line: `b.txt` here means
    // /tree/parts/b.txt, not /tree/b.txt.
    file("/tree/parts/a.txt", "a1\n@file b.txt\n");
    file("/tree/parts/b.txt", "b1\n");
    file("/tree/self.txt", "s\n@file self.txt\n");
    file("/tree/ping.txt", "ping\n@file pong.txt\n");
    file("/tree/pong.txt", "pong\n@file ping.txt\n");
    ASSERT_TRUE(root->readFile("/tree/main.txt"));
    EXPECT_EQ(names(root), "top,a1,b1,a1,b1,end"); // one file twice as siblings is fine

    QVNode* self = QVNode::create("s");
    ASSERT_TRUE(self->readFile("/tree/self.txt"));
    // The refused line is dropped and the rest of the file is kept; the read as a whole still
    // succeeds.
    EXPECT_EQ(names(self), "s");
    EXPECT_EQ(log.count("includes itself"), 1u);
    // The loop runs over two files: ping includes pong, and pong's request for ping is refused
    // because ping is still being read. Reading also replaces the `s` left from before.
    ASSERT_TRUE(self->readFile("/tree/ping.txt"));
    EXPECT_EQ(names(self), "ping,pong");
    EXPECT_EQ(log.count("includes itself"), 2u);

    // A long chain of distinct files stops at the depth limit.
    for (int i = 0; i < 40; ++i)
        file(("/deep/" + std::to_string(i) + ".txt").c_str(),
             "n" + std::to_string(i) + "\n@file " + std::to_string(i + 1) + ".txt\n");
    ASSERT_TRUE(self->readFile("/deep/0.txt"));
    EXPECT_EQ(log.count("nests too deep"), 1u);
    // The exact limit is left open: `n15` has to be there and `n30` must not be. Included nodes
    // become siblings of the line that asked for them, so both are looked up directly below the
    // root.
    EXPECT_NE(self->getNodeByPath("n15"), nullptr);
    EXPECT_EQ(self->getNodeByPath("n30"), nullptr);
    delete self;

    EXPECT_FALSE(root->readFile("/tree/none.txt"));
    // A missing file makes `readFile` fail, but a missing include is only logged. Text that came
    // from no file resolves its names against "./".
    ASSERT_TRUE(root->readData("@file nowhere.txt\n"));
    EXPECT_EQ(log.count("Referenced file './nowhere.txt' not found"), 1u);
}

TEST_F(NodeTree, FileIncludesNeverLeaveTheIncludingFolder) {
    file("/jail/outside.txt", "secret\n");
    file("/jail/in/inner.txt", "inner\n");
    file("/jail/in/sub/leaf.txt", "leaf\n");
    file("/jail/in/main.txt", "top\n"
                              "@file ../outside.txt\n"
                              "@file sub/../../outside.txt\n"
                              "@file ..\\outside.txt\n"
                              "@file ../../../../../../proc/self/environ\n"
                              "@file /../outside.txt\n"
                              "@file sub/../inner.txt\n"
                              "@file ./sub//leaf.txt\n"
                              "@file /sub/leaf.txt\n"
                              "end\n");
    // The path is judged after its steps are worked out, so `sub/../inner.txt` is accepted while
    // `sub/../../outside.txt` is not. A backslash separates folders like a slash, and a leading
    // slash means the including folder, not the system's root.
    ASSERT_TRUE(root->readFile("/jail/in/main.txt"));
    EXPECT_EQ(names(root), "top,inner,leaf,leaf,end");
    EXPECT_EQ(log.count("lies outside the including folder"), 5u);
    // An included file is held to its own folder in turn.
    file("/jail/in/sub/climb.txt", "climb\n@file ../inner.txt\n");
    file("/jail/in/nested.txt", "@file sub/climb.txt\n");
    // `climb.txt` lies in /jail/in/sub, so `../inner.txt` is out of its reach, although the outer
    // file could have included it.
    ASSERT_TRUE(root->readFile("/jail/in/nested.txt"));
    EXPECT_EQ(names(root), "climb");
    EXPECT_EQ(log.count("lies outside the including folder"), 6u);
}

TEST_F(NodeTree, ReadingReplacesOrAppendsAndAnIndentedFirstLineYieldsNothing) {
    ASSERT_TRUE(root->readData("a\nb\n"));
    ASSERT_TRUE(root->readData("c\n", QVNode::kReadAppend));
    EXPECT_EQ(names(root), "a,b,c");
    // With the first line indented, the unindented line after it is lost as well, yet the read
    // returns true and the old children are gone.
    ASSERT_TRUE(root->readData("\tlost\nalso-lost\n"));
    EXPECT_EQ(names(root), "");
    ASSERT_TRUE(root->readData("a\n\t\t\tjump\nb\n"));
    EXPECT_EQ(names(root), "a,b");
    EXPECT_EQ(log.count("Parse Error: Indentation error. (Line skipped)"), 1u);
    // The skipped line is the second one; `a` before it and `b` after it are both kept.
    EXPECT_EQ(log.lines.back(), 2);
}

TEST_F(NodeTree, AStrictReadFailsOnASyntaxErrorAlsoInAnIncludedFile) {
    EXPECT_FALSE(root->readData("a\n\t\t\tjump\nb\n", QVNode::kReadStrict));
    EXPECT_EQ(log.count("Parse Error: Indentation error. (Line skipped)"), 1u) << "still reported";
    ASSERT_TRUE(root->readData("a\n\tb\n\t\tc\nd\n", QVNode::kReadStrict));
    EXPECT_EQ(names(root), "a(b(c)),d");
    // A missing file is no syntax error; a jump inside an included file is.
    ASSERT_TRUE(root->readData("@file nowhere.txt\nx\n", QVNode::kReadStrict));
    file("/strict/bad.txt", "p\n\t\tq\n");
    file("/strict/main.txt", "top\n@file bad.txt\n");
    // The same two files pass a plain read and fail a strict one, so strictness carries over from
    // the outer file to the included one.
    EXPECT_TRUE(root->readFile("/strict/main.txt"));
    EXPECT_FALSE(root->readFile("/strict/main.txt", QVNode::kReadStrict));
}

TEST_F(NodeTree, WrittenTreesReadBackEqual) {
    struct Value {
        const char* name;
        int kind; // 0 string, 1 int, 2 double
        const char* text;
        int32_t i;
        double d;
    };
    // Several strings would change type if written bare: `007` would read as the integer 7, `yes`
    // as a boolean, `1 2` as a list and an empty text as no value. Among the reals, 1.0 would come
    // back as an integer without its point, and the very small and very large ones test the digits
    // and the exponent.
    const Value values[] = {
        {"plain", 0, "word", 0, 0},
        {"digits", 0, "007", 0, 0},
        {"spaced", 0, "a b", 0, 0},
        {"broken", 0, "one\ntwo", 0, 0},
        {"slash", 0, "back\\slash", 0, 0},
        {"quote", 0, "say \"hi\"", 0, 0},
        {"empty", 0, "", 0, 0},
        {"boolish", 0, "yes", 0, 0},
        {"list", 0, "1 2", 0, 0},
        {"lead", 0, "  lead", 0, 0},
        {"tab", 0, "a\tb\r", 0, 0},
        {"colon:", 0, "x", 0, 0},
        {"int", 1, nullptr, -2147483647 - 1, 0},
        {"whole", 2, nullptr, 0, 1.0},
        {"tiny", 2, nullptr, 0, -3e-7},
        {"minute", 2, nullptr, 0, 1e-46},
        {"subnormal", 2, nullptr, 0, -5e-324},
        {"huge", 2, nullptr, 0, 1e300},
        {"half", 2, nullptr, 0, 2.5},
        {"count:", 1, nullptr, 12, 0},
    };
    QVNode* tree = QVNode::create("");
    QVNode* group = tree->addChild("group");
    for (const Value& v : values) {
        QVNode* n = group->addChild(v.name);
        if (v.kind == 0) n->value().setString(jx::ImmutableString(v.text));
        if (v.kind == 1) n->value().setInt(v.i);
        if (v.kind == 2) n->value().setDouble(v.d);
    }
    jx::ImmutableString text;
    ASSERT_TRUE(tree->writeString(text));
    QVNode* back = QVNode::create("");
    ASSERT_TRUE(back->readData(text.view()));
    EXPECT_EQ(names(back), names(tree)) << text.sv();
    for (const Value& v : values) {
        // A colon at the end belongs to the node's name, so `count:` has to be found under exactly
        // that name.
        QVNode* n = back->getNodeByPath(std::string("group>") + v.name);
        ASSERT_NE(n, nullptr) << v.name << "\n" << text.sv();
        if (v.kind == 0) {
            EXPECT_EQ(n->value().type(), jx::kVariantString) << v.name << "\n" << text.sv();
            EXPECT_EQ(std::string(n->value().stringRef().sv()), v.text) << v.name;
        } else if (v.kind == 1) {
            EXPECT_EQ(n->value().type(), jx::kVariantInt) << v.name;
            EXPECT_EQ(n->value().getInt(), v.i) << v.name;
        } else {
            EXPECT_EQ(n->value().type(), jx::kVariantDouble) << v.name << "\n" << text.sv();
            // The comparison is exact, so the written text has to hold enough digits to restore
            // the same double.
            EXPECT_EQ(n->value().getDouble(), v.d) << v.name;
        }
    }
    EXPECT_EQ(log.texts.size(), 0u);
    delete back;
    delete tree;
}

// Names, value types and values of a tree, depth first.
std::string dump(QVNode* n, int depth = 0) {
    std::string out;
    for (QVNode* c = n->firstChild(); c; c = c->nextSibling()) {
        out += std::to_string(depth) + "[" + c->name() + "]";
        // Integers and strings are the types shown here; a node with another type or with no value
        // leaves just its depth and name. The depth keeps a child apart from a sibling of the same
        // name.
        if (c->value().type() == jx::kVariantInt) out += "i" + std::to_string(c->value().getInt());
        if (c->value().type() == jx::kVariantString) out += "s" + std::string(c->value().stringRef().sv());
        out += "\n" + dump(c, depth + 1);
    }
    return out;
}

TEST_F(NodeTree, NamesThatWouldNotReadBackFailTheWrite) {
    // Blanks and line breaks would end the name early, a leading "#" would make a comment, and the
    // directive words would be carried out instead of read as names.
    for (const char* name : {"a b", "#c", "  lead", "tail ", "tab\tbed", "line\nbreak", "cr\r", "@file",
                             "@include", "@if", "@else",
                             "\xEF\xBB\xBF"
                             "bom"}) {
        QVNode* tree = QVNode::create("");
        // The bad name lies on the second level, which shows that the check covers the whole tree
        // and not just its top.
        tree->addChild("fine")->addChild(name)->value().setInt(3);
        jx::ImmutableString text("kept");
        const size_t errors = log.count("cannot be written");
        EXPECT_FALSE(tree->writeString(text)) << name;
        // A failed write leaves the caller's text as it was; there is no half-written result.
        EXPECT_EQ(std::string(text.sv()), "kept") << name;
        EXPECT_EQ(log.count("cannot be written"), errors + 1) << name;
        delete tree;
    }
}

TEST_F(NodeTree, NodesWithoutANameAreWrittenAndReadBack) {
    // kind: 0 no value, 1 int, 2 string.
    struct Case {
        int kind;
        const char* text;
        int32_t i;
        const char* line;
    };
    // An empty name is written as nothing, so the character after the tab decides: a space starts
    // a bare value, a colon a quoted one, and a lone colon stands for no value. `a: b` can stay
    // bare, because the name has already ended at the space and the later colon belongs to the
    // value.
    const Case cases[] = {
        {0, nullptr, 0, "\t:\r\n"},           {1, nullptr, -5, "\t -5\r\n"}, {2, "word", 0, "\t word\r\n"},
        {2, "#hash", 0, "\t: \"#hash\"\r\n"}, {2, "", 0, "\t: \"\"\r\n"},    {2, "a: b", 0, "\t a: b\r\n"},
        {2, "1 2", 0, "\t: \"1 2\"\r\n"},
    };
    for (const Case& c : cases) {
        QVNode* tree = QVNode::create("");
        QVNode* n = tree->addChild("top")->addChild("");
        if (c.kind == 1) n->value().setInt(c.i);
        if (c.kind == 2) n->value().setString(jx::ImmutableString(c.text));
        n->addChild("below")->value().setInt(1);
        tree->addChild("next");
        const std::string expected = dump(tree);
        jx::ImmutableString text;
        ASSERT_TRUE(tree->writeString(text)) << expected;
        EXPECT_EQ(std::string(text.sv()), std::string("top\r\n") + c.line + "\t\tbelow 1\r\nnext\r\n");
        QVNode* back = QVNode::create("");
        // The strict read turns any syntax error in the written text into a failure here.
        ASSERT_TRUE(back->readData(text.view(), QVNode::kReadStrict)) << text.sv();
        EXPECT_EQ(dump(back), expected) << text.sv();
        delete back;
        delete tree;
    }
    EXPECT_EQ(log.texts.size(), 0u);
}

TEST_F(NodeTree, EveryWrittenTreeReadsBackEqual) {
    // Random trees whose names are drawn from bytes the reader treats
    // specially: a write either fails or reads back as the same tree.
    static const char kBytes[] = {'a', 'b', '1', ' ',  '\t', '#',    ':',    '@',    '"', '\\',
                                  '.', '-', '>', '\n', '\r', '\xEF', '\xBB', '\xBF', '[', '\''};
    static const char* const kWords[] = {"@file", "@include", "@if", "@else", "x:", ":", "::", "a", ""};
    // The fixed seed gives the same trees on each run, so a failure can be repeated.
    std::mt19937 random(1172);
    int written = 0;
    for (int round = 0; round < 3000; ++round) {
        QVNode* tree = QVNode::create("");
        std::vector<QVNode*> nodes = {tree};
        const int count = 1 + int(random() % 5);
        for (int i = 0; i < count; ++i) {
            std::string name;
            if (random() % 6 == 0) {
                name = kWords[random() % std::size(kWords)];
            } else {
                for (int k = int(random() % 5); k >= 0; --k) name += kBytes[random() % sizeof kBytes];
            }
            // The parent is any node made so far, the root included, so both flat and deep trees
            // come up.
            QVNode* n = nodes[random() % nodes.size()]->addChild(name);
            if (random() % 3 == 0) n->value().setInt(int32_t(random() % 200) - 100);
            // This is a second draw, so a node may first get an integer and then have it replaced.
            // Using the name as the value sends the special bytes through the value's quoting as
            // well.
            if (random() % 3 == 1) n->value().setString(jx::ImmutableString(name));
            nodes.push_back(n);
        }
        // Taken before the write, which turns number values into their text.
        const std::string expected = dump(tree);
        jx::ImmutableString text;
        if (tree->writeString(text)) {
            ++written;
            QVNode* back = QVNode::create("");
            ASSERT_TRUE(back->readData(text.view()));
            ASSERT_EQ(dump(back), expected) << text.sv();
            delete back;
        }
        delete tree;
    }
    // A refused write is accepted above, so without this bound the test would pass even if each
    // write were refused.
    EXPECT_GT(written, 300);
}

TEST_F(NodeTree, PlainStringsAreWrittenBareAndArraysNotAtAll) {
    ASSERT_TRUE(root->readData("QVBoxLayout\n\taxis x\n\tpadding 3 8 3 8\n"));
    jx::ImmutableString text;
    root->writeString(text);
    // Without the flag for number lists the three characters of interest are absent: `padding`
    // keeps its name and loses its values, and the write still reports success in its text for the
    // other nodes.
    EXPECT_EQ(std::string(text.sv()), "QVBoxLayout\r\n\taxis x\r\n\tpadding\r\n");
}

TEST_F(NodeTree, NumberListsAreWrittenBareWhenAskedAndReadBackAsTheSameList) {
    ASSERT_TRUE(root->readData("rect 40 60 300 200\nneg -1 -2.5 0.125\nmixed 1 a\n"));
    jx::ImmutableString text;
    ASSERT_TRUE(root->writeString(text, QVNode::kWriteNumberLists));
    // Lists with a text item are not numbers: only their names are written.
    EXPECT_EQ(std::string(text.sv()), "rect 40 60 300 200\r\nneg -1 -2.5 0.125\r\nmixed\r\n");
    QVNode* back = QVNode::create("");
    ASSERT_TRUE(back->readData(text.view()));
    for (const char* name : {"rect", "neg"}) {
        const jx::VariantArray* a = root->getNodeByPath(name)->value().getArray();
        const jx::VariantArray* b = back->getNodeByPath(name)->value().getArray();
        ASSERT_TRUE(a && b) << name;
        ASSERT_EQ(a->count(), b->count()) << name;
        for (int32_t i = 0; i < a->count(); ++i) {
            // The item types are compared too, since -1 and -1.0 have the same value but one is an
            // integer and the other a real.
            EXPECT_EQ(a->get(i)->type(), b->get(i)->type()) << name << i;
            EXPECT_EQ(a->get(i)->getDouble(), b->get(i)->getDouble()) << name << i;
        }
    }
    delete back;
    // A whole real in a list keeps its point, so it reads back as a real.
    QVNode* reals = QVNode::create("");
    QVNode* n = reals->addChild("pair");
    auto* list = new jx::VariantArray;
    list->addNew()->setDouble(2.0);
    list->addNew()->setInt(3);
    n->value().setArray(list, 1);
    ASSERT_TRUE(reals->writeString(text, QVNode::kWriteNumberLists));
    EXPECT_EQ(std::string(text.sv()), "pair 2.0 3\r\n");
    delete reals;
}

// Each part goes to `take` once, whole and with its conditionals done, in
// the text's order, as soon as a later line or the end shows its lines are
// over (the line after it is not read yet); a part left stays in the tree.
TEST_F(NodeTree, TextReadInPartsHandsEachPartOverWholeAndInOrder) {
    // With a depth of 2 the parts are the nodes one tab in, directives among them. A directive at
    // that depth is itself handed over as `@if(gone)`, before its condition is applied, while the
    // `@if 1` below `p3` has already given way to `inner`.
    const char* text = "a 1\n\tp1\n\t\tx\n\t\t\ty\n\tp2\n\t@if 0\n\t\tgone\n\t@else\n\t\tchosen\n"
                       "b 2\n\tp3\n\t\t@if 1\n\t\t\tinner\nc 3\n\tlast\n";
    struct Case {
        int32_t depth;
        bool leave;       // take leaves every part in the tree
        const char* seen; // each part, then "@" and the text's last top-level node then
        const char* tree;
    } cases[] = {
        {2, false, "p1(x(y))@a p2@a @if(gone)@a @else(chosen)@a p3(inner)@b last@c", "a,b,c"},
        {2, true, "p1(x(y))@a p2@a @if(gone)@a @else(chosen)@a p3(inner)@b last@c",
         "a(p1(x(y)),p2,chosen),b(p3(inner)),c(last)"},
        {1, false, "a(p1(x(y)),p2,chosen)@a b(p3(inner))@b c(last)@c", ""},
        {3, false, "x(y)@a gone@a chosen@a @if(inner)@b", "a(p1,p2),b(p3),c(last)"},
        {0, false, "", "a(p1(x(y)),p2,chosen),b(p3(inner)),c(last)"},
    };
    // `@else(chosen)` is ended by the line `b 2`, yet it is seen with "@a": `b` is not in the tree
    // at that moment. A depth of 0 hands nothing over.
    for (const Case& c : cases) {
        std::string seen;
        const bool read = root->readDataInParts(text, 0, c.depth, [&](QVNode* part) {
            const std::string one =
                std::string(part->name()) + (part->firstChild() ? "(" + names(part) + ")" : "");
            seen += (seen.empty() ? "" : " ") + one + "@" + root->children().last()->name();
            if (c.leave) return false;
            // Returning true means the callback has taken the part, so it unlinks the node and
            // deletes it. Returning false leaves the node alone, and conditionals are then settled
            // in the tree: `@else(chosen)` ends up as `chosen`.
            part->parent()->removeChild(part);
            delete part;
            return true;
        });
        EXPECT_TRUE(read);
        EXPECT_EQ(seen, c.seen) << "depth " << c.depth;
        EXPECT_EQ(names(root), c.tree) << "depth " << c.depth;
        // The values stay with their nodes.
        if (c.depth >= 2) {
            EXPECT_EQ(root->getInt("b", 0), 2);
        }
    }
}

TEST_F(NodeTree, DirectivesCanBeRefusedWithTheLinesBelowThem) {
    file("/mem/other.txt", "secret 1\n");
    // `child` and `grand` go with the refused `@file` line above them instead of being attached to
    // `keep`. `source` is back at the top level, so reading goes on there.
    ASSERT_TRUE(root->readData("keep 1\n@file /mem/other.txt\n\tchild 2\n\t\tgrand 3\nsource 4\n"
                               "@include source\nafter 5\n\tinner 6\n",
                               QVNode::kReadNoDirectives));
    EXPECT_EQ(names(root), "keep,source,after(inner)");
    EXPECT_EQ(log.count("Directive '@file' not allowed here"), 1u);
    EXPECT_EQ(log.count("Directive '@include' not allowed here"), 1u);
    // A refused directive counts as an error for a strict read, while the plain read above only
    // logs it.
    EXPECT_FALSE(root->readData("a\n@include a\n", QVNode::kReadNoDirectives | QVNode::kReadStrict));
}

} // namespace
