#pragma once
// Poses built in code on rigs built the way game code builds them, and the
// expected values computed with the math library's own scripts.
#include <initializer_list>
#include <vector>

#include "draw/graphics/graphics_builtins.h"
#include "game/sample/sample_scripts.h"
#include "gfx/pipeline/shader_select.h"
#include "rig_env.h"

using Reals8 = std::vector<double>;

class SampleTest : public RigTest {
 protected:
  // The matrix and shader builtins the queries and the upload call.
  void SetUp() override {
    if (Code_Function_FindBuiltin("matrix_build_identity") < 0) Graphics3D_RegisterBuiltins();
    if (Code_Function_FindBuiltin("shader_get_uniform") < 0) Shader_RegisterBuiltins();
    RigTest::SetUp();
  }

 public:
  // A sample array holding the dual quaternions one after another.
  static RValue SampleOf(const std::vector<Reals8>& bones) {
    RValue v;
    RValueArray* r = RValue_NewArray(&v, static_cast<int32_t>(8 * bones.size()));
    for (size_t b = 0; b < bones.size(); ++b)
      for (size_t k = 0; k < 8; ++k) r->items[8 * b + k].real = bones[b][k];
    return v;
  }
  // pmf_dq_create(angle, axis, translation).
  static Reals8 Pose(double angle, double ax, double ay, double az, double tx, double ty, double tz) {
    return Reals(Run(tql_Script_pmf_dq_create, {RValue(angle), RValue(ax), RValue(ay), RValue(az), RValue(tx),
                                                RValue(ty), RValue(tz)}));
  }
  static Reals8 Mul(const Reals8& a, const Reals8& b) {
    return Reals(Run(tql_Script_pmf_dq_multiply, {Array(a), Array(b)}));
  }
  static Reals8 Conj(const Reals8& a) { return Reals(Run(tql_Script_pmf_dq_get_conjugate, {Array(a)})); }
  static std::vector<double> Translation(const Reals8& a) {
    return Reals(Run(tql_Script_pmf_dq_get_translation, {Array(a)}));
  }
  static RValue Array(const std::vector<double>& values) {
    RValue v;
    RValueArray* r = RValue_NewArray(&v, static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) r->items[i].real = values[i];
    return v;
  }
  // Bone b of a sample.
  static Reals8 BoneOf(const RValue& sample, int b) {
    std::vector<double> all = Reals(sample);
    return Reals8(all.begin() + 8 * b, all.begin() + 8 * b + 8);
  }
  static Reals8 Bind(const RValue& rig, int node) { return NodeReals(rig, node, kWorldDQ); }

  // 0 root; bones 1 -> 2 -> 3 in a bent chain; 4 no bone under 2; bone 5
  // under 4. Bones: node 1 is bone 0, 2 is 1, 3 is 2, 5 is 3.
  static RValue ChainRig() {
    RValue rig = NewRig();
    Add(rig, 0, 0, 0, -1, false);
    Add(rig, 0, 0, 1, 0, true);
    Add(rig, 1, 0, 1, 1, true);
    Add(rig, 1, 2, 1, 2, true);
    Add(rig, 2, 0, 1, 2, false);
    Add(rig, 2, 1, 2, 4, true);
    return rig;
  }
  // A pose of the chain rig: each bone turned and moved a little.
  static std::vector<Reals8> ChainPose() {
    return {Pose(0.4, 0, 0, 1, 0.1, 0.2, 0), Pose(-0.7, 0, 1, 0, 0.3, 0, -0.2),
            Pose(1.1, 1, 0, 0, 0, 0.5, 0.1), Pose(0.2, 0, 0.6, 0.8, -0.4, 0, 0)};
  }
  static double Length(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x * x;
    return std::sqrt(s);
  }
};
