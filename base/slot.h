#pragma once
// Signal connections. A signal source keeps a SlotList; a Slot owns one
// callable and links itself into the list of the source it connects to.
// A slot unlinks itself when disconnected or destroyed, also while the
// source is calling through its list: every emission in progress that was
// about to call the slot moves on to the slot after it. A callback may
// therefore disconnect or destroy its own slot, or any other slot of the
// list, and the source itself may be destroyed by a callback.
#include <utility>

#include "base/function.h"

namespace jx {

template <class... Args> class SlotList;

template <class... Args> class Slot {
public:
    using Callable = function_internal::AbstractFunction<void, Args...>;

    Slot() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<std::decay_t<F>&, Args...>>>
    explicit Slot(F&& callback) {
        setCallback(std::forward<F>(callback));
    }
    ~Slot() {
        disconnect();
        delete callable_;
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    template <class F, class = std::enable_if_t<std::is_invocable_v<std::decay_t<F>&, Args...>>>
    void setCallback(F&& callback) {
        adopt(new function_internal::ConcreteFunction<std::decay_t<F>, void, Args...>(
            std::forward<F>(callback)));
    }
    // Calls `member` on `object`.
    template <class Object, class C> void setCallback(Object* object, void (C::*member)(Args...)) {
        adopt(function_internal::makeMember<C, void, Args...>(object, member));
    }
    void setCallback(Function<void(Args...)> function) { adopt(function.release()); }
    void clearCallback() { adopt(nullptr); }
    bool hasCallback() const { return callable_ != nullptr; }

    // Calls the callback directly, if there is one.
    void call(Args... args) const {
        if (callable_) callable_->invoke(args...);
    }

    // Unlinks the slot from its list; nothing when it is not connected.
    void disconnect();
    bool isConnected() const { return list_ != nullptr; }
    SlotList<Args...>* list() const { return list_; }

private:
    friend class SlotList<Args...>;
    void adopt(Callable* callable) {
        Callable* old = callable_;
        callable_ = callable;
        delete old;
    }

    Callable* callable_ = nullptr;
    SlotList<Args...>* list_ = nullptr;
    Slot* next_ = nullptr;
    Slot* prev_ = nullptr;
};

template <class... Args> class SlotList {
public:
    using SlotType = Slot<Args...>;

    SlotList() = default;
    SlotList(const SlotList&) = delete;
    SlotList& operator=(const SlotList&) = delete;
    ~SlotList() {
        // Emissions in progress (a callback is destroying the source) stop
        // after the current callback returns.
        for (Emission* e = emissions_; e; e = e->chain) {
            e->next = nullptr;
            e->list = nullptr;
        }
        disconnectAll();
    }

    // Links the slot at the end of the list (disconnecting it from any list first).
    void connect(SlotType& slot) {
        slot.disconnect();
        slot.list_ = this;
        slot.prev_ = last_;
        slot.next_ = nullptr;
        if (last_)
            last_->next_ = &slot;
        else
            first_ = &slot;
        last_ = &slot;
    }

    // Calls every connected slot in order, skipping slots without a
    // callback. Slots disconnected before their turn are not called. The
    // emission ends after the slot that is the last one when it is reached,
    // so a slot that the last callback connects waits for the next emission.
    void emit(Args... args) {
        Emission e{first_, emissions_, this};
        // The record is unlinked before the call returns (or the list is
        // gone); GCC cannot see that once emit is inlined into an owner.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        emissions_ = &e;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
        while (SlotType* slot = e.next) {
            const bool wasLast = slot == last_;
            e.next = slot->next_;
            if (slot->callable_) slot->callable_->invoke(args...);
            if (!e.list) return; // the list was destroyed by the callback
            if (wasLast) break;
        }
        emissions_ = e.chain;
    }

    void disconnectAll() {
        SlotType* slot = first_;
        while (slot) {
            SlotType* next = slot->next_;
            slot->list_ = nullptr;
            slot->next_ = nullptr;
            slot->prev_ = nullptr;
            slot = next;
        }
        first_ = nullptr;
        last_ = nullptr;
        for (Emission* e = emissions_; e; e = e->chain) e->next = nullptr;
    }

    SlotType* first() const {
        return first_;
    }
    SlotType* last() const {
        return last_;
    }
    bool isEmpty() const {
        return first_ == nullptr;
    }
    int count() const {
        int n = 0;
        for (SlotType* s = first_; s; s = s->next_) ++n;
        return n;
    }

private:
    friend class Slot<Args...>;
    struct Emission {
        SlotType* next;  // the slot this emission calls next
        Emission* chain; // the emission below this one
        SlotList* list;  // null once the list is gone
    };

    SlotType* first_ = nullptr;
    SlotType* last_ = nullptr;
    Emission* emissions_ = nullptr;
};

template <class... Args> void Slot<Args...>::disconnect() {
    SlotList<Args...>* list = list_;
    if (!list) return;
    for (auto* e = list->emissions_; e; e = e->chain)
        if (e->next == this) e->next = next_;
    if (prev_)
        prev_->next_ = next_;
    else
        list->first_ = next_;
    if (next_)
        next_->prev_ = prev_;
    else
        list->last_ = prev_;
    list_ = nullptr;
    next_ = nullptr;
    prev_ = nullptr;
}

} // namespace jx
