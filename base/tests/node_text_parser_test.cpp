/*
 * Runs short texts through the parser and compares the stream of callbacks, flattened into
 * strings, with an expected list. `parse` puts a stream over the text's bytes, hands it with a
 * `Recorder` to the parser, and returns what the recorder collected. Tokens, comments, errors and
 * level changes share one list, so a test checks their order as well as their content. Token
 * positions go into a second list, which a caller gets by passing a vector.
 */
#include "base/node_text_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using jx::DataParserStream;
using jx::NodeTextParser;
using jx::StringView;
using jx::TextPosition;
using jx::Variant;

// Writes every event as one text: "T name=<value>" with the value's type,
// "+" for enter, "-" for leave, "C text" and "E message".
std::string describe(const Variant& v) {
    switch (v.type()) {
    case jx::kVariantNone:
        return "none";
    case jx::kVariantString:
        return "s:" + std::string(v.getString().sv());
    case jx::kVariantInt:
        return "i:" + std::to_string(v.getInt());
    // A real is shown by the text the variant gives for it, so the input `-.5` appears as
    // `d:-0.5`.
    case jx::kVariantDouble:
        return "d:" + std::string(v.getString().sv());
    case jx::kVariantBool:
        return std::string("b:") + (v.getBool() ? "1" : "0");
    case jx::kVariantArray: {
        std::string out = "[";
        const jx::VariantArray* a = v.getArray();
        for (int32_t i = 0; i < a->count(); ++i) out += (i ? "," : "") + describe(*a->get(i));
        return out + "]";
    }
    default:
        return "t" + std::to_string(v.type());
    }
}

class Recorder : public jx::ParserTarget {
public:
    void onError(const TextPosition& p, StringView message) override {
        // Errors carry their line number in the event text, because `positions` is filled for
        // tokens alone.
        events.push_back("E" + std::to_string(p.line) + " " + std::string(message.sv()));
    }
    void onComment(const TextPosition&, StringView comment) override {
        events.push_back("C" + std::string(comment.sv()));
    }
    void onToken(const TextPosition& p, StringView name, Variant& value) override {
        events.push_back("T " + std::string(name.sv()) + "=" + describe(value));
        // Index i belongs to the i-th token, not to `events[i]`: enter, leave, comment and error
        // events add nothing here.
        positions.push_back(p);
    }
    void enter() override { events.push_back("+"); }
    void leave() override { events.push_back("-"); }

    std::vector<std::string> events;
    std::vector<TextPosition> positions;
};

std::vector<std::string> parse(const std::string& text, std::vector<TextPosition>* positions = nullptr) {
    Recorder r;
    DataParserStream stream(text.data(), int32_t(text.size()));
    NodeTextParser parser;
    // Zero is expected for texts with indentation errors too; those show up as "E" events. EXPECT
    // is used since gtest's ASSERT macros need a function returning void.
    EXPECT_EQ(parser.parseStream(stream, r), 0);
    if (positions) *positions = r.positions;
    return r.events;
}

using Events = std::vector<std::string>;

TEST(NodeTextParser, WorkedExample) {
    const std::string text = "QVBoxLayout\n"
                             "\taxis x\n"
                             "\tpadding 3 8 3 8\n"
                             "\tcss-class: \"flat narrow\"\n"
                             "\tlp: width: 20\n"
                             "\t\tignore-input 1\n"
                             "# done\n"
                             "\t\t\t\tgravity left\n"
                             "QVLabel\n";
    Events expected = {"T QVBoxLayout=none",
                       "+",
                       "T axis=s:x",
                       "T padding=[i:3,i:8,i:3,i:8]",
                       "T css-class=s:flat narrow",
                       "+",
                       "-",
                       "T lp=none",
                       "+",
                       "T width=i:20",
                       "-",
                       "+",
                       "T ignore-input=i:1",
                       "C done",
                       "E8 Indentation error. (Line skipped)",
                       "-",
                       "-",
                       "T QVLabel=none"};
    EXPECT_EQ(parse(text), expected);
}

