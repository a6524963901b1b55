#pragma once
// The math module's registration: numbers, random numbers, type tests,
// strings, arrays and methods, in one table in registration order.
#include <cstdint>

#include "core/code/builtin_table.h"

struct MathModuleEntry {
  const char* name;
  TQL_BuiltinFunction function;  // null: its subsystem is not built yet
  int32_t argumentCount;         // -1: any number
};

// The whole table (178 entries) and its length.
const MathModuleEntry* MathModule_Table(int32_t* count);
// Registers every entry whose function is built, in table order; an entry
// of a subsystem not built yet is skipped and takes its place when it lands.
void Function_Math_Init();
