#include "core/memory/scratch_arena.h"

#include <cstring>

#include "core/memory/runtime_memory.h"

namespace {

// The arena never shrinks. Overflow blocks begin with an 8-byte link to the
// next; the main block is sized to the high-water mark at each reset, so a
// frame like the last one needs no allocation.
struct ScratchArena {
  char* mainBlock = nullptr;
  size_t mainSize = 0;
  char* bump = nullptr;
  size_t remaining = 0;
  size_t highWater = 0;
  void* overflow = nullptr;
};

ScratchArena g_arena;

void* NewOverflowBlock(size_t n) {
  size_t grown = g_arena.highWater + g_arena.highWater / 2;
  g_arena.highWater = grown < n ? n + n / 2 : grown;
  char* block = static_cast<char*>(Runtime_Alloc(g_arena.highWater + 8));
  std::memset(block, 0, g_arena.highWater + 8);
  std::memcpy(block, &g_arena.overflow, sizeof(void*));
  g_arena.overflow = block;
  g_arena.bump = block + 8 + n;
  g_arena.remaining = g_arena.highWater - n;
  return block + 8;
}

}  // namespace

void* ScratchAlloc(size_t size) {
  if (g_arena.remaining >= size && g_arena.bump) {
    void* p = g_arena.bump;
    g_arena.bump += size;
    g_arena.remaining -= size;
    return p;
  }
  return NewOverflowBlock(size);
}

void ScratchReset() {
  while (g_arena.overflow) {
    void* next;
    std::memcpy(&next, g_arena.overflow, sizeof(void*));
    Runtime_Free(g_arena.overflow);
    g_arena.overflow = next;
  }
  if (g_arena.highWater != g_arena.mainSize) {
    Runtime_Free(g_arena.mainBlock);
    g_arena.mainBlock = static_cast<char*>(Runtime_Alloc(g_arena.highWater ? g_arena.highWater : 1));
    g_arena.mainSize = g_arena.highWater;
  }
  g_arena.bump = g_arena.mainBlock;
  g_arena.remaining = g_arena.mainSize;
}

ScratchArenaStats Scratch_Stats() {
  int blocks = 0;
  for (void* b = g_arena.overflow; b;) {
    ++blocks;
    std::memcpy(&b, b, sizeof(void*));
  }
  return {g_arena.mainSize, g_arena.highWater, g_arena.remaining, blocks};
}
