// The animated model instance: its constructor, the playback methods (step,
// play, the keyframe pose, fast sampling, the blend of two instances, the
// clip queries) and draw. The editing methods are in instance_editing.cpp,
// the flat functions and the binder in instance_functions.cpp; the three
// texts of the script file are this file's.
#include <cmath>

#include "game/anim/instance_scripts.h"
#include "game/common/script_constants.h"
#include "game/common/script_struct.h"
#include "game/sample/sample_scripts.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(ds_map_find_value);
TQL_BUILTIN(ds_grid_get);
TQL_BUILTIN(is_struct);
TQL_BUILTIN(array_copy);
TQL_BUILTIN(array_length);
TQL_BUILTIN(game_get_speed);
TQL_BUILTIN(show_debug_message);
TQL_BUILTIN(string);
TQL_GLOBAL(pmf_samplestrip);
TQL_GLOBAL(jakhide);
// The instance's members, in the order the constructor sets them.
TQL_GLOBAL(model);
TQL_GLOBAL(anim);
TQL_GLOBAL(timer);
TQL_GLOBAL(smooth);
TQL_GLOBAL(animLerp);
TQL_GLOBAL(lerpSpd);
TQL_GLOBAL(animSpeed);
TQL_GLOBAL(sampleStrip);
TQL_GLOBAL(currAnimInd);
TQL_GLOBAL(currAnimName);
TQL_GLOBAL(fastSampling);
TQL_GLOBAL(hidejak);
TQL_GLOBAL(sample);
TQL_GLOBAL(prevSample);
TQL_GLOBAL(backupSample);
TQL_GLOBAL(newAnimInd);
TQL_GLOBAL(newTimer);
// The methods, in the order the constructor stores them.
TQL_GLOBAL(step);
TQL_GLOBAL(set_sample_from_keyframe);
TQL_GLOBAL(draw);
TQL_GLOBAL(fast_sampling);
TQL_GLOBAL(play);
TQL_GLOBAL(lerp_sample);
TQL_GLOBAL(splice_branch);
TQL_GLOBAL(node_yaw);
TQL_GLOBAL(node_pitch);
TQL_GLOBAL(node_roll);
TQL_GLOBAL(node_rotate);
TQL_GLOBAL(node_rotate_x);
TQL_GLOBAL(node_rotate_y);
TQL_GLOBAL(node_rotate_z);
TQL_GLOBAL(node_drag);
TQL_GLOBAL(node_move_ik);
TQL_GLOBAL(node_move_ik_fast);
TQL_GLOBAL(node_get_dq);
TQL_GLOBAL(node_get_matrix);
TQL_GLOBAL(node_get_position);
TQL_GLOBAL(get_animation);
TQL_GLOBAL(get_animation_time);
TQL_GLOBAL(fix);
TQL_GLOBAL(normalize);
// What the instance reads of its model, the model's clips and strips.
TQL_GLOBAL(rig);
TQL_GLOBAL(animMap);
TQL_GLOBAL(animations);
TQL_GLOBAL(sampleStrips);
TQL_GLOBAL(submit);
TQL_GLOBAL(playSpeed);
TQL_GLOBAL(loop);
TQL_GLOBAL(playTime);
TQL_GLOBAL(keyframeGrid);
TQL_GLOBAL(update_sample);
TQL_GLOBAL(get_nearest_frame);

TQL_STRING(kEmpty, "");
TQL_STRING(kPlayMiss, "Error in PMF instance's function \"play\": Could not find animation ");
TQL_STRING(kEditRefused, "Error in PMF instance: Can't edit fast-sampling instance!");

using tql::Arg;

CompiledCodeRef instance::script{"tql_Script_pmf_instance"};

