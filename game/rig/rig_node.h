#pragma once
// What the rig's methods share: the node record's entries, the rig's
// members on self, node lookup through the node list, and calls of the
// math scripts and of the rig's own methods. Node records are edited in
// place: a record fetched from the list is the array the list holds.
#include <array>
#include <initializer_list>
#include <string>

#include "game/rig/rig_scripts.h"

namespace rig {

// The 13 cells of a node record.
enum NodeEntry : int32_t {
  kName = 0,
  kWorldDQ = 1,
  localDQ = 2,
  worldDQInverse = 3,
  localDQInverse = 4,
  kParent = 5,
  kChildren = 6,
  kDescendants = 7,
  kIsBone = 8,
  boneLength = 9,
  bendVector = 10,
  kLocked = 11,
  lockedPosition = 12,
  kNodeEntries = 13,
};

// The four members of a rig, in the order the constructor assigns them.
enum Member { kNodeList, kBindMap, kBoneNum, kNodeNum };

// The methods, in the order the constructor stores them on its static
// object.
enum Method {
  kDestroy,
  kClear,
  kGetNodeNumber,
  kLockPositions,
  kTransform,
  kNodeCreate,
  kNodeInsert,
  kNodeGetDQ,
  kNodeDelete,
  kNodeMove,
  kNodeRotate,
  kNodeSetLocked,
  kNodeGetLocked,
  kNodeSetParent,
  kNodeSetBone,
  kNodeGetBone,
  kUpdateNode,
  kUpdateBindmap,
  kMethodCount,
};
// A method's member name.
const CompiledCodeRef& MethodName(Method method);

// A member of the rig a method runs on (read through the prototype chain).
RValue Get(CInstance* self, Member member);
// rig.member = value, on the rig's own slot.
void Set(CInstance* self, Member member, const RValue& value);
void Set(CInstance* self, Member member, double value);

// ds_list_find_value(nodeList, index): the record itself, or undefined.
RValue Node(CInstance* self, const RValue& index);
RValue Node(CInstance* self, double index);
// ds_list_size(nodeList).
double NodeCount(CInstance* self);

// A node entry (an array entry is the array itself), and node[entry] = value.
RValue Entry(const RValue& node, NodeEntry entry);
void SetEntry(const RValue& node, NodeEntry entry, const RValue& value);
// Appends value at the end of the array, in place.
void Append(const RValue& array, double value);
// The translation of a dual quaternion, as pmf_dq_get_translation has it.
std::array<double, 3> Translation(const RValue& dq);

// New arrays: [] and [x, y, z]; array_create(n, 0).
RValue EmptyArray();
RValue Vector(double x, double y, double z);
RValue Zeros(int n);

// string(value) and show_debug_message(text).
std::string Text(const RValue& value);
void Message(const std::string& text);

// Calls a compiled script or method with copies of the values (arrays are
// still shared) and self as its self; returns its result.
RValue Call(TQL_CompiledFunction script, CInstance* self, std::initializer_list<RValue> args);

// The rig's own update_node(index) and update_bindmap().
void UpdateNode(CInstance* self, const RValue& index);
void UpdateNode(CInstance* self, double index);
void UpdateBindmap(CInstance* self);
// update_node on each entry of the node's children, each followed by its
// own children: the two levels below a node that moved or was inserted.
void UpdateTwoLevels(CInstance* self, const RValue& children, double shift = 0);

}  // namespace rig
