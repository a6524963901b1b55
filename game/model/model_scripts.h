#pragma once
// The scripts of the model library: the start-up scripts (the two vertex
// formats, the shared globals and scratch arrays), the model struct with its
// file reader and writer, the mesh buffers and their mBuff section, mesh
// transforms and the vertex building scripts.
#include "game/common/script_face.h"

TQL_SCRIPT(tql_Script__mbuff_init);
TQL_SCRIPT(tql_GlobalScript__mbuff_init);
TQL_SCRIPT(tql_GlobalScript_0);
TQL_SCRIPT(tql_GlobalScript_pmf_system);

// The model struct: its constructor (called with new) and the binder of
// its script file; the methods, stored once on the constructor's static
// object, each run with the model as self.
TQL_SCRIPT(tql_Script_pmf_model);
TQL_SCRIPT(tql_GlobalScript_pmf_model);
TQL_SCRIPT(tql_Method_pmf_model_destroy);
TQL_SCRIPT(tql_Method_pmf_model_submit);
TQL_SCRIPT(tql_Method_pmf_model_enable_compatibility);
TQL_SCRIPT(tql_Method_pmf_model_get_animation);
TQL_SCRIPT(tql_Method_pmf_model_partition_rig);

// The wrapper scripts: (model, the method's arguments).
TQL_SCRIPT(tql_Script_pmf_model_destroy);
TQL_SCRIPT(tql_Script_pmf_model_submit);
TQL_SCRIPT(tql_Script_pmf_model_enable_compatibility);
TQL_SCRIPT(tql_Script_pmf_model_partition_rig);
TQL_SCRIPT(tql_Script_pmf_model_get_animation);

// Model files: loading by name, from a buffer and from an OBJ file; saving.
TQL_SCRIPT(tql_Script_pmf_model_load);
TQL_SCRIPT(tql_Script_pmf_model_load_from_buffer);
TQL_SCRIPT(tql_Script_pmf_model_load_obj);
TQL_SCRIPT(tql_Script_pmf_model_save);

// Mesh buffers and the mBuff section.
TQL_SCRIPT(tql_Script_mbuff_write_to_buffer);
TQL_SCRIPT(tql_Script_mbuff_read_from_buffer);
TQL_SCRIPT(tql_Script_mbuff_save);
TQL_SCRIPT(tql_Script_mbuff_add);
TQL_SCRIPT(tql_Script_mbuff_combine);
TQL_SCRIPT(tql_Script_mbuff_delete);
TQL_SCRIPT(tql_Script_mbuff_remove);
TQL_SCRIPT(tql_Script_vbuff_delete);
TQL_SCRIPT(tql_Script_vbuff_remove);

// Mesh transforms.
TQL_SCRIPT(tql_Script_mbuff_transform);
TQL_SCRIPT(tql_Script_mbuff_flip_triangles);

// Vertex building.
TQL_SCRIPT(tql_Script_vertex_add_point);
TQL_SCRIPT(tql_Script_vertex_add_checkerboard);
TQL_SCRIPT(tql_Script_vertex_add_checkerboard_tex);
TQL_SCRIPT(tql_GlobalScript_vertex_scripts);

// UV tessellation.
TQL_SCRIPT(tql_Script_mbuff_tesselate_uvs);
TQL_SCRIPT(tql_Script__mbuff_get_triangle_weights);