namespace {

const struct {
  const CompiledCodeRef& name;
  TQL_CompiledFunction function;
} kMethods[] = {
    {global_step, PMF_INSTANCE_METHOD(83933)},
    {global_set_sample_from_keyframe, PMF_INSTANCE_METHOD(314834)},
    {global_draw, PMF_INSTANCE_METHOD(381635)},
    {global_fast_sampling, PMF_INSTANCE_METHOD(397536)},
    {global_play, PMF_INSTANCE_METHOD(465137)},
    {global_lerp_sample, PMF_INSTANCE_METHOD(543138)},
    {global_splice_branch, PMF_INSTANCE_METHOD(573839)},
    {global_node_yaw, PMF_INSTANCE_METHOD(639140)},
    {global_node_pitch, PMF_INSTANCE_METHOD(660941)},
    {global_node_roll, PMF_INSTANCE_METHOD(683142)},
    {global_node_rotate, PMF_INSTANCE_METHOD(706243)},
    {global_node_rotate_x, PMF_INSTANCE_METHOD(733444)},
    {global_node_rotate_y, PMF_INSTANCE_METHOD(757145)},
    {global_node_rotate_z, PMF_INSTANCE_METHOD(780846)},
    {global_node_drag, PMF_INSTANCE_METHOD(806047)},
    {global_node_move_ik, PMF_INSTANCE_METHOD(864348)},
    {global_node_move_ik_fast, PMF_INSTANCE_METHOD(927049)},
    {global_node_get_dq, PMF_INSTANCE_METHOD(984250)},
    {global_node_get_matrix, PMF_INSTANCE_METHOD(1005151)},
    {global_node_get_position, PMF_INSTANCE_METHOD(1025252)},
    {global_get_animation, PMF_INSTANCE_METHOD(1049453)},
    {global_get_animation_time, PMF_INSTANCE_METHOD(1073554)},
    {global_fix, PMF_INSTANCE_METHOD(1106155)},
    {global_normalize, PMF_INSTANCE_METHOD(1119056)},
};

// The first construction of a run stores the methods; the static object
// then has them, and later constructions leave them as they are.
void StoreMethodsOnce(KKObjectBase* statics) {
  RValue* first = KKObjectBase_FindVarRef(statics, global_step.id);
  if (first && Value_GetMethod(first)) return;
  for (const auto& m : kMethods) tql::StoreMethod(statics, m.name, m.function);
}

RValue Get(CInstance* self, const CompiledCodeRef& member) {
  return tql::SelfMember(self, member);
}
void Set(CInstance* self, const CompiledCodeRef& member, const RValue& value) {
  tql::SetSelfMember(self, member, value);
}
void Set(CInstance* self, const CompiledCodeRef& member, double value) {
  tql::SetSelfMember(self, member, RValue(value));
}

// The runtime's comparison of a value with a number: -1, 0 (within the
// epsilon), 1, or -2 when the two cannot be ordered (then every test fails).
int32_t Order(const RValue& v, double n) {
  const RValue number(n);
  return RValue_Compare(&v, &number, Math_Epsilon(), false);
}
bool Below(const RValue& v, double n) {
  return Order(v, n) == -1;
}
bool AtLeast(const RValue& v, double n) {
  const int32_t order = Order(v, n);
  return order == 0 || order == 1;
}

// frac, min and clamp of the runtime.
double Frac(double x) {
  return x - std::trunc(x);
}
double Min(double a, double b) {
  return b < a ? b : a;
}
double Clamp(double x, double lo, double hi) {
  const double t = lo > x ? lo : x;
  return hi < t ? hi : t;
}

int32_t IndexOf(const RValue& v) {
  return samples::Index(tql::Real(v));
}

// target.method(args), the struct as self; the runtime's error when the
// target has no such member or it is no method. Nothing is allocated here.
RValue CallOn(const RValue& target, const CompiledCodeRef& method, CInstance* other, int argc,
              RValue** args) {
  RValue callee;
  RValue result;
  RValue_ConstructUndefined(&result);
  if (!Variable_GetOnTarget(&target, method.id, kNoArrayIndex, &callee, false, false)) return result;
  KKObjectBase* object = RValue_GetObject(&target);
  Method_Call(object ? AsInstance(object) : nullptr, other, result, argc, callee, args);
  return result;
}

// The clip index of a name in the model's animMap: the stored value, or
// undefined when the map has no such key.
RValue FindClip(const RValue& model, const RValue& name) {
  return tql::CallBuiltin(builtin_ds_map_find_value, {tql::MemberOf(model, global_animMap), name});
}

// model.sampleStrips[index], made from the model's rig and the clip and
// stored there when the entry is not a struct yet, so that one strip per
// clip serves every instance of the model.
RValue StripOf(const RValue& model, int32_t index, const RValue& clip) {
  RValue strip = tql::Element(tql::MemberOf(model, global_sampleStrips), index);
  if (tql::Truthy(tql::CallBuiltin(builtin_is_struct, {strip}))) return strip;
  strip = tql::New(global_pmf_samplestrip, {tql::MemberOf(model, global_rig), clip});
  KKObjectBase* holder = RValue_GetObject(&model);
  if (!holder) return strip;
  RValue* strips = KKObjectBase_GetVarRef(holder, global_sampleStrips.id);
  GCRootGuard guard(holder);
  tql::SetElement(*strips, index, strip);
  return strip;
}

// Where a pose computed for self goes: its sample, except while fast
// sampling, when the sample is a strip's frame that other instances show
// too; the instance's own array (kept in backupSample) takes the pose then,
// and shows it once fast sampling is off. Undefined when there is no own
// array to write (fast sampling switched on by a member write), so that
// nothing is written.
RValue PoseTarget(CInstance* self) {
  if (!tql::Truthy(Get(self, global_fastSampling))) return Get(self, global_sample);
  RValue own = Get(self, global_backupSample);
  if (tql::IsArray(own)) return own;
  RValue none;
  RValue_ConstructUndefined(&none);
  return none;
}

// strip.update_sample(time, target, smooth), target written in place.
void UpdateSample(const RValue& strip, CInstance* other, double time, RValue& target, const RValue& smooth) {
  if (!tql::IsArray(target)) return;
  RValue t(time);
  RValue s = smooth;
  RValue* args[3] = {&t, &target, &s};
  CallOn(strip, global_update_sample, other, 3, args);
}

void Message(const RValue& text) {
  tql::CallBuiltin(builtin_show_debug_message, {text});
}

// ---- step -----------------------------------------------------------------

// Step 1 and 2: a name asked for while no clip was current is looked up
// again; with no clip current or waiting the bind pose is shown. True when
// step ends there.
bool Idle(CInstance* self, const RValue& model) {
  const RValue current = Get(self, global_currAnimInd);
  if (!Below(current, 0)) return false;
  const RValue name = Get(self, global_currAnimName);
  if (!tql::Equals(name, kEmpty)) {
    const RValue found = FindClip(model, name);
    Set(self, global_newAnimInd, tql::IsAbsent(found) ? RValue(-1.0) : found);
  }
  if (!Below(Get(self, global_newAnimInd), 0)) return false;
  RValue rigValue = tql::MemberOf(model, global_rig);
  RValue pose = Get(self, global_sample);
  RValue* args[2] = {&rigValue, &pose};
  RValue out;
  tql_Script_sample_update_bind(self, self, out, 2, args);
  return true;
}

// Step 3: the pose of the current clip at the time before this call's
// advance: the strip's nearest frame itself while fast sampling, else the
// strip's pose written into the sample, blended from the frozen pose while
// a cross-fade runs.
void PoseCurrent(CInstance* self, CInstance* other, double multiplier) {
  const RValue strip = Get(self, global_sampleStrip);
  RValue time = Get(self, global_timer);
  if (tql::Truthy(Get(self, global_fastSampling))) {
    RValue* args[1] = {&time};
    Set(self, global_sample, CallOn(strip, global_get_nearest_frame, other, 1, args));
    return;
  }
  RValue pose = Get(self, global_sample);
  RValue smoothValue = Get(self, global_smooth);
  RValue* args[3] = {&time, &pose, &smoothValue};
  CallOn(strip, global_update_sample, other, 3, args);
  const RValue fade = Get(self, global_animLerp);
  if (!Below(fade, 1)) return;
  const double next = Min(1, tql::Real(fade) + tql::Real(Get(self, global_lerpSpd)) * multiplier);
  Set(self, global_animLerp, next);
  RValue from = Get(self, global_prevSample);
  RValue amount(next);
  RValue* blend[4] = {&from, &pose, &amount, &pose};
  RValue out;
  tql_Script_sample_lerp(self, self, out, 4, blend);
}

// Step 4: the waiting clip becomes current. With a clip current before,
// its pose is frozen for the cross-fade; the new clip shows at once when
// there was none or the fade would be done within this call.
void Switch(CInstance* self, CInstance* other, const RValue& model, double multiplier) {
  const RValue waiting = Get(self, global_newAnimInd);
  const RValue start = Get(self, global_newTimer);
  Set(self, global_timer, start);
  const int32_t index = IndexOf(waiting);
  const RValue clip = tql::Element(tql::MemberOf(model, global_animations), index);
  Set(self, global_anim, clip);
  const RValue strip = StripOf(model, index, clip);
  Set(self, global_sampleStrip, strip);
  const bool wasPlaying = AtLeast(Get(self, global_currAnimInd), 0);
  if (wasPlaying) {
    Set(self, global_animLerp, 0);
    const RValue pose = Get(self, global_sample);
    tql::CallBuiltin(builtin_array_copy, {Get(self, global_prevSample), RValue(0), pose, RValue(0),
                                          tql::CallBuiltin(builtin_array_length, {pose})});
  }
  if (!wasPlaying || !tql::Less(tql::Real(Get(self, global_lerpSpd)) * multiplier, 1)) {
    RValue target = PoseTarget(self);
    UpdateSample(strip, other, tql::Real(start), target, Get(self, global_smooth));
    Set(self, global_animLerp, 1);
  }
  Set(self, global_currAnimInd, waiting);
  Set(self, global_newAnimInd, -1);
}

// Step 5: the time moves on by the speed (the clip's own when animSpeed is
// -1), wrapped for a looping clip, held at the ends otherwise. A backward
// advance of a whole clip or more in one call is wrapped by the floor,
// which keeps the time in 0..1 where the plain form would leave it below 0.
void Advance(CInstance* self, double multiplier) {
  const RValue clip = Get(self, global_anim);
  RValue speed = Get(self, global_animSpeed);
  if (Order(speed, -1) == 0) speed = tql::MemberOf(clip, global_playSpeed);
  const double advance = tql::Real(speed) * multiplier;
  const double t = tql::Real(Get(self, global_timer)) + advance;
  double next;
  if (tql::Truthy(tql::MemberOf(clip, global_loop)))
    next = tql::Greater(advance, -1) ? Frac(t + 1) : t - std::floor(t);
  else
    next = Clamp(t, 0, 1);
  Set(self, global_timer, next);
}

}  // namespace

