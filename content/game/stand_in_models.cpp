#include "content/game/stand_in_models.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace gamedata {

std::string BoxObj(double width, double depth, double height) {
  const double x = width / 2, z = depth / 2;
  std::ostringstream out;
  char line[96];
  // Corners: bit 0 x, bit 1 y, bit 2 z.
  for (int c = 0; c < 8; ++c) {
    std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", (c & 1) ? x : -x, (c & 2) ? height : 0.0, (c & 4) ? z : -z);
    out << line;
  }
  out << "vt 0.0000 0.0000\nvt 1.0000 0.0000\nvt 1.0000 1.0000\nvt 0.0000 1.0000\n";
  // Faces: normal, then the four corners counter-clockwise seen from outside.
  struct Face {
    const char* normal;
    int corners[4];
  };
  const Face faces[6] = {{"1 0 0", {1, 5, 7, 3}},  {"-1 0 0", {4, 0, 2, 6}}, {"0 1 0", {2, 3, 7, 6}},
                         {"0 -1 0", {0, 4, 5, 1}}, {"0 0 1", {5, 4, 6, 7}},  {"0 0 -1", {0, 1, 3, 2}}};
  for (const Face& f : faces) out << "vn " << f.normal << "\n";
  for (int k = 0; k < 6; ++k) {
    const int* c = faces[k].corners;
    const int n = k + 1;
    std::snprintf(line, sizeof line, "f %d/1/%d %d/2/%d %d/3/%d\n", c[0] + 1, n, c[1] + 1, n, c[2] + 1, n);
    out << line;
    std::snprintf(line, sizeof line, "f %d/1/%d %d/3/%d %d/4/%d\n", c[0] + 1, n, c[2] + 1, n, c[3] + 1, n);
    out << line;
  }
  return out.str();
}

bool WriteStandInModels(const std::string& table, const std::string& folder, std::string* error) {
  std::ifstream in(table);
  if (!in) return *error = table + ": cannot read", false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::istringstream words(line);
    std::string file;
    double w = 0, d = 0, h = 0;
    if (!(words >> file) || file[0] == '#') continue;
    if (!(words >> w >> d >> h) || w <= 0 || d <= 0 || h <= 0)
      return *error = table + ":" + std::to_string(number) + ": expected file width depth height", false;
    std::ofstream out(folder + "/" + file, std::ios::binary | std::ios::trunc);
    out << BoxObj(w, d, h);
    if (!out) return *error = folder + "/" + file + ": cannot write", false;
  }
  return true;
}

}  // namespace gamedata
