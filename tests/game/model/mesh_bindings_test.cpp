// The binders of the mesh-buffer script files: each global name holds a
// method value of its script bound to the global object.
#include "game/import/import_scripts.h"
#include "game/model/model_scripts.h"
#include "mesh_env.h"

namespace {

using MeshBindings = GameTest;

TEST_F(MeshBindings, EveryMeshScriptIsBoundToItsName) {
  RunGlobalScripts();
  const struct {
    const char* name;
    TQL_CompiledFunction script;
  } bindings[] = {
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
  EXPECT_EQ(CallGlobalMethod("mbuff_get_vertices", {RValue(MeshBuffer(UnitTriangle()))}).real, 3);
}

}  // namespace
