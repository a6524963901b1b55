#pragma once
// The director obj_camera: its events, the methods its Create event binds
// to it, and the script files Camera (camera_update_type) and Collisions
// (MoveCollide).
#include "game/common/script_face.h"

// Events.
TQL_SCRIPT(tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Object_obj_camera_Draw_76);  // Pre-Draw
TQL_SCRIPT(tql_Object_obj_camera_Draw_0);   // Draw
TQL_SCRIPT(tql_Object_obj_camera_Draw_75);  // Draw GUI End

// Methods declared in the Create event, self the director.
TQL_SCRIPT(tql_Script_MatAndProj_persp_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_MatAndProj_ortho_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_DrawGUI_tql_Object_obj_camera_Create_0);

// Camera: places the eye and target for a camera type and builds the view.
TQL_SCRIPT(tql_GlobalScript_Camera);
TQL_SCRIPT(tql_Script_camera_update_type);

// Collisions: one step of W/A/S/D movement against the view, sliding on walls.
TQL_SCRIPT(tql_GlobalScript_Collisions);
TQL_SCRIPT(tql_Script_MoveCollide);
