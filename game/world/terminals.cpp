// obj_item_code and obj_item_computer, the two terminals that hand over to
// the director's screens: the keypad, which takes no press for its first
// half second, and the desktop with the agreements.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "world/events/event_dispatch.h"

TQL_BUILTIN(call_later);
TQL_BUILTIN(window_set_cursor);

TQL_GLOBAL(rot_y);
TQL_GLOBAL(doNothing);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(mod_item_gun);
TQL_GLOBAL(tex_item_gun);
TQL_GLOBAL(k_fire);
TQL_GLOBAL(isComputer);
TQL_GLOBAL(isCode);
TQL_GLOBAL(canCode);
TQL_GLOBAL(cc);
TQL_GLOBAL(CheckItem);

TQL_SCRIPT(tql_Object_obj_item_code_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_item_code_Create_0);
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_item_code_Create_0);
TQL_SCRIPT(tql_Script_anon_CheckItem_tql_Object_obj_item_code_Create_0_cc);
TQL_SCRIPT(tql_Object_obj_item_computer_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_item_computer_Create_0);
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_item_computer_Create_0);

namespace {

using namespace world;

constexpr double kAcceptAfter = 0.5, kSeconds = 0, kCursorHand = -21, kCursorArrow = -2;

// Both terminals: seen side on, worked without an animation.
void DefineTerminal(CInstance* self) {
  tql::SetSelfMember(self, global_rot_y, RValue(90));
  tql::SetSelfMember(self, global_doNothing, RValue(true));
}
void MakeTerminal(CInstance* self, TQL_CompiledFunction check) {
  tql::Set(self, global_model, tql::Global(global_mod_item_gun));
  tql::Set(self, global_tex, tql::Global(global_tex_item_gun));
  tql::BindMethod(self, global_CheckItem, check);
}
// The screen opens; the press that opened it is not a press on it.
void OpenScreen(bool keypad) {
  tql::SetOnStrict(RValue(static_cast<double>(kObjPlayer)), global_k_fire, RValue(false));
  SetDirector(global_isComputer, RValue(true));
  SetDirector(global_isCode, RValue(keypad));
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_item_code_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_item_code_PreCreate_0");
  Event_Inherited(self, other);
  DefineTerminal(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_code_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_item_code_Create_0) {
  ScriptFrame frame("tql_Object_obj_item_code_Create_0");
  MakeTerminal(self, tql_Script_CheckItem_tql_Object_obj_item_code_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_code_Create_0);

// Bound to the code terminal: the keypad starts to take presses.
TQL_SCRIPT(tql_Script_anon_CheckItem_tql_Object_obj_item_code_Create_0_cc) {
  ScriptFrame frame("tql_Script_anon_CheckItem_tql_Object_obj_item_code_Create_0_cc");
  RValue_AssignUndefined(&result);
  SetDirector(global_canCode, RValue(true));
  return result;
}
TQL_REGISTER_CODE(tql_Script_anon_CheckItem_tql_Object_obj_item_code_Create_0_cc);

TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_item_code_Create_0) {
  ScriptFrame frame("tql_Script_CheckItem_tql_Object_obj_item_code_Create_0");
  RValue_AssignUndefined(&result);
  OpenScreen(true);
  tql::Set(self, global_cc, BoundTo(self, tql_Script_anon_CheckItem_tql_Object_obj_item_code_Create_0_cc));
  tql::CallBuiltin(builtin_call_later, {RValue(kAcceptAfter), RValue(kSeconds), tql::Get(self, global_cc)},
                   self, other);
  tql::CallBuiltin(builtin_window_set_cursor, {RValue(kCursorHand)}, self, other);
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckItem_tql_Object_obj_item_code_Create_0);

TQL_SCRIPT(tql_Object_obj_item_computer_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_item_computer_PreCreate_0");
  Event_Inherited(self, other);
  DefineTerminal(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_computer_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_item_computer_Create_0) {
  ScriptFrame frame("tql_Object_obj_item_computer_Create_0");
  MakeTerminal(self, tql_Script_CheckItem_tql_Object_obj_item_computer_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_item_computer_Create_0);

TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_item_computer_Create_0) {
  ScriptFrame frame("tql_Script_CheckItem_tql_Object_obj_item_computer_Create_0");
  RValue_AssignUndefined(&result);
  OpenScreen(false);
  tql::CallBuiltin(builtin_window_set_cursor, {RValue(kCursorArrow)}, self, other);
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckItem_tql_Object_obj_item_computer_Create_0);
