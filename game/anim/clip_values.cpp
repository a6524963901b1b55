#include "game/anim/clip_values.h"

#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_registry.h"
#include "game/common/script_struct.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(ds_grid_resize);
TQL_BUILTIN(ds_grid_sort);
TQL_GLOBAL(name);
TQL_GLOBAL(nodeNum);
TQL_GLOBAL(keyframeGrid);
TQL_GLOBAL(interpolation);
TQL_GLOBAL(loop);
TQL_GLOBAL(sampleFrameMultiplier);
TQL_GLOBAL(playTime);
TQL_GLOBAL(playSpeed);
TQL_GLOBAL(keyframeNum);

namespace clip {

namespace {

const CompiledCodeRef& MemberRef(Member member) {
  switch (member) {
    case kName:
      return global_name;
    case kNodeNum:
      return global_nodeNum;
    case kKeyframeGrid:
      return global_keyframeGrid;
    case kInterpolation:
      return global_interpolation;
    case kLoop:
      return global_loop;
    case kSampleFrameMultiplier:
      return global_sampleFrameMultiplier;
    case kPlayTime:
      return global_playTime;
    case kPlaySpeed:
      return global_playSpeed;
    case kKeyframeNum:
      break;
  }
  return global_keyframeNum;
}

}  // namespace

RValue Get(CInstance* self, Member member) {
  return tql::SelfMember(self, MemberRef(member));
}

double GetReal(CInstance* self, Member member) {
  return tql::Real(Get(self, member));
}

void Set(CInstance* self, Member member, const RValue& value) {
  tql::SetSelfMember(self, MemberRef(member), value);
}

void Set(CInstance* self, Member member, double value) {
  Set(self, member, RValue(value));
}

CDS_Grid* Grid(CInstance* self) {
  const RValue handle = Get(self, kKeyframeGrid);
  return DsArg_Get(&handle, 0, DS_KIND_GRID, DsTable_Grids());
}

const RValue& Cell(CDS_Grid* grid, int32_t column, int32_t row) {
  const RValue* cell = grid ? grid->Get(column, row) : nullptr;
  return cell ? *cell : RValue_Undefined;
}

void Resize(CInstance* self, double rows) {
  // The clip's own grid is resized directly; the builtin reports a missing
  // grid or a row count that is no whole number of rows.
  CDS_Grid* grid = Grid(self);
  const int32_t count = Row(rows);
  if (grid && count >= 0 && count == rows) {
    grid->Resize(2, count);
    return;
  }
  tql::CallBuiltin(builtin_ds_grid_resize, {Get(self, kKeyframeGrid), RValue(2), RValue(rows)});
}

void SortByTime(CInstance* self) {
  if (CDS_Grid* grid = Grid(self)) {
    grid->SortByColumn(0, 1);
    return;
  }
  tql::CallBuiltin(builtin_ds_grid_sort, {Get(self, kKeyframeGrid), RValue(0), RValue(true)});  // its report
}

RValue Identity() {
  return tql::NewArray(
      {RValue(0), RValue(0), RValue(0), RValue(1), RValue(0), RValue(0), RValue(0), RValue(0)});
}

RValue IdentityPose(double n) {
  const int32_t count = Row(n);
  RValue pose = count >= 0 && count == n ? tql::NewZeros(count)
                                         : tql::CallBuiltin(builtin_array_create, {RValue(n), RValue(0)});
  for (double j = 0; j < n; ++j) {
    tql::SetElement(pose, Row(j), Identity());
    if (!tql::IsArray(pose)) break;  // refused
  }
  return pose;
}

int Mode(const RValue& v) {
  const uint32_t kind = v.Kind();
  if (kind != VALUE_REAL && kind != VALUE_BOOL && kind != VALUE_INT32 && kind != VALUE_INT64) return -1;
  const double m = tql::Real(v);
  for (int k = 0; k <= 2; ++k)
    if (tql::Equal(m, k)) return k;
  return -1;
}

int32_t Row(double index) {
  if (!(index > -2147483648.0) || index >= 2147483647.0) return -1;
  return static_cast<int32_t>(index);
}

}  // namespace clip
