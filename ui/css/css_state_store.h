#pragma once
// The store behind the per-widget transition and animation states: a
// segmented handle store of the records (16-bit handles, 0xFFFF none or
// full; a released handle is the next one handed out). A record offers
// `reset(widget)` and `stopAll()`; the store stops every record in use when
// it is destroyed at process exit. UI thread only.
#include "ui/css/handle_store.h"
#include "ui/style/css_animation_state.h"

namespace qv::css {

template <class Record, class Interface> class PagedStateStore final : public CSSStateStore<Interface> {
public:
    PagedStateStore() = default;
    ~PagedStateStore() override {
        store_.forEachInUse([](Record& r) { r.stopAll(); });
        if (CSSStateStore<Interface>::installed() == this) CSSStateStore<Interface>::installed() = nullptr;
    }
    PagedStateStore(const PagedStateStore&) = delete;
    PagedStateStore& operator=(const PagedStateStore&) = delete;

    uint16_t allocateFor(QVWidget* widget) override {
        const uint16_t handle = store_.allocate();
        if (handle == HandleStore<Record>::kNone) return CSSStateStore<Interface>::kNone;
        store_.at(handle).reset(widget);
        return handle;
    }
    Interface* stateOf(uint16_t handle) override { return find(handle); }
    void releaseHandle(uint16_t handle) override {
        Record* r = find(handle);
        if (!r) return;
        r->stopAll();
        r->reset(nullptr);
        store_.free(handle);
    }

    // The record of a handle in use, or null.
    Record* find(uint16_t handle) { return store_.find(handle); }
    uint32_t count() const { return store_.count(); }
    uint32_t capacity() const { return store_.capacity(); }
    template <class F> void forEachInUse(F&& f) { store_.forEachInUse(f); }

private:
    HandleStore<Record> store_;
};

} // namespace qv::css
