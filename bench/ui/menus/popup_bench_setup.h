#pragma once
// The scene of the menu and combo box benchmarks: the standard and menu
// widget types, the label fonts, a hand-moved clock, and one 1280 x 800
// viewport whose popups stay inside it (no platform windows).
#include "base/message_queue.h"
#include "base/wake_up.h"
#include "bench/ui/widgets/manual_clock.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/menus/menus_library.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/widgets/widgets_library.h"

namespace qv::bench {

struct PopupSetup {
    PopupSetup() : vm(&scoped.context) {
        qv::setCurrentMessageQueue(&queue);
        qv::bindBackend(&clock);
        qv::installStandardWidgetTypes();
        qv::installMenuWidgetTypes();
        fontsOpen = fonts.open();
        scoped.context.viewports = &vm;
        viewport = vm.allocateViewport();
        viewport->width = viewport->frameWidth = 1280;
        viewport->height = viewport->frameHeight = 800;
        viewport->root->setRect({0, 0, 1280, 800});
        vm.setActiveViewport(viewport->id);
        vm.platformWindowOption = false;
    }
    ~PopupSetup() {
        vm.destroyAll();
        scoped.context.viewports = nullptr;
        qv::bindBackend(nullptr);
        qv::setCurrentMessageQueue(nullptr);
    }
    PopupSetup(const PopupSetup&) = delete;
    PopupSetup& operator=(const PopupSetup&) = delete;

    kmo_test::LeastProcessEnv env;
    qv::test::LabelFonts fonts;
    bool fontsOpen = false;
    qv::MessageQueue queue;
    ManualClock clock;
    qv::ScopedWidgetContext scoped;
    qv::ViewportManager vm;
    qv::Viewport* viewport = nullptr;
};

} // namespace qv::bench
