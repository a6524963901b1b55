// Saving the instance section of a frame state.
#include "core/buffers/value_buffer.h"
#include "core/memory/memory_manager.h"
#include "rollback/rollback_state.h"
#include "world/instance.h"
#include "world/object_lists.h"

bool RollbackState_IsSaved(const CInstance* instance) {
  const uint32_t flags = instance->instanceFlags;
  return (flags & INSTANCE_MANAGED) && !(flags & (INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED));
}

bool RollbackState_Save(IBuffer* buffer, int32_t** ids, int32_t* idsSize, int32_t* statistics) {
  std::vector<CInstance*> saved;
  InstanceIterator it;
  InstanceIterator_Begin(&it, -3, nullptr, nullptr, false);
  for (KKObjectBase* o = InstanceIterator_Current(&it); o;
       InstanceIterator_Next(&it), o = InstanceIterator_Current(&it)) {
    auto* instance = static_cast<CInstance*>(o);
    if (RollbackState_IsSaved(instance)) saved.push_back(instance);
  }
  const auto count = static_cast<int32_t>(saved.size());
  if (statistics) statistics[0] = count;
  auto* list = static_cast<int32_t*>(
      MemoryManager_Allocate(sizeof(int32_t) * (saved.size() + 1), __FILE__, __LINE__, true));
  list[0] = count;
  for (int32_t k = 0; k < count; ++k) list[k + 1] = saved[static_cast<size_t>(k)]->id;
  *ids = list;
  *idsSize = 4 * count + 4;

  // Kept from save to save (a rollback game saves every frame): its tables
  // keep their room instead of being made and grown again each time.
  static RollbackSerializer writer;
  writer.Reset(saved);
  Buffer_PutS32(buffer, count);
  for (CInstance* instance : saved)
    if (!writer.WriteInstance(buffer, instance)) return false;
  return true;
}
