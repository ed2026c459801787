#include "base/pointer_list.h"

#include <cstdlib>
#include <cstring>

namespace jx {

PointerList& PointerList::operator=(PointerList&& other) noexcept {
    if (this != &other) {
        freeAndNull();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

int32_t PointerList::nextCapacity(int32_t capacity) {
    if (capacity <= 0) return 4;
    if (capacity < (1 << 30)) return capacity * 2;
    if (capacity < kMaxCapacity) return kMaxCapacity;
    return 0;
}

bool PointerList::reallocate(int32_t capacity) {
    const size_t bytes = sizeof(Block) + sizeof(void*) * static_cast<size_t>(capacity);
    Block* grown = static_cast<Block*>(std::realloc(block_, bytes));
    if (!grown) return false;
    if (!block_) grown->count = 0;
    grown->capacity = capacity;
    grown->items = reinterpret_cast<void**>(grown + 1);
    block_ = grown;
    return true;
}

bool PointerList::growForInsert() {
    if (block_ && block_->count < block_->capacity) return true;
    const int32_t next = nextCapacity(capacity());
    return next != 0 && reallocate(next);
}

bool PointerList::add(void* item) {
    if (!growForInsert()) return false;
    block_->items[block_->count++] = item;
    return true;
}

bool PointerList::insertAt(void* item, int32_t index) {
    if (index < 0 || index > count()) return false;
    if (!growForInsert()) return false;
    void** items = block_->items;
    std::memmove(items + index + 1, items + index,
                 sizeof(void*) * static_cast<size_t>(block_->count - index));
    items[index] = item;
    ++block_->count;
    return true;
}

void* PointerList::tryGet(int32_t index) const {
    if (index < 0 || !block_ || index >= block_->count) return nullptr;
    return block_->items[index];
}

void* PointerList::removeAt(int32_t index) {
    if (index < 0 || !block_ || index >= block_->count) return nullptr;
    void** items = block_->items;
    void* item = items[index];
    std::memmove(items + index, items + index + 1,
                 sizeof(void*) * static_cast<size_t>(block_->count - index - 1));
    --block_->count;
    return item;
}

int32_t PointerList::indexOf(const void* item) const {
    const int32_t n = count();
    for (int32_t i = 0; i < n; ++i)
        if (block_->items[i] == item) return i;
    return -1;
}

bool PointerList::reserve(int32_t capacity) {
    if (capacity <= this->capacity()) return true;
    return reallocate(capacity);
}

void PointerList::freeAndNull() {
    std::free(block_);
    block_ = nullptr;
}

} // namespace jx
