#pragma once
// The scripts of the model library: the start-up scripts (the two vertex
// formats, the shared globals and scratch arrays), the mesh buffers and
// their mBuff section, mesh transforms and the vertex building scripts.
#include "game/common/script_face.h"

TQL_SCRIPT(tql_Script__mbuff_init);
TQL_SCRIPT(tql_GlobalScript__mbuff_init);
TQL_SCRIPT(tql_GlobalScript_0);
TQL_SCRIPT(tql_GlobalScript_pmf_system);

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
