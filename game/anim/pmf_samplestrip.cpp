// The sample strip: its constructor, its four methods, the plain functions
// of its script file and the file's binder.
#include <cmath>

#include "ds/collections/ds_list.h"
#include "game/anim/clip_lookup.h"
#include "game/anim/clip_values.h"
#include "game/anim/strip_scripts.h"
#include "game/common/script_struct.h"
#include "game/math/math_scripts.h"
#include "game/pose/pose_scripts.h"
#include "game/rig/rig_node.h"
#include "game/sample/sample_scripts.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(array_copy);
TQL_BUILTIN(array_length);
TQL_GLOBAL(pmf_samplestrip);
TQL_GLOBAL(rig);
TQL_GLOBAL(anim);
TQL_GLOBAL(steps);
TQL_GLOBAL(strip);
TQL_GLOBAL(keyframe);
TQL_GLOBAL(boneNum);
TQL_GLOBAL(interpolation);
TQL_GLOBAL(keyframeNum);
TQL_GLOBAL(sampleFrameMultiplier);
TQL_GLOBAL(create_sample);
TQL_GLOBAL(update_sample);
TQL_GLOBAL(get_sample);
TQL_GLOBAL(get_nearest_frame);
TQL_GLOBAL(generate_sample);
TQL_GLOBAL(keyframe_get_linear);
TQL_GLOBAL(keyframe_get_quadratic);
TQL_GLOBAL(keyframe_get_node_position);
TQL_GLOBAL(samplestrip_create);
TQL_GLOBAL(samplestrip_create_sample);
TQL_GLOBAL(samplestrip_update_sample);
TQL_GLOBAL(samplestrip_get_sample);
TQL_GLOBAL(samplestrip_get_anim);
TQL_GLOBAL(samplestrip_get_frame);
TQL_GLOBAL(samplestrip_get_rig);
TQL_GLOBAL(samplestrip_write_to_buffer);
TQL_GLOBAL(samplestrip_read_from_buffer);

using tql::Arg;

