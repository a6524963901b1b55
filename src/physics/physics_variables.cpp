// The physics subsystem's side of the builtin physics variables: what each
// `phy_` name reads from and writes to a body. The instance model checks
// the requirements first (a body, a room, its world, a valid contact index)
// and reports the errors; these accessors run only when those are met.
#include <cmath>

#include "world/variables/global_variables.h"
#include "world/instance.h"
#include "world/variables/instance_variable_conversions.h"
#include "world/variables/instance_variables.h"
#include "world/object.h"
#include "world/room_hooks.h"
#include "physics/physics_world.h"

using namespace instvar;

namespace {

float Degrees(float radians) {
  return radians * 180.0f / kPhysicsPi;
}

b2Body* Body(CInstance* i) {
  return i->physicsObject->body;
}

float Scale() {
  return Physics_WorldOf(Instance_CurrentRoom())->Scale();
}

// The speed reference: the game clock's rate for newer game data, else the
// room speed in single precision.
struct SpeedReference {
  double f;
  bool clock;
};
SpeedReference Reference() {
  if (Object_GameData().headerVersion > 1) return {GameClock_GetFPS(&Runner_Globals().clock), true};
  RoomSettings* room = Room_Settings(Room_Current());
  return {static_cast<double>(static_cast<float>(room ? room->speed : 0)), false};
}

double PerFrame(float velocity) {
  float v = velocity / Scale();
  SpeedReference r = Reference();
  return r.clock ? static_cast<double>(v) / r.f : static_cast<double>(v / static_cast<float>(r.f));
}

#define PHY_GET(expr)                      \
  [](CInstance* i, int32_t, RValue* out) { \
    Real(out, static_cast<double>(expr));  \
    return true;                           \
  }

bool GetSpeed(CInstance* i, int32_t, RValue* out) {
  SpeedReference r = Reference();
  float f = static_cast<float>(r.f);
  b2Vec2 v = Body(i)->GetLinearVelocity();
  float x = v.x / Scale() / f, y = v.y / Scale() / f;
  Real(out, std::sqrt(x * x + y * y));
  return true;
}

bool GetCollisionPoints(CInstance* i, int32_t, RValue* out) {
  Real(out, Physics_WorldOf(Instance_CurrentRoom())->GetCollisionPointCount(i));
  return true;
}

// An answer only for an instance of the current contact; otherwise the
// result stays unset.
template <bool Normal, bool Y>
bool GetContact(CInstance* i, int32_t index, RValue* out) {
  CPhysicsWorld* world = Physics_WorldOf(Instance_CurrentRoom());
  float x = 0, y = 0;
  bool found =
      Normal ? world->GetCollisionNormal(i, index, &x, &y) : world->GetCollisionPoint(i, index, &x, &y);
  if (found) Real(out, Y ? y : x);
  return true;
}

#define PHY_SET(stmt)                    \
  [](CInstance* i, int32_t, RValue* v) { \
    float value = Single(v);             \
    (void)value;                         \
    stmt;                                \
    return true;                         \
  }

float Frames() {
  return static_cast<float>(Reference().f);
}

}  // namespace

void PhysicsVariables_Install() {
  PhysicsVariableAccessors& a = InstanceVariables_Physics();
  a.getters[0] = PHY_GET(Degrees(Body(i)->GetAngle()));
  a.getters[1] = PHY_GET(Body(i)->GetPosition().x / Scale());
  a.getters[2] = PHY_GET(Body(i)->GetPosition().y / Scale());
  a.getters[3] = PHY_GET(Degrees(Body(i)->GetAngularVelocity()));
  a.getters[4] = PHY_GET(Body(i)->GetLinearVelocity().x / Scale());
  a.getters[5] = PHY_GET(Body(i)->GetLinearVelocity().y / Scale());
  a.getters[6] = PHY_GET(PerFrame(Body(i)->GetLinearVelocity().x));
  a.getters[7] = PHY_GET(PerFrame(Body(i)->GetLinearVelocity().y));
  a.getters[8] = PHY_GET(Body(i)->GetAngularDamping());
  a.getters[9] = PHY_GET(Body(i)->GetLinearDamping());
  a.getters[10] = PHY_GET(Body(i)->IsBullet() ? 1 : 0);
  a.getters[11] = PHY_GET(Body(i)->IsFixedRotation() ? 1 : 0);
  a.getters[12] = PHY_GET(Body(i)->IsEnabled() ? 1 : 0);
  a.getters[13] = PHY_GET(Body(i)->GetMass());
  a.getters[14] = PHY_GET(Body(i)->GetInertia());  // about the body origin
  a.getters[15] = PHY_GET(Body(i)->GetWorldCenter().x / Scale());
  a.getters[16] = PHY_GET(Body(i)->GetWorldCenter().y / Scale());
  a.getters[17] = GetSpeed;
  a.getters[18] = PHY_GET(Body(i)->GetType() == b2_dynamicBody ? 1 : 0);
  a.getters[19] = PHY_GET(Body(i)->GetType() == b2_kinematicBody ? 1 : 0);
  a.getters[20] = PHY_GET(Body(i)->IsAwake() ? 0 : 1);
  a.getters[21] = PHY_GET(i->physicsObject->prevX / Scale());
  a.getters[22] = PHY_GET(i->physicsObject->prevY / Scale());
  a.getters[23] = GetCollisionPoints;
  a.getters[24] = GetContact<false, false>;
  a.getters[25] = GetContact<false, true>;
  a.getters[26] = GetContact<true, false>;
  a.getters[27] = GetContact<true, true>;

  a.setters[0] = PHY_SET(i->physicsObject->SetRotation(value));
  a.setters[1] = PHY_SET(i->physicsObject->SetPosition(value * Scale(), Body(i)->GetPosition().y));
  a.setters[2] = PHY_SET(i->physicsObject->SetPosition(Body(i)->GetPosition().x, value * Scale()));
  a.setters[3] = PHY_SET(i->physicsObject->SetAngularVelocity(value));
  a.setters[4] =
      PHY_SET(i->physicsObject->SetLinearVelocity(value * Scale(), Body(i)->GetLinearVelocity().y));
  a.setters[5] =
      PHY_SET(i->physicsObject->SetLinearVelocity(Body(i)->GetLinearVelocity().x, value * Scale()));
  a.setters[6] = PHY_SET(
      i->physicsObject->SetLinearVelocity(value * Scale() * Frames(), Body(i)->GetLinearVelocity().y));
  a.setters[7] = PHY_SET(
      i->physicsObject->SetLinearVelocity(Body(i)->GetLinearVelocity().x, value * Scale() * Frames()));
  a.setters[8] = PHY_SET(i->physicsObject->SetDamping(true, value));
  a.setters[9] = PHY_SET(i->physicsObject->SetDamping(false, value));
  a.setters[10] = PHY_SET(Body(i)->SetBullet(Number(v) > 0.5));
  a.setters[11] = PHY_SET(i->physicsObject->SetFixedRotation(Number(v) > 0.5));
  a.setters[12] = PHY_SET(Body(i)->SetEnabled(Number(v) > 0.5));
}

#undef PHY_GET
#undef PHY_SET
