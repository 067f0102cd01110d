#include "memoryexhaustion.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {
std::atomic<bool> exhausted{false};
} // namespace

MemoryExhaustion::MemoryExhaustion()
{
    exhausted = true;
}

MemoryExhaustion::~MemoryExhaustion()
{
    exhausted = false;
}

#if defined(__SANITIZE_ADDRESS__)
#define DAYGLASS_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DAYGLASS_OWN_ALLOCATOR 1
#endif
#endif

#if defined(DAYGLASS_OWN_ALLOCATOR)
bool MemoryExhaustion::available()
{
    return false;
}
#else
bool MemoryExhaustion::available()
{
    return true;
}

// The C library's own allocator, which these definitions stand in front of (glibc exports it
// under these names for allocators that wrap it).
extern "C" {
void *__libc_malloc(size_t size); // NOLINT(bugprone-reserved-identifier)
void *__libc_calloc(size_t count, size_t size); // NOLINT(bugprone-reserved-identifier)
void *__libc_realloc(void *memory, size_t size); // NOLINT(bugprone-reserved-identifier)

void *malloc(size_t size) noexcept
{
    if (exhausted) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) noexcept
{
    if (exhausted) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

void *realloc(void *memory, size_t size) noexcept
{
    if (exhausted && size > 0) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(memory, size);
}
}
#endif
