// The ds_grid builtins and the release-mode bodies of ds_grid_set and
// ds_grid_get. Argument 0 is always the grid; cells and corners are int32,
// disk centres and radii reals, values pass through unconverted.
#include "core/code/runner_globals.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_grid.h"

namespace {

CDS_Grid* Grid(const RValue* args, int32_t i = 0) {
  return DsArg_Get(args, i, DS_KIND_GRID, DsTable_Grids());
}

int32_t GridIndex(const RValue* args) {
  return DsArg_Index(args, 0, DS_KIND_GRID, DsTable_Grids());
}

void F_Create(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t index = DsGrid_New(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
  if (index >= 0) Ds_MakeHandle(&result, DS_KIND_GRID, index);
}

void F_Destroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Ds_DestroyArg(args, DS_KIND_GRID, DsTable_Grids());
}

void F_Copy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CDS_Grid* to = Grid(args);
  if (!to) return;
  if (CDS_Grid* from = Grid(args, 1)) to->Assign(from);
}

void F_Resize(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args)) grid->Resize(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_Width(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args)) RValue_AssignReal(&result, grid->Width());
}

void F_Height(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args)) RValue_AssignReal(&result, grid->Height());
}

void F_Clear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args)) grid->ClearTo(&args[1]);
}

// The cell (args[1], args[2]) of the grid of args[0].
struct Target {
  CDS_Grid* grid;
  int32_t x, y;
  RValue* cell;  // null outside the grid (or without a grid)
};

// Outside the grid: the out-of-bounds line when report is set.
Target Resolve(const RValue* args, bool writing, bool report) {
  int32_t index = GridIndex(args);
  Target t{DsTable_Grids().At(index), 0, 0, nullptr};
  if (!t.grid) return t;
  t.x = Arg_GetInt32(args, 1);
  t.y = Arg_GetInt32(args, 2);
  t.cell = t.grid->Get(t.x, t.y);
  if (!t.cell && report) t.grid->ReportOutside(OutputConsole, writing, index, t.x, t.y);
  return t;
}

enum class SetResult { kNone, kStored, kPrevious };

template <SetResult Result, bool Report>
void F_Set(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Target t = Resolve(args, true, Report);
  if (!t.cell) return;
  if (Result == SetResult::kPrevious) RValue_CopyAssign(&result, t.cell);
  t.grid->Set(t.x, t.y, &args[3]);
  if (Result == SetResult::kStored) RValue_CopyAssign(&result, t.cell);
}

template <bool Report>
void F_Get(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Target t = Resolve(args, false, Report);
  if (t.cell) RValue_CopyAssign(&result, t.cell);
}

template <GridOp Op>
void F_OpCell(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t index = GridIndex(args);
  if (CDS_Grid* grid = DsTable_Grids().At(index))
    grid->OpCell(index, Op, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &args[3]);
}

template <GridOp Op>
void F_OpRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args))
    grid->OpRegion(Op, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                   Arg_GetInt32(args, 4), &args[5]);
}

template <GridOp Op>
void F_OpDisk(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args))
    grid->OpDisk(Op, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3), &args[4]);
}

template <GridOp Op>
void F_OpGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CDS_Grid* grid = Grid(args);
  if (!grid) return;
  CDS_Grid* source = Grid(args, 1);
  if (!source) return;
  grid->OpGridRegion(Op, source, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                     Arg_GetInt32(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}

using RegionStat = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
using DiskStat = void (CDS_Grid::*)(RValue*, double, double, double) const;
using RegionSearch = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*) const;
using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*) const;

template <RegionStat Stat>
void F_RegionStat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args))
    (grid->*Stat)(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                  Arg_GetInt32(args, 4));
}

template <DiskStat Stat>
void F_DiskStat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args))
    (grid->*Stat)(&result, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}

template <RegionSearch Search>
void F_RegionSearch(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args))
    (grid->*Search)(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                    Arg_GetInt32(args, 4), &args[5]);
}

template <DiskSearch Search>
void F_DiskSearch(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args))
    (grid->*Search)(&result, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3), &args[4]);
}

void F_Shuffle(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args)) grid->Shuffle();
}

void F_Sort(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args)) grid->SortByColumn(Arg_GetInt32(args, 1), Arg_GetBool(args, 2) ? 1 : -1);
}

void F_Write(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Grid* grid = Grid(args)) Ds_WriteText(&result, grid);
}

void F_Read(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  CDS_Grid* grid = Grid(args);
  if (!grid) return;
  bool legacy = argc == 3 && Arg_GetInt32(args, 2) > 0;
  grid->ReadText(Arg_GetString(args, 1), legacy);
}

// The place of ds_grid_to_mp_grid, which fills a motion-planning grid of the
// world: the world takes it when it registers (Code_Function_Replace);
// until then it does nothing.
void F_MotionGridsPlace(RValue&, CInstance*, CInstance*, int, RValue*) {}

