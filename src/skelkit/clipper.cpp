// Clipping triangles by a clipping attachment's polygon.
#include "skelkit/clipper.h"

#include "skelkit/attachments.h"
#include "skelkit/skeleton.h"

namespace skelkit {

int Clipper::ClipStart(const Slot& slot, const ClippingAttachment* clip) {
  if (clip_ || !clip) return 0;
  const int n = clip->worldVerticesLength;
  if (n < 6) return 0;
  polygon_.resize(size_t(n));
  clip->ComputeWorldVertices(slot, 0, n, polygon_.data(), 0, 2);
  pieces_ = polygon::ConvexPieces(polygon_.data(), n / 2);
  if (pieces_.empty()) return 0;
  clip_ = clip;
  return n / 2;
}

void Clipper::ClipEnd(const Slot& slot) {
  if (clip_ && clip_->endSlot == slot.data) ClipEnd();
}

void Clipper::ClipEnd() {
  clip_ = nullptr;
  pieces_.clear();
}

void Clipper::ClipTriangles(const float* vertices, const uint16_t* triangles, int indexCount,
                            const float* uvs, int stride) {
  vertices_.clear();
  uvs_.clear();
  triangles_.clear();
  for (int t = 0; t + 2 < indexCount; t += 3) {
    in_.clear();
    for (int k = 0; k < 3; ++k) {
      const size_t at = size_t(triangles[t + k]) * size_t(stride);
      in_.push_back({vertices[at], vertices[at + 1], uvs[at], uvs[at + 1]});
    }
    for (const std::vector<float>& piece : pieces_) {
      polygon::ClipConvex(in_, piece, &out_, &scratch_);
      if (out_.size() < 3) continue;
      const size_t first = vertices_.size() / 2;
      if (first + out_.size() > 65536) return;  // indexes are 16 bits
      for (const polygon::Vertex& v : out_) {
        vertices_.push_back(v.x), vertices_.push_back(v.y);
        uvs_.push_back(v.u), uvs_.push_back(v.v);
      }
      for (size_t k = 1; k + 1 < out_.size(); ++k) {
        triangles_.push_back(uint16_t(first));
        triangles_.push_back(uint16_t(first + k));
        triangles_.push_back(uint16_t(first + k + 1));
      }
    }
  }
}

}  // namespace skelkit
