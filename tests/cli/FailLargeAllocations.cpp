// Preloaded into vorn-cli by the tests (LD_PRELOAD) to run out of memory on purpose: every
// allocation through operator new of VORN_FAIL_ALLOCATIONS_FROM bytes or more fails with
// std::bad_alloc, as it would on a machine without the memory.

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::size_t SmallestFailingSize() {
    static const std::size_t size = [] {
        const char* value = std::getenv("VORN_FAIL_ALLOCATIONS_FROM");
        return value != nullptr ? static_cast<std::size_t>(std::strtoull(value, nullptr, 10))
                                : SIZE_MAX;
    }();
    return size;
}

void* Allocate(std::size_t size) {
    if (size >= SmallestFailingSize()) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
