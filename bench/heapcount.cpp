/*
 * Wraps the C library's allocation functions: calls go on to the __libc_ functions and, while
 * counting is on, block sizes are tallied. added and removed keep the running total, and added
 * also raises the peak that stop returns. The state is atomic because several threads may allocate
 * at once.
 */
#include "heapcount.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
}

namespace {

std::atomic<bool> counting{false};
// Signed: blocks taken before counting began may be given back while it runs.
std::atomic<std::ptrdiff_t> used{0};
std::atomic<std::ptrdiff_t> highest{0};

void added(void* ptr) {
    if (!ptr || !counting.load(std::memory_order_relaxed)) return;
    // The block's usable size, not the size asked for, so that free finds the same figure again
    // without a record of it.
    const auto size = std::ptrdiff_t(malloc_usable_size(ptr));
    const std::ptrdiff_t now = used.fetch_add(size, std::memory_order_relaxed) + size;
    std::ptrdiff_t top = highest.load(std::memory_order_relaxed);
    // A failed exchange loads the current peak into top, so the loop ends once another thread has
    // stored a higher one.
    while (now > top && !highest.compare_exchange_weak(top, now, std::memory_order_relaxed)) {
    }
}

void removed(void* ptr) {
    if (ptr && counting.load(std::memory_order_relaxed))
        used.fetch_sub(std::ptrdiff_t(malloc_usable_size(ptr)), std::memory_order_relaxed);
}

} // namespace

namespace HeapCount {
void start() {
    used.store(0);
    highest.store(0);
    counting.store(true);
}
std::size_t stop() {
    counting.store(false);
    return std::size_t(highest.load());
}
} // namespace HeapCount

extern "C" {

void* malloc(size_t size) {
    void* ptr = __libc_malloc(size);
    added(ptr);
    return ptr;
}

void* calloc(size_t count, size_t size) {
    void* ptr = __libc_calloc(count, size);
    added(ptr);
    return ptr;
}

void* realloc(void* old, size_t size) {
    // Read first, since the old block may be gone after the call.
    const auto before = std::ptrdiff_t(old ? malloc_usable_size(old) : 0);
    void* ptr = __libc_realloc(old, size);
    // A failed call leaves the old block held, so it stays counted. Growing 100 usable bytes to
    // 300 takes off 100 and adds 300.
    if ((ptr || size == 0) && counting.load(std::memory_order_relaxed))
        used.fetch_sub(before, std::memory_order_relaxed);
    added(ptr);
    return ptr;
}

void free(void* ptr) {
    removed(ptr);
    __libc_free(ptr);
}

void* memalign(size_t alignment, size_t size) {
    void* ptr = __libc_memalign(alignment, size);
    added(ptr);
    return ptr;
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    void* ptr = memalign(alignment, size);
    if (!ptr) return ENOMEM;
    *out = ptr;
    return 0;
}

} // extern "C"
