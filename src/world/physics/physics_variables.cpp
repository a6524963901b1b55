// The body's side of the builtin physics variables: what each `phy_` name
// reads from and writes to the instance's body. The variables' group
// checks the requirements first (a body, a room, its world, a valid contact
// index) and reports the errors; these accessors run only when those are
// met.
#include "world/physics/physics_variables.h"

#include <cmath>

#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/physics/room_physics.h"
#include "world/room_hooks.h"
#include "world/variables/global_variables.h"
#include "world/variables/instance_variable_conversions.h"

using namespace instvar;

namespace {

float Degrees(float radians) {
  return radians * 180.0f / kPhysicsPi;
}

b2Body* Body(CInstance* i) {
  return i->physicsObject->body;
}

float Scale() {
  return Physics_WorldOf(Run_Room())->Scale();
}

// The speed reference: the game clock's rate for newer game data, else the
// room speed in single precision.
struct SpeedReference {
  double f;
  bool clock;
};
SpeedReference Reference() {
  if (Object_GameData().headerVersion > 1) return {GameClock_GetFPS(&Runner_Globals().clock), true};
  RoomSettings* room = Room_Settings(Run_Room());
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
  Real(out, Physics_WorldOf(Run_Room())->GetCollisionPointCount(i->physicsObject));
  return true;
}

// An answer only for an instance of the current contact; otherwise the
// result stays unset.
template <bool Normal, bool Y>
bool GetContact(CInstance* i, int32_t index, RValue* out) {
  CPhysicsWorld* world = Physics_WorldOf(Run_Room());
  float x = 0, y = 0;
  const CPhysicsObject* o = i->physicsObject;
  bool found =
      Normal ? world->GetCollisionNormal(o, index, &x, &y) : world->GetCollisionPoint(o, index, &x, &y);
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

const BuiltinVariableGetter kPhysicsBodyGetters[kPhysicsVariableCount] = {
    PHY_GET(Degrees(Body(i)->GetAngle())),
    PHY_GET(Body(i)->GetPosition().x / Scale()),
    PHY_GET(Body(i)->GetPosition().y / Scale()),
    PHY_GET(Degrees(Body(i)->GetAngularVelocity())),
    PHY_GET(Body(i)->GetLinearVelocity().x / Scale()),
    PHY_GET(Body(i)->GetLinearVelocity().y / Scale()),
    PHY_GET(PerFrame(Body(i)->GetLinearVelocity().x)),
    PHY_GET(PerFrame(Body(i)->GetLinearVelocity().y)),
    PHY_GET(Body(i)->GetAngularDamping()),
    PHY_GET(Body(i)->GetLinearDamping()),
    PHY_GET(Body(i)->IsBullet() ? 1 : 0),
    PHY_GET(Body(i)->IsFixedRotation() ? 1 : 0),
    PHY_GET(Body(i)->IsEnabled() ? 1 : 0),
    PHY_GET(Body(i)->GetMass()),
    PHY_GET(Body(i)->GetInertia()),  // about the body origin
    PHY_GET(Body(i)->GetWorldCenter().x / Scale()),
    PHY_GET(Body(i)->GetWorldCenter().y / Scale()),
    GetSpeed,
    PHY_GET(Body(i)->GetType() == b2_dynamicBody ? 1 : 0),
    PHY_GET(Body(i)->GetType() == b2_kinematicBody ? 1 : 0),
    PHY_GET(Body(i)->IsAwake() ? 0 : 1),
    PHY_GET(i->physicsObject->prevX / Scale()),
    PHY_GET(i->physicsObject->prevY / Scale()),
    GetCollisionPoints,
    GetContact<false, false>,
    GetContact<false, true>,
    GetContact<true, false>,
    GetContact<true, true>,
};

const BuiltinVariableSetter kPhysicsBodySetters[kPhysicsSettableCount] = {
    PHY_SET(i->physicsObject->SetRotation(value)),
    PHY_SET(i->physicsObject->SetPosition(value* Scale(), Body(i)->GetPosition().y)),
    PHY_SET(i->physicsObject->SetPosition(Body(i)->GetPosition().x, value* Scale())),
    PHY_SET(i->physicsObject->SetAngularVelocity(value)),
    PHY_SET(i->physicsObject->SetLinearVelocity(value* Scale(), Body(i)->GetLinearVelocity().y)),
    PHY_SET(i->physicsObject->SetLinearVelocity(Body(i)->GetLinearVelocity().x, value* Scale())),
    PHY_SET(i->physicsObject->SetLinearVelocity(value* Scale() * Frames(), Body(i)->GetLinearVelocity().y)),
    PHY_SET(i->physicsObject->SetLinearVelocity(Body(i)->GetLinearVelocity().x, value* Scale() * Frames())),
    PHY_SET(i->physicsObject->SetDamping(true, value)),
    PHY_SET(i->physicsObject->SetDamping(false, value)),
    PHY_SET(Body(i)->SetBullet(Number(v) > 0.5)),
    PHY_SET(i->physicsObject->SetFixedRotation(Number(v) > 0.5)),
    PHY_SET(Body(i)->SetEnabled(Number(v) > 0.5)),
};

#undef PHY_GET
#undef PHY_SET
