#pragma once
// The tree view's expansion signal: callbacks told with a row's item after
// the row expanded or collapsed. A callback may disconnect itself, or any
// other, while it is called; a callback connected during a call is first
// told at the next one.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ui/core/item_source.h"

namespace qv {

class TreeExpansionSignal {
public:
    using Callback = std::function<void(const ItemRef&)>;

    TreeExpansionSignal() = default;
    TreeExpansionSignal(const TreeExpansionSignal&) = delete;
    TreeExpansionSignal& operator=(const TreeExpansionSignal&) = delete;
    // A callback that deletes the signal's owner ends the walk.
    ~TreeExpansionSignal() {
        if (destroyed_) *destroyed_ = true;
    }

    // Returns the id that disconnect takes (never 0).
    uint32_t connect(Callback callback) {
        if (!callback) return 0;
        entries_.push_back({++lastId_, std::move(callback)});
        return lastId_;
    }

    // False when no connected callback has the id.
    bool disconnect(uint32_t id) {
        for (Entry& e : entries_) {
            if (id == 0 || e.id != id) continue;
            // A running callback keeps its state until the call is over:
            // the entry is only marked now and erased after the walk.
            e.id = 0;
            if (emitting_ > 0)
                pendingErase_ = true;
            else
                eraseDisconnected();
            return true;
        }
        return false;
    }

    void emit(const ItemRef& item) {
        bool destroyed = false;
        bool* outer = destroyed_;
        destroyed_ = &destroyed;
        ++emitting_;
        const size_t count = entries_.size();
        for (size_t i = 0; i < count && i < entries_.size(); ++i) {
            if (entries_[i].id == 0) continue;
            // Copied: the callback may connect others, which can move the
            // vector's storage while it runs.
            Callback call = entries_[i].callback;
            call(item);
            if (destroyed) {
                if (outer) *outer = true;
                return;
            }
        }
        destroyed_ = outer;
        if (--emitting_ == 0 && pendingErase_) eraseDisconnected();
    }

    size_t size() const {
        size_t n = 0;
        for (const Entry& e : entries_) n += e.id != 0;
        return n;
    }
    bool empty() const { return size() == 0; }

private:
    struct Entry {
        uint32_t id = 0;
        Callback callback;
    };

    void eraseDisconnected() {
        std::erase_if(entries_, [](const Entry& e) { return e.id == 0; });
        pendingErase_ = false;
    }

    std::vector<Entry> entries_;
    uint32_t lastId_ = 0;
    int32_t emitting_ = 0;
    bool* destroyed_ = nullptr;
    bool pendingErase_ = false;
};

} // namespace qv
