// The developer tools' keyboard hook: Ctrl+Shift+S switches the render
// statistics setting of the calling thread's context, in every UI context
// that installDebugWindowShortcuts attached.
#include <gtest/gtest.h>

#include <memory>

#include "devtools/debug_window/debug_window_shortcuts.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv::test {
namespace {

constexpr int32_t kKeyS = 69 + ('s' - 'a');

WidgetEvent keyDown(int32_t key, int32_t modifiers, int32_t character = 0, bool repeat = false) {
    WidgetEvent e(kEventKeyDown);
    e.key = key;
    e.modifiers = modifiers;
    e.character = character;
    e.repeat = repeat ? 1 : 0;
    return e;
}

// The event through the context's hook list, as QVWidget::invokeEvent offers it.
bool offer(WidgetContext& context, const WidgetEvent& e, bool handled = false) {
    context.eventHook.emit(nullptr, e, handled);
    return handled;
}

TEST(DebugWindowShortcuts, CtrlShiftSFlipsTheSettingAndIsConsumed) {
    ScopedWidgetContext scope;
    installDebugWindowShortcuts();
    WidgetContext& c = scope.context;
    c.config.showRenderStats = 0;
    EXPECT_TRUE(offer(c, keyDown(kKeyS, 3)));
    EXPECT_EQ(c.config.showRenderStats, 1);
    EXPECT_TRUE(offer(c, keyDown(kKeyS, 3, 's')));
    EXPECT_EQ(c.config.showRenderStats, 0);
}

TEST(DebugWindowShortcuts, OtherKeysStayUnconsumed) {
    ScopedWidgetContext scope;
    installDebugWindowShortcuts();
    WidgetContext& c = scope.context;
    struct Case {
        const char* name;
        WidgetEvent event;
        bool handledBefore;
    };
    const Case cases[] = {
        {"Ctrl+Shift+Alt+S", keyDown(kKeyS, 7), false},
        {"Ctrl+S", keyDown(kKeyS, 1), false},
        {"Shift+S", keyDown(kKeyS, 2), false},
        {"Ctrl+Shift+Win+S", keyDown(kKeyS, 11), false},
        {"auto-repeat", keyDown(kKeyS, 3, 0, true), false},
        {"upper-case character", keyDown(kKeyS, 3, 'S'), false},
        {"key-up",
         [] {
             WidgetEvent e = keyDown(kKeyS, 3);
             e.type = kEventKeyDown + 1;
             return e;
         }(),
         false},
    };
    for (const Case& k : cases) {
        c.config.showRenderStats = 0;
        EXPECT_FALSE(offer(c, k.event, k.handledBefore)) << k.name;
        EXPECT_EQ(c.config.showRenderStats, 0) << k.name;
    }
    // Handled by an earlier hook: stays handled, nothing flips.
    EXPECT_TRUE(offer(c, keyDown(kKeyS, 3), true));
    EXPECT_EQ(c.config.showRenderStats, 0);
}

TEST(DebugWindowShortcuts, KeyCodesGiveLettersAndDigits) {
    EXPECT_EQ(DebugWindowShortcuts::shortcutCharacter(keyDown(69, 0)), uint32_t('a'));
    EXPECT_EQ(DebugWindowShortcuts::shortcutCharacter(keyDown(94, 0)), uint32_t('z'));
    EXPECT_EQ(DebugWindowShortcuts::shortcutCharacter(keyDown(59, 0)), uint32_t('0'));
    EXPECT_EQ(DebugWindowShortcuts::shortcutCharacter(keyDown(68, 0)), uint32_t('9'));
    EXPECT_EQ(DebugWindowShortcuts::shortcutCharacter(keyDown(95, 0)), 95u | 0x80000000u);
    EXPECT_EQ(DebugWindowShortcuts::shortcutCharacter(keyDown(69, 0, 'S')), uint32_t('S'));
}

TEST(DebugWindowShortcuts, OneObjectOneHookPerContextAndANewContextWorks) {
    {
        ScopedWidgetContext first;
        installDebugWindowShortcuts();
        DebugWindowShortcuts* made = debugWindowShortcuts();
        installDebugWindowShortcuts();
        EXPECT_EQ(debugWindowShortcuts(), made);
        first.context.config.showRenderStats = 0;
        EXPECT_TRUE(offer(first.context, keyDown(kKeyS, 3)));
        EXPECT_EQ(first.context.config.showRenderStats, 1) << "one hook: flipped once";
    }
    const size_t before = debugWindowShortcuts()->connectedCount();
    auto second = std::make_unique<ScopedWidgetContext>();
    installDebugWindowShortcuts();
    EXPECT_EQ(debugWindowShortcuts()->connectedCount(), before + 1);
    EXPECT_TRUE(offer(second->context, keyDown(kKeyS, 3)));
    EXPECT_EQ(second->context.config.showRenderStats, 1);
    second.reset();
    EXPECT_EQ(debugWindowShortcuts()->connectedCount(), before);
}

} // namespace
} // namespace qv::test
