// Attachment geometry: region corners, texture coordinates, world vertices.
#include "skelkit/attachments.h"

#include <algorithm>
#include <cmath>

#include "skelkit/atlas.h"
#include "skelkit/skeleton.h"

namespace skelkit {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

void RegionAttachment::SetRegion(const AtlasRegion* r) {
  region = r;
  UpdateRegion();
}

void RegionAttachment::UpdateRegion() {
  // Without whitespace stripping the stored image is the whole attachment;
  // stripped images sit inside it at their offset, scaled as the original.
  float origW = width, origH = height, offX = 0, offY = 0, storedW = width, storedH = height;
  if (region && region->originalWidth > 0 && region->originalHeight > 0) {
    origW = float(region->originalWidth), origH = float(region->originalHeight);
    offX = float(region->offsetX), offY = float(region->offsetY);
    storedW = float(region->width), storedH = float(region->height);
  }
  const float rsx = origW != 0 ? width / origW * scaleX : 0;
  const float rsy = origH != 0 ? height / origH * scaleY : 0;
  const float left = -width / 2 * scaleX + offX * rsx;
  const float right = left + storedW * rsx;
  const float top = height / 2 * scaleY - offY * rsy;
  const float bottom = top - storedH * rsy;
  const float cosine = std::cos(rotation * kDegToRad), sine = std::sin(rotation * kDegToRad);
  const float local[8] = {left, bottom, left, top, right, top, right, bottom};
  for (int i = 0; i < 8; i += 2) {
    offset[i] = x + local[i] * cosine - local[i + 1] * sine;
    offset[i + 1] = y + local[i] * sine + local[i + 1] * cosine;
  }
  if (!region) {
    std::fill(uvs, uvs + 8, 0.0f);
    return;
  }
  const float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
  if (region->rotated) {
    // Turned clockwise in the page: the image's left edge lies along the
    // stored rectangle's top.
    const float turned[8] = {u, v, u2, v, u2, v2, u, v2};
    std::copy(turned, turned + 8, uvs);
  } else {
    const float upright[8] = {u, v2, u, v, u2, v, u2, v2};
    std::copy(upright, upright + 8, uvs);
  }
}

void RegionAttachment::ComputeWorldVertices(const Bone& bone, float* out, int at, int stride) const {
  // Read once: the output could otherwise alias the bone and the offsets.
  const float a = bone.a, b = bone.b, c = bone.c, d = bone.d, wx = bone.worldX, wy = bone.worldY;
  float local[8];
  std::copy_n(offset, 8, local);
  for (int i = 0; i < 4; ++i) {
    const float lx = local[2 * i], ly = local[2 * i + 1];
    out[at] = lx * a + ly * b + wx;
    out[at + 1] = lx * c + ly * d + wy;
    at += stride;
  }
}

void VertexAttachment::ComputeWorldVertices(const Slot& slot, int start, int count, float* out, int at,
                                            int stride) const {
  start = std::max(start, 0) & ~1;
  count = std::min(count, worldVerticesLength - start) & ~1;
  if (count <= 0) return;
  if (bones.empty()) {
    const Bone& bone = *slot.bone;
    for (int v = start; v < start + count; v += 2) {
      const float vx = vertices[size_t(v)], vy = vertices[size_t(v) + 1];
      out[at] = vx * bone.a + vy * bone.b + bone.worldX;
      out[at + 1] = vx * bone.c + vy * bone.d + bone.worldY;
      at += stride;
    }
    return;
  }
  const std::vector<Bone>& skeletonBones = slot.bone->skeleton->bones;
  size_t b = 0, f = 0;
  for (int v = 0; v < start; v += 2) {
    const size_t n = size_t(bones[b]);
    b += n + 1;
    f += n * 3;
  }
  for (int v = start; v < start + count; v += 2) {
    float wx = 0, wy = 0;
    const size_t n = size_t(bones[b++]);
    for (size_t k = 0; k < n; ++k, f += 3) {
      const Bone& bone = skeletonBones[size_t(bones[b++])];
      const float vx = vertices[f], vy = vertices[f + 1], w = vertices[f + 2];
      wx += (vx * bone.a + vy * bone.b + bone.worldX) * w;
      wy += (vx * bone.c + vy * bone.d + bone.worldY) * w;
    }
    out[at] = wx;
    out[at + 1] = wy;
    at += stride;
  }
}

void MeshAttachment::UpdateUVs() {
  uvs.resize(regionUVs.size());
  if (!region) {
    uvs = regionUVs;
    return;
  }
  const float u = region->u, v = region->v, w = region->u2 - region->u, h = region->v2 - region->v;
  for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
    const float ru = regionUVs[i], rv = regionUVs[i + 1];
    if (region->rotated) {
      uvs[i] = u + (1 - rv) * w;
      uvs[i + 1] = v + ru * h;
    } else {
      uvs[i] = u + ru * w;
      uvs[i + 1] = v + rv * h;
    }
  }
}

std::unique_ptr<RegionAttachment> NewRegionAttachment(const Atlas& atlas, const std::string& name,
                                                      const std::string& path) {
  const AtlasRegion* region = atlas.FindRegion(path);
  if (!region) return nullptr;
  auto attachment = std::make_unique<RegionAttachment>(name);
  attachment->path = path;
  attachment->width = float(region->originalWidth);
  attachment->height = float(region->originalHeight);
  attachment->SetRegion(region);
  return attachment;
}

}  // namespace skelkit