namespace {

CompiledCodeRef script_pmf_samplestrip{"tql_Script_pmf_samplestrip"};

void StoreMethodsOnce(KKObjectBase* statics) {
  RValue* first = KKObjectBase_FindVarRef(statics, global_create_sample.id);
  if (first && Value_GetMethod(first)) return;
  tql::StoreMethod(statics, global_create_sample, tql_Method_pmf_samplestrip_create_sample);
  tql::StoreMethod(statics, global_update_sample, tql_Method_pmf_samplestrip_update_sample);
  tql::StoreMethod(statics, global_get_sample, tql_Method_pmf_samplestrip_get_sample);
  tql::StoreMethod(statics, global_get_nearest_frame, tql_Method_pmf_samplestrip_get_nearest_frame);
}

// round() of the runtime: halfway goes to the even neighbour.
double RoundEven(double x) {
  return std::nearbyint(x);
}

// entry i of array = value, stored back into self's member when the write
// had to give the array a record of its own.
void StoreEntry(CInstance* self, const CompiledCodeRef& member, RValue& array, int32_t i,
                const RValue& value) {
  const RValueArray* before = array.array;
  tql::SetElement(array, i, value);
  if (array.array != before) tql::SetSelfMember(self, member, array);
}

// A keyframe's time: column 0 of the clip's row, with the runtime's errors
// for a row that is not there.
double KeyTime(CDS_Grid* grid, double row) {
  return tql::Real(clip::Cell(grid, 0, clip::Row(row)));
}

// The locked nodes of the rig put at their positions interpolated between
// the keyframes around clip time t, in ascending node order.
void PlaceLockedNodes(const RValue& rigValue, const RValue& anim, RValue& s, double t, int mode) {
  CDS_List* list = clip::NodeListOf(rigValue);
  RValue kf;
  RValue_ConstructUndefined(&kf);
  for (int32_t n = 0; list && n < list->Size(); ++n) {
    const RValue node = clip::NodeOf(list, n);
    if (!tql::Truthy(samples::NodeEntry(node, rig::kLocked))) continue;
    if (mode != 1 && mode != 2) continue;
    if (!tql::IsArray(kf))
      kf = tql::CallMember(anim, mode == 1 ? global_keyframe_get_linear : global_keyframe_get_quadratic,
                           {RValue(t)});
    auto position = [&](int32_t k) {
      return tql::CallMember(anim, global_keyframe_get_node_position,
                             {rigValue, tql::Element(kf, k), RValue(n)});
    };
    double target[3];
    if (mode == 1) {
      const RValue a = position(0), b = position(1);
      const double amount = tql::ElementReal(kf, 2);
      for (int k = 0; k < 3; ++k) {
        const double from = tql::ElementReal(a, k);
        target[k] = (tql::ElementReal(b, k) - from) * amount + from;
      }
    } else {
      const RValue a = position(0), b = position(1), c = position(2);
      const double amount = tql::ElementReal(kf, 3);
      for (int k = 0; k < 3; ++k)
        target[k] = tql::Real(
            tql::CallScript(tql_Script_pmf_quadratic_interpolate,
                            {tql::Element(a, k), tql::Element(b, k), tql::Element(c, k), RValue(amount)}));
    }
    tql::CallScript(tql_Script_sample_node_move,
                    {rigValue, RValue(n), s, RValue(target[0]), RValue(target[1]), RValue(target[2]),
                     RValue(true), RValue(false)});
  }
}

// get_sample: frame f of the strip, made by the clip and kept when it is
// not there yet.
RValue Frame(CInstance* self, double f) {
  RValue strip = tql::SelfMember(self, global_strip);
  const int32_t i = samples::Index(f);
  const RValue& stored = tql::Element(strip, i);  // the runtime's index error outside the strip
  if (tql::IsArray(stored) || !tql::IsArray(strip) || i < 0 || i >= strip.array->length) return stored;
  const RValue rigValue = tql::SelfMember(self, global_rig);
  const RValue anim = tql::SelfMember(self, global_anim);
  const int32_t last = strip.array->length - 1;
  const int mode = clip::Mode(tql::MemberOf(anim, global_interpolation));
  RValue s;
  if (mode == 0) {
    CInstance* a = AsInstance(RValue_GetObject(&anim));
    const double t = KeyTime(a ? clip::Grid(a) : nullptr, i);
    s = tql::CallMember(anim, global_generate_sample, {rigValue, RValue(t)});
    StoreEntry(self, global_strip, strip, i, s);
    return s;
  }
  // A strip of one frame shows the clip's start (no 0 / 0).
  const double t = last > 0 ? static_cast<double>(i) / last : 0;
  s = tql::CallMember(anim, global_generate_sample, {rigValue, RValue(t)});
  StoreEntry(self, global_strip, strip, i, s);
  PlaceLockedNodes(rigValue, anim, s, t, mode);
  return s;
}

// array_copy(target, 0, frame, 0, array_length(frame)).
void CopyFrame(RValue& target, const RValue& frame) {
  const RValue length = tql::CallBuiltin(builtin_array_length, {frame});
  RValue zero(0.0);
  RValue f = frame;
  RValue l = length;
  RValue* pointers[5] = {&target, &zero, &f, &zero, &l};
  RValue out;
  RValue_ConstructUndefined(&out);
  Builtin_Call(nullptr, nullptr, out, 5, builtin_array_copy.id, pointers);
}

// update_sample, the result assigned to out.
void Update(CInstance* self, double time, RValue& sample, bool smooth, RValue& out) {
  const double whole = std::floor(time);
  time = !tql::Equal(time, 0) && tql::Equal(time, whole) ? 1 : time - whole;
  const RValue anim = tql::SelfMember(self, global_anim);
  if (clip::Mode(tql::MemberOf(anim, global_interpolation)) == 0) {
    // The nearest keyframe; of equally near ones the lowest index.
    CInstance* a = AsInstance(RValue_GetObject(&anim));
    CDS_Grid* grid = a ? clip::Grid(a) : nullptr;
    const double last = tql::Real(tql::MemberOf(anim, global_keyframeNum)) - 1;
    double i = RoundEven(time * last);
    double d = std::fabs(KeyTime(grid, i) - time);
    while (tql::Less(i, last)) {
      const double d2 = std::fabs(KeyTime(grid, i + 1) - time);
      if (tql::Greater(d2, d)) break;
      d = d2;
      ++i;
    }
    while (tql::Greater(i, 0)) {
      const double d2 = std::fabs(KeyTime(grid, i - 1) - time);
      if (tql::Greater(d2, d)) break;
      d = d2;
      --i;
    }
    CopyFrame(sample, Frame(self, i));
    tql::AssignValue(out, sample);
    return;
  }
  const double pos = time * tql::Real(tql::SelfMember(self, global_steps));
  const double f = std::floor(pos);
  const double fraction = pos - std::trunc(pos);
  const RValue s1 = Frame(self, f);
  if (!smooth || tql::Equal(fraction, 0)) {
    CopyFrame(sample, s1);
    tql::AssignValue(out, sample);
    return;
  }
  RValue s2 = Frame(self, f + 1);
  RValue first = s1, amount(fraction);
  RValue* pointers[4] = {&first, &s2, &amount, &sample};
  tql_Script_sample_lerp(self, self, out, 4, pointers);
}

// The strip's own member, or null when it is not the strip's own.
const RValue* Own(CInstance* self, const CompiledCodeRef& member) {
  KKObjectBase* o = AsObject(self);
  return o && member.id >= 0 ? KKObjectBase_FindVarRef(o, member.id) : nullptr;
}

// update_sample of an interpolated clip whose two frames are made, the
// common case each step: the frames are passed to the blend as the strip
// holds them, no reference copied. False (nothing done) for every other
// case, which Update serves. The strip's array is not the target, so the
// blend's writes cannot move the frames it reads.
bool BlendStored(CInstance* self, double time, RValue& sample, bool smooth, RValue& out) {
  const RValue* anim = Own(self, global_anim);
  const RValue* steps = Own(self, global_steps);
  const RValue* strip = Own(self, global_strip);
  if (!smooth || !anim || !steps || !strip || !tql::IsArray(*strip) || steps->Kind() != VALUE_REAL)
    return false;
  if (tql::IsArray(sample) && sample.array == strip->array) return false;
  const double whole = std::floor(time);
  time = !tql::Equal(time, 0) && tql::Equal(time, whole) ? 1 : time - whole;
  const double pos = time * steps->real;
  const double f = std::floor(pos);
  const double fraction = pos - std::trunc(pos);
  const int32_t i = samples::Index(f);
  if (tql::Equal(fraction, 0) || i < 0 || i + 1 >= strip->array->length) return false;
  RValue* frames = strip->array->items;
  if (!tql::IsArray(frames[i]) || !tql::IsArray(frames[i + 1])) return false;
  const int mode = clip::Mode(tql::MemberOf(*anim, global_interpolation));
  if (mode == 0) return false;
  RValue amount(fraction);
  RValue* pointers[4] = {&frames[i], &frames[i + 1], &amount, &sample};
  tql_Script_sample_lerp(self, self, out, 4, pointers);
  return true;
}

}  // namespace

