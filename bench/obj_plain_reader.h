#pragma once
// A plain C++ reader that takes an OBJ text by the game's own reader's
// rules: terms split at every single space, only "v", "vt", "vn" and "f"
// lines, the first three corners of a face, each corner's three parts
// looked up in the lists read so far; positions and normals written with y
// and z swapped, v flipped; the director's 36-byte vertex (position,
// normal, white colour, texture coordinate). The benchmark's baseline
// beside the game's model_load.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace plainobj {

struct Vertex {
  float x, y, z, nx, ny, nz;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(Vertex) == 36, "the director's vertex");

struct Result {
  std::vector<Vertex> vertices;
  int faceLines = 0;
  std::string error;  // "line N: ..." where the game's reader would stop
};

inline bool Number(std::string_view s, double* out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Splits at every `at`, keeping empty terms, as the game's reader does.
inline void Split(std::string_view s, char at, std::vector<std::string_view>* out) {
  out->clear();
  size_t from = 0;
  for (size_t k = 0; k <= s.size(); ++k)
    if (k == s.size() || s[k] == at) {
      out->push_back(s.substr(from, k - from));
      from = k + 1;
    }
}

inline Result Read(std::string_view text) {
  Result r;
  std::vector<double> p[3], n[3], t[2];
  std::vector<std::string_view> terms, parts;
  int line = 0;
  auto fail = [&](const std::string& why) {
    r.error = "line " + std::to_string(line) + ": " + why;
    return r;
  };
  while (!text.empty()) {
    ++line;
    const size_t end = text.find('\n');
    std::string_view s = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    Split(s, ' ', &terms);
    const std::string_view key = terms[0];
    const int values = key == "v" || key == "vn" ? 3 : key == "vt" ? 2 : key == "f" ? 3 : 0;
    if (values == 0) continue;
    if (static_cast<int>(terms.size()) < values + 1) return fail("index out of bounds");
    if (key != "f") {
      std::vector<double>* lists = key == "v" ? p : key == "vn" ? n : t;
      for (int k = 0; k < values; ++k) {
        double v = 0;
        if (!Number(terms[k + 1], &v)) return fail("unable to convert \"" + std::string(terms[k + 1]) + "\"");
        lists[k].push_back(key == "vt" && k == 1 ? 1 - v : v);
      }
      continue;
    }
    ++r.faceLines;
    for (int j = 1; j <= 3; ++j) {
      Split(terms[j], '/', &parts);
      if (parts.size() < 3) return fail("index out of bounds");
      double index[3];
      for (int k = 0; k < 3; ++k)
        if (!Number(parts[k], &index[k])) return fail("unable to convert \"" + std::string(parts[k]) + "\"");
      const auto at = [](const std::vector<double>& list, double i, double* out) {
        const long k = static_cast<long>(i) - 1;
        if (k < 0 || k >= static_cast<long>(list.size())) return false;
        *out = list[static_cast<size_t>(k)];
        return true;
      };
      double px, py, pz, u, v, nx, ny, nz;
      if (!at(p[0], index[0], &px) || !at(p[1], index[0], &py) || !at(p[2], index[0], &pz) ||
          !at(t[0], index[1], &u) || !at(t[1], index[1], &v) || !at(n[0], index[2], &nx) ||
          !at(n[1], index[2], &ny) || !at(n[2], index[2], &nz))
        return fail("a corner names no element");
      r.vertices.push_back({float(px), float(pz), float(py), float(nx), float(nz), float(ny), 0xFFFFFFFFu,
                            float(u), float(v)});
    }
  }
  return r;
}

}  // namespace plainobj