bool instance::RefuseEdit(CInstance* self, RValue& result) {
  if (!tql::Truthy(Get(self, global_fastSampling))) return false;
  Message(kEditRefused);
  tql::AssignValue(result, RValue(true));
  return true;
}

TQL_SCRIPT(tql_Script_pmf_instance) {
  ScriptFrame frame("tql_Script_pmf_instance");
  KKObjectBase* object = AsObject(self);
  KKObjectBase* statics = Script_GetStaticObject(instance::script.id);
  if (statics && object) {
    object->SetPrototype(statics);
    StoreMethodsOnce(statics);
  }
  const RValue& model = Arg(argc, args, 0);
  Set(self, global_model, model);
  Set(self, global_anim, -1);
  Set(self, global_timer, 0);
  Set(self, global_smooth, RValue(true));
  Set(self, global_animLerp, 1);
  Set(self, global_lerpSpd, 0.2);
  Set(self, global_animSpeed, 0);
  Set(self, global_sampleStrip, -1);
  Set(self, global_currAnimInd, -1);
  Set(self, global_currAnimName, kEmpty);
  Set(self, global_fastSampling, RValue(false));
  Set(self, global_hidejak, tql::NewArray({}));
  Set(self, global_sample, -1);
  Set(self, global_prevSample, -1);
  Set(self, global_backupSample, -1);
  Set(self, global_newAnimInd, -1);
  Set(self, global_newTimer, 0);
  Set(self, global_sample,
      tql::CallScript(tql_Script_sample_create_bind, {tql::MemberOf(model, global_rig)}));
  Set(self, global_prevSample,
      tql::CallScript(tql_Script_sample_create_bind, {tql::MemberOf(model, global_rig)}));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_SCRIPT(tql_Script_pmf_instance, instance::script);

// (multiplier): one game step of playback.
TQL_SCRIPT(PMF_INSTANCE_METHOD(83933)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(83933));
  RValue_AssignUndefined(&result);
  const RValue model = Get(self, global_model);
  if (Idle(self, model)) return result;
  const RValue& multiplierArg = Arg(argc, args, 0);
  if (AtLeast(Get(self, global_currAnimInd), 0)) PoseCurrent(self, other, tql::Real(multiplierArg));
  if (AtLeast(Get(self, global_newAnimInd), 0)) Switch(self, other, model, tql::Real(multiplierArg));
  if (AtLeast(Get(self, global_currAnimInd), 0)) Advance(self, tql::Real(multiplierArg));
  return result;
}
PMF_INSTANCE_REGISTER(83933);

