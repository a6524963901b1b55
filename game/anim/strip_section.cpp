// The strip section of a buffer: "PelrasSampleStrip", the rig's section,
// the clip's section, the step count S as an unsigned 32-bit number, then
// S + 1 frames of 8 x boneNum floats.
#include <string>
#include <vector>

#include "game/anim/clip_scripts.h"
#include "game/anim/strip_scripts.h"
#include "game/common/buffer_section.h"
#include "game/common/script_struct.h"
#include "game/rig/rig_node.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(array_create);
TQL_GLOBAL(pmf_samplestrip);
TQL_GLOBAL(rig);
TQL_GLOBAL(anim);
TQL_GLOBAL(steps);
TQL_GLOBAL(strip);
TQL_GLOBAL(boneNum);

using tql::Arg;

namespace {

constexpr char kTag[] = "PelrasSampleStrip";
constexpr char kReader[] = "Error in script samplestrip_read_from_buffer: ";
// Frames of a rig without bones hold no values and take no bytes, so the
// bytes left cannot bound their count: a strip of them may have at most
// this many steps (a count from damaged bytes would otherwise make billions
// of empty arrays).
constexpr double kMostEmptySteps = 65535;

// What a refused section made on the way goes back: the rig's and the
// clip's lists and grid are freed, the structs left to the collector.
void Discard(const RValue& rigValue, const RValue& anim) {
  if (CInstance* r = AsInstance(RValue_GetObject(&rigValue))) rig::Call(tql_Method_pmf_rig_destroy, r, {});
  if (CInstance* a = AsInstance(RValue_GetObject(&anim))) rig::Call(tql_Method_pmf_anim_destroy, a, {});
}

}  // namespace

// (buffer, samplestrip): the section at the buffer's position. Frames the
// strip does not hold yet are made by plain clip sampling at i / S and
// kept in the strip.
TQL_SCRIPT(tql_Script_samplestrip_write_to_buffer) {
  ScriptFrame frame("tql_Script_samplestrip_write_to_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  const RValue& samplestrip = Arg(argc, args, 1);
  RValue_AssignUndefined(&result);
  RValue strip = tql::MemberOf(samplestrip, global_strip);
  const double steps = tql::Real(tql::MemberOf(samplestrip, global_steps));
  const RValue rigValue = tql::MemberOf(samplestrip, global_rig);
  const RValue anim = tql::MemberOf(samplestrip, global_anim);
  section::Write(buffer, section::kString, RValue(kTag));
  tql::CallScript(tql_Script_rig_write_to_buffer, {buffer, rigValue});
  tql::CallScript(tql_Script_anim_write_to_buffer, {buffer, anim});
  section::Write(buffer, section::kU32, steps);
  const double values = tql::Real(tql::MemberOf(rigValue, global_boneNum)) * 8;
  CInstance* owner = AsInstance(RValue_GetObject(&samplestrip));
  for (double i = 0; i <= steps; ++i) {
    const int32_t at = samples::Index(i);
    RValue s = tql::Element(strip, at);
    if (!tql::IsArray(s)) {
      // A strip of one frame shows the clip's start (no 0 / 0).
      s = tql::CallScript(tql_Script_anim_generate_sample,
                          {rigValue, anim, RValue(steps > 0 ? i / steps : 0)});
      const RValueArray* before = strip.array;
      tql::SetElement(strip, at, s);
      if (owner && strip.array != before) tql::SetSelfMember(owner, global_strip, strip);
      if (!tql::IsArray(s)) return result;  // refused above
    }
    for (double j = 0; j < values; ++j) {
      const int32_t k = samples::Index(j);
      const RValue& v = tql::Element(s, k);  // the runtime's index error for a short frame
      if (k >= s.array->length) return result;
      section::Write(buffer, section::kF32, v);
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_samplestrip_write_to_buffer);

// (buffer): a new strip with all S + 1 frames filled, or -1 after a message
// when the buffer does not hold a whole, sound section at its position.
// The frames are read whole before the strip is made; a refused section
// leaves no rig, clip or strip behind.
TQL_SCRIPT(tql_Script_samplestrip_read_from_buffer) {
  ScriptFrame frame("tql_Script_samplestrip_read_from_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  tql::AssignReal(result, -1);
  const RValue tag = section::Read(buffer, section::kString);
  if (tag.Kind() != VALUE_STRING || rig::Text(tag) != kTag) {
    rig::Message(std::string(kReader) +
                 " Trying to read from a section that does not contain a samplestrip.");
    return result;
  }
  const RValue rigValue = tql::CallScript(tql_Script_rig_read_from_buffer, {buffer});
  if (rigValue.Kind() != VALUE_OBJECT) return result;  // the rig reader has said why
  const RValue anim = tql::CallScript(tql_Script_anim_read_from_buffer, {buffer});
  RValue none;
  if (anim.Kind() != VALUE_OBJECT) {
    Discard(rigValue, none);
    return result;
  }
  double steps = 0;
  const double values = tql::Real(tql::MemberOf(rigValue, global_boneNum)) * 8;
  if (!section::ReadReal(buffer, section::kU32, &steps)) {
    Discard(rigValue, anim);
    return result;
  }
  const double frames = steps + 1;
  if (frames * values * 4 > section::BytesLeft(buffer) || (values == 0 && steps > kMostEmptySteps)) {
    rig::Message(std::string(kReader) + "The section holds " + rig::Text(RValue(frames)) + " frames of " +
                 rig::Text(RValue(values)) + " values, more than the buffer has bytes for.");
    Discard(rigValue, anim);
    return result;
  }
  std::vector<double> read(static_cast<size_t>(frames * values));
  for (double& v : read) {
    if (!section::ReadReal(buffer, section::kF32, &v)) {
      Discard(rigValue, anim);
      return result;
    }
  }
  RValue made = tql::New(global_pmf_samplestrip, {rigValue, anim});
  CInstance* s = AsInstance(RValue_GetObject(&made));
  if (!s) {
    Discard(rigValue, anim);
    return result;
  }
  const auto n = static_cast<int32_t>(values);
  RValue all;
  RValueArray* list = RValue_NewArray(&all, static_cast<int32_t>(frames));
  for (int32_t f = 0; list && f < list->length; ++f) {
    RValue one;
    RValueArray* items = RValue_NewArray(&one, n);
    for (int32_t j = 0; items && j < n; ++j) items->items[j].real = read[static_cast<size_t>(f) * n + j];
    tql::SetElement(all, f, one);
  }
  tql::SetSelfMember(s, global_strip, all);
  tql::AssignValue(result, made);
  return result;
}
TQL_REGISTER_CODE(tql_Script_samplestrip_read_from_buffer);
