// The "3D.." group's matrix builtins (builders, get and set of the transform
// matrices, multiply, vertex transform, the matrix stack) and the group's
// registration in its fixed order.
#include <cmath>
#include <cstdint>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/array_results.h"
#include "core/values/conversions.h"
#include "core/values/value.h"
#include "draw/graphics/graphics3d.h"
#include "draw/graphics/graphics_builtins.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/matrix.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx/pipeline/transform.h"

namespace {

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

constexpr float kDegreesToRadians = 0.017453292f;

void MatrixResult(RValue& result, const Matrix44& m) {
  CreateRealArrayOf(&result, m.data(), 16);
}

// The array an argument holds, null for any other value.
RValueArray* ArrayOf(const RValue& value) {
  return value.Kind() == VALUE_ARRAY ? value.array : nullptr;
}

// The first 16 elements read as numbers; false when the array is shorter.
bool ReadMatrix(const RValueArray* array, Matrix44* out) {
  if (array == nullptr || array->length < 16) return false;
  for (int i = 0; i < 16; ++i) out->data()[i] = static_cast<float>(RValue_AsReal(&array->items[i]));
  return true;
}

bool MatrixType(RValue* args, int* type) {
  *type = Arg_GetInt32(args, 0);
  if (*type >= 0 && *type <= 2) return true;
  Error_Report("Illegal matrix type");
  return false;
}

BUILTIN(F_MatrixGet) {
  int type = 0;
  if (!MatrixType(args, &type)) return;
  Matrix44 m;
  GR_D3D_GetMatrix(type, &m);
  MatrixResult(result, m);
}

BUILTIN(F_MatrixBuildIdentity) {
  MatrixResult(result, Matrix44::Identity());
}

BUILTIN(F_MatrixBuild) {
  if (argc != 9) {
    Error_Report("Illegal argument count or type");
    return;
  }
  float v[9];
  for (int i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, i);
  const float ax = -(v[3] * kDegreesToRadians), ay = -(v[4] * kDegreesToRadians),
              az = -(v[5] * kDegreesToRadians);
  const float sx = std::sin(ax), cx = std::cos(ax), sy = std::sin(ay), cy = std::cos(ay), sz = std::sin(az),
              cz = std::cos(az);
  const float xs = v[6], ys = v[7], zs = v[8];
  const float m[16] = {(cz * cy - sx * sz * sy) * xs,
                       (sz * cy + sx * cz * sy) * ys,
                       -sy * cx * zs,
                       0,
                       -sz * cx * xs,
                       cz * cx * ys,
                       sx * zs,
                       0,
                       (sx * sz * cy + cz * sy) * xs,
                       (sz * sy - sx * cz * cy) * ys,
                       cy * cx * zs,
                       0,
                       v[0],
                       v[1],
                       v[2],
                       1};
  CreateRealArrayOf(&result, m, 16);
}

BUILTIN(F_MatrixBuildLookAt) {
  Matrix44 m;
  Matrix_BuildLookAt(&m, {Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2)},
                     {Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5)},
                     {Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8)});
  MatrixResult(result, m);
}

BUILTIN(F_MatrixBuildOrtho) {
  Matrix44 m;
  Matrix_BuildOrtho(&m, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                    Arg_GetFloat(args, 3));
  MatrixResult(result, m);
}