// (name, speed, fadeSpeed, restart): the clip waits for the next step;
// -1 after a message when the model has no clip of that name.
TQL_SCRIPT(PMF_INSTANCE_METHOD(465137)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(465137));
  RValue_AssignUndefined(&result);
  const RValue& name = Arg(argc, args, 0);
  const RValue& restart = Arg(argc, args, 3);
  Set(self, global_currAnimName, name);
  const RValue found = FindClip(Get(self, global_model), name);
  Set(self, global_lerpSpd, Arg(argc, args, 2));
  Set(self, global_animSpeed, Arg(argc, args, 1));
  if (tql::IsAbsent(found)) {
    Message(tql::Add(kPlayMiss, tql::CallBuiltin(builtin_string, {name})));
    tql::AssignReal(result, -1);
    return result;
  }
  if (!tql::Truthy(restart) && tql::Equals(Get(self, global_currAnimInd), found)) return result;
  Set(self, global_newAnimInd, found);
  Set(self, global_newTimer, (1 - tql::Real(restart)) * Frac(tql::Real(Get(self, global_timer))));
  return result;
}
PMF_INSTANCE_REGISTER(465137);

// (name, keyframe): the pose of that keyframe of the clip, copied from the
// strip's frame; false when the model has no clip of that name or the clip
// no such keyframe.
TQL_SCRIPT(PMF_INSTANCE_METHOD(314834)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(314834));
  const RValue model = Get(self, global_model);
  const RValue found = FindClip(model, Arg(argc, args, 0));
  if (tql::IsAbsent(found)) {
    tql::AssignValue(result, RValue(false));
    return result;
  }
  const int32_t index = IndexOf(found);
  const RValue clip = tql::Element(tql::MemberOf(model, global_animations), index);
  const double row = std::trunc(tql::Real(Arg(argc, args, 1)));
  const RValue time = tql::CallBuiltin(builtin_ds_grid_get,
                                       {tql::MemberOf(clip, global_keyframeGrid), RValue(0), RValue(row)});
  // A row the grid does not have holds no time to pose at.
  if (tql::IsAbsent(time)) {
    tql::AssignValue(result, RValue(false));
    return result;
  }
  const RValue strip = StripOf(model, index, clip);
  RValue target = PoseTarget(self);
  UpdateSample(strip, other, tql::Real(time), target, RValue(false));
  tql::AssignValue(result, RValue(true));
  return result;
}
PMF_INSTANCE_REGISTER(314834);

