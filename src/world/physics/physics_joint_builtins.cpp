// The joint builtins: the nine create builtins, the motor switch, value
// reads and writes by kind, and deletion. Positions are pixels (scaled);
// forces, torques, speeds, ratios and spring settings pass unscaled.
//
// Every create builtin finds both instances, then their bodies and the
// world, and only then reads its own arguments. What Box2D would assert on
// (two equal bodies, a pulley ratio of 0, reversed prismatic limits,
// negative friction limits or rope lengths, bodies of another world) is
// refused before the kit sees it: the result stays -1.
#include <cmath>
#include <cstdio>

#include "core/code/builtin_args.h"
#include "core/code/variables.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "physics/physics_joints.h"
#include "physics/physics_kit.h"
#include "physics/physics_world.h"
#include "world/instance_ids.h"
#include "world/physics/physics_builtin_parts.h"
#include "world/physics/room_physics.h"

namespace {

const char* const kNoJoint = "A joint does not exist";

CInstance* AsPlayInstance(CInstance* i) {
  return i && i->objectKind == OBJECT_KIND_INSTANCE ? i : nullptr;
}

// The two bodies a create builtin joins, in the world that joins them.
struct JointBodies {
  const char* name = nullptr;
  CPhysicsWorld* world = nullptr;
  b2Body* a = nullptr;
  b2Body* b = nullptr;
};

// Finds the instances of the first two arguments and their bodies; false
// after the error. For a gear, its two joints are checked between the
// bodies and the world.
bool FindBodies(const char* name, CInstance* self, CInstance* other, const RValue* args, JointBodies* out,
                bool gear = false) {
  CInstance* instances[2] = {};
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t id = Arg_GetInt32(args, k);
    instances[k] = Physics_FindInstance(id, self, other);
    if (!instances[k]) {
      Error_Report("Unable to find instance: %d", id);
      return false;
    }
  }
  const CPhysicsObject* oa = instances[0]->physicsObject;
  const CPhysicsObject* ob = instances[1]->physicsObject;
  if (!oa || !oa->body || !ob || !ob->body) {
    if (Physics_CurrentWorld())
      Error_Report("%s: An instance does not have an associated physics representation", name);
    else
      Error_ReportText(kPhysicsNoWorld);
    return false;
  }
  if (gear && (!Joint_Find(Arg_GetInt32(args, 2)) || !Joint_Find(Arg_GetInt32(args, 3)))) {
    Error_ReportText(kNoJoint);
    return false;
  }
  CPhysicsWorld* world = PhysicsBuiltin_World();
  if (!world) return false;
  *out = {name, world, oa->body, ob->body};
  return true;
}

bool Refuse(const JointBodies& j, const char* why) {
  char text[192];
  std::snprintf(text, sizeof text, "%s: %s", j.name, why);
  Physics_Refuse(text);
  return false;
}

// The checks every definition needs before the kit takes it.
bool Joinable(const JointBodies& j) {
  const b2World* world = &j.world->World();
  if (j.a == j.b) return Refuse(j, "the two bodies must differ");
  if (j.a->GetWorld() != world || j.b->GetWorld() != world)
    return Refuse(j, "both bodies must be in the current room's world");
  if (world->IsLocked()) return Refuse(j, "joints cannot be made while the world steps");
  return true;
}

b2Vec2 Scaled(const RValue* args, int32_t i, const CPhysicsWorld* world) {
  return world->Scale() * b2Vec2(Arg_GetFloat(args, i), Arg_GetFloat(args, i + 1));
}

b2Vec2 Unscaled(const RValue* args, int32_t i) {
  return b2Vec2(Arg_GetFloat(args, i), Arg_GetFloat(args, i + 1));
}

void WakeBoth(const JointBodies& j) {
  j.a->SetAwake(true);
  j.b->SetAwake(true);
}

