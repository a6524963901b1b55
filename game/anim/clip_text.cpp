// A keyframe's pose as one line of text, "KEYFRAME/" then each component of
// each node dual quaternion followed by "/": the editor's clipboard form.
#include <string>
#include <vector>

#include "game/anim/clip_values.h"
#include "game/rig/rig_node.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(ds_grid_set);
TQL_BUILTIN(real);
TQL_BUILTIN(string_format);

using tql::Arg;

namespace {

constexpr char kHeader[] = "KEYFRAME";

// Values within the epsilon of 0 or 1 as "0" or "1", others to eight
// decimals.
std::string Number(double v) {
  if (tql::Equal(v, 0)) return "0";
  if (tql::Equal(v, 1)) return "1";
  return rig::Text(tql::CallBuiltin(builtin_string_format, {RValue(v), RValue(1), RValue(8)}));
}

}  // namespace

// (keyframe): the text of the row's pose, or undefined after a message when
// the row holds none.
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_string) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1230613_pmf_anim_tql_GlobalScript_pmf_anim");
  const RValue& keyframe = Arg(argc, args, 0);
  const RValue pose = clip::Cell(clip::Grid(self), 1, clip::Row(tql::Real(keyframe)));
  if (!tql::IsArray(pose)) {
    rig::Message("Error in script anim_keyframe_get_string: Trying to read from non-existing keyframe " +
                 rig::Text(keyframe));
    RValue_AssignUndefined(&result);
    return result;
  }
  std::string text = std::string(kHeader) + "/";
  const int32_t n = pose.array->length;
  for (int32_t i = 0; i < n; ++i) {
    const RValue& dq = tql::Element(pose, i);
    for (int32_t j = 0; j < 8; ++j) text += Number(samples::At(dq, j)) + "/";
  }
  RValue out(text.c_str());
  tql::AssignValue(result, out);
  return result;
}

// (keyframe, text): true when the pose was stored. Complete groups of eight
// values make the new pose; values left over after the last are dropped.
// A row outside the grid stores nothing and gives false.
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_set_from_string) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1312214_pmf_anim_tql_GlobalScript_pmf_anim");
  const RValue& keyframe = Arg(argc, args, 0);
  const RValue& textValue = Arg(argc, args, 1);
  tql::AssignValue(result, RValue(false));
  if (textValue.Kind() != VALUE_STRING) return result;
  const std::string text = rig::Text(textValue);
  const size_t slash = text.find('/');
  if (text.compare(0, slash == std::string::npos ? text.size() : slash, kHeader) != 0 ||
      slash == std::string::npos) {
    rig::Message("Error in script keyframe_set_from_string: The given string does not contain a keyframe");
    return result;
  }
  std::vector<double> values;
  for (size_t at = slash + 1; at < text.size();) {
    const size_t end = text.find('/', at);
    const std::string field = text.substr(at, end == std::string::npos ? 0 : end - at);
    const RValue v = tql::CallBuiltin(builtin_real, {RValue(field.c_str())});
    // A field that is no number stops here with the conversion's error; a
    // suppressed report still stores nothing.
    if (v.Kind() != VALUE_REAL || end == std::string::npos) return result;
    values.push_back(v.real);
    at = end + 1;
  }
  const size_t groups = values.size() / 8;
  RValue pose = tql::CallBuiltin(builtin_array_create, {RValue(static_cast<double>(groups))});
  for (size_t i = 0; i < groups; ++i) {
    RValue dq = tql::CallBuiltin(builtin_array_create, {RValue(8)});
    if (!samples::Prepare(dq, 7)) return result;
    for (int32_t k = 0; k < 8; ++k) samples::Put(dq, k, values[i * 8 + k]);
    tql::SetElement(pose, static_cast<int32_t>(i), dq);
  }
  CDS_Grid* grid = clip::Grid(self);
  const double row = tql::Real(keyframe);
  const bool inside = grid && clip::Row(row) >= 0 && row > -1 && clip::Row(row) < grid->Height();
  tql::CallBuiltin(builtin_ds_grid_set, {clip::Get(self, clip::kKeyframeGrid), RValue(1), keyframe, pose});
  tql::AssignValue(result, RValue(inside));
  return result;
}
