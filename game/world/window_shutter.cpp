// obj_window_shutter, the shutter over a window that the keypad's answer
// opens, leaving a jump point on each side of the window; and
// obj_door_shutter, the shutter door that never opens.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "world/events/event_dispatch.h"

TQL_GLOBAL(open);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(z);
TQL_GLOBAL(mod_window_shutter_closed);
TQL_GLOBAL(mod_window_shutter_open);
TQL_GLOBAL(mod_door_shutter_closed);
TQL_GLOBAL(tex_window_shutter);
TQL_GLOBAL(OpenShutter);

TQL_STRING(kTriggers, "triggers");

TQL_SCRIPT(tql_Object_obj_window_shutter_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_window_shutter_Create_0);
TQL_SCRIPT(tql_Script_OpenShutter_tql_Object_obj_window_shutter_Create_0);
TQL_SCRIPT(tql_Object_obj_door_shutter_Create_0);

namespace {

using namespace world;

constexpr double kJumpGap = 5;

}  // namespace

TQL_SCRIPT(tql_Object_obj_window_shutter_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_window_shutter_PreCreate_0");
  Event_Inherited(self, other);
  tql::SetSelfMember(self, global_open, RValue(false));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_window_shutter_PreCreate_0);

// A shutter placed open shows so, but has no jump points.
TQL_SCRIPT(tql_Object_obj_window_shutter_Create_0) {
  ScriptFrame frame("tql_Object_obj_window_shutter_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_window_shutter_closed));
  tql::Set(self, global_tex, tql::Global(global_tex_window_shutter));
  tql::Set(self, global_z, RValue(0));
  if (tql::GetBool(self, global_open))
    tql::Set(self, global_model, tql::Global(global_mod_window_shutter_open));
  tql::BindMethod(self, global_OpenShutter, tql_Script_OpenShutter_tql_Object_obj_window_shutter_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_window_shutter_Create_0);

// Once: the shut model is what says the shutter is shut. Creating on a
// room without the layer "triggers" is the runtime's error.
TQL_SCRIPT(tql_Script_OpenShutter_tql_Object_obj_window_shutter_Create_0) {
  ScriptFrame frame("tql_Script_OpenShutter_tql_Object_obj_window_shutter_Create_0");
  RValue_AssignUndefined(&result);
  if (!tql::Equals(tql::Get(self, global_model), tql::Global(global_mod_window_shutter_closed)))
    return result;
  tql::Set(self, global_model, tql::Global(global_mod_window_shutter_open));
  CreateTurned(self, self->x - kJumpGap, self->y, kTriggers, kObjJump, 0);
  CreateTurned(self, self->x + kJumpGap, self->y, kTriggers, kObjJump, 180);
  return result;
}
TQL_REGISTER_CODE(tql_Script_OpenShutter_tql_Object_obj_window_shutter_Create_0);

TQL_SCRIPT(tql_Object_obj_door_shutter_Create_0) {
  ScriptFrame frame("tql_Object_obj_door_shutter_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_door_shutter_closed));
  tql::Set(self, global_tex, tql::Global(global_tex_window_shutter));
  tql::Set(self, global_z, RValue(0));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_door_shutter_Create_0);
