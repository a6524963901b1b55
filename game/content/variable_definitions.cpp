// The variable definitions that the game's data leaves to the game: the
// roots of the drawn families define what the director's drawing of their
// members reads, and the members reach them through event_inherited before
// their own definitions, so every drawn instance carries its height,
// rotations and scales before its first draw.
#include "game/common/script_face.h"
#include "game/common/script_struct.h"

TQL_GLOBAL(z);
TQL_GLOBAL(zheight);
TQL_GLOBAL(rot_x);
TQL_GLOBAL(rot_y);
TQL_GLOBAL(scale_x);
TQL_GLOBAL(scale_y);
TQL_GLOBAL(scale_z);

namespace {

// A monster's chest: where the player's gun bends its aim to.
constexpr double kMonsterChestHeight = 28;

void Define(CInstance* self, const CompiledCodeRef& var, double value) {
  tql::SetSelfMember(self, var, RValue(value));
}

// Drawn upright or rotated: at the floor, unturned, at its own size.
void DefinePropVariables(CInstance* self) {
  Define(self, global_z, 0);
  Define(self, global_rot_x, 0);
  Define(self, global_rot_y, 0);
  Define(self, global_scale_x, 1);
  Define(self, global_scale_y, 1);
  Define(self, global_scale_z, 1);
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_prop_shown_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_prop_shown_PreCreate_0");
  DefinePropVariables(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_prop_shown_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_prop_upright_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_prop_upright_PreCreate_0");
  DefinePropVariables(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_prop_upright_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_prop_rotated_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_prop_rotated_PreCreate_0");
  DefinePropVariables(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_prop_rotated_PreCreate_0);

// The monsters stand on the floor; the gun's aim bends toward their chest.
TQL_SCRIPT(tql_Object_obj_monster_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_monster_PreCreate_0");
  Define(self, global_zheight, kMonsterChestHeight);
  Define(self, global_z, 0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_monster_PreCreate_0);
