#include "particles/particle_draw.h"

#include <cmath>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_quads.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/embedded_images.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/colour.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/transform.h"
#include "particles/particle.h"
#include "particles/particle_emitter.h"
#include "particles/particle_system.h"
#include "particles/particle_type.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// The names of the embedded images that replace the shapes, in shape order.
const char* const kShapeImageNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

D3DTexture* g_shapeTextures[kParticleShapeCount] = {};
const EmbeddedImage* g_shapeImages[kParticleShapeCount] = {};

// The four blend factors that additive runs change, saved once per emitter
// and put back when a normal particle follows an additive one and at the end.
class BlendRun {
 public:
  BlendRun() {
    for (int i = 0; i < 4; ++i) saved_[i] = g_RenderStateManager.GetRenderState(kStates[i]);
  }
  ~BlendRun() {
    if (additive_) Restore();
  }
  BlendRun(const BlendRun&) = delete;
  BlendRun& operator=(const BlendRun&) = delete;

  void Set(bool additive) {
    if (additive == additive_) return;
    additive_ = additive;
    if (additive)
      GR_D3D_SetBlendMode(1);
    else
      Restore();
  }

 private:
  static constexpr int kStates[4] = {kRS_SrcBlend, kRS_DestBlend, kRS_SrcBlendAlpha, kRS_DestBlendAlpha};
  void Restore() {
    for (int i = 0; i < 4; ++i) g_RenderStateManager.SetRenderState(kStates[i], saved_[i]);
  }
  int32_t saved_[4];
  bool additive_ = false;
};

// Six vertices of two triangles around the integer centre, corners turned
// by the angle when it is not (nearly) zero.
void DrawShape(D3DTexture* texture, float x, float y, float hx, float hy, float angle, uint32_t colour,
               float alpha) {
  auto* v =
      reinterpret_cast<VertexTextured*>(GR_Batch_AllocVerts(kPrimTriangleList, texture, kVertexTextured, 6));
  if (!v) return;
  const float x0 = std::trunc(x), y0 = std::trunc(y);
  const float lx[4] = {-hx, hx, hx, -hx}, ly[4] = {-hy, -hy, hy, hy};
  float cx[4], cy[4];
  if (std::fabs(angle) < 0.0001f) {
    for (int i = 0; i < 4; ++i) cx[i] = x0 + lx[i], cy[i] = y0 + ly[i];
  } else {
    const float r = angle * kDegreesToRadians, c = std::cos(r), s = std::sin(r);
    for (int i = 0; i < 4; ++i) cx[i] = x0 + c * lx[i] + s * ly[i], cy[i] = y0 - s * lx[i] + c * ly[i];
  }
  const uint32_t* colours = GR_GetQuadColours(colour, alpha);
  const float z = GR_GetDepth();
  constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};
  constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
  for (int i = 0; i < 6; ++i) {
    const int k = kCorner[i];
    v[i] = VertexTextured{kU[k], kV[k], colours[k], cx[k], cy[k], z};
  }
}

int32_t SpriteFrame(const CParticle& p, const CParticleType& t, int32_t frameCount) {
  if (!t.animate) return p.subimage;
  if (t.stretch && p.lifetime > 0)
    return static_cast<int32_t>(int64_t{frameCount} * p.age / p.lifetime) + p.subimage;
  return p.age + p.subimage;
}

