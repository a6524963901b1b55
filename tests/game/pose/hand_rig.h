#pragma once
// A rig whose node records are written directly, as a rig read from a model
// file may hold them, for the pose tests and the pose fuzz target (so no
// test framework here): bind transforms that are pure translations,
// entries 2 to 4 derived from them, children and (when asked for) every
// descendant in node order rebuilt from the parents, and the members a
// rebuilt bind map leaves. Parents come before their children.
#include <string>
#include <utility>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/objects/object_base.h"
#include "core/values/value.h"

namespace handrig {

struct Node {
  double x = 0, y = 0, z = 0;
  int parent = -1;  // -1 for the root, which is its own parent
  bool bone = false;
  bool locked = false;
  double length = 0;          // entry 9
  RValue bend = RValue(0.0);  // entry 10
  RValue lock = RValue(0.0);  // entry 12
};

inline RValue Reals(const std::vector<double>& values) {
  RValue v;
  RValueArray* r = RValue_NewArray(&v, static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) r->items[i].real = values[i];
  return v;
}

// A builtin by its index in the table, or by its name (a search of the
// table: a loop over many records takes the index once).
inline RValue CallBuiltin(int index, std::vector<RValue> values) {
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  RValue_ConstructUndefined(&result);
  Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), index, pointers.data());
  return result;
}
inline RValue CallBuiltin(const char* name, std::vector<RValue> values) {
  return CallBuiltin(Code_Function_FindBuiltin(name), std::move(values));
}

inline RValue& MemberSlot(const RValue& s, const char* name) {
  return *KKObjectBase_GetOwnVarRef(s.obj, Code_Variable_FindSlot(name));
}

// The nodes written into a new pmf_rig (undefined when the constructor is
// not there).
inline RValue Build(const std::vector<Node>& nodes, bool descendants) {
  RValue constructor = *KKObjectBase_FindVarRefByName(Object_GlobalObject(), "pmf_rig");
  RValue rig = CallBuiltin("@@NewTQLObject@@", {constructor});
  if (rig.Kind() != VALUE_OBJECT) return rig;
  const RValue list = MemberSlot(rig, "nodeList"), bindMap = MemberSlot(rig, "bindMap");
  const int count = static_cast<int>(nodes.size());
  auto parentOf = [&](int i) { return nodes[i].parent < 0 ? 0 : nodes[i].parent; };
  std::vector<std::vector<double>> children(count), below(count);
  for (int i = 1; i < count; ++i) {
    children[parentOf(i)].push_back(i);
    if (descendants)
      for (int p = parentOf(i);; p = parentOf(p)) {
        below[p].push_back(i);
        if (p == 0) break;
      }
  }
  const int listAdd = Code_Function_FindBuiltin("ds_list_add");
  double bones = 0;
  for (int i = 0; i < count; ++i) {
    const Node& n = nodes[i];
    const Node& p = nodes[parentOf(i)];
    const double dx = n.x - p.x, dy = n.y - p.y, dz = n.z - p.z;
    RValue record;
    RValueArray* r = RValue_NewArray(&record, 13);
    RValue_SetString(&r->items[0], std::to_string(i).c_str());
    r->items[1] = Reals({0, 0, 0, 1, n.x / 2, n.y / 2, n.z / 2, 0});
    r->items[2] = Reals({0, 0, 0, 1, dx / 2, dy / 2, dz / 2, 0});
    r->items[3] = Reals({0, 0, 0, 1, -n.x / 2, -n.y / 2, -n.z / 2, 0});
    r->items[4] = Reals({0, 0, 0, 1, -dx / 2, -dy / 2, -dz / 2, 0});
    r->items[5] = RValue(static_cast<double>(parentOf(i)));
    r->items[6] = Reals(children[i]);
    r->items[7] = Reals(descendants ? below[i] : children[i]);
    r->items[8] = RValue(n.bone);
    r->items[9] = RValue(n.length);
    r->items[10] = n.bend;
    r->items[11] = RValue(n.locked);
    r->items[12] = n.lock;
    CallBuiltin(listAdd, {list, record});
    CallBuiltin(listAdd, {bindMap, RValue(n.bone ? bones : -1.0)});
    if (n.bone) ++bones;
  }
  RValue nodeNum(static_cast<double>(count)), boneNum(bones);
  RValue_Assign(&MemberSlot(rig, "nodeNum"), &nodeNum);
  RValue_Assign(&MemberSlot(rig, "boneNum"), &boneNum);
  return rig;
}

}  // namespace handrig
