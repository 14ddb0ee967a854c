#pragma once
// Lasting memory for the engine's stores of scene objects and components,
// once a store has grown large. A pass over a big scene (its load, its
// teardown) reads tens of megabytes; in 4 KiB pages nearly every object then
// misses in the processor's address-translation cache, and on a virtual
// machine each such miss costs more than the work on the object. These
// blocks are one huge page each (2 MiB, aligned to it), and the system is
// asked to back each with one huge page, so that a pass misses once per
// block instead. Where it has no huge pages to give, they are plain memory.
//
// Blocks are never returned: the stores keep their memory for the life of
// the process. A store takes them only once it holds kBytes in ordinary
// memory, so a small app never pays for a whole huge page.
#include <cstddef>

namespace platform::huge_blocks {

inline constexpr std::size_t kBytes = std::size_t{2} << 20;

// A new block of kBytes, aligned to kBytes. Throws std::bad_alloc.
void* take();

}  // namespace platform::huge_blocks
