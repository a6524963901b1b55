#pragma once
// The keyframe lookups for a time, over the clip's grid: rows scanned in
// order from row 0, times compared with the runtime's epsilon.
#include <array>
#include <cmath>
#include <cstdint>

#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "game/common/script_face.h"

namespace clip {

struct Times {
  CDS_Grid* grid = nullptr;
  int32_t count = 0;  // keyframeNum
  bool loop = false;
  // Column 0 of the row, with the runtime's errors for no number.
  double Time(int32_t row) const;
};
Times TimesOf(CInstance* self);

struct Linear {
  int32_t a, b;
  double amount;
};
struct Quadratic {
  int32_t a, b, c;
  double amount;
};

// The first keyframe nearest the time: the scan stops at the first row that
// is not nearer than the best so far.
int32_t KeyframeNearest(const Times& t, double time);
Linear KeyframeLinear(const Times& t, double time);
Quadratic KeyframeQuadratic(const Times& t, double time);

// Both parts over the real part's length, the dual part made perpendicular.
inline std::array<double, 8> Normalized(const std::array<double, 8>& q) {
  std::array<double, 8> r = q;
  const double inv = 1 / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (double& v : r) v *= inv;
  const double along = r[0] * r[4] + r[1] * r[5] + r[2] * r[6] + r[3] * r[7];
  for (int k = 0; k < 4; ++k) r[4 + k] -= r[k] * along;
  return r;
}

// The rig's node list, and node i of it (undefined when absent, which the
// reads of its entries then refuse with the runtime's error).
CDS_List* NodeListOf(const RValue& rig);
const RValue& NodeOf(CDS_List* list, int32_t i);

// AnimTempWorldDQ, the library's shared scratch of world dual quaternions:
// replaced by nodeNum fresh eight-real arrays when it holds fewer entries,
// never shrunk.
RValue WorldScratch(int32_t nodeNum);

}  // namespace clip
