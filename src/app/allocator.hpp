// How the program's heap is set up and given back: the allocator's choices that keep a large library's
// start-up within its memory budget, whatever the number of cores.
#pragma once

namespace orro {

// Once, first thing: large blocks straight from the system and back to it, and the free top of each heap
// given back.
void prepare_allocator();

// After the scan, and again once the screens are built: the memory that the scan's threads freed (each
// file's tag values, read buffers, the name pool's tables) and the groupings' working tables go back to the
// system instead of staying resident for the whole run.
void give_back_free_memory();

} // namespace orro
