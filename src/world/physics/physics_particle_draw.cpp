// Drawing the physics particles with one sprite frame, a textured quad per
// particle written straight into the vertex batch.
#include <algorithm>
#include <cmath>

#include "core/code/builtin_args.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/transform.h"
#include "physics/physics_particles.h"
#include "physics/physics_world.h"
#include "world/physics/physics_builtin_parts.h"

CPhysicsWorld* PhysicsParticle_World(const char* name);

namespace {

// The batch holds 16384 vertices; runs are whole quads below that.
constexpr int32_t kRunVertices = 16380;
constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};

// What every quad shares: the frame's page entry (a copy, so that a zero
// crop size is mended for this draw only), its texture and texels.
struct Frame {
  TPageEntry e;
  D3DTexture* texture;
  float u0, v0, u1, v1;
  float originX, originY;
};

bool FrameOf(const RValue* args, Frame* out) {
  const int32_t index = Arg_RefIndex(args, 2, REF_SPRITE, true);
  CSprite* sprite = index >= 0 ? Sprite_Get(index) : nullptr;
  if (!sprite || sprite->frameCount <= 0 || sprite->tpes.empty()) return false;
  const int32_t count = std::min<int32_t>(sprite->frameCount, static_cast<int32_t>(sprite->tpes.size()));
  int32_t frame = Arg_GetInt32(args, 3) % count;
  if (frame < 0) frame += count;
  const TPageEntry* e = sprite->tpes[static_cast<size_t>(frame)];
  if (!e) return false;
  TextureEntry* t = GR_Texture_Get(e->texture, false, false, false, true);
  if (!t || !t->texture) return false;
  out->e = *e;
  if (out->e.crop_width == 0) out->e.crop_width = 1;
  if (out->e.crop_height == 0) out->e.crop_height = 1;
  out->texture = t->texture;
  out->u0 = out->e.x * t->texelWidth;
  out->u1 = (out->e.x + out->e.w) * t->texelWidth;
  out->v0 = out->e.y * t->texelHeight;
  out->v1 = (out->e.y + out->e.h) * t->texelHeight;
  out->originX = static_cast<float>(sprite->originX);
  out->originY = static_cast<float>(sprite->originY);
  return true;
}

bool Passes(const CPhysicsParticleSystem& ps, int32_t i, uint32_t mask, int32_t category) {
  const uint32_t f = ps.Flags()[i];
  return (f == 0 || (f & mask) != 0) && (category == 0 || ps.Categories()[i] == category);
}

void WriteQuad(VertexTextured* v, const Frame& f, const float x[4], const float y[4], float z,
               uint32_t colour) {
  const float u[4] = {f.u0, f.u1, f.u1, f.u0}, w[4] = {f.v0, f.v0, f.v1, f.v1};
  for (int i = 0; i < 6; ++i) {
    const int k = kCorner[i];
    v[i] = VertexTextured{u[k], w[k], colour, x[k], y[k], z};
  }
}

struct DrawSetup {
  CPhysicsWorld* world;
  Frame frame;
  uint32_t mask;
  int32_t category;
  int32_t drawn;
};

bool SetUp(const RValue* args, DrawSetup* s) {
  s->world = PhysicsParticle_World("physics_particles_draw");
  if (!s->world || !FrameOf(args, &s->frame)) return false;
  s->mask = Arg_GetUInt32(args, 0);
  s->category = Arg_GetInt32(args, 1);
  const CPhysicsParticleSystem& ps = s->world->Particles();
  s->drawn = 0;
  for (int32_t i = 0; i < ps.Count(); ++i)
    if (Passes(ps, i, s->mask, s->category)) ++s->drawn;
  return s->drawn > 0 && s->world->Scale() != 0;
}

}  // namespace

PHYSICS_BUILTIN(F_PhysicsParticleDraw) {
  DrawSetup s;
  if (!SetUp(args, &s)) return;
  const CPhysicsParticleSystem& ps = s.world->Particles();
  const Frame& f = s.frame;
  const float inv = 1 / s.world->Scale(), z = GR_GetDepth();
  const float dx = f.e.x_offset - f.originX, dy = f.e.y_offset - f.originY;
  VertexTextured* v = nullptr;
  int32_t room = 0, left = s.drawn;
  for (int32_t i = 0; i < ps.Count() && left > 0; ++i) {
    if (!Passes(ps, i, s.mask, s.category)) continue;
    if (room == 0) {
      const int32_t quads = std::min(left, kRunVertices / 6);
      v = reinterpret_cast<VertexTextured*>(
          GR_Batch_AllocVerts(kPrimTriangleList, f.texture, kVertexTextured, quads * 6));
      if (!v) return;
      room = quads;
    }
    const float px = ps.Positions()[i].x * inv + dx, py = ps.Positions()[i].y * inv + dy;
    const float x[4] = {px, px + f.e.crop_width, px + f.e.crop_width, px};
    const float y[4] = {py, py, py + f.e.crop_height, py + f.e.crop_height};
    const PhysicsParticleColour& c = ps.Colours()[i];
    const uint32_t colour = (uint32_t{c.a} << 24) | (uint32_t{c.b} << 16) | (uint32_t{c.g} << 8) | c.r;
    WriteQuad(v, f, x, y, z, colour);
    v += 6;
    --room;
    --left;
  }
}

PHYSICS_BUILTIN(F_PhysicsParticleDrawExt) {
  DrawSetup s;
  if (!SetUp(args, &s)) return;
  const CPhysicsParticleSystem& ps = s.world->Particles();
  const Frame& f = s.frame;
  const float sx = Arg_GetFloat(args, 4), sy = Arg_GetFloat(args, 5);
  const float theta = Arg_GetFloat(args, 6) * kPhysicsPi / 180.0f;
  const float alpha = std::clamp(Arg_GetFloat(args, 8) * 255.0f, 0.0f, 255.0f);
  const uint32_t colour = (Arg_GetUInt32(args, 7) & 0xFFFFFF) | (static_cast<uint32_t>(alpha) << 24);
  const float lx0 = (f.e.x_offset - f.originX) * sx, ly0 = (f.e.y_offset - f.originY) * sy;
  const float lx[4] = {lx0, lx0 + f.e.crop_width * sx, lx0 + f.e.crop_width * sx, lx0};
  const float ly[4] = {ly0, ly0, ly0 + f.e.crop_height * sy, ly0 + f.e.crop_height * sy};
  float ox[4], oy[4];
  const bool turn = !(std::fabs(theta) < 0.001f);
  const float cs = std::cos(theta), sn = std::sin(theta);
  for (int k = 0; k < 4; ++k) {
    ox[k] = turn ? lx[k] * cs + ly[k] * sn : lx[k];
    oy[k] = turn ? -lx[k] * sn + ly[k] * cs : ly[k];
  }
  auto* v = reinterpret_cast<VertexTextured*>(
      GR_Batch_AllocVerts(kPrimTriangleList, f.texture, kVertexTextured, s.drawn * 6));
  if (!v) return;
  const float inv = 1 / s.world->Scale(), z = GR_GetDepth();
  for (int32_t i = 0; i < ps.Count(); ++i) {
    if (!Passes(ps, i, s.mask, s.category)) continue;
    const float px = ps.Positions()[i].x * inv, py = ps.Positions()[i].y * inv;
    const float x[4] = {px + ox[0], px + ox[1], px + ox[2], px + ox[3]};
    const float y[4] = {py + oy[0], py + oy[1], py + oy[2], py + oy[3]};
    WriteQuad(v, f, x, y, z, colour);
    v += 6;
  }
}
