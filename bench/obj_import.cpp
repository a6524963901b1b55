// The OBJ reader on a generated text of 100,000 triangles (a 224 x 224 grid
// of positions, normals and texture coordinates with full corner triples,
// under two materials), beside a plain C++ parser that reads the same text
// with std::from_chars into vectors and writes the same 44-byte vertices.
// `vs_plain` is the reader's time over the plain parser's.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/import/obj_reader.h"

namespace {

std::string MakeText() {
  constexpr int kSide = 225;  // 224 x 224 cells, two triangles each: 100,352
  std::string s = "mtllib grid.mtl\n";
  char line[128];
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\nvn 0 0.7071 0.7071\nvt %.5f %.5f\n", x * 0.37,
                    y * 0.41, (x * y % 17) * 0.125, x / 224.0, y / 224.0);
      s += line;
    }
  for (int y = 0; y + 1 < kSide; ++y) {
    s += y % 2 ? "usemtl stone\n" : "usemtl grass\n";
    for (int x = 0; x + 1 < kSide; ++x) {
      const int a = y * kSide + x + 1, b = a + 1, c = a + kSide, d = c + 1;
      std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d,
                    c, c, c);
      s += line;
    }
  }
  return s;
}

const std::string& Text() {
  static const std::string text = MakeText();
  return text;
}

// The plain parser: the same work without the runtime's number rules.
size_t PlainParse(std::string_view text, std::vector<std::vector<uint8_t>>* parts) {
  std::vector<std::array<double, 3>> v, vn;
  std::vector<std::array<double, 2>> vt;
  std::vector<std::vector<std::array<int, 3>>> faces(1);
  std::vector<std::string> materials;
  size_t current = 0;
  auto number = [](const char*& p, const char* end, auto& out) {
    while (p < end && *p == ' ') ++p;
    p = std::from_chars(p, end, out).ptr;
  };
  while (!text.empty()) {
    const size_t n = text.find('\n');
    const std::string_view line = text.substr(0, n);
    text.remove_prefix(n == std::string_view::npos ? text.size() : n + 1);
    const char* p = line.data() + 2;
    const char* end = line.data() + line.size();
    if (line.starts_with("v ")) {
      auto& e = v.emplace_back();
      for (double& f : e) number(p, end, f);
    } else if (line.starts_with("vn")) {
      auto& e = vn.emplace_back();
      for (double& f : e) number(p, end, f);
    } else if (line.starts_with("vt")) {
      auto& e = vt.emplace_back();
      for (double& f : e) number(p, end, f);
    } else if (line.starts_with("us")) {
      const std::string name(line.substr(7));
      size_t k = 0;
      while (k < materials.size() && materials[k] != name) ++k;
      if (k == materials.size()) materials.push_back(name);
      if (faces.size() < materials.size()) faces.resize(materials.size());
      current = k;
    } else if (line.starts_with("f ")) {
      std::vector<std::array<int, 3>> corners;
      while (p < end) {
        std::array<int, 3> c{};
        number(p, end, c[0]);
        ++p;
        number(p, end, c[1]);
        ++p;
        number(p, end, c[2]);
        corners.push_back(c);
      }
      for (size_t i = corners.size() - 2; i-- > 0;)
        for (size_t j : {i + 2, i + 1, size_t{0}}) faces[current].push_back(corners[j]);
    }
  }
  parts->assign(faces.size(), {});
  size_t bytes = 0;
  for (size_t m = 0; m < faces.size(); ++m) {
    auto& out = (*parts)[m];
    out.resize(faces[m].size() * 44);
    uint8_t* at = out.data();
    for (const auto& c : faces[m]) {
      const auto& p = v[size_t(c[0] - 1)];
      const auto& t = vt[size_t(c[1] - 1)];
      const auto& n = vn[size_t(c[2] - 1)];
      const float f[8] = {float(p[0]), float(p[2]), float(p[1]), float(n[0]),
                          float(n[2]), float(n[1]), float(t[0]), float(1 - t[1])};
      const uint32_t w[3] = {16777215u, 0, 1};
      std::memcpy(at, f, 32);
      std::memcpy(at + 32, w, 12);
      at += 44;
    }
    bytes += out.size();
  }
  return bytes;
}

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ObjReader(benchmark::State& state) {
  const std::string& text = Text();
  double reader = 0, plain = 0;
  for (auto _ : state) {
    obj::Model model;
    reader += Seconds([&] { obj::Read(text, &model); });
    std::vector<std::vector<uint8_t>> parts;
    plain += Seconds([&] { benchmark::DoNotOptimize(PlainParse(text, &parts)); });
    if (model.parts.size() != parts.size() || model.parts[0] != parts[0])
      state.SkipWithError("outputs differ");
  }
  state.counters["reader_ms"] = reader * 1000 / double(state.iterations());
  state.counters["plain_ms"] = plain * 1000 / double(state.iterations());
  state.counters["vs_plain"] = reader / plain;
  state.counters["triangles"] = 224.0 * 224 * 2;
}
BENCHMARK(BM_ObjReader)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
