// Builtin instance variables: the 28 `phy_` names. The requirements every
// accessor checks first (a physics body, a running room, the room's physics
// world) are kept here; what a body reads and writes is in
// world/physics/physics_variables.cpp.
#include <array>
#include <utility>

#include "core/errors/error.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/physics/physics_variables.h"
#include "world/physics/room_physics.h"
#include "world/room_hooks.h"
#include "world/variables/instance_variable_groups.h"

using namespace instvar;

namespace {

enum class Need { kBody, kScaled, kWorld, kContact };

constexpr const char* kNames[kPhysicsVariableCount] = {"phy_rotation",
                                                       "phy_position_x",
                                                       "phy_position_y",
                                                       "phy_angular_velocity",
                                                       "phy_linear_velocity_x",
                                                       "phy_linear_velocity_y",
                                                       "phy_speed_x",
                                                       "phy_speed_y",
                                                       "phy_angular_damping",
                                                       "phy_linear_damping",
                                                       "phy_bullet",
                                                       "phy_fixed_rotation",
                                                       "phy_active",
                                                       "phy_mass",
                                                       "phy_inertia",
                                                       "phy_com_x",
                                                       "phy_com_y",
                                                       "phy_speed",
                                                       "phy_dynamic",
                                                       "phy_kinematic",
                                                       "phy_sleeping",
                                                       "phy_position_xprevious",
                                                       "phy_position_yprevious",
                                                       "phy_collision_points",
                                                       "phy_collision_x",
                                                       "phy_collision_y",
                                                       "phy_col_normal_x",
                                                       "phy_col_normal_y"};

constexpr Need NeedOf(int k) {
  switch (k) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 15:
    case 16:
    case 17:
    case 21:
    case 22:
      return Need::kScaled;
    case 23:
      return Need::kWorld;
    case 24:
    case 25:
    case 26:
    case 27:
      return Need::kContact;
    default:
      return Need::kBody;
  }
}

bool RoomHasWorld(CRoom* room) {
  return Physics_WorldOf(room) != nullptr;
}

bool Undefined(RValue* out) {
  RValue_AssignUndefined(out);
  return true;
}

// Getters never fail for a missing body, room or world: they yield
// undefined. Only a negative contact index fails.
template <int K>
bool Get(CInstance* i, int32_t index, RValue* out) {
  CRoom* room = Run_Room();
  Need need = NeedOf(K);
  if (need == Need::kContact) {
    if (!room) return Undefined(out);
    if (index < 0) {
      Error_Report("Invalid index passed to %s %d", kNames[K], index);
      return false;
    }
  }
  bool ready = need == Need::kBody     ? i->physicsObject != nullptr
               : need == Need::kScaled ? (i->physicsObject && RoomHasWorld(room))
                                       : RoomHasWorld(room);
  if (!ready) return Undefined(out);
  return kPhysicsBodyGetters[K](i, index, out);
}

bool ReportNoBody(CInstance* i) {
  const char* name = i->objectRecord && i->objectRecord->name ? i->objectRecord->name : "<undefined>";
  Error_Report(
      "Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
      name);
  return false;
}

template <int K>
bool Set(CInstance* i, int32_t index, RValue* v) {
  if (NeedOf(K) == Need::kScaled) {
    CRoom* room = Run_Room();
    if (!room) return true;
    if (!RoomHasWorld(room)) {
      Error_Report("Can not set any physics properties as physics has not been in this room.");
      return false;
    }
  }
  if (!i->physicsObject) return ReportNoBody(i);
  return kPhysicsBodySetters[K](i, index, v);
}

template <int K>
constexpr InstanceVariableEntry Entry() {
  if constexpr (K < kPhysicsSettableCount) {
    return {kNames[K], Get<K>, Set<K>};
  } else {
    return {kNames[K], Get<K>, nullptr};
  }
}

template <int... K>
constexpr auto MakeEntries(std::integer_sequence<int, K...>) {
  return std::array<InstanceVariableEntry, sizeof...(K)>{Entry<K>()...};
}

constexpr auto kEntries = MakeEntries(std::make_integer_sequence<int, kPhysicsVariableCount>{});

}  // namespace

const InstanceVariableEntry kPhysicsVariables[kPhysicsVariableCount] = {
    kEntries[0],  kEntries[1],  kEntries[2],  kEntries[3],  kEntries[4],  kEntries[5],  kEntries[6],
    kEntries[7],  kEntries[8],  kEntries[9],  kEntries[10], kEntries[11], kEntries[12], kEntries[13],
    kEntries[14], kEntries[15], kEntries[16], kEntries[17], kEntries[18], kEntries[19], kEntries[20],
    kEntries[21], kEntries[22], kEntries[23], kEntries[24], kEntries[25], kEntries[26], kEntries[27]};
