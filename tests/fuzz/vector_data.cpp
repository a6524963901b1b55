// Vector sprite data read from any bytes, as a ".kks" file gives it: the
// parser must refuse what it cannot follow, and what it keeps must hold only
// indices inside their lists. Bitmap images, gradients and mask runs of a
// block that parses are decoded too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw/sprites/sprite.h"
#include "draw/sprites/vector_shape.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckSubshape(const VectorSubshape& s, const VectorGroup& g) {
  Check(s.fillStyle >= -1 && s.fillStyle < static_cast<int32_t>(g.fills.size()));
  Check(s.lineStyle >= -1 && s.lineStyle < static_cast<int32_t>(g.lineColours.size()));
  for (uint16_t i : s.t) Check(i < s.v.size());
  for (uint16_t i : s.e) Check(i < s.v.size());
  for (uint16_t i : s.ae) Check(i < s.v.size() && (s.av.empty() || i < s.av.size()));
  for (uint16_t i : s.t2) Check(i < s.v2.size());
  for (uint16_t i : s.be) Check(i < s.v2.size() && (s.bv.empty() || i < s.bv.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  std::unique_ptr<VectorShapeData> d(VectorShapes_Parse(data, size, 2, &why));
  if (!d) return 0;
  for (const VectorObject& o : d->objects) {
    for (const VectorGroup& g : o.groups) {
      for (const VectorSubshape& s : g.subshapes) CheckSubshape(s, g);
      for (const VectorFillStyle& f : g.fills) {
        std::vector<uint32_t> pixels;
        int32_t w = 0, h = 0;
        if (f.kind == kVectorFillGradient) VectorGradient_Pixels(f, &pixels, &w, &h);
        Check(f.bitmapObject >= -1 && f.bitmapObject < static_cast<int32_t>(d->objects.size()));
      }
    }
    if (o.kind == kVectorObjectBitmap) {
      std::vector<uint32_t> pixels;
      int32_t w = 0, h = 0;
      if (VectorBitmap_Decode(o, d->jpegTables, d->jpegTablesSize, &pixels, &w, &h))
        Check(pixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h));
    }
  }
  for (const VectorFrame& f : d->frames) {
    for (const VectorInstance& in : f.instances)
      Check(in.object >= 0 && static_cast<size_t>(in.object) < d->objects.size());
  }
  if (!d->maskStreams.empty()) {
    CSprite masks;
    masks.width = d->maskWidth;
    masks.height = d->maskHeight;
    Check(masks.LoadMasksFromRuns(d->maskStreams.data(), d->maskSizes.data(),
                                  static_cast<int32_t>(d->maskStreams.size())));
  }
  return 0;
}
