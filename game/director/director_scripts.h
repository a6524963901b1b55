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
TQL_SCRIPT(tql_Object_obj_camera_Draw_64);  // Draw GUI
TQL_SCRIPT(tql_Object_obj_camera_Step_0);
TQL_SCRIPT(tql_Object_obj_camera_Other_4);  // Room Start
TQL_SCRIPT(tql_Object_obj_camera_Alarm_0);
TQL_SCRIPT(tql_Object_obj_camera_Alarm_1);
TQL_SCRIPT(tql_Object_obj_camera_Alarm_2);
TQL_SCRIPT(tql_Object_obj_camera_Alarm_3);
TQL_SCRIPT(tql_Object_obj_camera_Alarm_4);
TQL_SCRIPT(tql_Object_obj_camera_Alarm_5);
TQL_SCRIPT(tql_Object_obj_camera_Alarm_6);
TQL_SCRIPT(tql_Object_obj_camera_Alarm_7);
TQL_SCRIPT(tql_Object_obj_camera_Alarm_10);

// Methods declared in the Create event, self the director.
TQL_SCRIPT(tql_Script_MatAndProj_persp_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_MatAndProj_ortho_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_DrawGUI_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_anon_tql_Object_obj_camera_Create_0_609478_tql_Object_obj_camera_Create_0);  // callback
TQL_SCRIPT(tql_Script_SetText_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_StartCountdownText_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_CountdownText_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_StopText_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_SetHush_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_ChangeOst_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_StopOst_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_DrawComputer_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_CloseComputer_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_SendCode_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_CloseCode_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_DrawBegin_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_DrawIntro_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_SwitchCameraIntro_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_AnnounceContract_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_CheckPanelHush_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_SaveGame_tql_Object_obj_camera_Create_0);
TQL_SCRIPT(tql_Script_LoadGame_tql_Object_obj_camera_Create_0);

// Camera: places the eye and target for a camera type and builds the view.
TQL_SCRIPT(tql_GlobalScript_Camera);
TQL_SCRIPT(tql_Script_camera_update_type);

// Collisions: one step of W/A/S/D movement against the view, sliding on walls.
TQL_SCRIPT(tql_GlobalScript_Collisions);
TQL_SCRIPT(tql_Script_MoveCollide);
