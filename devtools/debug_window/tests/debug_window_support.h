#pragma once
// The Debug Info window's tests share this: the standard widgets' fixture
// with the list, menu and text widgets registered, the CSS engine, the
// developer tools' key hook and a style and layout pass over the root.
#include <gtest/gtest.h>

#include "devtools/debug_window/debug_window.h"
#include "devtools/debug_window/debug_window_shortcuts.h"
#include "devtools/inspector/box_model_view.h"
#include "devtools/pages/texture_view.h"
#include "ui/css/style_engine.h"
#include "ui/editors/editors_library.h"
#include "ui/lists/lists_library.h"
#include "ui/menus/menus_library.h"
#include "ui/text/label.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {

constexpr int32_t kKeyI = 69 + ('i' - 'a');

inline WidgetEvent keyDownI(int32_t modifiers, bool repeat = false) {
    WidgetEvent e(kEventKeyDown);
    e.key = kKeyI;
    e.modifiers = modifiers;
    e.repeat = repeat ? 1 : 0;
    return e;
}

class DebugWindowTest : public StandardWidgetsTest {
protected:
    DebugWindowTest() {
        css::installStyleEngine();
        registerTextWidgetClasses(processWidgetFactories());
        registerListWidgets(processWidgetFactories());
        registerMenuWidgets(processWidgetFactories());
        registerValueEditorWidgets(processWidgetFactories());
        registerDeveloperToolWidgets(processWidgetFactories());
        registerTextureWidgets(processWidgetFactories());
        fontsOpen = fonts.open();
        installDebugWindowShortcuts();
    }
    ~DebugWindowTest() override {
        for (QVWidget* w = root()->lastChild(); w;) {
            QVWidget* previous = w->previousSibling();
            if (jx::typedObjectCast<QVDebugWindow>(w)) delete w;
            w = previous;
        }
    }
    // Offers the event to the hooks as QVWidget::invokeEvent does; answers
    // the handled flag.
    bool offer(const WidgetEvent& e, bool handled = false) {
        ctx().eventHook.emit(nullptr, e, handled);
        return handled;
    }
    static int debugWindowsIn(QVWidget* parent) {
        int n = 0;
        for (QVWidget* w = parent->firstChild(); w; w = w->nextSibling())
            n += jx::typedObjectCast<QVDebugWindow>(w) ? 1 : 0;
        return n;
    }
    QVDebugWindow* lastDebugWindow() {
        for (QVWidget* w = root()->lastChild(); w; w = w->previousSibling())
            if (auto* d = jx::typedObjectCast<QVDebugWindow>(w)) return d;
        return nullptr;
    }
    QVDebugWindow* openWindow() {
        EXPECT_TRUE(offer(keyDownI(3)));
        return lastDebugWindow();
    }
    // The style pass and a layout pass over the root.
    void stylePass() {
        for (int i = 0; i < 2; ++i) {
            root()->updateStylesNow();
            root()->invalidateLayout(3, true);
            root()->layoutWindowTree();
        }
    }
    LabelFonts fonts;
    bool fontsOpen = false;
};

} // namespace qv::test
