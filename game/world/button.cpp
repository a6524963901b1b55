// obj_button, the countdown button: unless the player carries the camera,
// a press lowers camera 26 (which leaves the camera item on the floor) and
// starts eight texts over 1,440 frames, at whose end camera 26 rises again.
// A press during the countdown starts it again from its first text.
#include <string>

#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "world/events/event_dispatch.h"

TQL_BUILTIN(array_length);

TQL_GLOBAL(doDoor);
TQL_GLOBAL(z);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(mod_button);
TQL_GLOBAL(tex_house);
TQL_GLOBAL(active);
TQL_GLOBAL(t_time);
TQL_GLOBAL(t_num);
TQL_GLOBAL(t_);
TQL_GLOBAL(camno);
TQL_GLOBAL(camera_getdown);
TQL_GLOBAL(isSilent);
TQL_GLOBAL(StartCountdownText);
TQL_GLOBAL(CountdownText);
TQL_GLOBAL(CheckItem);

TQL_SCRIPT(tql_Object_obj_button_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_button_Create_0);
TQL_SCRIPT(tql_Object_obj_button_Alarm_1);
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_button_Create_0);

namespace {

using namespace world;

constexpr int32_t kTexts = 8, kFirstWait = 240, kCameraItem = 3;
constexpr double kCameraDown = 26, kWait = 200;

// Camera 26 comes down (true) or goes back up (false).
void LowerCamera(CInstance* self, bool down) {
  CInstance* spot = self;
  CInstance* button = self;
  for (WithScope with(spot, button, RValue(kObjCameraSpot)); with.Next();)
    if (tql::Equal(tql::GetReal(spot, global_camno), kCameraDown))
      tql::Set(spot, global_camera_getdown, RValue(down));
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_button_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_button_PreCreate_0");
  Event_Inherited(self, other);
  tql::SetSelfMember(self, global_doDoor, RValue(true));
  tql::SetSelfMember(self, global_z, RValue(4));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_button_PreCreate_0);

// The countdown's texts are looked up once, here.
TQL_SCRIPT(tql_Object_obj_button_Create_0) {
  ScriptFrame frame("tql_Object_obj_button_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_button));
  tql::Set(self, global_tex, tql::Global(global_tex_house));
  tql::Set(self, global_active, RValue(false));
  tql::Set(self, global_t_time, RValue(kWait));
  tql::Set(self, global_t_num, RValue(0));
  RValue texts = tql::NewZeros(kTexts);
  for (int32_t k = 0; k < kTexts; ++k) {
    std::string key = "countdown_";
    key += std::to_string(k);
    tql::SetElement(texts, k, T(self, RValue(key.c_str())));
  }
  tql::Set(self, global_t_, texts);
  tql::BindMethod(self, global_CheckItem, tql_Script_CheckItem_tql_Object_obj_button_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_button_Create_0);

// (player): the player is read through its object, not the argument.
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_button_Create_0) {
  ScriptFrame frame("tql_Script_CheckItem_tql_Object_obj_button_Create_0");
  RValue_AssignUndefined(&result);
  const RValue carried = tql::GetOn(RValue(static_cast<double>(kObjPlayer)), global_i_weapon);
  if (tql::Truthy(tql::Element(carried, kCameraItem))) return result;
  tql::Set(self, global_active, RValue(true));
  LowerCamera(self, true);
  CallDirector(self, global_StartCountdownText, {tql::Element(tql::Get(self, global_t_), 0)});
  tql::Set(self, global_t_num, RValue(1));
  self->SetAlarm(1, kFirstWait);
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckItem_tql_Object_obj_button_Create_0);

// The next text; after the last, the silence lifts and camera 26 rises.
TQL_SCRIPT(tql_Object_obj_button_Alarm_1) {
  ScriptFrame frame("tql_Object_obj_button_Alarm_1");
  if (!tql::GetBool(self, global_active)) return result;
  const RValue texts = tql::Get(self, global_t_);
  const double next = tql::GetReal(self, global_t_num);
  CallDirector(self, global_CountdownText, {tql::Element(texts, static_cast<int32_t>(next))});
  tql::Set(self, global_t_num, RValue(next + 1));
  if (tql::Less(next + 1, tql::CallBuiltinReal(builtin_array_length, {texts}))) {
    self->SetAlarm(1, static_cast<int32_t>(tql::GetReal(self, global_t_time)));
    return result;
  }
  SetDirector(global_isSilent, RValue(false));
  tql::Set(self, global_active, RValue(false));
  LowerCamera(self, false);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_button_Alarm_1);
