// The matrix builtins through the builtin table: builders, multiply, vertex
// transform and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_call.h"
#include "core/code/builtin_table.h"
#include "core/error_env.h"
#include "core/objects/array.h"
#include "draw/graphics/graphics_builtins.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/state_cache.h"
#include "world/variables/global_variables.h"

namespace {

using namespace builtincall;

void RegisterOnce() {
  if (Code_Function_FindBuiltin("matrix_build") < 0) Graphics3D_RegisterBuiltins();
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << " [" << i << "]";
}

const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(MatrixBuiltins, BuildersFromTables) {
  RegisterOnce();
  struct Case {
    const char* name;
    std::vector<double> args;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"matrix_build", {5, 6, 7, 0, 0, 0, 2, 3, 4}, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}},
      {"matrix_build", {0, 0, 0, 0, 0, 90, 1, 1, 1}, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"matrix_build_projection_ortho", {0, 100, 1, 10}, kIdentity},
      {"matrix_build_projection_ortho", {2, 4, 0, 10}, {1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, 1}},
      {"matrix_build_projection_perspective",
       {2, 2, 1, 3},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0}},
      {"matrix_build_identity", {}, kIdentity},
  };
  for (const Case& c : cases) ExpectNear(Elements(Call(c.name, Reals(c.args))), c.expected, c.name);
  // (1, 0, 0, 1) turned by the 90 degree z build goes to about (0, -1, 0).
  const RValue turn = Call("matrix_build", Reals({0, 0, 0, 0, 0, 90, 1, 1, 1}));
  ExpectNear(Elements(Call("matrix_transform_vertex", {turn, RValue(1.0), RValue(0.0), RValue(0.0)})),
             {0, -1, 0}, "turned");
}

TEST(MatrixBuiltins, MultiplyAndTransformVertex) {
  RegisterOnce();
  const RValue t = Call("matrix_build", Reals({10, 0, 0, 0, 0, 0, 1, 1, 1}));
  const RValue r = Call("matrix_build", Reals({0, 0, 0, 0, 0, 90, 1, 1, 1}));
  // T x R moves the point first, then turns it.
  const RValue tr = Call("matrix_multiply", {t, r});
  ExpectNear(Elements(Call("matrix_transform_vertex", {tr, RValue(0.0), RValue(0.0), RValue(0.0)})),
             {0, -10, 0}, "T x R");
  ExpectNear(
      Elements(Call("matrix_transform_vertex", {t, RValue(1.0), RValue(2.0), RValue(3.0), RValue(0.0)})),
      {1, 2, 3, 0}, "w 0 drops the translation");
}

TEST(MatrixBuiltins, ErrorsAndTheShortArrayRefused) {
  RegisterOnce();
  ErrorEnv errors;
  const RValue short8 = Array({1, 0, 0, 0, 0, 1, 0, 0});
  const RValue ident = Array(kIdentity);
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  const Case cases[] = {
      {"matrix_build_projection_perspective", Reals({0, 100, 1, 10}),
       "matrix_build_projection_perspective() - can't have width or height of zero"},
      {"matrix_build_projection_perspective_fov", Reals({60, 0, 1, 10}),
       "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
      {"matrix_build", Reals({0, 0, 0}), "Illegal argument count or type"},
      {"matrix_multiply", {ident}, "Illegal argument count expected 2 got 1"},
      {"matrix_multiply", {ident, RValue(1.0)}, "Illegal argument type expected array"},
      {"matrix_multiply", {ident, short8}, "Illegal matrix expected array with 16 elements"},
      {"matrix_transform_vertex", {short8, RValue(1.0), RValue(1.0), RValue(1.0)}, "Illegal argument type"},
      {"matrix_get", Reals({3}), "Illegal matrix type"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.name, c.args), c.message) << c.name;
}

TEST(MatrixBuiltins, StackComposesPushesAndIsBounded) {
  RegisterOnce();
  ErrorEnv errors;
  Call("matrix_stack_clear", {});
  EXPECT_EQ(Call("matrix_stack_is_empty", {}).real, 1);
  const RValue a = Call("matrix_build", Reals({1, 0, 0, 0, 0, 0, 1, 1, 1}));
  const RValue b = Call("matrix_build", Reals({0, 0, 0, 0, 0, 0, 2, 2, 2}));
  Call("matrix_stack_push", {a});
  Call("matrix_stack_push", {b});
  // The top is B x A: scale first, then move.
  ExpectNear(Elements(Call("matrix_stack_top", {})), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1},
             "B x A");
  for (int i = 0; i < 3; ++i) Call("matrix_stack_pop", {});
  EXPECT_EQ(Call("matrix_stack_is_empty", {}).real, 1);
  ExpectNear(Elements(Call("matrix_stack_top", {})), kIdentity, "popped past the bottom");

  for (int i = 0; i < 50; ++i) ASSERT_EQ(ErrorOf("matrix_stack_push", {}), "") << i;
  EXPECT_EQ(ErrorOf("matrix_stack_push", {}), "matrix_stack_push() - stack is full");
  Call("matrix_stack_clear", {});
  EXPECT_EQ(ErrorOf("matrix_stack_push", {RValue(1.0)}), "matrix_stack_push() - argument must be matrix");
  EXPECT_EQ(Call("matrix_stack_is_empty", {}).real, 0) << "the depth stays raised";
  EXPECT_EQ(ErrorOf("matrix_stack_set", {Array({1, 2})}), "matrix_stack_set() - Illegal matrix");
  Call("matrix_stack_clear", {});
}

TEST(MatrixBuiltins, OlderGameDataGetsOnlyTheTwelve) {
  Code_Function_Free();
  const uint32_t colour = DrawColour;
  GR_Draw_RestoreColourWord(0xFF000000u);
  D3DStateCache_SetHeaderVersion(1);
  Graphics3D_RegisterBuiltins();
  EXPECT_EQ(g_BuiltinCount, 12);
  EXPECT_GE(Code_Function_FindBuiltin("matrix_set"), 0);
  EXPECT_LT(Code_Function_FindBuiltin("matrix_stack_push"), 0);
  EXPECT_EQ(DrawColour, 0xFF000000u) << "the draw colour keeps its start value";
  Code_Function_Free();
  D3DStateCache_SetHeaderVersion(2);
  Graphics3D_RegisterBuiltins();
  EXPECT_EQ(DrawColour, 0xFFFFFFFFu) << "white first";
  EXPECT_EQ(Code_Function_FindBuiltin("matrix_stack_push"), 12);
  Code_Function_Free();
  GR_Draw_RestoreColourWord(colour);
}

}  // namespace
