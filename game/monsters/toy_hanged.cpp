// The hanged toy: the toy's model held in its low hanging pose, made and
// stepped once at creation. It carries a monster's health and GetHit so
// that the player's hit search and aim pass it by.
#include "game/monsters/monster_face.h"

TQL_GLOBAL(GetHit);
TQL_GLOBAL(mod_monster_toy);

TQL_STRING(kHangedLow, "hanged_low");

TQL_SCRIPT(tql_Script_GetHit_tql_Object_obj_monster_toy_hanged_Create_0);

TQL_SCRIPT(tql_Object_obj_monster_toy_hanged_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_monster_toy_hanged_PreCreate_0");
  monsters::DefineStillFigure(self, other, kHangedLow);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_monster_toy_hanged_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_monster_toy_hanged_Create_0) {
  ScriptFrame frame("tql_Object_obj_monster_toy_hanged_Create_0");
  tql::Set(self, global_enemy_health, 0);
  monsters::HoldPose(self, other, global_mod_monster_toy);
  tql::BindMethod(self, global_GetHit, tql_Script_GetHit_tql_Object_obj_monster_toy_hanged_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_monster_toy_hanged_Create_0);

// Nothing hurts it.
TQL_SCRIPT(tql_Script_GetHit_tql_Object_obj_monster_toy_hanged_Create_0) {
  ScriptFrame frame("tql_Script_GetHit_tql_Object_obj_monster_toy_hanged_Create_0");
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_GetHit_tql_Object_obj_monster_toy_hanged_Create_0);
