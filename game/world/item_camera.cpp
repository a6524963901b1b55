// obj_item_camera, weapon 3, which the lowered camera 26 leaves on the
// floor during the button's countdown. Taking it ends the countdown and
// its silence, hands camera 26's triggers to camera 25 and removes
// camera 26 half a second later.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "world/events/event_dispatch.h"

TQL_BUILTIN(call_later);

TQL_GLOBAL(t_1);
TQL_GLOBAL(rot_y);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(mod_item_gun);
TQL_GLOBAL(tex_item_gun);
TQL_GLOBAL(active);
TQL_GLOBAL(isSilent);
TQL_GLOBAL(camno);
TQL_GLOBAL(dest);
TQL_GLOBAL(CheckItem);

TQL_STRING(kCameraText, "item_camera");

TQL_SCRIPT(tql_Object_obj_item_camera_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_item_camera_Create_0);
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_item_camera_Create_0);
TQL_SCRIPT(tql_Script_anon_CheckItem_tql_Object_obj_item_camera_Create_0_dest);

namespace {

using namespace world;

constexpr int32_t kCameraItem = 3, kGoneAfter = 50;
constexpr double kCameraDown = 26, kCameraNext = 25, kSpotGoesAfter = 0.5, kSeconds = 0;

}  // namespace

TQL_SCRIPT(tql_Object_obj_item_camera_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_item_camera_PreCreate_0");
  Event_Inherited(self, other);
  tql::SetSelfMember(self, global_item_id, RValue(kCameraItem));
  tql::SetSelfMember(self, global_t_1, kCameraText);
  tql::SetSelfMember(self, global_rot_y, RValue(90));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_camera_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_item_camera_Create_0) {
  ScriptFrame frame("tql_Object_obj_item_camera_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_item_gun));
  tql::Set(self, global_tex, tql::Global(global_tex_item_gun));
  tql::BindMethod(self, global_CheckItem, tql_Script_CheckItem_tql_Object_obj_item_camera_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_camera_Create_0);

// Bound to a camera spot: the spot goes.
TQL_SCRIPT(tql_Script_anon_CheckItem_tql_Object_obj_item_camera_Create_0_dest) {
  ScriptFrame frame("tql_Script_anon_CheckItem_tql_Object_obj_item_camera_Create_0_dest");
  RValue_AssignUndefined(&result);
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Script_anon_CheckItem_tql_Object_obj_item_camera_Create_0_dest);

// (player): once; later interactions neither give nor restart the removal.
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_item_camera_Create_0) {
  ScriptFrame frame("tql_Script_CheckItem_tql_Object_obj_item_camera_Create_0");
  RValue_AssignUndefined(&result);
  if (!TakeWeapon(self, tql::Arg(argc, args, 0), kCameraItem)) return result;
  // The countdown's pending alarm finds the button idle.
  tql::SetOnStrict(RValue(static_cast<double>(kObjButton)), global_active, RValue(false));
  SetDirector(global_isSilent, RValue(false));
  SetText(self, T(self, tql::Get(self, global_t_1)));
  CInstance* trigger = self;
  CInstance* item = self;
  for (WithScope with(trigger, item, RValue(kObjCameraTrigger)); with.Next();)
    if (tql::Equal(tql::GetReal(trigger, global_camno), kCameraDown))
      tql::Set(trigger, global_camno, kCameraNext);
  CInstance* spot = self;
  for (WithScope with(spot, item, RValue(kObjCameraSpot)); with.Next();) {
    if (!tql::Equal(tql::GetReal(spot, global_camno), kCameraDown)) continue;
    tql::Set(spot, global_dest,
             BoundTo(spot, tql_Script_anon_CheckItem_tql_Object_obj_item_camera_Create_0_dest));
    tql::CallBuiltin(builtin_call_later,
                     {RValue(kSpotGoesAfter), RValue(kSeconds), tql::Get(spot, global_dest)}, spot, item);
  }
  self->SetAlarm(0, kGoneAfter);
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckItem_tql_Object_obj_item_camera_Create_0);
