#pragma once
// ARBOOK_CHECKED_HEAP is 1 in builds whose heap is checked (AddressSanitizer).
// The engine's own stores of memory then take every block from the general
// allocator, where the checker sees what is used after it was freed and
// what the blocks point to.
#if defined(__SANITIZE_ADDRESS__)
#define ARBOOK_CHECKED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARBOOK_CHECKED_HEAP 1
#endif
#endif
#ifndef ARBOOK_CHECKED_HEAP
#define ARBOOK_CHECKED_HEAP 0
#endif
