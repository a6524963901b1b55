#pragma once
// What a slot can show: a region (a textured quad on one bone), a mesh
// (textured triangles on one bone or weighted over several), a bounding box
// (a polygon for hit tests) and a clipping polygon (which clips the slots
// drawn after it up to its end slot).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skelkit/data.h"

namespace skelkit {

struct AtlasRegion;
class Atlas;
class Bone;
class Slot;

enum class AttachmentKind { Region, Mesh, BoundingBox, Clipping };

class Attachment {
 public:
  Attachment(std::string name, AttachmentKind kind) : name(std::move(name)), kind(kind) {}
  virtual ~Attachment() = default;
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  const std::string name;
  const AttachmentKind kind;
};

class RegionAttachment final : public Attachment {
 public:
  explicit RegionAttachment(std::string name) : Attachment(std::move(name), AttachmentKind::Region) {}

  // Takes the region and recomputes the corners and texture coordinates.
  void SetRegion(const AtlasRegion* region);
  // Recomputes the corners (from size, place, rotation, scale and the
  // region's stripped whitespace) and the texture coordinates.
  void UpdateRegion();
  // The four corners in world space through the bone: bottom-left,
  // top-left, top-right, bottom-right of the image, each x, y at
  // out[offset + i * stride].
  void ComputeWorldVertices(const Bone& bone, float* out, int offset, int stride) const;

  std::string path;  // the atlas region's name
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  Color color;
  const AtlasRegion* region = nullptr;
  float offset[8] = {};  // corners in the bone's space, in the order above
  float uvs[8] = {};     // texture coordinates of the corners
};

class VertexAttachment : public Attachment {
 public:
  using Attachment::Attachment;

  // World positions of vertex floats [start, start + count) (count even),
  // written as pairs at out[offset], out[offset + stride] ...
  void ComputeWorldVertices(const Slot& slot, int start, int count, float* out, int offset, int stride) const;
  bool Weighted() const { return !bones.empty(); }

  // Plain: x, y per vertex in the slot's bone space and `bones` empty.
  // Weighted: per vertex, bones holds the influence count then that many
  // bone indices, and vertices holds x, y, weight per influence in the
  // space of that bone.
  std::vector<int> bones;
  std::vector<float> vertices;
  int worldVerticesLength = 0;  // 2 x vertex count
};

class MeshAttachment final : public VertexAttachment {
 public:
  explicit MeshAttachment(std::string name) : VertexAttachment(std::move(name), AttachmentKind::Mesh) {}
  // Texture coordinates of the vertices in the atlas page, from regionUVs
  // (0..1 over the region's image).
  void UpdateUVs();

  std::string path;
  Color color;
  const AtlasRegion* region = nullptr;
  std::vector<float> regionUVs, uvs;
  std::vector<uint16_t> triangles;
};

class BoundingBoxAttachment final : public VertexAttachment {
 public:
  explicit BoundingBoxAttachment(std::string name)
      : VertexAttachment(std::move(name), AttachmentKind::BoundingBox) {}
};

class ClippingAttachment final : public VertexAttachment {
 public:
  explicit ClippingAttachment(std::string name)
      : VertexAttachment(std::move(name), AttachmentKind::Clipping) {}
  const SlotData* endSlot = nullptr;  // null: the clip lasts to the end of the skeleton
};

// A region attachment showing the atlas region `path`; null when the atlas
// has none of that name.
std::unique_ptr<RegionAttachment> NewRegionAttachment(const Atlas& atlas, const std::string& name,
                                                      const std::string& path);

}  // namespace skelkit
