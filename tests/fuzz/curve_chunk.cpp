// Any bytes read as a data file's ACRV chunk (the first in a "FORM"
// container), or else as an ACRV chunk spanning the whole input. Whatever
// loads must put curve i in slot i; each channel of a modest cache is
// evaluated across and past 0..1. Everything made is deleted again: no
// collector runs here.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/objects/object_base.h"
#include "form_chunk.h"
#include "sequence/anim_curve.h"

namespace {

// Caches past this many samples are left unbuilt: a file may ask for
// 65536 iterations a segment.
constexpr int64_t kSampleBudget = 1 << 16;

void Exercise(CAnimCurveChannel* c) {
  const int64_t segments = static_cast<int64_t>(c->points.size());
  if (segments * (c->iterations > 0 ? c->iterations : 1) * 2 > kSampleBudget) return;
  for (float x : {-1.0f, 0.0f, 0.3f, 0.5f, 0.99f, 1.0f, 2.0f, NAN}) c->Evaluate(x);
}

void DeleteAll() {
  CAnimCurveManager& m = CAnimCurveManager::Get();
  for (int32_t id = 0; id < m.Capacity(); ++id) {
    CAnimCurve* curve = m.GetCurveFromID(id);
    if (!curve) continue;
    for (CAnimCurveChannel* c : curve->channels) {
      for (CCurvePoint* p : c->points) delete p;
      delete c;
    }
  }
  std::vector<CAnimCurve*> curves;
  for (int32_t id = 0; id < m.Capacity(); ++id)
    if (CAnimCurve* curve = m.GetCurveFromID(id)) curves.push_back(curve);
  AnimCurve_FreeAll();
  for (CAnimCurve* curve : curves) delete curve;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  std::string error;
  size_t offset = 0, length = size;
  if (!FuzzFindChunk(data, size, "ACRV", &offset, &length)) offset = 0, length = size;
  if (AnimCurve_Load(image, offset, length, &error)) {
    CAnimCurveManager& m = CAnimCurveManager::Get();
    for (int32_t id = 0; id < m.Capacity(); ++id) {
      CAnimCurve* curve = m.GetCurveFromID(id);
      if (!curve) continue;
      if (curve->id != id || !curve->fromDataFile) std::abort();
      for (CAnimCurveChannel* c : curve->channels) Exercise(c);
    }
  } else if (error.empty() || CAnimCurveManager::Get().count != 0) {
    std::abort();
  }
  DeleteAll();
  return 0;
}
