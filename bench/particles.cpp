// Particle throughput: one system of 20,000 particles (gravity, wiggles, a
// turning orientation, growing size, a two-colour fade and an alpha fade)
// stepped and drawn into the vertex batch every frame, on the no-op GPU back
// end so that the figure is the CPU's work (no rasterising, no present).
// The baseline does the same arithmetic on plain arrays and writes the same
// six vertices a particle into the same batch; vs_plain is the median
// ratio of the two.
#include "particles/particles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "draw/textures/texture_table.h"
#include "ds/language/random.h"
#include "gfx/display/display.h"
#include "gfx/images/engine_images.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/colour.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/transform.h"
#include "platform/gpu/device.h"
#include "vs_plain.h"
#include "world/particles/particle_layers.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kParticles = 20000;
constexpr float kPi = 3.1415927f;

// The type's settings, shared by both sides.
struct Settings {
  float speedIncrement = -0.001f, speedWiggle = 0.5f;
  float directionIncrement = 0.1f, directionWiggle = 10;
  float orientationIncrement = 2, orientationWiggle = 15;
  float gravity = 0.02f, gravityDirection = 270;
  float sizeIncrement = 0.0001f, sizeWiggle = 0.05f;
  uint32_t colour0 = 0x2040FF, colour1 = 0xFF4020;
  float alpha1 = 1, alpha2 = 0.5f, alpha3 = 0;
};
const Settings kSet;

struct Renderer {
  bool ok = false;
  explicit Renderer(benchmark::State& state) {
    GR_D3D_SetBackend(gpu::Backend::kNoop);
    if (!GR_D3D_Init(nullptr, 800, 600, 0) || !GR_D3D_Device()) {
      state.SkipWithError("no device");
      return;
    }
    size_t size = 0;
    const uint8_t* table = EngineImageTable_Get(&size);
    EmbeddedTextures_Init(table, size);
    Particle_CreateShapeTextures();
    GR_D3D_Start_Frame();
    ok = true;
  }
  ~Renderer() {
    GR_Batch_Flush();
    Particle_Shutdown();
    GR_Texture_FreeAll();
    GR_D3D_Finish();
  }
};

// The system: one emitter holding kParticles particles of one type, which
// live far longer than the benchmark runs.
int32_t MakeSystem() {
  Random_SetSeed(7);
  const int32_t t = ParticleType_Create();
  ParticleType_SetShape(t, 1);
  ParticleType_SetLife(t, 1000000000, 1000000000);
  ParticleType_SetSpeed(t, 1, 2, kSet.speedIncrement, kSet.speedWiggle);
  ParticleType_SetDirection(t, 0, 360, kSet.directionIncrement, kSet.directionWiggle);
  ParticleType_SetOrientation(t, 0, 360, kSet.orientationIncrement, kSet.orientationWiggle, false);
  ParticleType_SetGravity(t, kSet.gravity, kSet.gravityDirection);
  ParticleType_SetSize(t, 0, 0.1f, 0.2f, kSet.sizeIncrement, kSet.sizeWiggle);
  const int32_t colours[2] = {static_cast<int32_t>(kSet.colour0), static_cast<int32_t>(kSet.colour1)};
  ParticleType_SetColours(t, kColourTwo, colours, 2);
  ParticleType_SetAlpha3(t, kSet.alpha1, kSet.alpha2, kSet.alpha3);
  const int32_t ps = ParticleSystem_Make();
  ParticleSystem_CreateParticles(ps, 400, 300, t, kParticles);
  return ps;
}

// A frame is ended without a present, so that the batch's vertex buffers
// are reused as in a running game.
void EndFrame() {
  GR_D3D_End_Frame(false);
  GR_D3D_Start_Frame();
}

void EngineFrame(int32_t ps) {
  ParticleSystem_Step(ps, Runner_Globals().deltaTime);
  ParticleSystem_Draw(ps, 0xFFFFFF, 1);
  EndFrame();
}

float Triangle(float t) {
  return (t > 2 ? 4 - t : t) - 1;
}

// The same particles on plain arrays.
struct Plain {
  std::vector<int32_t> age, lifetime, seed;
  std::vector<uint32_t> colour;
  std::vector<float> x, y, xprevious, yprevious, speed, direction, angle, alpha, sizeX, sizeY;
  std::vector<uint8_t> alive;
  D3DTexture* texture = nullptr;

  explicit Plain(int32_t ps) {
    const CParticleEmitter& e = *ParticleEmitter_Get(ps, 0);
    for (int32_t i = 0; i < e.particleCount; ++i) {
      const CParticle& p = *e.particles[i];
      age.push_back(p.age), lifetime.push_back(p.lifetime), seed.push_back(p.seed);
      colour.push_back(static_cast<uint32_t>(p.colour));
      x.push_back(p.x), y.push_back(p.y), xprevious.push_back(p.x), yprevious.push_back(p.y);
      speed.push_back(p.speed), direction.push_back(p.direction), angle.push_back(p.angle);
      alpha.push_back(p.alpha), sizeX.push_back(p.sizeX), sizeY.push_back(p.sizeY);
      alive.push_back(1);
    }
    texture = Particle_ShapeTexture(1);
  }

