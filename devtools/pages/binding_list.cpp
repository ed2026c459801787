/*
 * Keeps editor widgets and plain variables in step. installBinding pushes the variable into the
 * editor and adds a change handler; each change then goes through runChange, which stores the
 * value between the list's notifyBefore and notifyAfter passes. Other editors of the same variable
 * are refreshed in the second pass. Slots and observers are emptied in place, not erased, so the
 * index loops stay valid when a callback adds or removes some.
 */
#include "devtools/pages/binding_list.h"

namespace qv {

BindingList::ListEntry::ListEntry(BindingList* o, QVWidget* w, const void* v, Refresh r)
    : owner(o), widget(w), value(v), refresh(std::move(r)) {
    // If the widget refuses the listener, the entry stays without a widget and the refresh pass
    // skips it.
    if (widget && !widget->addListener(this)) widget = nullptr;
}

BindingList::ListEntry::~ListEntry() {
    if (widget && isLinked()) widget->removeListener(this);
}

void BindingList::ListEntry::onWidgetDelete(QVWidget* deleted) {
    // The widget's handlers go with it; only the entries are dropped. This
    // entry is among them, so nothing of it is touched afterwards.
    owner->dropEntriesOf(deleted, false);
}

void BindingList::add(QVWidget* widget, const void* value, Refresh refresh) {
    auto entry = std::make_unique<ListEntry>(this, widget, value, std::move(refresh));
    if (freeSlots_ > 0) {
        for (auto& slot : entries_)
            if (!slot) {
                slot = std::move(entry);
                --freeSlots_;
                return;
            }
    }
    entries_.push_back(std::move(entry));
}

// The entry is moved out first, so its slot already counts as free while the widget is being
// changed. It is destroyed on return, which is why onWidgetDelete must not touch its own entry
// afterwards.
void BindingList::dropSlot(size_t slot, bool removeHandler) {
    std::unique_ptr<ListEntry> entry = std::move(entries_[slot]);
    ++freeSlots_;
    QVWidget* widget = entry->widget;
    if (!widget) return;
    widget->removeListener(entry.get());
    entry->widget = nullptr;
    if (removeHandler) widget->removeEventHandlers(entry->value);
}

void BindingList::dropEntriesOf(QVWidget* widget, bool removeHandler) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] && entries_[i]->widget == widget) dropSlot(i, removeHandler);
}

void BindingList::unbindWidget(QVWidget* widget) {
    // Null is kept out because it would match entries that have no widget.
    if (widget) dropEntriesOf(widget, true);
}

void BindingList::notifyBefore(QVWidget* widget, const void*) {
    // An edit made from inside a callback is still stored by runChange, but starts no passes of
    // its own.
    if (busy_) return;
    busy_ = true;
    for (size_t i = 0; i < observers_.size(); ++i)
        if (observers_[i].id != -1 && observers_[i].before) {
            Callback call = observers_[i].before;
            call(widget);
        }
    busy_ = false;
}

void BindingList::notifyAfter(QVWidget* widget, const void* value) {
    if (busy_) return;
    busy_ = true;
    for (size_t i = 0; i < entries_.size(); ++i) {
        ListEntry* e = entries_[i].get();
        // Variables are matched by address: with two editors on one bool, a change in the first
        // refreshes only the second.
        if (e && e->widget && e->widget != widget && e->value == value && e->refresh) {
            // The copy keeps the function alive if the call drops this very entry.
            Refresh call = e->refresh;
            call();
        }
    }
    for (size_t i = 0; i < observers_.size(); ++i)
        if (observers_[i].id != -1 && observers_[i].after) {
            Callback call = observers_[i].after;
            call(widget);
        }
    busy_ = false;
}

void BindingList::clear() {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]) dropSlot(i, true);
    entries_.clear();
    freeSlots_ = 0;
    observers_.clear();
}

int64_t BindingList::addObserver(Callback before, Callback after) {
    observers_.push_back({std::move(before), std::move(after), nextObserverId_});
    return nextObserverId_++;
}

void BindingList::removeObserver(int64_t id) {
    // Ids are not reused, so an old id cannot remove a later observer.
    for (Observer& o : observers_)
        if (o.id == id && id != -1) {
            o.id = -1;
            o.before = nullptr;
            o.after = nullptr;
        }
}

int32_t BindingList::entryCountFor(const QVWidget* widget) const {
    int32_t n = 0;
    for (const auto& e : entries_)
        if (e && e->widget == widget) ++n;
    return n;
}

namespace binding_internal {

bool runChange(QVWidget* widget, const WidgetEvent& event, const void* value, BindingList* list,
               const BindingList::Callback& callback, const jx::Function<void()>& store) {
    // Changed events aimed at another widget, such as a child, are left alone.
    if (event.type != kEventChanged || event.target != widget) return false;
    if (list) list->notifyBefore(widget, value);
    store();
    if (callback) callback(widget);
    if (widget->parent) widget->parent->invalidate();
    if (list) list->notifyAfter(widget, value);
    return true;
}

void installBinding(QVWidget* widget, const void* value, BindingList* list, BindingList::Callback callback,
                    BindingList::Refresh refresh, jx::Function<void()> store) {
    if (!widget) return;
    // Within a list a widget has one binding at a time; binding it again replaces the old one.
    if (list) list->unbindWidget(widget);
    // Pushing before the handler is added keeps this first value from being written back as an
    // edit.
    refresh();
    widget->addEventHandler(
        [widget, value, list, callback, store](QVWidget*, const WidgetEvent& event) {
            return runChange(widget, event, value, list, callback, store);
        },
        value);
    if (list) list->add(widget, value, refresh);
}

} // namespace binding_internal

} // namespace qv
