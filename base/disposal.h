#pragma once
// Big structures freed on a thread of their own. A long edit's plan, a
// take-in's marks or a metadata snapshot can hold a hundred thousand
// strings and maps; freeing them costs the frame that drops them tens of
// milliseconds. What is handed over here must own all it holds: nothing
// in it may be shared with the thread that hands it over, save through
// atomic counts (shared_ptr).
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace jx {

// The thread's name, as the system lists it.
constexpr const char kDisposalThreadName[] = "disposal";

class Disposable {
public:
    virtual ~Disposable() = default;
};

// Queues the value to be destroyed on the disposal thread (started when
// needed); destroyed at once when that thread cannot be started, or at
// exit once the disposer itself is gone.
void disposeElsewhere(std::unique_ptr<Disposable> value);

// Waits until everything handed over so far is destroyed.
void waitForDisposals();

// Destroys what is queued and ends the thread (the next hand-over starts
// it again): for a caller about to fork, which must be the only thread,
// and for a library about to be unloaded. The thread also ends by itself
// once nothing is left.
void endDisposalThread();

// How many values the disposal thread has destroyed since the start.
uint64_t disposalsDone();

template <typename T> void disposeElsewhere(T&& value) {
    static_assert(!std::is_lvalue_reference_v<T>, "hand the value over with std::move");
    struct Held final : Disposable {
        explicit Held(T&& v) : held(std::move(v)) {}
        T held;
    };
    disposeElsewhere(std::unique_ptr<Disposable>(new Held(std::move(value))));
}

} // namespace jx