const DsBuiltinRow kRows[] = {
    {"ds_grid_create", F_Create, 2},
    {"ds_grid_destroy", F_Destroy, 1},
    {"ds_grid_copy", F_Copy, 2},
    {"ds_grid_resize", F_Resize, 3},
    {"ds_grid_width", F_Width, 1},
    {"ds_grid_height", F_Height, 1},
    {"ds_grid_clear", F_Clear, 2},
    {"ds_grid_set", F_Set<SetResult::kNone, true>, 4},
    {"ds_grid_set_pre", F_Set<SetResult::kStored, true>, 4},
    {"ds_grid_set_post", F_Set<SetResult::kPrevious, true>, 4},
    {"ds_grid_add", F_OpCell<GRID_OP_ADD>, 4},
    {"ds_grid_multiply", F_OpCell<GRID_OP_MULTIPLY>, 4},
    {"ds_grid_set_region", F_OpRegion<GRID_OP_SET>, 6},
    {"ds_grid_add_region", F_OpRegion<GRID_OP_ADD>, 6},
    {"ds_grid_multiply_region", F_OpRegion<GRID_OP_MULTIPLY>, 6},
    {"ds_grid_set_disk", F_OpDisk<GRID_OP_SET>, 5},
    {"ds_grid_add_disk", F_OpDisk<GRID_OP_ADD>, 5},
    {"ds_grid_multiply_disk", F_OpDisk<GRID_OP_MULTIPLY>, 5},
    {"ds_grid_set_grid_region", F_OpGridRegion<GRID_OP_SET>, 8},
    {"ds_grid_add_grid_region", F_OpGridRegion<GRID_OP_ADD>, 8},
    {"ds_grid_multiply_grid_region", F_OpGridRegion<GRID_OP_MULTIPLY>, 8},
    {"ds_grid_get", F_Get<true>, 3},
    {"ds_grid_get_sum", F_RegionStat<&CDS_Grid::GetSum>, 5},
    {"ds_grid_get_max", F_RegionStat<&CDS_Grid::GetMax>, 5},
    {"ds_grid_get_min", F_RegionStat<&CDS_Grid::GetMin>, 5},
    {"ds_grid_get_mean", F_RegionStat<&CDS_Grid::GetMean>, 5},
    {"ds_grid_get_disk_sum", F_DiskStat<&CDS_Grid::GetDiskSum>, 4},
    {"ds_grid_get_disk_max", F_DiskStat<&CDS_Grid::GetDiskMax>, 4},
    {"ds_grid_get_disk_min", F_DiskStat<&CDS_Grid::GetDiskMin>, 4},
    {"ds_grid_get_disk_mean", F_DiskStat<&CDS_Grid::GetDiskMean>, 4},
    {"ds_grid_value_exists", F_RegionSearch<&CDS_Grid::ValueExists>, 6},
    {"ds_grid_value_x", F_RegionSearch<&CDS_Grid::ValueX>, 6},
    {"ds_grid_value_y", F_RegionSearch<&CDS_Grid::ValueY>, 6},
    {"ds_grid_value_disk_exists", F_DiskSearch<&CDS_Grid::ValueDiskExists>, 5},
    {"ds_grid_value_disk_x", F_DiskSearch<&CDS_Grid::ValueDiskX>, 5},
    {"ds_grid_value_disk_y", F_DiskSearch<&CDS_Grid::ValueDiskY>, 5},
    {"ds_grid_shuffle", F_Shuffle, 1},
    {"ds_grid_sort", F_Sort, 3},
    {"ds_grid_write", F_Write, 1},
    {"ds_grid_read", F_Read, 2},
    {"ds_grid_to_mp_grid", F_MotionGridsPlace, -1},
};

}  // namespace

int32_t DsGrid_New(int32_t width, int32_t height) {
  if (!CDS_Grid::ValidSize(width, height)) {
    Error_Report("ds_grid_create: Illegal size %d x %d", width, height);
    return -1;
  }
  return DsTable_Add(DsTable_Grids(), new CDS_Grid(width, height));
}

void DsGrid_SetUnchecked(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  F_Set<SetResult::kNone, false>(result, self, other, argc, args);
}

void DsGrid_GetUnchecked(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  F_Get<false>(result, self, other, argc, args);
}

void DsGrid_RegisterAccessors(bool checked) {
  Code_Function_Replace("ds_grid_set", checked ? F_Set<SetResult::kNone, true> : DsGrid_SetUnchecked);
  Code_Function_Replace("ds_grid_get", checked ? F_Get<true> : DsGrid_GetUnchecked);
}

void DsGrid_RegisterBuiltins() {
  Ds_AddBuiltins(kRows);
  if (!Runner_CheckedMode()) DsGrid_RegisterAccessors(false);
}
