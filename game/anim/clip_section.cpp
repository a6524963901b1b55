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
TQL_GLOBAL(keyframeGrid);
TQL_BUILTIN(ds_grid_height);

using tql::Arg;

namespace {

using namespace section;
constexpr char kTag[] = "PelrasAnimation";

}  // namespace

// (buffer, anim): the section at the buffer's position. Poses shorter than
// nodeNum are completed in the clip with identities as they are written.
TQL_SCRIPT(tql_Script_anim_write_to_buffer) {
  ScriptFrame frame("tql_Script_anim_write_to_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  const RValue& anim = Arg(argc, args, 1);
  RValue_AssignUndefined(&result);
  CInstance* a = AsInstance(RValue_GetObject(&anim));
  CDS_Grid* grid = a ? clip::Grid(a) : nullptr;
  if (!grid) {
    // Anything but a clip with a live grid is refused by the runtime: the
    // member read of a value that is no struct, ds_grid_height of a grid
    // that is gone.
    tql::CallBuiltin(builtin_ds_grid_height, {tql::MemberOf(anim, global_keyframeGrid)});
    return result;
  }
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
// the section's tag at its position. The clip is built as the section is
// read, so a section cut short ends in the buffer's read error with no more
// made than the bytes read could describe.
TQL_SCRIPT(tql_Script_anim_read_from_buffer) {
  ScriptFrame frame("tql_Script_anim_read_from_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  tql::AssignReal(result, -1);
  const RValue tag = Read(buffer, kString);
  if (tag.Kind() != VALUE_STRING || rig::Text(tag) != kTag) {
    rig::Message(
        "ERROR in script anim_read_from_buffer: Trying to read from a section that does not contain "
        "animation.");
    return result;
  }
  const RValue name = Read(buffer, kString);
  RValue anim = tql::New(global_pmf_anim, {name});
  CInstance* a = AsInstance(RValue_GetObject(&anim));
  if (!a) return result;
  // Each header value is stored as the number it is, as it is read.
  const struct {
    clip::Member member;
    int type;
  } header[] = {{clip::kNodeNum, kU16},
                {clip::kPlayTime, kU16},
                {clip::kLoop, kBool},
                {clip::kInterpolation, kU8},
                {clip::kSampleFrameMultiplier, kU8}};
  for (const auto& h : header) {
    double v;
    if (!ReadReal(buffer, h.type, &v)) return result;
    clip::Set(a, h.member, v);
  }
  const double nodes = clip::GetReal(a, clip::kNodeNum);
  double count;
  if (!ReadReal(buffer, kU16, &count)) return result;
  for (double i = 0; i < count; ++i) {
    double time;
    // A read that gives no number (a suppressed read error) ends the
    // reading: a damaged count must not run on through zeros.
    if (!ReadReal(buffer, kF32, &time)) return result;
    // keyframe_add floors the time to thousandths; a time that lands on the
    // row before shares it, and the later values win.
    const double row = tql::Real(rig::Call(tql_Method_pmf_anim_keyframe_add, a, {RValue(time)}));
    const RValue pose = clip::Cell(clip::Grid(a), 1, clip::Row(row));
    for (double j = 0; j < nodes; ++j) {
      RValue dq = tql::Element(pose, clip::Row(j));
      for (int32_t k = 0; k < 8; ++k) {
        double v;
        if (!ReadReal(buffer, kF32, &v)) return result;
        tql::SetElement(dq, k, v);
      }
    }
  }
  tql::AssignValue(result, anim);
  return result;
}
TQL_REGISTER_CODE(tql_Script_anim_read_from_buffer);
