#include "ds/formats/csv.h"

#include <cstring>

#include "core/code/builtin_args.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_script_access.h"
#include "io/buffers/load_save.h"

// Inside quotes a pair of quotes stays inside and any other quote ends the
// quoted part, exactly as the field splitter reads them, so both agree on
// where lines end. A CR or LF ends a line only when the line has content:
// the LF of a CR LF pair, and blank lines, end nothing.
int32_t CSV_ScanLines(char* text, int32_t length, char** starts) {
  int32_t lines = 0;
  bool quoted = false, lineStart = true;
  for (int32_t i = 0; i < length && text[i]; ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < length && text[i + 1] == '"') {
          ++i;
        } else {
          quoted = false;
        }
      }
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (lineStart) continue;
      if (starts) text[i] = '\0';
      lineStart = true;
      continue;
    }
    if (c == '"') quoted = true;
    if (lineStart) {
      if (starts) starts[lines] = &text[i];
      ++lines;
      lineStart = false;
    }
  }
  return lines;
}

char** CSV_SplitLines(char* text, int32_t lineCount, int32_t length) {
  if (!text || lineCount <= 0) return nullptr;
  auto** starts = static_cast<char**>(KK_CALLOC(sizeof(char*) * static_cast<size_t>(lineCount)));
  if (starts) CSV_ScanLines(text, length, starts);
  return starts;
}

void Grid_SetCellString(CDS_Grid* grid, int32_t column, int32_t row, const char* text) {
  if (!grid || !text || !grid->Get(column, row)) return;
  RValue value(text);
  grid->Set(column, row, &value);
}

int32_t CSV_LoadText(char* text, int32_t length) {
  int32_t lines = text ? CSV_ScanLines(text, length, nullptr) : 0;
  char** starts = CSV_SplitLines(text, lines, length);
  if (!starts) return -1;
  auto scratchFor = [](const char* line) { return static_cast<char*>(KK_MALLOC(std::strlen(line) + 1)); };
  char* scratch = scratchFor(starts[0]);
  int32_t width = CSV_ForEachField(starts[0], scratch, [](int32_t, const char*) {});
  KK_FREE(scratch);
  if (!CDS_Grid::ValidSize(width, lines)) {
    DebugConsole->Output("load_csv: %d x %d cells are too many for a grid\n", width, lines);
    KK_FREE(starts);
    return -1;
  }
  int32_t index = ScriptDsGrid_Create(width, lines);
  CDS_Grid* grid = DsTable_Grids().At(index);
  for (int32_t row = 0; row < lines; ++row) {
    scratch = scratchFor(starts[row]);
    CSV_ForEachField(starts[row], scratch, [&](int32_t column, const char* field) {
      Grid_SetCellString(grid, column, row, field);
    });
    KK_FREE(scratch);
  }
  KK_FREE(starts);
  return index;
}

int32_t CSV_Load(const char* name) {
  int32_t size = 0;
  uint8_t* data = nullptr;
  if (LoadSave_SaveFileExists(name)) {
    data = LoadSave_ReadSaveFile(name, &size);
  } else if (LoadSave_BundleFileExists(name)) {
    data = LoadSave_ReadBundleFile(name, &size);
  }
  if (!data) return -1;
  int32_t index = CSV_LoadText(reinterpret_cast<char*>(data), size);
  KK_FREE(data);
  return index;
}

namespace {

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (args[0].Kind() != VALUE_STRING) {
    Error_Report("load_csv - parameter should be a filename");
    return;
  }
  RValue_AssignReal(&result, CSV_Load(Arg_GetString(args, 0)));
}

const DsBuiltinRow kRows[] = {
    {"load_csv", F_LoadCsv, 1},
};

}  // namespace

void Csv_RegisterBuiltins() {
  Ds_AddBuiltins(kRows);
}
