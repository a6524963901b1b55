// obj_crowbar, weapon 1, which lies in the fenced locker: without the
// locker key the player only hears that it is locked; with the key the
// first interaction swings the locker door open and a later one takes the
// crowbar. The reading of the locker door is the runtime's error in a room
// without one; the content keeps the crowbar inside its locker.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "world/events/event_dispatch.h"

TQL_GLOBAL(t_1);
TQL_GLOBAL(rot_x);
TQL_GLOBAL(rot_y);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(mod_crowbar);
TQL_GLOBAL(tex_crowbar);
TQL_GLOBAL(i_keys);
TQL_GLOBAL(open);
TQL_GLOBAL(new_angle);
TQL_GLOBAL(mainInst);
TQL_GLOBAL(hidejak);
TQL_GLOBAL(CheckItem);

TQL_STRING(kCrowbarText, "item_crowbar");
TQL_STRING(kLockedText, "item_locker_locked");

TQL_SCRIPT(tql_Object_obj_crowbar_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_crowbar_Create_0);
TQL_SCRIPT(tql_Object_obj_crowbar_Alarm_0);
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_crowbar_Create_0);

namespace {

using namespace world;

constexpr int32_t kCrowbar = 1, kLockerKey = 2, kGoneAfter = 30;
constexpr double kSndSwing = 7, kSndLocked = 19, kSwing = 90;

}  // namespace

TQL_SCRIPT(tql_Object_obj_crowbar_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_crowbar_PreCreate_0");
  Event_Inherited(self, other);
  tql::SetSelfMember(self, global_item_id, RValue(kCrowbar));
  tql::SetSelfMember(self, global_t_1, kCrowbarText);
  tql::SetSelfMember(self, global_rot_x, RValue(-10));
  tql::SetSelfMember(self, global_rot_y, RValue(-10));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_crowbar_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_crowbar_Create_0) {
  ScriptFrame frame("tql_Object_obj_crowbar_Create_0");
  tql::Set(self, global_model, tql::Global(global_mod_crowbar));
  tql::Set(self, global_tex, tql::Global(global_tex_crowbar));
  tql::BindMethod(self, global_CheckItem, tql_Script_CheckItem_tql_Object_obj_crowbar_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_crowbar_Create_0);

// (player): a count of exactly one locker key opens the way; two count as
// none, as no key does.
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_crowbar_Create_0) {
  ScriptFrame frame("tql_Script_CheckItem_tql_Object_obj_crowbar_Create_0");
  RValue_AssignUndefined(&result);
  const RValue& player = tql::Arg(argc, args, 0);
  const RValue keys = tql::GetOn(player, global_i_keys);
  if (!tql::Equal(tql::ElementReal(keys, kLockerKey), 1)) {
    PlayOnPlayer(self, kSndLocked);
    SetText(self, T(self, kLockedText));
    return result;
  }
  const RValue door(static_cast<double>(kObjLockerFencedDoor));
  if (tql::Truthy(tql::GetOn(door, global_open))) {
    if (!TakeWeapon(self, player, kCrowbar)) return result;
    SetText(self, T(self, tql::Get(self, global_t_1)));
    self->SetAlarm(0, kGoneAfter);
    return result;
  }
  // Shut: the door swings to 90 degrees below where it stands.
  PlayOnPlayer(self, kSndSwing);
  KKObjectBase* first = Instance_FirstLiveOfObject(kObjLockerFencedDoor);
  const double angle = first ? AsInstance(first)->image_angle : 0;
  tql::SetOnStrict(door, global_new_angle, RValue(angle - kSwing));
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckItem_tql_Object_obj_crowbar_Create_0);

// The player's model shows part 2 again, then the crowbar goes as every
// item does.
TQL_SCRIPT(tql_Object_obj_crowbar_Alarm_0) {
  ScriptFrame frame("tql_Object_obj_crowbar_Alarm_0");
  RValue hidden = tql::MemberOf(tql::GetOn(RValue(kObjPlayer), global_mainInst), global_hidejak);
  tql::SetElement(hidden, 2, RValue(false));
  Event_Inherited(self, other);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_crowbar_Alarm_0);
