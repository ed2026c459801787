// The four instrument style sheets: each parses with no message and no
// dropped rule, and the values the panel relies on are what they say.
#include <gtest/gtest.h>

#include <memory>

#include "base/text_id.h"
#include "tools/ostrel_art/tests/art_test_support.h"
#include "ui/css/css_parser.h"
#include "ui/css/css_tables.h"

namespace ostrel_art::testing {
namespace {

using qv::css::Declaration;
using qv::css::StyleSheet;
using qv::css::StyleValue;

struct Parsed {
    std::string text;
    StyleSheet sheet;
    bool ok = false;
    std::string messages;
};

std::unique_ptr<Parsed> parseSheet(const std::string& file) {
    auto p = std::make_unique<Parsed>();
    p->text = readText(std::string(KMO_RESOURCE_DIR) + "/" + file);
    p->ok = qv::css::parseStyleSheetText(p->text.data(), p->text.size(), p->sheet, nullptr, nullptr, nullptr,
                                         true, nullptr);
    for (const auto& d : p->sheet.diagnostics) p->messages += std::string(d.message.sv()) + "; ";
    return p;
}

// Selectors written in the text: the comma-separated parts of every rule's
// prelude, comments left out.
size_t selectorsWritten(std::string text) {
    for (size_t a; (a = text.find("/*")) != std::string::npos;) text.erase(a, text.find("*/", a) + 2 - a);
    size_t count = 0, at = 0;
    for (size_t open; (open = text.find('{', at)) != std::string::npos; at = text.find('}', open) + 1) {
        count += 1;
        for (size_t i = at; i < open; ++i) count += text[i] == ',';
    }
    return count;
}

TEST(InstrumentStyleSheets, ParseCleanlyWithNoRuleDropped) {
    for (const char* file : {"ostrel/strip.css", "ostrel/preset_manager.css", "ostrel/ostrel.css",
                             "ostrel/ostrel-render.css", "ostrel/dialog_frame.css",
                             "ostrel/audio_settings.css", "ostrel/file_dialog.css", "qva/icons.css"}) {
        const auto p = parseSheet(file);
        ASSERT_FALSE(p->text.empty()) << file;
        EXPECT_TRUE(p->ok) << file << ": " << p->messages;
        EXPECT_TRUE(p->sheet.diagnostics.empty()) << file << ": " << p->messages;
        EXPECT_FALSE(p->sheet.droppedAnything()) << file;
        EXPECT_EQ(p->sheet.rules.size(), selectorsWritten(p->text)) << file;
        for (const auto& s : p->sheet.selectors) EXPECT_EQ(s.unsupported, 0) << file;
    }
}

uint32_t packed(uint32_t rgb) {
    return 0xff000000u | (rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16 & 0xff);
}

StyleValue variable(Parsed& p, const char* name) {
    const auto* e = p.sheet.customProperties.find(QVID(name).value);
    return e ? e->value : StyleValue{};
}

// The declarations of the rules whose subject carries the type or class.
std::vector<Declaration> declarationsOf(const Parsed& p, std::span<const qv::css::RuleKeyEntry> entries) {
    std::vector<Declaration> out;
    for (const auto& e : entries) {
        const auto& r = p.sheet.rules[e.rule];
        out.insert(out.end(), p.sheet.declarations.begin() + r.firstDeclaration,
                   p.sheet.declarations.begin() + r.firstDeclaration + r.declarationCount);
    }
    return out;
}

const Declaration* find(const std::vector<Declaration>& list, const char* property) {
    for (const Declaration& d : list)
        if (qv::css::propertyName(d.property) == property) return &d;
    return nullptr;
}

TEST(InstrumentStyleSheets, StripPaletteAndManagerGround) {
    const auto strip = parseSheet("ostrel/strip.css");
    const StyleValue ink = variable(*strip, "--strip-ink");
    EXPECT_EQ(ink.type, qv::css::kValueColor);
    EXPECT_EQ(ink.payload, packed(0xd8d4c8));
    const auto pm = parseSheet("ostrel/preset_manager.css");
    EXPECT_EQ(variable(*pm, "--pm-bg").payload, packed(0x121210));
    const auto root = declarationsOf(*pm, pm->sheet.rulesWithClass(QVID("pm-root").value));
    const Declaration* bg = find(root, "background-color");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->value.type, qv::css::kValueVarRef);
    EXPECT_EQ(bg->value.payload, QVID("--pm-bg").value);
}

TEST(InstrumentStyleSheets, TooltipsAndThePlate) {
    const auto sheet = parseSheet("ostrel/ostrel.css");
    const auto tip = declarationsOf(*sheet, sheet->sheet.rulesWithType(QVID("QVTooltip").value));
    const Declaration* bg = find(tip, "background-color");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->value.payload, packed(0x0b0c0e));
    for (const char* side : {"top", "right", "bottom", "left"}) {
        const std::string b = std::string("border-") + side;
        const Declaration* colour = find(tip, (b + "-color").c_str());
        const Declaration* width = find(tip, (b + "-width").c_str());
        ASSERT_TRUE(colour && width) << side;
        EXPECT_EQ(colour->value.payload, packed(0x5b6674)) << side;
        EXPECT_EQ(width->value.numeric(), 1.0f) << side;
        EXPECT_EQ(width->value.unit, qv::css::kUnitPx);
        EXPECT_NE(find(tip, (b + "-style").c_str()), nullptr) << side;
    }
    for (const char* corner : {"top-left", "top-right", "bottom-right", "bottom-left"}) {
        const Declaration* r = find(tip, (std::string("border-") + corner + "-radius").c_str());
        ASSERT_NE(r, nullptr) << corner;
        EXPECT_EQ(r->value.numeric(), 4.0f) << corner;
    }
    const auto render = parseSheet("ostrel/ostrel-render.css");
    const auto plate = declarationsOf(*render, render->sheet.rulesWithClass(QVID("ost-plate").value));
    const Declaration* w = find(plate, "background-size");
    const Declaration* h = find(plate, "-qv-background-size-y");
    ASSERT_TRUE(w && h);
    EXPECT_EQ(w->value.numeric(), 2652.0f);
    EXPECT_EQ(h->value.numeric(), 804.0f) << "the plate is as high as the drawing";
    const auto controls = declarationsOf(*render, render->sheet.rulesWithClass(QVID("ost-controls").value));
    ASSERT_TRUE(find(controls, "background-size") && find(controls, "-qv-background-size-y"));
    EXPECT_EQ(find(controls, "background-size")->value.numeric(), 320.0f);
    EXPECT_EQ(find(controls, "-qv-background-size-y")->value.numeric(), 6926.0f);
}

} // namespace
} // namespace ostrel_art::testing
