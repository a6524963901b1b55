// obj_item, everything the character picks up or works by hand, and the
// three keys, which differ from it only in their definitions. A pick-up
// adds one to the player's count of the item or key, says what was found
// and removes the instance 20 frames after the last interaction.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "game/world/world_scripts.h"
#include "world/events/event_dispatch.h"

TQL_GLOBAL(doCrouch);
TQL_GLOBAL(doDoor);
TQL_GLOBAL(doNothing);
TQL_GLOBAL(key_id);
TQL_GLOBAL(t_1);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(mod_item);
TQL_GLOBAL(tex_item);
TQL_GLOBAL(i_keys);
TQL_GLOBAL(CheckItem);
TQL_GLOBAL(z);
TQL_GLOBAL(rot_x);
TQL_GLOBAL(scale_x);
TQL_GLOBAL(scale_y);
TQL_GLOBAL(scale_z);

TQL_STRING(kPickedUp, "Hai raccolto una\n");
TQL_STRING(kFoundThe, "Complimenti! Lei ha trovato la");
TQL_STRING(kFoundA, "Complimenti! Lei ha trovato un ");

namespace {

using namespace world;

constexpr double kGoneAfter = 20;
constexpr double kKeyStorage = 1, kKeyLocker = 2, kKeyClinic = 4;

void Define(CInstance* self, const CompiledCodeRef& var, const RValue& value) {
  tql::SetSelfMember(self, var, value);
}

// The two keys lying on shelves: twice their size, lifted and laid flat.
void DefineLyingKey(CInstance* self) {
  for (const CompiledCodeRef* scale : {&global_scale_x, &global_scale_y, &global_scale_z})
    Define(self, *scale, RValue(2));
  Define(self, global_z, RValue(4));
  Define(self, global_rot_x, RValue(-90));
}

// player.counts[id] += 1 when the instance holds an id; the id then goes,
// and the message shows. A bad id raises the array's error before anything
// changes.
void Grant(CInstance* self, const RValue& player, const CompiledCodeRef& idVar,
           const CompiledCodeRef& countsVar) {
  const double id = tql::GetReal(self, idVar);
  if (tql::Equal(id, 0)) return;
  if (!CountUp(player, countsVar, static_cast<int32_t>(id))) return;
  tql::Set(self, idVar, RValue(0));
  SetText(self, T(self, tql::Get(self, global_t_1)));
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_item_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_item_PreCreate_0");
  Event_Inherited(self, other);
  Define(self, global_doCrouch, RValue(false));
  Define(self, global_doDoor, RValue(false));
  Define(self, global_doNothing, RValue(false));
  Define(self, global_item_id, RValue(0));
  Define(self, global_key_id, RValue(0));
  Define(self, global_t_1, kPickedUp);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_item_Create_0) {
  ScriptFrame frame("tql_Object_obj_item_Create_0");
  const int32_t id = static_cast<int32_t>(tql::GetReal(self, global_item_id));
  tql::Set(self, global_model, tql::Element(tql::Global(global_mod_item), id));
  tql::Set(self, global_tex, tql::Element(tql::Global(global_tex_item), id));
  tql::BindMethod(self, global_CheckItem, tql_Script_CheckItem_tql_Object_obj_item_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_Create_0);

// (player): what the instance holds goes to the player, once; every
// interaction restarts the countdown to its removal.
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_item_Create_0) {
  ScriptFrame frame("tql_Script_CheckItem_tql_Object_obj_item_Create_0");
  RValue_AssignUndefined(&result);
  const RValue& player = tql::Arg(argc, args, 0);
  Grant(self, player, global_item_id, global_i_item);
  Grant(self, player, global_key_id, global_i_keys);
  self->SetAlarm(0, static_cast<int32_t>(kGoneAfter));
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckItem_tql_Object_obj_item_Create_0);

TQL_SCRIPT(tql_Object_obj_item_Alarm_0) {
  ScriptFrame frame("tql_Object_obj_item_Alarm_0");
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_Alarm_0);

TQL_SCRIPT(tql_Object_obj_key_storage_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_key_storage_PreCreate_0");
  Event_Inherited(self, other);
  Define(self, global_key_id, RValue(kKeyStorage));
  Define(self, global_t_1, kFoundThe);
  DefineLyingKey(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_key_storage_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_key_locker_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_key_locker_PreCreate_0");
  Event_Inherited(self, other);
  Define(self, global_key_id, RValue(kKeyLocker));
  Define(self, global_t_1, kFoundA);
  DefineLyingKey(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_key_locker_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_key_clinic_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_key_clinic_PreCreate_0");
  Event_Inherited(self, other);
  Define(self, global_key_id, RValue(kKeyClinic));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_key_clinic_PreCreate_0);
