// The shared icons: the 24 files rasterise to white shapes at 16 px and the
// icon sheet has a rule for every icon class.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/text_id.h"
#include "presets/shared_icon_texts.h"
#include "render/image_buffer.h"
#include "ui/css/css_parser.h"
#include "ui/image/svg/svg_rasterizer.h"

namespace ostrel_art::testing {
namespace {

// Rasterised 16 px high (the waveform legends are 88 x 17 drawings).
TEST(SharedIcons, TheTwentyFourFilesDrawWhiteShapes) {
    const std::set<std::string> names = {
        "all",     "caret-down",   "chevron-left", "chevron-right", "folder-lock", "folder-open",
        "folder",  "folder-solid", "keys",         "library",       "lock-closed", "lock-open",
        "preset",  "resize-grip",  "spinner",      "star",          "tool-arrow",  "tool-pencil",
        "triplet", "wave-pointer", "wave-saw",     "wave-square",   "x",           "zoom-reset"};
    std::set<std::string> seen;
    for (const qva::SharedIconFile& f : qva::sharedIconFiles()) {
        const std::string path = f.path;
        ASSERT_EQ(path.rfind("/resources/qva/icons/", 0), 0u) << path;
        seen.insert(path.substr(21, path.size() - 25));
        qv::ImageBuffer image;
        ASSERT_EQ(qv::rasterizeSvgToBuffer(reinterpret_cast<const uint8_t*>(f.text), f.size, 96, image,
                                           qv::ImageBuffer::packSize(256, 16)),
                  0)
            << path;
        const auto* p = static_cast<const uint8_t*>(image.pixels());
        int ink = 0, coloured = 0;
        for (int i = 0; i < image.width() * image.height(); ++i) {
            if (p[i * 4 + 3] < 64) continue;
            ++ink;
            coloured += p[i * 4] < 240 || p[i * 4 + 1] < 240 || p[i * 4 + 2] < 240;
        }
        EXPECT_GT(ink, 4) << path;
        EXPECT_EQ(coloured, 0) << path << " is white";
    }
    EXPECT_EQ(seen, names);
}

TEST(SharedIcons, TheSheetHasARuleForEveryClass) {
    const std::string text(qva::sharedIconSheet(), qva::sharedIconSheetSize());
    qv::css::StyleSheet sheet;
    EXPECT_TRUE(qv::css::parseStyleSheetText(text.data(), text.size(), sheet, nullptr, nullptr, nullptr, true,
                                             nullptr));
    EXPECT_TRUE(sheet.diagnostics.empty());
    EXPECT_GT(text.size(), 4000u);
    std::vector<std::string> classes = {
        "qva-folder", "qva-folder-lock",  "qva-all",           "qva-star",
        "qva-preset", "qva-preset-lock",  "qva-fav",           "qva-fav-off",
        "qva-blank",  "qva-chevron-left", "qva-chevron-right", "qva-library",
        "qva-keys",   "qva-zoom-reset",   "qva-triplet",       "qva-triplet-lit"};
    for (const char* f : {"spinner", "lock-closed", "lock-open", "caret-down", "tool-pencil", "tool-arrow",
                          "folder-solid", "wave-saw", "wave-square", "wave-pointer", "keys", "chevron-left",
                          "chevron-right", "x", "resize-grip"})
        classes.push_back(std::string("qva-reg-") + f);
    for (const std::string& c : classes)
        EXPECT_FALSE(sheet.rulesWithClass(QVID(std::string_view(c)).value).empty()) << c;
}

} // namespace
} // namespace ostrel_art::testing
