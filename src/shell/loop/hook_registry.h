#pragma once
// The tables of hooks the start-up fills, kept in one list so that a check
// after the start-up can find a hook left empty. A registered table holds
// function pointers only.
#include <cstddef>
#include <type_traits>
#include <vector>

struct HookTable {
  const char* name;
  const void* table;
  size_t size;  // bytes: size / sizeof(void*) pointers
};

// Adds a table once (a second registration of the same table is ignored).
void HookRegistry_Add(const char* name, const void* table, size_t size);
const std::vector<HookTable>& HookRegistry_Tables();

template <class T>
T& HookRegistry_Use(const char* name, T& table) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(void (*)()) == 0,
                "a hook table holds function pointers only");
  HookRegistry_Add(name, &table, sizeof(T));
  return table;
}

// Registers the runner's tables (start-up, before they are filled).
void HookRegistry_RegisterRunnerTables();
