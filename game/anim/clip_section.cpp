// The clip section of a buffer: "PelrasAnimation", the name, the node
// count, the play time in whole milliseconds, the loop flag, the
// interpolation, the sample frame multiplier and the keyframe count, then
// each keyframe's time and node dual quaternions as floats.
#include <cmath>
#include <string>
#include <vector>

#include "game/anim/clip_values.h"
#include "game/common/buffer_section.h"
#include "game/common/script_struct.h"
#include "game/rig/rig_node.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(array_length);
TQL_GLOBAL(pmf_anim);

using tql::Arg;

namespace {

using namespace section;
constexpr char kTag[] = "PelrasAnimation";
constexpr char kReader[] = "ERROR in script anim_read_from_buffer: ";

struct Keyframe {
  double time;
  std::vector<double> values;  // 8 per node
};

}  // namespace

// (buffer, anim): the section at the buffer's position. Poses shorter than
// nodeNum are completed in the clip with identities as they are written.
TQL_SCRIPT(tql_Script_anim_write_to_buffer) {
  ScriptFrame frame("tql_Script_anim_write_to_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  const RValue& anim = Arg(argc, args, 1);
  RValue_AssignUndefined(&result);
  CInstance* a = AsInstance(RValue_GetObject(&anim));
  if (!a) {
    Error_Report("anim_write_to_buffer: the clip is no struct");
    return result;
  }
  CDS_Grid* grid = clip::Grid(a);
  if (!grid) return result;
  const int32_t count = grid->Height();
  const double nodes = clip::GetReal(a, clip::kNodeNum);
  Write(buffer, kString, RValue(kTag));
  Write(buffer, kString, clip::Get(a, clip::kName));
  Write(buffer, kU16, nodes);
  Write(buffer, kU16, clip::Get(a, clip::kPlayTime));
  Write(buffer, kBool, RValue(tql::Truthy(clip::Get(a, clip::kLoop))));
  Write(buffer, kU8, clip::Get(a, clip::kInterpolation));
  Write(buffer, kU8, clip::Get(a, clip::kSampleFrameMultiplier));
  Write(buffer, kU16, count);
  for (int32_t i = 0; i < count; ++i) {
    Write(buffer, kF32, clip::Cell(grid, 0, i));
    RValue pose = clip::Cell(grid, 1, i);
    const double have = tql::CallBuiltinReal(builtin_array_length, {pose});
    for (double j = 0; j < nodes; ++j) {
      const int32_t at = clip::Row(j);
      if (j >= have) tql::SetElement(pose, at, clip::Identity());
      const RValue& dq = tql::Element(pose, at);
      for (int32_t k = 0; k < 8; ++k) Write(buffer, kF32, tql::Element(dq, k));
      if (!tql::IsArray(dq)) return result;  // refused above
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_anim_write_to_buffer);

// (buffer): a new clip, or -1 after a message when the buffer does not hold
// a whole, sound section at its position. The section is read whole before
// any clip is made.
TQL_SCRIPT(tql_Script_anim_read_from_buffer) {
  ScriptFrame frame("tql_Script_anim_read_from_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  tql::AssignReal(result, -1);
  const RValue tag = Read(buffer, kString);
  if (tag.Kind() != VALUE_STRING || rig::Text(tag) != kTag) {
    rig::Message("ERROR in script anim_read_from_buffer: Trying to read from a section that does not contain "
                 "animation.");
    return result;
  }
  const RValue name = Read(buffer, kString);
  double nodes, playTime, loop, interpolation, multiplier, count;
  if (!ReadReal(buffer, kU16, &nodes) || !ReadReal(buffer, kU16, &playTime) || !ReadReal(buffer, kBool, &loop) ||
      !ReadReal(buffer, kU8, &interpolation) || !ReadReal(buffer, kU8, &multiplier) ||
      !ReadReal(buffer, kU16, &count))
    return result;
  // Each keyframe takes at least 4 + 32 bytes per node.
  if (count * (4 + 32 * nodes) > BytesLeft(buffer)) {
    rig::Message(std::string(kReader) + "The section holds " + rig::Text(RValue(count)) +
                 " keyframes, more than the buffer has bytes for.");
    return result;
  }
  std::vector<Keyframe> keyframes(static_cast<size_t>(count));
  for (Keyframe& k : keyframes) {
    if (!ReadReal(buffer, kF32, &k.time)) return result;
    if (!(k.time >= 0 && k.time <= 1)) {
      rig::Message(std::string(kReader) + "A keyframe time lies outside 0 to 1.");
      return result;
    }
    k.values.resize(static_cast<size_t>(nodes) * 8);
    for (double& v : k.values)
      if (!ReadReal(buffer, kF32, &v)) return result;
  }
  RValue anim = tql::New(global_pmf_anim, {name});
  CInstance* a = AsInstance(RValue_GetObject(&anim));
  if (!a) return result;
  clip::Set(a, clip::kNodeNum, nodes);
  clip::Set(a, clip::kPlayTime, playTime);
  clip::Set(a, clip::kLoop, loop);
  clip::Set(a, clip::kInterpolation, interpolation);
  clip::Set(a, clip::kSampleFrameMultiplier, multiplier);
  for (const Keyframe& k : keyframes) {
    // keyframe_add floors the time to thousandths; a time that lands on the
    // row before shares it, and the later values win.
    const double row = tql::Real(rig::Call(tql_Method_pmf_anim_keyframe_add, a, {RValue(k.time)}));
    const RValue pose = clip::Cell(clip::Grid(a), 1, clip::Row(row));
    for (size_t j = 0; j < k.values.size() / 8; ++j) {
      RValue dq = tql::Element(pose, static_cast<int32_t>(j));
      if (!samples::Prepare(dq, 7)) return result;
      for (int32_t c = 0; c < 8; ++c) samples::Put(dq, c, k.values[j * 8 + c]);
    }
  }
  tql::AssignValue(result, anim);
  return result;
}
TQL_REGISTER_CODE(tql_Script_anim_read_from_buffer);
