#pragma once
// Chained hash table from 64-bit keys (text ids, pointers) to value
// pointers. The bucket count is 0 or a power of two and a node's bucket is
// the low 32 bits of its key masked by the bucket count. Adding never looks
// for an existing node: a key added twice is stored twice and lookups find
// the newer node.
#include <cstdint>

namespace jx {

class HashTableIterator;

class HashTable {
public:
    HashTable() = default;
    // Frees the nodes and buckets; the values are left alone.
    virtual ~HashTable();
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    // False when memory cannot be allocated (the table is unchanged).
    bool add(uint64_t key, void* value);
    // The value of the newest node with the key, or null.
    void* get(uint64_t key) const;
    bool contains(uint64_t key) const;
    // The newest value of the key that `match` accepts, or null.
    void* findMatching(uint64_t key, bool (*match)(const void* value, const void* context),
                       const void* context) const;
    // Unlinks the newest node with the key and returns its value (not
    // deleted), or null.
    void* remove(uint64_t key);
    // Unlinks the node with both this key and this value (not deleted);
    // false when there is none. Other nodes of the key stay.
    bool removeValue(uint64_t key, const void* value);
    // Frees every node, first handing each value to deleteValue when
    // `deleteValues` is set, then frees the buckets.
    void removeAll(bool deleteValues);

    uint32_t count() const { return nodeCount_; }
    uint32_t bucketCount() const { return bucketCount_; }
    bool isEmpty() const { return nodeCount_ == 0; }

    // The bucket count a table grows to before it holds `nodes` + 1 nodes:
    // 16 for an empty table, else the smallest power of two of at least
    // 2 x nodes + 2, at most 2^31.
    static uint32_t bucketCountFor(uint32_t nodes);

    static uint64_t keyOf(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

protected:
    // Called by removeAll(true) for each value; the plain table keeps them.
    virtual void deleteValue(void* value);

private:
    friend class HashTableIterator;
    struct Node {
        uint64_t key;
        Node* next;
        void* value;
    };
    static_assert(sizeof(Node) == 24);

    bool rehash(uint32_t buckets);
    uint32_t indexOf(uint64_t key) const { return static_cast<uint32_t>(key) & (bucketCount_ - 1); }

    Node** buckets_ = nullptr;
    uint32_t bucketCount_ = 0;
    uint32_t nodeCount_ = 0;
};

// Walks the values bucket by bucket, each chain in order. The table must
// not change during the walk.
class HashTableIterator {
public:
    explicit HashTableIterator(const HashTable& table) : table_(&table) {}
    // The next value, or null after the last.
    void* next();
    // The key of the node whose value next() returned last.
    uint64_t key() const { return node_ ? node_->key : 0; }

private:
    const HashTable* table_;
    const HashTable::Node* node_ = nullptr;
    uint32_t bucket_ = 0;
};

template <class T> class HashTableOf : public HashTable {
public:
    bool add(uint64_t key, T* value) { return HashTable::add(key, value); }
    T* get(uint64_t key) const { return static_cast<T*>(HashTable::get(key)); }
    T* remove(uint64_t key) { return static_cast<T*>(HashTable::remove(key)); }

    class Iterator : public HashTableIterator {
    public:
        explicit Iterator(const HashTableOf& table) : HashTableIterator(table) {}
        T* next() { return static_cast<T*>(HashTableIterator::next()); }
    };
};

// A table that owns its values: they are deleted by removeAll(true) and by
// the destructor.
template <class T> class HashTableAutoDeleteOf : public HashTableOf<T> {
public:
    ~HashTableAutoDeleteOf() override { this->removeAll(true); }
    // Deletes every value and empties the table.
    void clear() { this->removeAll(true); }

protected:
    void deleteValue(void* value) override { delete static_cast<T*>(value); }
};

} // namespace jx