// (enable): the sample becomes the strip's frames from the next step on,
// or the instance's own array again.
TQL_SCRIPT(PMF_INSTANCE_METHOD(397536)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(397536));
  RValue_AssignUndefined(&result);
  const RValue& enable = Arg(argc, args, 0);
  const bool on = tql::Truthy(enable);
  const bool was = tql::Truthy(Get(self, global_fastSampling));
  if (on && !was) Set(self, global_backupSample, Get(self, global_sample));
  if (!on && was) Set(self, global_sample, Get(self, global_backupSample));
  Set(self, global_fastSampling, enable);
  return result;
}
PMF_INSTANCE_REGISTER(397536);

// (instA, instB, amount): the blend of the two instances' poses.
TQL_SCRIPT(PMF_INSTANCE_METHOD(543138)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(543138));
  RValue_AssignUndefined(&result);
  if (instance::RefuseEdit(self, result)) return result;
  RValue a = tql::MemberOf(Arg(argc, args, 0), global_sample);
  RValue b = tql::MemberOf(Arg(argc, args, 1), global_sample);
  RValue amount = Arg(argc, args, 2);
  RValue pose = Get(self, global_sample);
  RValue* blend[4] = {&a, &b, &amount, &pose};
  RValue out;
  tql_Script_sample_lerp(self, self, out, 4, blend);
  return result;
}
PMF_INSTANCE_REGISTER(543138);

