#pragma once
// Clips built the way game code builds them, over small generated rigs.
#include <string>
#include <vector>

#include "game/anim/clip_scripts.h"
#include "rig_env.h"

class ClipTest : public RigTest {
 protected:
  // The clip reads the game speed (the runner's time builtins).
  void SetUp() override {
    if (Code_Function_FindBuiltin("game_get_speed") < 0) Misc_RegisterBuiltins();
    RigTest::SetUp();
  }

 public:
  static RValue NewClip(const char* name = "walk") {
    RValue constructor = *GlobalValue("pmf_anim");
    RValue text(name);
    RValue result;
    RValue_ConstructUndefined(&result);
    Builtin_Call(nullptr, nullptr, result, 2, Code_Function_FindBuiltin("@@NewTQLObject@@"),
                 std::vector<RValue*>{&constructor, &text}.data());
    return result;
  }
  static RValue CellOf(const RValue& clip, int column, int row) {
    return Builtin("ds_grid_get", {Member(clip, "keyframeGrid"), RValue(column), RValue(row)});
  }
  static double Height(const RValue& clip) {
    return Builtin("ds_grid_height", {Member(clip, "keyframeGrid")}).real;
  }
  static std::vector<double> Times(const RValue& clip) {
    std::vector<double> out;
    for (int i = 0; i < Height(clip); ++i) out.push_back(CellOf(clip, 0, i).real);
    return out;
  }
  // Node n's dual quaternion in row k's pose.
  static std::vector<double> PoseDQ(const RValue& clip, int k, int n) {
    return Reals(CellOf(clip, 1, k).array->items[n]);
  }
  // Overwrites node n of row k in place.
  static void SetPoseDQ(const RValue& clip, int k, int n, const std::vector<double>& q) {
    RValue dq = CellOf(clip, 1, k).array->items[n];
    for (int i = 0; i < 8; ++i) dq.array->items[i].real = q[i];
  }
  // A clip with keyframes at the times, nodeNum given, identity poses.
  static RValue ClipAt(const std::vector<double>& times, bool loop, double nodes = 0) {
    RValue clip = NewClip();
    SetMember(clip, "loop", RValue(loop));
    SetMember(clip, "nodeNum", RValue(nodes));
    for (double t : times) Call(clip, "keyframe_add", {RValue(t)});
    return clip;
  }
  static void SetMember(const RValue& clip, const char* name, const RValue& value) {
    RValue_Assign(KKObjectBase_GetOwnVarRef(clip.obj, Code_Variable_FindSlot(name)), &value);
  }
  // 0 root at the origin; 1 a bone at (1, 0, 0) below it; 2 a bone at
  // (1, 2, 0) below 1.
  static RValue TwoBoneRig() {
    RValue rig = NewRig();
    Add(rig, 0, 0, 0, -1, false);
    Add(rig, 1, 0, 0, 0, true);
    Add(rig, 1, 2, 0, 1, true);
    return rig;
  }
};
