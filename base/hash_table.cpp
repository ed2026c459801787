/*
 * Chained hash table from 64-bit keys to untyped pointers, in which several nodes may share a key.
 * add puts a node at the front of its chain, so lookups and removals meet the newest node of a key
 * first. add also allocates the bucket array when there is none; without one, lookups find
 * nothing. Removing a single node never deletes its value; only removeAll(true) passes values to
 * deleteValue.
 */
#include "base/hash_table.h"

#include <cstdlib>
#include <new>

namespace jx {

HashTable::~HashTable() {
    // Frees nodes only. An owner that wants deleteValue run on the values calls removeAll(true)
    // beforehand.
    removeAll(false);
}

void HashTable::deleteValue(void*) {}

uint32_t HashTable::bucketCountFor(uint32_t nodes) {
    if (nodes == 0) return 16;
    // Computed in 64 bits so that large counts do not wrap. 16 nodes want 34 and get 64 buckets;
    // the result is a power of two, which the mask in rehash needs.
    const uint64_t wanted = 2 * uint64_t(nodes) + 2;
    uint64_t buckets = 1;
    while (buckets < wanted && buckets < (uint64_t(1) << 31)) buckets <<= 1;
    return static_cast<uint32_t>(buckets);
}

bool HashTable::rehash(uint32_t buckets) {
    Node** fresh = static_cast<Node**>(std::calloc(buckets, sizeof(Node*)));
    // Nothing has been changed yet, so a failed allocation leaves the table usable as it was.
    if (!fresh) return false;
    const uint32_t mask = buckets - 1;
    for (uint32_t b = 0; b < bucketCount_; ++b) {
        // Reverse the chain first: pushing its nodes on the front of their
        // new buckets then keeps their order, so a newer node with a key
        // stays ahead of an older node with the same key.
        Node* reversed = nullptr;
        for (Node* n = buckets_[b]; n;) {
            Node* next = n->next;
            n->next = reversed;
            reversed = n;
            n = next;
        }
        for (Node* n = reversed; n;) {
            Node* next = n->next;
            // Only the low 32 bits of the key choose the bucket. Keys 5 and 21 share bucket 5 of
            // 16 but part at 64 buckets.
            Node*& head = fresh[static_cast<uint32_t>(n->key) & mask];
            n->next = head;
            head = n;
            n = next;
        }
    }
    std::free(buckets_);
    buckets_ = fresh;
    bucketCount_ = buckets;
    return true;
}

bool HashTable::add(uint64_t key, void* value) {
    if (nodeCount_ == UINT32_MAX) return false;
    Node* node = new (std::nothrow) Node{key, nullptr, value};
    if (!node) return false;
    if (!buckets_ || nodeCount_ >= bucketCount_) {
        const uint32_t buckets = bucketCountFor(nodeCount_);
        // At the cap of 2^31 buckets the count stays the same, so no rehash happens and the chains
        // just grow longer.
        if ((buckets != bucketCount_ || !buckets_) && !rehash(buckets)) {
            delete node;
            return false;
        }
    }
    Node*& head = buckets_[indexOf(key)];
    node->next = head;
    head = node;
    ++nodeCount_;
    return true;
}

void* HashTable::get(uint64_t key) const {
    if (!buckets_) return nullptr;
    for (const Node* n = buckets_[indexOf(key)]; n; n = n->next)
        if (n->key == key) return n->value;
    // A stored null looks the same as a missing key here; contains tells them apart.
    return nullptr;
}

bool HashTable::contains(uint64_t key) const {
    if (!buckets_) return false;
    for (const Node* n = buckets_[indexOf(key)]; n; n = n->next)
        if (n->key == key) return true;
    return false;
}

void* HashTable::remove(uint64_t key) {
    if (!buckets_) return nullptr;
    // link points at the pointer that leads to the node, so the chain's head needs no special
    // case.
    for (Node** link = &buckets_[indexOf(key)]; *link; link = &(*link)->next) {
        Node* n = *link;
        if (n->key == key) {
            *link = n->next;
            void* value = n->value;
            delete n;
            --nodeCount_;
            return value;
        }
    }
    return nullptr;
}

void* HashTable::findMatching(uint64_t key, bool (*match)(const void* value, const void* context),
                              const void* context) const {
    if (!buckets_) return nullptr;
    for (const Node* n = buckets_[indexOf(key)]; n; n = n->next)
        if (n->key == key && match(n->value, context)) return n->value;
    return nullptr;
}

bool HashTable::removeValue(uint64_t key, const void* value) {
    if (!buckets_) return false;
    for (Node** link = &buckets_[indexOf(key)]; *link; link = &(*link)->next) {
        Node* n = *link;
        // Compares the pointer itself, which picks one node among several with the same key.
        if (n->key == key && n->value == value) {
            *link = n->next;
            delete n;
            --nodeCount_;
            return true;
        }
    }
    return false;
}

void HashTable::removeAll(bool deleteValues) {
    // Empty the table before any value is deleted, so a value's destructor
    // that reaches back into the table finds it consistent.
    Node** buckets = buckets_;
    const uint32_t count = bucketCount_;
    buckets_ = nullptr;
    bucketCount_ = 0;
    nodeCount_ = 0;
    for (uint32_t b = 0; b < count; ++b) {
        for (Node* n = buckets[b]; n;) {
            Node* next = n->next;
            if (deleteValues) deleteValue(n->value);
            delete n;
            n = next;
        }
    }
    std::free(buckets);
}

void* HashTableIterator::next() {
    if (node_ && node_->next) {
        node_ = node_->next;
        return node_->value;
    }
    // Moves on only when a node of this bucket was already returned; the first call must still
    // look at the starting bucket. The node last returned is read again on the next call, so it
    // must not be removed in between.
    if (node_) ++bucket_;
    node_ = nullptr;
    for (; bucket_ < table_->bucketCount_; ++bucket_) {
        if (table_->buckets_[bucket_]) {
            node_ = table_->buckets_[bucket_];
            return node_->value;
        }
    }
    return nullptr;
}

} // namespace jx