TQL_SCRIPT(tql_Script_pmf_samplestrip) {
  ScriptFrame frame("tql_Script_pmf_samplestrip");
  KKObjectBase* object = AsObject(self);
  KKObjectBase* statics = Script_GetStaticObject(script_pmf_samplestrip.id);
  if (statics && object) {
    StoreMethodsOnce(statics);
    object->SetPrototype(statics);
  }
  const RValue& anim = Arg(argc, args, 1);
  tql::SetSelfMember(self, global_rig, Arg(argc, args, 0));
  tql::SetSelfMember(self, global_anim, anim);
  const bool keyframe = clip::Mode(tql::MemberOf(anim, global_interpolation)) == 0;
  const double keyframes = tql::Real(tql::MemberOf(anim, global_keyframeNum));
  double steps = keyframes;
  if (!keyframe) {
    double multiplier = tql::Real(tql::MemberOf(anim, global_sampleFrameMultiplier));
    if (tql::Equal(multiplier, 0)) {
      // Frame f would show clip time f / 0.
      DebugConsole->Output(
          "pmf_samplestrip: the clip's sampleFrameMultiplier is 0, the strip takes 1 frame "
          "per keyframe\n");
      multiplier = 1;
    }
    steps = keyframes * multiplier;
  }
  tql::SetSelfMember(self, global_steps, RValue(steps));
  tql::SetSelfMember(self, global_strip, tql::CallBuiltin(builtin_array_create, {RValue(steps + 1)}));
  tql::SetSelfMember(self, global_keyframe, RValue(keyframe));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_SCRIPT(tql_Script_pmf_samplestrip, script_pmf_samplestrip);

// (time): update_sample into a new array of 8 x boneNum zeros, blended.
TQL_SCRIPT(tql_Method_pmf_samplestrip_create_sample) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_samplestrip_tql_GlobalScript_pmf_samplestrip_69029_pmf_samplestrip_tql_"
      "GlobalScript_pmf_samplestrip");
  const double time = tql::Real(Arg(argc, args, 0));
  const RValue rigValue = tql::SelfMember(self, global_rig);
  const double cells = tql::Real(tql::MemberOf(rigValue, global_boneNum)) * 8;
  RValue sample = tql::CallBuiltin(builtin_array_create, {RValue(cells), RValue(0)});
  Update(self, time, sample, true, result);
  return result;
}

