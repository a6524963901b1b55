#pragma once
// Debug references: places the debug controls read and write every frame.
// A reference names a variable of a struct or instance (held weakly, so a
// destroyed owner makes reads fail), optionally one element of the array in
// it, or an element of the array another reference designates, the index
// fixed or read through a further reference. References are never freed:
// every index handed out stays valid.
#include <cstdint>

#include "core/values/value.h"

struct CWeakRef;

struct DbgRef {
  DbgRef* parent = nullptr;
  DbgRef* indexRef = nullptr;
  CWeakRef* owner = nullptr;
  int32_t variableId = -1;
  int32_t arrayIndex = static_cast<int32_t>(0x80000000u);
  char* name = nullptr;

  bool Get(RValue* out) const;
  bool Set(const RValue* value) const;
};

int32_t DbgRef_CreateVariable(const char* name, KKObjectBase* owner, int32_t variableId, int32_t arrayIndex);
int32_t DbgRef_CreateVariableIndexed(const char* name, KKObjectBase* owner, int32_t variableId,
                                     int32_t indexRefIndex);
int32_t DbgRef_CreateElement(int32_t parentIndex, int32_t arrayIndex);
int32_t DbgRef_CreateElementIndexed(int32_t parentIndex, int32_t indexRefIndex);
int32_t DbgRef_Register(DbgRef* ref);

// The table: its entries, count and capacity.
DbgRef** DbgRef_Table();
int32_t DbgRef_Count();
int32_t DbgRef_Capacity();
// The entry of a table index; null outside the table.
DbgRef* DbgRef_At(int32_t index);
// The table index a dbgref value carries; -1 for any other value.
int32_t DbgRef_IndexOf(const RValue* value);
void DbgRef_MakeValue(RValue* out, int32_t index);

// Process end (and tests): frees every reference and empties the table.
void DbgRef_FreeAll();

// ref_create (target, variable name or id, [index]).
void F_RefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
