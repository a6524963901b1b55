// obj_panel, one of the four panels whose faces unlock the studio door:
// each interaction turns the panel to its next face a quarter of a second
// later, and every turn recomputes door_panel from all four.
#include "game/common/panel_solution.h"
#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "world/events/event_dispatch.h"

TQL_BUILTIN(array_copy);
TQL_BUILTIN(array_length);
TQL_BUILTIN(call_later);
TQL_BUILTIN(show_debug_message);

TQL_GLOBAL(panel_id);
TQL_GLOBAL(doDoor);
TQL_GLOBAL(z);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(mod_panel);
TQL_GLOBAL(tex_panel);
TQL_GLOBAL(panelno);
TQL_GLOBAL(num);
TQL_GLOBAL(num_correct);
TQL_GLOBAL(_pan);
TQL_GLOBAL(door_panel);
TQL_GLOBAL(CheckPanelHush);
TQL_GLOBAL(CheckItem);

TQL_SCRIPT(tql_Object_obj_panel_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_panel_Create_0);
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_panel_Create_0);
TQL_SCRIPT(tql_Script_anon_CheckItem_tql_Object_obj_panel_Create_0_turn);

namespace {

using namespace world;

constexpr int32_t kFaces = 5, kPanels = 4;
constexpr double kSndTurn = 86, kGain = 5, kTurnAfter = 0.25, kSeconds = 0;

double Num(CInstance* self, const CompiledCodeRef& var) {
  return tql::GetReal(self, var);
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_panel_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_panel_PreCreate_0");
  Event_Inherited(self, other);
  tql::SetSelfMember(self, global_panel_id, RValue(0));
  tql::SetSelfMember(self, global_doDoor, RValue(true));
  tql::SetSelfMember(self, global_z, RValue(4));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_panel_PreCreate_0);

// The panel's five faces from the panels' picture strip; an id off the
// four leaves five faces of 0 and 0 as the right one.
TQL_SCRIPT(tql_Object_obj_panel_Create_0) {
  ScriptFrame frame("tql_Object_obj_panel_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_panel));
  tql::Set(self, global_panelno, tql::NewZeros(kFaces));
  tql::Set(self, global_num, RValue(0));
  tql::Set(self, global_num_correct, RValue(0));
  const double id = Num(self, global_panel_id);
  for (int32_t k = 0; k < kPanels; ++k) {
    if (!tql::Equal(id, k)) continue;
    tql::CallBuiltin(builtin_array_copy, {tql::Get(self, global_panelno), RValue(0),
                                          tql::Global(global_tex_panel), RValue(kFaces * k), RValue(kFaces)});
    tql::Set(self, global_num_correct, RValue(game_assets::kPanelSolution[k]));
  }
  tql::Set(self, global_tex, tql::Element(tql::Get(self, global_panelno), 0));
  tql::BindMethod(self, global_CheckItem, tql_Script_CheckItem_tql_Object_obj_panel_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_panel_Create_0);

// Each interaction schedules a turn of its own; quick ones all run.
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_panel_Create_0) {
  ScriptFrame frame("tql_Script_CheckItem_tql_Object_obj_panel_Create_0");
  RValue_AssignUndefined(&result);
  tql::CallBuiltin(builtin_call_later,
                   {RValue(kTurnAfter), RValue(kSeconds),
                    BoundTo(self, tql_Script_anon_CheckItem_tql_Object_obj_panel_Create_0_turn)},
                   self, other);
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckItem_tql_Object_obj_panel_Create_0);

// One turn: the next face, then the director's record of which panels show
// their right face, and the door's flag from the four.
TQL_SCRIPT(tql_Script_anon_CheckItem_tql_Object_obj_panel_Create_0_turn) {
  ScriptFrame frame("tql_Script_anon_CheckItem_tql_Object_obj_panel_Create_0_turn");
  RValue_AssignUndefined(&result);
  CallDirector(self, global_CheckPanelHush, {});
  PlayOnPlayer(self, kSndTurn, kGain);
  const RValue faces = tql::Get(self, global_panelno);
  double num = Num(self, global_num) + 1;
  if (tql::Greater(num, tql::CallBuiltinReal(builtin_array_length, {faces}) - 1)) num = 0;
  tql::Set(self, global_num, RValue(num));
  tql::Set(self, global_tex, tql::Element(faces, static_cast<int32_t>(num)));
  const RValue director(static_cast<double>(kObjCamera));
  CInstance* panel = self;
  CInstance* turned = self;
  for (WithScope with(panel, turned, RValue(kObjPanel)); with.Next();)
    tql::SetOnStrict(director, global__pan,
                     RValue(tql::Equal(Num(panel, global_num), Num(panel, global_num_correct))),
                     static_cast<int32_t>(Num(panel, global_panel_id)));
  bool all = true;
  for (int32_t k = 0; k < kPanels && all; ++k) all = tql::Truthy(tql::GetOn(director, global__pan, k));
  tql::SetGlobal(global_door_panel, RValue(all));
  tql::CallBuiltin(builtin_show_debug_message, {tql::Global(global_door_panel)});
  return result;
}
TQL_REGISTER_CODE(tql_Script_anon_CheckItem_tql_Object_obj_panel_Create_0_turn);
