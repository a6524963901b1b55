#pragma once
// load_csv: a comma-separated text becomes a new grid of strings, one row a
// line and one column a field. Quoted fields ("" for a quote) may hold
// commas and line ends; CR, LF and CR LF end lines; blank lines make no
// rows. The width is the first line's field count: later fields beyond it
// are dropped, missing ones keep the new grid's 0.
#include <cstdint>

class CDS_Grid;

// Counts the lines of the text's first length bytes (up to its first NUL).
// With starts (room for the count), also splits them in place: the line
// ends become NULs and starts receives each line's first byte.
int32_t CSV_ScanLines(char* text, int32_t length, char** starts);
// A new zero-filled memory-manager array of the lineCount line starts, the
// text split in place; null for no lines.
char** CSV_SplitLines(char* text, int32_t lineCount, int32_t length);
// Calls field(column, text) for each field of a NUL-ended line; scratch
// holds the line's length plus one bytes. Returns the field count.
template <typename F>
int32_t CSV_ForEachField(const char* line, char* scratch, F&& field);
// A grid of the text's lines (the text is split in place); its index, or
// -1 when there is no line or the grid would be too large.
int32_t CSV_LoadText(char* text, int32_t length);
// Reads the file (save area first, then the game's files); -1 when it is
// missing or empty.
int32_t CSV_Load(const char* name);
// Stores text as a string in a cell inside the grid; nothing otherwise.
void Grid_SetCellString(CDS_Grid* grid, int32_t column, int32_t row, const char* text);

void Csv_RegisterBuiltins();

template <typename F>
int32_t CSV_ForEachField(const char* line, char* scratch, F&& field) {
  int32_t column = 0;
  char* out = scratch;
  bool quoted = false;
  for (const char* p = line; *p; ++p) {
    if (quoted) {
      if (*p != '"') {
        *out++ = *p;
      } else if (p[1] == '"') {
        *out++ = '"';
        ++p;
      } else {
        quoted = false;
      }
    } else if (*p == ',') {
      *out = '\0';
      field(column++, scratch);
      out = scratch;
    } else if (*p == '"') {
      quoted = true;
    } else {
      *out++ = *p;
    }
  }
  *out = '\0';
  field(column++, scratch);
  return column;
}