BUILTIN(F_MatrixBuildPerspective) {
  const float w = Arg_GetFloat(args, 0), h = Arg_GetFloat(args, 1);
  if (w == 0.0f || h == 0.0f) {
    Error_Report("matrix_build_projection_perspective() - can't have width or height of zero");
    return;
  }
  Matrix44 m;
  Matrix_BuildPerspective(&m, w, h, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
  MatrixResult(result, m);
}

BUILTIN(F_MatrixBuildPerspectiveFov) {
  const float fov = Arg_GetFloat(args, 0), aspect = Arg_GetFloat(args, 1);
  if (fov == 0.0f || aspect == 0.0f) {
    Error_Report("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    return;
  }
  Matrix44 m;
  Matrix_BuildPerspectiveFov(&m, fov * kDegreesToRadians, aspect, Arg_GetFloat(args, 2),
                             Arg_GetFloat(args, 3));
  MatrixResult(result, m);
}

BUILTIN(F_MatrixMultiply) {
  if (argc != 2) {
    Error_Report("Illegal argument count expected 2 got %d", argc);
    return;
  }
  const RValueArray *a = ArrayOf(args[0]), *b = ArrayOf(args[1]);
  if (a == nullptr || b == nullptr) {
    Error_Report("Illegal argument type expected array");
    return;
  }
  Matrix44 ma, mb;
  if (a->length != 16 || b->length != 16 || !ReadMatrix(a, &ma) || !ReadMatrix(b, &mb)) {
    Error_Report("Illegal matrix expected array with 16 elements");
    return;
  }
  Matrix44 product;
  Matrix_Multiply(&product, ma, mb);
  MatrixResult(result, product);
}

// Registered with four arguments; w is read only when passed. An array of
// fewer than 16 elements is refused rather than read past its end.
BUILTIN(F_MatrixTransformVertex) {
  Matrix44 matrix;
  if (!ReadMatrix(ArrayOf(args[0]), &matrix)) {
    Error_Report("Illegal argument type");
    return;
  }
  const float* m = matrix.data();
  const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), z = Arg_GetFloat(args, 3);
  const bool withW = argc >= 5;
  const float w = withW ? Arg_GetFloat(args, 4) : 1.0f;
  const float out[4] = {
      m[0] * x + m[4] * y + m[8] * z + m[12] * w, m[1] * x + m[5] * y + m[9] * z + m[13] * w,
      m[2] * x + m[6] * y + m[10] * z + m[14] * w, m[3] * x + m[7] * y + m[11] * z + m[15] * w};
  CreateRealArrayOf(&result, out, withW ? 4 : 3);
}

// The matrix stack: entry 0 is the bottom, the depth the index of the top.
constexpr int kStackTop = 50;
Matrix44 matrixStack[kStackTop + 1];
int matrixStackDepth = 0;

// The one matrix argument of a stack builtin; false after the error.
bool StackArgument(int argc, RValue* args, const char* notMatrix, const char* invalid, Matrix44* out) {
  const RValueArray* array = argc == 1 ? ArrayOf(args[0]) : nullptr;
  if (array == nullptr) {
    Error_Report("%s", notMatrix);
    return false;
  }
  if (array->length != 16 || !ReadMatrix(array, out)) {
    Error_Report("%s", invalid);
    return false;
  }
  return true;
}

BUILTIN(F_MatrixStackPush) {
  if (matrixStackDepth >= kStackTop) {
    Error_Report("matrix_stack_push() - stack is full");
    return;
  }
  ++matrixStackDepth;
  if (argc < 1) {
    matrixStack[matrixStackDepth] = matrixStack[matrixStackDepth - 1];
    return;
  }
  // The depth stays raised when the argument is refused.
  Matrix44 m;
  if (!StackArgument(argc, args, "matrix_stack_push() - argument must be matrix",
                     "matrix_stack_push() - matrix not valid", &m))
    return;
  Matrix_Multiply(&matrixStack[matrixStackDepth], m, matrixStack[matrixStackDepth - 1]);
}

BUILTIN(F_MatrixStackPop) {
  if (--matrixStackDepth < 0) {
    matrixStackDepth = 0;
    Matrix_SetIdentity(&matrixStack[0]);
  }
}

BUILTIN(F_MatrixStackClear) {
  matrixStackDepth = 0;
  Matrix_SetIdentity(&matrixStack[0]);
}

BUILTIN(F_MatrixStackSet) {
  Matrix44 m;
  if (!StackArgument(argc, args, "matrix_stack_set() - expects matrix", "matrix_stack_set() - Illegal matrix",
                     &m))
    return;
  matrixStack[matrixStackDepth] = m;
}

BUILTIN(F_MatrixStackTop) {
  MatrixResult(result, matrixStack[matrixStackDepth]);
}
BUILTIN(F_MatrixStackIsEmpty) {
  RValue_AssignReal(&result, matrixStackDepth == 0 ? 1 : 0);
}

#undef BUILTIN

}  // namespace

bool Matrix_ReadSetArguments(RValue* args, int* type, Matrix44* m) {
  if (!MatrixType(args, type)) return false;
  const RValueArray* array = ArrayOf(args[1]);
  if (array == nullptr) {
    Error_Report("Illegal argument type, expecting matrix");
    return false;
  }
  if (array->length != 16 || !ReadMatrix(array, m)) {
    Error_Report("Illegal matrix");
    return false;
  }
  return true;
}

void Graphics3D_RegisterBuiltins() {
  Code_Function_Add("matrix_get", F_MatrixGet, 1);
  Code_Function_Add("matrix_set", Graphics_Stub, 2);  // the world's (it sets the view area by the room)
  Code_Function_Add("matrix_build_identity", F_MatrixBuildIdentity, 0);
  Code_Function_Add("matrix_build", F_MatrixBuild, 9);
  Code_Function_Add("matrix_build_lookat", F_MatrixBuildLookAt, 9);
  Code_Function_Add("matrix_build_projection_ortho", F_MatrixBuildOrtho, 4);
  Code_Function_Add("matrix_build_projection_perspective", F_MatrixBuildPerspective, 4);
  Code_Function_Add("matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, 4);
  Code_Function_Add("matrix_multiply", F_MatrixMultiply, 2);
  Code_Function_Add("matrix_transform_vertex", F_MatrixTransformVertex, 4);
  Flush_RegisterBuiltins();
  if (D3DStateCache_HeaderVersion() < 2) return;
  GR_Draw_RestoreColourWord(0xFFFFFFFFu);
  Code_Function_Add("matrix_stack_push", F_MatrixStackPush, 0);
  Code_Function_Add("matrix_stack_pop", F_MatrixStackPop, 0);
  Code_Function_Add("matrix_stack_set", F_MatrixStackSet, 1);
  Code_Function_Add("matrix_stack_clear", F_MatrixStackClear, 0);
  Code_Function_Add("matrix_stack_top", F_MatrixStackTop, 0);
  Code_Function_Add("matrix_stack_is_empty", F_MatrixStackIsEmpty, 0);
  GpuState_RegisterBuiltins();
  Lights_RegisterBuiltins();
  matrixStackDepth = 0;
  Matrix_SetIdentity(&matrixStack[0]);
}