// (time, sample, smooth): the sample filled with the pose at the wrapped
// time; an absent smooth blends.
TQL_SCRIPT(tql_Method_pmf_samplestrip_update_sample) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_samplestrip_tql_GlobalScript_pmf_samplestrip_109030_pmf_samplestrip_tql_"
      "GlobalScript_pmf_samplestrip");
  const double time = tql::Real(Arg(argc, args, 0));
  RValue sample = Arg(argc, args, 1);
  const RValue& smoothArg = Arg(argc, args, 2);
  const bool smooth = tql::IsAbsent(smoothArg) || tql::Truthy(smoothArg);
  if (!BlendStored(self, time, sample, smooth, result)) Update(self, time, sample, smooth, result);
  return result;
}

TQL_SCRIPT(tql_Method_pmf_samplestrip_get_sample) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_samplestrip_tql_GlobalScript_pmf_samplestrip_253931_pmf_samplestrip_tql_"
      "GlobalScript_pmf_samplestrip");
  tql::AssignValue(result, Frame(self, tql::Real(Arg(argc, args, 0))));
  return result;
}

// (time): for a clip without interpolation the keyframe at or before the
// time, searched from floor(time x last); the forward walk stops in front
// of a keyframe of exactly that time.
TQL_SCRIPT(tql_Method_pmf_samplestrip_get_nearest_frame) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_samplestrip_tql_GlobalScript_pmf_samplestrip_486532_pmf_samplestrip_tql_"
      "GlobalScript_pmf_samplestrip");
  const double time = tql::Real(Arg(argc, args, 0));
  const RValue anim = tql::SelfMember(self, global_anim);
  if (clip::Mode(tql::MemberOf(anim, global_interpolation)) != 0) {
    const double steps = tql::Real(tql::SelfMember(self, global_steps));
    tql::AssignValue(result, Frame(self, RoundEven(time * steps)));
    return result;
  }
  CInstance* a = AsInstance(RValue_GetObject(&anim));
  CDS_Grid* grid = a ? clip::Grid(a) : nullptr;
  const double last = tql::Real(tql::MemberOf(anim, global_keyframeNum)) - 1;
  double i = std::floor(time * last);
  while (tql::Less(i, last) && tql::Less(KeyTime(grid, i + 1), time)) ++i;
  double t = KeyTime(grid, i);
  while (tql::Greater(i, 0) && tql::Greater(t, time)) {
    --i;
    t = KeyTime(grid, i);
  }
  tql::AssignValue(result, Frame(self, i));
  return result;
}

