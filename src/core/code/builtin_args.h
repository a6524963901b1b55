#pragma once
// The argument getters through which a builtin reads its arguments. On a
// kind a getter does not accept it reports a message naming the running
// builtin (g_CurrentBuiltin), the argument number and the argument's kind,
// and returns 0, false, null, the empty text or -1.
#include <cstdint>

#include "core/code/builtin_table.h"
#include "core/values/value.h"

struct RValueArray;
struct KKObjectBase;

bool Arg_GetBool(const RValue* args, int32_t i);
float Arg_GetFloat(const RValue* args, int32_t i);
double Arg_GetReal(const RValue* args, int32_t i);
int32_t Arg_GetInt32(const RValue* args, int32_t i);
uint32_t Arg_GetUInt32(const RValue* args, int32_t i);
int64_t Arg_GetInt64(const RValue* args, int32_t i);
int64_t Arg_GetNumberOrPointer(const RValue* args, int32_t i);
void* Arg_GetPointer(const RValue* args, int32_t i);
// Never null; texts made from other kinds live in the scratch arena until
// the next frame.
const char* Arg_GetString(const RValue* args, int32_t i);
RValueArray* Arg_GetArray(const RValue* args, int32_t i, bool mutableRequired);
KKObjectBase* Arg_GetStruct(const RValue* args, int32_t i);
// A callable value: the argument itself for a method value, else a method
// value made in the scratch arena for the builtin or script it names.
const RValue* Arg_GetMethod(const RValue* args, int32_t i, CInstance* self, CInstance* other);

int32_t Arg_RefIndex(const RValue* args, int32_t i, uint32_t refType, bool quiet);
// The index, checked unless quiet. An invalid index that was reported gives
// -1 even when the report returns, so no caller indexes a table with it.
int32_t Arg_GetRefIndex(const RValue* args, int32_t i, uint32_t refType, int32_t count, void* const* table,
                        bool quiet);
using RefIndexValidFn = bool (*)(int32_t index);
int32_t Arg_GetRefIndexChecked(const RValue* args, int32_t i, uint32_t refType, RefIndexValidFn isValid,
                               bool quiet);
// False (after the report, when it returns) when self is not an instance:
// the builtin then returns at once instead of working on a non-instance.
bool Arg_RequireInstance(CInstance* self);

// The running builtin's name for messages ("" before the first call).
const char* Builtin_CurrentName();
