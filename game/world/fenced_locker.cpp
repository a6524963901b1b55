// obj_locker_fenced, the cage the crowbar lies in, and the door it makes
// for itself at the room's start. The crowbar's interaction sets the door's
// target angle; the door then swings 90 degrees, 5 a step, and reports
// itself open from its first step on. It never closes.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"

TQL_BUILTIN(instance_create_depth);

TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(open);
TQL_GLOBAL(new_angle);
TQL_GLOBAL(mod_locker_fenced);
TQL_GLOBAL(mod_locker_fenced_door);
TQL_GLOBAL(tex_furnitures);

TQL_SCRIPT(tql_Object_obj_locker_fenced_Create_0);
TQL_SCRIPT(tql_Object_obj_locker_fenced_Other_4);
TQL_SCRIPT(tql_Object_obj_locker_fenced_door_Create_0);
TQL_SCRIPT(tql_Object_obj_locker_fenced_door_Other_4);
TQL_SCRIPT(tql_Object_obj_locker_fenced_door_Step_0);

namespace {

using namespace world;

constexpr double kSwingStep = 5;

}  // namespace

TQL_SCRIPT(tql_Object_obj_locker_fenced_Create_0) {
  ScriptFrame frame("tql_Object_obj_locker_fenced_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_locker_fenced));
  tql::Set(self, global_tex, tql::Global(global_tex_furnitures));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_locker_fenced_Create_0);

// Room Start: the door on the cage, turned as the cage is.
TQL_SCRIPT(tql_Object_obj_locker_fenced_Other_4) {
  ScriptFrame frame("tql_Object_obj_locker_fenced_Other_4");
  const RValue made = tql::CallBuiltin(builtin_instance_create_depth,
                                       {RValue(self->x), RValue(self->y), tql::GetBuiltin(self, "depth"),
                                        RValue(static_cast<double>(kObjLockerFencedDoor))},
                                       self, self);
  if (CInstance* door = InstanceOf(made)) tql::SetBuiltin(door, "image_angle", RValue(self->image_angle));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_locker_fenced_Other_4);

TQL_SCRIPT(tql_Object_obj_locker_fenced_door_Create_0) {
  ScriptFrame frame("tql_Object_obj_locker_fenced_door_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_locker_fenced_door));
  tql::Set(self, global_tex, tql::Global(global_tex_furnitures));
  tql::Set(self, global_open, RValue(false));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_locker_fenced_door_Create_0);

// Room Start, after the cage has turned it: shut where it stands.
TQL_SCRIPT(tql_Object_obj_locker_fenced_door_Other_4) {
  ScriptFrame frame("tql_Object_obj_locker_fenced_door_Other_4");
  tql::Set(self, global_new_angle, RValue(self->image_angle));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_locker_fenced_door_Other_4);

TQL_SCRIPT(tql_Object_obj_locker_fenced_door_Step_0) {
  ScriptFrame frame("tql_Object_obj_locker_fenced_door_Step_0");
  if (tql::Less(tql::GetReal(self, global_new_angle), self->image_angle)) {
    tql::Set(self, global_open, RValue(true));
    tql::SetBuiltin(self, "image_angle", RValue(self->image_angle - kSwingStep));
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_locker_fenced_door_Step_0);
