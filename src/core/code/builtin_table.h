#pragma once
// The table of builtin functions: registered once at start-up and reached by
// index from compiled scripts, byte code and method values.
#include <cstdint>

#include "core/values/value.h"

// The builtin signature: args are argc values (bitwise copies the builtin
// must not release); result is undefined on entry when called through
// Builtin_Call.
using TQL_BuiltinFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int argc,
                                     RValue* args);
// The same as a function type, to declare several builtins in one line.
using TQL_BuiltinSignature = void(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

struct BuiltinFunctionEntry {
  const char* name;  // not copied: lives for the whole run
  TQL_BuiltinFunction function;
  int32_t argumentCount;  // -1: any number
};

// Function ids: builtins are their table index; scripts and extension
// functions are offset into ranges of their own.
constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;

// The table, read directly by the interpreter, method builtins and debugger.
// Entries never move in index; the array grows by 500 entries at a time.
extern BuiltinFunctionEntry* g_BuiltinFunctions;
extern int32_t g_BuiltinCount;
extern int32_t g_BuiltinCapacity;

// The entry of the builtin being called (argument error texts read its name);
// null before the first call.
extern BuiltinFunctionEntry* g_CurrentBuiltin;

// flag is accepted and ignored.
void Code_Function_Add(const char* name, TQL_BuiltinFunction function, int32_t argumentCount,
                       bool flag = false);
// Index of the replaced entry, -1 when no builtin has that exact name.
int32_t Code_Function_Replace(const char* name, TQL_BuiltinFunction function);
// Scripts first, then extension functions, then builtins (first registered wins).
bool Code_Function_Find(const char* name, int32_t* id);
// The first builtin of that exact name, ignoring scripts and extensions; -1 when none.
int32_t Code_Function_FindBuiltin(const char* name);
// Leaves the outs untouched for an index outside the table.
void Code_Function_GetInfo(int32_t index, const char** name, TQL_BuiltinFunction* function,
                           int32_t* argumentCount);
void Code_Function_Free();

// The one way a builtin is called with an argument block. A builtin may read
// as many values as it declares whatever argc says: when fewer are given, it
// gets a block of bitwise copies padded with undefined, never memory past the
// caller's block (nor a null block). The values come either as a contiguous
// block or as pointers (the compiled-script form); pass one, the other null.
void Code_Function_CallWith(TQL_BuiltinFunction function, int32_t declared, RValue& result, CInstance* self,
                            CInstance* other, int argc, RValue* values, RValue** pointers = nullptr);
// The same by table index; the entry is the current builtin during the call.
void Code_Function_Call(int32_t index, RValue& result, CInstance* self, CInstance* other, int argc,
                        RValue* values, RValue** pointers = nullptr);
