/*
 * Builds small trees of nodes, evaluates them as colour expressions and checks the resulting
 * colour, the success flag and the logged messages. A node's string value is either a hex colour
 * or the name of an operator, and an operator finds its arguments as children by name. Results are
 * packed with alpha in the top byte and red in the lowest. The log sink lives as long as the
 * fixture, so messages add up within a test until it clears them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/node_tree.h"
#include "ui/css/color_expr.h"

using namespace qv;
using qv::css::ColorExpr;

namespace {

// The two lists grow together, so an index gives the text and the level of the same message. The
// text is copied because the record is only lent to write().
struct Collect : jx::LogSink {
    Collect() : jx::LogSink(jx::kLogTrace) {}
    void write(const jx::LogRecord& r) override {
        texts.emplace_back(r.text.sv());
        levels.push_back(r.level);
    }
    std::vector<std::string> texts;
    std::vector<jx::LogLevel> levels;
};

struct ExprTest : ::testing::Test {
    jx::Logger logger{jx::ImmutableString("test"), jx::kLogTrace};
    Collect sink;
    std::unique_ptr<QVNode> root{QVNode::create("root")};

    ExprTest() { logger.addSink(&sink, false); }
    // Members are destroyed in reverse order, so the sink goes before the logger, which must not
    // keep a pointer to it.
    ~ExprTest() override { logger.removeSink(&sink); }

    // Serves for leaves and operators alike: the value is a colour or an operator name, and the
    // returned node can take arguments as children.
    QVNode* node(QVNode* parent, const char* name, const char* value) {
        QVNode* n = parent->addChild(jx::StringView(name));
        n->value().setString(jx::ImmutableString(value));
        return n;
    }
    QVNode* number(QVNode* parent, const char* name, double v) {
        QVNode* n = parent->addChild(jx::StringView(name));
        n->value().setDouble(v);
        return n;
    }
    bool eval(QVNode* n, uint32_t& out) { return ColorExpr::evaluate(out, n, logger, 0); }
};

} // namespace

TEST_F(ExprTest, HexLeaves) {
    uint32_t c = 0;
    ASSERT_TRUE(eval(node(root.get(), "a", "#fff"), c));
    EXPECT_EQ(c, 0xFFFFFFFFu);
    ASSERT_TRUE(eval(node(root.get(), "b", "#0000"), c));
    EXPECT_EQ(c, 0u);
    // With eight digits the last pair is the alpha, so the bytes 11 22 33 44 end up reversed in
    // the packed value.
    ASSERT_TRUE(eval(node(root.get(), "c", "#11223344"), c));
    EXPECT_EQ(c, 0x44332211u);
    EXPECT_FALSE(eval(node(root.get(), "d", "#12345"), c));
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "ColorExpr: Unknown color format '#12345'");
    EXPECT_EQ(sink.levels[0], jx::kLogError);
    EXPECT_FALSE(eval(node(root.get(), "e", ""), c));
    EXPECT_EQ(sink.texts.size(), 1u) << "an empty value fails silently";
}

TEST_F(ExprTest, Operators) {
    uint32_t c = 0;
    QVNode* t = node(root.get(), "t", "Transparent");
    node(t, "color", "#ff0000");
    number(t, "value", 0.5);
    ASSERT_TRUE(eval(t, c));
    // Half of 255 is 127.5, which rounds up to an alpha of 0x80; the colour bytes stay as they
    // are.
    EXPECT_EQ(c, 0x800000FFu);

    QVNode* blend = node(root.get(), "b", "AlphaBlend");
    node(blend, "color", "#123456");
    node(blend, "background", "#ffffff");
    ASSERT_TRUE(eval(blend, c));
    EXPECT_EQ(c, 0xFF563412u);

    QVNode* dark = node(root.get(), "d", "DarkerColor");
    node(dark, "color1", "#ff0000");
    // The same red in another spelling, so neither is darker and the result is that red.
    node(dark, "color2", "#ff0000ff");
    ASSERT_TRUE(eval(dark, c));
    EXPECT_EQ(c, 0xFF0000FFu);
    QVNode* darker = node(root.get(), "d2", "DarkerColor");
    node(darker, "color1", "#000");
    node(darker, "color2", "#fff");
    ASSERT_TRUE(eval(darker, c));
    EXPECT_EQ(c, 0xFF000000u);

    QVNode* prom = node(root.get(), "p", "MoreProminentColor");
    node(prom, "color1", "#f00");
    node(prom, "color2", "#ff0000");
    node(prom, "background", "#000");
    ASSERT_TRUE(eval(prom, c));
    EXPECT_EQ(c, 0xFF0000FFu);
    // The third colour is optional. Added to the same node, it wins on the next evaluation, since
    // white stands out from black more than red does.
    node(prom, "color3", "#fff");
    ASSERT_TRUE(eval(prom, c));
    EXPECT_EQ(c, 0xFFFFFFFFu);

    QVNode* lighten = node(root.get(), "l", "Lighten");
    node(lighten, "color", "#000");
    number(lighten, "value", 0.5);
    ASSERT_TRUE(eval(lighten, c));
    EXPECT_EQ(c, 0xFF808080u);

    QVNode* less = node(root.get(), "lp", "LessProminent");
    node(less, "color", "#808080");
    node(less, "background", "#000");
    number(less, "value", 0.2);
    ASSERT_TRUE(eval(less, c));
    EXPECT_LT(c & 0xFF, 0x80u);
    QVNode* more = node(root.get(), "mp", "MoreProminent");
    node(more, "color", "#808080");
    node(more, "background", "#000");
    node(more, "value", "much");
    EXPECT_FALSE(eval(more, c)) << "a value that is no number";
    // Covers the whole test: the operators above logged nothing, and neither did the text value
    // that failed.
    EXPECT_TRUE(sink.texts.empty());
}

TEST_F(ExprTest, Failures) {
    uint32_t c = 0;
    QVNode* n = root.get();
    // Six operators nested through their color child, with a leaf below them. Each has its value,
    // so the depth is the one thing that can fail.
    for (int i = 0; i < 6; ++i) {
        n = node(n, i == 0 ? "top" : "color", "Lighten");
        number(n, "value", 0.1);
    }
    node(n, "color", "#fff");
    EXPECT_FALSE(eval(root->firstChild(), c));
    ASSERT_FALSE(sink.texts.empty());
    EXPECT_EQ(sink.texts[0], "ColorExpr: Depth limit exceeded");

    sink.texts.clear();
    // Operator names are case-sensitive: the lower-case form is unknown.
    EXPECT_FALSE(eval(node(root.get(), "x", "lighten"), c));
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "ColorExpr: Unknown node type 'lighten'");

    sink.texts.clear();
    QVNode* t = node(root.get(), "y", "Transparent");
    node(t, "color", "#fff");
    EXPECT_FALSE(eval(t, c));
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "ColorExpr 'Transparent': Node 'value' not found");

    sink.texts.clear();
    EXPECT_FALSE(eval(node(root.get(), "z", "LighterColor"), c));
    // Both arguments are looked up even when the first is missing, so one run reports both.
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"ColorExpr 'LighterColor': Node 'color1' not found",
                                                    "ColorExpr 'LighterColor': Node 'color2' not found"}));
}
