#pragma once
// Methods without a self, by function index: asking twice for the same
// function gives the same method. The keep-alive container holds them, so
// they live as long as it does: releasing it (restart, shutdown) empties the
// cache with it.
#include <cstdint>

struct CScriptRef;

// Adds the method to the keep-alive container and the cache (replacing an
// entry of that index).
void MethodCache_Insert(int32_t index, CScriptRef* method);
CScriptRef* MethodCache_Find(int32_t index);
void MethodCache_Clear();
int32_t MethodCache_Count();
int32_t MethodCache_Capacity();
