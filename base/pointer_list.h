#pragma once
// Growable array of pointers kept in one heap block: a header (count,
// capacity, pointer to the items) followed by the items. An empty list that
// never grew holds no block. The list never deletes the items it holds.
#include <cstdint>
#include <utility>

namespace jx {

class PointerList {
public:
    static constexpr int32_t kMaxCapacity = 0x7FFFFFFF;

    PointerList() = default;
    ~PointerList() { freeAndNull(); }
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;
    PointerList(PointerList&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    PointerList& operator=(PointerList&& other) noexcept;

    // Appends; false when the list cannot grow (the list is unchanged).
    bool add(void* item);
    // Moves the items from `index` up by one and stores `item` there; false
    // when the list cannot grow or the index is outside 0..count.
    bool insertAt(void* item, int32_t index);
    // No range check.
    void* get(int32_t index) const { return block_->items[index]; }
    void set(void* item, int32_t index) { block_->items[index] = item; }
    // Null for a negative index, an empty list or an index not below the count.
    void* tryGet(int32_t index) const;
    // Returns the item and closes the gap; null for an index out of range.
    void* removeAt(int32_t index);
    // Index of the first occurrence, or -1.
    int32_t indexOf(const void* item) const;
    // True when the capacity is already large enough; false when the block
    // cannot be reallocated (the list is unchanged).
    bool reserve(int32_t capacity);
    // Forgets every item but keeps the block.
    void clear() {
        if (block_) block_->count = 0;
    }
    // Frees the block; the items themselves are not deleted.
    void freeAndNull();

    int32_t count() const { return block_ ? block_->count : 0; }
    int32_t capacity() const { return block_ ? block_->capacity : 0; }
    bool isEmpty() const { return count() == 0; }
    void** begin() const { return block_ ? block_->items : nullptr; }
    void** end() const { return block_ ? block_->items + block_->count : nullptr; }

    // The capacity that follows `capacity` when the list is full: 4 for an
    // empty list, doubling below 2^30, then 2^31 - 1; 0 when it cannot grow.
    static int32_t nextCapacity(int32_t capacity);

private:
    struct Block {
        int32_t count;
        int32_t capacity;
        void** items; // the item area right after this header
    };
    bool reallocate(int32_t capacity);
    bool growForInsert();

    Block* block_ = nullptr;
};

// Typed view of a PointerList of T pointers.
template <class T> class PointerListOf : public PointerList {
public:
    bool add(T* item) { return PointerList::add(item); }
    bool insertAt(T* item, int32_t index) { return PointerList::insertAt(item, index); }
    T* get(int32_t index) const { return static_cast<T*>(PointerList::get(index)); }
    void set(T* item, int32_t index) { PointerList::set(item, index); }
    T* tryGet(int32_t index) const { return static_cast<T*>(PointerList::tryGet(index)); }
    T* removeAt(int32_t index) { return static_cast<T*>(PointerList::removeAt(index)); }
    T** begin() const { return reinterpret_cast<T**>(PointerList::begin()); }
    T** end() const { return reinterpret_cast<T**>(PointerList::end()); }
    // Deletes every item, then frees the block.
    void deleteAll() {
        for (T* item : *this) delete item;
        freeAndNull();
    }
};

// A pointer list that owns its items: they are deleted with the list.
template <class T> class ListAutoDeleteOf : public PointerListOf<T> {
public:
    ListAutoDeleteOf() = default;
    ListAutoDeleteOf(ListAutoDeleteOf&&) noexcept = default;
    ListAutoDeleteOf& operator=(ListAutoDeleteOf&& other) noexcept {
        if (this != &other) {
            this->deleteAll();
            PointerListOf<T>::operator=(std::move(other));
        }
        return *this;
    }
    ~ListAutoDeleteOf() { this->deleteAll(); }
    // Deletes the item at `index` and closes the gap; false out of range.
    bool deleteAt(int32_t index) {
        T* item = this->removeAt(index);
        delete item;
        return item != nullptr;
    }
};

} // namespace jx
