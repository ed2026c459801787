#pragma once
// Listeners that follow one widget, and the safe pointer built on them.
#include <cstdint>
#include <utility>

#include "base/link_list.h"

namespace qv {

class QVWidget;
struct WidgetEvent;

// Linked into exactly one widget's listener list, or unlinked.
class WidgetListener : public jx::LinkOf<WidgetListener> {
public:
    WidgetListener() = default;
    WidgetListener(const WidgetListener&) = delete;
    WidgetListener& operator=(const WidgetListener&) = delete;
    virtual ~WidgetListener() { unlink(); }

    virtual void onWidgetDelete(QVWidget* /*widget*/) {}
    // True takes the dying widget over.
    virtual bool onWidgetDying(QVWidget* /*widget*/) { return false; }
    virtual void onWidgetAdded(QVWidget* /*parent*/, QVWidget* /*child*/, int32_t /*info*/) {}
    virtual void onWidgetRemove(QVWidget* /*parent*/, QVWidget* /*child*/, int32_t /*info*/) {}
    virtual void onWidgetFocusChanged(QVWidget* /*widget*/, bool /*focused*/, int32_t /*reason*/) {}
    // True consumes the event.
    virtual bool onWidgetInvokeEvent(QVWidget* /*widget*/, const WidgetEvent& /*event*/) { return false; }

    void unlink() {
        if (list) list->remove(this);
    }
    bool isLinked() const { return list != nullptr; }
};

// Base of every safe pointer: watches one widget and becomes null when it is deleted.
class WidgetSafePtrBase : public WidgetListener {
public:
    WidgetSafePtrBase() = default;
    explicit WidgetSafePtrBase(QVWidget* widget) { set(widget); }
    WidgetSafePtrBase(WidgetSafePtrBase&& other) noexcept;
    ~WidgetSafePtrBase() override;

    // Watches the widget (null stops watching); a widget being destroyed leaves the pointer null.
    void set(QVWidget* widget);
    void assignFrom(const WidgetSafePtrBase& other) { set(other.widget_); }
    QVWidget* widget() const { return widget_; }

    void onWidgetDelete(QVWidget* widget) override;

protected:
    QVWidget* widget_ = nullptr;
};

template <class T> class WidgetSafePtrT : public WidgetSafePtrBase {
public:
    WidgetSafePtrT() = default;
    explicit WidgetSafePtrT(T* widget) : WidgetSafePtrBase(widget) {}
    WidgetSafePtrT(WidgetSafePtrT&& other) noexcept : WidgetSafePtrBase(std::move(other)) {}
    WidgetSafePtrT(const WidgetSafePtrT& other) : WidgetSafePtrBase() { assignFrom(other); }
    WidgetSafePtrT& operator=(const WidgetSafePtrT& other) {
        assignFrom(other);
        return *this;
    }
    WidgetSafePtrT& operator=(T* widget) {
        set(widget);
        return *this;
    }
    void set(T* widget) { WidgetSafePtrBase::set(widget); }
    T* get() const { return static_cast<T*>(widget_); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return widget_ != nullptr; }
};

} // namespace qv
