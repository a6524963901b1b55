#include "core/member_map.h"

#include "core/runtime_memory.h"

RValue* MemberSlot_Alloc() {
  return static_cast<RValue*>(Runtime_Alloc(sizeof(RValue)));
}
void MemberSlot_Free(RValue* slot) {
  Runtime_Free(slot);
}
