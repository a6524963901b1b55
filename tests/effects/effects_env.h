#pragma once
// The effects' test set-up: a current room of its own (the room tests'
// set-up), the renderer of the graphics tests with surfaces, a filter shader
// written in the test, and the effect builtins registered.
#include <functional>
#include <string>
#include <vector>

#include "effects/effects_manager.h"
#include "room_env.h"
#include "shader_fixture.h"
#include "texture_test_fixture.h"
#include "world/effects/layer_effects.h"

namespace effectstest {

// A filter that turns (r, g, b, a) into (b, r, g, a) times g_Mix, and adds
// its g_Noise sampler's colour at u = 1.25 (its left half when it repeats,
// its right edge when it clamps) times g_NoiseGain.
extern const char* const kRotateVertex;
extern const char* const kRotatePixel;

// The renderer of the graphics tests, started beside the room set-up.
class Renderer : public gfxtest::TextureTest {
 public:
  void TestBody() override {}
  void Up() { TextureTest::SetUp(); }
  void Down() { TextureTest::TearDown(); }
  using TextureTest::Read;
  using TextureTest::Rect;
};

// A layer whose only element fills the whole target with one colour.
CLayer* FilledLayer(CRoom* room, int32_t depth, uint32_t colour);

class EffectsTest : public CurrentRoomTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads the filter shader under that name (the shader table holds it alone).
  void LoadFilter(const std::string& shaderName);
  // Stores the info parsed from the JSON text under the name.
  static void PutInfo(const char* name, const char* json);
  // A surface cleared to the colour word.
  static int Filled(int w, int h, uint32_t colour);
  // The pixel of a surface (colour word, red in the low byte).
  uint32_t Pixel(int surface, int x, int y);
  // Runs fn as the draw event would (type 8, number 0).
  static void InDrawEvent(const std::function<void()>& fn);

  Renderer renderer_;
  std::vector<uint8_t> shaderImage_;
};

}  // namespace effectstest
