// The factory's records from test descriptors, and the text conversions.

#include <gtest/gtest.h>

#include <string>

#include "audio/instrument/tests/test_processor.h"
#include "mini_host.h"
#include "vst3/text16.h"
#include "vst3/vst3_factory.h"

namespace {

using namespace mini_host;
using testing_runtime::testDescriptor;

class Vst3FactoryRecords : public ::testing::Test {
protected:
    // The tests write into the shared test descriptor, so it is reset before and after each of
    // them.
    void SetUp() override { testing_runtime::resetRecorder(); }
    void TearDown() override { testing_runtime::resetRecorder(); }
};

TEST_F(Vst3FactoryRecords, VersionCategoryAndLongTextsFromTheDescriptor) {
    // The descriptor takes only pointers to these texts, so both strings must live as long as the
    // factory reads them. Their lengths, 70 and 140, exceed the 64 and 128 characters of the
    // fields they go to.
    const std::string vendor(70, 'v');
    const std::string category(140, 'c');
    qva::PluginDescriptor& d = testDescriptor();
    // Each part of the version takes one byte: 0x01, 0x02 and 0x03 give 1.2.3.
    d.version = 0x010203;
    d.category = "";
    d.vendor = vendor.c_str();
    qva::Vst3Factory factory(testing_runtime::testEntryPoints());
    PClassInfo2 info;
    // Filling with 0xFF leaves no zero behind, so the terminator found at index 63 must have been
    // written by the factory.
    std::memset(&info, 0xFF, sizeof info);
    ASSERT_EQ(factory.getClassInfo2(0, &info), kResultOk);
    EXPECT_STREQ(info.version, "1.2.3");
    EXPECT_STREQ(info.subCategories, "Fx");
    EXPECT_EQ(std::string(info.vendor, 63), vendor.substr(0, 63));
    EXPECT_EQ(info.vendor[63], 0);
    PFactoryInfo f;
    std::memset(&f, 0xFF, sizeof f);
    ASSERT_EQ(factory.getFactoryInfo(&f), kResultOk);
    EXPECT_EQ(std::string(f.vendor, 63), vendor.substr(0, 63));
    EXPECT_EQ(f.vendor[63], 0);
    // The category changes after the factory was built, and the next call must show it: the
    // records are made from the descriptor at each call, not kept from construction.
    d.category = category.c_str();
    ASSERT_EQ(factory.getClassInfo2(0, &info), kResultOk);
    EXPECT_EQ(std::string(info.subCategories), category.substr(0, 127));
    EXPECT_EQ(factory.getClassInfo2(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory.getFactoryInfo(nullptr), kInvalidArgument);
    EXPECT_EQ(factory.createInstance(nullptr, iid(kIComponentIid), nullptr), kInvalidArgument);
}

TEST(Vst3Text, Utf8ToString128CutsAtCodePoints) {
    char16_t out[128];
    qva::toString128("Кларнет", out);
    EXPECT_EQ(std::u16string(out), u"Кларнет");
    // 126 ASCII units and then a character outside the basic plane: the
    // surrogate pair does not fit in 127 units and is left out whole.
    std::string text(126, 'a');
    text += "\xF0\x9F\x8E\xB9";
    qva::toString128(text.c_str(), out);
    EXPECT_EQ(std::u16string(out), std::u16string(126, u'a'));
    // Here the pair just fits: 125 letters and two surrogates make 127 units, with the pair at 125
    // and 126 and the terminator at 127.
    text = std::string(125, 'a') + "\xF0\x9F\x8E\xB9";
    qva::toString128(text.c_str(), out);
    EXPECT_EQ(std::u16string(out).size(), 127u);
    EXPECT_EQ(out[125], 0xD83C);
    qva::toString128("\xFF"
                     "b",
                     out); // malformed byte
    // The bad byte becomes one replacement character, and reading resumes at the next byte.
    EXPECT_EQ(std::u16string(out), u"\uFFFDb");
    qva::toString128(nullptr, out);
    // A null text gives an empty string.
    EXPECT_EQ(out[0], 0);
}

TEST(Vst3Text, String128ToUtf8ReadsAtMost127UnitsAndMendsSurrogates) {
    char out[qva::kString128Utf8Size];
    std::u16string longText(200, u'x');
    qva::fromString128(longText.data(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(127, 'x'));
    // A host string without its terminating zero: the 128th unit is not text.
    std::u16string full(127, u'y');
    full += u'z';
    qva::fromString128(full.data(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(127, 'y'));
    // A pair that the 127-unit cut splits is not read as half a letter.
    std::u16string split(126, u'a');
    split += char16_t(0xD83C);
    split += char16_t(0xDFB9);
    qva::fromString128(split.data(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(126, 'a') + "\xEF\xBF\xBD");
    // Covers both kinds of lone surrogate: a low one with no high before it, and a high one
    // followed by the terminator.
    const char16_t lone[] = {u'a', 0xDC00, u'b', 0xD800, 0};
    qva::fromString128(lone, out, sizeof out);
    EXPECT_EQ(std::string(out), "a\xEF\xBF\xBD"
                                "b\xEF\xBF\xBD");
    const char16_t pair[] = {0xD83C, 0xDFB9, 0};
    qva::fromString128(pair, out, sizeof out);
    EXPECT_EQ(std::string(out), "\xF0\x9F\x8E\xB9");
    // The letters a and b and the terminator fill all three bytes, so the last letter is dropped
    // whole rather than split.
    char small[3];
    qva::fromString128(u"ab\u0416", small, sizeof small); // no room for the 2-byte letter
    EXPECT_EQ(std::string(small), "ab");
}

} // namespace
