#include "core/objects/member_map.h"

#include "core/memory/value_slot_pool.h"

RValue* MemberSlot_Alloc() {
  return VarPool_Alloc();
}
void MemberSlot_Free(RValue* slot) {
  VarPool_Free(slot, nullptr);
}
