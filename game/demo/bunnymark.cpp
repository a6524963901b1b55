// The bunnymark's objects: bunnies that fall, bounce off the walls and the
// floor and are drawn by the default sprite drawing (the like-for-like ones
// kept wholly inside the window, as the peer runtime's are); and the measuring
// object, which lets BUNNY_WARMUP frames pass (default 60), times the next
// BUNNY_FRAMES (default 600), prints the frame rate and ends the game.
//
// BUNNY_MODE splits the frame time: "hidden" bunnies are stepped but not
// drawn (event dispatch and motion only); "tiny" ones are drawn at a texel's
// size (batch building with almost no fill).
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/errors/console.h"
#include "game/common/script_face.h"
#include "world/instance.h"
#include "world/instance_flags.h"

TQL_BUILTIN(game_end);
TQL_BUILTIN(application_surface_enable);

namespace {

constexpr float kWidth = 800, kHeight = 600, kGravity = 0.5f;

long EnvInt(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atol(text) > 0 ? std::atol(text) : fallback;
}

bool Mode(const char* mode) {
  const char* text = std::getenv("BUNNY_MODE");
  return text != nullptr && std::strcmp(text, mode) == 0;
}

// A fixed spread of starting speeds, so every run moves alike.
float Spread(int32_t id, int32_t salt, float range) {
  const uint32_t h = (static_cast<uint32_t>(id) * 2654435761u) ^ (static_cast<uint32_t>(salt) * 40503u);
  return static_cast<float>(h % 1000) / 1000.0f * range;
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_bunny_Create_0) {
  self->SetHSpeed(Spread(self->id, 1, 10.0f) - 5.0f);
  self->SetVSpeed(Spread(self->id, 2, 5.0f) - 2.5f);
  self->gravity = kGravity;
  if (Mode("hidden")) self->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_VISIBLE);
  if (Mode("tiny")) {
    self->SetImageXScale(1.0f / 32.0f);
    self->SetImageYScale(1.0f / 32.0f);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_bunny_Create_0);

TQL_SCRIPT(tql_Object_obj_bunny_Step_0) {
  if (self->x < 0 || self->x > kWidth) {
    self->SetPosition(self->x < 0 ? 0 : kWidth, self->y);
    self->SetHSpeed(-self->hspeed);
  }
  if (self->y > kHeight) {
    // A floor bounce loses some speed and gets a kick, so bunnies keep hopping.
    self->SetPosition(self->x, kHeight);
    self->SetVSpeed(-self->vspeed * 0.85f - Spread(self->id, static_cast<int32_t>(self->x), 6.0f));
  } else if (self->y < 0) {
    self->SetPosition(self->x, 0);
    self->SetVSpeed(0);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_bunny_Step_0);

// The like-for-like bunny does the peer runtime's work: it starts anywhere
// wholly inside the window with a speed of up to 5 each way, falls by half a
// pixel a step per step, and is turned at the walls before it is drawn.
constexpr float kSize = 32;

TQL_SCRIPT(tql_Object_obj_bunny_boxed_Create_0) {
  self->SetPosition(Spread(self->id, 3, kWidth - kSize), Spread(self->id, 4, kHeight - kSize));
  self->SetHSpeed(Spread(self->id, 1, 10.0f) - 5.0f);
  self->SetVSpeed(Spread(self->id, 2, 10.0f) - 5.0f);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_bunny_boxed_Create_0);

// End Step: the motion stage has moved the bunny by its speed.
TQL_SCRIPT(tql_Object_obj_bunny_boxed_Step_2) {
  static uint32_t kicks = 1;
  float x = self->x, y = self->y, vx = self->hspeed, vy = self->vspeed + kGravity;
  if (x > kWidth - kSize) {
    vx = -vx;
    x = kWidth - kSize;
  } else if (x < 0) {
    vx = -vx;
    x = 0;
  }
  if (y > kHeight - kSize) {
    vy = -0.85f * vy;
    y = kHeight - kSize;
    // Half the floor bounces get a kick, so bunnies keep hopping.
    kicks = kicks * 1664525u + 1013904223u;
    if (kicks >> 31) vy -= static_cast<float>((kicks >> 8) % 1000) / 1000.0f * 6.0f;
  } else if (y < 0) {
    vy = 0;
    y = 0;
  }
  if (x != self->x || y != self->y) self->SetPosition(x, y);
  if (vx != self->hspeed) self->SetHSpeed(vx);
  self->SetVSpeed(vy);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_bunny_boxed_Step_2);

TQL_SCRIPT(tql_Object_obj_bunnymark_Step_0) {
  using Clock = std::chrono::steady_clock;
  static const long warmup = EnvInt("BUNNY_WARMUP", 60), frames = EnvInt("BUNNY_FRAMES", 600);
  static long frame = 0;
  static Clock::time_point start;
  ++frame;
  // BUNNY_SURFACE=off draws straight to the window, as a runtime without an
  // application surface does: on a software rasteriser the surface's copy to
  // the window waits for every sprite to be rasterised, where a window's
  // frames can overlap the next frame's step.
  if (frame == 1) {
    const char* surface = std::getenv("BUNNY_SURFACE");
    if (surface && std::strcmp(surface, "off") == 0)
      tql::CallBuiltin(builtin_application_surface_enable, {RValue(false)});
  }
  if (frame == warmup) start = Clock::now();
  if (frame == warmup + frames) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    DebugConsole->Output("bunnymark: %ld frames in %.3f s, %.1f frames per second\n", frames, seconds,
                         static_cast<double>(frames) / seconds);
    tql::CallBuiltin(builtin_game_end, {});
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_bunnymark_Step_0);