void DrawOne(const CParticleSystem& s, const CParticle& p, float ox, float oy, uint32_t colour, float alpha,
             BlendRun* blend) {
  // A record still marked dead was left by a step that a script error cut
  // short; the next step removes it.
  if (p.lifetime <= 0 || !p.alive) return;
  const CParticleType* t = ParticleType_Get(p.type);
  if (!t) return;
  CSprite* sprite = t->sprite >= 0 ? Sprite_Get(t->sprite) : nullptr;
  const EmbeddedImage* image = nullptr;
  D3DTexture* texture = nullptr;
  if (sprite) {
    if (sprite->frameCount <= 0) return;
  } else {
    if (t->shape < 0 || t->shape >= kParticleShapeCount) return;
    image = g_shapeImages[t->shape];
    if (!image) texture = g_shapeTextures[t->shape];
    if (!image && !texture) return;
  }
  const float wa = Particle_Triangle(static_cast<float>((p.age + 2 * p.seed) % 16) / 4);
  const float ws = Particle_Triangle(static_cast<float>((p.age + p.seed) % 16) / 4);
  float angle = p.angle + wa * t->orientationWiggle;
  if (t->orientationRelative) angle += p.direction;
  const float sx = (p.sizeX + ws * t->sizeXWiggle) * t->xScale;
  const float sy = (p.sizeY + ws * t->sizeYWiggle) * t->yScale;
  blend->Set(t->additive != 0);
  const uint32_t c = Colour_Multiply(static_cast<uint32_t>(s.colour),
                                     Colour_Multiply(static_cast<uint32_t>(p.colour), colour));
  const float a = s.alpha * p.alpha * alpha;
  const float x = ox + p.x, y = oy + p.y;
  if (sprite) {
    sprite->Draw(static_cast<float>(SpriteFrame(p, *t, sprite->frameCount)), x, y, sx, sy, angle, c, a);
  } else if (image) {
    GR_Texture_Draw_TPE(const_cast<TPageEntry*>(image->entry), 32, 32, x, y, sx, sy,
                        angle * kDegreesToRadians, c, a);
  } else {
    DrawShape(texture, x, y, 32 * sx, 32 * sy, angle, c, a);
  }
}

}  // namespace

void ParticleEmitter_DrawParticles(int32_t system, int32_t emitter, int32_t first, int32_t end, int32_t step,
                                   int32_t colour, float alpha) {
  const CParticleSystem* s = ParticleSystem_Get(system);
  const CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
  if (!s || !e || step == 0) return;
  const float ox = s->globalSpace ? 0 : s->x, oy = s->globalSpace ? 0 : s->y;
  BlendRun blend;
  for (int32_t i = first; step > 0 ? i < end : i > end; i += step) {
    if (i < 0 || i >= e->particleCount) break;
    DrawOne(*s, *e->particles[i], ox, oy, static_cast<uint32_t>(colour), alpha, &blend);
  }
}

void ParticleSystem_Draw(int32_t index, int32_t colour, float alpha) {
  const CParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  Matrix44 saved;
  if (s->globalSpace) {
    GR_D3D_GetMatrix(kMatrixWorld, &saved);
    GR_D3D_SetMatrix(kMatrixWorld, Matrix44::Identity());
  }
  for (size_t i = 0; i < s->emitters.size(); ++i) {
    const CParticleEmitter* e = s->emitters[i];
    if (!e->enabled) continue;
    const auto k = static_cast<int32_t>(i);
    if (s->oldToNew)
      ParticleEmitter_DrawParticles(index, k, 0, e->particleCount, 1, colour, alpha);
    else
      ParticleEmitter_DrawParticles(index, k, e->particleCount - 1, -1, -1, colour, alpha);
  }
  if (s->globalSpace) GR_D3D_SetMatrix(kMatrixWorld, saved);
}

void Particle_CreateShapeTextures() {
  for (int32_t n = 0; n < kParticleShapeCount; ++n) g_shapeTextures[n] = nullptr;
  for (int32_t n = 0; n < kParticleShapeCount; ++n) g_shapeTextures[n] = GR_Texture_CreateEmbedded(n + 1);
}

void Particle_FreeShapeTextures() {
  for (D3DTexture*& t : g_shapeTextures) {
    GR_D3D_FreeTexture(t);
    t = nullptr;
  }
  // The images lived in the game data, which goes after this.
  for (const EmbeddedImage*& image : g_shapeImages) image = nullptr;
}

D3DTexture* Particle_ShapeTexture(int32_t shape) {
  return shape >= 0 && shape < kParticleShapeCount ? g_shapeTextures[shape] : nullptr;
}

void Particle_FindShapeImages() {
  for (int32_t n = 0; n < kParticleShapeCount; ++n)
    g_shapeImages[n] = EmbeddedImage_Find(kShapeImageNames[n], true);
}
