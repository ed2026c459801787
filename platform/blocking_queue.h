#pragma once
// A single-producer, single-consumer queue of heap items with a counting
// semaphore. The producer links nodes after the tail and frees consumed
// nodes lazily at its next push; the consumer only moves its cursor, so it
// never frees memory and neither side takes a lock.
//
// The count is 64-bit; sleepers wait on a separate 32-bit sequence word that
// every push advances after raising the count. A waiter records itself,
// reads the sequence, and sleeps only when the count is still 0, so a push
// between its check and its sleep changes the word and the sleep returns.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/address_wait.h"

namespace qv::platform {

template <typename T> class BlockingQueue {
public:
    BlockingQueue() {
        Node* dummy = new Node{nullptr};
        head_ = dummy;
        tail_ = dummy;
        cursor_.store(dummy, std::memory_order_relaxed);
    }
    BlockingQueue(const BlockingQueue&) = delete;
    BlockingQueue& operator=(const BlockingQueue&) = delete;

    // Deletes every item still queued, then every node.
    ~BlockingQueue() {
        int64_t c = count_.load();
        while (c > 0) {
            if (count_.compare_exchange_weak(c, c - 1)) {
                delete advance();
                c = count_.load();
            }
        }
        Node* n = head_;
        while (n) {
            Node* next = n->next.load(std::memory_order_relaxed);
            delete n;
            n = next;
        }
    }

    // Producer side; never blocks. Takes ownership of the item.
    void pushEvent(T* item) {
        Node* node = new Node{item};
        tail_->next.store(node, std::memory_order_release);
        tail_ = node;
        Node* cursor = cursor_.load(std::memory_order_acquire);
        while (head_ != cursor) {
            Node* next = head_->next.load(std::memory_order_relaxed);
            delete head_;
            head_ = next;
        }
        int64_t before = count_.fetch_add(1);
        if (before < 0 || before == std::numeric_limits<int64_t>::max()) std::abort();
        sequence_.fetch_add(1);
        int64_t waiters = waiters_.load();
        if (waiters == 0) return;
        if (waiters <= 1)
            wakeByAddressAll(&sequence_);
        else
            wakeByAddressSingle(&sequence_);
    }

    // Takes one unit of the count. timeoutMs < 0: no limit; 0: only tries;
    // > 0: waits up to that many milliseconds.
    bool acquire(int64_t timeoutMs) {
        int64_t c = count_.load();
        if (c < 0) std::abort();
        if (timeoutMs == 0) {
            if (c == 0) return false;
            return count_.compare_exchange_strong(c, c - 1);
        }
        using Clock = std::chrono::steady_clock;
        const bool timed = timeoutMs > 0;
        const Clock::time_point deadline =
            timed ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point{};
        for (;;) {
            while (c == 0) {
                int64_t remaining = -1;
                if (timed) {
                    Clock::time_point now = Clock::now();
                    if (now >= deadline) return false;
                    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
                    remaining = (ns + 999999) / 1000000;
                    if (remaining > kMaxWaitMs) remaining = kMaxWaitMs;
                    if (remaining == 0) return false;
                }
                waiters_.fetch_add(1);
                uint32_t seq = sequence_.load();
                if (count_.load() == 0) waitOnAddress(&sequence_, seq, remaining);
                waiters_.fetch_sub(1);
                c = count_.load();
                if (c < 0) std::abort();
            }
            if (count_.compare_exchange_weak(c, c - 1)) return true;
            if (c < 0) std::abort();
        }
    }

    // Consumer side, after a successful acquire: moves the cursor to the
    // next node and answers its item.
    T* advance() {
        Node* cursor = cursor_.load(std::memory_order_relaxed);
        Node* next = cursor->next.load(std::memory_order_acquire);
        T* item = next->item;
        cursor_.store(next, std::memory_order_release);
        return item;
    }

    // Consumer side: the item the next take would answer, without taking
    // it; null when none is linked yet.
    T* peek() const {
        Node* cursor = cursor_.load(std::memory_order_relaxed);
        Node* next = cursor->next.load(std::memory_order_acquire);
        return next ? next->item : nullptr;
    }

    // acquire, then advance; null when nothing was taken.
    T* take(int64_t timeoutMs) { return acquire(timeoutMs) ? advance() : nullptr; }

    int64_t count() const { return count_.load(); }

    static constexpr int64_t kMaxWaitMs = 864000000;

private:
    struct Node {
        T* item;
        std::atomic<Node*> next{nullptr};
    };

    std::atomic<int64_t> count_{0};
    std::atomic<int64_t> waiters_{0};
    std::atomic<uint32_t> sequence_{0};
    Node* head_;
    std::atomic<Node*> cursor_;
    Node* tail_;
};

} // namespace qv::platform
