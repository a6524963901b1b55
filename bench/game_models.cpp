// The start-up's model loading on the files the content build wrote into
// its game folder. `BM_InitModels` runs the game's InitModels as compiled
// scripts, as the start-up does while the player waits: the 87 OBJ loads
// through model_load (the key 40 times, every other model once, the houses
// of the floor plans among them), the four characters through the model
// library and the textures taken from the data file's own sprites, on
// llvmpipe. Its `obj_loads_ms` counter times the 87 model_load calls alone.
// `BM_PlainReader` is the baseline: the same 87 files read from disk by a
// plain C++ reader (std::from_chars into vectors) that makes the same
// 36-byte vertices; before timing, the two readers' vertices of the
// largest file are compared byte for byte. What a run made is freed
// untimed. `vs_plain` is the ratio of the two sides' quickest of five
// interleaved rounds. Target: the whole load under a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/gc/keep_alive.h"
#include "core/objects/struct_pool.h"
#include "draw/graphics/surface.h"
#include "draw/graphics/vertex_buffer.h"
#include "draw/textures/texture_table.h"
#include "game/common/game_assets.h"
#include "game/director_stand_in.h"
#include "game/game_runtime_env.h"
#include "game/startup/startup_scripts.h"
#include "game_bench.h"
#include "gfx/display/display.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/vertex_format.h"
#include "io/files/save_area.h"
#include "media/data_file_pictures.h"
#include "obj_plain_reader.h"
#include "platform/window.h"
#include "renderer_bench.h"

namespace {

namespace fs = std::filesystem;

// The 87 loads of the start-up, in its order.
std::vector<std::string> Loads() {
  std::vector<std::string> out;
  for (const char* file : game_assets::kObjModelFiles)
    for (int k = 0; k < (std::string(file) == "mod_key_generic.obj" ? 40 : 1); ++k) out.push_back(file);
  return out;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The runtime with the game's scripts, the director, the data file's
// sprites on a started renderer, and the game folder as the game's files;
// an empty text when all is ready, else why not.
struct Game {
  std::unique_ptr<platform::Window> window;
  std::vector<uint8_t> image;
  RValue caller;
  std::string error;

  explicit Game(benchmark::State& state) {
    for (const char* file : game_assets::kObjModelFiles)
      if (!fs::exists(fs::path(KK_GAME_DIR) / "models" / file))
        error = std::string("no ") + file + ": build game_content";
    if (!error.empty()) return;
    window = bench::StartRenderer(state, 64, 64);
    if (!window) {
      error = "no GL device";
      return;
    }
    // A frame begun with surfaces, as the start-up runs: the characters'
    // textures are drawn on surfaces.
    GR_D3D_Start_Frame();
    GameCode_RegisterBuiltins();
    Misc_RegisterBuiltins();  // the clips read the game speed
    if (!GameRuntime_Start()) {
      error = "the game's code table was refused";
      return;
    }
    director_stand_in::Place();
    // The game folder as the runner sets it: the game's files, its working
    // directory and (nothing is written) its save area.
    LoadSave_Roots().saveArea = LoadSave_Roots().gameDirectory = LoadSave_Roots().workingDirectory =
        std::string(KK_GAME_DIR) + "/";
    image = DataFile_Read((fs::path(KK_GAME_DIR) / "data.win").string());
    if (!DataFile_LoadPictures(image, &error)) return;
    RValue dir("models\\");
    RValue_Assign(KKObjectBase_GetOwnVarRef(Object_GlobalObject(), Code_Variable_FindAllocByKind("dir", 0)),
                  &dir);
    RValue language(0.0);
    RValue_Assign(
        KKObjectBase_GetOwnVarRef(Object_GlobalObject(), Code_Variable_FindAllocByKind("lang_index", 0)),
        &language);
    Struct_New(&caller);
    ObjectContainer_Add(caller.obj);
  }
  // The device goes while its window's context is still there: left to the
  // exit, it would free its objects through a GL that is already gone.
  ~Game() {
    if (!window) return;
    GR_Texture_FreeAll();
    GR_D3D_Finish();
  }
};

Game& TheGame(benchmark::State& state) {
  static Game game(state);
  return game;
}

// What the plain reader makes of the 87 files, read from disk.
size_t PlainLoads(const std::vector<std::string>& loads) {
  size_t vertices = 0;
  for (const std::string& file : loads) {
    const plainobj::Result r = plainobj::Read(ReadText(fs::path(KK_GAME_DIR) / "models" / file));
    vertices += r.vertices.size();
    benchmark::DoNotOptimize(r.vertices.data());
  }
  return vertices;
}

void BM_PlainReader(benchmark::State& state) {
  const std::vector<std::string> loads = Loads();
  if (!fs::exists(fs::path(KK_GAME_DIR) / "models" / loads.back()))
    return state.SkipWithError("the content build has not written the models");
  size_t vertices = 0;
  for (auto _ : state) vertices = PlainLoads(loads);
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_PlainReader)->Unit(benchmark::kMillisecond);

void BM_InitModels(benchmark::State& state) {
  Game& game = TheGame(state);
  if (!game.error.empty()) return state.SkipWithError(game.error.c_str());
  // The same vertices from both readers, on the largest file.
  const RValue house = benchgame::Call(tql_Script_model_load, nullptr, {RValue("models\\house.obj")});
  const plainobj::Result plain = plainobj::Read(ReadText(fs::path(KK_GAME_DIR) / "models" / "house.obj"));
  const VertexBuffer* vb = VertexBuffer_Get(RValue_AsInt32(&house));
  if (!vb || !plain.error.empty() || vb->bytesWritten != plain.vertices.size() * sizeof(plainobj::Vertex) ||
      std::memcmp(vb->data, plain.vertices.data(), vb->bytesWritten) != 0)
    return state.SkipWithError("the two readers' vertices differ");
  VertexBuffer_FreeAll();
  CInstance* self = AsInstance(game.caller.obj);
  for (auto _ : state) {
    benchgame::Call(tql_Script_InitModels, self, {});
    state.PauseTiming();
    VertexBuffer_FreeAll();
    state.ResumeTiming();
  }
  const std::vector<std::string> loads = Loads();
  std::vector<RValue> names;
  for (const std::string& file : loads) names.emplace_back(("models\\" + file).c_str());
  auto seconds = [](auto&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // The ratio of each side's quickest of the five interleaved rounds, so
  // that a round the shared host slowed decides nothing; the means beside.
  double objSeconds = 0, plainSeconds = 0, objBest = 1e9, plainBest = 1e9;
  for (int k = 0; k < 5; ++k) {
    const double obj = seconds([&] {
      for (const RValue& name : names) benchgame::Call(tql_Script_model_load, nullptr, {name});
    });
    VertexBuffer_FreeAll();
    const double plain = seconds([&] { PlainLoads(loads); });
    objSeconds += obj;
    plainSeconds += plain;
    objBest = std::min(objBest, obj);
    plainBest = std::min(plainBest, plain);
  }
  state.counters["obj_loads_ms"] = objSeconds * 1000 / 5;
  state.counters["plain_ms"] = plainSeconds * 1000 / 5;
  state.counters["vs_plain"] = objBest / plainBest;
  state.counters["loads"] = static_cast<double>(loads.size() + std::size(game_assets::kPmfModelFiles));
}
BENCHMARK(BM_InitModels)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
