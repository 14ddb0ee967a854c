#pragma once
// Asks for the cache line holding `p` ahead of its use. Written as an
// instruction the compiler must keep: GCC drops a prefetch builtin when it
// specialises a function whose only use of an argument is the prefetch
// (the scene builder's prefetch of its table slots had vanished that way),
// and a prefetch that is not there still compiles and passes every test.
namespace platform {

inline void prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 (%0)" : : "r"(p));
#elif defined(__aarch64__)
  asm volatile("prfm pldl1keep, [%0]" : : "r"(p));
#else
  __builtin_prefetch(p);
#endif
}

}  // namespace platform
