// The drawer's look: the strip's sheet and the manager's sheet loaded into
// the editor's style context as the application loads them, then the
// computed styles of the manager's own widgets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "editor_shell/tests/preset_manager_fixture.h"
#include "presets/style_sheets.h"
#include "ui/core/item_flags.h"
#include "ui/core/item_source_array_list.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/style/computed_style.h"
#include "ui/widgets/menu_cells.h"

namespace qv::test {
namespace {

// Reads a whole sheet byte for byte. A file that cannot be opened yields an empty string rather
// than an error, which is why SetUp asserts that the text is not empty before it loads it.
std::string resourceText(const char* file) {
    std::ifstream in(std::string(KMO_RESOURCE_DIR) + "/ostrel/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The engine's colour word: alpha, blue, green, red from the top byte down.
uint32_t colour(uint32_t rgb, uint32_t alpha = 0xff) {
    // Worked example: 0xd8d4c8 has red d8, green d4 and blue c8; blue moves up to bits 16 to 23,
    // green stays, red drops to the low byte, and the result is 0xffc8d4d8.
    return alpha << 24 | (rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16 & 0xff);
}

class PresetManagerStyle : public PresetManagerTest {
protected:
    void SetUp() override {
        PresetManagerTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so this one has to
        // look for it before it uses the panel.
        if (IsSkipped()) return;
        css::installStyleEngine();
        panel->flags2 |= QVWidget::kOwnStyleContext;
        // A context that goes with the test: one registered with the
        // process environment would outlive the shared sheets' list.
        void* const registrar = StyleContext::registrar;
        StyleContext::registrar = nullptr;
        holder.ensureOwnContext(*panel);
        StyleContext::registrar = registrar;
        for (const char* file : {"strip.css", "preset_manager.css"}) {
            const std::string text = resourceText(file);
            // A fatal failure in SetUp keeps gtest from running the test body, so no test compares
            // styles against a context with a sheet missing.
            ASSERT_FALSE(text.empty()) << file;
            ASSERT_TRUE(qva::loadStyleSheetText(text, holder.context, 200)) << file;
        }
    }
    void TearDown() override {
        // The base goes first, and the panel must still be there when it returns, since detach is
        // handed a reference to it.
        PresetManagerTest::TearDown();
        holder.detach(*panel);
    }
    // The style of the widget's state now.
    const css::ComputedStyle& styleOf(QVWidget* w) {
        // A function that returns a reference cannot use ASSERT_NE, so a missing style is recorded
        // and the static default below lets the test go on; being static, it outlives the call.
        const css::ComputedStyle* s = w->getComputedStyle();
        EXPECT_NE(s, nullptr);
        static const css::ComputedStyle none;
        return s ? *s : none;
    }
    css::StyleContextHolder holder;
};

TEST_F(PresetManagerStyle, TheDrawerAndItsPanesTakeTheirBoxes) {
    build();
    PresetManager& m = *manager();
    panel->resolveStyle();
    const css::ComputedStyle& root = styleOf(&m);
    EXPECT_EQ(root.backgroundColor, colour(0x121210));
    EXPECT_EQ(root.color, colour(0xd8d4c8)) << "the strip's ink";
    EXPECT_EQ(root.borderTopWidth, 1.0f);
    EXPECT_EQ(root.borderTopColor, colour(0x34332e));
    EXPECT_EQ(root.borderBottomWidth, 0.0f) << "the drawer stands on the strip";
    EXPECT_EQ(root.borderTopLeftRadius, 6.0f);
    EXPECT_EQ(root.borderBottomLeftRadius, 0.0f);
    // The casts give the braced list one element type, which a range-for needs to deduce it; the
    // tree's and the list's own pointer types would not match the third element.
    for (QVWidget* pane :
         {static_cast<QVWidget*>(&m.bankTree), static_cast<QVWidget*>(&m.presetList), &m.detailsPane}) {
        const css::ComputedStyle& s = styleOf(pane);
        EXPECT_EQ(s.backgroundColor, colour(0x0b0b0a)) << pane->getClassName();
        EXPECT_EQ(s.paddingLeft, 2.0f);
        EXPECT_EQ(s.borderTopRightRadius, 3.0f);
    }
    const css::ComputedStyle& search = styleOf(&m.searchField);
    EXPECT_EQ(search.backgroundColor, colour(0x0b0b0a));
    EXPECT_EQ(search.paddingTop, 2.0f);
    EXPECT_EQ(search.paddingLeft, 6.0f);
    EXPECT_EQ(search.caretColor, colour(0xffffff));
    EXPECT_EQ(styleOf(&m.statusLabel).color, colour(0x8a877e)) << "the strip's muted ink";
    EXPECT_EQ(styleOf(&m.captionLabel).color, colour(0x8a877e));
}

TEST_F(PresetManagerStyle, ButtonsAndChipsFollowTheirStates) {
    home.savePresetFile("Warm");
    presets_test::writeFile(home.root + "/.library", "[Warm.ostrelpreset]\ntags=Pad\n");
    build();
    PresetManager& m = *manager();
    ASSERT_FALSE(m.chipButtons.empty());
    panel->resolveStyle();
    QVButton* close = m.closeButton;
    // This is a reference and not a copy, so its values are compared before the drawer opens and
    // the styles are resolved again.
    const css::ComputedStyle& rest = styleOf(close);
    EXPECT_EQ(rest.boxSizing, uint32_t(css::kBorderBox));
    // Just the top byte, the alpha, is compared: at zero alpha the colour in the other bytes does
    // not show.
    EXPECT_EQ(rest.backgroundColor & 0xff000000u, 0u) << "transparent";
    EXPECT_EQ(rest.borderLeftColor, colour(0x34332e));
    EXPECT_EQ(rest.borderTopLeftRadius, 3.0f);
    EXPECT_EQ(rest.paddingLeft, 6.0f);
    EXPECT_EQ(rest.paddingTop, 0.0f);
    EXPECT_EQ(rest.minWidth, 0.0f);
    open();
    panel->resolveStyle(); // the opening made the chips anew
    EXPECT_EQ(styleOf(m.chipButtons.front()).borderTopLeftRadius, 11.0f);
    layout();
    hover({close->getRectInRoot().x + 2, close->getRectInRoot().y + 2});
    EXPECT_EQ(styleOf(close).backgroundColor, colour(0x1e1e1b)) << "hovered";
    m.makeTagButton->setStateBits(QVWidget::kStateDisabled, true);
    EXPECT_EQ(styleOf(m.makeTagButton).opacity, 0.55f);
    ASSERT_NE(m.previewButton->getValue(), 0);
    const css::ComputedStyle& on = styleOf(m.previewButton);
    EXPECT_EQ(on.backgroundColor, colour(0x3a3934)) << "checked";
    EXPECT_EQ(on.borderTopColor, colour(0x8a877e));
    EXPECT_EQ(styleOf(m.favouritesOnlyButton).backgroundColor & 0xff000000u, 0u) << "not checked";
    EXPECT_EQ(styleOf(m.bankButtons[0]).borderTopLeftRadius, 3.0f);
}

// The menus' check and arrow cells take their boxes from the strip's
// sheet, checked or not: a cell of no height draws no mark.
TEST_F(PresetManagerStyle, MenuCheckAndArrowCellsHaveTheirBoxes) {
    build();
    const struct {
        const char* name;
        uint32_t flags;
        bool submenu;
        int32_t width, height;
    } cases[] = {
        {"checked", kItemCheckBox | kItemChecked, false, 18, 18},
        {"unchecked", kItemCheckBox, false, 18, 18},
        {"radio", kItemCheckBox | kItemRadio | kItemChecked, false, 18, 18},
        {"arrow", 0, true, 12, 14},
    };
    // The arrow case needs a submenu to point to. It holds no rows, and it is declared before the
    // loop so that it outlives the items.
    MenuItemSource sub;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItem item(jx::ImmutableString("Learn MIDI CC"), QVID("learn"), c.flags);
        if (c.submenu) item.submenu = &sub;
        QVWidget* cell = c.submenu ? makeMenuArrowCell(item, nullptr) : makeMenuCheckCell(item, nullptr);
        // The cell joins the panel's tree so that resolveStyle reaches it with the panel's sheets.
        // It is taken out and deleted at the end of the round, so the next cell is measured
        // without it.
        panel->insertChild(cell, 0, nullptr, 0);
        panel->resolveStyle();
        PreferredSize ps;
        cell->calculateLayoutConstraints(ps, AvailableSize{});
        EXPECT_EQ(ps.prefWidth, c.width);
        EXPECT_EQ(ps.prefHeight, c.height);
        EXPECT_EQ(ps.minHeight, c.height) << "an icon keeps its size";
        cell->removeAndDelete();
    }
}

} // namespace
} // namespace qv::test
