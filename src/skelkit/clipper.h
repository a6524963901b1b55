#pragma once
// Clipping while drawing: a clipping attachment's polygon (split into
// convex pieces when concave) clips the triangles of the slots drawn after
// it, until its end slot has been drawn or the skeleton ends.
#include <cstdint>
#include <vector>

#include "skelkit/polygon.h"

namespace skelkit {

class ClippingAttachment;
class Slot;

class Clipper {
 public:
  // Starts clipping with the attachment's world polygon; nothing while
  // already clipping. Returns the polygon's point count (0 when not started).
  int ClipStart(const Slot& slot, const ClippingAttachment* clip);
  // Ends the clip when `slot` is the clip's end slot.
  void ClipEnd(const Slot& slot);
  // Ends any clip (at the end of the skeleton).
  void ClipEnd();
  bool IsClipping() const { return clip_ != nullptr; }

  // Clips triangles given by index into positions and texture coordinates
  // (x, y and u, v pairs, `stride` floats apart); the result replaces the
  // clipped arrays below, texture coordinates interpolated.
  void ClipTriangles(const float* vertices, const uint16_t* triangles, int indexCount, const float* uvs,
                     int stride = 2);

  const std::vector<float>& ClippedVertices() const { return vertices_; }
  const std::vector<float>& ClippedUVs() const { return uvs_; }
  const std::vector<uint16_t>& ClippedTriangles() const { return triangles_; }

 private:
  const ClippingAttachment* clip_ = nullptr;
  std::vector<float> polygon_;
  std::vector<std::vector<float>> pieces_;
  std::vector<float> vertices_, uvs_;
  std::vector<uint16_t> triangles_;
  std::vector<polygon::Vertex> in_, out_, scratch_;
};

}  // namespace skelkit
