// The physics particle layer's step: 5,000 particles of 0.1 m radius
// poured into a static box settle on its floor (removal pass, gravity,
// pressure through the diameter grid, motion cast against the box's
// fixtures). The baseline is 5,000 Box2D circle bodies of the same radius
// in the same box, stepped with 10 iterations. vs_plain is the median ratio
// of particle step to body step (target: at most 1, the particles at least
// as fast as the bodies).
#include "physics/physics_particles.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "vs_plain.h"

namespace {

constexpr int kCount = 5000;
constexpr float kRadius = 0.1f;
constexpr float kStep = 1 / 60.0f;

// An open box 20 m wide with walls 30 m high, floor at y = 40.
void AddContainer(b2World& world) {
  b2BodyDef def;
  b2Body* box = world.CreateBody(&def);
  b2PolygonShape wall;
  wall.SetAsBox(11, 0.5f, b2Vec2(10, 40.5f), 0);
  box->CreateFixture(&wall, 0);
  wall.SetAsBox(0.5f, 15, b2Vec2(-0.5f, 25), 0);
  box->CreateFixture(&wall, 0);
  wall.SetAsBox(0.5f, 15, b2Vec2(20.5f, 25), 0);
  box->CreateFixture(&wall, 0);
}

// Row by row from the top, a diameter apart, 90 to a row.
b2Vec2 Place(int k) {
  return b2Vec2(1 + (k % 90) * 2 * kRadius, 15 + (k / 90) * 2 * kRadius);
}

struct ParticleScene {
  b2World world{b2Vec2(0, 10)};
  CPhysicsParticleSystem particles{&world};
  ParticleScene() {
    AddContainer(world);
    particles.SetRadius(kRadius);
    for (int k = 0; k < kCount; ++k) particles.Create(0, Place(k), b2Vec2(0, 0), PhysicsParticleColour{}, 0);
  }
  void Frame() {
    world.Step(kStep, 10, 10);
    particles.Step(kStep);
  }
};

struct BodyScene {
  b2World world{b2Vec2(0, 10)};
  BodyScene() {
    AddContainer(world);
    b2CircleShape circle;
    circle.m_radius = kRadius;
    for (int k = 0; k < kCount; ++k) {
      b2BodyDef bd;
      bd.type = b2_dynamicBody;
      bd.position = Place(k);
      world.CreateBody(&bd)->CreateFixture(&circle, 1);
    }
  }
  void Frame() { world.Step(kStep, 10, 10); }
};

void BM_ParticleStep(benchmark::State& state) {
  auto scene = std::make_unique<ParticleScene>();
  for (auto _ : state) scene->Frame();
}
BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_CircleBodyStep(benchmark::State& state) {
  auto scene = std::make_unique<BodyScene>();
  for (auto _ : state) scene->Frame();
}
BENCHMARK(BM_CircleBodyStep)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Both settle from the same start in pairs of five-frame batches.
void BM_ParticlesVsBodies(benchmark::State& state) {
  for (auto _ : state) {
    auto particles = std::make_unique<ParticleScene>();
    auto bodies = std::make_unique<BodyScene>();
    state.counters["vs_plain"] =
        bench::MedianRatio([&] { particles->Frame(); }, [&] { bodies->Frame(); }, [] {});
  }
}
BENCHMARK(BM_ParticlesVsBodies)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
