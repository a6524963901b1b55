// Drawing skeletons: slots to textured triangles in the vertex batch, with
// blend modes, colours, the dark-colour uniform and clipping; what the
// skeleton draws set on the instance they pose before it is drawn; bounds
// outlines.
#include <cmath>
#include <cstring>
#include <memory>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/graphics/primitives.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/transform.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/skin.h"

namespace {

constexpr double kPi = 3.1415927410125732;
constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};

// The dark-colour uniform of the shader the last draw saw, and the values
// last sent to it.
struct TintBlack {
  const ShaderAsset* shader = nullptr;
  int handle = -1;
  float sent[4] = {};
  bool stale = true;
};
TintBlack g_tint;

struct WorldVertices {
  float* data = nullptr;
  int32_t capacity = 0;  // in pairs
};
WorldVertices g_world;

}  // namespace

void SkeletonDraw_BlendFactors(skelkit::BlendMode mode, bool premultiplied, int32_t* src, int32_t* dest) {
  switch (mode) {
    case skelkit::BlendMode::Normal:
      *src = premultiplied ? 2 : 5, *dest = 6;
      return;
    case skelkit::BlendMode::Additive:
      *src = premultiplied ? 2 : 5, *dest = 2;
      return;
    case skelkit::BlendMode::Multiply:
      *src = 9, *dest = 6;
      return;
    case skelkit::BlendMode::Screen:
      *src = 2, *dest = 4;
      return;
  }
  *src = 5, *dest = 6;
}

namespace {

uint32_t ColourByte(double v) {
  return uint32_t(int32_t(v * 255)) & 0xFF;
}

// Sends the slot's dark colour (times the draw colour; the draw alpha
// fourth) when it differs from what the shader last got.
void SendTint(const skelkit::Slot& slot, float r, float g, float b, float alpha) {
  const float v[4] = {slot.hasDark ? slot.dark.r * r : 0, slot.hasDark ? slot.dark.g * g : 0,
                      slot.hasDark ? slot.dark.b * b : 0, alpha};
  if (!g_tint.stale && std::memcmp(v, g_tint.sent, sizeof v) == 0) return;
  GR_Batch_Flush();
  Shader_SetUniformFArray(g_tint.handle, 4, v);
  std::memcpy(g_tint.sent, v, sizeof v);
  g_tint.stale = false;
}

struct Geometry {
  const float* vertices = nullptr;
  const float* uvs = nullptr;
  const uint16_t* indexes = nullptr;
  int32_t count = 0;  // indexes
  const skelkit::AtlasPage* page = nullptr;
  skelkit::Color colour;
};

}  // namespace

uint32_t SkeletonDraw_VertexColour(const skelkit::Color& skeleton, const skelkit::Color& slot,
                                   const skelkit::Color& attachment, uint32_t colour, float alpha) {
  const double r = double(colour & 0xFF) / 255, g = double((colour >> 8) & 0xFF) / 255,
               b = double((colour >> 16) & 0xFF) / 255;
  return ColourByte(double(skeleton.r) * slot.r * attachment.r * r) |
         ColourByte(double(skeleton.g) * slot.g * attachment.g * g) << 8 |
         ColourByte(double(skeleton.b) * slot.b * attachment.b * b) << 16 |
         ColourByte(double(skeleton.a) * slot.a * attachment.a * alpha) << 24;
}

float* SkeletonWorldVertices_Reserve(int32_t count) {
  if (g_world.capacity < count) {
    MemoryManager_Free(g_world.data);
    int32_t capacity = 1;
    while (capacity < count) capacity *= 2;
    g_world.data = static_cast<float*>(
        MemoryManager_AllocateAligned(size_t(capacity) * 2 * sizeof(float), 128, __FILE__, __LINE__, false));
    g_world.capacity = capacity;
  }
  return g_world.data;
}