// Makes the joint and gives its id as the result; the record keeps the
// spring settings and applies them.
void Join(RValue& result, const JointBodies& j, const b2JointDef& def, int32_t type = 0, float frequency = 0,
          float dampingRatio = 0) {
  CPhysicsJoint* record = j.world->CreateJoint(def, type);
  if (!record) return;
  record->frequency = frequency;
  record->dampingRatio = dampingRatio;
  record->ApplySpring();
  PhysicsBuiltin_Real(result, record->id);
}

// Fills one kind of definition from the builtin's own arguments and makes
// the joint, or refuses it.
using JointMaker = void (*)(RValue& result, const JointBodies& j, const RValue* args);

// What each argument after the two instances is, for the bounds: 'p'
// pixels (scaled to metres), 'm' metres, 'a' an amount, 'b' a switch.
bool ArgumentsInRange(const JointBodies& j, const char* kinds, const RValue* args) {
  for (int32_t k = 0; kinds[k]; ++k) {
    const float v = Arg_GetFloat(args, k + 2);
    const bool ok = kinds[k] == 'p'   ? Physics_Within({v * j.world->Scale()}, kPhysicsMaxMetres)
                    : kinds[k] == 'm' ? Physics_Within({v}, kPhysicsMaxMetres)
                    : kinds[k] == 'a' ? Physics_Within({v}, kPhysicsMaxAmount)
                                      : true;
    if (!ok) return Refuse(j, "a value is out of range");
  }
  return true;
}

void CreateJoint(const char* name, const char* kinds, JointMaker make, RValue& result, CInstance* self,
                 CInstance* other, const RValue* args) {
  PhysicsBuiltin_Real(result, -1);
  JointBodies j;
  if (FindBodies(name, self, other, args, &j) && Joinable(j) && ArgumentsInRange(j, kinds, args))
    make(result, j, args);
}

void MakeDistance(RValue& result, const JointBodies& j, const RValue* args) {
  b2DistanceJointDef def;
  def.Initialize(j.a, j.b, Scaled(args, 2, j.world), Scaled(args, 4, j.world));
  def.collideConnected = Arg_GetBool(args, 6);
  def.minLength = def.maxLength = def.length;
  WakeBoth(j);
  Join(result, j, def);
}

// Box2D's rope is a distance joint that only stops the bodies parting
// further than the maximum length.
void MakeRope(RValue& result, const JointBodies& j, const RValue* args) {
  b2DistanceJointDef def;
  def.bodyA = j.a;
  def.bodyB = j.b;
  def.localAnchorA = j.a->GetLocalPoint(Scaled(args, 2, j.world));
  def.localAnchorB = j.b->GetLocalPoint(Scaled(args, 4, j.world));
  const float maxLength = Arg_GetFloat(args, 6) * j.world->Scale();
  def.collideConnected = Arg_GetBool(args, 7);
  if (!(maxLength >= 0)) {
    Refuse(j, "the maximum length must be at least 0");
    return;
  }
  def.minLength = 0;
  def.maxLength = maxLength;
  def.length = maxLength;
  def.stiffness = 0;
  def.damping = 0;
  WakeBoth(j);
  Join(result, j, def, kJointRope);
}

void MakeRevolute(RValue& result, const JointBodies& j, const RValue* args) {
  b2RevoluteJointDef def;
  def.Initialize(j.a, j.b, Scaled(args, 2, j.world));
  def.lowerAngle = Arg_GetFloat(args, 4) * kPhysicsPi / 180.0f;
  def.upperAngle = Arg_GetFloat(args, 5) * kPhysicsPi / 180.0f;
  def.enableLimit = Arg_GetBool(args, 6);
  def.maxMotorTorque = Arg_GetFloat(args, 7);
  def.motorSpeed = Arg_GetFloat(args, 8);
  def.enableMotor = Arg_GetBool(args, 9);
  def.collideConnected = Arg_GetBool(args, 10);
  WakeBoth(j);
  Join(result, j, def);
}

