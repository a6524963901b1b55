#pragma once
// The groups of the instance variable table, each defined with its
// accessors; the table lists them in registration order.
#include "instance/instance_variable_conversions.h"
#include "instance/instance_variables.h"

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