  void Step() {
    const auto n = static_cast<int32_t>(x.size());
    for (int32_t i = 0; i < n; ++i) {
      ++age[i];
      if (age[i] >= lifetime[i]) alive[i] = 0;
    }
    for (int32_t i = 0; i < n; ++i) {
      xprevious[i] = x[i];
      yprevious[i] = y[i];
      speed[i] += kSet.speedIncrement;
      if (speed[i] < 0) speed[i] = 0;
      direction[i] += kSet.directionIncrement;
      angle[i] += kSet.orientationIncrement;
      const float d = direction[i] * kPi / 180, gd = kSet.gravityDirection * kPi / 180;
      const float vx = std::cos(d) * speed[i] + std::cos(gd) * kSet.gravity;
      const float vy = -std::sin(d) * speed[i] - std::sin(gd) * kSet.gravity;
      const float a = std::atan2(vy, vx) * 180 / kPi;
      direction[i] = a <= 0 ? -a : 360 - a;
      direction[i] -= 360 * std::floor(direction[i] / 360);
      speed[i] = std::sqrt(vx * vx + vy * vy);
      const float w1 = Triangle(static_cast<float>((age[i] + 3 * seed[i]) % 24) / 6);
      const float w2 = Triangle(static_cast<float>((age[i] + 4 * seed[i]) % 20) / 5);
      const float e = (direction[i] + w1 * kSet.directionWiggle) * kPi / 180;
      const float s = speed[i] + w2 * kSet.speedWiggle;
      x[i] += std::cos(e) * s;
      y[i] -= std::sin(e) * s;
    }
    for (int32_t i = 0; i < n; ++i) {
      sizeX[i] += kSet.sizeIncrement;
      sizeY[i] += kSet.sizeIncrement;
      const float f = static_cast<float>(age[i]) / static_cast<float>(lifetime[i]);
      colour[i] = Colour_Merge(kSet.colour0, kSet.colour1, f);
      const float t = 2 * f;
      alpha[i] =
          t < 1 ? (1 - t) * kSet.alpha1 + t * kSet.alpha2 : (t - 1) * kSet.alpha3 + (2 - t) * kSet.alpha2;
    }
  }

  void Draw() {
    const auto n = static_cast<int32_t>(x.size());
    for (int32_t i = 0; i < n; ++i) {
      const float wa = Triangle(static_cast<float>((age[i] + 2 * seed[i]) % 16) / 4);
      const float ws = Triangle(static_cast<float>((age[i] + seed[i]) % 16) / 4);
      const float turn = angle[i] + wa * kSet.orientationWiggle;
      const float hx = 32 * (sizeX[i] + ws * kSet.sizeWiggle), hy = 32 * (sizeY[i] + ws * kSet.sizeWiggle);
      const uint32_t c = Colour_Multiply(0xFFFFFF, Colour_Multiply(colour[i], 0xFFFFFF));
      auto* v = reinterpret_cast<VertexTextured*>(
          GR_Batch_AllocVerts(kPrimTriangleList, texture, kVertexTextured, 6));
      const float x0 = std::trunc(x[i]), y0 = std::trunc(y[i]);
      const float r = turn * 0.017453292f, cs = std::cos(r), sn = std::sin(r);
      const float lx[4] = {-hx, hx, hx, -hx}, ly[4] = {-hy, -hy, hy, hy};
      const uint32_t* colours = GR_GetQuadColours(c, alpha[i]);
      const float z = GR_GetDepth();
      constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};
      constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
      for (int k = 0; k < 6; ++k) {
        const int j = kCorner[k];
        v[k] = VertexTextured{
            kU[j], kV[j], colours[j], x0 + cs * lx[j] + sn * ly[j], y0 - sn * lx[j] + cs * ly[j], z};
      }
    }
    EndFrame();
  }
};

void BM_ParticleStepAndDraw(benchmark::State& state) {
  Renderer renderer(state);
  if (!renderer.ok) return;
  const int32_t ps = MakeSystem();
  Plain plain(ps);
  for (auto _ : state) EngineFrame(ps);
  state.counters["particles_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kParticles, benchmark::Counter::kIsRate);
  state.counters["vs_plain"] = bench::MedianRatio([&] { EngineFrame(ps); },
                                                  [&] {
                                                    plain.Step();
                                                    plain.Draw();
                                                  });
}
BENCHMARK(BM_ParticleStepAndDraw)->Unit(benchmark::kMillisecond);

void BM_PlainParticleArrays(benchmark::State& state) {
  Renderer renderer(state);
  if (!renderer.ok) return;
  Plain plain(MakeSystem());
  for (auto _ : state) {
    plain.Step();
    plain.Draw();
  }
  state.counters["particles_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kParticles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainParticleArrays)->Unit(benchmark::kMillisecond);

}  // namespace