void CSkeletonSprite::DrawSkeleton(skelkit::Skeleton& sk, uint32_t colour, float alpha, float angle, float ox,
                                   float oy) {
  const bool blend = SkeletonBlendModesEnabled;
  static const int kBlendStates[4] = {kRS_SrcBlend, kRS_DestBlend, kRS_SrcBlendAlpha, kRS_DestBlendAlpha};
  int32_t saved[4] = {};
  if (blend) {
    for (int i = 0; i < 4; ++i) saved[i] = g_RenderStateManager.GetRenderState(kBlendStates[i]);
  }
  const float r = float(colour & 0xFF) / 255, g = float((colour >> 8) & 0xFF) / 255,
              b = float((colour >> 16) & 0xFF) / 255;
  const ShaderAsset* shader = Shader_Current();
  if (shader != g_tint.shader) {
    g_tint.shader = shader;
    g_tint.handle = shader ? Shader_FindUniform(shader, "tq_SpineTintBlackColour") : -1;
    g_tint.stale = true;
  }
  const double a = -double(angle) * kPi / 180, c = std::cos(a), s = std::sin(a);
  const float z = GR_GetDepth();
  for (skelkit::Slot* slot : sk.drawOrder) {
    skelkit::Attachment* attachment = slot->attachment;
    if (!attachment) {
      if (clipper) clipper->ClipEnd(*slot);
      continue;
    }
    if (blend) {
      int32_t src = 5, dest = 6;
      SkeletonDraw_BlendFactors(slot->data->blendMode, premultiplied, &src, &dest);
      g_RenderStateManager.SetRenderState(kRS_SrcBlend, src);
      g_RenderStateManager.SetRenderState(kRS_SrcBlendAlpha, src);
      g_RenderStateManager.SetRenderState(kRS_DestBlend, dest);
      g_RenderStateManager.SetRenderState(kRS_DestBlendAlpha, dest);
    }
    Geometry geo;
    if (attachment->kind == skelkit::AttachmentKind::Region) {
      auto* region = static_cast<skelkit::RegionAttachment*>(attachment);
      float* world = SkeletonWorldVertices_Reserve(4);
      region->ComputeWorldVertices(*slot->bone, world, 0, 2);
      geo = {world, region->uvs, kQuad, 6, region->region ? region->region->page : nullptr, region->color};
    } else if (attachment->kind == skelkit::AttachmentKind::Mesh) {
      auto* mesh = static_cast<skelkit::MeshAttachment*>(attachment);
      float* world = SkeletonWorldVertices_Reserve(mesh->worldVerticesLength / 2);
      mesh->ComputeWorldVertices(*slot, 0, mesh->worldVerticesLength, world, 0, 2);
      geo = {world,
             mesh->uvs.data(),
             mesh->triangles.data(),
             int32_t(mesh->triangles.size()),
             mesh->region ? mesh->region->page : nullptr,
             mesh->color};
    } else if (attachment->kind == skelkit::AttachmentKind::Clipping) {
      if (!clipper) clipper = std::make_unique<skelkit::Clipper>();
      clipper->ClipStart(*slot, static_cast<skelkit::ClippingAttachment*>(attachment));
      continue;
    }
    const uint32_t vertexColour = SkeletonDraw_VertexColour(sk.color, slot->color, geo.colour, colour, alpha);
    if (shader && g_tint.handle >= 0) SendTint(*slot, r, g, b, alpha);
    if (geo.count > 0 && clipper && clipper->IsClipping()) {
      clipper->ClipTriangles(geo.vertices, geo.indexes, geo.count, geo.uvs, 2);
      geo.vertices = clipper->ClippedVertices().data();
      geo.uvs = clipper->ClippedUVs().data();
      geo.indexes = clipper->ClippedTriangles().data();
      geo.count = int32_t(clipper->ClippedTriangles().size());
    }
    TextureEntry* texture = geo.count > 0 && geo.page
                                ? GR_Texture_Get(AtlasPage_TextureId(geo.page), false, false, false, true)
                                : nullptr;
    if (texture && texture->texture) {
      auto* out = reinterpret_cast<VertexTextured*>(
          GR_Batch_AllocVerts(kPrimTriangleList, texture->texture, kVertexTextured, geo.count));
      for (int32_t i = 0; out && i < geo.count; ++i) {
        const size_t k = size_t(geo.indexes[i]) * 2;
        const double dx = double(geo.vertices[k]) - ox, dy = double(geo.vertices[k + 1]) - oy;
        out[i] = VertexTextured{geo.uvs[k],
                                geo.uvs[k + 1],
                                vertexColour,
                                float(dx * c - dy * s + ox),
                                float(dx * s + dy * c + oy),
                                z};
      }
    }
    if (clipper) clipper->ClipEnd(*slot);
  }
  if (clipper) clipper->ClipEnd();
  if (blend) {
    for (int i = 0; i < 4; ++i) g_RenderStateManager.SetRenderState(kBlendStates[i], saved[i]);
  }
}

