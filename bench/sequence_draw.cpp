// Drawing a room's sequences: 200 elements, each playing a sequence of 8
// graphic tracks with position, rotation, scale and colour children (1,600
// sprites of a 16 x 16 frame, turned, scaled and tinted), drawn into the
// vertex batch and flushed a frame, no present (llvmpipe). The baseline
// draws the same 1,600 sprites with CSprite::Draw in a plain loop, with the
// placements and colours the sequence drawing gives them taken from the
// evaluated nodes beforehand. The update that evaluates the nodes runs once,
// untimed (bench_sequence_update times it). One iteration is one frame;
// `vs_plain` is the median ratio over pairs of five-frame batches; target:
// within 1.5 x.
#include "sequence/sequence_draw.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/object_base.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/matrix.h"
#include "renderer_bench.h"
#include "sequence/sequence.h"
#include "sequence/sequence_room.h"
#include "sequence/track_eval.h"
#include "sequence_bench.h"
#include "vs_plain.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/variables/global_variables.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);
constexpr int kWidth = 800, kHeight = 600, kFrame = 16;
constexpr int32_t kElements = 200, kTracks = 8;
constexpr float kLength = 120;

// One sprite as the plain loop draws it.
struct Placed {
  float x, y, xscale, yscale, angle;
  uint32_t colour;
  float alpha;
};

struct Scene {
  std::unique_ptr<platform::Window> window;
  TPageEntry page{0, 0, kFrame, kFrame, 0, 0, kFrame, kFrame, kFrame, kFrame, 0};
  CSprite* sprite = nullptr;
  CRoom room;
  CLayer* layer = nullptr;
  std::vector<CLayerSequenceElement*> elements;
  std::vector<Placed> placed;
  bool ok = false;

  explicit Scene(benchmark::State& state) {
    window = bench::StartRenderer(state, kWidth, kHeight);
    if (!window) return;
    std::vector<uint32_t> pixels(kFrame * kFrame, 0xFFFFFFFFu);
    const int texture = GR_Texture_Create(kFrame, kFrame, pixels.data(), pixels.size() * 4, kSurfaceRGBA8);
    page.texture = static_cast<int16_t>(texture);
    Sprite_ResetTable();
    const int32_t index = Sprite_CreateEmpty();
    sprite = Sprite_Get(index);
    sprite->tpes.push_back(&page);
    sprite->hasTPEList = true;
    sprite->frameCount = 1;
    sprite->width = sprite->height = kFrame;
    sprite->originX = sprite->originY = kFrame / 2;
    sprite->ComputeCullRadius();

    ObjectContainer_Create();
    Layer_InitPools();
    Sequence_InstallHooks();
    GameClock_SetFPS(&Runner_Globals().clock, 60);
    room.Construct();
    layer = room.CreateLayer(0, "bench");
    CSequence* s = bench::MovingGraphicSequence(kTracks, kLength, index, {0, 20, 100, 20, 300});
    for (int32_t k = 0; k < kElements; ++k) {
      CLayerSequenceElement* e = Layer_AllocSequenceElement();
      e->sequence = s->id;
      e->x = static_cast<float>(k * 3);
      e->y = static_cast<float>(k % 20) * 10;
      e->startHead = static_cast<float>(k % 100);
      room.AddLayerElement(layer, e, true);
      elements.push_back(e);
    }
    CSequenceManager::Get().UpdateAll(&room);
    Place();
    ok = texture >= 0 && GR_D3D_Start_Frame();
    if (!ok) state.SkipWithError("no texture or frame");
  }

  // Each node's product with its element's placement, taken apart as the
  // sequence drawing takes it apart, and its tint.
  void Place() {
    for (CLayerSequenceElement* e : elements) {
      const CSequenceInstance* si = CSequenceManager::Get().GetInstanceFromID(e->instanceId);
      Matrix44 element = Matrix44::Identity();
      TrackEvalNode_BuildMatrix(&element, e->x, e->y, e->xscale, e->yscale, e->angle, 0, 0);
      for (const TrackEvalNode* n = si ? si->activeTracks : nullptr; n; n = n->nextSibling) {
        Matrix44 w;
        Matrix_Multiply(&w, n->matrix, element);
        const float(&a)[4][4] = w.m;
        const float sx = std::hypot(a[0][0], a[0][1]), c = a[0][0] / sx, s = -a[0][1] / sx;
        const float o = static_cast<float>(kFrame / 2);
        Placed p{o * a[0][0] + o * a[1][0] + a[3][0],
                 o * a[0][1] + o * a[1][1] + a[3][1],
                 sx,
                 a[1][0] * s + a[1][1] * c,
                 std::atan2(s, c) * 57.29577951308232f,
                 0,
                 std::fmin(1.0f, n->colormultiply[3] + n->coloradd[3])};
        for (int ch = 0; ch < 3; ++ch)
          p.colour |= static_cast<uint32_t>(std::fmin(255.0f, (n->colormultiply[ch] + n->coloradd[ch]) * 255))
                      << (8 * ch);
        placed.push_back(p);
      }
    }
  }

  void Sequences() {
    for (CLayerSequenceElement* e : elements) Sequence_DrawElement(layer, e);
    GR_Batch_Flush();
  }
  void Plain() {
    for (const Placed& p : placed) sprite->Draw(0, p.x, p.y, p.xscale, p.yscale, p.angle, p.colour, p.alpha);
    GR_Batch_Flush();
  }
};

// One scene for both: the sequence tables and the window live for the run.
Scene& TheScene(benchmark::State& state) {
  static Scene* scene = new Scene(state);
  if (!scene->ok) state.SkipWithError("no scene");
  return *scene;
}

void BM_SequenceDrawFrame(benchmark::State& state) {
  Scene& scene = TheScene(state);
  if (!scene.ok) return;
  for (auto _ : state) scene.Sequences();
  state.counters["sprites"] = static_cast<double>(scene.placed.size());
  state.counters["vs_plain"] = bench::MedianRatio([&] { scene.Sequences(); }, [&] { scene.Plain(); });
}
BENCHMARK(BM_SequenceDrawFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainSpriteDrawFrame(benchmark::State& state) {
  Scene& scene = TheScene(state);
  if (!scene.ok) return;
  for (auto _ : state) scene.Plain();
  state.counters["sprites"] = static_cast<double>(scene.placed.size());
}
BENCHMARK(BM_PlainSpriteDrawFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
