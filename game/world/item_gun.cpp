// obj_item_gun, weapon 2. Taking it sends the doll (object 26) to its
// place by the gun's shelf and starts the doll's own move.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "world/events/event_dispatch.h"

TQL_BUILTIN(string);

TQL_GLOBAL(t_1);
TQL_GLOBAL(t_);
TQL_GLOBAL(rot_y);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(mod_item_gun);
TQL_GLOBAL(tex_item_gun);
TQL_GLOBAL(agr_bullets);
TQL_GLOBAL(CheckItem);

TQL_STRING(kGunText, "item_gun");
TQL_STRING(kFullText, "item_gun_full");
TQL_STRING(kFullText2, "item_gun_full_2");

TQL_SCRIPT(tql_Object_obj_item_gun_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_item_gun_Create_0);
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_item_gun_Create_0);

namespace {

using namespace world;

constexpr int32_t kGun = 2, kGoneAfter = 50;
constexpr double kDollX = 302, kDollY = 134, kDollAngle = 48;

}  // namespace

TQL_SCRIPT(tql_Object_obj_item_gun_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_item_gun_PreCreate_0");
  Event_Inherited(self, other);
  tql::SetSelfMember(self, global_item_id, RValue(kGun));
  tql::SetSelfMember(self, global_t_1, kGunText);
  tql::SetSelfMember(self, global_rot_y, RValue(90));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_gun_PreCreate_0);

// With more than one bullet granted, the fuller message is made too; the
// pick-up keeps the plain one.
TQL_SCRIPT(tql_Object_obj_item_gun_Create_0) {
  ScriptFrame frame("tql_Object_obj_item_gun_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_item_gun));
  tql::Set(self, global_tex, tql::Global(global_tex_item_gun));
  const RValue bullets = tql::Global(global_agr_bullets);
  if (tql::Greater(tql::Real(bullets), 1)) {
    RValue text = T(self, kFullText);
    text = tql::Add(text, tql::CallBuiltin(builtin_string, {bullets}));
    text = tql::Add(text, T(self, kFullText2));
    tql::Set(self, global_t_, text);
  }
  tql::BindMethod(self, global_CheckItem, tql_Script_CheckItem_tql_Object_obj_item_gun_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_gun_Create_0);

// (player): once; later interactions neither give nor restart the removal.
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_item_gun_Create_0) {
  ScriptFrame frame("tql_Script_CheckItem_tql_Object_obj_item_gun_Create_0");
  RValue_AssignUndefined(&result);
  if (!TakeWeapon(self, tql::Arg(argc, args, 0), kGun)) return result;
  CInstance* doll = self;
  CInstance* gun = self;
  for (WithScope with(doll, gun, RValue(kObjMonsterDoll)); with.Next();) {
    tql::SetBuiltin(doll, "x", RValue(kDollX));
    tql::SetBuiltin(doll, "y", RValue(kDollY));
    tql::SetBuiltin(doll, "image_angle", RValue(kDollAngle));
    doll->SetAlarm(2, 1);
  }
  SetText(self, T(self, tql::Get(self, global_t_1)));
  self->SetAlarm(0, kGoneAfter);
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckItem_tql_Object_obj_item_gun_Create_0);
