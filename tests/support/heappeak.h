// The peak growth of the heap over a stretch of a test, from the address sanitizer's
// allocator: every allocation and release of every thread is counted, so the figure is
// exact and does not depend on timing. Without the sanitizer there is nothing to count
// with (available() is false).
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QUAV_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUAV_HEAP_HOOKS 1
#endif
#endif

#ifdef QUAV_HEAP_HOOKS
extern "C" {
// The sanitizer's allocator interface (sanitizer/allocator_interface.h, which not every
// compiler ships).
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_get_ownership(const volatile void* p);
}
#endif

namespace quav::testing {

class HeapPeak {
public:
    static constexpr bool available()
    {
#ifdef QUAV_HEAP_HOOKS
        return true;
#else
        return false;
#endif
    }

    // Counts from now on, from 0.
    HeapPeak()
    {
#ifdef QUAV_HEAP_HOOKS
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&allocated, &released) != 0;
        (void)installed;
#endif
        live().store(0);
        top().store(0);
        counting().store(true);
    }
    ~HeapPeak() { counting().store(false); }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // The most the heap held at any moment beyond what it held at the start, in bytes.
    long long peak() const { return top().load(); }

private:
    static std::atomic<long long>& live()
    {
        static std::atomic<long long> bytes{0};
        return bytes;
    }
    static std::atomic<long long>& top()
    {
        static std::atomic<long long> bytes{0};
        return bytes;
    }
    static std::atomic<bool>& counting()
    {
        static std::atomic<bool> on{false};
        return on;
    }
#ifdef QUAV_HEAP_HOOKS
    static void allocated(const volatile void*, size_t size)
    {
        if (!counting().load(std::memory_order_relaxed)) return;
        const long long now = live().fetch_add((long long)size) + (long long)size;
        long long seen = top().load();
        while (now > seen && !top().compare_exchange_weak(seen, now)) {
        }
    }
    static void released(const volatile void* p)
    {
        if (p == nullptr || !counting().load(std::memory_order_relaxed) || !__sanitizer_get_ownership(p)) return;
        live().fetch_sub((long long)__sanitizer_get_allocated_size(p));
    }
#endif
};

}  // namespace quav::testing
