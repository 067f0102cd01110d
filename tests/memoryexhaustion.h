#pragma once

// Memory running out in this test process: while a guard lives, every malloc(), calloc() and
// realloc() fails with ENOMEM, as when the address space is used up, and so operator new throws
// std::bad_alloc. The test's own definitions of them (memoryexhaustion.cpp) hand every other
// request to the C library's allocator. Under AddressSanitizer, which owns the allocator, memory
// cannot be made to run out this way: available() is false there.
class MemoryExhaustion
{
public:
    MemoryExhaustion();
    ~MemoryExhaustion();
    MemoryExhaustion(const MemoryExhaustion &) = delete;
    MemoryExhaustion &operator=(const MemoryExhaustion &) = delete;

    static bool available();
};
