// Numbers read and written in a process whose LC_NUMERIC has a decimal
// comma (as a host sets its user's locale): the helpers, the variants and
// node trees that resource text and saved layouts go through, and the
// printf-style builders log lines and value texts go through.
#include "base/c_numbers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/immutable_string.h"
#include "base/node_tree.h"
#include "base/string_builder.h"
#include "base/variant.h"
#include "testing/process_env/decimal_comma_locale.h"
#include "testing/process_env/least_process_env.h"

namespace {

// Puts a decimal-comma locale in force for each test. The member is constructed before SetUp runs,
// so SetUp can skip the test if the locale is not available.
class DecimalComma : public ::testing::Test {
protected:
    void SetUp() override {
        if (!german.active()) GTEST_SKIP() << "no decimal-comma locale (scripts/install-deps.sh makes one)";
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        // If printf still wrote a point, the tests below would pass without showing anything about
        // the helpers.
        ASSERT_STREQ(probe, "0,5") << "the process's own printf follows the locale";
    }
    kmo_test::DecimalCommaLocale german;
};

TEST_F(DecimalComma, TheHelpersReadAndWriteAPoint) {
    char* end = nullptr;
    const char* text = "2.75,1";
    EXPECT_EQ(jx::strtodC(text, &end), 2.75);
    // Parsing stops at the comma, after the four characters of "2.75". Under the locale's own
    // rules the comma would be the decimal sign and the point would end the number after "2".
    EXPECT_EQ(end, text + 4);
    EXPECT_EQ(jx::strtofC("-0.125", nullptr), -0.125f);
    char out[32];
    EXPECT_EQ(jx::snprintfC(out, sizeof out, "%.2f|%g|%+.1f", 0.5, 1.25, -3.0), 14);
    EXPECT_STREQ(out, "0.50|1.25|-3.0");
    {
        const jx::CNumberScope scope;
        double a = 0, b = 0;
        // Without the scope, the first %lf would stop at the point with 12, the literal comma in
        // the format would not match, and sscanf would return 1.
        EXPECT_EQ(std::sscanf("12.5,7.25", "%lf,%lf", &a, &b), 2);
        EXPECT_EQ(a, 12.5);
        EXPECT_EQ(b, 7.25);
    }
    std::snprintf(out, sizeof out, "%.1f", 0.5);
    EXPECT_STREQ(out, "0,5") << "the scope gives the thread its locale back";
}

// Covers both directions: reals parsed from text, then a tree written to text and read back. The
// values are compared exactly, so neither the separator nor lost digits can go unnoticed.
TEST_F(DecimalComma, VariantsAndNodeTreesReadAndWriteTheirReals) {
    kmo_test::LeastProcessEnv env;
    jx::Variant v;
    v.parse(jx::ImmutableString("0.375"));
    ASSERT_EQ(v.type(), jx::kVariantDouble);
    EXPECT_EQ(v.getDouble(), 0.375);
    jx::Variant s;
    s.setString(jx::ImmutableString("2.5"));
    EXPECT_EQ(s.getDouble(), 2.5) << "a string read as a number";

    qv::QVNode* root = qv::QVNode::create("");
    // One value after a name gives a plain value, while three give an array whose items are read
    // by index.
    ASSERT_TRUE(root->readData("split 0.625\nrect -1 -2.5 0.125\n"));
    EXPECT_EQ(root->getNodeByPath("split")->value().getDouble(), 0.625);
    const jx::VariantArray* list = root->getNodeByPath("rect")->value().getArray();
    ASSERT_TRUE(list && list->count() == 3);
    EXPECT_EQ(list->get(1)->getDouble(), -2.5);
    EXPECT_EQ(list->get(2)->getDouble(), 0.125);
    // Written and read back: plain reals and one the writer spells with
    // fixed decimals.
    const double values[] = {2.5, 1e-46, -1234.5};
    qv::QVNode* tree = qv::QVNode::create("");
    for (size_t i = 0; i < std::size(values); ++i)
        tree->addChild(("v" + std::to_string(i)).c_str())->value().setDouble(values[i]);
    jx::ImmutableString text;
    ASSERT_TRUE(tree->writeString(text));
    EXPECT_EQ(std::string(text.sv()).find(','), std::string::npos) << text.sv();
    qv::QVNode* back = qv::QVNode::create("");
    ASSERT_TRUE(back->readData(text.view()));
    for (size_t i = 0; i < std::size(values); ++i) {
        qv::QVNode* n = back->getNodeByPath(("v" + std::to_string(i)).c_str());
        ASSERT_NE(n, nullptr) << text.sv();
        // The type is checked besides the value, since getDouble() also converts strings and would
        // hide a real that came back as text.
        EXPECT_EQ(n->value().type(), jx::kVariantDouble) << text.sv();
        EXPECT_EQ(n->value().getDouble(), values[i]) << text.sv();
    }
    // The test owns the roots it gets from create(); nodes added below them are not deleted one by
    // one.
    delete back;
    delete tree;
    delete root;
}

TEST_F(DecimalComma, PrintfStyleBuildersWriteAPoint) {
    jx::StringBuilder b;
    ASSERT_TRUE(b.appendFormatted("gain %.2f dB", -6.5));
    EXPECT_EQ(std::string(b.view().sv()), "gain -6.50 dB");
    jx::ImmutableString s;
    ASSERT_TRUE(jx::ImmutableString::setFormatted(s, "%g", 0.25));
    EXPECT_EQ(std::string(s.sv()), "0.25");
    // Past the stack buffer: the long path.
    jx::StringBuilder longer;
    // The width of 300 pads "1.5" with 297 spaces, so the digits begin at index 297.
    ASSERT_TRUE(longer.appendFormatted("%300.1f", 1.5));
    EXPECT_EQ(std::string(longer.view().sv()).substr(297), "1.5");
}

} // namespace
