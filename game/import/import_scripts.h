#pragma once
// The mesh tools of the model library: vertex buffers made from mesh
// buffers and drawn with a texture pack, vertex counts and bounding boxes,
// flat and smooth normals and tangents, and one part appended to another
// under a matrix. The tools that take an mBuff also take a single part
// buffer as a one-part mesh.
#include "game/common/script_face.h"

TQL_SCRIPT(tql_Script_vbuff_create_from_mbuff);
TQL_SCRIPT(tql_Script_vbuff_draw);
TQL_SCRIPT(tql_Script_mbuff_get_vertices);
TQL_SCRIPT(tql_Script_mbuff_get_boundingbox);
TQL_SCRIPT(tql_Script_mbuff_create_flat_normals);
TQL_SCRIPT(tql_Script_mbuff_create_smooth_normals);
TQL_SCRIPT(tql_Script_mbuff_combine_ext);
TQL_SCRIPT(tql_Script_mbuff_create_flat_tangents);
TQL_SCRIPT(tql_Script_mbuff_create_smooth_tangents);

// OBJ import: single lines, whole texts and files.
TQL_SCRIPT(tql_Script__mbuff_read_obj_line);
TQL_SCRIPT(tql_Script__mbuff_read_obj_face);
TQL_SCRIPT(tql_Script_mbuff_load_obj_from_buffer);
TQL_SCRIPT(tql_Script_mbuff_load_obj);
TQL_SCRIPT(tql_Script_vbuff_load_obj);
TQL_SCRIPT(tql_Script_mbuff_load);
TQL_SCRIPT(tql_Script_mbuff_load_zip_ext);

// Texture packs and the material libraries that fill them.
TQL_SCRIPT(tql_Script_texpack_load_mtl);
TQL_SCRIPT(tql_Script_texpack_load_sprite);
TQL_SCRIPT(tql_Script_texpack_add_texpack);
TQL_SCRIPT(tql_Script_texpack_remove_sprite);
TQL_SCRIPT(tql_Script_texpack_create);
TQL_SCRIPT(tql_Script_texpack_add_sprite);
TQL_SCRIPT(tql_Script_texpack_replace_sprite);
TQL_SCRIPT(tql_Script__load_bmp);

// Array search helpers, the tessellation grid, UV rotation and the
// texture-page packer.
TQL_SCRIPT(tql_Script__array_delete);
TQL_SCRIPT(tql_Script__ds_list_get_array_index);
TQL_SCRIPT(tql_Script__array_get_array_index);
TQL_SCRIPT(tql_Script__mbuff_tesselate_add_point);
TQL_SCRIPT(tql_Script_mbuff_rotate_uvs);
TQL_SCRIPT(tql_Script__mbuff_rotate_sprite);
TQL_SCRIPT(tql_Script_mbuff_combine_to_texpage);