TEST(NodeTextParser, LineForms) {
    struct Case {
        const char* line;
        Events events;
    };
    // Without a colon the rest of the line is one value: `key 1, 2` is a list. With a colon,
    // commas separate inline items: `key: 1, 2` keeps 1 and the unnamed 2 yields no event, while
    // `key: 1, a: 2` makes `a` a child. Unquoted words after a colon give no value.
    const Case cases[] = {
        {"key: 007", {"T key=i:7", "+", "-"}},
        {"key: \"007\"", {"T key=s:007", "+", "-"}},
        {"key 1, 2", {"T key=[i:1,i:2]"}},
        {"key: 1, 2", {"T key=i:1", "+", "-"}},
        {"key: #fff", {"T key=s:#fff", "+", "-"}},
        {"key: #ffffffff", {"T key=s:#ffffffff", "+", "-"}},
        {"key: #ff", {"T key=none", "+", "-"}},
        {"key: @a>b", {"T key=s:@a>b", "+", "-"}},
        {"key: @x: 1", {"T key=none", "+", "T @x=i:1", "-"}},
        {"key: a b: 1", {"T key=none", "+", "T a b=i:1", "-"}},
        {"text: No Results", {"T text=none", "+", "-"}},
        {"text No Results", {"T text=s:No Results"}},
        {"text: \"No Results\"", {"T text=s:No Results", "+", "-"}},
        {"plain \"quoted\" stays", {"T plain=s:\"quoted\" stays"}},
        {"flag true", {"T flag=b:1"}},
        {"key: 'it''s'", {"T key=s:it", "+", "-"}},
        {"key: \"\"", {"T key=s:", "+", "-"}},
        {"n: -.5", {"T n=d:-0.5", "+", "-"}},
        {"key: 1, a: 2, b: \"x\"", {"T key=i:1", "+", "T a=i:2", "T b=s:x", "-"}},
        {"k: a: , b: 2", {"T k=none", "+", "T a=none", "T b=i:2", "-"}},
        {"key: , a: 2", {"T key=none", "+", "T , a=i:2", "-"}},
        {"k: [1 2]", {"T k=s:[1 2]", "+", "-"}},
        {"\t  x 1", {"+", "T =s:x 1"}},
        {"   # indented comment", {"C indented comment"}},
        {"name   ", {"T name=none"}},
        {"a: \"x\\\"y\"", {"T a=s:x\"y", "+", "-"}},
        {"a: \"unterminated", {"T a=s:unterminated", "+", "-"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.line), c.events) << "line: " << c.line;
}

TEST(NodeTextParser, Escapes) {
    Events e = parse("k: \"a\\x41\\u00e9b\"");
    ASSERT_FALSE(e.empty());
    // The literal is split because C++ would otherwise read the `b` as a further hex digit of
    // `\xA9`.
    EXPECT_EQ(e[0], "T k=s:aA\xC3\xA9"
                    "b");
    // An escaped zero ends the value, so the `b` after it is lost.
    EXPECT_EQ(parse("k: \"a\\0b\"")[0], "T k=s:a");
    EXPECT_EQ(parse("k: \"\\t\\n\\\\\\'\"")[0], "T k=s:\t\n\\'");
    // x without digits drops both bytes; an unknown escape keeps the backslash.
    EXPECT_EQ(parse("k: \"a\\xzb\\qc\"")[0], "T k=s:azb\\qc");
    // Digits are read greedily up to the limit.
    EXPECT_EQ(parse("k: \"\\x414\"")[0], "T k=s:A4");
    char buffer[] = "end\\";
    jx::unescapeInPlace(buffer);
    EXPECT_STREQ(buffer, "end\\");
}

TEST(NodeTextParser, Continuation) {
    std::vector<TextPosition> pos;
    Events e = parse("key: \"first \" \\\n   \"second\"\nnext 1\n", &pos);
    EXPECT_EQ(e, (Events{"T key=s:first second", "T next=i:1"}));
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_EQ(pos[0].line, 2);
    // A continued inline pair delivers its token, then closes the level.
    EXPECT_EQ(parse("n: a: \"x\", \\\n\n# note\n\"y\"\n"),
              (Events{"T n=none", "+", "C note", "T a=s:xy", "-"}));
    // A continuation still pending at the end is dropped; its level closes.
    EXPECT_EQ(parse("n: a: \"x\" \\\n"), (Events{"T n=none", "+", "-"}));
    // Nothing at all is delivered, unlike the case above, where `n` and its level had already gone
    // out before the pending pair.
    EXPECT_EQ(parse("k: \"x\" \\"), (Events{}));
    // An unquoted value runs to the end of the line, backslash included.
    EXPECT_EQ(parse("k: 1\\")[0], "T k=s:1\\");
}

TEST(NodeTextParser, LineEndsChunksAndByteOrderMark) {
    const std::string lf = "a 1\n\tb: 2\nc\n";
    const std::string crlf = "a 1\r\n\tb: 2\r\nc\r\n";
    const std::string noFinal = "a 1\n\tb: 2\nc";
    const std::string bom = "\xEF\xBB\xBF" + lf;
    Events expected = parse(lf);
    EXPECT_EQ(parse(crlf), expected);
    EXPECT_EQ(parse(noFinal), expected);
    EXPECT_EQ(parse(bom), expected);

    // Offsets count the skipped mark.
    std::vector<TextPosition> pos;
    parse(bom, &pos);
    ASSERT_FALSE(pos.empty());
    EXPECT_EQ(pos[0].lineStart, 3);
    EXPECT_EQ(pos[0].nameOffset, 3);
    EXPECT_EQ(pos[1].line, 2);
    // Three bytes of mark and the four of "a 1\n" put the second line at 7. Its tab is at 7, `b`
    // at 8, the colon at 9, the space at 10 and the value at 11.
    EXPECT_EQ(pos[1].lineStart, 7);
    EXPECT_EQ(pos[1].nameColumn(), 1);
    EXPECT_EQ(pos[1].valueOffset, 7 + 4);
    EXPECT_EQ(pos[1].colon, 1);

    // A line far longer than a chunk, split across reads.
    std::string longValue(5000, 'v');
    std::string text = "first 1\nlong " + longValue + "\nlast 2\n";
    EXPECT_EQ(parse(text), (Events{"T first=i:1", "T long=s:" + longValue, "T last=i:2"}));
}

TEST(NodeTextParser, FirstLineIndented) {
    // One tab on the first line enters a level with no token before it; two tabs are a jump and
    // enter nothing.
    EXPECT_EQ(parse("\tchild 1\nroot\n"), (Events{"+", "T child=i:1", "-", "T root=none"}));
    EXPECT_EQ(parse("\t\tdeep\n"), (Events{"E1 Indentation error. (Line skipped)"}));
}

TEST(NodeTextParser, EmbeddedNulEndsTheLine) {
    // The explicit length 13 keeps the bytes after the zero; without it the string would end at "a
    // 1".
    std::string text("a 1\0junk\nb 2\n", 13);
    EXPECT_EQ(parse(text), (Events{"T a=i:1", "T b=i:2"}));
}

} // namespace
