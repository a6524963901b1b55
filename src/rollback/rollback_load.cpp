// Loading a saved instance section back into the running room, and reading
// one into detached instances that belong to no room.
#include <memory>

#include "core/buffers/value_buffer.h"
#include "core/errors/error.h"
#include "core/objects/var_hash_map.h"
#include "rollback/rollback_state.h"
#include "world/instance.h"
#include "world/instance_lifecycle.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/variables/global_variables.h"

namespace {

// The instance's layer as the room holds it: an instance whose layer id
// names no layer of this room keeps what it has.
void RepairLayer(CRoom* room, CInstance* instance) {
  if (instance->layer == -1) return;
  CLayer* layer = room->FindLayerByID(instance->layer);
  if (!layer) return;
  const int32_t elementLayer = room->GetInstanceLayerID(instance->id);
  if (elementLayer == layer->id) return;
  instance->layer = elementLayer;
  room->AddInstanceToLayer(layer, instance);
}

CInstance* CreateAgain(CRoom* room) {
  return room->CreateInstance(0, 0, Object_InternalIndex());
}

// What a load works with, kept from load to load (a rollback game may load
// every frame): the tables keep their room instead of being made and grown
// again each time.
struct LoadTables {
  std::vector<int32_t> order;
  // Saved id -> the live managed instance that carries it (null: none).
  RobinHoodMap<int32_t, CInstance*, Int32KeyTraits> live;
  RollbackDeserializer reader;
  bool inUse = false;
};

}  // namespace

bool RollbackState_Load(IBuffer* buffer, const int32_t* savedIds) {
  static LoadTables kept;
  // A load begun inside another (a clean-up event's script) has its own.
  std::unique_ptr<LoadTables> own;
  if (kept.inUse) own = std::make_unique<LoadTables>();
  LoadTables& tables = own ? *own : kept;
  tables.inUse = true;
  struct Done {
    LoadTables* tables;
    ~Done() {
      tables->reader.Finish();
      tables->inUse = false;
    }
  } done{&tables};

  std::vector<int32_t>& order = tables.order;
  order.clear();
  if (savedIds && savedIds[0] > 0) order.assign(savedIds + 1, savedIds + 1 + savedIds[0]);
  RobinHoodMap<int32_t, CInstance*, Int32KeyTraits>& live = tables.live;
  live.Clear();
  for (int32_t id : order) live.Insert(id, nullptr);

  std::vector<CInstance*> cleanUp;
  const int64_t frame = Runner_Globals().frameNumber;
  InstanceIterator it;
  InstanceIterator_Begin(&it, -3, nullptr, nullptr, false);
  for (KKObjectBase* o = InstanceIterator_Current(&it); o;
       InstanceIterator_Next(&it), o = InstanceIterator_Current(&it)) {
    auto* instance = static_cast<CInstance*>(o);
    if (!(instance->instanceFlags & INSTANCE_MANAGED)) continue;
    if (CInstance** entry = live.FindValue(instance->id)) {
      *entry = instance;
    } else if (!(instance->instanceFlags & INSTANCE_DESTROY_DEFERRED) ||
               instance->deferredDestroyFrame > frame) {
      cleanUp.push_back(instance);
    }
  }
  // Destroyed after the walk: an immediate destroy takes the instance off
  // the lists being walked.
  for (CInstance* instance : cleanUp) Instance_Destroy(instance, instance, -1, false, true);

  CRoom* room = Run_Room();
  RollbackDeserializer& reader = tables.reader;
  reader.Reset(order);
  const int32_t count = Buffer_GetS32(buffer);
  if (savedIds || count == 0) {
    for (int32_t id : order) {
      CInstance** found = live.FindValue(id);
      if (found && *found) {
        if (!reader.ReadInstance(buffer, *found, false)) return false;
        if (room) RepairLayer(room, *found);
      } else if (room) {
        CInstance* made = CreateAgain(room);
        if (!made || !reader.ReadInstance(buffer, made, true)) return false;
      }
    }
  } else if (room) {
    for (int32_t k = 0; k < count; ++k) {
      CInstance* made = CreateAgain(room);
      if (!made || !reader.ReadInstance(buffer, made, true)) return false;
    }
  }
  reader.ResolvePendingInstances();
  return true;
}

bool RollbackState_TryReadDetached(IBuffer* buffer, std::vector<CInstance*>* out) {
  try {
    return RollbackState_ReadDetached(buffer, out);
  } catch (const KKTQLException&) {
    Error_State().occurred = false;
    return false;
  }
}

bool RollbackState_ReadDetached(IBuffer* buffer, std::vector<CInstance*>* out) {
  const int32_t count = Buffer_GetS32(buffer);
  // Each record takes well over one byte: a count beyond the bytes left is
  // damage, not a reason to make instances.
  if (count < 0 || count > buffer->BytesLeft()) {
    Error_Report("Invalid count %d (malformed input?).", count);
    return false;
  }
  RollbackDeserializer reader;
  for (int32_t k = 0; k < count && buffer->BytesLeft() > 0; ++k) {
    auto* instance = new CInstance(0, 0, 0, Object_InternalIndex(), false);
    out->push_back(instance);
    const int64_t before = buffer->BytesLeft();
    reader.ReadInstance(buffer, instance, true);
    // A record cut short reads nothing more: the rest is not there.
    if (buffer->BytesLeft() == before) break;
  }
  return true;
}
