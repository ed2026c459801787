#pragma once
// The largest single allocation made while a probe lives, through the
// sanitizer allocator's malloc hook (AddressSanitizer builds only: the
// test build). A refusal that is to happen before allocating shows here
// even when the call returns the same failure afterwards.
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KMO_ALLOCATION_PROBE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KMO_ALLOCATION_PROBE 1
#endif
#endif

#ifdef KMO_ALLOCATION_PROBE
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace qv::test {

class LargestAllocation {
public:
    // False where no hook can be installed (a build without the sanitizer).
    static bool available() {
#ifdef KMO_ALLOCATION_PROBE
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
        return installed;
#else
        return false;
#endif
    }
    LargestAllocation() {
        largest().store(0);
        armed().store(available());
    }
    ~LargestAllocation() {
        armed().store(false);
    }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    size_t bytes() const {
        return largest().load();
    }

private:
    static std::atomic<size_t>& largest() {
        static std::atomic<size_t> value{0};
        return value;
    }
    static std::atomic<bool>& armed() {
        static std::atomic<bool> value{false};
        return value;
    }
    static void onMalloc(const volatile void*, size_t size) {
        if (!armed().load(std::memory_order_relaxed)) return;
        size_t seen = largest().load(std::memory_order_relaxed);
        while (size > seen && !largest().compare_exchange_weak(seen, size)) {
        }
    }
    static void onFree(const volatile void*) {}
};

} // namespace qv::test
