// Menus at the window's scale, built as the program builds them: its style
// sheets from resources/, its monospace rows, and each menu made by the
// context-menu event of a widget inside a zoomed panel (whose scale is not
// the window's). At 1.5 and 2 a menu is as wide as at 1 times the scale,
// off only by the rounding of its scaled lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "menu_fixture.h"
#include "ui/core/item_flags.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"

namespace qv::test {
namespace {

// The sheets the program loads into its root context, in its order.
constexpr const char* kProgramSheets[] = {"strip.css",         "preset_manager.css", "ostrel.css",
                                          "ostrel-render.css", "dialog_frame.css",   "file_dialog.css"};

std::string programSheet(const char* file) {
    std::ifstream in(std::string(KMO_RESOURCE_DIR) + "/ostrel/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The instrument's panel: drawn into the window at a zoom of its own, so
// that its widgets' scale (and the creation scope of the events they get)
// is not the window's.
class ZoomedPanel : public QVWidget {
public:
    float getScale() const override { return scale * kZoom; }
    static constexpr float kZoom = 0.534691f;
};

MenuItem* item(const char* text, uint32_t flags = 0, MenuItemSource* submenu = nullptr) {
    auto* i = new MenuItem(jx::ImmutableString(text), QVID(text), flags);
    i->submenu = submenu;
    return i;
}

// The program's menus: a fader's, also while it learns a controller; the
// preset browser's, with a group's submenu, the loaded preset and the
// library's row under a rule; the strip word's choices; and one with the
// shortcut chips of the framework's editors.
struct ProgramMenu {
    const char* name;
    std::function<void(MenuItemSource& top, MenuItemSource& group)> fill;
};

const ProgramMenu kProgramMenus[] = {
    {"fader",
     [](MenuItemSource& top, MenuItemSource&) {
         top.appendItem(item("Set to Default"));
         top.appendItem(item("Learn MIDI CC"));
     }},
    {"fader-learning",
     [](MenuItemSource& top, MenuItemSource&) {
         top.appendItem(item("Set to Default"));
         top.appendItem(item("Learn MIDI CC", kItemChecked | kItemCheckBox));
         top.appendItem(item("Forget MIDI CC 74"));
     }},
    {"presets",
     [](MenuItemSource& top, MenuItemSource& group) {
         group.appendItem(item("Low Growl", kItemCheckBox | kItemRadio));
         top.appendItem(item("Bass", kItemCheckBox | kItemRadio, &group));
         top.appendItem(item("Init", kItemCheckBox | kItemRadio | kItemChecked));
         top.appendItem(MenuItem::createSeparator());
         top.appendItem(item("Browse...", kItemCheckBox | kItemRadio));
     }},
    {"shortcut-chips",
     [](MenuItemSource& top, MenuItemSource&) {
         // A grid's edit menu: Ctrl+X, Ctrl+Shift+V and Del in chips.
         const std::pair<const char*, uint64_t> rows[] = {
             {"Cut", 92 | uint64_t(kModCtrl) << 32},
             {"Paste Over", 90 | uint64_t(kModCtrl | kModShift) << 32},
             {"Delete", 20}};
         for (const auto& [text, key] : rows) {
             auto* i = new MenuItem;
             i->initWithData(jx::ImmutableString(text), QVID(text), key, 0);
             top.appendItem(i);
         }
     }},
    {"strip-word",
     [](MenuItemSource& top, MenuItemSource&) {
         for (const char* choice : {"1x", "2x", "4x"}) {
             const uint32_t checked = choice[0] == '2' ? uint32_t(kItemChecked) : 0u;
             top.appendItem(item(choice, kItemCheckBox | kItemRadio | checked));
         }
     }},
};

class MenuAtScale : public MenuTest, public testing::WithParamInterface<float> {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        const std::string mono = dejavuPath("DejaVuSansMono.ttf");
        if (mono.empty()) GTEST_SKIP() << "no DejaVu Sans Mono";
        constexpr uint32_t kRegular = 5u | (1u << 5) | (5u << 7);
        fonts.registry.addFont("DejaVu Sans Mono", kRegular, jx::StringView(mono), 0);
        fonts.registry.setDefaultMonospace("DejaVu Sans Mono", 11);
        panel->flags2 |= QVWidget::kOwnStyleContext;
        holder.ensureOwnContext(*panel);
        auto* engine = static_cast<css::EngineStyleContext*>(holder.context);
        for (const char* file : kProgramSheets) {
            const std::string text = programSheet(file);
            ASSERT_FALSE(text.empty()) << file;
            ASSERT_TRUE(css::loadStyleSheetText(engine, text, 200)) << file;
        }
        QVWidget* zoomed = place<ZoomedPanel>(panel, {0, 0, 800, 600});
        fader = place(zoomed, {300, 200, 40, 120});
        // As the panel's parameter binder opens its menu.
        fader->addEventHandler(
            [this](QVWidget* w, const WidgetEvent& e) {
                if (e.type != kEventContextMenu) return false;
                openMenuFor(w, QVID("param"), &items, true, w->convertToRoot({e.x, e.y}));
                return true;
            },
            this);
    }
    void TearDown() override {
        if (fader) fader->removeEventHandlers(this);
        MenuTest::TearDown();
        if (holder.context) holder.detach(*panel);
    }
    // Opens the menu by a right click on the fader at the window's scale s.
    QVMenuWindow* openAt(float s) {
        root()->setScale(s, false);
        settle();
        press(320, 260, 3);
        release(320, 260, 3);
        for (int frame = 0; frame < 3; ++frame) settle();
        return topMenu();
    }
    // The width the menu covers, its border included.
    static int32_t widthOf(QVMenuWindow& m) {
        const jx::EdgeInset around = m.getStyleInsets();
        return m.getRect().width + around.left + around.right;
    }
    void close(QVMenuWindow& m) {
        InstantAnimationScope instant;
        m.close();
        settle();
    }
    // The menu's width when opened at the window's scale s; 0 when none opened.
    int32_t widthAt(float s) {
        QVMenuWindow* m = openAt(s);
        if (!m) return 0;
        EXPECT_EQ(m->getScale(), s) << "drawn at the window's scale";
        const int32_t width = widthOf(*m);
        close(*m);
        return width;
    }
    void fill(const ProgramMenu& menu) {
        items.clearItems();
        group.clearItems();
        menu.fill(items, group);
    }
    css::StyleContextHolder holder;
    MenuItemSource items, group;
    QVWidget* fader = nullptr;
};

// Across a menu, lengths each rounded to the pixel on their own: the
// window's border and padding on both sides, the list's and the row's
// padding on both sides, the gaps between the row's four columns and the
// check and arrow cells. Each is off by at most half a pixel, none at a
// whole scale; the text's measure and the menu's width kept in design
// pixels add a pixel each.
constexpr int kRoundedLengths = 13;

TEST_P(MenuAtScale, IsAsWideAsAtOneTimesTheScale) {
    const float s = GetParam();
    const double slack = (s == std::floor(s) ? 0.0 : 0.5 * kRoundedLengths) + 2.0;
    for (const ProgramMenu& menu : kProgramMenus) {
        SCOPED_TRACE(menu.name);
        fill(menu);
        const int32_t at1 = widthAt(1.0f), now = widthAt(s);
        ASSERT_GT(at1, 0) << "no menu at 1";
        ASSERT_GT(now, 0) << "no menu at " << s;
        EXPECT_NEAR(now, at1 * s, slack) << "at 1: " << at1;
    }
}

// A menu open while the window's scale changes (the desktop's Xft.dpi
// changed, or the window moved to a screen of another scale) ends as wide
// as one opened at the new scale: neither the width fitted at the old
// scale nor a scroll bar shown while its rectangle was still the old one
// stays in it. Opened at 1, the menu goes to the scale and then to the
// other one (up from 1.5 to 2, down from 2 to 1.5).
TEST_P(MenuAtScale, IsAsWideAsOpenedAtTheScaleAfterAScaleChange) {
    const std::vector<float> scales{GetParam(), GetParam() < 2.0f ? 2.0f : 1.5f};
    for (const ProgramMenu& menu : kProgramMenus) {
        SCOPED_TRACE(menu.name);
        fill(menu);
        std::vector<std::pair<float, int32_t>> steps;
        for (float s : scales) steps.emplace_back(s, widthAt(s));
        QVMenuWindow* m = openAt(1.0f);
        ASSERT_NE(m, nullptr) << "no menu at 1";
        WidgetSafePtrT<QVMenuWindow> alive(m);
        for (const auto& [s, opened] : steps) {
            ASSERT_GT(opened, 0) << "no menu at " << s;
            // As the program passes the viewport's new scale to its root.
            root()->setScale(s, false);
            // Frames until the menu is drawn at the scale and its
            // rectangle stays put from one frame to the next.
            jx::Rect was{};
            bool settled = false;
            for (int frame = 0; frame < 50 && alive && !settled; ++frame) {
                settle();
                const jx::Rect now = m->getRect();
                settled = m->getScale() == s && now == was;
                was = now;
            }
            ASSERT_TRUE(alive) << "the menu closed on the change to " << s;
            EXPECT_TRUE(settled) << "the menu kept moving at " << s;
            EXPECT_NEAR(widthOf(*m), opened, 1.0) << "at " << s << ", opened there: " << opened;
        }
        close(*m);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowScales, MenuAtScale, testing::Values(1.5f, 2.0f));

} // namespace
} // namespace qv::test
