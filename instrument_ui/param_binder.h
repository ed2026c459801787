#pragma once
// ParamBinder: the editor's side of the parameter road. It ties widgets to
// plug-in parameters (one Slot listener per bound widget), turns the user's
// gestures into begin, set and end edits on the runtime, copies the
// runtime's values back into the widgets every frame, tells the editor what
// changed and owns the parameter context menu (set to default, MIDI learn,
// forget the controller, plus the editor's own items), shown by itself or
// handed to the host through the runtime's mailboxes. UI thread only.
//
// Widget values are plain parameter values. The root and every bound widget
// are watched: a widget that dies leaves its slot inert, and a root that
// died before detach is never touched again.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/slot.h"
#include "instrument_ui/editor.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_listener.h"

namespace qv {

class QVWidget;
struct WidgetEvent;

class ParamBinder {
public:
    static constexpr uint32_t kCommandSetDefault = 0xFFFF0001;
    static constexpr uint32_t kCommandLearn = 0xFFFF0002;
    static constexpr uint32_t kCommandForget = 0xFFFF0003;
    // Codes below this belong to the editor's own items.
    static constexpr uint32_t kFirstStandardCode = 0xFFFF0000;
    // The learn item where no MIDI input is open.
    static constexpr const char* kLearnWithoutInput = "Learn MIDI CC (no MIDI input: cannot complete)";

    using IdleHook = void (*)(void* context, qva::Editor* editor);

    class Slot : public WidgetListener {
    public:
        Slot(ParamBinder* binder, QVWidget* widget, uint32_t index, float value);
        ~Slot() override;

        void onWidgetDelete(QVWidget* widget) override;
        bool onWidgetInvokeEvent(QVWidget* widget, const WidgetEvent& event) override;

        // Every event delivered while a gesture is open: a release aimed at
        // a part inside the widget, which that part may handle itself.
        void onAnyEvent(QVWidget* target, const WidgetEvent& event, bool& handled);
        // Ends an open gesture, stops listening and forgets the widget.
        void release();

        ParamBinder* binder;
        QVWidget* widget;
        uint32_t index;
        float lastValue;
        bool gestureOpen = false;

    private:
        void onChanged();
        void openGesture();
        void closeGesture();

        jx::Slot<QVWidget*, const WidgetEvent&, bool&> releaseWatch_;
    };

    ParamBinder();
    ~ParamBinder();
    ParamBinder(const ParamBinder&) = delete;
    ParamBinder& operator=(const ParamBinder&) = delete;

    void attachRuntime(qva::PluginRuntime* runtime);
    void setEditor(qva::Editor* editor) { editor_ = editor; }
    void bind(QVWidget* widget, uint32_t index);
    void setRoot(QVWidget* root);
    void poll(qva::Editor* editor);
    void onIdle(qva::Editor* editor);
    void detach();

    int32_t buildMenuItems(uint32_t index, qva::EditorMenuItemRecord* items);
    void openParamMenu(Slot& slot, const WidgetEvent& event);
    void handleMenuCommand(uint32_t index, uint32_t code);

    void setStandardItems(bool on) { standardItems_ = on; }
    bool standardItems() const { return standardItems_; }
    void setIdleHook(IdleHook hook, void* context) {
        idleHook_ = hook;
        idleContext_ = context;
    }

    qva::PluginRuntime* runtime() const { return runtime_; }
    qva::Editor* editor() const { return editor_; }
    QVWidget* root() const { return root_.get(); }
    const std::vector<std::unique_ptr<Slot>>& slots() const { return slots_; }
    // The last plain value seen for a parameter (0 outside the list).
    float cachedValue(uint32_t index) const;
    MenuItemSource& menuItems() { return menuItems_; }
    uint32_t menuParameter() const { return menuParameter_; }
    bool applying() const { return applying_; }

private:
    bool onContentEvent(const WidgetEvent& event);
    // The bound slot of a widget, or null.
    Slot* slotOf(const QVWidget* widget) const;
    void configure(QVWidget* widget, uint32_t index, Slot& slot);
    // Fills the menu source from records and opens it at a point of the root.
    void openOwnMenu(const qva::EditorMenuItemRecord* items, uint32_t count, WidgetPoint point);
    // The UI scale of the tree above the root, 1 when not positive.
    float treeScale() const;
    void setWidgetValue(QVWidget* widget, double value);

    qva::PluginRuntime* runtime_ = nullptr;
    qva::Editor* editor_ = nullptr;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::unique_ptr<float[]> cache_;
    uint32_t cacheCount_ = 0;
    bool applying_ = false;
    IdleHook idleHook_ = nullptr;
    void* idleContext_ = nullptr;
    WidgetSafePtrT<QVWidget> root_;
    MenuItemSource menuItems_;
    uint32_t menuParameter_ = 0;
    bool standardItems_ = false;
};

// Binds every ParamKnob, ParamCheckBox and ParamComboBox below the widget
// (not the widget itself) by its "param" id.
void bindParameterWidgets(QVWidget* widget, const qva::EditorContext& context);

} // namespace qv
