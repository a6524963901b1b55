// obj_window, the window prop: whole, or broken from the start when the
// room says so; its trigger breaks it.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "world/events/event_dispatch.h"

TQL_GLOBAL(broken);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(z);
TQL_GLOBAL(mod_window);
TQL_GLOBAL(mod_window_broken);
TQL_GLOBAL(tex_house);
TQL_GLOBAL(CrashWindow);

TQL_SCRIPT(tql_Object_obj_window_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_window_Create_0);
TQL_SCRIPT(tql_Script_CrashWindow_tql_Object_obj_window_Create_0);

namespace {

using namespace world;

constexpr double kSndShatter = 68, kGlassHeight = 16;

}  // namespace

TQL_SCRIPT(tql_Object_obj_window_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_window_PreCreate_0");
  Event_Inherited(self, other);
  tql::SetSelfMember(self, global_broken, RValue(false));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_window_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_window_Create_0) {
  ScriptFrame frame("tql_Object_obj_window_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_window));
  tql::Set(self, global_tex, tql::Global(global_tex_house));
  tql::Set(self, global_z, RValue(0));
  if (tql::GetBool(self, global_broken)) tql::Set(self, global_model, tql::Global(global_mod_window_broken));
  tql::BindMethod(self, global_CrashWindow, tql_Script_CrashWindow_tql_Object_obj_window_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_window_Create_0);

TQL_SCRIPT(tql_Script_CrashWindow_tql_Object_obj_window_Create_0) {
  ScriptFrame frame("tql_Script_CrashWindow_tql_Object_obj_window_Create_0");
  RValue_AssignUndefined(&result);
  PlayAt(self, kSndShatter, kGlassHeight);
  tql::Set(self, global_model, tql::Global(global_mod_window_broken));
  return result;
}
TQL_REGISTER_CODE(tql_Script_CrashWindow_tql_Object_obj_window_Create_0);
