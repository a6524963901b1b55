#pragma once
// The path chunk (PATH): count, then count offsets of path entries (0 for an
// empty slot); an entry is {name reference, kind, closed, precision, point
// count n, n points of three floats x, y, speed}.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct PathPoint {
  float x = 0, y = 0, speed = 100;
};

struct PathDef {
  std::string name;
  int32_t kind = 0;  // 0 straight, 1 smooth
  bool closed = false;
  int32_t precision = 4;
  std::vector<PathPoint> points;
};

void WritePATH(DataWriter& w, Slots<PathDef> paths);

}  // namespace datafile
