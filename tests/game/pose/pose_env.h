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
#include "hand_rig.h"
#include "sample/sample_env.h"

class PoseTest : public SampleTest {
 public:
  struct HandNode {
    double x, y, z;
    int parent;  // -1 for the root
    bool bone;
    bool locked = false;
  };

  // A rig written record by record (hand_rig.h): identity bind
  // orientations, bone lengths from the positions, bend axes along z.
  static RValue HandRig(const std::vector<HandNode>& nodes, bool descendants = true) {
    std::vector<handrig::Node> specs;
    for (const HandNode& n : nodes) {
      const HandNode& p = nodes[n.parent < 0 ? 0 : n.parent];
      const double dx = n.x - p.x, dy = n.y - p.y, dz = n.z - p.z;
      handrig::Node spec;
      spec.x = n.x;
      spec.y = n.y;
      spec.z = n.z;
      spec.parent = n.parent;
      spec.bone = n.bone;
      spec.locked = n.locked;
      spec.length = n.bone ? std::sqrt(dx * dx + dy * dy + dz * dz) : 0;
      spec.bend = Array({0, 0, 1});
      specs.push_back(spec);
    }
    return handrig::Build(specs, descendants);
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
  // The point distance from from along dir, and the distance of two points.
  static std::vector<double> Along(const std::vector<double>& from, const std::vector<double>& dir,
                                   double distance) {
    const double l = Length(dir);
    return {from[0] + dir[0] * distance / l, from[1] + dir[1] * distance / l,
            from[2] + dir[2] * distance / l};
  }
  static double Distance(const std::vector<double>& a, const std::vector<double>& b) {
    return Length(Minus(a, b));
  }
  static std::vector<double> Rotation(const Reals8& q) { return {q[0], q[1], q[2], q[3]}; }
  static const RValue& Scratch(const char* name) { return *GlobalValue(name); }

  // A connected pose of the rig: the bind pose with a few joints turned
  // through sample_node_rotate, each carrying its branch.
  static RValue TurnedPose(const RValue& rig, const std::vector<std::vector<double>>& turns) {
    RValue sample = BindSample(rig);
    for (const std::vector<double>& t : turns)
      Run(tql_Script_sample_node_rotate,
          {rig, RValue(t[0]), sample, RValue(t[1]), RValue(t[2]), RValue(t[3])});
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
