// The global scripts of the math and model files: every binding is a method
// value of its script bound to the global object, and the model library's
// shared state exists with its sizes and contents.
#include "core/buffers/value_buffer.h"
#include "game/import/import_scripts.h"
#include "game/math/math_scripts.h"
#include "game/model/model_scripts.h"
#include "game_env.h"
#include "gfx/pipeline/vertex_format.h"

namespace {

using StartUpTest = GameTest;

TEST_F(StartUpTest, BindersPublishMethodValuesOfTheirScripts) {
  RunGlobalScripts();
  const struct {
    const char* name;
    TQL_CompiledFunction script;
  } bindings[] = {
      {"pmf_quat_create_from_matrix", tql_Script_pmf_quat_create_from_matrix},
      {"pmf_quat_dot", tql_Script_pmf_quat_dot},
      {"pmf_quat_get_conjugate", tql_Script_pmf_quat_get_conjugate},
      {"pmf_quat_get_si", tql_Script_pmf_quat_get_si},
      {"pmf_quat_get_to", tql_Script_pmf_quat_get_to},
      {"pmf_quat_get_up", tql_Script_pmf_quat_get_up},
      {"pmf_quat_multiply", tql_Script_pmf_quat_multiply},
      {"pmf_quat_transform_vector", tql_Script_pmf_quat_transform_vector},
      {"pmf_mat_create", tql_Script_pmf_mat_create},
      {"pmf_mat_create_from_axisangle", tql_Script_pmf_mat_create_from_axisangle},
      {"pmf_mat_create_from_dualquat", tql_Script_pmf_mat_create_from_dualquat},
      {"pmf_mat_invert", tql_Script_pmf_mat_invert},
      {"pmf_mat_invert_fast", tql_Script_pmf_mat_invert_fast},
      {"pmf_mat_orthogonalize", tql_Script_pmf_mat_orthogonalize},
      {"pmf_dq_create", tql_Script_pmf_dq_create},
      {"pmf_dq_create_from_matrix", tql_Script_pmf_dq_create_from_matrix},
      {"pmf_dq_duplicate", tql_Script_pmf_dq_duplicate},
      {"pmf_dq_get_conjugate", tql_Script_pmf_dq_get_conjugate},
      {"pmf_dq_get_translation", tql_Script_pmf_dq_get_translation},
      {"pmf_dq_get_x", tql_Script_pmf_dq_get_x},
      {"pmf_dq_get_y", tql_Script_pmf_dq_get_y},
      {"pmf_dq_get_z", tql_Script_pmf_dq_get_z},
      {"pmf_dq_invert", tql_Script_pmf_dq_invert},
      {"pmf_dq_lerp", tql_Script_pmf_dq_lerp},
      {"pmf_dq_multiply", tql_Script_pmf_dq_multiply},
      {"pmf_dq_normalize", tql_Script_pmf_dq_normalize},
      {"pmf_dq_quadratic_interpolate", tql_Script_pmf_dq_quadratic_interpolate},
      {"pmf_dq_set_translation", tql_Script_pmf_dq_set_translation},
      {"pmf_vector_cross", tql_Script_pmf_vector_cross},
      {"pmf_vector_dot", tql_Script_pmf_vector_dot},
      {"pmf_vector_normalize", tql_Script_pmf_vector_normalize},
      {"pmf_vector_orthogonalize", tql_Script_pmf_vector_orthogonalize},
      {"pmf_vector_rotate", tql_Script_pmf_vector_rotate},
      {"pmf_cast_ray_sphere", tql_Script_pmf_cast_ray_sphere},
      {"mat4_ortho_LH_MO", tql_Script_mat4_ortho_LH_MO},
      {"pmf_smoothstep", tql_Script_pmf_smoothstep},
      {"pmf_quadratic_interpolate", tql_Script_pmf_quadratic_interpolate},
      {"pmf_get_array_index", tql_Script_pmf_get_array_index},
      {"_mbuff_init", tql_Script__mbuff_init},
      {"mbuff_write_to_buffer", tql_Script_mbuff_write_to_buffer},
      {"mbuff_read_from_buffer", tql_Script_mbuff_read_from_buffer},
      {"mbuff_save", tql_Script_mbuff_save},
      {"mbuff_add", tql_Script_mbuff_add},
      {"mbuff_combine", tql_Script_mbuff_combine},
      {"mbuff_delete", tql_Script_mbuff_delete},
      {"mbuff_remove", tql_Script_mbuff_remove},
      {"vbuff_delete", tql_Script_vbuff_delete},
      {"vbuff_remove", tql_Script_vbuff_remove},
      {"mbuff_transform", tql_Script_mbuff_transform},
      {"mbuff_flip_triangles", tql_Script_mbuff_flip_triangles},
      {"vertex_add_point", tql_Script_vertex_add_point},
      {"vertex_add_checkerboard", tql_Script_vertex_add_checkerboard},
      {"vertex_add_checkerboard_tex", tql_Script_vertex_add_checkerboard_tex},
      {"vbuff_create_from_mbuff", tql_Script_vbuff_create_from_mbuff},
      {"vbuff_draw", tql_Script_vbuff_draw},
      {"mbuff_get_vertices", tql_Script_mbuff_get_vertices},
      {"mbuff_get_boundingbox", tql_Script_mbuff_get_boundingbox},
      {"mbuff_create_flat_normals", tql_Script_mbuff_create_flat_normals},
      {"mbuff_create_smooth_normals", tql_Script_mbuff_create_smooth_normals},
      {"mbuff_combine_ext", tql_Script_mbuff_combine_ext},
      {"mbuff_create_flat_tangents", tql_Script_mbuff_create_flat_tangents},
      {"mbuff_create_smooth_tangents", tql_Script_mbuff_create_smooth_tangents},
  };
  for (const auto& b : bindings) {
    SCOPED_TRACE(b.name);
    const RValue* value = GlobalValue(b.name);
    ASSERT_NE(value, nullptr);
    CScriptRef* method = Value_GetMethod(value);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->compiledEntry, b.script);
    EXPECT_EQ(RValue_GetObject(&method->boundSelf), Object_GlobalObject());
  }
  // Called as game code calls them.
  EXPECT_EQ(CallGlobalMethod("pmf_vector_dot", {Numbers({1, 2, 3}), Numbers({4, 5, 6})}).real, 32);
  RValue hit = CallGlobalMethod(
      "pmf_cast_ray_sphere", {RValue(0.0), RValue(0.0), RValue(0.0), RValue(1.0), RValue(-5.0), RValue(0.0),
                              RValue(0.0), RValue(5.0), RValue(0.0), RValue(0.0)});
  EXPECT_EQ(Reals(hit), (std::vector<double>{-1, 0, 0}));
  const int32_t part = Buffer_Create(132, buffer_grow, 1);
  EXPECT_EQ(CallGlobalMethod("mbuff_get_vertices", {RValue(part)}).real, 3);
  EXPECT_EQ(Reals(CallGlobalMethod("mat4_ortho_LH_MO", {RValue(0.0), RValue(2.0), RValue(0.0), RValue(2.0),
                                                        RValue(0.0), RValue(2.0)}))[0],
            1);
}

