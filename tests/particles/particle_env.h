#pragma once
// Test set-up for the particle library: a game of the layer kind with a
// current room, the particle tables emptied before and after each test, a
// seeded generator, and helpers to read particles and count random draws.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ds/language/random.h"
#include "particles/particle.h"
#include "particles/particles.h"
#include "room_env.h"
#include "world/particles/particle_layers.h"
#include "world/variables/global_variables.h"

class ParticleTest : public CurrentRoomTest {
 protected:
  void SetUp() override {
    CurrentRoomTest::SetUp();
    Particle_Init();
    Random_SetSeed(12345);
    Runner_Globals().deltaTime = 0;
  }
  void TearDown() override {
    Particle_Init();
    Runner_Globals().deltaTime = 0;
    CurrentRoomTest::TearDown();
  }

  // A system at depth 0 of the current room, with one emitter in slot 0.
  static int32_t SystemWithEmitter() {
    const int32_t ps = ParticleSystem_CreateOnLayer(-1, true);
    EXPECT_EQ(ParticleEmitter_Create(ps), 0);
    return ps;
  }
  static CParticleEmitter& Emitter(int32_t ps, int32_t em = 0) { return *ParticleEmitter_Get(ps, em); }
  static CParticle& Particle(int32_t ps, int32_t i, int32_t em = 0) { return *Emitter(ps, em).particles[i]; }
  static int32_t Count(int32_t ps, int32_t em = 0) { return Emitter(ps, em).particleCount; }

  // The 32-bit draws fn takes from the generator.
  static int DrawsBy(const std::function<void()>& fn) {
    RandomState before;
    Random_SaveState(&before);
    fn();
    RandomState after;
    Random_SaveState(&after);
    const uint32_t next = Random_Next32();
    Random_RestoreState(&before);
    int n = 0;
    while (n < 100000 && Random_Next32() != next) ++n;
    Random_RestoreState(&after);
    return n;
  }

  // The script error fn raised, or "" when none.
  static std::string Raised(const std::function<void()>& fn) { return ErrorOf(fn); }
};
