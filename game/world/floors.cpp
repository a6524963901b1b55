// The marker objects the rooms are laid with: the coloured floors the
// agreements' clauses bite on (the player tests them), the two scene
// floors, the footstep-surface zones, the colliders and the point light.
// None draws; their shapes are their masks in the game data.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "world/events/event_dispatch.h"

TQL_BUILTIN(place_meeting);

TQL_GLOBAL(active);
TQL_GLOBAL(kind);
TQL_GLOBAL(snd_step);
TQL_GLOBAL(isSolid);
TQL_GLOBAL(z);
TQL_GLOBAL(range);

TQL_STRING(kKeeper, "keeper");

TQL_SCRIPT(tql_Object_obj_floor_green_Create_0);
TQL_SCRIPT(tql_Object_obj_floor_white_Create_0);
TQL_SCRIPT(tql_Object_obj_floor_red_Create_0);
TQL_SCRIPT(tql_Object_obj_floor_m_Create_0);
TQL_SCRIPT(tql_Object_obj_floor_k_Create_0);
TQL_SCRIPT(tql_Object_obj_floorsfx_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_floorsfx_Create_0);
TQL_SCRIPT(tql_Object_obj_floorsfx_Step_0);
TQL_SCRIPT(tql_Object_obj_collider_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_collider_destroy_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_pointlight_PreCreate_0);

namespace {

using namespace world;

// The footsteps of plain floor (what the player starts with) and of the
// second surface.
constexpr double kDefaultSteps[] = {85, 54, 40, 16};
constexpr double kSecondSteps[] = {33, 37, 86, 47};

void Define(CInstance* self, const CompiledCodeRef& var, const RValue& value) {
  tql::SetSelfMember(self, var, value);
}
void Inactive(CInstance* self) {
  tql::Set(self, global_active, RValue(false));
}

}  // namespace

#define WORLD_FLOOR_CREATE(name)                        \
  TQL_SCRIPT(tql_Object_##name##_Create_0) {            \
    ScriptFrame frame("tql_Object_" #name "_Create_0"); \
    Inactive(self);                                     \
    return result;                                      \
  }                                                     \
  TQL_REGISTER_CODE(tql_Object_##name##_Create_0)
WORLD_FLOOR_CREATE(obj_floor_green);
WORLD_FLOOR_CREATE(obj_floor_white);
WORLD_FLOOR_CREATE(obj_floor_red);
WORLD_FLOOR_CREATE(obj_floor_m);
#undef WORLD_FLOOR_CREATE

// The keeper's scare floor goes for good once the save says the scare has
// happened.
TQL_SCRIPT(tql_Object_obj_floor_k_Create_0) {
  ScriptFrame frame("tql_Object_obj_floor_k_Create_0");
  Inactive(self);
  if (Saved(kKeeper, kKeeper)) DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_floor_k_Create_0);

TQL_SCRIPT(tql_Object_obj_floorsfx_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_floorsfx_PreCreate_0");
  Define(self, global_kind, RValue(0));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_floorsfx_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_floorsfx_Create_0) {
  ScriptFrame frame("tql_Object_obj_floorsfx_Create_0");
  const double* set = tql::GetBool(self, global_kind) ? kSecondSteps : kDefaultSteps;
  RValue steps = tql::NewZeros(4);
  for (int32_t k = 0; k < 4; ++k) {
    RValue sound;
    RValue_ConstructRefTyped(&sound, REF_SOUND, static_cast<int32_t>(set[k]));
    tql::SetElement(steps, k, sound);
  }
  tql::Set(self, global_snd_step, steps);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_floorsfx_Create_0);

// The player walking in takes the zone's footsteps, unless they already
// begin with the same sound; leaving restores nothing.
TQL_SCRIPT(tql_Object_obj_floorsfx_Step_0) {
  ScriptFrame frame("tql_Object_obj_floorsfx_Step_0");
  if (!Exists(kObjPlayer)) return result;
  if (!tql::Truthy(tql::CallBuiltin(builtin_place_meeting,
                                    {RValue(self->x), RValue(self->y), RValue(kObjPlayer)}, self, self)))
    return result;
  const RValue mine = tql::Get(self, global_snd_step);
  RValue theirs = tql::GetOn(RValue(kObjPlayer), global_snd_step);
  if (tql::Equals(tql::Element(theirs, 0), tql::Element(mine, 0))) return result;
  for (int32_t k = 0; k < 4; ++k) tql::SetElement(theirs, k, tql::Element(mine, k));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_floorsfx_Step_0);

// Both colliders: the blocking family's definitions, then their own.
#define WORLD_COLLIDER_DEFINITIONS(name)                   \
  TQL_SCRIPT(tql_Object_##name##_PreCreate_0) {            \
    ScriptFrame frame("tql_Object_" #name "_PreCreate_0"); \
    Event_Inherited(self, other);                          \
    Define(self, global_isSolid, RValue(true));            \
    return result;                                         \
  }                                                        \
  TQL_REGISTER_CODE(tql_Object_##name##_PreCreate_0)
WORLD_COLLIDER_DEFINITIONS(obj_collider);
WORLD_COLLIDER_DEFINITIONS(obj_collider_destroy);
#undef WORLD_COLLIDER_DEFINITIONS

TQL_SCRIPT(tql_Object_obj_pointlight_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_pointlight_PreCreate_0");
  Define(self, global_z, RValue(64));
  Define(self, global_range, RValue(200));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_pointlight_PreCreate_0);
