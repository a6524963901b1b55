// A frame of skeleton drawing: 100 instances of a generated 20-bone rig
// with 20 region pieces, each posed at its own frame and angle and drawn
// into the vertex batch (no present). The baseline writes the same
// triangles (taken from one posed frame) straight into the batch, so both
// sides rasterize the same area; the counter "vs_plain" is the median
// ratio of the two. Runs on whatever GL
// driver is present (llvmpipe under SDL_VIDEODRIVER=offscreen).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "renderer_bench.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/rig_fixture.h"
#include "vs_plain.h"

namespace {

// The rate poses count frames at: the game clock's before a frame has run.
constexpr double kGameFps = 30;

constexpr int kInstances = 100, kBones = 20, kRegions = 20, kSize = 512;

struct Scene {
  std::unique_ptr<platform::Window> window;
  CSkeletonSprite sprite;
  std::vector<std::unique_ptr<CSkeletonInstance>> instances;
  std::vector<VertexTextured> placed;  // the baseline's vertices
  D3DTexture* texture = nullptr;
  int frame = 0;
  bool ok = false;

  explicit Scene(benchmark::State& state) {
    window = bench::StartRenderer(state, kSize, kSize);
    if (!window) return;
    std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu);
    const int id = GR_Texture_Create(64, 64, white.data(), white.size() * 4, kSurfaceRGBA8);
    const std::string atlas = rig_fixture::ChainAtlasText(),
                      rig = rig_fixture::ChainRigJson(kBones, kRegions);
    sprite.atlas =
        SkeletonAtlas(skelkit::ReadAtlas(atlas.data(), atlas.size(), "", nullptr, nullptr).release());
    sprite.atlas->Pages()[0]->rendererObject = new AtlasPageTexture{nullptr, id, 1};
    sprite.json = std::make_unique<skelkit::SkeletonJson>(sprite.atlas.get());
    sprite.data = skelkit::ReadSkeletonJson(*sprite.json, rig.data(), rig.size());
    for (int i = 0; i < kInstances; ++i) instances.push_back(std::make_unique<CSkeletonInstance>(&sprite));
    TextureEntry* entry = GR_Texture_Get(id, false, false, false, true);
    texture = entry ? entry->texture : nullptr;
    ok = sprite.data && texture && GR_D3D_Start_Frame();
    if (ok) Capture();
    if (!ok) state.SkipWithError("no rig, texture or frame");
  }
  ~Scene() {
    delete static_cast<AtlasPageTexture*>(sprite.atlas->Pages()[0]->rendererObject);
    sprite.atlas->Pages()[0]->rendererObject = nullptr;
    instances.clear();
    GR_Texture_FreeAll();
    GR_D3D_Finish();
  }

  // The vertices of one posed frame, as the draw turns them.
  void Capture() {
    skelkit::SetYDown(true);
    static const int kQuad[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < kInstances; ++i) {
      CSkeletonInstance& k = *instances[size_t(i)];
      const float x = Place(i, 0), y = Place(i, 1), angle = float(i * 7 % 360);
      k.UpdatePose(float(i), x, y, 1, 1, angle, kGameFps);
      const double c = std::cos(-angle * 3.14159265358979 / 180),
                   s = std::sin(-angle * 3.14159265358979 / 180);
      for (skelkit::Slot* slot : k.skeleton->drawOrder) {
        auto* region = static_cast<skelkit::RegionAttachment*>(slot->attachment);
        float world[8];
        region->ComputeWorldVertices(*slot->bone, world, 0, 2);
        for (int v : kQuad) {
          const double dx = world[2 * v] - x, dy = world[2 * v + 1] - y;
          placed.push_back(VertexTextured{region->uvs[2 * v], region->uvs[2 * v + 1], 0xFFFFFFFFu,
                                          float(dx * c - dy * s + x), float(dx * s + dy * c + y), 0});
        }
      }
    }
  }
  static float Place(int i, int axis) { return float(axis == 0 ? i % 10 : i / 10) * 50 + 20; }

  void Skeletons() {
    ++frame;
    skelkit::SetYDown(true);
    for (int i = 0; i < kInstances; ++i) {
      CSkeletonInstance& k = *instances[size_t(i)];
      const float x = Place(i, 0), y = Place(i, 1), angle = float((i * 7 + frame) % 360);
      k.UpdatePose(float(frame + i), x, y, 1, 1, angle, kGameFps);
      sprite.DrawSkeleton(*k.skeleton, 0xFFFFFF, 1, angle, x, y);
    }
    GR_Batch_Flush();
  }

  void Plain() {
    for (int i = 0; i < kInstances * kRegions; ++i) {
      auto* out = reinterpret_cast<VertexTextured*>(
          GR_Batch_AllocVerts(kPrimTriangleList, texture, kVertexTextured, 6));
      std::memcpy(out, &placed[size_t(i) * 6], 6 * sizeof(VertexTextured));
    }
    GR_Batch_Flush();
  }
};

void BM_SkeletonDrawFrame(benchmark::State& state) {
  Scene scene(state);
  if (!scene.ok) return;
  for (auto _ : state) scene.Skeletons();
  state.counters["vs_plain"] = bench::MedianRatio([&] { scene.Skeletons(); }, [&] { scene.Plain(); }, [] {});
}
BENCHMARK(BM_SkeletonDrawFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainBatchFrame(benchmark::State& state) {
  Scene scene(state);
  if (!scene.ok) return;
  for (auto _ : state) scene.Plain();
}
BENCHMARK(BM_PlainBatchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
