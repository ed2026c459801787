#pragma once
// DebugWindowShortcuts: the developer tools' keyboard hook, one per process.
// Ctrl+Shift+I opens the Debug Info window in the active viewport's root.
// Ctrl+Shift+S switches the render statistics window (UIConfig::
// showRenderStats of the calling thread's UI context). The hook sits at
// the end of each UI context's widget-event hook list; a UI context made
// later (a plug-in's next editor) is attached by the next
// installDebugWindowShortcuts call on its thread.
#include <memory>
#include <vector>

#include "base/slot.h"

namespace qv {

class QVWidget;
class WidgetContext;
struct WidgetEvent;

class DebugWindowShortcuts {
public:
    using HookSlot = jx::Slot<QVWidget*, const WidgetEvent&, bool&>;

    // Connects to the context's widget-event hook unless already connected.
    void attach(WidgetContext& context);
    void onWidgetEvent(QVWidget* target, const WidgetEvent& event, bool& handled);
    // The slots connected to a live context.
    size_t connectedCount() const;

    // The character a key-down stands for: its own, else the letter or
    // digit of the key code, else the code with bit 31 set.
    static uint32_t shortcutCharacter(const WidgetEvent& event);

private:
    // A context's slot leaves its list when the context is destroyed.
    std::vector<std::unique_ptr<HookSlot>> slots_;
};

// Makes the one DebugWindowShortcuts on the first call (destroyed at exit)
// and attaches the calling thread's widget context.
void installDebugWindowShortcuts();
DebugWindowShortcuts* debugWindowShortcuts();

} // namespace qv
