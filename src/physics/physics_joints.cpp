#include "physics/physics_joints.h"

#include <cfloat>
#include <cmath>

#include "core/objects/id_table.h"
#include "physics/physics_kit.h"
#include "physics/physics_world.h"

namespace {

CHash<CPhysicsJoint>& Registry() {
  static auto* registry = new CHash<CPhysicsJoint>(64);
  return *registry;
}

int32_t g_lastJointId = 0;

float Pixels(float scale, float metres) {
  return scale != 0 ? metres / scale : 0;
}

// What the kit's reaction and motor reads are given as their time step.
float Step(const CPhysicsJoint& j) {
  const int32_t speed = j.world->UpdateSpeed();
  return speed > 0 ? 1.0f / static_cast<float>(speed) : 0;
}

void WakeBoth(b2Joint* joint) {
  joint->GetBodyA()->SetAwake(true);
  joint->GetBodyB()->SetAwake(true);
}

float Degrees(float radians) {
  return radians * 180.0f / kPhysicsPi;
}

float Radians(float degrees) {
  return degrees * kPhysicsPi / 180.0f;
}

bool HasMotor(int32_t type) {
  return type == kJointRevolute || type == kJointPrismatic || type == kJointWheel;
}

bool HasSpring(int32_t type) {
  return type == kJointDistance || type == kJointWheel || type == kJointWeld;
}

// The kit asserts on a lower limit above the upper one (NaN included).
void SetRevoluteLimits(b2RevoluteJoint* r, float lower, float upper) {
  if (!(lower <= upper)) {
    Physics_Refuse("physics_joint_set_value: the lower angle limit must not exceed the upper one");
    return;
  }
  r->SetLimits(lower, upper);
}

// Friction limits the kit takes: a number of at least 0.
bool FrictionLimitAccepted(float value) {
  if (std::isfinite(value) && value >= 0) return true;
  Physics_Refuse("physics_joint_set_value: the friction limit must be a number of at least 0");
  return false;
}

// A spring stiffer than the kit's sums can hold, or one that pushes back
// (a negative damping ratio or frequency), would step as NaN.
bool SpringIsSound(float stiffness, float damping) {
  if (Physics_Within({stiffness, damping}, 1e30f) && stiffness >= 0 && damping >= 0) return true;
  Physics_Refuse("physics joint: the spring's frequency is out of range for these bodies");
  return false;
}

}  // namespace

CPhysicsJoint* Joint_Register(CPhysicsWorld* world, b2Joint* joint, int32_t type) {
  auto* record = new CPhysicsJoint{world, joint, ++g_lastJointId, type};
  Registry().Insert(record->id, record);
  return record;
}

CPhysicsJoint* Joint_Find(int32_t id) {
  return Registry().Find(id);
}

CPhysicsJoint* Joint_FindByKitJoint(const b2Joint* joint) {
  CPhysicsJoint* found = nullptr;
  Registry().ForEach([&](int32_t, CPhysicsJoint* record) {
    if (!found && record->joint == joint) found = record;
  });
  return found;
}

bool Joint_Unregister(int32_t id) {
  CPhysicsJoint* record = nullptr;
  if (!Registry().Remove(id, &record)) return false;
  delete record;
  return true;
}

void Joint_ResetRegistry() {
  Registry().Clear(CHash<CPhysicsJoint>::CLEAR_DELETE);
  g_lastJointId = 0;
}

void CPhysicsJoint::EnableMotor(bool on) {
  if (!HasMotor(type)) return;
  WakeBoth(joint);
  if (type == kJointRevolute) static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
  if (type == kJointPrismatic) static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
  if (type == kJointWheel) static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
}

void CPhysicsJoint::ApplySpring() {
  float stiffness = 0, damping = 0;
  b2Body* a = joint->GetBodyA();
  b2Body* b = joint->GetBodyB();
  if (type == kJointDistance) {
    auto* d = static_cast<b2DistanceJoint*>(joint);
    d->SetMaxLength(FLT_MAX);
    if (frequency > 0) {
      b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
      d->SetMinLength(0);
    } else {
      d->SetMinLength(d->GetLength());
      d->SetMaxLength(d->GetLength());
    }
    if (!SpringIsSound(stiffness, damping)) return;
    d->SetStiffness(stiffness);
    d->SetDamping(damping);
  } else if (type == kJointWheel) {
    b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
    if (!SpringIsSound(stiffness, damping)) return;
    static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
    static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
  } else if (type == kJointWeld) {
    b2AngularStiffness(stiffness, damping, frequency, dampingRatio, a, b);
    if (!SpringIsSound(stiffness, damping)) return;
    static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
    static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
  }
}

