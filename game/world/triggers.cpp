// obj_trigger, the spots that answer the player's interaction and attacks
// without being doors or items, and its two kinds that only explain
// something. The kinds keep the family's definitions but not its Create.
// A trigger with no HitTrigger of its own is passed over by the attack.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"

TQL_GLOBAL(canInteract);
TQL_GLOBAL(t_);
TQL_GLOBAL(CheckTrigger);
TQL_GLOBAL(HitTrigger);

TQL_STRING(
    kTooFar,
    "Non ci sono telecamere abbastanza vicine al dispositivo, pertanto non le è possibile utilizzarlo.");
TQL_STRING(kShutterDoor, "trig_shutter_door");
TQL_STRING(kNoText, "");

TQL_SCRIPT(tql_Object_obj_trigger_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_trigger_Create_0);
TQL_SCRIPT(tql_Object_obj_trigger_toofar_Create_0);
TQL_SCRIPT(tql_Object_obj_trigger_bigdoor_Create_0);
TQL_SCRIPT(tql_Script_CheckTrigger_tql_Object_obj_trigger_Create_0);
TQL_SCRIPT(tql_Script_CheckTrigger_tql_Object_obj_trigger_toofar_Create_0);
TQL_SCRIPT(tql_Script_HitTrigger_tql_Object_obj_trigger_toofar_Create_0);
TQL_SCRIPT(tql_Script_CheckTrigger_tql_Object_obj_trigger_bigdoor_Create_0);
TQL_SCRIPT(tql_Script_HitTrigger_tql_Object_obj_trigger_bigdoor_Create_0);

namespace {

using namespace world;

// Says the text only while no other subtitle is on screen.
void SayIfQuiet(CInstance* self, const RValue& text) {
  if (tql::Equals(Director(global_t_), kNoText)) SetText(self, text);
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_trigger_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_trigger_PreCreate_0");
  tql::SetSelfMember(self, global_canInteract, RValue(true));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_trigger_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_trigger_Create_0) {
  ScriptFrame frame("tql_Object_obj_trigger_Create_0");
  tql::BindMethod(self, global_CheckTrigger, tql_Script_CheckTrigger_tql_Object_obj_trigger_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_trigger_Create_0);

TQL_SCRIPT(tql_Script_CheckTrigger_tql_Object_obj_trigger_Create_0) {
  ScriptFrame frame("tql_Script_CheckTrigger_tql_Object_obj_trigger_Create_0");
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckTrigger_tql_Object_obj_trigger_Create_0);

// The device out of the cameras' reach: the sentence as it stands.
TQL_SCRIPT(tql_Object_obj_trigger_toofar_Create_0) {
  ScriptFrame frame("tql_Object_obj_trigger_toofar_Create_0");
  tql::BindMethod(self, global_CheckTrigger, tql_Script_CheckTrigger_tql_Object_obj_trigger_toofar_Create_0);
  tql::BindMethod(self, global_HitTrigger, tql_Script_HitTrigger_tql_Object_obj_trigger_toofar_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_trigger_toofar_Create_0);

TQL_SCRIPT(tql_Script_CheckTrigger_tql_Object_obj_trigger_toofar_Create_0) {
  ScriptFrame frame("tql_Script_CheckTrigger_tql_Object_obj_trigger_toofar_Create_0");
  RValue_AssignUndefined(&result);
  SayIfQuiet(self, kTooFar);
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckTrigger_tql_Object_obj_trigger_toofar_Create_0);

TQL_SCRIPT(tql_Script_HitTrigger_tql_Object_obj_trigger_toofar_Create_0) {
  ScriptFrame frame("tql_Script_HitTrigger_tql_Object_obj_trigger_toofar_Create_0");
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_HitTrigger_tql_Object_obj_trigger_toofar_Create_0);

// The shutter door that never opens.
TQL_SCRIPT(tql_Object_obj_trigger_bigdoor_Create_0) {
  ScriptFrame frame("tql_Object_obj_trigger_bigdoor_Create_0");
  tql::BindMethod(self, global_CheckTrigger, tql_Script_CheckTrigger_tql_Object_obj_trigger_bigdoor_Create_0);
  tql::BindMethod(self, global_HitTrigger, tql_Script_HitTrigger_tql_Object_obj_trigger_bigdoor_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_trigger_bigdoor_Create_0);

TQL_SCRIPT(tql_Script_CheckTrigger_tql_Object_obj_trigger_bigdoor_Create_0) {
  ScriptFrame frame("tql_Script_CheckTrigger_tql_Object_obj_trigger_bigdoor_Create_0");
  RValue_AssignUndefined(&result);
  SayIfQuiet(self, T(self, kShutterDoor));
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckTrigger_tql_Object_obj_trigger_bigdoor_Create_0);

TQL_SCRIPT(tql_Script_HitTrigger_tql_Object_obj_trigger_bigdoor_Create_0) {
  ScriptFrame frame("tql_Script_HitTrigger_tql_Object_obj_trigger_bigdoor_Create_0");
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_HitTrigger_tql_Object_obj_trigger_bigdoor_Create_0);
