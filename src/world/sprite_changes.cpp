#include "world/sprite_changes.h"

#include "core/code/builtin_table.h"
#include "core/values/value.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite_builtins.h"
#include "draw/sprites/sprite_table.h"
#include "world/instance.h"
#include "world/instance_flags.h"
#include "world/room_hooks.h"

namespace {

void MarkInstances(int32_t sprite) {
  CRoom* room = Run_Room();
  if (room == nullptr) return;
  for (CInstance* first : {Room_FirstActive(room), Room_FirstDeactivated(room)}) {
    for (CInstance* i = first; i != nullptr; i = i->roomNext) {
      if (i->sprite_index != sprite) continue;
      i->SetFlag(INSTANCE_BBOX_DIRTY, true);
      i->QueueCollisionUpdate();
    }
  }
}

template <void (*Change)(RValue&, RValue*)>
void F_Changes(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Change(result, args);
  Instance_ApplySpriteChanges();
}

struct ChangeBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int argumentCount;
};
const ChangeBuiltin kChangeBuiltins[] = {
    {"sprite_set_offset", F_Changes<SpriteBuiltin_SetOffset>, 3},
    {"sprite_set_bbox_mode", F_Changes<SpriteBuiltin_SetBBoxMode>, 2},
    {"sprite_set_bbox", F_Changes<SpriteBuiltin_SetBBox>, 5},
    {"sprite_replace", F_Changes<SpriteBuiltin_Replace>, 7},
};

}  // namespace

void Instance_ApplySpriteChanges() {
  for (int32_t sprite : Sprite_TakeGeometryChanges()) MarkInstances(sprite);
}

// They take their places in the resource table.
void SpriteChanges_RegisterBuiltins() {
  for (const ChangeBuiltin& b : kChangeBuiltins) Graphics_TakeBuiltin(b.name, b.function, b.argumentCount);
}
