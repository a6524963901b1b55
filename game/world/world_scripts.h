#pragma once
// The world's objects: the camera spots and their triggers, the doors and
// their frames, the pick-up items and keys, the floors, footstep zones,
// colliders and the point light. Their events and the methods their Create
// events bind.
#include "game/common/script_face.h"

TQL_SCRIPT(tql_Object_obj_camera_spot_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_camera_spot_Create_0);
TQL_SCRIPT(tql_Object_obj_camera_spot_Step_1);  // Begin Step
TQL_SCRIPT(tql_Script_SetCamera_tql_Object_obj_camera_spot_Create_0);
TQL_SCRIPT(tql_Script_CameraGetDown_tql_Object_obj_camera_spot_Create_0);
TQL_SCRIPT(tql_Object_obj_camera_trigger_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_camera_trigger_Step_0);

TQL_SCRIPT(tql_Object_obj_door_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_door_Create_0);
TQL_SCRIPT(tql_Object_obj_door_Step_0);
TQL_SCRIPT(tql_Script_CheckDoor_tql_Object_obj_door_Create_0);
TQL_SCRIPT(tql_Script_OpenDoor_tql_Object_obj_door_Create_0);
TQL_SCRIPT(tql_Script_CloseDoor_tql_Object_obj_door_Create_0);
TQL_SCRIPT(tql_Object_obj_door_frame_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_door_frame_Create_0);

TQL_SCRIPT(tql_Object_obj_item_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_item_Create_0);
TQL_SCRIPT(tql_Object_obj_item_Alarm_0);
TQL_SCRIPT(tql_Script_CheckItem_tql_Object_obj_item_Create_0);
TQL_SCRIPT(tql_Object_obj_key_storage_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_key_locker_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_key_clinic_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_item_code_Create_0);
TQL_SCRIPT(tql_Object_obj_window_shutter_Create_0);
