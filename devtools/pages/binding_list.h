#pragma once
// Two-way binding of plain variables to editor widgets.
//
// bindWidget pushes a variable's value into an editor once and writes the
// editor's value back whenever the editor reports a change (a Changed
// event aimed at it). A BindingList keeps the bindings of one page: editors
// that share a variable refresh each other, observers may watch every
// write, and an entry goes away with its widget. Removing an entry (unbind,
// clear, the list's end) also removes the change handler from its widget,
// so no handler outlives the list it reports to. A binding made without a
// list leaves its handler on the widget; its owner removes it with
// QVWidget::removeEventHandlers(&variable) before the variable goes.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/easing.h"
#include "base/function.h"
#include "ui/core/widget.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_listener.h"

namespace qv {

class BindingList {
public:
    using Refresh = jx::Function<void()>;
    using Callback = jx::Function<void(QVWidget*)>;

    // One bound widget and variable, linked into the widget's listener list.
    class ListEntry : public WidgetListener {
    public:
        ListEntry(BindingList* owner, QVWidget* widget, const void* value, Refresh refresh);
        ~ListEntry() override;

        void onWidgetDelete(QVWidget* widget) override;

        BindingList* owner = nullptr;
        QVWidget* widget = nullptr;
        const void* value = nullptr;
        Refresh refresh;
    };

    // A change hook; id -1 marks a removed observer.
    struct Observer {
        Callback before;
        Callback after;
        int64_t id = -1;
    };

    BindingList() = default;
    ~BindingList() { clear(); }
    BindingList(const BindingList&) = delete;
    BindingList& operator=(const BindingList&) = delete;

    // A new entry for the widget and variable, in the first free slot.
    void add(QVWidget* widget, const void* value, Refresh refresh);
    // Removes every entry bound to the widget, with its change handler.
    void unbindWidget(QVWidget* widget);
    // The passes around a write-back of `value` edited in `widget`.
    void notifyBefore(QVWidget* widget, const void* value);
    void notifyAfter(QVWidget* widget, const void* value);
    // Removes every entry (with its handler) and every observer.
    void clear();

    // Registers change hooks; the answer is the observer's id.
    int64_t addObserver(Callback before, Callback after);
    void removeObserver(int64_t id);

    // Slots including free ones, the free ones, and one slot's entry (null when free).
    size_t slotCount() const { return entries_.size(); }
    int32_t freeSlotCount() const { return freeSlots_; }
    const ListEntry* entryAt(size_t slot) const { return entries_[slot].get(); }
    // The live entries bound to the widget.
    int32_t entryCountFor(const QVWidget* widget) const;

private:
    friend class ListEntry;
    // Drops slot `slot`; `removeHandler` also takes the change handler off
    // the widget (not wanted while the widget itself is being deleted).
    void dropSlot(size_t slot, bool removeHandler);
    void dropEntriesOf(QVWidget* widget, bool removeHandler);

    std::vector<std::unique_ptr<ListEntry>> entries_;
    int32_t freeSlots_ = 0;
    std::vector<Observer> observers_;
    int64_t nextObserverId_ = 0;
    bool busy_ = false;
};

namespace binding_internal {

// How a value travels between a variable and an editor's generic value slots.
template <class T> struct ValueRules;
template <> struct ValueRules<unsigned short> {
    static void push(QVWidget* w, unsigned short v) { w->setValue(static_cast<int32_t>(v)); }
    static unsigned short read(const QVWidget* w) {
        return static_cast<unsigned short>(w->getValue() & 0xFFFF);
    }
};
template <> struct ValueRules<int32_t> {
    static void push(QVWidget* w, int32_t v) { w->setValue(v); }
    static int32_t read(const QVWidget* w) { return w->getValue(); }
};
template <> struct ValueRules<double> {
    static void push(QVWidget* w, double v) { w->setValueDouble(v); }
    static double read(const QVWidget* w) { return w->getValueDouble(); }
};
template <> struct ValueRules<jx::Easing> {
    static void push(QVWidget* w, jx::Easing v) { w->setValue(static_cast<int32_t>(v)); }
    static jx::Easing read(const QVWidget* w) { return static_cast<jx::Easing>(w->getValue()); }
};
template <> struct ValueRules<bool> {
    static void push(QVWidget* w, bool v) { w->setValue(v ? 1 : 0); }
    static bool read(const QVWidget* w) { return w->getValue() != 0; }
};

// The write-back shared by every value type; `store` copies the editor's value.
bool runChange(QVWidget* widget, const WidgetEvent& event, const void* value, BindingList* list,
               const BindingList::Callback& callback, const jx::Function<void()>& store);
void installBinding(QVWidget* widget, const void* value, BindingList* list, BindingList::Callback callback,
                    BindingList::Refresh refresh, jx::Function<void()> store);

} // namespace binding_internal

// Binds `widget` to `variable` through `list` (may be null); `changed`
// (may be empty) runs after each write-back with the edited widget.
template <class T, class W>
void bindWidget(W* widget, T& variable, BindingList::Callback changed, BindingList* list) {
    static_assert(std::is_base_of_v<QVWidget, W>, "editors are widgets");
    using Rules = binding_internal::ValueRules<T>;
    QVWidget* w = widget;
    T* v = &variable;
    binding_internal::installBinding(
        w, v, list, std::move(changed), [w, v]() { Rules::push(w, *v); }, [w, v]() { *v = Rules::read(w); });
}

// The same, repainting the edited widget after each write-back.
template <class T, class W> void bindWidget(W* widget, T& variable, BindingList* list) {
    bindWidget(widget, variable, BindingList::Callback([](QVWidget* w) { w->invalidate(); }), list);
}

} // namespace qv
