// Adding, removing, copying, clearing and moving keyframes. No two rows
// share a time, and the rows stay in ascending order of time, which every
// lookup relies on.
#include <algorithm>
#include <cmath>

#include "game/anim/clip_values.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(array_copy);
TQL_BUILTIN(ds_grid_set);

using clip::Get;
using clip::GetReal;
using tql::Arg;

namespace {

double Clamp(double t) {
  return std::min(std::max(t, 0.0), 0.99999);
}

// Whole thousandths from 0 to 0.999.
double Rounded(double t) {
  return std::floor(Clamp(t) * 1000) / 1000;
}

// The first row holding the time (epsilon equality), or -1.
int32_t RowOfTime(CInstance* self, double time) {
  CDS_Grid* grid = clip::Grid(self);
  const int32_t count = clip::Row(GetReal(self, clip::kKeyframeNum));
  for (int32_t i = 0; i < count && grid; ++i)
    if (tql::Equal(tql::Real(clip::Cell(grid, 0, i)), time)) return i;
  return -1;
}

void SetCell(CInstance* self, double column, double row, const RValue& value) {
  // A cell of the clip's own grid is stored directly; the builtin reports a
  // missing grid or a cell outside it.
  CDS_Grid* grid = clip::Grid(self);
  const int32_t x = clip::Row(column), y = clip::Row(row);
  if (grid && x == column && y == row && grid->Get(x, y)) {
    grid->Set(x, y, &value);
    return;
  }
  tql::CallBuiltin(builtin_ds_grid_set, {Get(self, clip::kKeyframeGrid), RValue(column), RValue(row), value});
}

}  // namespace

// (time): the row of the keyframe at the rounded time, made with an
// identity pose of nodeNum entries when no row holds that time.
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_add) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_75436_pmf_anim_tql_GlobalScript_pmf_anim");
  const double time = Rounded(tql::Real(Arg(argc, args, 0)));
  const double count = GetReal(self, clip::kKeyframeNum);
  double row = RowOfTime(self, time);
  RValue pose;
  if (row >= 0) {
    pose = clip::Cell(clip::Grid(self), 1, clip::Row(row));
  } else {
    row = count;
    clip::Set(self, clip::kKeyframeNum, count + 1);
    clip::Resize(self, row + 1);
    pose = clip::IdentityPose(GetReal(self, clip::kNodeNum));
  }
  SetCell(self, 0, row, RValue(time));
  SetCell(self, 1, row, pose);
  clip::SortByTime(self);
  tql::AssignReal(result, RowOfTime(self, time));
  return result;
}

// (keyframe): the rows after it move up one; the grid loses its last row.
// An index that names no row changes nothing.
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_delete) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_87457_pmf_anim_tql_GlobalScript_pmf_anim");
  const double keyframe = tql::Real(Arg(argc, args, 0));
  const double count = GetReal(self, clip::kKeyframeNum);
  CDS_Grid* grid = clip::Grid(self);
  RValue_AssignUndefined(&result);
  if (!(keyframe > -1 && keyframe < count)) return result;
  for (double i = std::floor(keyframe) + 1; i < count && grid; ++i) {
    SetCell(self, 0, i - 1, clip::Cell(grid, 0, clip::Row(i)));
    SetCell(self, 1, i - 1, clip::Cell(grid, 1, clip::Row(i)));
  }
  clip::Set(self, clip::kKeyframeNum, count - 1);
  clip::Resize(self, count - 1);
  return result;
}

// (keyframe, time): a copy of the keyframe's first nodeNum node dual
// quaternions at the rounded time; the existing row when one holds it, -1
// after the runtime's error when the source row holds no pose.
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_duplicate) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_92088_pmf_anim_tql_GlobalScript_pmf_anim");
  const double keyframe = tql::Real(Arg(argc, args, 0));
  const double time = Rounded(tql::Real(Arg(argc, args, 1)));
  const int32_t existing = RowOfTime(self, time);
  if (existing >= 0) {
    tql::AssignReal(result, existing);
    return result;
  }
  const RValue source = clip::Cell(clip::Grid(self), 1, clip::Row(keyframe));
  // A source row without a pose is refused before the grid grows.
  if (!tql::IsArray(source)) {
    tql::Element(source, 0);
    tql::AssignReal(result, -1);
    return result;
  }
  const double row = GetReal(self, clip::kKeyframeNum);
  clip::Resize(self, row + 1);
  clip::Set(self, clip::kKeyframeNum, row + 1);
  const double nodes = GetReal(self, clip::kNodeNum);
  RValue copy = tql::CallBuiltin(builtin_array_create, {RValue(nodes), RValue(0)});
  for (double j = 0; j < nodes; ++j) {
    RValue dq = tql::CallBuiltin(builtin_array_create, {RValue(8)});
    tql::CallBuiltin(builtin_array_copy,
                     {dq, RValue(0), tql::Element(source, clip::Row(j)), RValue(0), RValue(8)});
    tql::SetElement(copy, clip::Row(j), dq);
  }
  SetCell(self, 0, row, RValue(time));
  SetCell(self, 1, row, copy);
  clip::SortByTime(self);
  tql::AssignReal(result, RowOfTime(self, time));
  return result;
}

// (keyframe): a fresh identity pose of nodeNum entries; the time stays.
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_clear) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_103309_pmf_anim_tql_GlobalScript_pmf_anim");
  const double keyframe = tql::Real(Arg(argc, args, 0));
  SetCell(self, 1, keyframe, clip::IdentityPose(GetReal(self, clip::kNodeNum)));
  RValue_AssignUndefined(&result);
  return result;
}

// (keyframe, time): the clamped time, unrounded, unless a row already holds
// it. The grid is sorted again afterwards, so a keyframe moved past a
// neighbour changes its row index: callers look rows up again by time.
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_set_time) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1653417_pmf_anim_tql_GlobalScript_pmf_anim");
  const double keyframe = tql::Real(Arg(argc, args, 0));
  const double time = Clamp(tql::Real(Arg(argc, args, 1)));
  RValue_AssignUndefined(&result);
  if (RowOfTime(self, time) >= 0) return result;
  SetCell(self, 0, keyframe, RValue(time));
  clip::SortByTime(self);
  return result;
}
