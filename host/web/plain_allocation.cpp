// SPDX-License-Identifier: GPL-3.0-or-later
// The page's operator new: the library's calls a new-handler through a
// pointer when memory runs out, and the sleeps of the page (Asyncify) must
// then take every function that allocates for one that may sleep, which
// makes the program a good deal larger. No new-handler is ever set here.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