void MakePrismatic(RValue& result, const JointBodies& j, const RValue* args) {
  b2PrismaticJointDef def;
  def.Initialize(j.a, j.b, Scaled(args, 2, j.world), Unscaled(args, 4));
  def.lowerTranslation = Arg_GetFloat(args, 6) * j.world->Scale();
  def.upperTranslation = Arg_GetFloat(args, 7) * j.world->Scale();
  def.enableLimit = Arg_GetBool(args, 8);
  def.maxMotorForce = Arg_GetFloat(args, 9);
  def.motorSpeed = Arg_GetFloat(args, 10);
  def.enableMotor = Arg_GetBool(args, 11);
  def.collideConnected = Arg_GetBool(args, 12);
  if (!(def.lowerTranslation <= def.upperTranslation)) {
    Refuse(j, "the lower translation must not exceed the upper one");
    return;
  }
  WakeBoth(j);
  Join(result, j, def);
}

// The anchors on the bodies are given in metres of each body's frame.
void MakePulley(RValue& result, const JointBodies& j, const RValue* args) {
  const b2Vec2 groundA = Scaled(args, 2, j.world), groundB = Scaled(args, 4, j.world);
  const b2Vec2 anchorA = b2Mul(j.a->GetTransform(), Unscaled(args, 6));
  const b2Vec2 anchorB = b2Mul(j.b->GetTransform(), Unscaled(args, 8));
  const float ratio = Arg_GetFloat(args, 10);
  const bool collide = Arg_GetBool(args, 11);
  if (!(ratio > b2_epsilon) || !std::isfinite(ratio)) {
    Refuse(j, "the ratio must be a number above 0");
    return;
  }
  WakeBoth(j);
  b2PulleyJointDef def;
  def.Initialize(j.a, j.b, groundA, groundB, anchorA, anchorB, ratio);
  def.collideConnected = collide;
  Join(result, j, def);
}

void MakeWheel(RValue& result, const JointBodies& j, const RValue* args) {
  b2WheelJointDef def;
  def.Initialize(j.a, j.b, Scaled(args, 2, j.world), Unscaled(args, 4));
  def.enableMotor = Arg_GetBool(args, 6);
  def.maxMotorTorque = Arg_GetFloat(args, 7);
  def.motorSpeed = Arg_GetFloat(args, 8);
  const float frequency = Arg_GetFloat(args, 9), dampingRatio = Arg_GetFloat(args, 10);
  def.collideConnected = Arg_GetBool(args, 11);
  WakeBoth(j);
  Join(result, j, def, 0, frequency, dampingRatio);
}

void MakeWeld(RValue& result, const JointBodies& j, const RValue* args) {
  b2WeldJointDef def;
  def.Initialize(j.a, j.b, Scaled(args, 2, j.world));
  def.referenceAngle = -Arg_GetFloat(args, 4) * kPhysicsPi / 180.0f;
  const float frequency = Arg_GetFloat(args, 5), dampingRatio = Arg_GetFloat(args, 6);
  def.collideConnected = Arg_GetBool(args, 7);
  WakeBoth(j);
  Join(result, j, def, 0, frequency, dampingRatio);
}

void MakeFriction(RValue& result, const JointBodies& j, const RValue* args) {
  b2FrictionJointDef def;
  def.Initialize(j.a, j.b, Scaled(args, 2, j.world));
  def.maxForce = Arg_GetFloat(args, 4);
  def.maxTorque = Arg_GetFloat(args, 5);
  def.collideConnected = Arg_GetBool(args, 6);
  if (!(def.maxForce >= 0) || !(def.maxTorque >= 0) || !std::isfinite(def.maxForce) ||
      !std::isfinite(def.maxTorque)) {
    Refuse(j, "the maximum force and torque must be numbers of at least 0");
    return;
  }
  WakeBoth(j);
  Join(result, j, def);
}

bool Geared(const CPhysicsJoint* joint) {
  return joint->type == kJointRevolute || joint->type == kJointPrismatic;
}

// The joint an enable, get or set builtin names; null after the error.
CPhysicsJoint* NamedJoint(const RValue* args) {
  CPhysicsJoint* joint = Joint_Find(Arg_GetInt32(args, 0));
  if (!joint) Error_ReportText(kNoJoint);
  return joint;
}

}  // namespace

