#pragma once
// 4 x 4 matrices of the renderer: 16 floats, row-major, used with row vectors.
// A point p = (x, y, z, 1) transforms as p x M, so the translation sits in the
// last row and a x b applies a first. These builders need no device.

struct Matrix44 {
  float m[4][4];

  static Matrix44 Identity();
  float* data() { return &m[0][0]; }
  const float* data() const { return &m[0][0]; }
};

struct Vec3 {
  float x, y, z;
};

struct Plane {
  float a, b, c, d;
};

void Matrix_SetIdentity(Matrix44* out);
// out = a x b; out may be a or b.
void Matrix_Multiply(Matrix44* out, const Matrix44& a, const Matrix44& b);
// The same product under the name sprite and room drawing call.
void Matrix_Multiply2(Matrix44* out, const Matrix44& a, const Matrix44& b);
// Inverts in place; false (and m unchanged) when the determinant is 0.
bool Matrix_Invert(Matrix44* m);
// The adjugate of a 4 x 4 matrix given in storage order (16 values), and its
// determinant; the inverse is the adjugate over the determinant. Index
// arithmetic is on the storage order, which inverts the same whichever way
// the matrix is read. Shared by the renderer (float) and script matrices
// (double).
template <typename T, typename Matrix>
T Matrix_Adjugate(const Matrix& m, T* inv) {
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

// p x M for the point (x, y, z, 1), divided by the resulting w when w != 0.
Vec3 Matrix_TransformPoint(const Matrix44& m, Vec3 p);

void Matrix_BuildLookAt(Matrix44* out, Vec3 from, Vec3 to, Vec3 up);
// Each of these gives identity when w, h (or fov, aspect) is 0 or near = far.
void Matrix_BuildOrtho(Matrix44* out, float w, float h, float znear, float zfar);
void Matrix_BuildPerspective(Matrix44* out, float w, float h, float znear, float zfar);
// fov in radians.
void Matrix_BuildPerspectiveFov(Matrix44* out, float fov, float aspect, float znear, float zfar);
void Matrix_BuildRotationZ(Matrix44* out, float degrees);

// The six clip planes of a view-projection matrix, each normalised so that
// (a, b, c) has length 1: left, right, top, bottom, near, far.
void Frustum_FromMatrix(Plane planes[6], const Matrix44& m);
