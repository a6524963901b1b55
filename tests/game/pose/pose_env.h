#pragma once
// Poses to edit: rigs built by the rig's own methods (bones aimed along
// their length) or by hand (every bind orientation the identity, as a
// rig read from a file may have it), poses made with the library's own
// turns, and the world transforms read back through the sample queries.
#include <cmath>
#include <string>
#include <vector>

#include "game/node_transforms/node_transform_scripts.h"
#include "game/pose/pose_scripts.h"
#include "sample/sample_env.h"

class PoseTest : public SampleTest {
 public:
  struct HandNode {
    double x, y, z;
    int parent;  // -1 for the root
    bool bone;
    bool locked = false;
  };

  // A rig whose node records are written directly: entry 1 a pure
  // translation, 2 to 4 derived from it, 6 and 7 the children and (when
  // asked for) every descendant in node order, 10 the z axis, and the
  // members a rebuilt bind map leaves. Parents come before their children.
  static RValue HandRig(const std::vector<HandNode>& nodes, bool descendants = true) {
    RValue rig = NewRig();
    const RValue list = Member(rig, "nodeList"), bindMap = Member(rig, "bindMap");
    const int count = static_cast<int>(nodes.size());
    std::vector<std::vector<double>> children(count), below(count);
    for (int i = 1; i < count; ++i) {
      children[nodes[i].parent].push_back(i);
      if (descendants)
        for (int p = nodes[i].parent;; p = nodes[p].parent) {
          below[p].push_back(i);
          if (p == 0) break;
        }
    }
    double bones = 0;
    for (int i = 0; i < count; ++i) {
      const HandNode& n = nodes[i];
      const HandNode& p = nodes[n.parent < 0 ? 0 : n.parent];
      const double dx = n.x - p.x, dy = n.y - p.y, dz = n.z - p.z;
      RValue record;
      RValueArray* r = RValue_NewArray(&record, 13);
      RValue_SetString(&r->items[0], std::to_string(i).c_str());
      r->items[1] = Array({0, 0, 0, 1, n.x / 2, n.y / 2, n.z / 2, 0});
      r->items[2] = Array({0, 0, 0, 1, dx / 2, dy / 2, dz / 2, 0});
      r->items[3] = Array({0, 0, 0, 1, -n.x / 2, -n.y / 2, -n.z / 2, 0});
      r->items[4] = Array({0, 0, 0, 1, -dx / 2, -dy / 2, -dz / 2, 0});
      r->items[5] = RValue(n.parent < 0 ? 0.0 : n.parent);
      r->items[6] = Array(children[i]);
      r->items[7] = Array(descendants ? below[i] : children[i]);
      r->items[8] = RValue(n.bone);
      r->items[9] = RValue(n.bone ? std::sqrt(dx * dx + dy * dy + dz * dz) : 0.0);
      r->items[10] = Array({0, 0, 1});
      r->items[11] = RValue(n.locked);
      r->items[12] = RValue(0.0);
      Builtin("ds_list_add", {list, record});
      Builtin("ds_list_add", {bindMap, RValue(n.bone ? bones : -1.0)});
      if (n.bone) ++bones;
    }
    SetMember(rig, "nodeNum", RValue(static_cast<double>(count)));
    SetMember(rig, "boneNum", RValue(bones));
    return rig;
  }
  static void SetMember(const RValue& s, const char* name, const RValue& value) {
    RValue* slot = KKObjectBase_GetOwnVarRef(s.obj, Code_Variable_FindSlot(name));
    RValue_Assign(slot, &value);
  }

  static RValue BindSample(const RValue& rig) { return Run(tql_Script_sample_create_bind, {rig}); }
  static Reals8 World(const RValue& rig, double node, const RValue& sample) {
    return Reals(Run(tql_Script_sample_get_node_dq, {rig, RValue(node), sample}));
  }
  static std::vector<double> PositionIn(const RValue& rig, double node, const RValue& sample) {
    return Translation(World(rig, node, sample));
  }
  // A copy of the sample's values, and the values themselves.
  static RValue Copy(const RValue& sample) { return Array(Reals(sample)); }
  static double Dot4(const Reals8& a, const Reals8& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  }
  static std::vector<double> Minus(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> d(a.size());
    for (size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
    return d;
  }
  static std::vector<double> Rotation(const Reals8& q) { return {q[0], q[1], q[2], q[3]}; }
  static const RValue& Scratch(const char* name) { return *GlobalValue(name); }

  // A connected pose of the rig: the bind pose with a few joints turned
  // through sample_node_rotate, each carrying its branch.
  static RValue TurnedPose(const RValue& rig, const std::vector<std::vector<double>>& turns) {
    RValue sample = BindSample(rig);
    for (const std::vector<double>& t : turns)
      Run(tql_Script_sample_node_rotate, {rig, RValue(t[0]), sample, RValue(t[1]), RValue(t[2]), RValue(t[3])});
    return sample;
  }

  // 0 root; bones 1 -> 2 -> 3 bent in the x-y plane; 4 a free node under 2
  // with the bone 5 below it; 6 a bone beside 2 under 1.
  static RValue ArmRig() {
    RValue rig = NewRig();
    Add(rig, 0, 0, 0, -1, false);
    Add(rig, 0, 0, 1, 0, true);
    Add(rig, 1, 0.2, 1.5, 1, true);
    Add(rig, 1.6, 0.1, 2.4, 2, true);
    Add(rig, 1.2, 0.5, 1.7, 2, false);
    Add(rig, 1.3, 1.1, 1.9, 4, true);
    Add(rig, -0.7, 0.3, 1.4, 1, true);
    return rig;
  }
  static RValue ArmPose(const RValue& rig) {
    return TurnedPose(rig, {{1, 0.3, -0.2, 0.5}, {2, -0.4, 0.6, 0.1}, {3, 0.2, 0.2, -0.7}});
  }
};
