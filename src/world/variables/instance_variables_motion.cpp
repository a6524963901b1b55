// Builtin instance variables: position and motion, identity and state, and
// the bounding box.
#include <cstring>

#include "world/activation.h"
#include "world/collision/collision_index.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/variables/instance_variable_groups.h"

using namespace instvar;

namespace {

bool SetX(CInstance* i, int32_t, RValue* v) {
  i->SetPosition(Single(v), i->y);
  return true;
}
bool SetY(CInstance* i, int32_t, RValue* v) {
  i->SetPosition(i->x, Single(v));
  return true;
}
bool SetHSpeed(CInstance* i, int32_t, RValue* v) {
  i->SetHSpeed(Single(v));
  return true;
}
bool SetVSpeed(CInstance* i, int32_t, RValue* v) {
  i->SetVSpeed(Single(v));
  return true;
}
bool SetDirection(CInstance* i, int32_t, RValue* v) {
  i->SetDirection(Single(v));
  return true;
}
bool SetSpeed(CInstance* i, int32_t, RValue* v) {
  i->SetSpeed(Single(v));
  return true;
}

bool GetObjectIndex(CInstance* i, int32_t, RValue* out) {
  Ref(out, REF_OBJECT, i->object_index);
  return true;
}

// A struct self (class "Object") has no instance id.
bool GetId(CInstance* i, int32_t, RValue* out) {
  const char* className = AsObject(i)->className;
  if (className && std::strcmp(className, "Object") == 0) {
    Real(out, -1);
  } else {
    Ref(out, REF_INSTANCE, i->id);
  }
  return true;
}

// Every index outside 0..11, the no-index marker included, is alarm 0.
int32_t AlarmIndex(int32_t index) {
  return (index >= 0 && index < 12) ? index : 0;
}
bool GetAlarm(CInstance* i, int32_t index, RValue* out) {
  Real(out, i->GetAlarm(AlarmIndex(index)));
  return true;
}
bool SetAlarm(CInstance* i, int32_t index, RValue* v) {
  i->SetAlarm(AlarmIndex(index), Truncated(v));
  return true;
}

// A non-solid instance leaves the collision tree unless the tree keeps
// every instance or its object's instances are kept there.
bool SetSolid(CInstance* i, int32_t, RValue* v) {
  if (FlagNonZero(v)) {
    i->instanceFlags |= INSTANCE_SOLID;
    i->MarkBoundsDirty();
    return true;
  }
  i->instanceFlags &= ~INSTANCE_SOLID;
  bool kept =
      g_CollisionAllInstances ||
      (i->objectRecord && (i->objectRecord->flags & (OBJECT_COLLISION_EVENTS | OBJECT_COLLISION_TRACKED)));
  if (!kept) i->RemoveFromCollision();
  return true;
}

bool SetDepth(CInstance* i, int32_t, RValue* v) {
  float d = Single(v);
  if (d == i->depth) return true;
  i->depth = d;
  Run_AddPendingDepthChange(i);
  return true;
}

template <float CInstance::*Field>
bool GetBox(CInstance* i, int32_t, RValue* out) {
  if (i->Has(INSTANCE_BBOX_DIRTY)) i->ComputeBoundingBox(true);
  Real(out, i->*Field);
  return true;
}

}  // namespace

const InstanceVariableEntry kMotionVariables[kMotionVariableCount] = {
    {"x", GetField<&CInstance::x>, SetX},
    {"y", GetField<&CInstance::y>, SetY},
    {"xprevious", GetField<&CInstance::xprevious>, SetField<&CInstance::xprevious>},
    {"yprevious", GetField<&CInstance::yprevious>, SetField<&CInstance::yprevious>},
    {"xstart", GetField<&CInstance::xstart>, SetField<&CInstance::xstart>},
    {"ystart", GetField<&CInstance::ystart>, SetField<&CInstance::ystart>},
    {"hspeed", GetField<&CInstance::hspeed>, SetHSpeed},
    {"vspeed", GetField<&CInstance::vspeed>, SetVSpeed},
    {"direction", GetField<&CInstance::direction>, SetDirection},
    {"speed", GetField<&CInstance::speed>, SetSpeed},
    {"friction", GetField<&CInstance::friction>, SetField<&CInstance::friction>},
    {"gravity", GetField<&CInstance::gravity>, SetField<&CInstance::gravity>},
    {"gravity_direction", GetField<&CInstance::gravity_direction>, SetField<&CInstance::gravity_direction>},
};

const InstanceVariableEntry kStateVariables[kStateVariableCount] = {
    {"in_collision_tree", GetBit<INSTANCE_IN_TREE>, nullptr},
    {"object_index", GetObjectIndex, nullptr},
    {"id", GetId, nullptr},
    {"alarm", GetAlarm, SetAlarm},
    {"solid", GetBit<INSTANCE_SOLID>, SetSolid},
    {"visible", GetBit<INSTANCE_VISIBLE>, SetBit<INSTANCE_VISIBLE, FlagNonZero>},
    {"managed", GetBit<INSTANCE_MANAGED>, nullptr},
    {"persistent", GetBit<INSTANCE_PERSISTENT>, SetBit<INSTANCE_PERSISTENT, FlagNonZero>},
    {"depth", GetField<&CInstance::depth>, SetDepth},
};

const InstanceVariableEntry kBoxVariables[kBoxVariableCount] = {
    {"bbox_left", GetBox<&CInstance::bbox_left>, nullptr},
    {"bbox_right", GetBox<&CInstance::bbox_right>, nullptr},
    {"bbox_top", GetBox<&CInstance::bbox_top>, nullptr},
    {"bbox_bottom", GetBox<&CInstance::bbox_bottom>, nullptr},
};
