#pragma once
// The groups of the instance variable table, each defined with its
// accessors; the table lists them in registration order.
#include "world/instance.h"
#include "world/variables/instance_variable_conversions.h"
#include "world/variables/instance_variables.h"

constexpr int kMotionVariableCount = 13;
constexpr int kStateVariableCount = 9;
constexpr int kBoxVariableCount = 4;
constexpr int kImageVariableCount = 15;
constexpr int kPathVariableCount = 7;
constexpr int kTimelineVariableCount = 5;
constexpr int kEventMapVariableCount = 2;
constexpr int kPhysicsVariableCount = 28;
constexpr int kDisplayVariableCount = 3;
constexpr int kLayerVariableCount = 4;

extern const InstanceVariableEntry kMotionVariables[kMotionVariableCount];
extern const InstanceVariableEntry kStateVariables[kStateVariableCount];
extern const InstanceVariableEntry kBoxVariables[kBoxVariableCount];
extern const InstanceVariableEntry kImageVariables[kImageVariableCount];
extern const InstanceVariableEntry kPathVariables[kPathVariableCount];
extern const InstanceVariableEntry kTimelineVariables[kTimelineVariableCount];
extern const InstanceVariableEntry kEventMapVariables[kEventMapVariableCount];
extern const InstanceVariableEntry kPhysicsVariables[kPhysicsVariableCount];
extern const InstanceVariableEntry kDisplayVariables[kDisplayVariableCount];
extern const InstanceVariableEntry kLayerVariables[kLayerVariableCount];

namespace instvar {

// Accessors shared by the groups. A single-precision field read or written
// with no side effect:
template <float CInstance::*Field>
bool GetField(CInstance* i, int32_t, RValue* out) {
  Real(out, i->*Field);
  return true;
}
template <float CInstance::*Field>
bool SetField(CInstance* i, int32_t, RValue* v) {
  i->*Field = Single(v);
  return true;
}

// An instance flag, read as 0 or 1 and set from a number by the conversion
// its row names (FlagNonZero or FlagAboveHalf).
template <uint32_t Flag>
bool GetBit(CInstance* i, int32_t, RValue* out) {
  Bit(out, i->instanceFlags, Flag);
  return true;
}
template <uint32_t Flag, bool (*ToFlag)(const RValue*)>
bool SetBit(CInstance* i, int32_t, RValue* v) {
  i->SetFlag(Flag, ToFlag(v));
  return true;
}

}  // namespace instvar
