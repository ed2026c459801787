#pragma once
// The paged store behind the per-widget transition and animation states:
// records addressed by 16-bit slot handles (0xFFFF none or full), pages of
// 256, 256, 512, 1024 ... records that never move, capacity doubling from
// 256 up to 65535, and a dense list of the handles in use so that a
// released handle is the next one handed out. A record offers
// `reset(widget)` and `stopAll()`; the store stops every record in use when
// it is destroyed at process exit. UI thread only.
#include <memory>
#include <vector>

#include "ui/style/css_animation_state.h"

namespace qv::css {

template <class Record, class Interface> class PagedStateStore final : public CSSStateStore<Interface> {
public:
    static constexpr uint32_t kMaxHandles = 65535;
    static constexpr uint32_t kFirstPage = 256;

    PagedStateStore() = default;
    ~PagedStateStore() override {
        for (uint32_t i = 0; i < count_; ++i) recordAt(dense_[i]).stopAll();
        if (CSSStateStore<Interface>::installed() == this) CSSStateStore<Interface>::installed() = nullptr;
    }
    PagedStateStore(const PagedStateStore&) = delete;
    PagedStateStore& operator=(const PagedStateStore&) = delete;

    uint16_t allocateFor(QVWidget* widget) override {
        if (count_ >= kMaxHandles) return CSSStateStore<Interface>::kNone;
        if (count_ == capacity_ && !grow()) return CSSStateStore<Interface>::kNone;
        const uint16_t handle = dense_[count_];
        position_[handle] = uint16_t(count_++);
        recordAt(handle).reset(widget);
        return handle;
    }
    Interface* stateOf(uint16_t handle) override { return find(handle); }
    void releaseHandle(uint16_t handle) override {
        Record* r = find(handle);
        if (!r) return;
        r->stopAll();
        r->reset(nullptr);
        const uint16_t at = position_[handle];
        const uint16_t last = dense_[--count_];
        dense_[at] = last, position_[last] = at;
        dense_[count_] = handle, position_[handle] = uint16_t(count_);
    }

    // The record of a handle in use, or null.
    Record* find(uint16_t handle) {
        if (handle >= capacity_ || position_[handle] >= count_) return nullptr;
        return &recordAt(handle);
    }
    uint32_t count() const { return count_; }
    uint32_t capacity() const { return capacity_; }
    template <class F> void forEachInUse(F&& f) {
        for (uint32_t i = 0; i < count_; ++i) f(recordAt(dense_[i]));
    }

private:
    // Page k holds 256 << max(k - 1, 0) records starting at slot 256 << (k - 1) (0 for page 0).
    Record& recordAt(uint32_t slot) {
        if (slot < kFirstPage) return pages_[0][slot];
        const uint32_t page = 32 - uint32_t(__builtin_clz(slot / kFirstPage)); // 1 for 256..511
        return pages_[page][slot - (kFirstPage << (page - 1))];
    }
    bool grow() {
        const uint32_t target = capacity_ == 0 ? kFirstPage : std::min(capacity_ * 2, kMaxHandles);
        if (target <= capacity_) return false;
        while (pagedSlots_ < target) {
            const uint32_t size = pages_.empty() ? kFirstPage : pagedSlots_;
            pages_.push_back(std::make_unique<Record[]>(size));
            pagedSlots_ += size;
        }
        dense_.resize(target);
        position_.resize(target, 0xFFFF);
        for (uint32_t h = capacity_; h < target; ++h) dense_[h] = uint16_t(h), position_[h] = uint16_t(h);
        capacity_ = target;
        return true;
    }

    std::vector<std::unique_ptr<Record[]>> pages_;
    uint32_t pagedSlots_ = 0;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    std::vector<uint16_t> dense_;    // handles; the first count_ are in use
    std::vector<uint16_t> position_; // each handle's place in dense_
};

} // namespace qv::css
