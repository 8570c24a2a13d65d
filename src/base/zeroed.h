// Zeroed storage from calloc: large blocks come as fresh pages of the system, which are zero
// already, so no byte of them is written (or even touched) before the program writes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

struct FreeBytes {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
};
using ZeroedBytes = std::unique_ptr<uint8_t[], FreeBytes>;

// n zero bytes (at least one byte is obtained); throws std::bad_alloc when there is no memory.
inline ZeroedBytes zeroedBytes(size_t n) {
    void* p = std::calloc(n > 0 ? n : 1, 1);
    if (p == nullptr) throw std::bad_alloc();
    return ZeroedBytes(static_cast<uint8_t*>(p));
}

// A vector allocator over calloc whose elements made without a value are left as calloc made
// them, zero. Only for vectors of bytes made at their size in one go: a vector that shrinks and
// grows again would show its old bytes in the regrown part.
template <typename T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        void* p = std::calloc(n > 0 ? n : 1, sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }
    // calloc's storage already holds zero bytes, the value of a value-initialized byte.
    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};
