#pragma once
// Blocks of memory shared between runner processes: an anonymous memory file
// mapped read-write, named to a child by its descriptor number. The
// descriptor is closed on exec, so a child inherits it only when the parent
// lets it through (SharedMemory_Inherit) for that one child.
#include <cstddef>

namespace platform {

struct SharedMemory {
  int descriptor = -1;
  void* memory = nullptr;
  size_t size = 0;
};

// Makes a new zero-filled block. False with *error set to the system's error
// code when the memory file cannot be made (*mapped false) or mapped
// (*mapped true).
bool SharedMemory_Create(size_t size, SharedMemory* out, int* error, bool* mapped);
// Maps an inherited block. False with *error set when the descriptor is not
// an open memory file of exactly this size or cannot be mapped.
bool SharedMemory_Map(int descriptor, size_t size, SharedMemory* out, int* error);
// Lets the descriptor through (or not) to the processes started next.
bool SharedMemory_Inherit(const SharedMemory& block, bool inherit);
// Unmaps and closes.
void SharedMemory_Close(SharedMemory* block);

}  // namespace platform
