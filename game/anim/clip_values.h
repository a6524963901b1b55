#pragma once
// What the clip's methods share: its members on self, its keyframe grid,
// and new poses.
#include "ds/collections/ds_grid.h"
#include "game/anim/clip_scripts.h"

namespace clip {

enum Member {
  kName,
  kNodeNum,
  kKeyframeGrid,
  kInterpolation,
  kLoop,
  kSampleFrameMultiplier,
  kPlayTime,
  kPlaySpeed,
  kKeyframeNum,
};

// A member of the clip a method runs on (through the prototype chain).
RValue Get(CInstance* self, Member member);
double GetReal(CInstance* self, Member member);
void Set(CInstance* self, Member member, const RValue& value);
void Set(CInstance* self, Member member, double value);

// The clip's keyframe grid, or null (the runtime has reported why).
CDS_Grid* Grid(CInstance* self);
// Cell (column, row) of the grid, undefined outside it.
const RValue& Cell(CDS_Grid* grid, int32_t column, int32_t row);
// ds_grid_resize(keyframeGrid, 2, rows) and ds_grid_sort(keyframeGrid, 0, true).
void Resize(CInstance* self, double rows);
void SortByTime(CInstance* self);

// [0, 0, 0, 1, 0, 0, 0, 0] as a new array; n of them in a new array.
RValue Identity();
RValue IdentityPose(double n);

// An interpolation setting compared as a value with 0, 1 or 2; -1 for
// anything else (a value that is no number equals none of them).
int Mode(const RValue& v);

// A row index as the grid reads it: truncated toward zero, huge values
// outside every grid.
int32_t Row(double index);

}  // namespace clip