TEST_F(StartUpTest, FormatsAndSharedState) {
  RunGlobalScripts();
  auto format = [](const char* name) {
    const RValue* v = GlobalValue(name);
    return v ? VertexFormat_Find(static_cast<int32_t>(v->real)) : nullptr;
  };
  VertexFormat* library = format("mBuffFormat");
  VertexFormat* standard = format("mBuffStdFormat");
  ASSERT_NE(library, nullptr);
  ASSERT_NE(standard, nullptr);
  EXPECT_NE(library, standard);
  EXPECT_EQ(library->bytesPerVertex, 44u);
  EXPECT_EQ(standard->bytesPerVertex, 36u);
  // The standard vertex is the first four elements of the library vertex.
  ASSERT_EQ(library->elements.size(), 6u);
  ASSERT_EQ(standard->elements.size(), 4u);
  const uint32_t offsets[] = {0, 12, 24, 32, 36, 40};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(library->elements[i].offset, offsets[i]) << i;
    if (i < 4) {
      EXPECT_EQ(standard->elements[i].type, library->elements[i].type) << i;
    }
  }
  EXPECT_EQ(GlobalValue("mBuffValues")->real, 20);
  EXPECT_EQ(GlobalValue("mBuffStdValues")->real, 12);

  const struct {
    const char* name;
    int32_t length;
  } scratch[] = {{"PMFtempSample", 128}, {"animTempV", 3},  {"AnimTempQ1", 8}, {"AnimTempQ2", 8},
                 {"AnimTempQ3", 8},      {"AnimTempQ4", 8}, {"AnimTempM", 16}, {"AnimTempWorldDQ", 0}};
  std::vector<RValueArray*> seen;
  for (const auto& s : scratch) {
    SCOPED_TRACE(s.name);
    const RValue* v = GlobalValue(s.name);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->Kind(), static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(v->array->length, s.length);
    for (double d : Reals(*v)) EXPECT_EQ(d, 0);
    for (RValueArray* other : seen) EXPECT_NE(other, v->array);
    seen.push_back(v->array);
  }
  EXPECT_EQ(GlobalValue("_PMFAsyncHandle")->real, -1);
  EXPECT_EQ(GlobalValue("_PMFAsyncModel")->real, -1);
  EXPECT_STREQ(GlobalValue("_PMFAsyncText")->Text(), "");
  EXPECT_GE(GlobalValue("_PMFAsyncBuffer")->real, 0);
  // Two distinct maps: the sprites loaded from files and the uniform cache.
  const RValue* sprites = GlobalValue("TexMapExternalSprite");
  const RValue* uniforms = GlobalValue("AnimUniMap");
  ASSERT_NE(sprites, nullptr);
  ASSERT_NE(uniforms, nullptr);
  EXPECT_EQ(sprites->Kind(), static_cast<uint32_t>(VALUE_REF));
  EXPECT_NE(sprites->i64, uniforms->i64);

  // Called again, _mbuff_init makes two new formats in the same globals.
  const double before = GlobalValue("mBuffFormat")->real;
  CallGlobalMethod("_mbuff_init", {});
  EXPECT_NE(GlobalValue("mBuffFormat")->real, before);
  EXPECT_NE(VertexFormat_Find(static_cast<int32_t>(before)), nullptr);
}

}  // namespace