// Lengths go to the pixels of the room being played; a joint read outside
// its own room's world still has its world's scale to go by.
float CPhysicsJoint::GetValue(int32_t kind, const CPhysicsWorld* playing) const {
  const float scale = playing ? playing->Scale() : world->Scale();
  // Each kit class is taken only for its own type.
  auto r = [this] { return static_cast<const b2RevoluteJoint*>(joint); };
  auto p = [this] { return static_cast<const b2PrismaticJoint*>(joint); };
  auto w = [this] { return static_cast<const b2WheelJoint*>(joint); };
  auto d = [this] { return static_cast<const b2DistanceJoint*>(joint); };
  auto u = [this] { return static_cast<const b2PulleyJoint*>(joint); };
  auto f = [this] { return static_cast<const b2FrictionJoint*>(joint); };
  switch (kind) {
    case 0:
      return Pixels(scale, joint->GetAnchorA().x);
    case 1:
      return Pixels(scale, joint->GetAnchorA().y);
    case 2:
      return Pixels(scale, joint->GetAnchorB().x);
    case 3:
      return Pixels(scale, joint->GetAnchorB().y);
    case 4:
      return joint->GetReactionForce(Step(*this)).x;
    case 5:
      return joint->GetReactionForce(Step(*this)).y;
    case 6:
      return joint->GetReactionTorque(Step(*this));
    case 7:
      if (type == kJointRevolute) return r()->GetMotorSpeed();
      if (type == kJointPrismatic) return p()->GetMotorSpeed();
      if (type == kJointWheel) return w()->GetMotorSpeed();
      return 0;
    case 8:
      if (type == kJointRevolute) return r()->GetJointAngle();
      if (type == kJointWeld) return static_cast<const b2WeldJoint*>(joint)->GetReferenceAngle();
      return 0;
    case 9:
      if (type == kJointRevolute) return r()->GetMotorTorque(Step(*this));
      if (type == kJointWheel) return w()->GetMotorTorque(Step(*this));
      return 0;
    case 10:
      if (type == kJointRevolute) return r()->GetMaxMotorTorque();
      if (type == kJointWheel) return w()->GetMaxMotorTorque();
      return 0;
    case 11:
      if (type == kJointPrismatic) return Pixels(scale, p()->GetJointTranslation());
      if (type == kJointWheel) return Pixels(scale, w()->GetJointTranslation());
      return 0;
    case 12:
      if (type == kJointPrismatic) return p()->GetJointSpeed();
      if (type == kJointWheel) return w()->GetJointLinearSpeed();
      return 0;
    case 13:
      return type == kJointPrismatic ? p()->GetMotorForce(Step(*this)) : 0;
    case 14:
      return type == kJointPrismatic ? p()->GetMaxMotorForce() : 0;
    case 15:
      if (type == kJointDistance) return Pixels(scale, d()->GetLength());
      if (type == kJointPulley) return Pixels(scale, u()->GetLengthA());
      return 0;
    case 16:
      return type == kJointPulley ? Pixels(scale, u()->GetLengthB()) : 0;
    case 17:
      return HasSpring(type) ? dampingRatio : 0;
    case 18:
      return HasSpring(type) ? frequency : 0;
    case 19:
      return type == kJointRevolute ? Degrees(r()->GetLowerLimit()) : 0;
    case 20:
      return type == kJointRevolute ? Degrees(r()->GetUpperLimit()) : 0;
    case 21:
      return type == kJointRevolute && r()->IsLimitEnabled() ? 1 : 0;
    case 22:
      return type == kJointRope ? Pixels(scale, d()->GetMaxLength()) : 0;
    case 23:
      return type == kJointFriction ? f()->GetMaxTorque() : 0;
    case 24:
      return type == kJointFriction ? f()->GetMaxForce() : 0;
    default:
      return 0;
  }
}

void CPhysicsJoint::SetValue(int32_t kind, float value) {
  const bool length = kind == 15 || kind == 22;
  if (!Physics_Within({value}, length ? kPhysicsMaxMetres : kPhysicsMaxAmount)) {
    Physics_Refuse("physics_joint_set_value: the value is out of range");
    return;
  }
  auto r = [this] { return static_cast<b2RevoluteJoint*>(joint); };
  auto f = [this] { return static_cast<b2FrictionJoint*>(joint); };
  switch (kind) {
    case 7:
      if (!HasMotor(type)) return;
      WakeBoth(joint);
      if (type == kJointRevolute) r()->SetMotorSpeed(value);
      if (type == kJointPrismatic) static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(value);
      if (type == kJointWheel) static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(value);
      return;
    case 10:
      if (type == kJointRevolute) r()->SetMaxMotorTorque(value);
      if (type == kJointWheel) static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(value);
      return;
    case 14:
      if (type == kJointPrismatic) static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(value);
      return;
    case 15:
      if (type != kJointDistance) return;
      static_cast<b2DistanceJoint*>(joint)->SetLength(value);
      ApplySpring();  // a rigid joint keeps its limits at the new length
      return;
    case 17:
    case 18:
      if (!HasSpring(type)) return;
      (kind == 17 ? dampingRatio : frequency) = value;
      ApplySpring();
      return;
    case 19:
      if (type == kJointRevolute) SetRevoluteLimits(r(), Radians(value), r()->GetUpperLimit());
      return;
    case 20:
      if (type == kJointRevolute) SetRevoluteLimits(r(), r()->GetLowerLimit(), Radians(value));
      return;
    case 21:
      if (type == kJointRevolute) r()->EnableLimit(value > 0.5f);
      return;
    case 22:
      if (type != kJointRope) return;
      if (!(value >= 0)) {
        Physics_Refuse("physics_joint_set_value: the maximum length must be at least 0");
        return;
      }
      static_cast<b2DistanceJoint*>(joint)->SetMaxLength(value);
      return;
    case 23:
      if (type == kJointFriction && FrictionLimitAccepted(value)) f()->SetMaxTorque(value);
      return;
    case 24:
      if (type == kJointFriction && FrictionLimitAccepted(value)) f()->SetMaxForce(value);
      return;
    default:
      return;
  }
}