void CSkeletonSprite::DrawPosed(CSkeletonInstance& k, uint32_t colour, float alpha, float angle) {
  if (k.skeleton) DrawSkeleton(*k.skeleton, colour, alpha, angle, k.skeleton->x, k.skeleton->y);
}

void CSkeletonSprite::ChooseAnimation(CSkeletonInstance& k, const char* animation, const char* skin) const {
  const skelkit::Animation* before = k.currentAnimation;
  if (animation) {
    if (k.GetTrackAnimationName(0) != animation) k.SetAnimation(animation, true);
  } else {
    k.SetAnimation(nullptr, true);
  }
  if (skin) {
    if (k.GetSkinName() != skin) k.SetSkinByName(skin);
  } else {
    k.SetSkinByName(nullptr);
  }
  if (k.currentAnimation != before) k.animationChanged = true;
}

float CSkeletonSprite::ChooseTime(CSkeletonInstance& k, const char* animation, const char* skin,
                                  float seconds, double spriteRate) const {
  k.SetAnimation(animation, true);
  k.ReleaseSkinStruct();
  k.SetSkinByName(skin);
  const float duration = k.currentAnimation ? k.currentAnimation->duration : 0;
  const float count = k.GetTrackFrameCount(spriteRate, 0);
  return duration > 0 ? std::floor(seconds / duration * count + 0.5f) : 0;
}

void CSkeletonSprite::ChooseCopy(CSkeletonInstance& copy, const char* animation, const char* skin) const {
  copy.SetAnimation(animation, true);
  copy.ReleaseSkinStruct();
  const char* wanted =
      skin ? skin : (data && data->defaultSkin ? data->defaultSkin->Name().c_str() : nullptr);
  if (wanted && copy.skeleton && copy.GetSkinName() != wanted) {
    copy.skeleton->SetSkinByName(wanted);
    copy.skeleton->SetSlotsToSetupPose();
  }
}

void CSkeletonSprite::ShowAttachmentsOf(CSkeletonInstance& copy, const CSkeletonInstance& source) const {
  if (!source.skeleton) return;
  for (const skelkit::Slot& slot : source.skeleton->slots) {
    if (!slot.attachment) continue;
    const char* name = slot.attachment->name.c_str();
    const char* slotName = slot.data->name.c_str();
    if (!copy.skeleton) {
      DebugConsole->Output("Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                           name, slotName);
      continue;
    }
    if (!copy.skeleton->skin) {
      DebugConsole->Output(
          "Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n", name,
          slotName);
      continue;
    }
    skelkit::Slot* target = copy.skeleton->FindSlot(slotName);
    const int32_t custom = copy.FindCustomAttachment(name);
    if (target && custom >= 0) target->attachment = copy.customAttachments[size_t(custom)].get();
  }
}

void SkeletonBounds_Draw(const skelkit::BoundsSet& bounds) {
  SkeletonBounds_DrawLine(bounds.minX, bounds.minY, bounds.minX, bounds.maxY);
  SkeletonBounds_DrawLine(bounds.minX, bounds.maxY, bounds.maxX, bounds.maxY);
  SkeletonBounds_DrawLine(bounds.maxX, bounds.maxY, bounds.maxX, bounds.minY);
  SkeletonBounds_DrawLine(bounds.maxX, bounds.minY, bounds.minX, bounds.minY);
  for (const skelkit::BoundsSet::Polygon& p : bounds.polygons) {
    const std::vector<float>& v = p.vertices;
    const size_t n = v.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      SkeletonBounds_DrawLine(v[2 * i], v[2 * i + 1], v[2 * j], v[2 * j + 1]);
    }
  }
}

void SkeletonBounds_DrawLine(float x1, float y1, float x2, float y2) {
  if (!Shader_Current()) {
    GR_Draw_Line(x1, y1, x2, y2);
    return;
  }
  D3DTexture* white = GR_D3D_WhiteTexture();
  if (!white) return;
  auto* v = reinterpret_cast<VertexTextured*>(GR_Batch_AllocVerts(kPrimLineList, white, kVertexTextured, 2));
  if (!v) return;
  const uint32_t colour = GR_Draw_GetColour();
  const float z = GR_GetDepth();
  v[0] = VertexTextured{0, 0, colour, x1, y1, z};
  v[1] = VertexTextured{0, 0, colour, x2, y2, z};
}
