// The deliverables' resource container: the instrument's files are there and
// the embedded font is the family the style sheets and tables name.
#include <gtest/gtest.h>

#include <memory>

#include "app/static_registration.h"
#include "base/font_registry.h"
#include "base/virtual_file_system.h"

namespace ostrel_art::testing {
namespace {

TEST(InstrumentResources, TheContainerHoldsEveryFile) {
    jx::virtualFileSystem().mountDefaults();
    for (const char* name :
         {"ostrel-render.svg", "plate.png", "controls.png", "strip.css", "preset_manager.css", "ostrel.css",
          "ostrel-render.css", "dialog_frame.css", "audio_settings.css", "file_dialog.css",
          "dejavu-sans-mono.ttf", "dejavu-sans-mono-bold.ttf"}) {
        const std::string path = std::string("/resources/ostrel/") + name;
        std::unique_ptr<jx::FileSystemFileI> file(jx::virtualFileSystem().openRead(jx::StringView(path)));
        ASSERT_TRUE(file) << path;
        EXPECT_GT(file->data().size, 100) << path;
    }
}

// The family name (name id 1, Windows Unicode English) of a TrueType file.
std::string familyOf(const uint8_t* font, size_t size) {
    auto u16 = [&](size_t at) { return at + 2 <= size ? unsigned(font[at] << 8 | font[at + 1]) : 0u; };
    auto u32 = [&](size_t at) { return at + 4 <= size ? uint32_t(u16(at)) << 16 | u16(at + 2) : 0u; };
    const unsigned tables = u16(4);
    for (unsigned t = 0; t < tables; ++t) {
        const size_t rec = 12 + t * 16;
        if (u32(rec) != 0x6e616d65u) continue; // "name"
        const size_t name = u32(rec + 8), count = u16(name + 2), strings = name + u16(name + 4);
        for (size_t i = 0; i < count; ++i) {
            const size_t r = name + 6 + i * 12;
            if (u16(r) != 3 || u16(r + 2) != 1 || u16(r + 4) != 0x409 || u16(r + 6) != 1) continue;
            std::string out;
            for (size_t k = 0; k + 1 < u16(r + 8); k += 2) out += char(u16(strings + u16(r + 10) + k));
            return out;
        }
    }
    return {};
}

TEST(InstrumentResources, TheFontIsDejaVuSansMono) {
    jx::virtualFileSystem().mountDefaults();
    std::unique_ptr<jx::FileSystemFileI> file(
        jx::virtualFileSystem().openRead("/resources/ostrel/dejavu-sans-mono.ttf"));
    ASSERT_TRUE(file);
    EXPECT_EQ(familyOf(file->data().data, size_t(file->data().size)), "DejaVu Sans Mono");
    std::unique_ptr<jx::FileSystemFileI> bold(
        jx::virtualFileSystem().openRead("/resources/ostrel/dejavu-sans-mono-bold.ttf"));
    ASSERT_TRUE(bold);
    EXPECT_EQ(familyOf(bold->data().data, size_t(bold->data().size)), "DejaVu Sans Mono");
    EXPECT_STREQ(qv::kEmbeddedFontFamily, "DejaVu Sans Mono");
    qv::FontRegistry registry;
    registry.addFont(jx::StringView(qv::kEmbeddedFontFamily), 0, "/resources/ostrel/dejavu-sans-mono.ttf", 0);
    const uint16_t id = registry.familyIdOf("DejaVu Sans Mono");
    EXPECT_NE(id, qv::FontRegistry::kUnknown);
    EXPECT_EQ(registry.familyNameOf(id).sv(), "DejaVu Sans Mono");
}

} // namespace
} // namespace ostrel_art::testing
