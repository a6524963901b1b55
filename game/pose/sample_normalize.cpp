// sample_normalize: every bone of a sample brought back to a unit dual
// quaternion, in place, whole blocks of eight counted from the end.
#include "game/pose/pose_scripts.h"

using tql::Arg;

namespace {

// A real part of squared length n (within the epsilon of 1 or 0 it is left
// as it is, and f is n itself) is scaled by f = 1 / sqrt(n); the dual part
// loses its component along the real part and is scaled by the same f.
//
// Every block is stored, also one whose dual part is already perpendicular
// (t = 0): storing only the others would leave a bone with no translation
// holding a real part of the wrong length. An all-zero block stays zero.
void NormalizeBlock(nodes::PoseEdit& e, int32_t i) {
  double r[4], d[4];
  for (int32_t k = 0; k < 4; ++k) r[k] = e.At(i + k);
  for (int32_t k = 0; k < 4; ++k) d[k] = e.At(i + 4 + k);
  const double n = ((r[0] * r[0] + r[1] * r[1]) + r[2] * r[2]) + r[3] * r[3];
  double f = n;
  if (!tql::Equal(n, 1) && !tql::Equal(n, 0)) {
    f = 1 / nodes::Root(n);
    for (double& v : r) v *= f;
  }
  const double t = ((r[0] * d[0] + r[1] * d[1]) + r[2] * d[2]) + r[3] * d[3];
  e.SetBone(i, {r[0], r[1], r[2], r[3], (d[0] - r[0] * t) * f, (d[1] - r[1] * t) * f, (d[2] - r[2] * t) * f,
                (d[3] - r[3] * t) * f});
}

}  // namespace

TQL_SCRIPT(tql_Script_sample_normalize) {
  ScriptFrame frame("tql_Script_sample_normalize");
  const RValue& sample = Arg(argc, args, 0);
  RValue_AssignUndefined(&result);
  // array_length of a value that is no array is undefined, which the pass
  // count refuses as the runtime refuses an undefined integer.
  const RValue length = samples::LengthOf(sample);
  const int32_t len = RValue_AsInt32(&length);
  nodes::PoseEdit e(RValue_Undefined, sample);
  for (int32_t i = len, passes = len / 8; passes > 0; --passes) {
    i -= 8;
    NormalizeBlock(e, i);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_normalize);
