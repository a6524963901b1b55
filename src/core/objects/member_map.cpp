#include "core/objects/member_map.h"

#include "core/gc/collector_thread.h"
#include "core/memory/value_slot_pool.h"

RValue* MemberSlot_Alloc() {
  return VarPool_Alloc();
}
void MemberSlot_Free(RValue* slot) {
  VarPool_Free(slot, nullptr);
}

void MemberMap_Destroy(MemberMap* map, GCDeferredList* list) {
  while (map->spareSlots) {
    RValue* slot = MemberMap_TakeSlot(map);
    if (list) {
      DecrefList_PushSlot(list, slot);
    } else {
      MemberSlot_Free(slot);
    }
  }
  delete map;
}