CInstance* Physics_FindInstance(int32_t id, CInstance* self, CInstance* other) {
  if (id == -1) return AsPlayInstance(self);
  if (id == -2) return AsPlayInstance(other);
  if (id < 0) return nullptr;
  if (id >= kInstanceIdBase) return Instance_Find(id);
  CInstance* earliest = nullptr;
  PhysicsBuiltin_ForEachTarget(id, self, other, [&](CInstance* i) {
    if (!earliest || i->id < earliest->id) earliest = i;
  });
  return earliest;
}

PHYSICS_BUILTIN(F_PhysicsJointDistanceCreate) {
  CreateJoint("physics_joint_distance_create", "ppppb", MakeDistance, result, self, other, args);
}

PHYSICS_BUILTIN(F_PhysicsJointRopeCreate) {
  CreateJoint("physics_joint_rope_create", "pppppb", MakeRope, result, self, other, args);
}

PHYSICS_BUILTIN(F_PhysicsJointRevoluteCreate) {
  CreateJoint("physics_joint_revolute_create", "ppaabaabb", MakeRevolute, result, self, other, args);
}

PHYSICS_BUILTIN(F_PhysicsJointPrismaticCreate) {
  CreateJoint("physics_joint_prismatic_create", "ppaappbaabb", MakePrismatic, result, self, other, args);
}

PHYSICS_BUILTIN(F_PhysicsJointPulleyCreate) {
  CreateJoint("physics_joint_pulley_create", "ppppmmmmab", MakePulley, result, self, other, args);
}

PHYSICS_BUILTIN(F_PhysicsJointWheelCreate) {
  CreateJoint("physics_joint_wheel_create", "ppaabaaaab", MakeWheel, result, self, other, args);
}

PHYSICS_BUILTIN(F_PhysicsJointWeldCreate) {
  CreateJoint("physics_joint_weld_create", "ppaaab", MakeWeld, result, self, other, args);
}

PHYSICS_BUILTIN(F_PhysicsJointFrictionCreate) {
  CreateJoint("physics_joint_friction_create", "ppaab", MakeFriction, result, self, other, args);
}

// A gear over anything but revolute and prismatic joints makes nothing and
// says nothing.
PHYSICS_BUILTIN(F_PhysicsJointGearCreate) {
  PhysicsBuiltin_Real(result, -1);
  const char* const name = "physics_joint_gear_create";
  JointBodies j;
  if (!FindBodies(name, self, other, args, &j, true)) return;
  const CPhysicsJoint* first = Joint_Find(Arg_GetInt32(args, 2));
  const CPhysicsJoint* second = Joint_Find(Arg_GetInt32(args, 3));
  if (!Geared(first) || !Geared(second)) return;
  if (!Joinable(j) || !ArgumentsInRange(j, "  a", args)) return;
  if (first->world != j.world || second->world != j.world) {
    Refuse(j, "both joints must be in the current room's world");
    return;
  }
  b2GearJointDef def;
  def.bodyA = j.a;
  def.bodyB = j.b;
  def.joint1 = first->joint;
  def.joint2 = second->joint;
  def.ratio = Arg_GetFloat(args, 4);
  def.collideConnected = false;
  WakeBoth(j);
  Join(result, j, def);
}

PHYSICS_BUILTIN(F_PhysicsJointEnableMotor) {
  if (CPhysicsJoint* joint = NamedJoint(args)) joint->EnableMotor(Arg_GetBool(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsJointGetValue) {
  if (CPhysicsJoint* joint = NamedJoint(args))
    PhysicsBuiltin_Real(result, joint->GetValue(Arg_GetInt32(args, 1), Physics_CurrentWorld()));
}

PHYSICS_BUILTIN(F_PhysicsJointSetValue) {
  if (CPhysicsJoint* joint = NamedJoint(args)) joint->SetValue(Arg_GetInt32(args, 1), Arg_GetFloat(args, 2));
}

PHYSICS_BUILTIN(F_PhysicsJointDelete) {
  if (CPhysicsWorld* world = PhysicsBuiltin_World()) world->DeleteJoint(Arg_GetInt32(args, 0));
}
