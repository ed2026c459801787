#include "devtools/debug_window/debug_window_shortcuts.h"

#include <cstdlib>
#include <mutex>

#include "devtools/debug_window/debug_window.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

constexpr int32_t kModCtrlShift = 3;
constexpr int32_t kKeyA = 69, kKeyZ = 94, kKey0 = 59, kKey9 = 68;

std::once_flag gOnce;
DebugWindowShortcuts* gShortcuts = nullptr;

void destroyShortcuts() {
    delete gShortcuts;
    gShortcuts = nullptr;
}

} // namespace

uint32_t DebugWindowShortcuts::shortcutCharacter(const WidgetEvent& event) {
    if (event.character != 0) return uint32_t(event.character);
    if (event.key >= kKeyA && event.key <= kKeyZ) return uint32_t(event.key + 28);
    if (event.key >= kKey0 && event.key <= kKey9) return uint32_t(event.key - 11);
    return uint32_t(event.key) | 0x80000000u;
}

void DebugWindowShortcuts::attach(WidgetContext& context) {
    HookSlot* spare = nullptr;
    for (auto& slot : slots_) {
        if (slot->list() == &context.eventHook) return;
        if (!slot->isConnected()) spare = slot.get();
    }
    if (!spare) {
        slots_.push_back(std::make_unique<HookSlot>());
        spare = slots_.back().get();
        spare->setCallback(this, &DebugWindowShortcuts::onWidgetEvent);
    }
    context.eventHook.connect(*spare);
}

size_t DebugWindowShortcuts::connectedCount() const {
    size_t n = 0;
    for (const auto& slot : slots_) n += slot->isConnected() ? 1 : 0;
    return n;
}

void DebugWindowShortcuts::onWidgetEvent(QVWidget* /*target*/, const WidgetEvent& event, bool& handled) {
    if (event.type != kEventKeyDown || event.repeat || handled) return;
    if ((event.modifiers & 15) != kModCtrlShift) return;
    const uint32_t character = shortcutCharacter(event);
    WidgetContext* context = WidgetContext::current();
    if (character == 'i') {
        QVWidget* root = context && context->viewports ? context->viewports->getActiveRoot() : nullptr;
        openDebugWindowIn(root);
    } else if (character == 's') {
        if (context) context->config.showRenderStats = context->config.showRenderStats ? 0 : 1;
    } else {
        return;
    }
    handled = true;
}

void installDebugWindowShortcuts() {
    std::call_once(gOnce, [] {
        gShortcuts = new DebugWindowShortcuts();
        std::atexit(destroyShortcuts);
    });
    if (WidgetContext* context = WidgetContext::current()) gShortcuts->attach(*context);
}

DebugWindowShortcuts* debugWindowShortcuts() {
    return gShortcuts;
}

} // namespace qv
