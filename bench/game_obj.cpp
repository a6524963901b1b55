// The game's own OBJ reader, model_load, on a generated file of 20,000
// triangles (a 100 x 100 grid of cells, 10,201 positions, texture
// coordinates and normals, full corner triples) read from the game folder
// into a vertex buffer in the director's format. Beside it a plain C++
// reader takes the same file from disk, splits every line at its spaces,
// converts with strtod into vectors and writes the same 36-byte vertices.
// `vs_plain` is the median over 11 pairs of five model_loads over five
// plain reads; the buffers are freed untimed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "draw/graphics/vertex_buffer.h"
#include "game/director_stand_in.h"
#include "game/game_runtime_env.h"
#include "game/startup/startup_scripts.h"
#include "game_bench.h"
#include "gfx/pipeline/vertex_format.h"
#include "io/files/save_area.h"
#include "vs_plain.h"

namespace {

constexpr int kCells = 100;  // per side: 100 x 100 x 2 = 20,000 triangles
constexpr int kSide = kCells + 1;

std::string MakeText() {
  std::string s = "# a grid of 20,000 triangles\n";
  char line[128];
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\nvt %.5f %.5f\nvn 0 0.7071 0.7071\n", x * 0.37,
                    y * 0.41, (x * y % 17) * 0.125, x / double(kCells), y / double(kCells));
      s += line;
    }
  for (int y = 0; y < kCells; ++y)
    for (int x = 0; x < kCells; ++x) {
      const int a = y * kSide + x + 1, b = a + 1, c = a + kSide, d = c + 1;
      std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a,
                    a, b, b, b, d, d, d, a, a, a, d, d, d, c, c, c);
      s += line;
    }
  return s;
}

struct Folder {
  Folder()
      : path(std::filesystem::temp_directory_path() / ("kk_bench_game_obj_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path / "models");
    LoadSave_Roots().saveArea = LoadSave_Roots().gameDirectory = path.string() + "/";
    FILE* f = std::fopen((path / "models" / "grid.obj").c_str(), "wb");
    const std::string text = MakeText();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

bool Start() {
  VertexFormat_RegisterBuiltins();
  VertexBuffer_RegisterBuiltins();
  if (!GameRuntime_Start()) return false;
  director_stand_in::Place();
  return true;
}

// The plain reader: the file, its lines split at spaces and slashes,
// strtod into vectors, the vertices written as model_load writes them.
size_t PlainRead(const std::string& file, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return 0;
  std::string text;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  std::fclose(f);
  std::vector<float> px, py, pz, nx, ny, nz, tu, tv;
  std::vector<std::string> terms;
  std::string term;
  out->clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    terms.clear();
    term.clear();
    for (char c : line) {
      if (c == ' ') {
        terms.push_back(term);
        term.clear();
      } else if (c != '\r') {
        term += c;
      }
    }
    terms.push_back(term);
    auto num = [&](size_t i) { return i < terms.size() ? std::strtod(terms[i].c_str(), nullptr) : 0.0; };
    if (terms[0] == "v") {
      px.push_back(float(num(1)));
      py.push_back(float(num(2)));
      pz.push_back(float(num(3)));
    } else if (terms[0] == "vt") {
      tu.push_back(float(num(1)));
      tv.push_back(float(1 - num(2)));
    } else if (terms[0] == "vn") {
      nx.push_back(float(num(1)));
      ny.push_back(float(num(2)));
      nz.push_back(float(num(3)));
    } else if (terms[0] == "f" && terms.size() > 3) {
      for (size_t j = 1; j <= 3; ++j) {
        const char* p = terms[j].c_str();
        char* next = nullptr;
        const long a = std::strtol(p, &next, 10) - 1;
        const long b = std::strtol(next + 1, &next, 10) - 1;
        const long c = std::strtol(next + 1, &next, 10) - 1;
        const float v[6] = {px[size_t(a)], pz[size_t(a)], py[size_t(a)],
                            nx[size_t(c)], nz[size_t(c)], ny[size_t(c)]};
        const uint32_t white = 0xFFFFFFFFu;
        const float uv[2] = {tu[size_t(b)], tv[size_t(b)]};
        const size_t at = out->size();
        out->resize(at + 36);
        std::memcpy(out->data() + at, v, 24);
        std::memcpy(out->data() + at + 24, &white, 4);
        std::memcpy(out->data() + at + 28, uv, 8);
      }
    }
  }
  return out->size();
}

void BM_GameObjReader(benchmark::State& state) {
  static Folder folder;
  static const bool started = Start();
  if (!started) return state.SkipWithError("the game's code table was refused");
  const std::string file = (folder.path / "models" / "grid.obj").string();
  std::vector<uint8_t> plain;
  const RValue name("models\\grid.obj");
  // One load of each, compared byte for byte.
  const RValue first = benchgame::Call(tql_Script_model_load, nullptr, {name});
  PlainRead(file, &plain);
  VertexBuffer* vb = VertexBuffer_Get(RValue_AsInt32(&first));
  if (!vb || vb->bytesWritten != plain.size() || std::memcmp(vb->data, plain.data(), plain.size()) != 0)
    return state.SkipWithError("the two readers' vertices differ");
  VertexBuffer_FreeAll();
  bench::PairedRatios ratio;
  for (auto _ : state) {
    ratio = bench::Ratios([&] { benchgame::Call(tql_Script_model_load, nullptr, {name}); },
                          [&] { benchmark::DoNotOptimize(PlainRead(file, &plain)); },
                          [] { VertexBuffer_FreeAll(); });
  }
  state.counters["vs_plain"] = ratio.median;
  state.counters["vs_plain_best"] = ratio.best;
  state.counters["model_load_ms"] =
      bench::BatchSeconds([&] { benchgame::Call(tql_Script_model_load, nullptr, {name}); }) * 1000 / 5;
  VertexBuffer_FreeAll();
  state.counters["plain_ms"] = bench::BatchSeconds([&] { PlainRead(file, &plain); }) * 1000 / 5;
  state.counters["triangles"] = 2.0 * kCells * kCells;
}
BENCHMARK(BM_GameObjReader)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