// ---- The plain functions --------------------------------------------------

TQL_SCRIPT(tql_Script_samplestrip_create) {
  ScriptFrame frame("tql_Script_samplestrip_create");
  tql::AssignValue(result, tql::New(global_pmf_samplestrip, {Arg(argc, args, 0), Arg(argc, args, 1)}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_samplestrip_create);

namespace {

// strip.method(arguments 1 to count), its result passed on; an argument
// the caller left out arrives as undefined.
RValue& Forward(RValue& result, int argc, RValue** args, const CompiledCodeRef& method, int count) {
  std::vector<RValue> passed;
  for (int i = 1; i <= count; ++i) passed.push_back(Arg(argc, args, i));
  tql::AssignValue(result, tql::CallMember(Arg(argc, args, 0), method, std::move(passed)));
  return result;
}

}  // namespace

#define STRIP_FORWARD(script, method, count)                    \
  TQL_SCRIPT(tql_Script_##script) {                             \
    ScriptFrame frame("tql_Script_" #script);                   \
    return Forward(result, argc, args, global_##method, count); \
  }                                                             \
  TQL_REGISTER_CODE(tql_Script_##script)

STRIP_FORWARD(samplestrip_create_sample, create_sample, 1);
// smooth is passed on as given: an omitted one is undefined, which the
// method takes as true.
STRIP_FORWARD(samplestrip_update_sample, update_sample, 3);
STRIP_FORWARD(samplestrip_get_sample, get_sample, 1);
STRIP_FORWARD(samplestrip_get_frame, get_nearest_frame, 1);

TQL_SCRIPT(tql_Script_samplestrip_get_anim) {
  ScriptFrame frame("tql_Script_samplestrip_get_anim");
  tql::AssignValue(result, tql::MemberOf(Arg(argc, args, 0), global_anim));
  return result;
}
TQL_REGISTER_CODE(tql_Script_samplestrip_get_anim);

TQL_SCRIPT(tql_Script_samplestrip_get_rig) {
  ScriptFrame frame("tql_Script_samplestrip_get_rig");
  tql::AssignValue(result, tql::MemberOf(Arg(argc, args, 0), global_rig));
  return result;
}
TQL_REGISTER_CODE(tql_Script_samplestrip_get_rig);

TQL_SCRIPT(tql_GlobalScript_pmf_samplestrip) {
  ScriptFrame frame("tql_GlobalScript_pmf_samplestrip");
  tql::BindGlobalConstructor(global_pmf_samplestrip, tql_Script_pmf_samplestrip, script_pmf_samplestrip);
  const struct {
    const CompiledCodeRef& name;
    TQL_CompiledFunction function;
  } scripts[] = {
      {global_samplestrip_create, tql_Script_samplestrip_create},
      {global_samplestrip_create_sample, tql_Script_samplestrip_create_sample},
      {global_samplestrip_update_sample, tql_Script_samplestrip_update_sample},
      {global_samplestrip_get_sample, tql_Script_samplestrip_get_sample},
      {global_samplestrip_get_anim, tql_Script_samplestrip_get_anim},
      {global_samplestrip_get_frame, tql_Script_samplestrip_get_frame},
      {global_samplestrip_get_rig, tql_Script_samplestrip_get_rig},
      {global_samplestrip_write_to_buffer, tql_Script_samplestrip_write_to_buffer},
      {global_samplestrip_read_from_buffer, tql_Script_samplestrip_read_from_buffer},
  };
  KKObjectBase* global = Object_GlobalObject();
  for (const auto& s : scripts) tql::BindGlobalMethod(s.name, s.function, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_pmf_samplestrip);

// Compiled in a batch with other files: the macros end here.
#undef STRIP_FORWARD
