#include "gfx/pipeline/matrix.h"

#include <cmath>
#include <cstring>

namespace {

Vec3 Sub(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalize(Vec3 v) {
  float len = std::sqrt(Dot(v, v));
  if (len == 0.0f) return v;
  return {v.x / len, v.y / len, v.z / len};
}

void Zero(Matrix44* out) {
  std::memset(out->m, 0, sizeof(out->m));
}

}  // namespace

Matrix44 Matrix44::Identity() {
  Matrix44 r;
  Matrix_SetIdentity(&r);
  return r;
}

void Matrix_SetIdentity(Matrix44* out) {
  Zero(out);
  for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
}

void Matrix_Multiply(Matrix44* out, const Matrix44& a, const Matrix44& b) {
  Matrix44 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  *out = r;
}

void Matrix_Multiply2(Matrix44* out, const Matrix44& a, const Matrix44& b) {
  Matrix_Multiply(out, a, b);
}

bool Matrix_Invert(Matrix44* mat) {
  const float* m = mat->data();
  float inv[16];
  const float det = Matrix_Adjugate(m, inv);
  if (det == 0.0f) return false;
  float scale = 1.0f / det;
  float* out = mat->data();
  for (int i = 0; i < 16; ++i) out[i] = inv[i] * scale;
  return true;
}

Vec3 Matrix_TransformPoint(const Matrix44& m, Vec3 p) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
  if (r[3] != 0.0f && r[3] != 1.0f) return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
  return {r[0], r[1], r[2]};
}

void Matrix_BuildLookAt(Matrix44* out, Vec3 from, Vec3 to, Vec3 up) {
  Vec3 z = Normalize(Sub(to, from));
  Vec3 x = Normalize(Cross(Normalize(up), z));
  Vec3 y = Normalize(Cross(z, x));
  *out = {{{x.x, y.x, z.x, 0.0f},
           {x.y, y.y, z.y, 0.0f},
           {x.z, y.z, z.z, 0.0f},
           {-Dot(x, from), -Dot(y, from), -Dot(z, from), 1.0f}}};
}

void Matrix_BuildOrtho(Matrix44* out, float w, float h, float znear, float zfar) {
  if (w == 0.0f || h == 0.0f || znear == zfar) return Matrix_SetIdentity(out);
  Zero(out);
  out->m[0][0] = 2.0f / w;
  out->m[1][1] = 2.0f / h;
  out->m[2][2] = 1.0f / (zfar - znear);
  out->m[3][2] = znear / (znear - zfar);
  out->m[3][3] = 1.0f;
}

namespace {

void PerspectiveDepth(Matrix44* out, float znear, float zfar) {
  out->m[2][2] = zfar / (zfar - znear);
  out->m[2][3] = 1.0f;
  out->m[3][2] = -znear * zfar / (zfar - znear);
  out->m[3][3] = 0.0f;
}

}  // namespace

void Matrix_BuildPerspective(Matrix44* out, float w, float h, float znear, float zfar) {
  if (w == 0.0f || h == 0.0f || znear == zfar) return Matrix_SetIdentity(out);
  Zero(out);
  out->m[0][0] = 2.0f * znear / w;
  out->m[1][1] = 2.0f * znear / h;
  PerspectiveDepth(out, znear, zfar);
}

void Matrix_BuildPerspectiveFov(Matrix44* out, float fov, float aspect, float znear, float zfar) {
  if (fov == 0.0f || aspect == 0.0f || znear == zfar) return Matrix_SetIdentity(out);
  Zero(out);
  out->m[1][1] = 1.0f / std::tan(fov / 2.0f);
  out->m[0][0] = out->m[1][1] / aspect;
  PerspectiveDepth(out, znear, zfar);
}

void Matrix_BuildRotationZ(Matrix44* out, float degrees) {
  float rad = degrees * 0.017453292f;
  float c = std::cos(rad), s = std::sin(rad);
  *out = {{{c, -s, 0.0f, 0.0f}, {s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
}

void Frustum_FromMatrix(Plane planes[6], const Matrix44& m) {
  auto column = [&](int k) { return Plane{m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]}; };
  auto add = [](Plane a, Plane b, float sign) {
    return Plane{a.a + sign * b.a, a.b + sign * b.b, a.c + sign * b.c, a.d + sign * b.d};
  };
  Plane c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
  planes[0] = add(c3, c0, 1.0f);
  planes[1] = add(c3, c0, -1.0f);
  planes[2] = add(c3, c1, -1.0f);
  planes[3] = add(c3, c1, 1.0f);
  planes[4] = c2;
  planes[5] = add(c3, c2, -1.0f);
  for (int i = 0; i < 6; ++i) {
    Plane& p = planes[i];
    float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (len != 0.0f) p = {p.a / len, p.b / len, p.c / len, p.d / len};
  }
}