// (): the current clip, or -1.
TQL_SCRIPT(PMF_INSTANCE_METHOD(1049453)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(1049453));
  const RValue current = Get(self, global_currAnimInd);
  if (Below(current, 0)) {
    tql::AssignReal(result, -1);
    return result;
  }
  tql::AssignValue(result,
                   tql::Element(tql::MemberOf(Get(self, global_model), global_animations), IndexOf(current)));
  return result;
}
PMF_INSTANCE_REGISTER(1049453);

// (): the waiting or else the current clip's length in game steps, 0
// without a clip.
TQL_SCRIPT(PMF_INSTANCE_METHOD(1073554)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(1073554));
  RValue index = Get(self, global_newAnimInd);
  if (!AtLeast(index, 0)) index = Get(self, global_currAnimInd);
  if (Below(index, 0)) {
    tql::AssignReal(result, 0);
    return result;
  }
  const RValue clip = tql::Element(tql::MemberOf(Get(self, global_model), global_animations), IndexOf(index));
  const double length = tql::Real(tql::MemberOf(clip, global_playTime)) / 1000;
  tql::AssignReal(result, length * tql::CallBuiltinReal(builtin_game_get_speed, {RValue(0)}));
  return result;
}
PMF_INSTANCE_REGISTER(1073554);

// (): the model in this pose, with this instance's hidden parts left out.
TQL_SCRIPT(PMF_INSTANCE_METHOD(381635)) {
  ScriptFrame frame(PMF_INSTANCE_METHOD_NAME(381635));
  RValue_AssignUndefined(&result);
  tql::SetGlobal(global_jakhide, Get(self, global_hidejak));
  RValue pose = Get(self, global_sample);
  RValue* args1[1] = {&pose};
  CallOn(Get(self, global_model), global_submit, other, 1, args1);
  tql::SetGlobal(global_jakhide, 0);
  return result;
}
PMF_INSTANCE_REGISTER(381635);
